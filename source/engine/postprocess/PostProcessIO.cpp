/*
 * Turns the XML descriptions of effect parameters and draw targets into objects, and on each use
 * feeds them to the renderer. Loading copies a prefab first, then lets the element's own
 * attributes override it; binding first brings a value or an own target up to date, then hands it
 * to the renderer. Inputs and outputs meet through names: an input that reads a target looks it up
 * among the running post-process's outputs, the shared ones and the extra targets of the context.
 * Outputs hold their targets weakly, so each use locks the pointer and copes with a target that is
 * gone.
 */
#include "engine/postprocess/PostProcessIO.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/Environment.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/script/StackMachine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/IPostProcessRenderer.h"
#include "engine/render/IRenderer.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"

#include <sstream>
#include <tuple>

namespace Engine
{
    namespace
    {
        // Blank-separated floats into count slots; missing ones stay as they are.
        int ReadFloats(const std::wstring& text, float* out, int count)
        {
            std::wistringstream stream(text);
            int read = 0;
            float value = 0.0f;
            // The count is tested before the stream, so nothing is taken beyond the last slot. The
            // first word that is no number ends the loop without touching its slot: "0.5 0.25 x"
            // with count 4 fills two slots and returns 2.
            while (read < count && stream >> value)
                out[read++] = value;
            return read;
        }

        // Puts the numbers in column after column: with N = 3, the sixth number (i = 5) lands in
        // row 5 % 3 = 2, column 5 / 3 = 1. Only the numbers actually read are written, so a short
        // text leaves the remaining elements as they were.
        template <int N>
        void FillMatrixByColumns(cml::matrix<float, cml::fixed<N, N>>& matrix, const std::wstring& text)
        {
            float values[N * N];
            const int read = ReadFloats(text, values, N * N);
            for (int i = 0; i < read; ++i)
                matrix(i % N, i / N) = values[i];
        }

        // The value passed in is the fallback for blank text, where the stream has nothing to
        // convert. Text that is there but is no number gives 0 instead, as the standard streams
        // store zero on a failed conversion.
        template <typename T>
        T Extract(const std::wstring& text, T value)
        {
            std::wistringstream stream(text);
            stream >> value;
            return value;
        }

        cml::vector2i DisplayResolution(MyEngine* engine)
        {
            const DisplayModeFullscreen& mode = engine->GetDisplay()->GetCurrentMode();
            return cml::vector2i(mode.width, mode.height);
        }
    }

    // The maps are copied, so entries added to or removed from the originals later don't show up
    // in a run already begun, while the inputs and outputs themselves are shared with it. The
    // engine instance and its renderer must exist by now; keepFrame isn't carried over, so whoever
    // starts the run has to act on it.
    PostProcessContext::PostProcessContext(const PostProcessParams& params, IPostProcessRenderer* postProcessRenderer,
                                           const PostProcessOutputMap& sharedOutputs,
                                           const PostProcessInputMap& sharedInputs,
                                           std::shared_ptr<RenderTarget> originalBackBuffer,
                                           std::shared_ptr<RenderTarget> originalDepthStencil)
        : extraRenderTargets(params.extraRenderTargets), quality(params.quality),
          originalBackBuffer(std::move(originalBackBuffer)), originalDepthStencil(std::move(originalDepthStencil)),
          postProcessRenderer(postProcessRenderer), sharedOutputs(sharedOutputs), sharedInputs(sharedInputs),
          renderTargetManager(MyEngine::GetInstance()->GetRenderer()->GetRenderTargetManager())
    {
    }

    // ---------------------------------------------------------------------------------------------

    PostProcessInput::PostProcessInput() : engine(MyEngine::GetInstance())
    {
        // Identity until a MAT3x3 or MAT4x4 says otherwise, so a partly given matrix stays sane.
        mat3.identity();
        mat4.identity();
    }

    // The base is copied here because the assignment below leaves it alone. Everything else goes
    // through the assignment, so the deep copy of program and machine is written in one place
    // only.
    PostProcessInput::PostProcessInput(const PostProcessInput& other) : NamedObject(other), engine(other.engine)
    {
        *this = other;
    }

