#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/GUISystemEnums.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/engine/enums/RenderingEnums.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "engine/engine/time/ReadWriteLock.h"
#include "engine/input/ICursorReceiver.h"
#include "platform/win32/thread/CriticalSection.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class AnimationManager;
    class CachedSprites;
    class Cursor;
    class DisplayModeFullscreen;
    class IRenderer;
    class ISprite;
    class GUIAnimGoal;
    class GUIFFD;
    class GUIOptionsGoal;
    class GUIShapeGoal;
    class GUIText;
    class GUITexturesGoal;
    class GUIToolTip;
    class GUIToolTippParam;
    class GUIWindow;
    class GUIWindowAnimator;
    class IFileSystem;
    class ProcessedList;
    class Texture2D;
    class TextureManager;
    class TimeMeasure;
    struct SearchWindowParams;
    struct SearchWindowParamsList;

    namespace XML
    {
        class Node;
    }

    namespace AnimatedMesh2D
    {
        class AnimatedMeshManager;
    }

    // The settings of one user interface.
    struct GUISystemProperty
    {
        IRenderer* renderer = nullptr;
        bool constantFocusCheck = true;
        float clickTime = 0.5f;
        bool useClickTimer = true;
        float blinkTime = 0.0f;
        bool blink = false;
        bool setInputWindowOnDblOnly = false;
        bool sendInputChangeOnChangeOnly = false;
        GUICachingMode::Enumeration cachingMode = GUICachingMode::OFF;
        uint32_t cachingAfter = 1000;
        // Fixed: the shaders of the GUI's sprites, its deformed windows and its stencils; the
        // fourth has no reader.
        SpriteShader::Enumeration drawShader = SpriteShader::NORMAL_TEX_1to8;
        SpriteShader::Enumeration ffdShader = SpriteShader::FFD_TEX_1to8;
        SpriteShader::Enumeration stencilShader = SpriteShader::NORMAL_TEX_1to8;
        SpriteShader::Enumeration fourthShader = SpriteShader::FFD_TEX_1to8;
        // The own managers, owned by the renderer or the engine.
        std::weak_ptr<TextureManager> textureManager;
        std::weak_ptr<AnimationManager> animationManager;
        std::weak_ptr<AnimatedMesh2D::AnimatedMeshManager> animatedMeshManager;
        bool textureManagerCreated = false;
        bool animationManagerCreated = false;
        bool animatedMeshManagerCreated = false;
    };

    // One user interface: its windows, prefabs and shared settings, and how cursor and input
    // events reach the windows.
    class GUISystem : public SigSlot::has_slots<SigSlot::multi_threaded_local>, public ICursorReceiver
    {
    public:
        GUISystem();
        ~GUISystem() override;

        // The window of a path ("|" separates alternatives); out stays empty when none is found.
        virtual std::shared_ptr<GUIWindow>& GetWindow(std::shared_ptr<GUIWindow>& out, const std::wstring& path);

        // The sprite drawer the windows draw with; null until one is set.
        ISprite* GetSprite() const { return sprite; }
        void SetSprite(ISprite* drawer) { sprite = drawer; }

        // ---- tooltips ----

        // The tooltips that hear of every new focus window and cursor position; a tooltip
        // enters and leaves by itself.
        void RegisterToolTip(GUIToolTip* tip);
        void UnregisterToolTip(GUIToolTip* tip);
        const std::vector<GUIToolTip*>& GetToolTips() const { return toolTips; }

        // Set by anything whose look changed; the system redraws and clears it. Set from outside
        // a window, it asks for the whole picture.
        void SetRedraw(const bool& value)
        {
            if (value)
                wholeChange = true;
            redraw.store(value);
        }
        bool GetRedraw() const { return redraw.load(); }
        // Set when a window moved, resized or changed its enabled state: the window under the
        // cursor must be found again.
        void SetCursorRecheck(const bool& value) { cursorRecheck = value; }
        bool GetCursorRecheck() const { return cursorRecheck; }
        // Set when a top-level window's layer changed or one came to the front.
        void SetTopLevelOrderDirty(const bool& value)
        {
            if (value)
                wholeChange = true;
            topLevelOrderDirty = value;
        }
        bool GetTopLevelOrderDirty() const { return topLevelOrderDirty; }

        // LAZY_UPDATES: with ALLWAYS the windows' caches are refreshed when read, else at once
        // when a change marks them.
        GUILazyUpdateMode::Enumeration GetLazyUpdates() const { return lazyUpdates; }
        void SetLazyUpdates(const GUILazyUpdateMode::Enumeration& value) { lazyUpdates = value; }

        // The part of the render area the interface covers, in units of the render area.
        const QUAD<float>& GetScreenArea() const { return screenArea; }
        void SetScreenArea(const QUAD<float>& value) { screenArea = value; }
        // The screen area in pixels of the display's render size: the parent quad of the top-level
        // windows.
        QUAD<float> GetScreenQuad() const;
        // The display's render rectangle as a quad; all corners 0 without a display.
        static QUAD<float> GetRenderQuad();

        // The top-level windows in drawing order: the last one is in front.
        std::vector<std::shared_ptr<GUIWindow>> GetTopLevelWindows() const;
        // Adopts the window as a top-level window of this system, in front of the others.
        bool AddTopLevelWindow(const std::shared_ptr<GUIWindow>& window);
        bool RemoveTopLevelWindow(const std::shared_ptr<GUIWindow>& window);
        // Moves the window to the end of the top-level list; the order is marked for sorting
        // even when the window is not there.
        void BringToFront(GUIWindow* window);
        // Stable by the layer EBENE; clears the order's dirty flag.
        void SortTopLevelWindows();
        // Guards the top-level list: shared while windows are walked, exclusive while it changes.
        ReadWriteLock& GetWindowListLock() const { return windowListLock; }

        // One thread at a time runs a step of this interface; a worker that changes windows from
        // another step holds it too. The owning thread may take it again.
        CRITICAL_SECTION& GetStepLock() const { return stepLock; }
        // Whether what the system shows is as it was when it was last drawn: nothing asked for a
        // redraw since, or a system without drawer or renderer.
        bool IsStill() const;

        // The system's own managers while one is set and alive, else the engine's.
        TextureManager* GetTextureManager() const;
        AnimationManager* GetAnimationManager() const;
        AnimatedMesh2D::AnimatedMeshManager* GetAnimatedMeshManager() const;
        // An own manager this system created goes back first; the given one is held weakly.
        void SetTextureManager(std::shared_ptr<TextureManager> manager);
        void SetAnimationManager(std::shared_ptr<AnimationManager> manager);
        void SetAnimatedMeshManager(std::shared_ptr<AnimatedMesh2D::AnimatedMeshManager> manager);

        // Reads a GUI file's root: settings, texture, animation and mesh files, included GUI
        // files, the prefab sections and the windows. Each call adds to what is there.
        void Load(const XML::Node& node);

        // The shared set of that name: the temporary map's, else the persistent one's, else empty.
        std::shared_ptr<GUITexturesGoal> GetTextureGoal(const std::wstring& name) const;
        std::shared_ptr<GUIShapeGoal> GetShapeGoal(const std::wstring& name) const;
        std::shared_ptr<GUIOptionsGoal> GetOptionGoal(const std::wstring& name) const;
        std::shared_ptr<GUIAnimGoal> GetAnimGoal(const std::wstring& name) const;
        std::shared_ptr<GUIText> GetTextParam(const std::wstring& name) const;
        std::shared_ptr<GUIFFD> GetFFDParam(const std::wstring& name) const;
        std::shared_ptr<GUIToolTippParam> GetToolTipParam(const std::wstring& name) const;
        std::shared_ptr<GUIWindowAnimator> GetAnimator(const std::wstring& name) const;
        std::shared_ptr<GUIWindow>& GetPrefab(std::shared_ptr<GUIWindow>& out, const std::wstring& name) const;

        // The window factory: the class TYPE names (a plain window for any other text), adopted
        // by its own shared pointer and loaded with owner; added nowhere.
        static std::shared_ptr<GUIWindow> CreateWindow(const XML::Node& node, GUISystem* system, GUIWindow* owner);
        // GetWindow cast to a window class; empty when the window is of another class.
        template <typename T>
        std::shared_ptr<T> GetWindow(const std::wstring& path)
        {
            std::shared_ptr<GUIWindow> found;
            return std::dynamic_pointer_cast<T>(GetWindow(found, path));
        }
        // Appends the matching windows to out; returns how many were appended.
        uint32_t FindWindows(std::vector<std::shared_ptr<GUIWindow>>& out, const SearchWindowParams& params);

        // At most this many windows come into being in one Load, copies of prefabs included:
        // prefabs that copy each other's subtrees grow exponentially.
        static constexpr uint32_t kMaxWindowsPerLoad = 100000;
        // While a Load runs: count windows about to be made, false (with one ERR line naming the
        // file) once the bound is passed. Always true outside a Load.
        bool ReserveWindows(const uint32_t& count, const XML::Node& node);

        // Advances the blink clock and every window.
        void Update(TimeMeasure& time);
        // Every window invalidated from its whole state.
        void InvalidateAll();
        int32_t onDisplayModeChanged(const DisplayModeFullscreen& mode);
        int32_t onSharedTextureRebuilt();

        // The settings the windows read.
        const GUISystemProperty& GetProperties() const { return properties; }
        GUISystemProperty& GetProperties() { return properties; }
        float GetClickTime() const { return properties.clickTime; }
        bool GetBlink() const { return properties.blink; }

        // The statistics overlay's line about the drawing cache.
        std::wstring& GetCachingStatus(std::wstring& out) const;

        // ---- drawing ----

        // The renderer the windows draw through; the GUI system lets go of it, its drawer and
        // every recorded picture when the renderer is destroyed.
        IRenderer* GetRenderer() const { return properties.renderer; }
        void SetRenderer(IRenderer* value);
        // Renders the top-level windows, or replays the picture recorded once the screen stood
        // still for CACHING_AFTER milliseconds.
        void Draw();
        // Renders the windows again into the frame Draw drew, as for another part of it under a
        // frame clip: the changes Draw took stay the ones drawn.
        void DrawAgain();
        bool HasCachedDrawCalls() const { return bool(cachedDrawCalls); }
        bool HasCachedTexture() const { return bool(cachedTexture); }
        // Drops both recorded pictures.
        void DropCaches();
        // The clock of the caching wait, in milliseconds; the system tick count unless set.
        void SetTickSource(std::function<uint32_t()> source) { tickSource = std::move(source); }
        uint32_t GetTickNow() const;
        // Called by a window's text drawing when a visible text cursor was in the frame: then the
        // blink clock must redraw that window.
        void NoteTextCursorDrawn(GUIWindow* window = nullptr);
        bool WasTextCursorDrawn() const { return textCursorShownLastFrame.load(); }
        int32_t onRendererDestroyed();

        // ---- drawing again only where windows changed ----

        // A window whose look changed asks for a redraw through this: the system remembers which
        // windows changed since the last draw, so that a frame may be drawn again only where
        // they lay and lie.
        void NoteWindowChanged(GUIWindow& window);
        // The same for a window that stays where it lies and changed within area only (pixels of
        // the render area), such as one piece of a picture it draws itself: the frame may be
        // drawn again there alone. A whole change of the window before the next draw outweighs it.
        void NoteWindowChanged(GUIWindow& window, const RECTANGLE<float>& area);
        // The same for a window whose text alone changed: the frame may be drawn again where
        // its glyphs differ from those drawn last.
        void NoteTextChanged(GUIWindow& window);
        // Where the windows changed since the last draw lay when it was drawn and where they lie
        // now, in pixels of the render area: a rectangle for each window's place before and one
        // for its place now. False when more than those windows changed (a window came or went,
        // the order, a change from outside a window, too many windows), when the picture is kept
        // as a texture, when one of them draws what can not be bounded, or when none lies anywhere.
        bool GetChangedAreas(std::vector<RECTANGLE<float>>& areas);
        // After a draw: whether each window that had changed was drawn inside one of the areas.
        bool ChangedWindowsDrawnInside(const std::vector<RECTANGLE<float>>& areas);
        // At most this many changed windows are followed one by one.
        static constexpr size_t kMaxChangedWindows = 64;
        // Counts the walks that drew the windows (from 1); a window drawn in the last one shows.
        uint64_t GetDrawSerial() const { return drawSerial; }
        // Whether the windows drawn now go into the frame shown, not into a picture of one of
        // them; sets it and gives what it was.
        bool IsDrawingFrame() const { return drawingFrame; }
        bool SetDrawingFrame(bool value) { return std::exchange(drawingFrame, value); }

        // The cursor's actions and moves at its position. A system that takes an event marks the
        // list with "GUISYSTEM", and with "GUI" when a window handled it; without a loaded
        // window there is nothing to take them.
        void CursorStartDBL(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list) override;
        void CursorStart(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list) override;
        void CursorHold(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list) override;
        void CursorStop(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list) override;
        void CursorMove(Cursor& cursor, const cml::vector2f& position, ProcessedList& list) override;

        // ---- the window under the cursor, the pressed one and the one taking input ----

        // The window under the cursor; it shows the focus state.
        void SetFocusWindow(std::shared_ptr<GUIWindow> window);
        std::shared_ptr<GUIWindow> GetFocusWindow() const { return focusWindow; }
        // The window the running cursor action pressed: it gets that action's hold and release.
        void SetHotWindow(std::shared_ptr<GUIWindow> window);
        std::shared_ptr<GUIWindow> GetHotWindow() const { return hotWindow; }
        // The window that takes input without a position (typed text, menu navigation).
        void SetInputWindow(std::shared_ptr<GUIWindow> window);
        std::shared_ptr<GUIWindow> GetInputWindow() const { return inputWindow; }
        // The topmost window at the point (pixels); with flag the cursor's test.
        std::shared_ptr<GUIWindow>& FindWindowAt(std::shared_ptr<GUIWindow>& out, const int32_t& x, const int32_t& y,
                                                 const bool& flag);
        // When the window under the cursor may have changed, finds it again, unless the focus
        // window is being dragged.
        void focusCheck();
        // The last position a move reported, truncated to pixels.
        const std::array<int32_t, 2>& GetCursorPosition() const { return cursorPosition; }
        // While the set is not empty, the cursor reaches only windows every list allows.
        void AddUserFocusParams(std::shared_ptr<SearchWindowParamsList> list);
        void ClearUserFocusParams();
        const std::vector<std::shared_ptr<SearchWindowParamsList>>& GetUserFocusParams() const
        {
            return userFocusParams;
        }
        // Keyboard navigation: the input moves to the next window by place in the tree, or to
        // the best window in a direction; only windows showing more than minVisibleShare of
        // themselves are taken. True when the input window was set.
        bool FocusNext(const bool& forward, const bool& bringToFront, const float& minVisibleShare);
        bool MoveFocus(const cml::vector2f& direction, const bool& bringToFront, const float& minVisibleShare);
        int32_t onFocusWindowLost(GUIWindow& window);
        int32_t onInputWindowLost(GUIWindow& window);

        SigSlot::signal1<std::shared_ptr<GUIWindow>&, SigSlot::multi_threaded_local> InputWindowSet;
        SigSlot::signal0<SigSlot::multi_threaded_local> InputWindowReleased;
        // Asked by a window before it emits Clicked or DoubleClicked; a slot that clears the bool
        // suppresses that signal.
        using ClickQuery =
            SigSlot::signal3<GUIWindow&, const CursorAction::Enumeration&, bool&, SigSlot::multi_threaded_local>;
        ClickQuery ClickSignal;
        ClickQuery DoubleClickSignal;

    private:
        std::shared_ptr<GUIWindow> focusWindow;
        std::shared_ptr<GUIWindow> hotWindow;
        std::shared_ptr<GUIWindow> inputWindow;
        mutable ReadWriteLock focusLock;
        mutable ReadWriteLock hotLock;
        mutable ReadWriteLock inputLock;
        std::array<int32_t, 2> cursorPosition{0, 0};
        CursorAction::Enumeration lastCursorAction = CursorAction::ACTION1;
        std::vector<std::shared_ptr<SearchWindowParamsList>> userFocusParams;

    private:
        // Set from the update thread, tested and cleared by drawing.
        std::atomic<bool> redraw{true};
        // The windows changed since the last draw (kept by address and weakly), and whether
        // something else changed; guarded by changeLock.
        struct ChangedWindow
        {
            const GUIWindow* address = nullptr;
            std::weak_ptr<GUIWindow> window;
            // Only area of the window changed, or its text, or both.
            bool within = false;
            bool inArea = false;
            bool inText = false;
            RECTANGLE<float> area;
        };
        void noteChange(GUIWindow& window, const RECTANGLE<float>* area, bool text);
        std::vector<ChangedWindow> changedWindows;
        std::vector<ChangedWindow> drawnChanges;
        std::atomic<bool> wholeChange{true};
        mutable std::mutex changeLock;
        uint64_t drawSerial = 0;
        bool drawingFrame = false;
        // The windows that showed a text cursor in the last frame, and in the frame being drawn.
        std::vector<std::weak_ptr<GUIWindow>> cursorWindows;
        std::vector<std::weak_ptr<GUIWindow>> cursorWindowsDrawing;
        bool cursorRecheck = false;
        bool topLevelOrderDirty = false;
        GUILazyUpdateMode::Enumeration lazyUpdates = GUILazyUpdateMode::ALLWAYS;
        QUAD<float> screenArea{cml::vector2f(0.0f, 0.0f), cml::vector2f(1.0f, 0.0f), cml::vector2f(1.0f, 1.0f),
                               cml::vector2f(0.0f, 1.0f)};
        std::vector<std::shared_ptr<GUIWindow>> topLevelWindows;
        mutable ReadWriteLock windowListLock;
        mutable CRITICAL_SECTION stepLock;
        ISprite* sprite = nullptr;

        // A temporary map (cleared by every Load) and a persistent one; lookups try them in
        // that order.
        template <typename T>
        struct Shared
        {
            std::map<std::wstring, std::shared_ptr<T>> maps[2];

            std::shared_ptr<T> Get(const std::wstring& name) const
            {
                for (const auto& map : maps)
                    if (const auto found = map.find(name); found != map.end())
                        return found->second;
                return nullptr;
            }
        };

        void loadProperties(const XML::Node& node);
        void loadFiles(const XML::Node& node);
        void loadSection(const XML::Node& section, const size_t& which);
        void releaseOwnManagers();
        void connectSharedTexture();
        // The blink turned: the windows that showed a text cursor changed.
        void noteCursorWindowsChanged();

        GUISystemProperty properties;
        Shared<GUIWindow> prefabs;
        Shared<GUITexturesGoal> textureGoals;
        Shared<GUIShapeGoal> shapeGoals;
        Shared<GUIOptionsGoal> optionGoals;
        Shared<GUIAnimGoal> animGoals;
        Shared<GUIText> textParams;
        Shared<GUIFFD> ffdParams;
        Shared<GUIToolTippParam> toolTipParams;
        Shared<GUIWindowAnimator> animators;
        // Every own manager made by a CREATE_NEW_... key, handed back at destruction.
        std::vector<std::weak_ptr<TextureManager>> createdTextureManagers;
        std::vector<std::weak_ptr<AnimationManager>> createdAnimationManagers;
        std::vector<std::weak_ptr<AnimatedMesh2D::AnimatedMeshManager>> createdMeshManagers;
        // The files whose GUI_FILE chain is being read, outermost first.
        std::vector<std::pair<const IFileSystem*, std::wstring>> filesBeingRead;
        // Windows made by the Load under way: a bound against copies that copy each other.
        uint32_t windowsLoaded = 0;
        uint32_t loadDepth = 0;
        bool windowLimitLogged = false;
        bool sharedTextureConnected = false;

        // Drawing's state: the recorded pictures, when the shown picture last changed, and
        // whether the frame drawn last showed a text cursor.
        void renderWindows();
        // Draw's work after the changes were taken.
        void drawWindows();
        std::shared_ptr<CachedSprites> cachedDrawCalls;
        std::shared_ptr<Texture2D> cachedTexture;
        uint32_t lastChangeTick = 0;
        std::function<uint32_t()> tickSource;
        bool textCursorDrawn = false;
        std::atomic<bool> textCursorShownLastFrame{false};
        IRenderer* connectedRenderer = nullptr;

        std::vector<GUIToolTip*> toolTips;
    };
}
