#pragma once

#include "engine/engine/math/Quad.h"
#include "engine/postprocess/PostProcessIO.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class BlendState;
    class DepthStencilState;
    class IRenderer;
    class RasterizerState;
    struct RTClearParams;

    // One draw of a post-process: the pass shader, where it draws, what it reads, the quad, an
    // optional clear and optional states.
    class Pass : public PostProcessInputOutputHolder
    {
    public:
        Pass();
        ~Pass() override;

        // parent: the owning post-process, which resolves PREFAB of the pass's own inputs.
        void Load(const XML::Node& node, PostProcessInputOutputHolder* parent);

        std::shared_ptr<PostProcessInput> GetInput(const std::wstring& name) override;
        std::shared_ptr<PostProcessOutput> GetOutput(const std::wstring& name) override;

        std::vector<std::pair<std::wstring, uint32_t>> outputBindings;
        std::set<std::wstring> inputNames;
        std::vector<std::shared_ptr<PostProcessInput>> ownInputs;
        std::wstring shader;
        bool ownDrawParams = false;
        QUAD<float> position;
        QUAD<float> texCoords;
        QUAD<float> user;
        std::shared_ptr<RTClearParams> clear;
        std::weak_ptr<BlendState> blendState;
        std::weak_ptr<RasterizerState> rasterizerState;
        std::weak_ptr<DepthStencilState> depthStencilState;
        bool resetBlendState = false;
        bool resetRasterizerState = false;
        bool resetDepthStencilState = false;
        PostProcessInputOutputHolder* parent = nullptr;
    };

    // A named image effect: passes run in order, own inputs and outputs, default quads, a quality
    // range, a priority, an optional copy of its last result into the original back buffer, and
    // children run after it.
    class PostProcess : public NamedObject, public PostProcessInputOutputHolder
    {
    public:
        PostProcess();
        ~PostProcess() override;

        void Load(const XML::Node& node, PostProcessInputOutputHolder* parentHolder);
        void Process(PostProcessContext& context);
        bool RunsAt(uint32_t quality) const { return quality >= minQuality && quality <= maxQuality; }
        // Whether a pass (its own or a child's) draws into the original back buffer or reads it
        // by an output's name: then the frame has to be there, not in a chain's target.
        bool UsesFrameInPlace(const PostProcessContext& context) const;
        // Refreshes every input a pass of this one or of a child reads; true when one changed.
        bool RefreshInputs(const PostProcessContext& context);

        std::shared_ptr<PostProcessInput> GetInput(const std::wstring& name) override;
        std::shared_ptr<PostProcessOutput> GetOutput(const std::wstring& name) override;

        // Whether this one and its children only ever change each pixel of the frame from that
        // pixel's own value and place (a grade, a vignette; not a blur): then a part of the frame
        // drawn again may be processed alone.
        bool WorksPerPixel() const;

        bool copyToOrgBackBuffer = false;
        bool perPixel = false;
        std::vector<std::shared_ptr<Pass>> passes;
        PostProcessOutputMap outputs;
        PostProcessInputMap inputs;
        std::vector<std::shared_ptr<PostProcess>> children;
        QUAD<float> position;
        QUAD<float> texCoords;
        QUAD<float> user;
        int32_t priority = 0;
        uint32_t minQuality = 0;
        uint32_t maxQuality = 0xFFFFFFFF;
        MyEngine* engine;
        IRenderer* renderer;
        PostProcessInputOutputHolder* parent = nullptr;

    private:
        // Object's Load reads a plain object; this one is read with its holder, so the one-argument
        // form stays out of reach.
        using NamedObject::Load;

        void runPasses(PostProcessContext& context);
        void bindInputs(const Pass& pass, PostProcessContext& context, bool bind);
        // The result of the last pass over the frame: handed on, exchanged or copied.
        void deliverResult(const std::shared_ptr<PostProcessOutput>& output, const Pass& writer,
                           PostProcessContext& context);
        // Whether the original back buffer may take the place of the output's target: it is one
        // of this one's own, no pass reads it, and the writer covers all of it without blending.
        bool mayExchange(const PostProcessOutput& output, const Pass& writer) const;
    };

    // The unit square, and a quad whose corners are all (0, 0).
    QUAD<float> UnitQuad();
    QUAD<float> ZeroQuad();

    // Sorts by priority, lower first, equal priorities in their order.
    void SortByPriority(std::vector<std::shared_ptr<PostProcess>>& list);
}
