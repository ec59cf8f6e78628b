#pragma once

#include "MinigameFixture.h"

#include <string>
#include <vector>

namespace MinigameTest
{
    // Minigames on a game window "TABLE" of six windows K1 to K6, each with the goals S, D, U and O
    // of six places (S1 ... O6), and an overlay "PANEL" of four value texts V1 to V4.
    class CardsAndCupsFixture : public MinigameFixture
    {
    protected:
        static std::wstring Definition(const std::wstring& type, const std::wstring& name, const std::wstring& inner)
        {
            return L"<MINIGAME NAME=\"" + name + L"\" TYPE=\"" + type +
                   L"\" GAME_WINDOW=\"TABLE\" GUI_WINDOW=\"PANEL\" START_TIMER=\"1\" END_TIMER=\"1\">" + inner +
                   L"<USER_COUNTER NAME=\"C1\" SET_TEXT=\"1\"><WINDOWS>\"|V1|\"</WINDOWS></USER_COUNTER>"
                   L"<USER_COUNTER NAME=\"C2\" SET_TEXT=\"1\"><WINDOWS>\"|V2|\"</WINDOWS></USER_COUNTER>"
                   L"<USER_COUNTER NAME=\"C3\" SET_TEXT=\"1\"><WINDOWS>\"|V3|\"</WINDOWS></USER_COUNTER>"
                   L"<USER_COUNTER NAME=\"C4\" SET_TEXT=\"1\"><WINDOWS>\"|V4|\"</WINDOWS></USER_COUNTER>"
                   L"</MINIGAME>";
        }

        void LoadKinds(const std::wstring& elements)
        {
            Load(elements);
            std::vector<std::wstring> goals;
            for (const wchar_t* pose : {L"S", L"D", L"U", L"O", L"E"})
                for (int place = 1; place <= 6; ++place)
                    goals.push_back(pose + std::to_wstring(place));
            std::wstring table;
            for (int card = 1; card <= 6; ++card)
                table += Window(L"K" + std::to_wstring(card), goals);
            std::wstring panel;
            for (int value = 1; value <= 4; ++value)
                panel += Window(L"V" + std::to_wstring(value), {}, L"", L"<TEXT_PARAM TEXT_ID=\"T_VALUE\"/>");
            const std::wstring prefabs =
                L"<GUI><PREFAB>" + Window(L"TABLE", {}, table) + Window(L"PANEL", {}, panel) + L"</PREFAB></GUI>";
            for (const std::shared_ptr<Minigames::Minigame>& minigame : manager->GetAll())
                minigame->guiSystem->Load(Parse(prefabs));
        }

        std::shared_ptr<Engine::GUIWindow> CardWindow(const int& n)
        {
            return Below(manager->GetCurrent()->gameWindow, L"K" + std::to_wstring(n));
        }

        std::wstring Value(const int& n)
        {
            return Shown(Below(manager->GetCurrent()->guiWindow, L"V" + std::to_wstring(n)));
        }

        // The pose a card's window blends to now or after its queued requests: the goal name
        // without its place number.
        static std::wstring Pose(const std::shared_ptr<Engine::GUIWindow>& window)
        {
            if (!window)
                return L"(none)";
            std::wstring goal =
                window->GetDelayedRequests().empty() ? GoalOf(window) : window->GetDelayedRequests().back().goalName;
            return goal.substr(0, 1);
        }
    };
}
