#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/enums/GUISystemEnums.h"
#include "engine/engine/math/Quad.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/elements/GUIText.h"
#include "engine/gui/elements/IGUIElementOwner.h"
#include "engine/render/sprite/SpriteVertex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUIOptionsGoal;
    class GUIWindowAnimator;
    class GUISystem;
    class ISprite;

    // A window of a user interface: its current state, the goals it blends towards, the history
    // of the anim goals it passed, its text and tooltips.
    class GUIWindow : public NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>, public IGUIElementOwner
    {
    public:
        using ShapeGoals = std::map<std::wstring, std::shared_ptr<GUIShapeGoal>>;
        using OptionsGoals = std::map<std::wstring, std::shared_ptr<GUIOptionsGoal>>;
        using TextureGoals = std::map<std::wstring, std::shared_ptr<GUITexturesGoal>>;
        using AnimGoals = std::map<std::wstring, std::shared_ptr<GUIAnimGoal>>;
        using Animators = std::vector<std::shared_ptr<GUIWindowAnimator>>;

        // The values the window was last drawn with, and its cursor bookkeeping.
        struct DrawState
        {
            // Bookkeeping of the window's cursor and focus handling.
            bool cursorInside = false;
            bool cursorPressed = false;
            bool marked = false;
            int32_t clickCount = 0;
            int32_t holdCount = 0;
            float markTime = 0.0f;
            // 0 to 7 a resize handle, 8 moving the window, 9 none.
            int32_t sizerHandle = 9;
            bool cursorHandled = true;
            bool focusHandled = true;
            ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
            QUAD<float> quad{cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f),
                             cml::vector2f(0.0f, 0.0f)};
            RECTANGLE<float> boundingRect{0.0f, 0.0f, 0.0f, 0.0f};
            QUAD<float> parentQuad{cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f),
                                   cml::vector2f(0.0f, 0.0f)};
            float alpha = 1.0f;
            bool enabled = true;
            // Seconds left of a countdown the window's update runs; -1 for none.
            float countdown = -1.0f;

            // The channels the flags choose: the cached colour or white, its alpha times the cached
            // alpha on request, and 1 or 0 in the channels not written.
            ColorRGBA& GetColor(ColorRGBA& out, const GUIColorFlags::Enumeration& flags) const;
        };

        explicit GUIWindow(GUISystem* system = nullptr);
        GUIWindow(const GUIWindow&) = delete;
        GUIWindow& operator=(const GUIWindow&) = delete;
        ~GUIWindow() override;

        GUISystem* GetGUISystem() const { return system; }
        void SetGUISystem(GUISystem* value) { system = value; }
        GUIWindow* GetParent() const { return parent; }
        void SetParent(GUIWindow* value) { parent = value; }

        GUIAnim& GetCurrentState() { return current; }
        const GUIAnim& GetCurrentState() const override { return current; }

        // The names of the anim goals passed, and the position of the latest in that list.
        std::vector<std::wstring>& GetAnimGoalHistory() { return history; }
        int32_t GetAnimGoalHistoryPosition() const override { return historyPosition; }
        void SetAnimGoalHistoryPosition(const int32_t& position) { historyPosition = position; }
        int32_t GetAnimGoalHistoryLength() const override { return int32_t(history.size()); }
        // The name at the history position plus offset; "ACTUAL" out of range.
        std::wstring GetAnimGoalNameInHistory(const int32_t& offset) const;
        // The element of the anim goal named there; the current state's when the entry reads
        // "ACTUAL" or names no anim goal of the window.
        const GUIAnim& GetAnimInHistory(const int32_t& offset) const override;
        const GUIShape& GetShapeInHistory(const int32_t& offset) const override;
        const GUIOptions& GetOptionsInHistory(const int32_t& offset) const override;
        const GUITextures& GetTexturesInHistory(const int32_t& offset,
                                                const GUITextureState::Enumeration& state) const override;

        ShapeGoals& GetShapeGoals() { return shapeGoals; }
        // Null when the window has no shape goal of that name.
        const GUIShapeGoal* FindShapeGoal(const std::wstring& name) const override;
        OptionsGoals& GetOptionsGoals() { return optionsGoals; }
        // Null when the window has no options goal of that name.
        const GUIOptionsGoal* FindOptionsGoal(const std::wstring& name) const override;

        AnimGoals& GetAnimGoals() { return animGoals; }
        // Null when the window has no anim goal of that name.
        const GUIAnimGoal* FindAnimGoal(const std::wstring& name) const override;
        TextureGoals& GetTextureGoals() { return textureGoals; }
        // Null when the window has no texture goal of that name.
        const GUITexturesGoal* FindTextureGoal(const std::wstring& name) const override;
        // The current NORMAL set for a name the window does not know.
        const GUITextures& GetTextureGoal(const std::wstring& name) const;
        // The current state's picture set of a kind.
        const GUITextures& GetTextures(const GUITextureState::Enumeration& state) const override
        {
            return current.GetTextures(state);
        }

        GUIText& GetTextObject() { return text; }
        const GUIText& GetTextObject() const override { return text; }
        std::wstring& GetText(std::wstring& out) const override { return text.GetText(out); }
        // Shows the window's text unless a tooltip parameter serves.
        GUIToolTippParam& GetDefaultToolTip() { return defaultToolTip; }
        std::vector<std::shared_ptr<GUIToolTippParam>>& GetToolTips() { return toolTips; }

        // The GUI system's managers (the engine's without a system), and its redraw flag.
        AnimationManager* GetAnimationManager() const override;
        AnimatedMesh2D::AnimatedMeshManager* GetAnimatedMeshManager() const override;
        void RequestRedraw() override;
        GUIWindow* GetOwnerWindow() override { return this; }
        const GUIWindow* GetOwnerWindow() const override { return this; }

        // Passes the changes the current options report on: colour, alpha and enabled state
        // become stale here, a layer change makes the parent sort its children again.
        void Invalidate();

        // The screen quad the window was last placed at.
        const QUAD<float>& GetQuad() const { return quad; }
        void SetQuad(const QUAD<float>& value) { quad = value; }
        // Places sprites built by game code onto the window's quad: relative vertices are
        // fractions of the window, others screen points inside its bounding rectangle; both go
        // through area (in the window's relative space) first.
        void TransformSpriteVertices(std::vector<SpriteQuad>& quads, const QUAD<float>& area, const bool& relative) const;

        // Before drawing: when the options ask for it and name a colour for the drawer's pass, the
        // drawer's extra colour becomes that colour. After drawing, when the options ask for the
        // reset, the colour before goes back.
        void BeginExtraPassColor(ISprite& sprite);
        void EndExtraPassColor(ISprite& sprite);

        // Emits the draw-step signal; returns the handled flag.
        bool EmitDrawStep(const GUIDrawStep::Enumeration& step);

        // OPTION_GOALS: CLEAR empties the goals first; each OPTION_GOAL starts from the GUI system's
        // template named by PREFAB, else from the window's goal of its NAME unless OVERWRITE, else
        // from the defaults, and the element is loaded over it with the window as owner.
        void LoadOptionsGoals(const XML::Node& node);
        // MOVERS and ANIMATORS: CLEAR empties the list first; a child with PREFAB is a loaded-over
        // clone of the GUI system's prefab animator.
        void LoadAnimators(const XML::Node& node);

        // The animators run in list order, so their effects on the quad add up in that order.
        Animators& GetAnimators() { return animators; }
        // The update step's part: while there are animators and the current options' animator
        // blend ratio is not 0, updates each; bit 0 of the result means the quad changed, bit 1
        // the colour.
        int UpdateAnimators(const float& dt);
        // The quad and colour computations' part: each animator changes the value in place.
        void ApplyAnimatorsToQuad(QUAD<float>& quad, const QUAD<float>& parentQuad) const;
        void ApplyAnimatorsToColor(ColorRGBA& color) const;

        DrawState& GetDrawState() { return drawState; }
        const DrawState& GetDrawState() const { return drawState; }

        // Emitted for each draw step of the window with a handled flag the slots may set.
        SigSlot::signal3<GUIWindow&, const GUIDrawStep::Enumeration&, bool&, SigSlot::multi_threaded_local> drawStepSignal;

    private:
        GUISystem* system;
        GUIWindow* parent = nullptr;
        GUIAnim current;
        std::vector<std::wstring> history;
        int32_t historyPosition = -1;
        ShapeGoals shapeGoals;
        OptionsGoals optionsGoals;
        TextureGoals textureGoals;
        AnimGoals animGoals;
        Animators animators;
        GUIText text;
        GUIToolTippParam defaultToolTip;
        std::vector<std::shared_ptr<GUIToolTippParam>> toolTips;
        QUAD<float> quad;
        ColorRGBA previousExtraColor;
        bool extraColorSet = false;
        DrawState drawState;
    };

    // Travels with a cursor event through the window tree: each window that saw the event, and
    // whether it processed it.
    class GUICursorEventProcessed
    {
    public:
        struct Entry
        {
            std::shared_ptr<GUIWindow> window;
            bool processed = false;
        };

        // A window already recorded keeps processed once it was processed.
        void Add(std::shared_ptr<GUIWindow> window, const bool& processed);
        bool IsProcessed() const;
        const std::vector<Entry>& GetEntries() const { return entries; }

    private:
        std::vector<Entry> entries;
    };
}
