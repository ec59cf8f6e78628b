#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/enums/GUISystemEnums.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/engine/math/Polygon.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/time/ReadWriteLock.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIFFD.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/elements/GUIText.h"
#include "engine/gui/elements/IGUIElementOwner.h"
#include "engine/gui/window/SearchWindowParams.h"
#include "engine/render/sprite/SpriteVertex.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class Cursor;
    class DepthStencilState;
    class GUIOptionsGoal;
    class GUIWindowAnimator;
    class GUICursorEventProcessed;
    class GUISystem;
    class ISoundPlayAble;
    class SubWindowSnapshot;
    class ISprite;
    class TimeMeasure;

    // A node of a user interface's window tree: its current state, the goals it blends towards,
    // the history of the anim goals it passed, its text and tooltips, its subwindows, and the
    // values derived for drawing, kept as caches that a change marks stale.
    class GUIWindow : public NamedObject,
                      public SigSlot::has_slots<SigSlot::multi_threaded_local>,
                      public IGUIElementOwner
    {
    public:
        using ShapeGoals = std::map<std::wstring, std::shared_ptr<GUIShapeGoal>>;
        using OptionsGoals = std::map<std::wstring, std::shared_ptr<GUIOptionsGoal>>;
        using TextureGoals = std::map<std::wstring, std::shared_ptr<GUITexturesGoal>>;
        using AnimGoals = std::map<std::wstring, std::shared_ptr<GUIAnimGoal>>;
        using ToolTipParams = std::map<std::wstring, std::shared_ptr<GUIToolTippParam>>;
        using Animators = std::vector<std::shared_ptr<GUIWindowAnimator>>;
        using WindowList = std::vector<std::shared_ptr<GUIWindow>>;

        // The number of cursor actions a window keeps pressed flags and times for (ACTION1 to
        // ACTIONRIGHT).
        static constexpr size_t kActionCount = 7;

        // The cached draw values and the interaction state of one window.
        struct DrawState
        {
            // First the values every walk of a moving tree derives, then the interaction state.
            QUAD<float> quad{cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f),
                             cml::vector2f(0.0f, 0.0f)};
            RECTANGLE<float> rectangle{0.0f, 0.0f, 0.0f, 0.0f};
            QUAD<float> parentQuad{cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f),
                                   cml::vector2f(0.0f, 0.0f)};
            ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
            float alpha = 1.0f;
            bool enabled = true;
            // Counted down by the update while the window is invisible; -1 for no limit.
            float invisibleUpdateTime = -1.0f;
            bool hasFocus = false;
            float focusTime = 0.0f;
            float unfocusedTime = 0.0f;
            // Rises towards BLEND_IN_TIME while focused or input, falls to 0 otherwise.
            float markBlendTime = 0.0f;
            bool isInput = false;
            float inputTime = 0.0f;
            float nonInputTime = 0.0f;
            std::array<bool, kActionCount> pressed{};
            std::array<float, kActionCount> holdTime{};
            std::array<float, kActionCount> releaseTime{};
            // Where the primary action grabbed the window: corners 0 to 3, edges 4 to 7, 8
            // inside, 9 none.
            int32_t sizerRegion = 9;
            std::array<bool, 2> clickAllowed{true, true};
            cml::vector2f grabPoint{0.0f, 0.0f};

            // The channels the flags choose: the cached colour or white, its alpha times the cached
            // alpha on request, and 1 or 0 in the channels not written.
            ColorRGBA& GetColor(ColorRGBA& out, const GUIColorFlags::Enumeration& flags) const;
        };

        // A request to go to an anim goal: at once, by a blend, or after a delay; by name, by goal
        // object, or by a step through the goal history.
        struct BlendToAnimGoalParams
        {
            BlendToAnimGoalParams() = default;
            explicit BlendToAnimGoalParams(const XML::Node& node);
            BlendToAnimGoalParams(const std::wstring& goalName, const float& speedMultiplier, const float& delay,
                                  const GUIDelayDelType::Enumeration& delayDelType, const bool& fastOnSet);
            // A step of delta entries through the history, passing over the skip names.
            BlendToAnimGoalParams(const int32_t& historyDelta, const float& speedMultiplier,
                                  std::vector<std::wstring> skipNames, const bool& fastOnSet);

            // GOAL, ANIM_GOAL, SPEED_MULTIPLIER, SPEED, BLEND_POW, DELAY, FAST_ON_SET, DELTA,
            // STOP_AT_PERCENT, DELAY_DEL_TYPE, then the text properties as skip names.
            void Load(const XML::Node& node);

            std::wstring goalName;
            // When set, the name is not looked up.
            std::shared_ptr<GUIAnimGoal> goal;
            // 0 or less sets the goal at once; by name it is multiplied by the goal's SPEED.
            float speedMultiplier = 1.0f;
            float blendPower = 1.0f;
            float stopAt = 1.0f;
            float delay = 0.0f;
            bool fastOnSet = false;
            GUIDelayDelType::Enumeration delayDelType = GUIDelayDelType::DEL_ALL;
            int32_t historyDelta = 0;
            std::vector<std::wstring> skipNames;
        };

        // One window the focus can move to, found by CollectFocusCandidates.
        struct FocusCandidate
        {
            std::shared_ptr<GUIWindow> window;
            // Per level below the start: the child's position from the end of its parent's input
            // order, 0 for the topmost.
            std::vector<uint32_t> path;
            POLYGON<float> visible;
            // The visible area over the quad's area: 0 clipped away, 1 wholly visible.
            float visibleShare = 0.0f;
        };

        explicit GUIWindow(GUISystem* system = nullptr);
        // A copy of src (a new id, src's name and GUI system), with or without deep copies of
        // its subwindows: see applyVlg.
        GUIWindow(const GUIWindow& src, bool withSubWindows);
        GUIWindow(const GUIWindow&) = delete;
        GUIWindow& operator=(const GUIWindow&) = delete;
        // Children that outlive the window lose their parent, not their GUI system.
        ~GUIWindow() override;

        // ---- lifecycle ----

        // A new window owned by the caller, not adopted: goals, options, texts, animators and
        // the FFD are copied, subwindows are not.
        GUIWindow* Clone() const override;
        // As Clone, and every subwindow is cloned deeply and added.
        virtual GUIWindow* CloneWithSubWindows() const;
        // The clone in a shared pointer that the clone knows as its own.
        static std::shared_ptr<GUIWindow> CloneShared(const std::shared_ptr<GUIWindow>& window, const bool& deep);
        // Makes this window a copy of the template src: goals by name, appended animators,
        // tooltips by name, state, history, requests, text and FFD; with withSubWindows also
        // deep copies of src's subwindows beside the present ones.
        void applyVlg(const GUIWindow& src, bool withSubWindows);

        // Ignored unless owner points to this window.
        void SetSharedPtr(std::shared_ptr<GUIWindow> owner);
        // Empty while no owner has adopted the window.
        std::shared_ptr<GUIWindow> GetSharedPtr() const { return self.lock(); }

        GUISystem* GetGUISystem() const { return system; }
        // The whole subtree follows.
        virtual void SetGUISystem(GUISystem* value);
        // Clears the window's pointer; with a system given, the subtree's too.
        virtual void DetachGUISystem(GUISystem* value);
        GUIWindow* GetParent() const { return parent; }

        GUIWindowType::Enumeration GetType() const { return type; }
        // The anim goal the window went to first: its state at once, without history or signal.
        bool SetStartGoal(const std::wstring& name);

        GUIAnim& GetCurrentState()
        {
            settleFrameCaches();
            return current;
        }
        const GUIAnim& GetCurrentState() const override
        {
            settleFrameCaches();
            return current;
        }

        // ---- requests and history ----

        // Executes the request; false when it names no anim goal of the window. The request's
        // delete type becomes NONE once it has removed the waiting requests.
        bool BlendToAnimGoal(BlendToAnimGoalParams& request);
        // Appends name after the history position, dropping the entries behind it, unless it
        // equals the last entry.
        void AddToHistory(const std::wstring& name);

        // Direct access for code that restores a window's history; requests keep it themselves.
        std::vector<std::wstring>& GetAnimGoalHistory() { return history; }
        const std::vector<std::wstring>& GetAnimGoalHistory() const { return history; }
        void SetAnimGoalHistoryPosition(const int32_t& position) { historyIndex = position; }
        int32_t GetAnimGoalHistoryPosition() const override { return historyIndex; }
        int32_t GetAnimGoalHistoryLength() const override { return int32_t(history.size()); }
        // The name at the history position plus offset; "ACTUAL" out of range.
        std::wstring GetAnimGoalNameInHistory(const int32_t& offset) const;
        // The element of the anim goal named there; the current state's when the entry reads
        // "ACTUAL" or names no anim goal of the window.
        const GUIAnimState& GetAnimInHistory(const int32_t& offset) const override;
        const GUIShape& GetShapeInHistory(const int32_t& offset) const override;
        const GUIOptions& GetOptionsInHistory(const int32_t& offset) const override;
        const GUITextures& GetTexturesInHistory(const int32_t& offset,
                                                const GUITextureState::Enumeration& state) const override;

        const std::wstring& GetCurrentGoalName() const { return currentGoalName; }
        // Changes whenever the current state is set from the window's goals, a blend starts or
        // steps, or the current goal changes: who put the state somewhere and finds the serial
        // unchanged knows it still stands there, without comparing names.
        uint64_t GetGoalSerial() const { return goalSerial; }
        const BlendToAnimGoalParams& GetRunningRequest() const { return runningRequest; }
        float GetBlendProgress() const { return blendProgress; }
        bool IsBlending() const { return blending; }
        bool HasNoGoalYet() const { return noGoalYet; }
        const std::vector<BlendToAnimGoalParams>& GetDelayedRequests() const { return delayedRequests; }
        bool IsBlendingPaused() const { return blendingPaused; }
        // While positive the timer counts down in Update; once it reached 0 the window is no longer
        // updated. Negative keeps the window awake.
        float GetSleepTimer() const { return sleepTimer; }
        void SetSleepTimer(const float& seconds) { sleepTimer = seconds; }
        void SetBlendingPaused(const bool& value) { blendingPaused = value; }

        // to: the running request's name; while blending also from (the goal left last) and the
        // seconds still needed. Returns whether a blend runs.
        bool GetBlendState(std::wstring& from, std::wstring& to, float& remaining) const;
        bool GetBlendGoalNames(std::wstring& from, std::wstring& to) const;
        // Seconds until the running blend and every waiting request are through.
        float GetRemainingBlendTime() const;
        // Puts the window at t^power between two anim goals, without a blend or a reached signal.
        bool SetBlendBetween(const std::wstring& from, const std::wstring& to, const float& t, const float& power);
        // The running blend keeps its progress and runs between two other anim goals.
        bool SwitchBlendGoals(const std::wstring& from, const std::wstring& to);
        // A new state between two anim goals; the window stays as it is. Empty for an unknown from.
        std::shared_ptr<GUIAnim> GetInterpolatedAnim(const std::wstring& from, const std::wstring& to,
                                                     const float& t) const;

        // ---- goals, texts, tooltips ----

        // Writable goals: those the window shares with its template or its siblings become its
        // own copies first.
        ShapeGoals& GetShapeGoals();
        // Null when the window has no shape goal of that name.
        const GUIShapeGoal* FindShapeGoal(const std::wstring& name) const override;
        // The current shape for a name the window does not know.
        const GUIShape& GetShapeGoal(const std::wstring& name) const;
        OptionsGoals& GetOptionsGoals();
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
        // With target while blending: the set of the goal the blend runs to.
        const GUITextures& GetTextures(const GUITextureState::Enumeration& which, const bool& target) const;

        GUIText& GetTextObject()
        {
            settleFrameCaches();
            return text;
        }
        const GUIText& GetTextObject() const override
        {
            settleFrameCaches();
            return text;
        }
        std::wstring& GetText(std::wstring& out) const override { return text.GetText(out); }
        ToolTipParams& GetToolTipParams() { return toolTipParams; }
        const std::shared_ptr<GUIToolTippParam>& GetDefaultToolTipParam() const;
        // The first param in name order with the id, else the default one.
        GUIToolTippParam* GetToolTipParam(const unsigned long& id) const;
        GUIFFD& GetFFD() { return ffd; }

        // The GUI system's managers (the engine's without a system), and its redraw flag.
        AnimationManager* GetAnimationManager() const override;
        AnimatedMesh2D::AnimatedMeshManager* GetAnimatedMeshManager() const override;
        // Final: the walks over a moving tree call it for every window, and a virtual call would
        // read one more cache line of each.
        void RequestRedraw() final;
        // A redraw where only area (pixels of the render area) of the window's picture changed
        // and the window itself stayed as it was.
        void RequestRedrawWithin(const RECTANGLE<float>& area);
        void RequestTextRedraw() final;
        GUIWindow* GetOwnerWindow() override { return this; }
        const GUIWindow* GetOwnerWindow() const override { return this; }

        // ---- loading and update ----

        using NamedObject::Load;
        // Builds the window from its element over what it has: the template named by PREFAB
        // (unless prefabApplied; the GUI system's prefab, else owner's subwindow), NAME, the
        // WINDOW_PARAMS and the WINDOW children, made by the GUI system's factory.
        virtual void Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner);
        // The template the element's PREFAB names, for Load to apply (the GUI system's prefab,
        // else owner's subwindow); null when none is named, found, or the window itself, or when
        // its copy would pass the GUI system's bound of windows.
        std::shared_ptr<GUIWindow> FindLoadPrefab(const XML::Node& node, bool prefabApplied, GUIWindow* owner);
        // The lists of WINDOW_PARAMS: each named entry starts from the window's entry of its name
        // (OVERWRITE), else from the entry PREFAB names (this list, the window's entries before
        // the list, the GUI system's shared set), else from its element alone.
        void LoadTextureGoals(const XML::Node& params);
        void LoadShapeGoals(const XML::Node& params);
        void LoadOptionsGoals(const XML::Node& params);
        void LoadAnimGoals(const XML::Node& params);
        void LoadToolTipParams(const XML::Node& params);
        // MOVERS and ANIMATORS: CLEAR empties the list first; a child with PREFAB is a loaded-over
        // clone of the GUI system's shared animator.
        void LoadAnimators(const XML::Node& params);
        // Every frame: requests, blends, animators, textures, FFD, timers and the visible sound,
        // then the subwindows.
        virtual void Update(TimeMeasure& time, const bool& parentVisible);
        // The step of the time measure the option TIME names among time's children, else of
        // time; unscaledDelta without the measure's speed factor.
        void GetTimeStep(TimeMeasure& time, double& delta, double& unscaledDelta) const;
        // The windows in the subtree, the window included.
        uint32_t CountWindows() const;

        // The animators run in list order, so their effects on the quad add up in that order.
        Animators& GetAnimators() { return animators; }
        // The update step's part: while there are animators and the current options' animator
        // blend ratio is not 0, updates each; bit 0 of the result means the quad changed, bit 1
        // the colour.
        int UpdateAnimators(const float& dt);
        // The quad and colour computations' part: each animator changes the value in place.
        void ApplyAnimatorsToQuad(QUAD<float>& quad, const QUAD<float>& parentQuad) const;
        void ApplyAnimatorsToColor(ColorRGBA& color) const;

        // ---- draw state and caches ----

        // Marks caches stale and, when something newly became stale, tells the GUI system and
        // pushes the state down the subtree.
        void Invalidate(const bool& quad, const bool& color, const bool& alpha, const bool& enabled, const bool& ffd);
        // Invalidate from the change flags of the current state.
        void InvalidateFromState();
        // The lazily derived values.
        const QUAD<float>& GetQuad();
        const ColorRGBA& GetColor();
        const float& GetAlpha();
        const bool& IsEnabled();
        // All four, then the draw state for game code to draw with.
        DrawState& UpdateDrawState();
        // Brings the caches up to date.
        void RefreshDrawCache();
        // The screen quad afresh, without the cache, the text fit and the FFD.
        QUAD<float>& ComputeQuadUncached(QUAD<float>& out, const bool& withAnimators);
        // The shape becomes the text's rectangle with a margin.
        void FitShapeToText();
        // Where the window's text lies on screen.
        RECTANGLE<float>& GetTextExtent(RECTANGLE<float>& out);
        // Places the docked subwindows in the layout area, in list order.
        void LayoutDockedSubWindows();
        // The nearest window from this one upwards whose FFD is on; null when none.
        GUIWindow* GetFFDWindow();
        bool IsShown() const;
        bool IsVisibleForUser();
        bool IsVisibleInTree(const bool& skipOwnSubWindowFlag);
        bool IsInputAllowedInTree(const bool& checkSelf) const;
        // 0 unmarked to 1 fully marked.
        float GetMarkBlend() const;

        DrawState& GetDrawState() { return drawState; }
        const DrawState& GetDrawState() const { return drawState; }
        bool IsVisible() const { return visible; }
        void SetVisible(const bool& value) { visible = value; }

        // Places sprites built by game code onto the window's cached quad: relative vertices are
        // fractions of the window, others screen points inside its bounding rectangle; both go
        // through area (in the window's relative space) first.
        void TransformSpriteVertices(std::vector<SpriteQuad>& quads, const QUAD<float>& area,
                                     const bool& relative) const;

        // Before drawing: when the options ask for it and name a colour for the drawer's pass, the
        // drawer's extra colour becomes that colour. After drawing, when the options ask for the
        // reset, the colour before goes back.
        void BeginExtraPassColor(ISprite& sprite);
        void EndExtraPassColor(ISprite& sprite);

        // Emits DrawStep; returns the handled flag.
        bool EmitDrawStep(const GUIDrawStep::Enumeration& step);

        // ---- drawing ----

        // The window and its subtree over the GUI system's screen: stencil pass, Draw, and the
        // renderer's depth-stencil state back to its default.
        void Render();
        // Adds to area what the window and its shown subtree cover on screen, as last drawn (now
        // false) or as they will be drawn (now true: the draw caches are brought up to date
        // first, as drawing would); any tells whether something was added. False when a window
        // of it draws what can not be bounded: game code in its draw steps, or a deformation.
        bool CollectArea(RECTANGLE<float>& area, bool& any, const bool& now);
        // Where the text drawn now differs from the text drawn last, glyph by glyph, added to
        // area; false when that is not known (never drawn, a cursor, a deformation, game code
        // drawing in the window's steps) and the whole window counts.
        bool TextChangeArea(RECTANGLE<float>& area, bool& any);
        // The steps of DRAW_STEPS in order; clip decides which windows are in view.
        void Draw(const RECTANGLE<float>& clip);
        void DrawSubWindows(const RECTANGLE<float>& clip);
        void DrawWindowTextures();
        void DrawBackgroundTextures();
        void DrawText();
        // Rebuild a texture layer's or a text look's vertices (look 0 enabled, 1 disabled).
        void BuildTextureVertices(GUITextures& set, const uint8_t& layer, const float& factor);
        void BuildTextVertices(const size_t& look, const float& factor);
        // The text's scale for its mode, from the reference size over the window's size (rx, ry);
        // FIT, which needs a layout, is left to the caller.
        static void textScaleFactors(const GUITextScaleMode::Enumeration& mode, const float& rx, const float& ry,
                                     float& sx, float& sy);
        // A random point over a visible texel of the set (NORMAL when the asked set has no
        // animation), on screen and in the window's relative space; false when none is found.
        bool GetRandomVisiblePoint(cml::vector2f& screen, cml::vector2f& relative,
                                   const GUITextureState::Enumeration& set);
        // The stencil bit the last stencil pass gave the window; -1 for none.
        int32_t GetStencilBit() const { return stencilBit; }
        bool HasOwnStencilBuffer() const { return ownStencilBuffer; }
        void SetOwnStencilBuffer(const bool& value) { ownStencilBuffer = value; }
        // Vertex-cache rebuilds of every window since the start, texture layers and text looks.
        static uint64_t GetVertexBuildCount();

        // ---- subwindows and focus ----

        // Refuses null, a present child, the window itself and its ancestors.
        virtual bool AddSubWindow(std::shared_ptr<GUIWindow> child);
        virtual bool RemoveSubWindow(std::shared_ptr<GUIWindow> child);
        // The argument serves controls that keep their part windows.
        virtual void RemoveAllSubWindows(bool keepParts);
        // out: the window that took or gave up the focus; empty when refused.
        virtual std::shared_ptr<GUIWindow>& SetFocus(std::shared_ptr<GUIWindow>& out, bool focus);
        std::shared_ptr<GUIWindow>& SetInput(std::shared_ptr<GUIWindow>& out, bool input);
        // Sorts by layer when the order is stale.
        void SortSubWindows();
        // Moves child to the front of its siblings and the window forward as far as each
        // ancestor allows.
        void BringToFront(GUIWindow* child);
        // Among the direct children by name, else depth first.
        std::shared_ptr<GUIWindow>& GetSubWindow(std::shared_ptr<GUIWindow>& out, const std::wstring& name) const;
        uint32_t FindSubWindows(WindowList& out, const SearchWindowParams& search) const;
        bool MatchesSearchParams(const SearchWindowParams& search);
        void CollectFocusCandidates(std::vector<FocusCandidate>& out, const std::vector<uint32_t>& path,
                                    const POLYGON<float>& clip);
        // False only while the primary action drags or sizes the window.
        bool IsNotDragged() const;

        // Copies taken under the subwindow lock.
        WindowList GetSubWindows() const;
        WindowList GetInputOrder() const;
        size_t GetSubWindowCount() const;

        // ---- hit test and cursor events ----

        // out: the topmost window of the subtree at the point (screen pixels), or empty. Mode 1
        // is the cursor's test: windows hidden from the user and the focus flags count; mode 0
        // tests the geometry alone. Children are asked within clip.
        virtual std::shared_ptr<GUIWindow>& HitTest(std::shared_ptr<GUIWindow>& out, const int32_t& x, const int32_t& y,
                                                    const int32_t& mode, const POLYGON<float>& clip);
        // HitTest clipped by the GUI system's screen quad.
        std::shared_ptr<GUIWindow>& HitTestInScreen(std::shared_ptr<GUIWindow>& out, const int32_t& x, const int32_t& y,
                                                    const int32_t& mode);
        // Whether the GUI system's user focus parameters let the cursor reach this window; true
        // while it has none.
        bool IsAllowedByUserFocusParams();

        // The window's part of a cursor event. A handler that finds the event consumed only
        // records the window. OnCursorStop returns whether the release was a click; releasedOver
        // tells whether the cursor is still over the window.
        virtual void OnCursorStartDBL(Cursor& cursor, const CursorAction::Enumeration& action,
                                      GUICursorEventProcessed& processed);
        virtual void OnCursorStart(Cursor& cursor, const CursorAction::Enumeration& action,
                                   GUICursorEventProcessed& processed);
        virtual void OnCursorHold(Cursor& cursor, const CursorAction::Enumeration& action,
                                  GUICursorEventProcessed& processed);
        virtual bool OnCursorStop(Cursor& cursor, const CursorAction::Enumeration& action,
                                  GUICursorEventProcessed& processed, const bool& releasedOver);
        virtual void OnCursorMove(Cursor& cursor, const cml::vector2f& movement, GUICursorEventProcessed& processed);
        // The handler of this window, then those of its ancestors up to the root.
        void SendCursorStartDBL(Cursor& cursor, const CursorAction::Enumeration& action,
                                GUICursorEventProcessed& processed);
        void SendCursorStart(Cursor& cursor, const CursorAction::Enumeration& action,
                             GUICursorEventProcessed& processed);
        void SendCursorHold(Cursor& cursor, const CursorAction::Enumeration& action,
                            GUICursorEventProcessed& processed);
        // This window's click result; the ancestors' are dropped.
        bool SendCursorStop(Cursor& cursor, const CursorAction::Enumeration& action, GUICursorEventProcessed& processed,
                            const bool& releasedOver);
        void SendCursorMove(Cursor& cursor, const cml::vector2f& movement, GUICursorEventProcessed& processed);

    private:
        friend class SubWindowSnapshot;

        // With CHECK_PIXELS: whether a sprite of layer 0 shows a texel that is not fully
        // transparent at the point.
        bool hitsVisibleTexel(const cml::vector2f& point);
        // Starts the sound the options name for the event; an empty name or no sound plug-in
        // plays nothing.
        std::weak_ptr<ISoundPlayAble> startEventSound(const GUISoundEvent::Enumeration& event) const;

    public:
        // ---- signals ----
        // Few windows are listened to, and most of those by one or two signals: each signal is
        // made when its first slot connects.

        LazySignal<SigSlot::signal2<GUIWindow&, const CursorAction::Enumeration&, SigSlot::multi_threaded_local>>
            Clicked;
        LazySignal<SigSlot::signal2<GUIWindow&, const CursorAction::Enumeration&, SigSlot::multi_threaded_local>>
            DoubleClicked;
        LazySignal<SigSlot::signal3<GUIWindow&, const GUIDrawStep::Enumeration&, bool&, SigSlot::multi_threaded_local>>
            DrawStep;
        LazySignal<SigSlot::signal2<GUIWindow&, const cml::vector2f&, SigSlot::multi_threaded_local>> Moved;
        LazySignal<SigSlot::signal1<GUIWindow&, SigSlot::multi_threaded_local>> Resized;
        LazySignal<SigSlot::signal1<GUIWindow&, SigSlot::multi_threaded_local>> FocusGained;
        LazySignal<SigSlot::signal1<GUIWindow&, SigSlot::multi_threaded_local>> FocusLost;
        LazySignal<SigSlot::signal1<GUIWindow&, SigSlot::multi_threaded_local>> InputGained;
        LazySignal<SigSlot::signal1<GUIWindow&, SigSlot::multi_threaded_local>> InputLost;
        LazySignal<SigSlot::signal2<GUIWindow&, const std::wstring&, SigSlot::multi_threaded_local>> AnimGoalReached;
        using CursorActionSignal = SigSlot::signal4<GUIWindow&, Cursor&, const CursorAction::Enumeration&,
                                                    GUICursorEventProcessed&, SigSlot::multi_threaded_local>;
        LazySignal<CursorActionSignal> CursorStartDBL;
        LazySignal<CursorActionSignal> CursorStart;
        LazySignal<CursorActionSignal> CursorStop;
        LazySignal<CursorActionSignal> CursorHold;
        LazySignal<SigSlot::signal4<GUIWindow&, Cursor&, const cml::vector2f&, GUICursorEventProcessed&,
                                    SigSlot::multi_threaded_local>>
            CursorMove;

    protected:
        GUIWindowType::Enumeration type = GUIWindowType::WINDOW;
        // Controls that drive their own blends advance it as the update does.
        float blendProgress = 0.0f;

    private:
        // The goal set at once: current state, history, running request, invalidation, signal.
        void setGoalAtOnce(const GUIAnimGoal& goal, const float& t, const bool& fast);
        void invalidateAfterSet(const bool& fast);
        GUIAnim& blendStartState()
        {
            if (!blendStart)
                blendStart = std::make_unique<GUIAnim>();
            return *blendStart;
        }
        void removeWaitingRequests(BlendToAnimGoalParams& request);
        void propagate(BlendToAnimGoalParams& request);
        // Sets the goal at once when the request has no speed, else starts the blend towards it.
        void startRequest(const BlendToAnimGoalParams& request, const GUIAnimGoal& goal, const bool& fastOnSet);
        // The quad a shape resolves against: the parent's, or the GUI system's screen quad.
        QUAD<float> parentQuadFor(const bool& cached);
        // A layout run now would move nothing: the last one did not, on the inputs as they stand.
        bool dockLayoutCurrent() const { return dockLayoutSettled && dockLayoutSerial == DockLayoutInputs::Serial(); }
        // A docked window's place comes from its parent's layout, which runs first when the
        // parent's own quad is current (else the parent's GetQuad runs it). Only with a parent.
        void layoutParentFirst();
        void clearChangeFlags();
        // Invalidate only notes that the frame caches of the texture layers and of the text
        // looks went stale: their dirty flags lie apart, each on a cache line of its own, and a
        // tree that moves every frame would touch them all in every window. They are raised
        // before anything reads or rebuilds them, inside the window or through its getters.
        void settleFrameCaches() const
        {
            if (textureFramesStale || textFramesStale)
                raiseFrameCacheFlags();
        }
        void raiseFrameCacheFlags() const;
        // Lets go of the children removed during walks, once no walk is left.
        void releaseParked() const;
        // The picture animations of a window not visible stand still until it shows again: no
        // frame of theirs would be seen, and one started as the window shows plays from its start.
        void updateTextureAnimations(const float& dt);
        // Starts the VISIBLE sound while the window is shown on screen, stops it otherwise.
        void updateVisibleSound();
        float inputKey() const;
        // Drawing's inner steps.
        void createStencils(int32_t& nextBit, const int32_t& parentBit, const RECTANGLE<float>& clip,
                            const bool& isRoot);
        void rebuildStencil(const bool& restore);
        void drawStencilShape();
        void beginStencilTest(std::shared_ptr<DepthStencilState>& saved, bool& begun);
        void endStencilTest(std::shared_ptr<DepthStencilState>& saved, bool& begun);
        void beginTextureStep();
        void drawTextureLayers(GUITextures& set, const bool& normalSet, const float& factor, const bool& rebuild);
        void drawVertexCache(const GUITextures::DrawCache& cache, const uint32_t& subdivide);

        bool extraPassColorSaved = false;
        ColorRGBA savedExtraPassColor{0.0f, 0.0f, 0.0f, 0.0f};
        bool ownStencilBuffer = false;
        GUIText text;
        WindowList inputOrder;
        std::map<std::wstring, std::shared_ptr<GUIWindow>> subWindowsByName;
        mutable WindowList parked;

    public:
        // Declared here for their place in the object, see below: a window that moves emits
        // both in every frame, mostly to no slot, and an emission reads whether the signal was
        // made at all.
        LazySignal<SigSlot::signal1<GUIWindow&, SigSlot::multi_threaded_local>> Changed;

    private:
        // What the walks over a whole tree read of every window, every frame, lies together from
        // the two signals to the current state's shape and options: a window
        // is several kilobytes, and each further cache line it touches is one more miss per
        // window.
        GUIFFD ffd;
        GUIWindow* parent = nullptr;
        GUISystem* system;
        ReadWriteLock cacheLock;
        mutable ReadWriteLock subWindowLock;
        // The length of the subwindow list, written under the lock: the walks skip a window
        // without children before they take it.
        std::atomic<uint32_t> subWindowCount{0};
        // The walks of the subwindows in progress, and whether removed children wait in parked
        // for their end (see SubWindowSnapshot).
        mutable std::atomic<uint32_t> walks{0};
        mutable std::atomic<bool> hasParked{false};
        bool visible = true;
        mutable bool textureFramesStale = false;
        mutable bool textFramesStale = false;
        // Whether the last docking layout of the subwindows moved nothing, and the count of
        // written layout inputs it began at (see DockLayoutInputs).
        bool dockLayoutSettled = false;
        uint64_t dockLayoutSerial = 0;
        Animators animators;
        WindowList subWindows;

    public:
        LazySignal<SigSlot::signal1<GUIWindow&, SigSlot::multi_threaded_local>> QuadChanged;

    private:
        DrawState drawState;
        GUIAnim current;
        // Where the running blend left from; only a window between two goals needs one.
        std::unique_ptr<GUIAnim> blendStart;
        std::wstring currentGoalName;
        BlendToAnimGoalParams runningRequest;
        uint64_t goalSerial = 0;
        bool blending = false;
        bool noGoalYet = true;
        float sleepTimer = -1.0f;
        int32_t historyIndex = -1;
        std::vector<std::wstring> history;
        ToolTipParams toolTipParams;
        // Made when first asked for: few windows ever show a tooltip.
        mutable std::shared_ptr<GUIToolTippParam> defaultToolTipParam;
        // Shape and options goals whose values are all their own are shared with the template a
        // window was copied from until the window writes one; their owner stays the window that
        // made them, which they never ask.
        ShapeGoals shapeGoals;
        TextureGoals textureGoals;
        OptionsGoals optionsGoals;
        AnimGoals animGoals;
        int32_t stencilBit = -1;
        std::weak_ptr<GUIWindow> self;
        std::vector<BlendToAnimGoalParams> delayedRequests;
        bool blendingPaused = false;
        std::wstring visibleSoundName;
        // The mark blend factor a shape-mark goal was last shaped for; negative before the first.
        float shapeMarkBlend = -1.0f;
        std::weak_ptr<ISoundPlayAble> visibleSound;
        std::weak_ptr<ISoundPlayAble> moveSound;
        // What the window itself covered when it was last drawn, in which of the system's draws,
        // and whether that could be bounded.
        RECTANGLE<float> drawnArea;
        uint64_t drawnSerial = 0;
        bool drawnAreaBounded = true;
        bool drawnAreaEmpty = true;

        // Adds the window's own part of the picture, from its caches as they are, to area (any as
        // in CollectArea); false when it can not be bounded.
        bool ownArea(RECTANGLE<float>& area, bool& any);
        void refreshCachesForArea();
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
