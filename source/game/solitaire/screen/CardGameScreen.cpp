/*
 * Runs card games on the table menu: it gathers the playable games from XML files, lets the player
 * pick one, deals it, passes it mouse input and frame time, and shows its points, moves, combo,
 * goals and end. Menu events come in through onMenuEvent and lead either to start or to an action
 * of the running game. start builds a game, drops the one before, deals, and only then connects to
 * the new game's signals; their slots write to the side panel. The running game is one set of
 * members (manager, drawer, camera, goals, statistik, stars) that dealOnTable fills and dropGame
 * clears together. The end of a game is kept in endToShow until the table menu has finished
 * appearing.
 */
#include "game/solitaire/screen/CardGameScreen.h"
#include "game/solitaire/table/Kartenset.h"

#include "engine/engine/app/CommandLine.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/input/IInput.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/Drawer.h"
#include "game/solitaire/game/FlyAnimation.h"
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/goals/SolitaireLevelGoal.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "platform/win32/system/Clock.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cwchar>
#include <iterator>

namespace Solitaire
{
    namespace
    {
        // The largest signed 32-bit value, used for the slots on the menus, the engine update, the
        // chooser and the table window. The slots on the game's own signals are connected without
        // it.
        constexpr uint32_t kSlotPriority = 0x7FFFFFFF;

        // Shares its order with kBonusEvents and with the statistics names: SHUFFLE has index 2,
        // so it is started by the third event and counted as "BONUS_3". Reordering one without the
        // others would count the wrong bonus.
        constexpr ClickMode::Enumeration kBonusModes[4] = {ClickMode::AUFDECKEN, ClickMode::REMOVE, ClickMode::SHUFFLE,
                                                           ClickMode::ADD_CARDS};

        // The index counts from 0 and the name from 1. A SolitaireLevelBonusUse goal judges the
        // use of bonuses from the statistics, so a use that is not counted here does not reach it.
        // Without statistics nothing is counted.
        void countBonus(const Kartenmanager& game, const size_t index)
        {
            if (game.statistik)
                game.statistik->ChangeValue(L"BONUS_" + std::to_wstring(index + 1), 1.0,
                                            Misc::StatistikChangeType::INCREMENT, true, true);
        }

        // The table's flights, points relative to the table window: x, y, rotation, scale.
        struct FlightPathText
        {
            float speed;
            float spread;
            // The table spans 0 to 1 in both directions, and points may lie outside it: y = -0.6
            // is above the window's top edge, y = 1.7 below its bottom edge.
            std::vector<std::array<float, 4>> points;
        };
        // The plain data of one flight, from which RegisterFlyAnimations builds a FlyAnimation.
        struct FlightText
        {
            // The key the flight is registered under; whoever plays it must use the same spelling.
            const wchar_t* name;
            bool parallel;
            // Below 0 the cards fly off the table.
            float layoutSpeed;
            // AnordnungUse bits, handed unchanged to every path of the flight.
            int use;
            // A path without points is left out when the flight is registered.
            std::vector<FlightPathText> paths;
        };
        // For flights whose points also carry a rotation. A flight with USE_POS alone, such as
        // SHUFFLE_FLIGHT, has 0 as the rotation of all its points.
        constexpr int kTurning = AnordnungUse::USE_POS | AnordnungUse::USE_ROT | AnordnungUse::ADD_ROT;
        const FlightText kFlights[] = {
            // Two streams rising from the lower corners, turning, out over the top of the window.
            {L"KARTEN_FLY_STAR3",
             true,
             -1.0f,
             kTurning,
             {{0.6f,
               2.5f,
               {{0.1f, 0.9f, 0.0f, 1.0f},
                {0.2f, 0.5f, 180.0f, 1.0f},
                {0.35f, 0.2f, 360.0f, 1.0f},
                {0.45f, -0.6f, 540.0f, 1.0f}}},
              {0.6f,
               2.5f,
               {{0.9f, 0.9f, 0.0f, 1.0f},
                {0.8f, 0.5f, -180.0f, 1.0f},
                {0.65f, 0.2f, -360.0f, 1.0f},
                {0.55f, -0.6f, -540.0f, 1.0f}}}}},
            // Slower, sinking out at the bottom.
            {L"KARTEN_FLY_LOSE",
             false,
             -1.0f,
             kTurning,
             {{0.35f, 3.0f, {{0.5f, 0.5f, 0.0f, 1.0f}, {0.4f, 0.9f, 90.0f, 1.0f}, {0.5f, 1.7f, 180.0f, 1.0f}}}}},
            // Round the table's centre and back into the pile.
            {L"SHUFFLE_FLIGHT",
             false,
             2.0f,
             AnordnungUse::USE_POS,
             {{1.2f,
               0.8f,
               {{0.5f, 0.3f, 0.0f, 1.0f},
                {0.7f, 0.5f, 0.0f, 1.0f},
                {0.5f, 0.7f, 0.0f, 1.0f},
                {0.3f, 0.5f, 0.0f, 1.0f},
                {0.5f, 0.3f, 0.0f, 1.0f}}}}},
        };