    PostProcessInput::~PostProcessInput() = default;

    // The NamedObject part is deliberately not assigned: Load reads the name before it copies a
    // prefab, and the input must keep its own name afterwards. A new setting has to be added here
    // too, or prefabs and copies lose it.
    PostProcessInput& PostProcessInput::operator=(const PostProcessInput& other)
    {
        if (this == &other)
            return *this;
        resourceName = other.resourceName;
        kind = other.kind;
        sourceValueName = other.sourceValueName;
        // A machine shared between two inputs would have both run on the same stack object, so
        // each copy gets its own; an input without a program stays without one.
        program = other.program ? std::make_shared<StackProgram>(*other.program) : nullptr;
        machine = other.machine ? std::make_shared<StackMachine>(*other.machine) : nullptr;
        boolValue = other.boolValue;
        intValue = other.intValue;
        floatValue = other.floatValue;
        doubleValue = other.doubleValue;
        vec2 = other.vec2;
        vec3 = other.vec3;
        vec4 = other.vec4;
        mat3 = other.mat3;
        mat4 = other.mat4;
        staticTexture = other.staticTexture;
        renderTargetName = other.renderTargetName;
        engine = other.engine;
        return *this;
    }

    // The order matters: name, prefab, then the element's own attributes. The prefab assignment
    // overwrites every setting, so it would wipe out anything read before it except the name. A
    // prefab name the holder doesn't know is passed over and the defaults stay.
    void PostProcessInput::Load(const XML::Node& node, PostProcessInputHolder* holder)
    {
        NamedObject::Load(node);
        std::wstring text;
        if (holder && node.GetAttributeValue(text, L"PREFAB"))
            if (const std::shared_ptr<PostProcessInput> prefab = holder->GetInput(text))
                *this = *prefab;
        node.GetAttributeValue(resourceName, L"RESOURCE_NAME");
        node.GetAttributeValue(sourceValueName, L"SRC_VALUE_NAME");

        // The first attribute present wins and the rest of the chain isn't looked at: an element
        // with both BOOL and FLOAT becomes a bool. The kind is set before parseValue is called, as
        // parseValue picks the member to fill by it.
        if (node.GetAttributeValue(renderTargetName, L"RENDER_TARGET_NAME"))
            kind = PostProcessInputType::RENDER_TARGET;
        else if (node.GetAttributeValue(text, L"BOOL"))
            kind = PostProcessInputType::BOOL_VALUE, parseValue(text);
        else if (node.GetAttributeValue(text, L"INT"))
            kind = PostProcessInputType::INT_VALUE, parseValue(text);
        else if (node.GetAttributeValue(text, L"FLOAT"))
            kind = PostProcessInputType::FLOAT_VALUE, parseValue(text);
        else if (node.GetAttributeValue(text, L"DOUBLE"))
            kind = PostProcessInputType::DOUBLE_VALUE, parseValue(text);
        else if (node.GetAttributeValue(text, L"VEC2"))
            kind = PostProcessInputType::VEC2_VALUE, parseValue(text);
        else if (node.GetAttributeValue(text, L"VEC3"))
            kind = PostProcessInputType::VEC3_VALUE, parseValue(text);
        else if (node.GetAttributeValue(text, L"VEC4"))
            kind = PostProcessInputType::VEC4_VALUE, parseValue(text);
        else if (node.GetAttributeValue(text, L"COLOR_RGBA"))
        {
            // A colour has no kind of its own: it becomes a four-component vector, so a source
            // value or program that refreshes it later must deliver four plain floats.
            ColorRGBA colour;
            colour.FromString(text);
            kind = PostProcessInputType::VEC4_VALUE;
            vec4 = cml::vector4f(colour.r, colour.g, colour.b, colour.a);
        }
        else if (node.GetAttributeValue(text, L"MAT3x3"))
            kind = PostProcessInputType::MATRIX3x3_VALUE, FillMatrixByColumns(mat3, text);
        else if (node.GetAttributeValue(text, L"MAT4x4"))
            kind = PostProcessInputType::MATRIX4x4_VALUE, FillMatrixByColumns(mat4, text);
        else if (node.GetAttributeValue(text, L"STATIC_TEXTURE"))
        {
            kind = PostProcessInputType::STATIC_TEXTURE;
            // Drops a texture that came with the prefab, so it isn't shown under the new setting
            // when there is no texture manager to ask. The pointer is weak: the input doesn't keep
            // the texture alive.
            staticTexture.reset();
            if (TextureManager* textures = engine->GetRenderer()->GetTextureManager())
                staticTexture = textures->GetTexture2D(text);
        }

        // Read last, so it overrides the kind chosen above. ORG_BACKBUFFER is picked by no
        // attribute in the chain and needs TYPE or a prefab, and so does an input that has only a
        // source value or a program and isn't a bool, the default kind.
        if (node.GetAttributeValue(text, L"TYPE"))
            kind = PostProcessInputType::FromString(text);

        if (const XML::Node* programNode = node.GetChild(L"PROGRAM", 0, false))
        {
            // The program comes first because the machine is sized by its stackSize. Both are
            // replaced together, so a prefab's machine never runs a program it wasn't sized for.
            program = std::make_shared<StackProgram>(*programNode);
            machine = std::make_shared<StackMachine>(program->stackSize);
        }
    }

