#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/RenderingEnums.h"
#include "engine/engine/math/Matrix.h"
#include "engine/engine/math/Vector.h"
#include "engine/render/texture/TextureInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Engine
{
    class IPostProcessRenderer;
    class MyEngine;
    class RenderTarget;
    class RenderTargetManager;
    class StackMachine;
    class StackProgram;
    class Texture2D;
    class PostProcessInput;
    class PostProcessOutput;

    using PostProcessInputMap = std::map<std::wstring, std::shared_ptr<PostProcessInput>>;
    using PostProcessOutputMap = std::map<std::wstring, std::shared_ptr<PostProcessOutput>>;
    using RenderTargetMap = std::map<std::wstring, std::shared_ptr<RenderTarget>>;

    // Where PREFAB finds the definition it copies: passes, post-processes and the manager answer
    // from their own maps and then from whoever encloses them.
    class PostProcessInputHolder
    {
    public:
        virtual ~PostProcessInputHolder() = default;
        virtual std::shared_ptr<PostProcessInput> GetInput(const std::wstring& name) = 0;
    };

    class PostProcessOutputHolder
    {
    public:
        virtual ~PostProcessOutputHolder() = default;
        virtual std::shared_ptr<PostProcessOutput> GetOutput(const std::wstring& name) = 0;
    };

    class PostProcessInputOutputHolder : public PostProcessInputHolder, public PostProcessOutputHolder
    {
    };

    // What whoever starts a processing run hands in.
    struct PostProcessParams
    {
        RenderTargetMap extraRenderTargets;
        uint32_t quality = 0xFFFFFFFF;
        // Only a part of the frame is drawn again (the renderer clips to it) and the frame's target
        // keeps the rest: a result is copied over the frame, never exchanged with it.
        bool keepFrame = false;
    };

    // The record of one processing run. Copies share the pointed-to objects.
    struct PostProcessContext
    {
        // The render-target manager comes from the engine's renderer.
        PostProcessContext(const PostProcessParams& params, IPostProcessRenderer* postProcessRenderer,
                           const PostProcessOutputMap& sharedOutputs, const PostProcessInputMap& sharedInputs,
                           std::shared_ptr<RenderTarget> originalBackBuffer,
                           std::shared_ptr<RenderTarget> originalDepthStencil);

        RenderTargetMap extraRenderTargets;
        uint32_t quality;
        std::shared_ptr<RenderTarget> originalBackBuffer;
        std::shared_ptr<RenderTarget> originalDepthStencil;
        IPostProcessRenderer* postProcessRenderer;
        PostProcessOutputMap sharedOutputs;
        PostProcessInputMap sharedInputs;
        RenderTargetManager* renderTargetManager = nullptr;

        // While a chain of post-processes hands the frame on: the target that holds it, which
        // ORG_BACKBUFFER inputs read instead of the original back buffer. Empty while the frame
        // is in the original back buffer.
        std::shared_ptr<RenderTarget> frame;
        // Set by whoever runs the chain: a post-process that would copy its result over the frame
        // leaves it where it is and makes it the frame, as the next one reads it from there.
        bool handFrameOn = false;
        // A result that goes over the original back buffer may take its place instead of being
        // copied, where nobody but the frame needs the result's target afterwards.
        bool mayExchange = false;
    };

    // The source of one effect parameter of a pass shader: a constant, a static texture or the
    // texture of a named target, refreshed on every use from an environment variable or a program.
    class PostProcessInput : public NamedObject
    {
    public:
        using Matrix44 = cml::matrix<float, cml::fixed<4, 4>>;

        PostProcessInput();
        PostProcessInput(const PostProcessInput& other);
        // Every setting; program and machine are copied deeply so the copies run on their own.
        PostProcessInput& operator=(const PostProcessInput& other);
        ~PostProcessInput() override;

        // Reads an INPUT element; holder resolves PREFAB.
        void Load(const XML::Node& node, PostProcessInputHolder* holder);
        // From SRC_VALUE_NAME, then from the program, for the value kinds only.
        void UpdateValue();
        // UpdateValue for an input that follows something (a source value or a program); true
        // when that changed its value.
        bool Refresh();
        // outputs: the running post-process's own.
        void Bind(const PostProcessOutputMap& outputs, PostProcessContext& context);
        // Clears the parameter when it holds a target's texture.
        void UnBind(PostProcessContext& context);

        std::wstring resourceName;
        PostProcessInputType::Enumeration kind = PostProcessInputType::BOOL_VALUE;
        std::wstring sourceValueName;
        std::shared_ptr<StackProgram> program;
        std::shared_ptr<StackMachine> machine;
        bool boolValue = false;
        int32_t intValue = 0;
        float floatValue = 0.0f;
        double doubleValue = 0.0;
        cml::vector2f vec2;
        cml::vector3f vec3;
        cml::vector4f vec4;
        cml::matrix33f mat3;
        Matrix44 mat4;
        std::weak_ptr<Texture2D> staticTexture;
        std::wstring renderTargetName;
        MyEngine* engine;

    private:
        // Object's Load reads a plain object; this one is read with its holder, so the one-argument
        // form stays out of reach.
        using NamedObject::Load;

        // Parses text into the value of the current kind.
        void parseValue(const std::wstring& text);
    };

    // Every OUTPUT / INPUT child of the element into the map by name, a later one replacing an
    // earlier one; holder resolves PREFAB. Nothing without the element.
    void LoadOutputs(const XML::Node* element, PostProcessOutputMap& outputs, PostProcessOutputHolder* holder);
    void LoadInputs(const XML::Node* element, PostProcessInputMap& inputs, PostProcessInputHolder* holder);

    // The entry of name in own, else in shared; empty in neither.
    template <typename Map>
    typename Map::mapped_type FindOwnOrShared(const Map& own, const Map& shared, const std::wstring& name)
    {
        if (const auto found = own.find(name); found != own.end())
            return found->second;
        if (const auto found = shared.find(name); found != shared.end())
            return found->second;
        return nullptr;
    }

    // A render target a pass draws into: one of its own sized relative to the display, or one the
    // run provides (a named extra target, the original back buffer or depth-stencil target).
    class PostProcessOutput : public NamedObject
    {
    public:
        PostProcessOutput();
        PostProcessOutput(const PostProcessOutput&) = delete;
        // From a prefab: sizes, flags, kind and description; not the name of a target nor a target.
        PostProcessOutput& operator=(const PostProcessOutput& other);
        // An own target goes back to the render-target manager.
        ~PostProcessOutput() override;

        void Load(const XML::Node& node, PostProcessOutputHolder* holder);
        // Creates or resizes the own target to the display's resolution times the relative size.
        void UpdateRenderTarget();
        void Bind(uint32_t slot, PostProcessContext& context);

        std::shared_ptr<Texture2D> GetTexture();
        std::shared_ptr<RenderTarget> GetRenderTarget();
        bool IsDepthStencil();

        PostProcessOutputType::Enumeration kind = PostProcessOutputType::RENDER_TARGET;
        std::wstring renderTargetName;
        std::weak_ptr<RenderTarget> renderTarget;
        Texture2DInfo description;
        cml::vector2f relativeSize{1.0f, 1.0f};
        bool depthStencil = false;
        uint32_t width = 0;
        uint32_t height = 0;
        MyEngine* engine;

    private:
        // Object's Load reads a plain object; this one is read with its holder, so the one-argument
        // form stays out of reach.
        using NamedObject::Load;

        void updateIfOwnMissing();
    };
}
