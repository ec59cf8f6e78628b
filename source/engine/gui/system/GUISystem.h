#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/engine/math/Vector.h"
#include "engine/input/ICursorReceiver.h"

#include <map>
#include <memory>
#include <string>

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
        // Whether what the system shows is as it was when it was last drawn: a cached still
        // screen, or no windows at all. No window can be loaded into it yet, so it always is.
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
        std::shared_ptr<AnimationManager> animationManager;
        std::shared_ptr<AnimatedMesh2D::AnimatedMeshManager> animatedMeshManager;
        ISprite* sprite = nullptr;
        std::map<std::wstring, std::shared_ptr<GUIOptionsGoal>> optionsGoalTemplates;
        std::map<std::wstring, std::shared_ptr<GUIWindowAnimator>> prefabAnimators;
        std::map<std::wstring, std::shared_ptr<GUIAnimGoal>> sharedAnimGoals;
    };
}
