#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Quad.h"

#include <map>
#include <string>
#include <vector>

namespace Engine
{
    class GUISystem;
    class ISprite;
    struct SpriteQuad;

    // A window of a GUI system. What stands here is what drawing hooks need of it: the signal it
    // emits around each stage of its drawing, the transform of sprite vertices by its placement,
    // and the colour it draws in for a named pass of the sprite drawer.
    class GUIWindow : public NamedObject
    {
    public:
        // (window, draw step, handled): emitted before and after each stage of the window's drawing.
        using DrawStepSignal =
            SigSlot::signal3<GUIWindow&, const GUIDrawStep::Enumeration&, bool&, SigSlot::multi_threaded_local>;

        explicit GUIWindow(GUISystem* system);
        ~GUIWindow() override;

        GUISystem* GetGUISystem() const { return system; }

        // Maps the vertices of quads, laid out over quad, into the window's placement. A window
        // without a placement of its own leaves them where they are.
        virtual void TransformSpriteVertices(std::vector<SpriteQuad>& quads, const QUAD<float>& quad, const bool& flag);

        // Before drawing: with SET_EXTRA_PASS_COLOR and an EXTRA_PASS_COLOR entry for the drawer's
        // pass name, the drawer's extra colour becomes that colour. After drawing, with
        // RESET_EXTRA_PASS_COLOR, the colour before goes back.
        void BeginExtraPassColor(ISprite& sprite);
        void EndExtraPassColor(ISprite& sprite);

        // Emits the draw-step signal; returns the handled flag.
        bool EmitDrawStep(const GUIDrawStep::Enumeration& step);

        DrawStepSignal drawStepSignal;

        bool setExtraPassColor = false;
        bool resetExtraPassColor = true;
        std::map<std::wstring, ColorRGBA> extraPassColors;

    private:
        GUISystem* system;
        ColorRGBA previousExtraColor;
        bool extraColorSet = false;
    };
}
