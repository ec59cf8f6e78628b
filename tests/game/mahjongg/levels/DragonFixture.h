#pragma once

#include "game/mahjongg/levels/DragonLevel.h"

#include "../LevelFixture.h"

#include <memory>
#include <string>

namespace MahjonggTest
{
    // The level fixture with the prefab of a carried tile in the default GUI system: its path runs
    // from (600, 450) to (700, 450) in 40 x 50 windows, right of and below the board window, and
    // its picture knows the six part looks. The prefab is a temporary one: the next file loaded
    // drops it.
    // An empty GUI system stands in for the engine's while this lives: there is no prefab at all,
    // whatever the game's files left in the engine's own.
    class EmptyGUI
    {
    public:
        EmptyGUI() : saved(Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock())
        {
            Engine::MyEngine::GetInstance()->Install(std::make_shared<Engine::GUISystem>());
        }
        ~EmptyGUI() { Engine::MyEngine::GetInstance()->Install(saved); }
        EmptyGUI(const EmptyGUI&) = delete;
        EmptyGUI& operator=(const EmptyGUI&) = delete;

    private:
        std::shared_ptr<Engine::GUISystem> saved;
    };

    class DragonFixture : public LevelFixture
    {
    protected:
        DragonFixture()
        {
            LoadPrefab(true);
            background = MakeWindow(L"DRAW_LEVEL_HG", 0.0f, 0.0f, 800.0f, 600.0f);
        }
        ~DragonFixture() override { System().Load(Parse(L"<GUI/>")); }

        static Engine::GUISystem& System() { return *Engine::MyEngine::GetInstance()->GetGUISystem(); }

        static std::wstring Shape(const wchar_t* name, int left, int top)
        {
            return std::wstring(L"<SHAPE_GOAL NAME=\"") + name +
                   L"\"><RELATIV L=\"0\" T=\"0\" R=\"0\" B=\"0\"/><ABSOLUT L=\"" + std::to_wstring(left) + L"\" T=\"" +
                   std::to_wstring(top) + L"\" R=\"" + std::to_wstring(left + 40) + L"\" B=\"" +
                   std::to_wstring(top + 50) + L"\"/></SHAPE_GOAL>";
        }

        // withOff false leaves out "ANI_OFF".
        static void LoadPrefab(const bool& withOff)
        {
            std::wstring gui =
                L"<GUI><TEMPORARY_PREFAB><WINDOW NAME=\"DRAGONLEVEL_PREFAB\"><WINDOW_PARAMS><SHAPE_GOALS>" +
                Shape(L"S", 600, 450) + Shape(L"G", 700, 450) + Shape(L"O", 700, 300) +
                L"</SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"ANI_START\" SHAPE=\"S\"/>"
                L"<ANIM_GOAL NAME=\"ANI_GOAL\" SHAPE=\"G\"/>";
            if (withOff)
                gui += L"<ANIM_GOAL NAME=\"ANI_OFF\" SHAPE=\"O\"/>";
            gui += L"</ANIM_GOALS></WINDOW_PARAMS><WINDOW NAME=\"PICTURE\"><WINDOW_PARAMS><SHAPE_GOALS>" +
                   Shape(L"P", 0, 0) + L"</SHAPE_GOALS><ANIM_GOALS>";
            for (const wchar_t* part : {L"ANI_DRAGON", L"ANI_HEAD", L"ANI_ARM", L"ANI_BODY", L"ANI_LEG", L"ANI_TAIL"})
                gui += std::wstring(L"<ANIM_GOAL NAME=\"") + part + L"\" SHAPE=\"P\"/>";
            gui += L"</ANIM_GOALS></WINDOW_PARAMS></WINDOW></WINDOW></TEMPORARY_PREFAB></GUI>";
            System().Load(Parse(gui));
        }

        // A dragon level on the layout, not started.
        std::unique_ptr<Mahjongg::DragonLevel> Build(const std::wstring& layout)
        {
            Write("dragon.lay", layout);
            params.levelFile = L"dragon.lay";
            params.type = Mahjongg::LevelType::DRAGON;
            return std::make_unique<Mahjongg::DragonLevel>(&params, board, background, settings);
        }

        // Built, started without the pre-run and counted once.
        std::unique_ptr<Mahjongg::DragonLevel> StartDragon(const std::wstring& layout)
        {
            auto level = Build(layout);
            level->FinishStart(false);
            level->Update(0.0);
            return level;
        }

        bool Click(Mahjongg::DragonLevel& level, const Mahjongg::Stein* tile)
        {
            level.GetDrawer()->Rebuild();
            return level.OnClick(Centre(tile));
        }

        // The board tile of the carried tile at that index: the marked board tile it matches.
        static Mahjongg::Stein* PartnerOf(const Mahjongg::DragonLevel& level, const size_t& index)
        {
            const Mahjongg::Stein* carried = level.GetDragonTiles()[index]->GetTile();
            for (Mahjongg::Stein* tile : level.GetTiles())
                if (!tile->removed && Mahjongg::Stein::IsMatching(tile, carried))
                    return tile;
            return nullptr;
        }

        std::shared_ptr<Engine::GUIWindow> background;
    };
}
