#include "game/solitaire/screen/CardGameScreen.h"

#include "engine/engine/app/CommandLine.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuManager.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/game/Drawer.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/StyleManager.h"
#include "platform/win32/system/Clock.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace Solitaire
{
    namespace
    {
        constexpr uint32_t kSlotPriority = 0x7FFFFFFF;

        std::shared_ptr<Engine::GUIWindow> window(const std::wstring& path)
        {
            std::shared_ptr<Engine::GUIWindow> found;
            if (Engine::GUISystem* gui = Engine::MyEngine::GetInstance()->GetGUISystem())
                gui->GetWindow(found, path);
            return found;
        }
    }

    CardGameScreen::CardGameScreen(std::shared_ptr<Menues::MenuManager> menus, std::wstring commandLine)
        : menus(std::move(menus)), commandLine(std::move(commandLine))
    {
        if (this->menus)
        {
            this->menus->MenuEvent.connect(this, &CardGameScreen::onMenuEvent, kSlotPriority);
            this->menus->ActiveMenuChanged.connect(this, &CardGameScreen::onActiveMenuChanged, kSlotPriority);
        }
        Engine::MyEngine::GetInstance()->updateSignal.connect(this, &CardGameScreen::onUpdate, kSlotPriority);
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
                Entry entry;
                element->GetAttributeValue(entry.name, L"NAME");
                if (const Engine::XML::Node* params = element->FindChild(L"GAME_PARAMS"))
                {
                    params->GetAttributeValue(entry.styleFile, L"STYLE_FILE");
                    params->GetAttributeValue(entry.levelFile, L"LEVEL_FILE");
                    params->GetAttributeValue(entry.rootWindow, L"ROOT_WINDOW");
                }
                entries.push_back(std::move(entry));
            }
        }
        chosen = 0;
        rebuildChooser();
    }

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

    void CardGameScreen::rebuildChooser()
    {
        if (!chooser)
            return;
        chooser->RemoveAllSubWindows(true);
        std::shared_ptr<Engine::GUIWindow> prefab;
        Engine::GUISystem* const gui = chooser->GetGUISystem();
        if (!gui || !gui->GetPrefab(prefab, kEntryPrefab))
            return;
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

    int32_t CardGameScreen::onSelected(Engine::GUIChoosePanel&, std::shared_ptr<Engine::GUIWindow>& shown,
                                       unsigned long index)
    {
        if (shown && index < entries.size())
            chosen = index;
        return 0;
    }

    std::shared_ptr<StyleManager> CardGameScreen::styleOf(const std::wstring& file)
    {
        const auto known = styles.find(file);
        if (known != styles.end())
            return known->second;
        Engine::XML::Node root;
        root.Load(file);
        auto loaded = std::make_shared<StyleManager>();
        loaded->Load(root);
        if (!loaded->GetActualKartenset())
        {
            SolitaireLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Solitaire: ", file,
                                 L": the style file gives no card set, the game is not started");
            loaded.reset();
        }
        styles.emplace(file, loaded);
        return loaded;
    }

    bool CardGameScreen::StartChosen()
    {
        const Entry* const entry = GetChosen();
        if (!entry)
            return false;
        const std::shared_ptr<StyleManager> style = styleOf(entry->styleFile);
        if (!style)
            return false;
        Engine::XML::Node level;
        level.Load(entry->levelFile);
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
        dropGame();
        manager = std::move(game);
        if (!dealOnTable(*entry, style))
        {
            dropGame();
            return false;
        }
        shownPoints = -1.0f;
        if (const std::shared_ptr<Engine::GUIWindow> name = window(L"CARD_SIDE_PANEL|I_CARD_GAME"))
            name->GetTextObject().SetTextId(entry->name, false);
        showValues();
        if (menus)
            menus->SetActiveMenu(kTableMenu, -1.0);
        // Until the table checks itself after every move, the deal is checked here once: the
        // panel counts its moves, and a deal that offers none is lost.
        endToShow = 0;
        manager->MoveCountChanged.connect(this, &CardGameScreen::onMoveCountChanged);
        manager->GameEnded.connect(this, &CardGameScreen::onGameEnded);
        manager->FindMoves();
        manager->UpdateStatistik();
        manager->CheckLost();
        return true;
    }

    int32_t CardGameScreen::onMoveCountChanged(const unsigned long& count)
    {
        if (const std::shared_ptr<Engine::GUIWindow> shown = window(L"CARD_SIDE_PANEL|I_CARD_MOVES"))
        {
            shown->GetTextObject().SetTextId(L"GUI_CARD_MOVES", false);
            std::wstring text;
            shown->GetTextObject().FormatText(text, static_cast<double>(count));
        }
        if (Engine::MyEngine::GetInstance()->IsDebugMode())
            writeTestMove();
        return 0;
    }

    void CardGameScreen::writeTestMove() const
    {
        // Where a player's mouse would press and let go for the first stack move: the centres of
        // the card and of its target card (or pile) as the camera shows them, in cursor pixels.
        if (!manager || !camera)
            return;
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
        if (move->zielKarte)
            move->zielKarte->GetRect(to, false, nullptr);
        else
            move->zielStapel->GetRect(to, nullptr);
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

    int32_t CardGameScreen::onGameEnded(const bool& won, const float&, const float&, const unsigned long&,
                                        const unsigned long&, const float&)
    {
        endToShow = won ? 1 : -1;
        showEnd();
        return 0;
    }

    void CardGameScreen::showEnd()
    {
        const std::shared_ptr<Menues::Menu> active = menus ? menus->GetActiveMenu() : nullptr;
        if (endToShow == 0 || !active || active->GetName() != kTableMenu ||
            active->GetRemainingActivationTime() >= 0.0f)
            return;
        if (const std::shared_ptr<Engine::GUIWindow> end = window(L"CARD_SIDE_PANEL|I_CARD_END"))
        {
            end->GetTextObject().SetTextId(endToShow > 0 ? L"GUI_CARD_WON" : L"GUI_CARD_LOST", false);
            Engine::GUIWindow::BlendToAnimGoalParams request(L"ANI_SHOW", 1.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                             false);
            end->BlendToAnimGoal(request);
        }
        endToShow = 0;
    }

    void CardGameScreen::showValues()
    {
        if (!manager)
            return;
        const float points = manager->GetTotalScore();
        if (points == shownPoints)
            return;
        const std::shared_ptr<Engine::GUIWindow> shown = window(L"CARD_SIDE_PANEL|I_CARD_POINTS");
        if (!shown)
            return;
        shownPoints = points;
        std::wstring text;
        shown->GetTextObject().FormatText(text, points);
    }

    int32_t CardGameScreen::onMenuEvent(const std::wstring& eventName)
    {
        if (eventName == kStartEvent)
            StartChosen();
        return 0;
    }

    int32_t CardGameScreen::onActiveMenuChanged(std::shared_ptr<Menues::Menu> now, std::shared_ptr<Menues::Menu> before)
    {
        const bool wasTable = before && before->GetName() == kTableMenu;
        const bool isTable = now && now->GetName() == kTableMenu;
        if (wasTable && !isTable)
            dropGame();
        return 0;
    }

    int32_t CardGameScreen::onUpdate(Engine::Timer& timer)
    {
        if (manager && menus && menus->GetActiveMenuName() == kTableMenu)
        {
            manager->UpdateTable(timer.GetDeltaF(false));
            showValues();
            if (endToShow != 0)
                showEnd();
        }
        return 0;
    }

    void CardGameScreen::dropGame()
    {
        // The drawer leaves the window before the game it draws goes.
        if (drawer)
            drawer->SetWindow(nullptr);
        drawer.reset();
        manager.reset();
        camera.reset();
    }

    bool CardGameScreen::dealOnTable(const Entry& entry, const std::shared_ptr<StyleManager>& style)
    {
        const std::shared_ptr<Engine::GUIWindow> table = window(kTableWindow);
        camera = std::make_shared<Camera>(10.0f, 1.0f);
        camera->active = false;
        camera->maxZoom = 1.0f;
        drawer = std::make_shared<Drawer>(7, camera, manager, style);
        drawer->SetWindow(table);
        Engine::RECTANGLE<float> area(0.0f, 0.0f, 1024.0f, 768.0f);
        if (table)
            area = table->GetQuad().GetBoundingRect();
        style->globalScale = area.GetHeight() / 1024.0f;
        style->SetScaleParam(manager->params.scaleParam);
        manager->camera = camera;
        manager->drawer = drawer;
        manager->levelFile = entry.levelFile;

        const Engine::CommandLineTable options = Engine::SplitCommandLine(commandLine);
        const auto number = options.find(L"SOLITAIRE_GAME");
        gameNumber = number != options.end() ? static_cast<uint32_t>(std::wcstoul(number->second.c_str(), nullptr, 10))
                                             : static_cast<uint32_t>(GetTickCount());
        DealRandom::Get().Seed(gameNumber);
        manager->CreateKarten();
        manager->DealKarten(0, 0, true);
        manager->ApplyDynamicStapelPoses();
        size_t dealt = 0;
        for (const std::shared_ptr<Karte>& card : manager->karten)
            dealt += card->GetStapel() ? 1 : 0;
        if (dealt == 0)
        {
            SolitaireLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Solitaire: ", entry.levelFile,
                                 L": the deal places no card, the game is not started");
            return false;
        }
        if (Engine::MyEngine::GetInstance()->IsDebugMode())
            SolitaireLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L0, L"Solitaire deal: ", gameNumber,
                                 L" ", dealt, L" ", manager->GetFilledStapelCount());

        Engine::RECTANGLE<float> cards;
        manager->GetTableRect(cards);
        const float width = cards.GetWidth();
        const float height = cards.GetHeight();
        const std::array<float, 4>& extra = manager->params.extraSpace;
        const float grown[4] = {cards.left - width * extra[0], cards.top - height * extra[1],
                                cards.right + width * extra[2], cards.bottom + height * extra[3]};
        camera->SetCardsRect(grown);
        camera->active = true;
        const Engine::RECTANGLE<int> windowRect(static_cast<int>(area.left), static_cast<int>(area.top),
                                                static_cast<int>(area.right), static_cast<int>(area.bottom));
        camera->ShowArea(cml::vector2f(grown[0], grown[1]), cml::vector2f(grown[2], grown[3]), windowRect, 0.0f, false);

        if (const std::shared_ptr<Engine::GUIWindow> shown = window(L"CARD_SIDE_PANEL|I_CARD_NUMBER"))
        {
            shown->GetTextObject().SetTextId(L"GUI_CARD_NUMBER", false);
            std::wstring text;
            shown->GetTextObject().FormatText(text, static_cast<double>(gameNumber));
        }
        return true;
    }
}
