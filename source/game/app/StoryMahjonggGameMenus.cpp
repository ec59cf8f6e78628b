/*
 * Turns menu events, dialog steps, screen changes and map clicks into actions on the running game.
 * onMenuAction reacts to thrown events, onDialogResult may veto a step by clearing its allowed
 * flag, onMenuChanged fills a screen as it comes, and onMapItemClicked starts a story level. They
 * share levelEntry, runningLevel, freePlay and resultPending, which together tell a story level
 * from free play and an ended level from one that was left. Stars still pending are committed
 * before the story moves on or the player leaves for the main menu.
 */
#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/InputStates.h"
#include "engine/text/TextManager.h"
#include "game/app/GameMenus.h"
#include "game/mahjongg/MahjonggEnums.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/menues/MenuManager.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelToSpawn.h"
#include "game/misc/profile/Category.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Map.h"
#include "game/misc/progress/Unlock.h"

#include <cmath>

// The game object's answers to the menus: the events their actions throw, the checks that may veto
// a step, what a screen needs when it comes, and the chapter map's clicks.
namespace Mahjongg
{
    namespace
    {
        const wchar_t* const kGameChoiceMenu = L"SPIELAUSWAHL";
        const wchar_t* const kMenusFreePlayMenu = L"FREIESSPIEL";
        const wchar_t* const kMenusMainMenu = L"HAUPTMENU";
        const wchar_t* const kProfilMenu = L"PROFIL";
        const wchar_t* const kCreateProfilMenu = L"PROFILANLEGEN";
        // Placeholder name a new player carries until createProfil turns the temporary profile
        // into a real one.
        const wchar_t* const kTemporaryProfil = L"TEMPORARY";
        const wchar_t* const kNameInput = L"NP_NAMENSEINGABE";
        // A map item's state from which its level can be played: 0 hidden, 1 locked.
        constexpr unsigned long kPlayableMapState = 2;

        Engine::TextManager* Texts()
        {
            return Engine::MyEngine::GetInstance()->GetTextManager();
        }
    }

    // Does nothing while gameMenus is unset, so the handlers call it without a check of their own.
    void StoryMahjonggGame::switchMenu(const std::wstring& menu)
    {
        if (gameMenus)
            gameMenus->GetManager()->SetActiveMenu(menu, -1.0);
    }

    int32_t StoryMahjonggGame::onMenuAction(const std::wstring& event)
    {
        // The event name is built from the type's own string, so a further type becomes startable
        // by joining this list. The type goes into freeLevelType first because startFreeLevelType
        // takes no argument.
        for (const LevelType::Enumeration type : {LevelType::NORMAL, LevelType::DRAGON, LevelType::PHARAO})
            if (event == L"START_" + LevelType::ToString(type))
            {
                freeLevelType = static_cast<int>(type);
                startFreeLevelType();
                return 0;
            }
        if (event == L"START_FREE_GAME")
        {
            const std::shared_ptr<MahjonggLevelCategories> chosen = GetChosenFreeLevel();
            // A level still locked does not start.
            if (chosen && chosen->IsUnlocked())
                startFreeLevel(chosen);
        }
        else if (event == L"AUSWERTUNG_CLOSE")
        {
            // The result counts as a story result only when free play is off and the running level
            // is the story entry itself; in all other cases the screen is just closed.
            if (freePlay || !levelEntry || runningLevel != levelEntry)
                CloseResultScreen();
            else
                closeStoryResult();
        }
        else if (event == L"START_MENU_END")
        {
            // An active player goes straight to the main menu, known players without an active one
            // get the list, and with no players at all one must be created. firstProfile then
            // tells createProfil to carry on to the main menu.
            if (profilManager && profilManager->GetActiveProfil())
                switchMenu(kMenusMainMenu);
            else if (profilManager && !profilManager->GetProfils().empty())
                switchMenu(kProfilMenu);
            else
            {
                fillProfilePanel();
                firstProfile = true;
                switchMenu(kCreateProfilMenu);
            }
        }
        else if (event == L"DELETE_ACTIVE_PROFIL")
        {
            if (profilManager && profilManager->GetActiveProfil())
                profilManager->DeleteProfil(profilManager->GetActiveProfil());
            fillProfilePanel();
        }
        else if (event == L"CHANGE_VIEW")
            turnView(45.0f);
        else if (event == L"CHANGE_VIEW_CCW")
            turnView(-45.0f);
        else if (event == L"USE_RESOLUTION" || event == L"RESET_RESOLUTION")
            endDisplayModeConfirmation(event == L"USE_RESOLUTION");
        else if (event == L"EXIT")
            Engine::MyEngine::GetInstance()->Stop(0);
        return 0;
    }

