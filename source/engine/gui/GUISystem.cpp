#include "engine/gui/GUISystem.h"

#include "engine/anim/AnimatedMeshManager.h"
#include "engine/anim/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"

namespace Engine
{
    GUISystem::GUISystem() = default;

    GUISystem::~GUISystem() = default;

    std::shared_ptr<GUIWindow>& GUISystem::GetWindow(std::shared_ptr<GUIWindow>& out, const std::wstring& /*path*/)
    {
        // No window has been loaded into this interface.
        out.reset();
        return out;
    }

    AnimationManager* GUISystem::GetAnimationManager() const
    {
        return animationManager ? animationManager.get() : MyEngine::GetInstance()->GetAnimationManager();
    }

    AnimatedMesh2D::AnimatedMeshManager* GUISystem::GetAnimatedMeshManager() const
    {
        return animatedMeshManager ? animatedMeshManager.get() : MyEngine::GetInstance()->GetAnimatedMeshManager();
    }

    std::wstring& GUISystem::GetCachingStatus(std::wstring& out) const
    {
        out = L"GUI Caching off!";
        return out;
    }

    // No window can be loaded into this interface yet, so no window is under the cursor, holds
    // the input or is hot: the cursor's events pass by untouched.
    void GUISystem::CursorStartDBL(Cursor&, const CursorAction::Enumeration&, ProcessedList&) {}

    void GUISystem::CursorStart(Cursor&, const CursorAction::Enumeration&, ProcessedList&) {}

    void GUISystem::CursorHold(Cursor&, const CursorAction::Enumeration&, ProcessedList&) {}

    void GUISystem::CursorStop(Cursor&, const CursorAction::Enumeration&, ProcessedList&) {}

    void GUISystem::CursorMove(Cursor&, const cml::vector2f&, ProcessedList&) {}
}
