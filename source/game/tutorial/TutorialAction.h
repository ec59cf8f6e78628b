#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/xml/XMLNode.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class Animation2D;
    class GUIWindow;
    struct SearchWindowParamsList;
}

namespace Tutorial
{
    class TutorialManager;

    // What a page does to the user interface while it shows: Do when it comes into view (or
    // hides, or its strip stops), Stop when what it did must not outlast the page.
    class IAction : public Engine::NamedObject
    {
    public:
        // The kind by TYPE, compared exactly; anything unknown blends.
        static IAction* Create(TutorialManager* manager, const Engine::XML::Node& action);

        ~IAction() override = default;
        IAction* Clone() const override = 0;
        virtual void Do() = 0;
        virtual void Stop() {}

        TutorialManager* Manager = nullptr;

    protected:
        IAction(TutorialManager* manager, const Engine::XML::Node& action);
        IAction(const IAction&) = default;
        // The manager's template of that PREFAB name when it is of the kind T.
        template <class T>
        const T* prefab(const Engine::XML::Node& action) const;
    };

    // The windows an action works on: those found when it was read, and the names that found
    // nothing yet, looked up again at every Do (a level's windows come with its screen).
    struct ActionWindows
    {
        void Read(const Engine::XML::Node& action);
        void Append(const ActionWindows& other);
        std::vector<std::shared_ptr<Engine::GUIWindow>> Resolve() const;

        std::vector<std::shared_ptr<Engine::GUIWindow>> found;
        std::vector<std::wstring> pending;
    };

    // Windows blend to an anim goal, or step back through their goal history.
    class BlendToAnimGoalAction : public IAction
    {
    public:
        BlendToAnimGoalAction(TutorialManager* manager, const Engine::XML::Node& action);
        BlendToAnimGoalAction(const BlendToAnimGoalAction&) = default;
        BlendToAnimGoalAction* Clone() const override { return new BlendToAnimGoalAction(*this); }
        void Do() override;

        // Goal requests elsewhere in the GUI blend at this speed factor too.
        static constexpr double kDefaultSpeed = 1.0;

        ActionWindows GuiWindows;
        bool UseAnimGoal = true;
        std::wstring AnimGoal;
        double Speed = kDefaultSpeed;
        int Undo = 0;
        std::vector<std::wstring> IgnoreAnimGoals;
    };

    // One copy of an animation goes into the textures of windows.
    class SetAnimationToGuiAction : public IAction
    {
    public:
        SetAnimationToGuiAction(TutorialManager* manager, const Engine::XML::Node& action);
        SetAnimationToGuiAction(const SetAnimationToGuiAction&) = default;
        SetAnimationToGuiAction* Clone() const override { return new SetAnimationToGuiAction(*this); }
        void Do() override;

        ActionWindows GuiWindows;
        std::shared_ptr<Engine::Animation2D> Animation;
        std::wstring TextureGoal;
    };

    // Narrows (or widens again) the windows the cursor may reach.
    class ChangeGuisystemUserFocusParamsAction : public IAction
    {
    public:
        ChangeGuisystemUserFocusParamsAction(TutorialManager* manager, const Engine::XML::Node& action);
        ChangeGuisystemUserFocusParamsAction(const ChangeGuisystemUserFocusParamsAction& other);
        ChangeGuisystemUserFocusParamsAction* Clone() const override
        {
            return new ChangeGuisystemUserFocusParamsAction(*this);
        }
        void Do() override;
        void Stop() override;

        bool Clear = false;
        std::vector<std::shared_ptr<Engine::SearchWindowParamsList>> Params;
        bool ClearOnStop = false;
    };
}
