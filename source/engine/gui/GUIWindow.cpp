/*
 * Gives a window its drawing hooks: a Begin/End pair that lends a sprite the window's extra colour
 * for one draw, and a signal through which listeners can mark a draw step as handled.
 */
#include "engine/gui/GUIWindow.h"

#include "engine/render/ISprite.h"

namespace Engine
{
    GUIWindow::GUIWindow(GUISystem* system) : system(system) {}

    GUIWindow::~GUIWindow() = default;

    void GUIWindow::TransformSpriteVertices(std::vector<SpriteQuad>& /*quads*/, const QUAD<float>& /*quad*/,
                                            const bool& /*flag*/)
    {
    }

    void GUIWindow::BeginExtraPassColor(ISprite& sprite)
    {
        extraColorSet = false;
        if (!setExtraPassColor)
            return;
        const auto found = extraPassColors.find(sprite.GetPassName());
        if (found == extraPassColors.end())
            return;
        sprite.SetExtraColor(previousExtraColor, found->second);
        extraColorSet = true;
    }

    void GUIWindow::EndExtraPassColor(ISprite& sprite)
    {
        // extraColorSet is true only if the last Begin call really swapped the colour, so
        // previousExtraColor then holds a value worth restoring.
        if (extraColorSet && resetExtraPassColor)
        {
            ColorRGBA ignored;
            sprite.SetExtraColor(ignored, previousExtraColor);
        }
        extraColorSet = false;
    }

    bool GUIWindow::EmitDrawStep(const GUIDrawStep::Enumeration& step)
    {
        bool handled = false;
        drawStepSignal.emit(*this, step, handled);
        return handled;
    }
}
