#include "game/solitaire/screen/CardGameScreen.h"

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
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/StyleManager.h"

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
        manager.reset();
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
        auto game = std::make_unique<Kartenmanager>(style);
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
        manager = std::move(game);
        shownPoints = -1.0f;
        if (const std::shared_ptr<Engine::GUIWindow> name = window(L"CARD_SIDE_PANEL|I_CARD_GAME"))
            name->GetTextObject().SetTextId(entry->name, false);
        showValues();
        if (menus)
            menus->SetActiveMenu(kTableMenu, -1.0);
        return true;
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
            manager.reset();
        return 0;
    }

    int32_t CardGameScreen::onUpdate(Engine::Timer&)
    {
        if (manager && menus && menus->GetActiveMenuName() == kTableMenu)
            showValues();
        return 0;
    }
}
