/*
 * Fills the depth-stencil, blend and rasterizer descriptions from XML attributes. Enum fields go
 * through one name-parsing template, stencil masks through a hexadecimal reader, and booleans and
 * numbers through the node's typed getter. Stencil faces and per-target blends sit in child nodes,
 * which the parent's Load finds and passes on to the nested object's own Load. No device is
 * touched here: the values take effect when a back end's Apply maps them.
 */
#include "engine/render/state/RenderStates.h"

#include "engine/engine/xml/XMLNode.h"

#include <algorithm>

namespace Engine
{
    namespace
    {
        // A declared name or the decimal number of a declared value; the field stays without the key.
        template <typename Enum>
        void renderStatesReadEnum(const XML::Node& node, const wchar_t* key, typename Enum::Enumeration& value)
        {
            // Enum occurs in the signature only as Enum::Enumeration, from which the compiler
            // cannot deduce it, so a call has to name the wrapper type.
            std::wstring text;
            if (node.GetAttributeValue(text, key))
                value = Enum::FromString(text);
        }

        // Hexadecimal with or without "0x".
        void readHexMask(const XML::Node& node, const wchar_t* key, uint32_t& mask)
        {
            // Base 16 applies without a prefix too: "80" gives 128, not eighty.
            if (const XML::Attribute* attribute = node.GetAttribute(key))
                mask = attribute->GetULong(16);
        }
    }

    void StencilFace::Load(const XML::Node& node)
    {
        renderStatesReadEnum<StencilOp>(node, L"FAIL_OP", failOp);
        renderStatesReadEnum<StencilOp>(node, L"DEPTH_FAIL_OP", depthFailOp);
        renderStatesReadEnum<StencilOp>(node, L"PASS_OP", passOp);
        renderStatesReadEnum<ComparisonFunc>(node, L"FUNC", func);
    }

    void DepthStencilState::Load(const XML::Node& node)
    {
        node.GetAttributeValue(depthEnable, L"DEPTH_ENABLE");
        node.GetAttributeValue(depthWrite, L"DEPTH_WRITE");
        renderStatesReadEnum<ComparisonFunc>(node, L"DEPTH_FUNC", depthFunc);
        node.GetAttributeValue(stencilEnable, L"STENCIL_ENABLE");
        readHexMask(node, L"STENCIL_READMASK", stencilReadMask);
        readHexMask(node, L"STENCIL_WRITEMASK", stencilWriteMask);
        // A face without its child keeps its values. On a fresh description that is NEVER, so with
        // STENCIL_ENABLE on, the stencil test fails for that face.
        if (const XML::Node* front = node.FindChild(L"FRONT_FACE"))
            frontFace.Load(*front);
        if (const XML::Node* back = node.FindChild(L"BACK_FACE"))
            backFace.Load(*back);
    }

    void RenderTargetBlendState::Load(const XML::Node& node)
    {
        node.GetAttributeValue(blendEnable, L"BLEND_ENABLE");
        renderStatesReadEnum<BlendFactor>(node, L"SRC_BLEND", srcBlend);
        renderStatesReadEnum<BlendFactor>(node, L"DST_BLEND", destBlend);
        renderStatesReadEnum<BlendOp>(node, L"BLEND_OP", blendOp);
        renderStatesReadEnum<BlendFactor>(node, L"SRC_BLEND_ALPHA", srcBlendAlpha);
        renderStatesReadEnum<BlendFactor>(node, L"DST_BLEND_ALPHA", destBlendAlpha);
        renderStatesReadEnum<BlendOp>(node, L"BLEND_OP_ALPHA", blendOpAlpha);
        std::wstring writeMask;
        // The list is evaluated from 0, so it replaces the mask instead of adding to it: naming a
        // single channel over the default ALL leaves just that channel writable.
        if (node.GetAttributeValue(writeMask, L"COLOR_WRITE"))
            renderTargetWriteMask = ColorWriteMask::FlagsFromString(writeMask);
    }

    void BlendState::Load(const XML::Node& node)
    {
        node.GetAttributeValue(alphaToCoverage, L"ALPHA_TO_COVERAGE");
        node.GetAttributeValue(independentBlend, L"INDEPENDENT_BLEND");
        const std::vector<const XML::Node*> children = node.GetChildren(L"RENDERTARGET_BLEND", false);
        // Keeps the index inside the fixed array: ten children give 8, three give 3 and leave
        // entries 3 to 7 as they were.
        const size_t count = std::min<size_t>(children.size(), RenderTargetCount);
        for (size_t i = 0; i < count; ++i)
            renderTargets[i].Load(*children[i]);
    }

    void RasterizerState::Load(const XML::Node& node)
    {
        renderStatesReadEnum<FillMode>(node, L"FILLMODE", fillMode);
        renderStatesReadEnum<CullMode>(node, L"CULLMODE", cullMode);
        node.GetAttributeValue(frontCounterClockwise, L"FRONTCCW");
        node.GetAttributeValue(depthBias, L"DEPTHBIAS");
        node.GetAttributeValue(slopeScaledDepthBias, L"SLOPESCALEDDEPTHBIAS");
        node.GetAttributeValue(depthBiasClamp, L"DEPTHBIASCLAMP");
        node.GetAttributeValue(depthClip, L"DEPTHCLIP");
        node.GetAttributeValue(scissorEnable, L"SCISSOR_ENABLE");
        node.GetAttributeValue(multisample, L"MULTISAMPLE");
        node.GetAttributeValue(antialiasedLine, L"ANTIALIASED_LINE");
    }
}
