#include "game/app/StoryMahjonggGame.h"

#include "engine/gui/controls/GUIPanel.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/app/ShellWindows.h"
#include "game/mahjongg/select/Stones.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/Minigamemanager.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelToSpawn.h"
#include "game/misc/progress/Map.h"
#include "game/misc/progress/Unlock.h"
#include "game/stories/StoryManager.h"

#include <algorithm>

// The game object's part for the way to the chapter map: what comes before the map (a finished
// chapter's evaluation, a waiting story or minigame), where the map opens, the closing fireworks,
// the dimmed screen without focus, and the tile set the story's progress brings.
namespace Mahjongg
{
    namespace
    {
        const wchar_t* const kMapMenu = L"SPIELAUSWAHL";
        const wchar_t* const kPlayMenu = L"INGAME";
        const wchar_t* const kFireworks = L"OUTRO_FIREWORKS";
        const wchar_t* const kOutroFlag = L"OUTRO";
        const wchar_t* const kFireworksDoneFlag = L"OUTRO_FIREWORKS_DONE";
        // A map item's states: 2 playable without stars, 3 to 5 by its stars.
        constexpr unsigned long kFirstMinimapState = 2;
        constexpr unsigned long kLastMinimapState = 5;
    }

    int32_t StoryMahjonggGame::onMenuChanging(const std::wstring& newMenu, const std::wstring& oldMenu, bool& allow)
    {
        const bool toMap = newMenu == kMapMenu;
        // A finished chapter shows its evaluation once per player, one chapter per switch; the
        // evaluation's own switch runs once this one is refused.
        if (toMap && chapterMap && unlockManager)
            for (const std::shared_ptr<Misc::MapCategorie<6>>& chapter : chapterMap->GetCategoriesSorted())
            {
                const std::wstring& name = chapter->GetName();
                if (!unlockManager->IsUnlocked(name + L"_FINISHED") ||
                    unlockManager->IsUnlocked(name + L"_AUSWERTUNG_SHOWN"))
                    continue;
                unlockManager->SetUnlocked(name + L"_AUSWERTUNG_SHOWN", true, false, false);
                allow = false;
                showChapterEvaluation(chapter);
                // From one evaluation to the next the screen stays and does not activate again:
                // the new stars fly in at once.
                if (oldMenu == kChapterEvaluationMenu)
                    showChapterStars();
                return 0;
            }
        // Free play is never interrupted by the story.
        if ((toMap || (newMenu == kPlayMenu && !freePlay)) && startWaitingPlay())
        {
            allow = false;
            return 0;
        }
        if (toMap)
            scrollMinimap();
        if (toMap && pendingParticle)
        {
            // The fireworks end with the next visit of the map: nothing new is spawned.
            pendingParticle->Spawn({partikelManager.get()}, false);
            pendingParticle.reset();
        }
        return 0;
    }

    bool StoryMahjonggGame::startWaitingPlay()
    {
        // A waiting story goes before a waiting minigame.
        if (storyManager && storyManager->StartNextStory())
            return true;
        if (!GetMinigameManager() || minigameManager->GetCurrent() || minigameManager->GetQueue().empty())
            return false;
        return minigameManager->StartMinigame(minigameManager->GetQueue().front()->GetName());
    }

    void StoryMahjonggGame::scrollMinimap()
    {
        if (!chapterMap)
            return;
        const std::vector<std::shared_ptr<Misc::MapItem<6>>> items = chapterMap->GetItemsSorted();
        // The first level without stars, or, once every level has some, the first with the fewest.
        for (unsigned long most = kFirstMinimapState; most <= kLastMinimapState; ++most)
            for (const std::shared_ptr<Misc::MapItem<6>>& item : items)
                if (item && item->GetState() <= most && item->GetGUIWindow())
                {
                    if (const auto panel = std::dynamic_pointer_cast<Engine::GUIPanel>(FindWindow(kMinimapPanel)))
                    {
                        panel->ScrollWindowTo(item->GetGUIWindow(), cml::vector2f(0.5f, 0.5f));
                        keepMinimapFilled(*panel);
                    }
                    return;
                }
    }

    // A lantern near the map's edge cannot stand in the middle without showing the empty plate
    // beside the map: the map stops at its edge, and a direction the map fills keeps it centred.
    void StoryMahjonggGame::keepMinimapFilled(Engine::GUIPanel& panel)
    {
        const std::shared_ptr<Engine::GUIWindow> content = panel.GetContentWindow();
        Engine::RECTANGLE<float> items;
        if (!content || !panel.GetItemsRect(items))
            return;
        const Engine::RECTANGLE<float> view = content->GetQuad().GetBoundingRect();
        const auto fraction = [](const float& itemsSize, const float& viewSize, const float& scrolled) {
            return itemsSize <= viewSize ? 0.5f : std::clamp(scrolled, 0.0f, 1.0f);
        };
        const float h = fraction(items.right - items.left, view.right - view.left, panel.GetHorizontalFraction());
        const float v = fraction(items.bottom - items.top, view.bottom - view.top, panel.GetVerticalFraction());
        if (h != panel.GetHorizontalFraction() || v != panel.GetVerticalFraction())
            panel.ScrollTo(h, v);
    }

    void StoryMahjonggGame::startOutroFireworks()
    {
        if (!unlockManager || !unlockManager->IsUnlocked(kOutroFlag) || unlockManager->IsUnlocked(kFireworksDoneFlag))
            return;
        unlockManager->SetUnlocked(kFireworksDoneFlag, true, false, false);
        pendingParticle = partikelManager ? partikelManager->GetPartikelToSpawn(kFireworks) : nullptr;
        if (pendingParticle)
            pendingParticle->Spawn({partikelManager.get()}, true);
    }

    int32_t StoryMahjonggGame::onFocusChanged(const bool& hasFocus)
    {
        // Only the screen's look changes: the game goes on running behind the dimmed window.
        ShellWindows::Blend(FindWindow(kFocusWindow), hasFocus ? L"ANI_HASFOCUS" : L"ANI_NOFOCUS");
        return 0;
    }

    int32_t StoryMahjonggGame::onUnlockChanged(Misc::Unlock&, const bool&)
    {
        // The values a player's profile brings back are not progress made now.
        if (!unlockManager || unlockManager->IsReadingProfil() || !stonesManager)
            return 0;
        for (const GameStyle::StoneSetRule& rule : gameStyle.stoneSetRules)
        {
            const std::wstring flag = rule.StoneSet + L"_UNLOCKED_AND_SET";
            if (unlockManager->IsUnlocked(flag) || stonesManager->GetValueName() == rule.StoneSet ||
                !unlockManager->CheckNeededUnlocks(rule.NeededUnlocks))
                continue;
            stonesManager->SetValueByName(rule.StoneSet);
            unlockManager->SetUnlocked(flag, true, false, false);
        }
        return 0;
    }
}