        // The result stays empty when there is no GUI system, so callers test it before use. The
        // window is looked up anew at each call, which lets the panel's windows be absent without
        // stopping the game.
        std::shared_ptr<Engine::GUIWindow> window(const std::wstring& path)
        {
            std::shared_ptr<Engine::GUIWindow> found;
            if (Engine::GUISystem* gui = Engine::MyEngine::GetInstance()->GetGUISystem())
                gui->GetWindow(found, path);
            return found;
        }
    }

    // The chooser is looked up only here. If it is not there yet, the member stays empty and
    // rebuildChooser does nothing for the life of this screen, though Choose and StartChosen still
    // work on the entries.
    CardGameScreen::CardGameScreen(std::shared_ptr<Menues::MenuManager> menus, std::wstring commandLine)
        : menus(std::move(menus)), commandLine(std::move(commandLine))
    {
        if (this->menus)
        {
            this->menus->MenuEvent.connect(this, &CardGameScreen::onMenuEvent, kSlotPriority);
            this->menus->ActiveMenuChanged.connect(this, &CardGameScreen::onActiveMenuChanged, kSlotPriority);
        }
        Engine::MyEngine::GetInstance()->updateSignal.connect(this, &CardGameScreen::onUpdate, kSlotPriority);
        RegisterFlyAnimations();
        chooser = std::dynamic_pointer_cast<Engine::GUIChoosePanel>(window(kChooser));
        if (chooser)
            chooser->Selected.connect(this, &CardGameScreen::onSelected, kSlotPriority);
    }

    CardGameScreen::~CardGameScreen()
    {
        // The game's piles listen to the style managers: the game goes first.
        dropGame();
        styles.clear();
    }

    // Appends to the entries already there, so several patterns can be loaded one after another;
    // each call sets the choice back to the first entry and rebuilds the chooser from the whole
    // list. Files that do not load are skipped.
    void CardGameScreen::LoadGames(const std::wstring& pattern)
    {
        for (const Engine::FileEntry& file : Engine::FileSystems::FindFiles(pattern, Engine::FileSearchFlags::DEFAULT))
        {
            Engine::XML::Node document;
            if (!document.Load(file, true))
                continue;
            for (const Engine::XML::Node* element : document.GetChildren(L"MINIGAME", false))
            {
                std::wstring type;
                if (!element->GetAttributeValue(type, L"TYPE") || type != L"SOLITAIRE")
                    continue;
                // A card game with a game window of its own is played on the minigame screen.
                if (element->GetAttribute(L"GAME_WINDOW"))
                    continue;
                Entry entry;
                element->GetAttributeValue(entry.name, L"NAME");
                // An element without GAME_PARAMS is still listed, with empty file names and no
                // params; dealOnTable then loads the goals from an empty node.
                if (const Engine::XML::Node* params = element->FindChild(L"GAME_PARAMS"))
                {
                    params->GetAttributeValue(entry.styleFile, L"STYLE_FILE");
                    params->GetAttributeValue(entry.levelFile, L"LEVEL_FILE");
                    params->GetAttributeValue(entry.rootWindow, L"ROOT_WINDOW");
                    // A copy, because the document and its nodes end with this pass of the loop
                    // while the entry lives on.
                    entry.params = std::make_shared<Engine::XML::Node>(*params);
                }
                entries.push_back(std::move(entry));
            }
        }
        chosen = 0;
        rebuildChooser();
    }