    // Three ways out: no pending result leads to the map, a result with zero stars starts the same
    // level again, and a result with stars moves on to the next level.
    void StoryMahjonggGame::closeStoryResult()
    {
        // A copy of the pointer keeps the entry alive and unchanged here, whatever the calls below
        // do to the member.
        const std::shared_ptr<MahjonggLevelCategories> entry = levelEntry;
        // Left before its end (Escape on its goals, the pause's "Leave level"), the level was
        // neither won nor lost: the player goes back to the map, as from a finished chapter.
        if (!resultPending)
        {
            leaveEndedLevel();
            switchMenu(kGameChoiceMenu);
            return;
        }
        if (starsEarned == 0)
        {
            startLevel(entry);
            return;
        }
        commitPendingMapStars();
        std::shared_ptr<MahjonggLevelCategories> next;
        // The next level is searched in the chapter the entry names for it, which need not be its
        // own. An empty name or a failed lookup leaves next null, and the code falls through to
        // the map.
        if (!entry->GetNextLevel().empty())
            if (const std::shared_ptr<Misc::Category> tree = GetStoryLevels(entry->GetNextChapter()))
                if (const std::shared_ptr<Misc::Category> found = tree->FindCategory(entry->GetNextLevel(), true))
                    next = found->GetItem<MahjonggLevelCategories>();
        // The return value matters: a level that refuses to start must not end the method here, or
        // the player would miss the way back to the map.
        if (next && startLevel(next))
        {
            if (partikelManager)
                if (const std::shared_ptr<Misc::PartikelToSpawn> intro =
                        partikelManager->GetPartikelToSpawn(L"MAHJONGG_INTRO"))
                    intro->Spawn({partikelManager.get()}, true);
            return;
        }
        // The chapter's last level, or a next one that cannot start: back to the chapter map, with
        // the ended level's board gone.
        leaveEndedLevel();
        switchMenu(kGameChoiceMenu);
    }

    // Rotates each camera's shift direction by the given angle, starting from that camera's own
    // direction. From (1, 0), 45 degrees gives about (0.71, 0.71), which is then scaled by
    // kViewDistance; eight such turns come full circle.
    void StoryMahjonggGame::turnView(const float degrees)
    {
        BaseLevel* const level = runningBoard();
        if (!level)
            return;
        const float angle = degrees * 3.14159265358979f / 180.0f;
        for (const std::shared_ptr<CameraGUISlot>& camera : level->GetCameras())
        {
            if (!camera)
                continue;
            CameraGUISlot::Vector d;
            camera->GetShiftDirection(d, true);
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
            // A camera without a shift has no direction to turn, and dividing by its zero length
            // would spoil the vector, so it starts from the x axis.
            if (length == 0.0f)
                d = CameraGUISlot::Vector(1.0f, 0.0f);
            else
                d /= length;
            const CameraGUISlot::Vector turned(d[0] * std::cos(angle) - d[1] * std::sin(angle),
                                               d[0] * std::sin(angle) + d[1] * std::cos(angle));
            // Since the direction was brought to length one, the shift always ends up
            // kViewDistance long, and repeated turns don't make it grow or shrink.
            camera->SetShiftDirection(turned * kViewDistance, kViewTurnSeconds);
        }
    }

