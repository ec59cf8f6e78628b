#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "game/menues/MenuEnums.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUIWindow;
    namespace XML
    {
        class Node;
    }
}

namespace Menues
{
    class MenuManager;

    // The moments, in seconds from a switch, at which the last window starts and ends moving.
    struct ActivationTimes
    {
        float Start = 0.0f;
        float End = 0.0f;

        void Combine(const ActivationTimes& other)
        {
            Start = Start > other.Start ? Start : other.Start;
            End = End > other.End ? End : other.End;
        }
    };

    // Which window animation goal a menu GUI blends to, how fast and after which delay.
    class MenuGUIGoal : public Engine::Object
    {
    public:
        MenuGUIGoal(MenuManager* manager, const Engine::XML::Node& node);
        MenuGUIGoal(const MenuGUIGoal& other) = default;
        MenuGUIGoal& operator=(const MenuGUIGoal& other) = default;

        MenuGUIGoal* Clone() const override { return new MenuGUIGoal(*this); }
        void Load(const Engine::XML::Node& node) override;
        // Every setting of the other goal; the name stays.
        void CopyFrom(const MenuGUIGoal& other);

        std::vector<std::wstring> aliases;
        double SPEED = 1.0;
        std::wstring ANIM_GOAL;
        bool BRING_TO_FRONT = false;
        float DELAY = 0.0f;
        DelayType::Enumeration DELAY_TYPE = DelayType::NO_WAIT;
        bool PARENT_IGNORE_DELAY = false;
        MenuManager* manager = nullptr;
    };

    // A group of windows a menu sends to one animation goal when it is activated and to another
    // when it is deactivated, with nested groups whose timing follows this one's.
    class MenuGUI : public Engine::Object
    {
    public:
        struct DelayedRequest
        {
            float delay = 0.0f;
            double speed = 0.0;
            bool activate = false;
        };

        MenuGUI(MenuManager* manager, const Engine::XML::Node& node);
        MenuGUI(const MenuGUI& other);
        MenuGUI& operator=(const MenuGUI& other);

        MenuGUI* Clone() const override { return new MenuGUI(*this); }
        void Load(const Engine::XML::Node& node) override;
        // Every setting, the same windows, copies of the goals and sub-GUIs; the name stays.
        void CopyFrom(const MenuGUI& other);

        ActivationTimes ActivateDeactivate(bool activate, const bool& skipUnchanged, float parentStart, float parentEnd,
                                           double speed, float parentDelay, float parentEndOffset);
        // Starts the blends of the windows to the current goal of the direction now.
        void activateDeactivatePriv(bool activate, const double& speed);
        void Update(const float& seconds);
        void SetActivateGoal(const std::wstring& alias, Engine::TriState::Enumeration takeDefaultIfNotFound,
                             bool applyNow);
        void SetDeActivateGoal(const std::wstring& alias, Engine::TriState::Enumeration takeDefaultIfNotFound,
                               bool applyNow);
        // The goal of the alias, else of the direction's default, else of its current alias.
        std::shared_ptr<MenuGUIGoal> GetGoal(bool activate, const std::wstring& alias) const;
        float GetBlendTime(bool activate, const double& blendSpeed) const;
        bool IsAtGoal(bool activate) const;
        void ClearDelayed();

        const std::vector<std::shared_ptr<Engine::GUIWindow>>& GetWindows() const { return windows; }
        const std::map<std::wstring, std::shared_ptr<MenuGUIGoal>>& GetGoals() const { return goals; }
        const std::vector<MenuGUI>& GetSubGUIs() const { return subGUIs; }
        std::vector<MenuGUI>& GetSubGUIs() { return subGUIs; }
        const std::vector<DelayedRequest>& GetDelayedRequests() const { return delayed; }
        const std::wstring& GetCurrentGoal(bool activate) const
        {
            return activate ? currentActivate : currentDeactivate;
        }
        int GetLastDirection() const { return lastDirection; }

    private:
        void setGoal(bool activate, const std::wstring& alias, Engine::TriState::Enumeration takeDefaultIfNotFound,
                     bool applyNow);
        double effectiveSpeed(const double& speed) const;

        std::vector<std::shared_ptr<Engine::GUIWindow>> windows;
        std::map<std::wstring, std::shared_ptr<MenuGUIGoal>> goals;
        std::wstring currentActivate;
        std::wstring currentDeactivate;
        std::wstring defaultActivate;
        std::wstring defaultDeactivate;
        Engine::TriState::Enumeration nfActivate = Engine::TriState::T_NONE;
        Engine::TriState::Enumeration nfDeactivate = Engine::TriState::T_NONE;
        bool parentIgnoreDelayActivate = false;
        bool parentIgnoreDelayDeactivate = false;
        int lastDirection = 0;
        // The goal alias the last request in lastDirection asked for.
        std::wstring lastGoal;
        std::vector<DelayedRequest> delayed;
        std::vector<MenuGUI> subGUIs;
        MenuManager* manager = nullptr;
        bool setToSleep = false;
        float setToSleepMult = 1.0f;
    };
}
