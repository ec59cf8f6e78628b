#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/GUISystemEnums.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Vector.h"
#include "engine/engine/time/ReadWriteLock.h"
#include "engine/input/ICursorReceiver.h"
#include "platform/win32/thread/CriticalSection.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class AnimationManager;
    class Cursor;
    class ISprite;
    class GUIAnimGoal;
    class GUIOptionsGoal;
    class GUIWindow;
    class GUIWindowAnimator;
    class ProcessedList;

    namespace XML
    {
        class Node;
    }

    namespace AnimatedMesh2D
    {
        class AnimatedMeshManager;
    }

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

        // Set by anything whose look changed; the system redraws and clears it.
        void SetRedraw(const bool& value) { redraw = value; }
        bool GetRedraw() const { return redraw; }
        // Set when a window moved, resized or changed its enabled state: the window under the
        // cursor must be found again.
        void SetCursorRecheck(const bool& value) { cursorRecheck = value; }
        bool GetCursorRecheck() const { return cursorRecheck; }
        // Set when a top-level window's layer changed or one came to the front.
        void SetTopLevelOrderDirty(const bool& value) { topLevelOrderDirty = value; }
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
        // Guards the top-level list: shared while windows are walked, exclusive while it changes.
        ReadWriteLock& GetWindowListLock() const { return windowListLock; }

        // One thread at a time runs a step of this interface; a worker that changes windows from
        // another step holds it too. The owning thread may take it again.
        CRITICAL_SECTION& GetStepLock() const { return stepLock; }
        // Whether what the system shows is as it was when it was last drawn: a cached still
        // screen, or no windows at all. Windows draw nothing yet, so it always is.
        bool IsStill() const { return true; }

        // The system's own managers when it has them, else the engine's.
        AnimationManager* GetAnimationManager() const;
        AnimatedMesh2D::AnimatedMeshManager* GetAnimatedMeshManager() const;
        void SetAnimationManager(std::shared_ptr<AnimationManager> manager) { animationManager = std::move(manager); }
        void SetAnimatedMeshManager(std::shared_ptr<AnimatedMesh2D::AnimatedMeshManager> manager)
        {
            animatedMeshManager = std::move(manager);
        }

        // Template options goals (without a window) from OPTION_GOALS, shared anim goals
        // (without a window) from ANIM_GOALS, and named prefab animators
        // from ANIMATORS, each made anew or cloned from an earlier prefab (PREFAB) and loaded over.
        void LoadPrefabs(const XML::Node& node);
        // Null when there is none of that name.
        const GUIOptionsGoal* FindOptionsGoalTemplate(const std::wstring& name) const;
        const GUIWindowAnimator* FindPrefabAnimator(const std::wstring& name) const;
        // A window copies one, binds the copy with SetWindow and loads its own element over it.
        const GUIAnimGoal* FindSharedAnimGoal(const std::wstring& name) const;

        // The statistics overlay's line about the drawing cache.
        std::wstring& GetCachingStatus(std::wstring& out) const;

        // The cursor's actions and moves at its position. A system that takes an event marks the
        // list with "GUISYSTEM", and with "GUI" when a window handled it; without a loaded
        // window there is nothing to take them.
        void CursorStartDBL(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list) override;
        void CursorStart(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list) override;
        void CursorHold(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list) override;
        void CursorStop(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list) override;
        void CursorMove(Cursor& cursor, const cml::vector2f& position, ProcessedList& list) override;

    private:
        bool redraw = true;
        bool cursorRecheck = false;
        bool topLevelOrderDirty = false;
        GUILazyUpdateMode::Enumeration lazyUpdates = GUILazyUpdateMode::ALLWAYS;
        QUAD<float> screenArea{cml::vector2f(0.0f, 0.0f), cml::vector2f(1.0f, 0.0f), cml::vector2f(1.0f, 1.0f),
                               cml::vector2f(0.0f, 1.0f)};
        std::vector<std::shared_ptr<GUIWindow>> topLevelWindows;
        mutable ReadWriteLock windowListLock;
        mutable CRITICAL_SECTION stepLock;
        std::shared_ptr<AnimationManager> animationManager;
        std::shared_ptr<AnimatedMesh2D::AnimatedMeshManager> animatedMeshManager;
        ISprite* sprite = nullptr;
        std::map<std::wstring, std::shared_ptr<GUIOptionsGoal>> optionsGoalTemplates;
        std::map<std::wstring, std::shared_ptr<GUIWindowAnimator>> prefabAnimators;
        std::map<std::wstring, std::shared_ptr<GUIAnimGoal>> sharedAnimGoals;
    };
}