    // Fills only the member that belongs to the current kind, so kind must be set beforehand.
    // Matrices, textures and targets have no case here and leave everything unchanged.
    void PostProcessInput::parseValue(const std::wstring& text)
    {
        switch (kind)
        {
        case PostProcessInputType::BOOL_VALUE:
        {
            // Numbers as the stream reads them, and the words true and false too.
            std::wistringstream stream(text);
            // Tried as a number first: "2" gives true and "0" gives false. For "true" the
            // extraction fails and the words get their turn.
            int number = 0;
            if (stream >> number)
                boolValue = number != 0;
            else
            {
                // Needs a fresh stream, because the first one is in a failed state and would
                // refuse every further read.
                std::wistringstream words(text);
                words >> std::boolalpha >> boolValue;
            }
            break;
        }
        case PostProcessInputType::INT_VALUE:
            intValue = Extract(text, intValue);
            break;
        case PostProcessInputType::FLOAT_VALUE:
            floatValue = Extract(text, floatValue);
            break;
        case PostProcessInputType::DOUBLE_VALUE:
            doubleValue = Extract(text, doubleValue);
            break;
        case PostProcessInputType::VEC2_VALUE:
            // Starts from a default vector, so the components a short text leaves out don't come
            // from the previous value. ReadFloats writes through a pointer to the first component
            // and relies on them lying next to each other; the two cases below work alike.
            vec2 = cml::vector2f();
            ReadFloats(text, &vec2[0], 2);
            break;
        case PostProcessInputType::VEC3_VALUE:
            vec3 = cml::vector3f();
            ReadFloats(text, &vec3[0], 3);
            break;
        case PostProcessInputType::VEC4_VALUE:
            vec4 = cml::vector4f();
            ReadFloats(text, &vec4[0], 4);
            break;
        default:
            break;
        }
    }

    // Source value first, program second: with both present, the program's result is what stays. A
    // source that yields nothing, be it an unset variable or a failed run, leaves the last value
    // in place.
    void PostProcessInput::UpdateValue()
    {
        // Relies on the order of the enumeration: the kinds parseValue can read must come up to
        // VEC4_VALUE, the others after it. Refresh makes the same test, so a new kind has to be
        // placed with both in mind.
        if (kind > PostProcessInputType::VEC4_VALUE)
            return;
        if (!sourceValueName.empty())
        {
            std::wstring text;
            if (const Environment* environment = engine->GetEnvironment();
                environment && environment->GetString(sourceValueName, text))
                parseValue(text);
        }
        if (program && machine)
        {
            StackValue result;
            // The result travels as text, so the program needn't know the input's kind: parseValue
            // converts it as it would an attribute.
            if (machine->Run(*program, result))
                parseValue(result.text);
        }
    }