    // Numbers the name from the count of profiles plus one and counts on while the name is taken.
    // With two profiles it tries 3 first, and 4 if a deletion left a player already holding 3. The
    // PLAYERNAME text has to contain the number, because the loop ends only when a different name
    // comes out.
    std::wstring StoryMahjonggGame::DefaultProfilName() const
    {
        size_t k = profilManager ? profilManager->GetProfils().size() : 0;
        std::wstring name;
        do
        {
            ++k;
            Texts()->GetText(L"PLAYERNAME").Format(name, k);
        } while (profilManager && profilManager->Get(name));
        return name;
    }

    // allowed comes in with the caller's answer and is changed only by the branches that have an
    // opinion; an unknown name leaves it as it was.
    int32_t StoryMahjonggGame::onDialogResult(const std::wstring& name, bool& allowed)
    {
        if (name == L"EXIT_ACTUAL_GAME")
        {
            commitPendingMapStars();
            // A level left for the main menu does not wait behind it.
            if (runningLevel)
                leaveEndedLevel();
        }
        else if (name == L"TO_CREATE_NEW_PROFIL")
        {
            // The limit is exclusive: with a maximum of five, four existing profiles still allow a
            // new one and five do not.
            allowed = !profilManager || profilManager->GetProfils().size() < profilManager->GetMaxProfils();
            if (!allowed)
                switchMenu(L"ERROR_NO_PROFILES_LEFT");
        }
        else if (name == L"PROFIL_BACK_TO_MAINMENU")
        {
            // Leaving the player list needs an active player, so here a missing manager refuses
            // the step.
            allowed = profilManager && profilManager->GetActiveProfil();
            if (!allowed)
                switchMenu(L"ERROR_CHOOSE_PROFILE");
        }
        else if (name == L"CREATE_NEW_PROFIL_CANCELED")
        {
            if (profilManager)
                profilManager->RemoveTemporaryProfil();
            // Cleared so that a player created later doesn't take the first player's route to the
            // main menu.
            firstProfile = false;
        }
        else if (name == L"CREATE_NEW_PROFIL")
            createProfil(allowed);
        else if (name == L"RESTART")
        {
            // The outcome of the start becomes the answer, so a level that can't start again also
            // refuses the step. With no level running, allowed stays untouched.
            if (levelEntry && levelEntry == runningLevel && !freePlay)
                allowed = startLevel(levelEntry);
            else if (runningLevel && freePlay)
                allowed = startFreeLevel(runningLevel);
        }
        else if (name == L"GOTO_PAUSE")
        {
            // A pause makes sense only over a board still in play, not over a finished one or one
            // whose result is pending.
            BaseLevel* const level = runningBoard();
            if (!level || level->IsFinished() || resultPending)
                allowed = false;
        }
        // An ended level's result is on its way: leaving now would close it as if it had been
        // seen (replaying a lost story level, or starting the next one).
        else if (name == L"LEVEL_BACK")
            allowed = !resultPending;
        else if (name == L"APPLY_OPTIONS")
            applyOptions(allowed);
        else if (name == L"ZIELE_SHOWN")
        {
            if (unlockManager)
                unlockManager->SetUnlocked(L"ZIELE_SHOWN", true, true, false);
        }
        return 0;
    }

    // Settles the name first, then turns the temporary profile into a real one under it. A taken
    // name is refused before anything is made, so the temporary profile survives for another try.
    void StoryMahjonggGame::createProfil(bool& allowed)
    {
        const std::shared_ptr<Engine::GUIWindow> input = FindWindow(kNameInput);
        if (!input || !profilManager)
            return;
        std::wstring name;
        input->GetText(name);
        // The preset is read through the field's own text id, so an untouched field is recognised
        // by its current text and treated like an empty one.
        const std::wstring preset = Texts()->GetText(input->GetTextObject().GetTextId()).GetString();
        if (name.empty() || name == preset)
            name = DefaultProfilName();
        else if (profilManager->Get(name))
        {
            allowed = false;
            switchMenu(L"ERROR_PROFIL_EXISTS");
            return;
        }
        // onMenuChanged normally made the temporary profile already; this covers the case where
        // none is there to convert.
        if (!profilManager->GetTemporaryProfil())
            profilManager->SetTemporaryProfil(std::make_shared<Misc::BaseProfil>(kTemporaryProfil));
        profilManager->MakeTemporaryToProfil(name, true);
        if (firstProfile)
        {
            // The first player goes on to the main menu, with the player list one step back.
            allowed = false;
            // The step is vetoed although the profile has been made, because the two switches
            // below choose the menus themselves.
            firstProfile = false;
            switchMenu(kProfilMenu);
            switchMenu(kMenusMainMenu);
        }
    }