    // Takes the first entry with exactly that name. When none matches, the choice and the chooser
    // stay as they were.
    bool CardGameScreen::Choose(const std::wstring& name)
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
            {
                chosen = i;
                if (chooser)
                    chooser->SetIndex(static_cast<int32_t>(i), false);
                return true;
            }
        return false;
    }

    // Adds one item per entry in the same order, so that the index the panel reports in onSelected
    // is also the index into entries. Any other order would start the wrong game.
    void CardGameScreen::rebuildChooser()
    {
        if (!chooser)
            return;
        chooser->RemoveAllSubWindows(true);
        std::shared_ptr<Engine::GUIWindow> prefab;
        Engine::GUISystem* const gui = chooser->GetGUISystem();
        // Without the prefab the panel is left empty, as its old items are already gone.
        if (!gui || !gui->GetPrefab(prefab, kEntryPrefab))
            return;
        // New items are brought to the animation goal the panel itself has now, so that they match
        // it when the list is rebuilt while the panel is showing.
        const std::wstring look = chooser->GetCurrentGoalName();
        for (const Entry& entry : entries)
        {
            const std::shared_ptr<Engine::GUIWindow> item = Engine::GUIWindow::CloneShared(prefab, true);
            item->GetComponent<Engine::Name>()->SetName(entry.name);
            item->GetTextObject().SetTextId(entry.name, false);
            if (!look.empty())
            {
                Engine::GUIWindow::BlendToAnimGoalParams request(look, 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                                 false);
                item->BlendToAnimGoal(request);
            }
            chooser->AddSubWindow(item);
        }
        if (!entries.empty())
            chooser->SetIndex(static_cast<int32_t>(chosen), false);
    }

    // The index is checked against entries because it is later used to pick one; a selection
    // without a window or beyond the list leaves the choice alone.
    int32_t CardGameScreen::onSelected(Engine::GUIChoosePanel&, std::shared_ptr<Engine::GUIWindow>& shown,
                                       unsigned long index)
    {
        if (shown && index < entries.size())
            chosen = index;
        return 0;
    }

    // Loads each style file once and shares the result among all games that name it. A failure is
    // stored too, as an empty pointer: a second start with that file fails at once, without
    // reading or logging it again.
    std::shared_ptr<StyleManager> CardGameScreen::styleOf(const std::wstring& file)
    {
        const auto known = styles.find(file);
        if (known != styles.end())
            return known->second;
        Engine::XML::Node root;
        root.Load(file);
        auto loaded = std::make_shared<StyleManager>();
        loaded->Load(root);
        // The load of the XML file is not tested by itself; what counts is whether a card set came
        // out of it.
        if (!loaded->GetActualKartenset())
        {
            SolitaireLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Solitaire: ", file,
                                 L": the style file gives no card set, the game is not started");
            loaded.reset();
        }
        styles.emplace(file, loaded);
        return loaded;
    }

    // The number from the SOLITAIRE_GAME option is used at each start through here, so the same
    // deal comes back. The "new game" event calls start directly and is not bound to it.
    bool CardGameScreen::StartChosen()
    {
        const Engine::CommandLineTable options = Engine::SplitCommandLine(commandLine);
        const auto number = options.find(L"SOLITAIRE_GAME");
        return start(number != options.end() ? number->second : std::wstring());
    }

    // Returns a reference: with a game it points into the manager and ends with that game, so copy
    // it before starting or dropping one. The static empty string gives the case without a game
    // something lasting to refer to.
    const std::wstring& CardGameScreen::GetGameNumber() const
    {
        static const std::wstring none;
        return manager ? manager->spielNummer : none;
    }

    // Fails in two ways. Up to the check for piles the running game is untouched, so a bad style
    // or level file leaves the player where he was. After dropGame the old game is gone, and a
    // failed deal leaves no game at all.
    bool CardGameScreen::start(const std::wstring& number)
    {
        const Entry* const entry = GetChosen();
        if (!entry)
            return false;
        const std::shared_ptr<StyleManager> style = styleOf(entry->styleFile);
        if (!style)
            return false;
        Engine::XML::Node level;
        level.Load(entry->levelFile);
        // Built in a local pointer first; the member changes only once the level is known to have
        // piles.
        auto game = std::make_shared<Kartenmanager>(style);
        game->LoadLevel(level, L"");
        if (game->stapel.empty())
        {
            SolitaireLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Solitaire: ", entry->levelFile,
                                 L": the game has no pile, it is not started");
            return false;
        }
        SolitaireLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L0, L"Solitaire: ", entry->levelFile, L": ",
                             game->stapel.size(), L" piles, ", game->stapelVorlagen.size(), L" templates, game style ",
                             game->gameStyle ? game->gameStyle->GetName() : L"");
        // Must come before the member is replaced, since dropGame releases the drawer, the camera
        // and the kept images of the game that manager still holds.
        dropGame();
        manager = std::move(game);
        if (!dealOnTable(*entry, style, number))
        {
            dropGame();
            return false;
        }
        // Differs from a fresh total of 0, so that showValues writes the points of the new game
        // even when they are 0.
        shownPoints = -1.0f;
        if (const std::shared_ptr<Engine::GUIWindow> name = window(L"CARD_SIDE_PANEL|I_CARD_GAME"))
            name->GetTextObject().SetTextId(entry->name, false);
        showValues();
        // Comes after the game is set up. Entering the table menu does not drop a game, only
        // leaving it does; when "New game" is used on the table, the menu is already active and is
        // not set again.
        if (menus && menus->GetActiveMenuName() != kTableMenu)
            menus->SetActiveMenu(kTableMenu, -1.0);
        // Forgets an end of the previous game that was still waiting to be shown.
        endToShow = 0;
        manager->MoveCountChanged.connect(this, &CardGameScreen::onMoveCountChanged);
        manager->ComboChanged.connect(this, &CardGameScreen::onComboChanged);
        manager->ComboEnded.connect(this, &CardGameScreen::onComboEnded);
        if (manager->gameStyle)
        {
            // The game style may be the one an earlier game used, so an old connection is removed
            // first; otherwise one change would call the slot twice. The manager is new at every
            // start and needs no such step.
            manager->gameStyle->MultiplierChanged.disconnect(this);
            manager->gameStyle->MultiplierChanged.connect(this, &CardGameScreen::onMultiplierChanged);
            // The signal tells only changes, so the factor in force at the start is read here.
            comboFactor = manager->gameStyle->GetFactor();
        }
        comboLength = 0;
        showCombo();
        manager->GameEnded.connect(this, &CardGameScreen::onGameEnded);
        manager->TooltipChanged.connect(this, &CardGameScreen::onTooltipChanged);
        onTooltipChanged(std::wstring(), false);
        // The deal's first check ran with its first history step, before these slots listened.
        onMoveCountChanged(static_cast<unsigned long>(manager->zuege.size()));
        // The deal itself may already have decided the game, and GameEnded was not connected then,
        // so the slot is called by hand. A result above 0 is a win, one below 0 a loss, and 0 a
        // game still running.
        if (manager->result != 0)
            onGameEnded(manager->result > 0, manager->GetTotalScore(), manager->playTime, 0, 0, 0.0f);
        // Kept as a member so that dropGame disconnects from the very window these slots were
        // connected to.
        tableWindow = window(kTableWindow);
        if (tableWindow)
        {
            tableWindow->CursorStart.connect(this, &CardGameScreen::onTableStart, kSlotPriority);
            tableWindow->CursorStop.connect(this, &CardGameScreen::onTableStop, kSlotPriority);
            tableWindow->CursorMove.connect(this, &CardGameScreen::onTableMove, kSlotPriority);
        }
        // A game that ended during the deal has had its goals judged by onGameEnded just above.
        if (manager && manager->result == 0)
            updateGoals();
        manager->ClickModeDone.connect(this, &CardGameScreen::onClickModeDone);
        return true;
    }

    int32_t CardGameScreen::onTableStart(Engine::GUIWindow&, Engine::Cursor& cursor,
                                         const Engine::CursorAction::Enumeration& action,
                                         Engine::GUICursorEventProcessed&)
    {
        if (!manager)
            return 0;
        Engine::IMouseInput* const mouse = Engine::MyEngine::GetInstance()->GetMouseInput();
        // Without a mouse device a double click time of 500 is used.
        const unsigned long doubleClickTime = mouse ? mouse->GetDoubleClickTime() : 500u;
        // The table's game may end inside the press; the screen keeps it until its own update.
        const std::shared_ptr<Kartenmanager> playing = manager;
        playing->OnActionStart(cursor, static_cast<int>(action), doubleClickTime);
        return 0;
    }

    int32_t CardGameScreen::onTableStop(Engine::GUIWindow&, Engine::Cursor& cursor,
                                        const Engine::CursorAction::Enumeration& action,
                                        Engine::GUICursorEventProcessed&)
    {
        // The local copy keeps the game alive for the whole call, even if dropGame clears the
        // member during it.
        if (const std::shared_ptr<Kartenmanager> playing = manager)
            playing->OnActionStop(cursor, static_cast<int>(action));
        return 0;
    }

    int32_t CardGameScreen::onTableMove(Engine::GUIWindow&, Engine::Cursor& cursor, const cml::vector2f&,
                                        Engine::GUICursorEventProcessed&)
    {
        if (const std::shared_ptr<Kartenmanager> playing = manager)
            playing->OnCursorMove(cursor);
        return 0;
    }

    int32_t CardGameScreen::onTooltipChanged(const std::wstring& text, const bool&)
    {
        if (const std::shared_ptr<Engine::GUIWindow> shown = window(L"CARD_SIDE_PANEL|I_CARD_TOOLTIP"))
            shown->GetTextObject().SetText(text, false);
        return 0;
    }

    // Also called directly by start, as the count of the first position was announced before this
    // slot was connected. The count is the number of moves in zuege, so it tells the moves open to
    // the player, not those he has made.
    int32_t CardGameScreen::onMoveCountChanged(const unsigned long& count)
    {
        if (const std::shared_ptr<Engine::GUIWindow> shown = window(L"CARD_SIDE_PANEL|I_CARD_MOVES"))
        {
            shown->GetTextObject().SetTextId(L"GUI_CARD_MOVES", false);
            std::wstring text;
            shown->GetTextObject().FormatText(text, static_cast<double>(count));
        }
        // In debug mode each change of the move count also logs a move that can be carried out
        // with the mouse.
        if (Engine::MyEngine::GetInstance()->IsDebugMode())
            writeTestMove();
        return 0;
    }

    // Length and factor arrive through separate signals. Each slot stores its own part and
    // showCombo writes both, so the text is right whichever comes first.
    int32_t CardGameScreen::onComboChanged(const unsigned long& length)
    {
        comboLength = length;
        showCombo();
        return 0;
    }

    int32_t CardGameScreen::onComboEnded(const unsigned long&)
    {
        comboLength = 0;
        showCombo();
        return 0;
    }

    int32_t CardGameScreen::onMultiplierChanged(const float&, const float& now)
    {
        comboFactor = now;
        showCombo();
        return 0;
    }

    // Shows the combo as length and factor, or nothing at length 0. shownCombo holds the text last
    // written and tells whether there is anything to clear, so a change of the factor without a
    // combo leaves the window alone.
    void CardGameScreen::showCombo()
    {
        const std::shared_ptr<Engine::GUIWindow> shown = window(L"CARD_SIDE_PANEL|I_CARD_COMBO");
        if (!shown)
            return;
        std::wstring text;
        if (comboLength == 0)
        {
            if (!shownCombo.empty())
                shown->GetTextObject().SetText(L"", false);
            shownCombo.clear();
            return;
        }
        shown->GetTextObject().SetTextId(L"GUI_CARD_COMBO", false);
        shown->GetTextObject().FormatText(text, static_cast<double>(comboLength), static_cast<double>(comboFactor));
        shownCombo = text;
    }

    void CardGameScreen::writeTestMove() const
    {
        // Where a player's mouse would press and let go for the first stack move: the centres of
        // the card and of its target card (or pile) as the camera shows them, in cursor pixels.
        if (!manager || !camera)
            return;
        // Moves without a card or a target pile are passed over, as they give no two points to
        // press and release at. With no stack move left, nothing is logged.
        const auto move = std::find_if(manager->zuege.begin(), manager->zuege.end(),
                                       [](const Zug& zug) { return zug.isMove && zug.karte && zug.zielStapel; });
        if (move == manager->zuege.end())
            return;
        // The camera is fitted to the window as the next drawn frame will have it.
        if (drawer && drawer->GetWindow())
            camera->SetWindow(drawer->GetWindow());
        Engine::RECTANGLE<float> from;
        Engine::RECTANGLE<float> to;
        move->karte->GetRect(from, false, nullptr);
        // An empty pile has no target card; its own rectangle is the target then.
        if (move->zielKarte)
            move->zielKarte->GetRect(to, false, nullptr);
        else
            move->zielStapel->GetRect(to, nullptr);
        // The middle is taken in table coordinates and then converted: a card from 10 to 30 across
        // gives x = 20 before the camera turns it into pixels.
        const auto centre = [this](const Engine::RECTANGLE<float>& rect) {
            return camera->WorldToScreen(
                cml::vector2f((rect.left + rect.right) * 0.5f, (rect.top + rect.bottom) * 0.5f), true);
        };
        const cml::vector2f press = centre(from);
        const cml::vector2f release = centre(to);
        SolitaireLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L0, L"Solitaire test move: ",
                             std::lround(press[0]), L" ", std::lround(press[1]), L" ", std::lround(release[0]), L" ",
                             std::lround(release[1]));
    }

    // Reached through GameEnded, or from start when the deal was already decided. It judges the
    // goals, picks the end flight and asks for the end display, in that order, because the last
    // two use the stars.
    int32_t CardGameScreen::onGameEnded(const bool& won, const float&, const float&, const unsigned long&,
                                        const unsigned long&, const float&)
    {
        // onUpdate stops judging goals once the result is set, so this last update brings stars to
        // the final state.
        updateGoals();
        endToShow = won ? 1 : -1;
        // The style's end flight by the stars won: a lost game flies its first, a won one at least
        // its second.
        if (manager && manager->styleManager)
            if (const std::shared_ptr<Style> style = manager->styleManager->GetActualStyle())
            {
                // Counts the star bits: stars = 5 is binary 101, two stars, and a won game plays
                // entry 2. A win without a star still plays entry 1 and a loss entry 0, so the
                // index runs from 0 to 3 and endFlyAnimations needs four entries.
                const int earned = std::popcount(static_cast<unsigned>(stars) & 7u);
                const size_t index = won ? static_cast<size_t>(std::max(earned, 1)) : 0u;
                manager->PlayFlyAnimation(style->endFlyAnimations[index]);
            }
        // Shows the end at once if the menu is ready; if not, endToShow stays set and onUpdate
        // tries again each frame.
        showEnd();
        return 0;
    }

    // Does nothing until the table menu is active and its remaining activation time has fallen
    // below 0. A deal that is decided at once ends while the menu is still coming in, and its end
    // is held back until then.
    void CardGameScreen::showEnd()
    {
        const std::shared_ptr<Menues::Menu> active = menus ? menus->GetActiveMenu() : nullptr;
        if (endToShow == 0 || !active || active->GetName() != kTableMenu ||
            active->GetRemainingActivationTime() >= 0.0f)
            return;
        if (const std::shared_ptr<Engine::GUIWindow> end = window(L"CARD_SIDE_PANEL|I_CARD_END"))
        {
            end->GetTextObject().SetTextId(endToShow > 0 ? L"GUI_CARD_WON" : L"GUI_CARD_LOST", false);
            std::wstring text;
            end->GetTextObject().FormatText(text, static_cast<double>(manager ? manager->GetTotalScore() : 0.0f));
            Engine::GUIWindow::BlendToAnimGoalParams request(L"ANI_SHOW", 1.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                             false);
            end->BlendToAnimGoal(request);
        }
        // Bit 0 belongs to I_CARD_STAR_1, bit 1 to I_CARD_STAR_2 and bit 2 to I_CARD_STAR_3. With
        // stars = 5 the first and third are shown as earned and the second as not earned.
        for (int star = 0; star < 3; ++star)
            if (const std::shared_ptr<Engine::GUIWindow> shown =
                    window(L"CARD_SIDE_PANEL|I_CARD_STAR_" + std::to_wstring(star + 1)))
                Mahjongg::BlendGoalWindow(shown, stars & (1 << star) ? L"ANI_FULLFILLED" : L"ANI_NOTFULLFILLED");
        // Cleared last, so that the end is shown once and not again in every frame.
        endToShow = 0;
    }

    // Writes the total only when its rounded value changes: going from 10.2 to 10.4 leaves the
    // panel at 10, going on to 10.6 writes 11.
    void CardGameScreen::showValues()
    {
        if (!manager)
            return;
        // Time points move the total every frame; the panel shows whole points.
        const float points = std::round(manager->GetTotalScore());
        if (points == shownPoints)
            return;
        const std::shared_ptr<Engine::GUIWindow> shown = window(L"CARD_SIDE_PANEL|I_CARD_POINTS");
        if (!shown)
            return;
        // Set only once the window is found; while it is missing, each call tries again.
        shownPoints = points;
        std::wstring text;
        shown->GetTextObject().FormatText(text, points);
    }

    // Events that act on a game are ignored when there is none, and the hint also needs the table
    // menu to be active. A start that fails has logged its reason where a file or deal was at
    // fault, so its result is not used here.
    int32_t CardGameScreen::onMenuEvent(const std::wstring& eventName)
    {
        if (eventName == kStartEvent)
            StartChosen();
        else if (eventName == kUndoEvent && manager)
            manager->Undo(-1, false, false);
        else if (eventName == kHintEvent && manager && menus && menus->GetActiveMenuName() == kTableMenu)
            manager->ShowTipp(false, false);
        else if (eventName == kNewEvent && manager)
        {
            // The clock's number, unless it is the game on the table: "New game" never deals it again.
            const unsigned now = static_cast<unsigned>(GetTickCount());
            // The number comes from the system's millisecond counter. If it equals the number on
            // the table, the next seed is taken.
            std::wstring number = Kartenmanager::SeedToSpielNummer(now);
            if (number == manager->spielNummer)
                number = Kartenmanager::SeedToSpielNummer(now + 1u);
            // Deals the entry chosen at this moment, with this number in place of one from the
            // command line.
            start(number);
        }
        for (size_t i = 0; i < std::size(kBonusEvents); ++i)
            if (manager && eventName == kBonusEvents[i])
            {
                // Setting the mode only begins most bonuses: they are counted in onClickModeDone
                // when they succeed, so a bonus that is begun and not carried out costs no use.
                const ClickMode::Enumeration mode = kBonusModes[i];
                // Adding cards announces nothing: its result counts.
                if (manager->SetClickMode(mode) && mode == ClickMode::ADD_CARDS)
                    countBonus(*manager, i);
            }
        return 0;
    }

    // Counts a bonus that was carried out. Modes outside kBonusModes and unsuccessful ends are not
    // counted.
    int32_t CardGameScreen::onClickModeDone(const ClickMode::Enumeration& mode, const bool& success)
    {
        for (size_t i = 0; i < std::size(kBonusModes); ++i)
            if (manager && success && kBonusModes[i] == mode)
                countBonus(*manager, i);
        return 0;
    }

    // The flag is static, so the flights are registered once for the whole program, however many
    // screens are made.
    void CardGameScreen::RegisterFlyAnimations()
    {
        static bool registered = false;
        if (registered)
            return;
        registered = true;
        for (const FlightText& text : kFlights)
        {
            auto flight = std::make_shared<FlyAnimation>();
            flight->parallel = text.parallel;
            flight->durationFactor = 1.0f;
            flight->layoutSpeed = text.layoutSpeed;
            for (const FlightPathText& pathText : text.paths)
            {
                if (pathText.points.empty())
                    continue;
                auto path = std::make_shared<FlyAnimation::Path>();
                path->speed = pathText.speed;
                path->spread = pathText.spread;
                path->arriveTogether = false;
                // Eased towards the path, so that a card leaves its place smoothly.
                path->blend = 0.3f;
                path->use = text.use;
                // Each point of four floats is copied from the table into the path, which then no
                // longer depends on kFlights.
                path->points.assign(pathText.points.begin(), pathText.points.end());
                flight->paths.push_back(std::move(path));
            }
            FlyAnimation::Register(text.name, std::move(flight));
        }
    }

    // Leaving the table menu ends the game, also when no menu follows. A change from the table to
    // the table itself keeps it, and so does entering the table from elsewhere, which start relies
    // on.
    int32_t CardGameScreen::onActiveMenuChanged(std::shared_ptr<Menues::Menu> now, std::shared_ptr<Menues::Menu> before)
    {
        const bool wasTable = before && before->GetName() == kTableMenu;
        const bool isTable = now && now->GetName() == kTableMenu;
        if (wasTable && !isTable)
            dropGame();
        return 0;
    }

    // Drives the game only while the table menu is active. The order within a frame matters: the
    // game moves first, then the goals are judged on the new statistics, and the points and a
    // waiting end are shown last.
    int32_t CardGameScreen::onUpdate(Engine::Timer& timer)
    {
        if (manager && menus && menus->GetActiveMenuName() == kTableMenu)
        {
            const double dt = timer.GetDeltaF(false);
            Engine::Cursor* const cursor = Engine::MyEngine::GetInstance()->GetCursor();
            manager->Update(dt, dt, cursor ? cursor->GetPosition() : cml::vector2f(0.0f, 0.0f), false);
            // Checked after the game's update, which may itself have ended the game; onGameEnded
            // has then judged the goals already.
            if (goals && manager->result == 0)
            {
                updateGoals();
                // Reads the answers kept from the last evaluation, which is why updateGoals comes
                // first.
                if (goals->AreAllFulfilled())
                    manager->CheckGameEnd(1);
            }
            showValues();
            if (endToShow != 0)
                showEnd();
        }
        return 0;
    }

    // Takes the running game apart and resets the side panel. It may be called without a game or
    // after a deal that stopped halfway, since each part is tested before use; start, the
    // destructor and the menu change all rely on that.
    void CardGameScreen::dropGame()
    {
        // The drawer leaves the window before the game it draws goes.
        if (tableWindow)
        {
            // Disconnected before the pointer is let go: the window outlives the game, and the
            // next start connects to it again.
            tableWindow->CursorStart.disconnect(this);
            tableWindow->CursorStop.disconnect(this);
            tableWindow->CursorMove.disconnect(this);
            tableWindow.reset();
        }
        if (drawer)
            drawer->SetWindow(nullptr);
        drawer.reset();
        // Undoes the KeepImages(true) of dealOnTable. It reaches the card set through the manager
        // and so has to run before the manager is reset.
        if (manager && manager->styleManager)
            if (const std::shared_ptr<Kartenset> set = manager->styleManager->GetActualKartenset())
                set->KeepImages(false);
        manager.reset();
        camera.reset();
        goals.reset();
        statistik.reset();
        stars = 0;
        for (int star = 0; star < 3; ++star)
            if (const std::shared_ptr<Engine::GUIWindow> shown =
                    window(L"CARD_SIDE_PANEL|I_CARD_STAR_" + std::to_wstring(star + 1)))
                Mahjongg::BlendGoalWindow(shown, L"ANI_OFF");
        if (const std::shared_ptr<Engine::GUIWindow> end = window(L"CARD_SIDE_PANEL|I_CARD_END"))
            Mahjongg::BlendGoalWindow(end, L"ANI_ON");
    }

    // Refreshes stars, a mask with one bit per star level. Without goals, as before a deal is
    // complete, the mask keeps its value. The 0 lets the goals be judged by the statistics instead
    // of being forced.
    void CardGameScreen::updateGoals()
    {
        if (goals)
            stars = goals->Update(goalRows, Mahjongg::GoalTextMode::INPROGRESS, 0, false);
    }

    // Expects start to have dropped the old game and set manager to the new one. On false the
    // camera, drawer and statistics are already made; the caller clears them with dropGame.
    bool CardGameScreen::dealOnTable(const Entry& entry, const std::shared_ptr<StyleManager>& style,
                                     const std::wstring& number)
    {
        const std::shared_ptr<Engine::GUIWindow> table = window(kTableWindow);
        camera = std::make_shared<Camera>(10.0f, 1.0f);
        camera->maxZoom = 1.0f;
        drawer = std::make_shared<Drawer>(7, camera, manager, style);
        drawer->SetWindow(table);
        // The card set belongs to the cached style and outlasts the game, so dropGame has to take
        // this back.
        if (const std::shared_ptr<Kartenset> set = style ? style->GetActualKartenset() : nullptr)
            set->KeepImages(true);
        // The new game frames the table in its window at once, before the first drawn frame.
        if (table)
            camera->SetWindow(table);
        // Stands in for the table's rectangle when there is no table window.
        Engine::RECTANGLE<float> area(0.0f, 0.0f, 1024.0f, 768.0f);
        if (table)
            area = table->GetQuad().GetBoundingRect();
        // Scales by the height alone: 768 high gives 768 / 1024 = 0.75, and 1024 high gives 1. It
        // is set before NewGame, so the deal already runs with the scale of the present window.
        style->globalScale = area.GetHeight() / 1024.0f;
        style->SetScaleParam(manager->params.scaleParam);
        manager->levelFile = entry.levelFile;

        // The game's statistics have no parent: nothing of a card game reaches the profile.
        statistik = std::make_shared<Misc::BaseStatistik>();
        manager->NewGame(number, true, {}, {}, 0.0f, camera, statistik, nullptr, nullptr, drawer);
        // Counts the cards that lie on a pile. Cards may exist without having been placed, so the
        // size of karten alone would not show that a deal failed.
        size_t dealt = 0;
        for (const std::shared_ptr<Karte>& card : manager->karten)
            dealt += card->GetStapel() ? 1 : 0;
        if (dealt == 0)
        {
            SolitaireLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Solitaire: ", entry.levelFile,
                                 L": the deal places no card, the game is not started");
            return false;
        }
        manager->InitStartStatistik();
        if (Engine::MyEngine::GetInstance()->IsDebugMode())
            SolitaireLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L0, L"Solitaire deal: ",
                                 manager->spielNummer, L" ", dealt, L" ", manager->GetFilledStapelCount());

        goals = std::make_shared<SolitaireLevelGoalList>();
        // The true asks for a default WIN goal where no hard goal is given, so a game without
        // parameters can still be won and earn its stars.
        if (entry.params)
            goals->Load(*entry.params, true);
        else
            goals->Load(Engine::XML::Node(L"GAME_PARAMS"), true);
        // Follows Load, because the goals that are to judge by these statistics do not exist
        // before it.
        goals->SetStatistik(statistik);
        goalRows.clear();
        const std::shared_ptr<Engine::GUIWindow> panel = window(kPanel);
        // The number of rows is fixed. A row whose windows are missing is still added, as a pair
        // of empty pointers, so that the later rows keep their index.
        for (int row = 0; row < kGoalRows; ++row)
        {
            std::shared_ptr<Engine::GUIWindow> mark;
            std::shared_ptr<Engine::GUIWindow> text;
            if (panel)
            {
                panel->GetSubWindow(mark, L"GOAL_INPROGRESS_HAKEN_" + std::to_wstring(row));
                panel->GetSubWindow(text, L"GOAL_INPROGRESS_TEXT_" + std::to_wstring(row));
            }
            goalRows.emplace_back(mark, text);
        }

        if (const std::shared_ptr<Engine::GUIWindow> shown = window(L"CARD_SIDE_PANEL|I_CARD_NUMBER"))
        {
            shown->GetTextObject().SetTextId(L"GUI_CARD_NUMBER", false);
            std::wstring text;
            // Shows the number the game really has, which need not be the argument: that is empty
            // when no number was asked for.
            shown->GetTextObject().FormatText(text, manager->spielNummer);
        }
        return true;
    }
}
