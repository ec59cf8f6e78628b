#include "engine/gui/system/GUISystem.h"

#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/input/Cursor.h"

namespace Engine
{
    GUISystem::GUISystem() = default;

    // A system the engine's cursor still calls must leave it before it goes: the engine drops its
    // GUI systems before its cursor.
    GUISystem::~GUISystem()
    {
        const MyEngine* const engine = MyEngine::GetInstance();
        if (engine->HasCursor())
            engine->GetCursor()->RemoveReceiver(*this);
    }

    std::shared_ptr<GUIWindow>& GUISystem::GetWindow(std::shared_ptr<GUIWindow>& out, const std::wstring& /*path*/)
    {
        // No window has been loaded into this interface.
        out.reset();
        return out;
    }

    void GUISystem::LoadPrefabs(const XML::Node& node)
    {
        if (const XML::Node* goals = node.FindChild(L"OPTION_GOALS"))
            for (const XML::Node* element : goals->GetChildren(L"OPTION_GOAL", false))
            {
                auto goal = std::make_shared<GUIOptionsGoal>(*element, nullptr);
                optionsGoalTemplates[goal->GetName()] = goal;
            }
        if (const XML::Node* goals = node.FindChild(L"ANIM_GOALS"))
            for (const XML::Node* element : goals->GetChildren(L"ANIM_GOAL", false))
            {
                auto goal = std::make_shared<GUIAnimGoal>(*element, nullptr);
                sharedAnimGoals[goal->GetName()] = goal;
            }
        if (const XML::Node* animators = node.FindChild(L"ANIMATORS"))
            for (const XML::Node* element : animators->GetChildren(L"ANIMATOR", false))
            {
                std::wstring name;
                element->GetAttributeValue(name, L"NAME");
                prefabAnimators[name] = GUIWindowAnimator::CreateFrom(*element, this);
            }
    }

    const GUIOptionsGoal* GUISystem::FindOptionsGoalTemplate(const std::wstring& name) const
    {
        const auto found = optionsGoalTemplates.find(name);
        return found == optionsGoalTemplates.end() ? nullptr : found->second.get();
    }

    const GUIAnimGoal* GUISystem::FindSharedAnimGoal(const std::wstring& name) const
    {
        const auto found = sharedAnimGoals.find(name);
        return found == sharedAnimGoals.end() ? nullptr : found->second.get();
    }

    const GUIWindowAnimator* GUISystem::FindPrefabAnimator(const std::wstring& name) const
    {
        const auto found = prefabAnimators.find(name);
        return found == prefabAnimators.end() ? nullptr : found->second.get();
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