    // Prepares a screen according to the menu that has just come; the names differ, so at most one
    // case applies per call.
    int32_t StoryMahjonggGame::onMenuChanged(const std::wstring& newMenu, const std::wstring& oldMenu)
    {
        // Back from a refused name the temporary player is still there.
        if (newMenu == kCreateProfilMenu && profilManager && !profilManager->GetTemporaryProfil())
            profilManager->SetTemporaryProfil(std::make_shared<Misc::BaseProfil>(kTemporaryProfil));
        if (newMenu == kProfilMenu)
            fillProfilePanel();
        if (newMenu == L"OPTIONEN")
            fillOptionChoices();
        if (newMenu == L"VORSCHAU")
            showCurrentStonesPreview();
        // Only the way in from the main menu starts a free level; returning from another screen
        // leaves the current state alone.
        if (newMenu == kMenusFreePlayMenu && oldMenu == kMenusMainMenu)
            startFreeLevelType();
        return 0;
    }

    // In debug mode a held key turns the click into a cheat and no level is started by the normal
    // route. Otherwise the click starts the level if its state allows it.
    int32_t StoryMahjonggGame::onMapItemClicked(Misc::MapItem<6>& item)
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        const Engine::KeyState* const keys = engine->GetKeyState();
        // Held, not pressed: a key counts as pressed only in the input step it went down in.
        const auto held = [keys](const Engine::VirtualKeyCode::Enumeration key) {
            return keys && keys->AreKeysDown({key}, false);
        };
        if (engine->IsDebugMode() && (held(Engine::VirtualKeyCode::VKC_SHIFT) || held(Engine::VirtualKeyCode::VKC_G) ||
                                      held(Engine::VirtualKeyCode::VKC_S) || held(Engine::VirtualKeyCode::VKC_B) ||
                                      held(Engine::VirtualKeyCode::VKC_CONTROL)))
        {
            // The developer's stars: gold, silver, bronze, or all three in turn; Ctrl evaluates the chapter.
            if (held(Engine::VirtualKeyCode::VKC_G))
                item.ChangeUnlock(5);
            // These checks don't exclude each other: with G and B held, the item gets state 5 and
            // then 3.
            if (held(Engine::VirtualKeyCode::VKC_S))
                item.ChangeUnlock(4);
            if (held(Engine::VirtualKeyCode::VKC_B))
                item.ChangeUnlock(3);
            if (held(Engine::VirtualKeyCode::VKC_SHIFT))
                for (const unsigned long state : {5ul, 4ul, 3ul})
                    item.ChangeUnlock(state);
            if (held(Engine::VirtualKeyCode::VKC_CONTROL) && !item.GetCategories().empty())
                showChapterEvaluation(item.GetCategories().front());
            // What the new stars made waiting comes at once.
            startWaitingPlay();
            return 0;
        }
        // A level still locked (or never evaluated) stays on the map.
        if (item.GetCategories().empty() || item.GetState() < kPlayableMapState ||
            item.GetState() == Misc::MapItem<6>::kNoState)
            return 0;
        // The item's first category names the chapter and the item's own name the level within it.
        // If either lookup fails, the click has no effect.
        const std::shared_ptr<Misc::Category> tree = GetStoryLevels(item.GetCategories().front()->GetName());
        const std::shared_ptr<Misc::Category> found = tree ? tree->FindCategory(item.GetName(), true) : nullptr;
        if (found)
            startLevel(found->GetItem<MahjonggLevelCategories>());
        return 0;
    }
}