    bool PostProcessInput::Refresh()
    {
        // Constants can't change by themselves, so they are answered without taking a snapshot.
        if (kind > PostProcessInputType::VEC4_VALUE || (sourceValueName.empty() && !(program && machine)))
            return false;
        // Copies of all value members, whatever the kind; only the member of the current kind can
        // differ afterwards. With floatValue 0.5 and a variable that now says 0.75 the answer is
        // true, and the next call with the variable unchanged gives false. Bind updates the value
        // as well, so a change it has already taken in isn't reported here.
        const auto before = std::make_tuple(boolValue, intValue, floatValue, doubleValue, vec2, vec3, vec4);
        UpdateValue();
        return before != std::make_tuple(boolValue, intValue, floatValue, doubleValue, vec2, vec3, vec4);
    }

    void PostProcessInput::Bind(const PostProcessOutputMap& outputs, PostProcessContext& context)
    {
        // Done on every bind, so the effect gets the value of this moment even if nobody called
        // Refresh.
        UpdateValue();
        IPostProcessRenderer* const renderer = context.postProcessRenderer;
        switch (kind)
        {
        case PostProcessInputType::BOOL_VALUE:
            renderer->SetInt(resourceName, boolValue ? 1 : 0);
            break;
        case PostProcessInputType::INT_VALUE:
            renderer->SetInt(resourceName, intValue);
            break;
        case PostProcessInputType::FLOAT_VALUE:
            renderer->SetFloat(resourceName, floatValue);
            break;
        case PostProcessInputType::DOUBLE_VALUE:
            renderer->SetFloat(resourceName, static_cast<float>(doubleValue));
            break;
        case PostProcessInputType::VEC2_VALUE:
            renderer->SetVector2(resourceName, vec2);
            break;
        case PostProcessInputType::VEC3_VALUE:
            renderer->SetVector3(resourceName, vec3);
            break;
        case PostProcessInputType::VEC4_VALUE:
            renderer->SetVector4(resourceName, vec4);
            break;
        case PostProcessInputType::MATRIX3x3_VALUE:
            renderer->SetMatrix3x3(resourceName, mat3);
            break;
        case PostProcessInputType::MATRIX4x4_VALUE:
            renderer->SetMatrix4x4(resourceName, mat4);
            break;
        case PostProcessInputType::STATIC_TEXTURE:
            // An expired texture locks to null, and null is then what the parameter is set to.
            renderer->SetTexture(resourceName, staticTexture.lock(), true);
            break;
        case PostProcessInputType::RENDER_TARGET:
        {
            // The post-process's own outputs hide shared ones of the same name, and both hide the
            // extra targets of the run. GetTexture creates an own target that doesn't exist yet,
            // so an input may read an output before any pass has drawn into it. A name found
            // nowhere leaves the parameter as it was.
            if (const auto output = FindOwnOrShared(outputs, context.sharedOutputs, renderTargetName))
                renderer->SetTexture(resourceName, output->GetTexture(), true);
            else if (const auto extra = context.extraRenderTargets.find(renderTargetName);
                     extra != context.extraRenderTargets.end() && extra->second)
                renderer->SetTexture(resourceName, extra->second->GetTexture().lock(), true);
            break;
        }
        case PostProcessInputType::ORG_BACKBUFFER:
        {
            // The frame, wherever a chain of post-processes left it; a run without an original
            // back buffer has nothing to read.
            const std::shared_ptr<RenderTarget>& frame = context.frame ? context.frame : context.originalBackBuffer;
            if (frame)
                renderer->SetTexture(resourceName, frame->GetTexture().lock(), true);
            break;
        }
        default:
            break;
        }
    }

    // A target read in this pass may be drawn into by a later one, and a texture can't be sampled
    // and rendered to at the same time, so its parameter is emptied. Static textures are never
    // drawn into here and stay set.
    void PostProcessInput::UnBind(PostProcessContext& context)
    {
        if (kind == PostProcessInputType::RENDER_TARGET || kind == PostProcessInputType::ORG_BACKBUFFER)
            context.postProcessRenderer->SetTexture(resourceName, nullptr, true);
    }

