#pragma once

#include "engine/engine/enums/RenderingEnums.h"

#include <array>
#include <cstdint>

// Back-end-neutral descriptions of the fixed-function state a draw needs besides its effect. The
// fields, names and numbers are those of the Direct3D 11 state descriptors; a renderer back end
// derives from the three state classes and maps them onto its device in Apply.
//
// Load overwrites only the fields whose key the node holds, so a description can be loaded over
// an earlier one.
namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // The stencil operations of one face.
    struct StencilFace
    {
        void Load(const XML::Node& node);

        StencilOp::Enumeration failOp = StencilOp::KEEP;
        StencilOp::Enumeration depthFailOp = StencilOp::KEEP;
        StencilOp::Enumeration passOp = StencilOp::KEEP;
        // NEVER, not ALWAYS: a description that switches the stencil on names its function.
        ComparisonFunc::Enumeration func = ComparisonFunc::NEVER;
    };

    class DepthStencilState
    {
    public:
        DepthStencilState() = default;
        virtual ~DepthStencilState() = default;

        // Sets the device's depth and stencil state with this stencil reference, and records the
        // reference in lastStencilRef.
        virtual bool Apply(const int32_t& stencilRef) = 0;

        // FRONT_FACE and BACK_FACE: the first readable child of each name.
        void Load(const XML::Node& node);

        bool depthEnable = true;
        bool depthWrite = true;
        ComparisonFunc::Enumeration depthFunc = ComparisonFunc::LESS_EQUAL;
        bool stencilEnable = false;
        // Hexadecimal in the file.
        uint32_t stencilReadMask = 0xFF;
        uint32_t stencilWriteMask = 0xFF;
        StencilFace frontFace;
        StencilFace backFace;
        // The reference of the last Apply; -1 before the first.
        int32_t lastStencilRef = -1;
    };

    // The blend of one render target.
    class RenderTargetBlendState
    {
    public:
        RenderTargetBlendState() = default;
        RenderTargetBlendState(const RenderTargetBlendState&) = default;
        RenderTargetBlendState& operator=(const RenderTargetBlendState&) = default;
        virtual ~RenderTargetBlendState() = default;

        // COLOR_WRITE is a blank-separated list: a name sets its bits, "!" and a name clears them,
        // from left to right starting at 0.
        void Load(const XML::Node& node);

        bool blendEnable = false;
        BlendFactor::Enumeration srcBlend = BlendFactor::ONE;
        BlendFactor::Enumeration destBlend = BlendFactor::ZERO;
        BlendOp::Enumeration blendOp = BlendOp::ADD;
        BlendFactor::Enumeration srcBlendAlpha = BlendFactor::ONE;
        BlendFactor::Enumeration destBlendAlpha = BlendFactor::ZERO;
        BlendOp::Enumeration blendOpAlpha = BlendOp::ADD;
        // ColorWriteMask bits.
        int32_t renderTargetWriteMask = ColorWriteMask::ALL;
    };

    class BlendState
    {
    public:
        static constexpr unsigned RenderTargetCount = 8;

        BlendState() = default;
        virtual ~BlendState() = default;

        // Sets the device's blend state; an API with a single blend state uses entry 0.
        virtual bool Apply() = 0;

        // The readable RENDERTARGET_BLEND children fill the entries in document order; children past
        // the eighth are ignored, entries without a child keep their values.
        void Load(const XML::Node& node);

        bool alphaToCoverage = false;
        bool independentBlend = false;
        std::array<RenderTargetBlendState, RenderTargetCount> renderTargets;
    };

    class RasterizerState
    {
    public:
        RasterizerState() = default;
        virtual ~RasterizerState() = default;

        virtual bool Apply() = 0;

        void Load(const XML::Node& node);

        FillMode::Enumeration fillMode = FillMode::SOLID;
        CullMode::Enumeration cullMode = CullMode::BACK;
        bool frontCounterClockwise = false;
        int32_t depthBias = 0;
        float depthBiasClamp = 0.0f;
        float slopeScaledDepthBias = 0.0f;
        bool depthClip = false;
        bool scissorEnable = false;
        bool multisample = true;
        bool antialiasedLine = true;
    };
}
