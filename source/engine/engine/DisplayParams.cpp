/*
 * Derives the scale factors between render, window and physical pixels, and carries the
 * configuration section from Load to Save.
 */
#include "engine/engine/DisplayParams.h"

namespace Engine
{
    namespace
    {
        // Both sides are cast before dividing to keep the fraction: 1280 over 1024 gives 1.25, not
        // 1.
        float ratio(int32_t numerator, int32_t denominator)
        {
            return static_cast<float>(numerator) / static_cast<float>(denominator);
        }
    }

    void DisplayModeFullscreen::ApplyFactors()
    {
        // Multiplying a render x by this gives the window x; renderWindowFactorX is the inverse,
        // 0.8 for a 1280 window and 1024 render width.
        windowRenderFactorX = ratio(windowWidth, width);
        windowRenderFactorY = ratio(windowHeight, height);
        renderWindowFactorX = ratio(width, windowWidth);
        renderWindowFactorY = ratio(height, windowHeight);
        physicalRenderFactorX = ratio(physicalWidth, width);
        physicalRenderFactorY = ratio(physicalHeight, height);
        renderPhysicalFactorX = ratio(width, physicalWidth);
        renderPhysicalFactorY = ratio(height, physicalHeight);
    }

    void DisplayBaseParams::Load(const XML::Node& node)
    {
        storedNode = node;
    }

    void DisplayBaseParams::Save(XML::Node& node) const
    {
        for (const XML::Attribute& attribute : storedNode.GetAttributes())
            node.AddAttribute(attribute);
        for (const XML::Node* child : storedNode.GetChildren(L"", true))
            node.AddChild(*child);
    }
}
