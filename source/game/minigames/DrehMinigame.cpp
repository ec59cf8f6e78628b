/*
 * Loads, starts and judges a puzzle of clickable parts. loadGameParamsImpl builds the parts and
 * registers their windows for clicks, and startImpl gives each a random start state. A click is
 * offered to the parts in turn until one accepts it and changes its state, which sets off that
 * state's particles and the part's sound. CheckProgress closes both the start and every accepted
 * click: it recounts the finished parts, refreshes the counters and ends the game once none is
 * left.
 */
#include "game/minigames/DrehMinigame.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/math/Randomizer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/minigames/MinigameLog.h"
#include "game/minigames/MinigameWindows.h"
#include "game/misc/particles/PartikelToSpawn.h"

#include <algorithm>

namespace Minigames
{
    // ---- parts ----

    DrehMinigame::DrehObjects::DrehObjects(const Engine::XML::Node& node) : Engine::NamedObject(node)
    {
        windowName = GetName();
        node.GetAttributeValue(goalState, L"GOAL");
        node.GetAttributeValue(windowName, L"GUI_GOAL");
        node.GetAttributeValue(wrapAround, L"MODULO");
        node.GetAttributeValue(stepBack, L"RIGHT_CLICK_UNDO");
        node.GetAttributeValue(clickSound, L"SOUND_ON_CLICK");
        if (const Engine::XML::Node* list = node.FindChild(L"GOALS_TO_FIND"))
        {
            // The default pair goes as soon as a list exists, so an empty list leaves no states
            // and the part is refused.
            states.clear();
            list->GetPropertyValues(states);
        }
        // With one state equal to the goal no start state could ever be drawn.
        if (!IsUsable())
            MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                L"Minigames::DrehMinigame::DrehObjects", L" part \"", GetName(), L"\" refused: ",
                                states.size(), L" states in GOALS_TO_FIND, two are needed",
                                Engine::XML::Location(node));
        else if (goalState >= states.size())
            MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                L"Minigames::DrehMinigame::DrehObjects", L" part \"", GetName(), L"\": GOAL ",
                                goalState, L" is not one of its ", states.size(),
                                L" states; the picture can only be skipped or given up", Engine::XML::Location(node));
    }

    void DrehMinigame::DrehObjects::Start(const std::shared_ptr<Engine::GUIWindow>& game,
                                          const std::shared_ptr<Engine::GUIWindow>&)
    {
        const uint32_t n = static_cast<uint32_t>(states.size());
        uint32_t drawn = 0;
        // Redraws until the goal is missed: with three states and goal 1, only 0 or 2 remain. The
        // n >= 2 test ends the loop where the goal could be the only draw.
        do
            drawn = MinigameRandom().GetUInt(0, n);
        while (drawn == goalState && n >= 2);
        currentState = static_cast<int32_t>(drawn);
        if (game)
            window = SubWindow(game, windowName);
        if (window && drawn < n)
            BlendWindow(window, states[drawn], 0.0f);
    }

    bool DrehMinigame::DrehObjects::OnClick(Engine::GUIWindow& clicked, const bool& back)
    {
        // Windows are matched by address, so a part without a window never takes a click.
        if (window.get() != &clicked || states.empty())
            return false;
        // The result indexes states unchecked, so it must stay between 0 and size - 1. The click
        // counts as taken even if the state comes back unchanged.
        currentState = StepState(currentState, static_cast<int32_t>(states.size()), back, stepBack, wrapAround);
        BlendWindow(window, states[static_cast<size_t>(currentState)], 1.0f);
        return true;
    }

    std::wstring DrehMinigame::DrehObjects::GetStateName() const
    {
        // A negative state becomes a huge size_t, fails the range test and leaves nothing after
        // the underscore. A part named wheel in state 1 of the default pair gives wheel_ANI_AUS.
        const size_t at = static_cast<size_t>(currentState);
        return GetName() + L"_" + (at < states.size() ? states[at] : std::wstring());
    }

    // ---- the kind ----

    DrehMinigame::DrehMinigame(Minigamemanager& owner) : Minigame(owner)
    {
    }

    void DrehMinigame::loadGameParamsImpl(const Engine::XML::Node& params)
    {
        for (const Engine::XML::Node* element : params.GetChildren(L"DREH_OBJECT", false))
        {
            auto part = std::make_shared<DrehObjects>(*element);
            // Skipped before its window is registered, so a refused part neither takes clicks nor
            // counts towards the win.
            if (!part->IsUsable())
                continue;
            WindowConnection connection;
            connection.windows.emplace_back(part->windowName, Engine::GUIDrawStep::POST_BACKGROUND);
            connection.places.push_back(Engine::XML::Location(*element));
            connection.events = ConnectTo::CLICK;
            windowConnections.push_back(std::move(connection));
            parts.push_back(std::move(part));
        }
        if (const Engine::XML::Node* list = params.FindChild(L"DONE_COUNT"))
            list->GetPropertyValues(doneCounters);
        if (const Engine::XML::Node* list = params.FindChild(L"TODO_COUNT"))
            list->GetPropertyValues(todoCounters);
    }

    void DrehMinigame::startImpl()
    {
        for (const std::shared_ptr<DrehObjects>& part : parts)
            part->Start(gameWindow, guiWindow);
        // Start avoids the goal, so this normally only sets the counters. With no parts the win
        // test already holds and the game ends here.
        CheckProgress();
    }

    void DrehMinigame::endImpl()
    {
    }

    void DrehMinigame::onClickImpl(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action)
    {
        const bool back = action == Engine::CursorAction::ACTION2;
        // The search itself does the work: OnClick moves the part that accepts, and find_if stops
        // there, so of two parts on one window only the first moves.
        const auto handler = std::find_if(parts.begin(), parts.end(),
                                          [&window, back](const auto& part) { return part->OnClick(window, back); });
        if (handler == parts.end())
            return;
        const DrehObjects& part = **handler;
        const std::shared_ptr<Engine::GUIWindow> shared = part.window;
        // The name is read after the step, so these are the recipes of the state just reached.
        for (const std::shared_ptr<Misc::PartikelToSpawn>& recipe : GetPartikelToSpawn(part.GetStateName()))
            recipe->SpawnInWindow(partikelManagers, true, shared);
        for (const std::shared_ptr<SoundToPlay>& entry : GetSoundsToPlay(part.clickSound))
            entry->Play(0.0f);
        CheckProgress();
    }

    void DrehMinigame::CheckProgress()
    {
        // Counted afresh each time, since a later click can turn a part away from its goal. With
        // three parts and two at their goal the counters get 2 and 1, and the game goes on.
        const size_t done = static_cast<size_t>(
            std::count_if(parts.begin(), parts.end(), [](const auto& part) { return part->IsDone(); }));
        for (const std::wstring& name : doneCounters)
            for (const std::shared_ptr<UserCounter>& counter : GetUserCounters(name))
                counter->SetValue(static_cast<float>(done));
        for (const std::wstring& name : todoCounters)
            for (const std::shared_ptr<UserCounter>& counter : GetUserCounters(name))
                counter->SetValue(static_cast<float>(parts.size() - done));
        if (done < parts.size())
            return;
        result = GameResult::SUCCESS;
        finish();
    }
}
