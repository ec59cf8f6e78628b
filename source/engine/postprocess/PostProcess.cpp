/*
 * Loads post-processes from XML and runs them on the frame. A post-process is a node of a tree: it
 * has inputs, outputs and passes of its own, plus children sorted by priority. Process runs its
 * own passes first and then the children, which get a copy of the context that also offers them
 * the parent's outputs. In runPasses each pass binds its targets and inputs, sets its states,
 * draws and unbinds its inputs; then the last colour output is handed on, exchanged with the
 * original back buffer or copied to it, and the renderer's earlier state is restored.
 */
#include "engine/postprocess/PostProcess.h"

#include "engine/render/display/Display.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/IPostProcessRenderer.h"
#include "engine/render/IRenderer.h"
#include "engine/render/ProfilerEventScope.h"
#include "engine/render/state/RenderStates.h"
#include "engine/render/target/RenderTarget.h"

#include <algorithm>

namespace Engine
{
    // The corners run round the whole area from 0 to 1. mayExchange compares a pass's position
    // with this quad to recognise a draw that covers the full target, so the order of the corners
    // matters there as well.
    QUAD<float> UnitQuad()
    {
        return QUAD<float>(QUAD<float>::point(0.0f, 0.0f), QUAD<float>::point(1.0f, 0.0f),
                           QUAD<float>::point(1.0f, 1.0f), QUAD<float>::point(0.0f, 1.0f));
    }

    // The start value of the user data, so a draw without a USER element gets zeros at all four
    // corners.
    QUAD<float> ZeroQuad()
    {
        const QUAD<float>::point zero(0.0f, 0.0f);
        return QUAD<float>(zero, zero, zero, zero);
    }