    void LoadOutputs(const XML::Node* element, PostProcessOutputMap& outputs, PostProcessOutputHolder* holder)
    {
        if (!element)
            return;
        for (const XML::Node* child : element->GetChildren(L"OUTPUT", false))
        {
            auto output = std::make_shared<PostProcessOutput>();
            output->Load(*child, holder);
            // Entered only after Load, which supplies the name used as key. Where the holder
            // answers from this same map, an element can therefore take an earlier sibling as
            // PREFAB, but not a later one.
            outputs[output->GetName()] = output;
        }
    }

    void LoadInputs(const XML::Node* element, PostProcessInputMap& inputs, PostProcessInputHolder* holder)
    {
        if (!element)
            return;
        for (const XML::Node* child : element->GetChildren(L"INPUT", false))
        {
            auto input = std::make_shared<PostProcessInput>();
            input->Load(*child, holder);
            // Even an earlier input of the same name can serve as PREFAB: its settings are copied
            // during Load, before this line replaces it in the map.
            inputs[input->GetName()] = input;
        }
    }

    // ---------------------------------------------------------------------------------------------

    PostProcessOutput::PostProcessOutput() : engine(MyEngine::GetInstance())
    {
    }

    // Only a target this output created is given back; the other kinds merely point at targets the
    // run provided. The weak pointer is empty if the target has already gone.
    PostProcessOutput::~PostProcessOutput()
    {
        if (kind != PostProcessOutputType::RENDER_TARGET)
            return;
        if (const std::shared_ptr<RenderTarget> target = renderTarget.lock())
            if (RenderTargetManager* manager = target->GetManager())
                manager->ReleaseRenderTarget(target);
    }

    PostProcessOutput& PostProcessOutput::operator=(const PostProcessOutput& other)
    {
        if (this == &other)
            return *this;
        // The target pointer is left out on purpose: two outputs of kind RENDER_TARGET with the
        // same target would both release it in their destructors. The copy creates its own on
        // first use.
        relativeSize = other.relativeSize;
        depthStencil = other.depthStencil;
        width = other.width;
        height = other.height;
        kind = other.kind;
        description = other.description;
        return *this;
    }

    void PostProcessOutput::Load(const XML::Node& node, PostProcessOutputHolder* holder)
    {
        NamedObject::Load(node);
        std::wstring text;
        if (holder && node.GetAttributeValue(text, L"PREFAB"))
            if (const std::shared_ptr<PostProcessOutput> prefab = holder->GetOutput(text))
                *this = *prefab;
        if (const XML::Node* info = node.GetChild(L"RENDER_TARGET_INFO", 0, false))
        {
            if (info->GetAttributeValue(text, L"SIZE_REL"))
            {
                // A single number counts for both directions: "0.5" gives 0.5 by 0.5, while "0.5
                // 0.25" halves the width and quarters the height. Without any number the present
                // size stays, as the slots are preloaded with it.
                float values[2] = {relativeSize[0], relativeSize[1]};
                if (ReadFloats(text, values, 2) == 1)
                    values[1] = values[0];
                relativeSize = cml::vector2f(values[0], values[1]);
            }
            info->GetAttributeValue(depthStencil, L"DEPTH_STENCIL");
            kind = PostProcessOutputType::RENDER_TARGET;
            description.Load(*info);
        }
        // Comes after RENDER_TARGET_INFO and so wins over it when both are given; TYPE in turn
        // wins over either and is what selects the original back buffer or depth-stencil target.
        if (node.GetAttributeValue(renderTargetName, L"RENDER_TARGET_NAME"))
            kind = PostProcessOutputType::OTHER_RENDER_TARGET;
        if (node.GetAttributeValue(text, L"TYPE"))
            kind = PostProcessOutputType::FromString(text);
    }

