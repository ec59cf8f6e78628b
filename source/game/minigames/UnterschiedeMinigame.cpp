/*
 * Runs a find-the-differences picture from pairs of window names. Loading stores the names and
 * asks for clicks on both windows of each pair; starting turns the names into window pointers in
 * openPairs. A click takes its pair out of that list, blends both windows, plays the effects and
 * refreshes the counter. The list is thus the only record of progress, and the click that empties
 * it ends the game with success.
 */
#include "game/minigames/UnterschiedeMinigame.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/minigames/MinigameWindows.h"
#include "game/misc/particles/PartikelToSpawn.h"

#include <algorithm>

namespace Minigames
{
    UnterschiedeMinigame::UnterschiedeMinigame(Minigamemanager& owner) : Minigame(owner)
    {
    }

    void UnterschiedeMinigame::loadGameParamsImpl(const Engine::XML::Node& params)
    {
        // One connection serves the whole picture: every pair adds its two windows to it, with one
        // place per window so that both lists stay equally long.
        WindowConnection connection;
        for (const Engine::XML::Node* element : params.GetChildren(L"PAIR", false))
        {
            std::vector<std::wstring> names;
            element->GetPropertyValues(names);
            // An element with fewer than two values adds neither a pair nor a window, so it
            // doesn't count in the counter's total either; values after the second are ignored.
            if (names.size() < 2)
                continue;
            pairs.emplace_back(names[0], names[1]);
            for (size_t side = 0; side < 2; ++side)
            {
                connection.windows.emplace_back(names[side], Engine::GUIDrawStep::POST_BACKGROUND);
                connection.places.push_back(Engine::XML::Location(*element));
            }
        }
        connection.events = ConnectTo::CLICK;
        windowConnections.push_back(std::move(connection));
        params.GetAttributeValue(blendGoal, L"BLEND_GOAL");
        params.GetAttributeValue(blendSpeed, L"BLEND_SPEED");
        params.GetAttributeValue(counterWindowName, L"GUI_COUNTER");
        params.GetAttributeValue(reverseCounter, L"REVERSE_COUNTER");
        params.GetAttributeValue(sound, L"SOUND");
    }

    void UnterschiedeMinigame::startImpl()
    {
        // The names in pairs outlive a game while openPairs is rebuilt here, so a new start begins
        // with no difference found.
        openPairs.clear();
        // A pair whose windows are not there is told by the connection of its names and is never
        // open: such a picture ends only by skip or cancel.
        if (gameWindow)
        {
            for (const auto& [a, b] : pairs)
            {
                std::shared_ptr<Engine::GUIWindow> windowA = SubWindow(gameWindow, a);
                std::shared_ptr<Engine::GUIWindow> windowB = SubWindow(gameWindow, b);
                if (windowA && windowB)
                    openPairs.emplace_back(std::move(windowA), std::move(windowB));
            }
        }
        if (guiWindow)
            counterWindow = SubWindow(guiWindow, counterWindowName);
        ShowCounter();
    }

    void UnterschiedeMinigame::endImpl()
    {
    }

    void UnterschiedeMinigame::onClickImpl(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration&)
    {
        const auto pair = std::find_if(openPairs.begin(), openPairs.end(), [&window](const auto& candidate) {
            return candidate.first.get() == &window || candidate.second.get() == &window;
        });
        // A window whose pair was already found is no longer in the list, so clicking it again
        // does nothing.
        if (pair == openPairs.end())
            return;
        // Taken out before anything is played: a sound or particle must not find it open again.
        const auto [windowA, windowB] = *pair;
        openPairs.erase(pair);
        BlendWindow(windowA, blendGoal, blendSpeed);
        BlendWindow(windowB, blendGoal, blendSpeed);
        for (const std::shared_ptr<Misc::PartikelToSpawn>& recipe : GetPartikelToSpawn(windowA->GetName()))
            recipe->SpawnInWindow(partikelManagers, true, windowA);
        for (const std::shared_ptr<Misc::PartikelToSpawn>& recipe : GetPartikelToSpawn(windowB->GetName()))
            recipe->SpawnInWindow(partikelManagers, true, windowB);
        for (const std::shared_ptr<SoundToPlay>& entry : GetSoundsToPlay(windowB->GetName()))
            entry->Play(0.0f);
        for (const std::shared_ptr<SoundToPlay>& entry : GetSoundsToPlay(sound))
            entry->Play(0.0f);
        ShowCounter();
        if (!openPairs.empty())
            return;
        // Set before finish(), so that the outcome is already in place when the game ends.
        result = GameResult::SUCCESS;
        finish();
    }

    void UnterschiedeMinigame::ShowCounter()
    {
        if (!counterWindow)
            return;
        const size_t total = pairs.size();
        const size_t open = openPairs.size();
        std::wstring shown;
        // With five pairs and two found, three are open: the text gets (3, 5), or (2, 5) when
        // reversed.
        counterWindow->GetTextObject().FormatText(shown, reverseCounter ? total - open : open, total);
    }
}