    // Lower values run first. The sort is stable, so equal priorities keep their order from the
    // XML: 10, 5, 10 becomes 5, then the first 10, then the second.
    void SortByPriority(std::vector<std::shared_ptr<PostProcess>>& list)
    {
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a->priority < b->priority; });
    }

    // ---------------------------------------------------------------------------------------------

    Pass::Pass() : position(UnitQuad()), texCoords(UnitQuad()), user(ZeroQuad())
    {
    }

    Pass::~Pass() = default;

    // Reads the parts of one pass, each of which may be absent. The parent pointer stays set after
    // loading, so the holder must live as long as GetInput or GetOutput may be called on the pass.
    void Pass::Load(const XML::Node& node, PostProcessInputOutputHolder* parentHolder)
    {
        parent = parentHolder;
        if (const XML::Node* inputsNode = node.GetChild(L"INPUTS", 0, false))
        {
            // These names refer to inputs defined elsewhere, in the post-process or in the shared
            // ones. The INPUT children below define inputs that belong to this pass alone.
            std::vector<std::wstring> names;
            inputsNode->GetPropertyValues(names);
            inputNames.insert(names.begin(), names.end());
            for (const XML::Node* child : inputsNode->GetChildren(L"INPUT", false))
            {
                auto input = std::make_shared<PostProcessInput>();
                input->Load(*child, this);
                ownInputs.push_back(input);
            }
        }
        if (const XML::Node* outputsNode = node.GetChild(L"OUTPUTS", 0, false))
        {
            std::vector<std::wstring> values;
            outputsNode->GetPropertyValues(values);
            // The values come in pairs of output name and slot: A, 0, B, 1 binds A to slot 0 and B
            // to slot 1. A last value without a partner is left out.
            for (size_t i = 0; i + 1 < values.size(); i += 2)
            {
                // Text that is not a number also leaves the slot at 0.
                uint32_t slot = 0;
                std::wistringstream(values[i + 1]) >> slot;
                outputBindings.emplace_back(values[i], slot);
            }
            for (const XML::Node* child : outputsNode->GetChildren(L"OUTPUT", false))
            {
                std::wstring name;
                // An OUTPUT element without a name cannot be looked up later, so it is skipped.
                if (!child->GetAttributeValue(name, L"NAME"))
                    continue;
                uint32_t slot = 0;
                child->GetAttributeValue(slot, L"SLOT");
                outputBindings.emplace_back(name, slot);
            }
        }
        node.GetAttributeValue(shader, L"SHADER");
        if (const XML::Node* draw = node.GetChild(L"DRAW_PARAMS", 0, false))
        {
            if (const XML::Node* child = draw->GetChild(L"POSITION", 0, false))
            {
                position.Load(*child);
                // The texture coordinates follow the position, so a quad over the left half, 0 to
                // 0.5, also reads the left half of its source. TEXCOORDS has to be read after
                // this, or its values would be overwritten.
                texCoords = position;
                // From here on the pass draws with its own three quads and none of the
                // post-process's. A quad that the XML does not give keeps its start value: unit
                // for position and texture coordinates, zero for user.
                ownDrawParams = true;
            }
            if (const XML::Node* child = draw->GetChild(L"TEXCOORDS", 0, false))
            {
                texCoords.Load(*child);
                ownDrawParams = true;
            }
            if (const XML::Node* child = draw->GetChild(L"USER", 0, false))
            {
                user.Load(*child);
                ownDrawParams = true;
            }
            if (const XML::Node* child = draw->GetChild(L"CLEAR", 0, false))
            {
                // A clear alone does not set ownDrawParams, so such a pass still draws with the
                // post-process's quads.
                clear = std::make_shared<RTClearParams>();
                clear->Load(*child);
            }
        }
        if (const XML::Node* states = node.GetChild(L"STATES", 0, false))
        {
            // The pass keeps only weak pointers to the states created below. Each use therefore
            // locks the pointer first and skips a state that no longer exists.
            IRenderer* const renderer = MyEngine::GetInstance()->GetRenderer();
            // A reset flag makes runPasses restore the saved state right after this pass instead
            // of after the last one. It works without a state of the pass's own, and then ends the
            // effect of an earlier pass's state.
            states->GetAttributeValue(resetBlendState, L"RESET_BLENDSTATE");
            if (const XML::Node* child = states->GetChild(L"BLENDSTATE", 0, false))
            {
                blendState = renderer->CreateBlendState();
                if (const auto state = blendState.lock())
                    state->Load(*child);
            }
            states->GetAttributeValue(resetDepthStencilState, L"RESET_DEPTHSTENCILSTATE");
            if (const XML::Node* child = states->GetChild(L"DEPTHSTENCILSTATE", 0, false))
            {
                depthStencilState = renderer->CreateDepthStencilState();
                if (const auto state = depthStencilState.lock())
                    state->Load(*child);
            }
            states->GetAttributeValue(resetRasterizerState, L"RESET_RASTERSTATE");
            if (const XML::Node* child = states->GetChild(L"RASTERSTATE", 0, false))
            {
                rasterizerState = renderer->CreateRasterizerState();
                if (const auto state = rasterizerState.lock())
                    state->Load(*child);
            }
        }
    }

    // The pass's own inputs hide inputs of the same name further up.
    std::shared_ptr<PostProcessInput> Pass::GetInput(const std::wstring& name)
    {
        for (const auto& input : ownInputs)
            if (input->GetName() == name)
                return input;
        return parent ? parent->GetInput(name) : nullptr;
    }

    // A pass only binds outputs and defines none, so the search starts at its holder.
    std::shared_ptr<PostProcessOutput> Pass::GetOutput(const std::wstring& name)
    {
        return parent ? parent->GetOutput(name) : nullptr;
    }

    // ---------------------------------------------------------------------------------------------

    PostProcess::PostProcess()
        : position(UnitQuad()), texCoords(UnitQuad()), user(ZeroQuad()), engine(MyEngine::GetInstance()),
          renderer(engine->GetRenderer())
    {
    }

    PostProcess::~PostProcess() = default;

    // The parent is set only while loading, so that lookups can climb the tree. At run time the
    // context's shared outputs take over that role.
    void PostProcess::Load(const XML::Node& node, PostProcessInputOutputHolder* parentHolder)
    {
        parent = parentHolder;
        NamedObject::Load(node);
        node.GetAttributeValue(copyToOrgBackBuffer, L"COPY_TO_ORG_BACKBUFFER");
        node.GetAttributeValue(perPixel, L"PER_PIXEL");
        node.GetAttributeValue(priority, L"PRIORITY");
        node.GetAttributeValue(minQuality, L"MIN_QUALITY");
        node.GetAttributeValue(maxQuality, L"MAX_QUALITY");
        // Limits given the wrong way round are put in order: 3 and 1 become the range 1 to 3.
        if (minQuality > maxQuality)
            std::swap(minQuality, maxQuality);
        // Outputs and inputs are loaded before the passes and children, so that a lookup through
        // this holder already finds them.
        LoadOutputs(node.GetChild(L"OUTPUTS", 0, false), outputs, this);
        LoadInputs(node.GetChild(L"INPUTS", 0, false), inputs, this);
        if (const XML::Node* passesNode = node.GetChild(L"PASSES", 0, false))
            for (const XML::Node* child : passesNode->GetChildren(L"PASS", false))
            {
                auto pass = std::make_shared<Pass>();
                pass->Load(*child, this);
                passes.push_back(pass);
            }
        if (const XML::Node* child = node.GetChild(L"POSITION", 0, false))
        {
            position.Load(*child);
            // The same rule as in a pass: the texture coordinates copy the position unless
            // TEXCOORDS follows.
            texCoords = position;
        }
        if (const XML::Node* child = node.GetChild(L"TEXCOORDS", 0, false))
            texCoords.Load(*child);
        if (const XML::Node* child = node.GetChild(L"USER", 0, false))
            user.Load(*child);
        for (const XML::Node* child : node.GetChildren(L"POSTPROCESS", false))
        {
            auto postProcess = std::make_shared<PostProcess>();
            postProcess->Load(*child, this);
            children.push_back(postProcess);
        }
        SortByPriority(children);
        // Cleared only after the children are loaded, because their lookups climb through this
        // pointer. From now on GetInput and GetOutput find this object's own entries only.
        parent = nullptr;
    }

    // The nearest definition wins: an own input hides one of the same name in the parent.
    std::shared_ptr<PostProcessInput> PostProcess::GetInput(const std::wstring& name)
    {
        if (const auto found = inputs.find(name); found != inputs.end())
            return found->second;
        return parent ? parent->GetInput(name) : nullptr;
    }

    std::shared_ptr<PostProcessOutput> PostProcess::GetOutput(const std::wstring& name)
    {
        if (const auto found = outputs.find(name); found != outputs.end())
            return found->second;
        return parent ? parent->GetOutput(name) : nullptr;
    }

    // A post-process that RunsAt turns down for the current quality takes its whole subtree with
    // it, as the children are reached only from here.
    void PostProcess::Process(PostProcessContext& context)
    {
        if (!RunsAt(context.quality))
            return;
        ProfilerEventScope event(L"POSTPROCESS " + GetName());
        if (!passes.empty())
            runPasses(context);
        if (children.empty())
            return;
        // Copied after the own passes have run, so the children start from the frame those passes
        // left. What a child assigns to the context's frame stays in the copy and does not reach
        // the caller.
        PostProcessContext childContext = context;
        // With both flags off, a child's result goes to the original back buffer by copying, or
        // nowhere if there is none.
        childContext.handFrameOn = false;
        childContext.mayExchange = false;
        // An own output replaces a shared one of the same name for the children, and the caller's
        // context keeps its entry.
        for (const auto& [name, output] : outputs)
            childContext.sharedOutputs[name] = output;
        for (const auto& child : children)
            child->Process(childContext);
    }

    // Tells whether a pass here or further down works directly on the original back buffer, as a
    // bound output or through an input that reads it. Names are resolved as in runPasses, and the
    // children get this object's outputs added, as in Process. Quality is not considered, so a
    // child that would be skipped counts too.
    bool PostProcess::UsesFrameInPlace(const PostProcessContext& context) const
    {
        const auto isFrame = [&](const std::wstring& name) {
            const std::shared_ptr<PostProcessOutput> output = FindOwnOrShared(outputs, context.sharedOutputs, name);
            return output && output->kind == PostProcessOutputType::ORG_BACKBUFFER;
        };
        // Only a RENDER_TARGET input refers to an output by name, so the kind has to be checked
        // before the name means anything.
        const auto readsFrame = [&](const PostProcessInput& input) {
            return input.kind == PostProcessInputType::RENDER_TARGET && isFrame(input.renderTargetName);
        };
        for (const auto& pass : passes)
        {
            for (const auto& [name, slot] : pass->outputBindings)
                if (isFrame(name))
                    return true;
            for (const auto& input : pass->ownInputs)
                if (readsFrame(*input))
                    return true;
            for (const std::wstring& name : pass->inputNames)
                if (const auto input = FindOwnOrShared(inputs, context.sharedInputs, name); input && readsFrame(*input))
                    return true;
        }
        PostProcessContext childContext = context;
        for (const auto& [name, output] : outputs)
            childContext.sharedOutputs[name] = output;
        for (const auto& child : children)
            if (child->UsesFrameInPlace(childContext))
                return true;
        return false;
    }

    // Covers the inputs that passes here or in the children use, and answers true when at least
    // one changed. An input that no pass names is not refreshed, and one named by two passes is
    // refreshed twice.
    bool PostProcess::RefreshInputs(const PostProcessContext& context)
    {
        bool changed = false;
        for (const auto& pass : passes)
        {
            // Refresh stands to the left of || on purpose: the other way round, the first change
            // would keep all later inputs from being refreshed.
            for (const auto& input : pass->ownInputs)
                changed = input->Refresh() || changed;
            for (const std::wstring& name : pass->inputNames)
                if (const auto input = FindOwnOrShared(inputs, context.sharedInputs, name))
                    changed = input->Refresh() || changed;
        }
        for (const auto& child : children)
            changed = child->RefreshInputs(context) || changed;
        return changed;
    }

    // One child without the property is enough to make the whole tree answer false. Without
    // children, all_of is true and the own flag decides.
    bool PostProcess::WorksPerPixel() const
    {
        return perPixel && std::all_of(children.begin(), children.end(), [](const std::shared_ptr<PostProcess>& child) {
                   return child->WorksPerPixel();
               });
    }

    // Decides whether the result may trade places with the original back buffer, which saves a
    // copy but leaves other content in the target. Only an own render target qualifies, and only
    // if no pass here reads it and the last writer covers all of it.
    bool PostProcess::mayExchange(const PostProcessOutput& output, const Pass& writer) const
    {
        // Searched by address, because a shared output may have the same name as an own one. An
        // output that came from a parent is not found, so it is copied.
        const auto own = std::find_if(outputs.begin(), outputs.end(),
                                      [&](const auto& entry) { return entry.second.get() == &output; });
        if (own == outputs.end() || output.kind != PostProcessOutputType::RENDER_TARGET)
            return false;
        // Next frame the target must come out as it would have: drawn whole again, read by none.
        const auto readsIt = [&](const PostProcessInput& input) {
            return input.kind == PostProcessInputType::RENDER_TARGET && input.renderTargetName == own->first;
        };
        for (const auto& pass : passes)
        {
            for (const auto& input : pass->ownInputs)
                if (readsIt(*input))
                    return false;
            // An input that is defined here but named by no pass does not prevent the exchange.
            for (const auto& [name, input] : inputs)
                if (pass->inputNames.count(name) && readsIt(*input))
                    return false;
        }
        // A colour clear wipes out whatever the target held, so the quad and the blend state no
        // longer matter.
        if (writer.clear && writer.clear->clearColor)
            return true;
        // Without a clear the draw itself has to replace every pixel. A quad that ends at 0.5
        // would leave old content beside it, and a blend state could mix old content in.
        const QUAD<float>& quad = writer.ownDrawParams ? writer.position : position;
        return quad == UnitQuad() && !writer.blendState.lock();
    }

    // Takes the first way that applies: hand the target to the next post-process, exchange it with
    // the original back buffer, or copy it there. An output without a render target delivers
    // nothing and leaves the context's frame as it is.
    void PostProcess::deliverResult(const std::shared_ptr<PostProcessOutput>& output, const Pass& writer,
                                    PostProcessContext& context)
    {
        const std::shared_ptr<RenderTarget> result = output->GetRenderTarget();
        if (!result)
            return;
        // The next post-process of the chain reads it where it lies.
        if (context.handFrameOn)
        {
            context.frame = result;
            return;
        }
        // A run without an original back buffer has nowhere to put it.
        context.frame.reset();
        if (!context.originalBackBuffer)
            return;
        // The flag in the context is the caller's permission, and the method of the same name is
        // this post-process's own test. Both have to agree, and the two targets have to be
        // compatible.
        if (context.mayExchange && mayExchange(*output, writer) && context.originalBackBuffer->IsCompatible(*result))
        {
            ProfilerEventScope step(L"EXCHANGE_WITH_BACKBUFFER");
            // The result is still bound from the last pass and has to be released before it
            // changes places.
            context.renderTargetManager->UnBindAll(false);
            // A refused exchange is not an error; the copy below then does the work.
            if (context.originalBackBuffer->Exchange(*result))
                return;
        }
        ProfilerEventScope step(L"COPY_TO_BACKBUFFER");
        context.originalBackBuffer->CopyFrom(*result);
    }

    // Binding and unbinding share one walk, so whatever a pass bound is found again by the same
    // lookup. A name that resolves to nothing is skipped, and the pass draws without that input.
    void PostProcess::bindInputs(const Pass& pass, PostProcessContext& context, bool bind)
    {
        for (const std::wstring& name : pass.inputNames)
        {
            const std::shared_ptr<PostProcessInput> input = FindOwnOrShared(inputs, context.sharedInputs, name);
            if (!input)
                continue;
            if (bind)
                input->Bind(outputs, context);
            else
                input->UnBind(context);
        }
        for (const auto& input : pass.ownInputs)
        {
            if (bind)
                input->Bind(outputs, context);
            else
                input->UnBind(context);
        }
    }

    // Runs the passes in order, delivers the last colour output and puts back the bindings and
    // states found at the start. A state set by one pass stays in force for the following ones
    // until another replaces it or a reset flag restores the saved one.
    void PostProcess::runPasses(PostProcessContext& context)
    {
        RenderTargetManager* const targets = context.renderTargetManager;
        IPostProcessRenderer* const pp = context.postProcessRenderer;
        const std::shared_ptr<RenderTargetManagerState> savedBindings = targets->GetState();
        const std::shared_ptr<BlendState> savedBlend = renderer->GetBlendState();
        const std::shared_ptr<DepthStencilState> savedDepthStencil = renderer->GetDepthStencilState();
        const std::shared_ptr<RasterizerState> savedRasterizer = renderer->GetRasterizerState();
        bool blendChanged = false;
        bool depthStencilChanged = false;
        bool rasterizerChanged = false;

        // Carries the picture size from pass to pass. With a back buffer of 1920 by 1080 and a
        // first pass that writes 960 by 540, the first pass gets 1920 by 1080 as its last size and
        // 960 by 540 as its own; the second then gets 960 by 540 as its last size.
        cml::vector2i size;
        if (context.originalBackBuffer)
        {
            const Texture2DInfo info = context.originalBackBuffer->GetInfo();
            size = cml::vector2i(info.width, info.height);
        }
        else
        {
            const DisplayModeFullscreen& mode = engine->GetDisplay()->GetCurrentMode();
            size = cml::vector2i(mode.width, mode.height);
        }
        // Not cleared between passes: a pass without a colour output leaves the previous one as
        // the result, together with its writer.
        std::shared_ptr<PostProcessOutput> lastColourOutput;
        const Pass* lastWriter = nullptr;

        for (const auto& pass : passes)
        {
            ProfilerEventScope passEvent(pass->shader);
            {
                ProfilerEventScope step(L"UNBIND_ALL_RTS");
                // Releases the previous pass's targets, so that this pass can read as an input
                // what was just written.
                targets->UnBindAll(false);
            }
            pp->SetEffect(pass->shader);
            pp->SetLastScreenSize(size);
            {
                ProfilerEventScope step(L"BINDING_RTS");
                for (const auto& [name, slot] : pass->outputBindings)
                {
                    const std::shared_ptr<PostProcessOutput> output =
                        FindOwnOrShared(outputs, context.sharedOutputs, name);
                    if (!output)
                        continue;
                    output->Bind(slot, context);
                    if (!output->IsDepthStencil())
                    {
                        // With several colour outputs in one pass, the last one bound sets the
                        // screen size and is the one delivered.
                        lastColourOutput = output;
                        lastWriter = pass.get();
                    }
                }
                if (lastColourOutput)
                {
                    size = cml::vector2i(static_cast<int32_t>(lastColourOutput->width),
                                         static_cast<int32_t>(lastColourOutput->height));
                    pp->SetScreenSize(size);
                }
            }
            {
                ProfilerEventScope step(L"APPLY_RT_CHANGES");
                // The new targets take effect here, before the inputs are bound, so that a texture
                // that was a target until now is no longer one when it is read.
                if (targets->IsChangesPending())
                {
                    targets->SetChangesPending(false);
                    targets->ApplyChanges();
                }
            }
            {
                ProfilerEventScope step(L"BINDING_INPUTS");
                bindInputs(*pass, context, true);
            }
            if (const auto state = pass->blendState.lock())
            {
                ProfilerEventScope step(L"SET_BLENDSTATE");
                renderer->SetBlendState(state);
                blendChanged = true;
            }
            if (const auto state = pass->depthStencilState.lock())
            {
                ProfilerEventScope step(L"SET_DEPTHSTENCILSTATE");
                renderer->SetDepthStencilState(static_cast<int32_t>(0xFFFFFFFF), state);
                depthStencilChanged = true;
            }
            if (const auto state = pass->rasterizerState.lock())
            {
                ProfilerEventScope step(L"SET_RASTERIZERSTATE");
                renderer->SetRasterizerState(state);
                rasterizerChanged = true;
            }
            {
                ProfilerEventScope step(L"CLEAR_AND_DRAW");
                // Comes after the target changes were applied, so it clears this pass's targets,
                // and before the draw, which it would otherwise wipe out.
                if (pass->clear)
                    pp->Clear(*pass->clear);
                if (pass->ownDrawParams)
                    pp->Draw(pass->position, pass->texCoords, pass->user);
                else
                    pp->Draw(position, texCoords, user);
            }
            if (pass->resetBlendState)
            {
                ProfilerEventScope step(L"RESET_BLENDSTATE");
                renderer->SetBlendState(savedBlend);
                // The saved state is back in force, so the end of the method has nothing left to
                // restore unless a later pass sets a blend state again.
                blendChanged = false;
            }
            if (pass->resetDepthStencilState)
            {
                ProfilerEventScope step(L"RESET_DEPTHSTENCILSTATE");
                renderer->SetDepthStencilState(static_cast<int32_t>(0xFFFFFFFF), savedDepthStencil);
                depthStencilChanged = false;
            }
            if (pass->resetRasterizerState)
            {
                ProfilerEventScope step(L"RESET_RASTERIZERSTATE");
                renderer->SetRasterizerState(savedRasterizer);
                rasterizerChanged = false;
            }
            {
                ProfilerEventScope step(L"UNBINDING_INPUTS");
                // The next pass may write to a texture this one has read, so the inputs are
                // released first.
                bindInputs(*pass, context, false);
            }
        }

        // Delivery comes before the saved bindings are restored, because an exchange unbinds all
        // targets and would undo them.
        if (lastColourOutput && lastWriter && copyToOrgBackBuffer)
            deliverResult(lastColourOutput, *lastWriter, context);

        ProfilerEventScope step(L"RESET_ALL");
        // The bindings are restored on each run, since each pass unbinds everything. The three
        // states follow only where a pass's change is still in force.
        targets->ResetState(savedBindings);
        if (blendChanged)
            renderer->SetBlendState(savedBlend);
        if (depthStencilChanged)
            renderer->SetDepthStencilState(static_cast<int32_t>(0xFFFFFFFF), savedDepthStencil);
        if (rasterizerChanged)
            renderer->SetRasterizerState(savedRasterizer);
    }
}