    void PostProcessOutput::UpdateRenderTarget()
    {
        if (kind != PostProcessOutputType::RENDER_TARGET)
            return;
        const cml::vector2i display = DisplayResolution(engine);
        // The cast drops the fraction: a display 1366 wide at 0.25 gives 341.5 and so 341 pixels.
        const auto wantedWidth = static_cast<uint32_t>(static_cast<float>(display[0]) * relativeSize[0]);
        const auto wantedHeight = static_cast<uint32_t>(static_cast<float>(display[1]) * relativeSize[1]);
        std::shared_ptr<RenderTarget> target = renderTarget.lock();
        // The usual way out on every bind after the first; only a changed display mode or relative
        // size, or a target without a surface, goes on.
        if (target && target->IsCreated() && width == wantedWidth && height == wantedHeight)
            return;
        if (!target)
        {
            RenderTargetManager* manager = engine->GetRenderer()->GetRenderTargetManager();
            if (!manager)
                return;
            // The manager hands out a weak pointer; the local strong one keeps the target alive
            // while it is set up, and the member stays weak.
            target = manager->CreateRenderTarget().lock();
            renderTarget = target;
            if (!target)
                return;
        }
        width = wantedWidth;
        height = wantedHeight;
        // Overwrites whatever size the description was loaded with; for an own target only the
        // relative size counts.
        description.width = static_cast<int32_t>(wantedWidth);
        description.height = static_cast<int32_t>(wantedHeight);
        // A bound target refuses a new surface; this one is only ever bound inside a pass.
        if (target->IsBound())
            target->Unload();
        if (depthStencil)
            target->CreateDepthStencil(description, false);
        else
            target->Create(description, false);
    }

    void PostProcessOutput::Bind(uint32_t slot, PostProcessContext& context)
    {
        std::shared_ptr<RenderTarget> target;
        switch (kind)
        {
        case PostProcessOutputType::RENDER_TARGET:
            // Called on every bind, which is how an own target follows a change of the display's
            // resolution.
            UpdateRenderTarget();
            target = renderTarget.lock();
            break;
        case PostProcessOutputType::OTHER_RENDER_TARGET:
        {
            const auto found = context.extraRenderTargets.find(renderTargetName);
            if (found != context.extraRenderTargets.end())
                target = found->second;
            // Remembered so that GetTexture, GetRenderTarget and IsDepthStencil answer for a
            // provided target too. A name missing from the map stores null, so the target of an
            // earlier run doesn't linger.
            renderTarget = target;
            break;
        }
        case PostProcessOutputType::ORG_BACKBUFFER:
            target = context.originalBackBuffer;
            renderTarget = target;
            break;
        case PostProcessOutputType::ORG_DEPTHSTENCIL:
            target = context.originalDepthStencil;
            renderTarget = target;
            break;
        default:
            break;
        }
        if (!target)
            return;
        // Taken from the target itself, as a provided one has a size that relativeSize says
        // nothing about.
        const Texture2DInfo info = target->GetInfo();
        width = static_cast<uint32_t>(info.width);
        height = static_cast<uint32_t>(info.height);
        if (context.renderTargetManager)
            context.renderTargetManager->Bind(target, slot, false);
    }

    // Fills in a missing target only; one that exists is kept even if the display has changed
    // since, until the next Bind or UpdateRenderTarget. For provided targets it does nothing, so
    // the getters return null or false until a Bind has found one.
    void PostProcessOutput::updateIfOwnMissing()
    {
        if (kind == PostProcessOutputType::RENDER_TARGET && !renderTarget.lock())
            UpdateRenderTarget();
    }

    std::shared_ptr<Texture2D> PostProcessOutput::GetTexture()
    {
        updateIfOwnMissing();
        const std::shared_ptr<RenderTarget> target = renderTarget.lock();
        return target ? target->GetTexture().lock() : nullptr;
    }

    std::shared_ptr<RenderTarget> PostProcessOutput::GetRenderTarget()
    {
        updateIfOwnMissing();
        return renderTarget.lock();
    }

    bool PostProcessOutput::IsDepthStencil()
    {
        updateIfOwnMissing();
        const std::shared_ptr<RenderTarget> target = renderTarget.lock();
        // Asks the target and not the depthStencil flag, which describes own targets only.
        return target && target->IsDepthStencil();
    }
}
