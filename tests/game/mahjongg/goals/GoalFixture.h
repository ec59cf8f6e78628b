#pragma once

#include "../MahjonggFixture.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/goals/MahjonggLevelGoal.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/misc/profile/Statistik.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the goal tests share: goals read from one line of XML, run statistics set by name, and
// windows that know the goal display's anim goals.
namespace MahjonggTest
{
    inline std::shared_ptr<Misc::BaseStatistik> Statistik(const std::vector<std::pair<std::wstring, double>>& values)
    {
        auto made = std::make_shared<Misc::BaseStatistik>();
        for (const auto& [name, value] : values)
            made->ChangeValue(name, value, Misc::StatistikChangeType::SET, false, true);
        return made;
    }

    inline std::shared_ptr<Mahjongg::MahjonggLevelGoal> Goal(const std::wstring& xml, Mahjongg::LevelTypeParams* params)
    {
        return Mahjongg::MahjonggLevelGoal::Create(Parse(xml), params);
    }

    // A window with the state and text goals of the goal display, each set at once.
    inline std::shared_ptr<Engine::GUIWindow> GoalWindow(const std::wstring& name)
    {
        auto window = std::make_shared<Engine::GUIWindow>(nullptr);
        window->GetComponent<Engine::Name>()->SetName(name);
        window->SetSharedPtr(window);
        for (const wchar_t* goal : {L"ANI_FULLFILLED", L"ANI_FULLFILLED_NOT_HARD", L"ANI_NOTFULLFILLED",
                                    L"ANI_NOTFULLFILLABLE", L"ANI_ON", L"ANI_OFF"})
            window->GetAnimGoals()[goal] = std::make_shared<Engine::GUIAnimGoal>(
                Parse(L"<ANIM_GOAL NAME=\"" + std::wstring(goal) + L"\"/>"), window.get());
        return window;
    }

    // Casual mode on for the lifetime of the object, with the multiplier given.
    class CasualMode
    {
    public:
        explicit CasualMode(float multiplier);
        ~CasualMode();
        CasualMode(const CasualMode&) = delete;
        CasualMode& operator=(const CasualMode&) = delete;

    private:
        float saved;
        bool savedSwitch;
    };
}
