// The per-frame step of a dragon level on "meadow" (72 board tiles, 72 in the stock) with ten
// carried tiles walking, against the per-frame step of a normal level on the same 72-tile layout
// beside ten copies of the carried tiles' window moved by a plain shape offset, both timed in
// every iteration: dragon_us, normal_us and ratio_vs_normal (aim at most 2). The difference is the
// walk, the carried tiles' looks and the level lock. The carried tiles' windows are copies of a
// prefab with the shape of the game's.
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/levels/DragonLevel.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/LevelTypeParams.h"

#include "MahjonggContent.h"
#include "RetainedHeapMain.h"
#include "TimeAgainst.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr double kFrame = 1.0 / 120.0;
    constexpr size_t kCarried = 10;

    const wchar_t kPrefab[] =
        L"<GUI><PREFAB><WINDOW NAME=\"DRAGONLEVEL_PREFAB\"><WINDOW_PARAMS><SHAPE_GOALS>"
        L"<SHAPE_GOAL NAME=\"START\"><RELATIV L=\"0.005\" T=\"0.035\" R=\"0.07\" B=\"0.165\"/></SHAPE_GOAL>"
        L"<SHAPE_GOAL NAME=\"GOAL\"><RELATIV L=\"0.705\" T=\"0.035\" R=\"0.77\" B=\"0.165\"/></SHAPE_GOAL>"
        L"</SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"ANI_START\" SHAPE=\"START\"/>"
        L"<ANIM_GOAL NAME=\"ANI_GOAL\" SHAPE=\"GOAL\"/><ANIM_GOAL NAME=\"ANI_OFF\" SHAPE=\"GOAL\"/></ANIM_GOALS>"
        L"</WINDOW_PARAMS><WINDOW NAME=\"PICTURE\"><WINDOW_PARAMS><SHAPE_GOALS>"
        L"<SHAPE_GOAL NAME=\"P\"><RELATIV L=\"-0.3\" T=\"-0.12\" R=\"1.3\" B=\"1.12\"/></SHAPE_GOAL></SHAPE_GOALS>"
        L"<ANIM_GOALS><ANIM_GOAL NAME=\"ANI_DRAGON\" SHAPE=\"P\"/><ANIM_GOAL NAME=\"ANI_HEAD\" SHAPE=\"P\"/>"
        L"<ANIM_GOAL NAME=\"ANI_ARM\" SHAPE=\"P\"/><ANIM_GOAL NAME=\"ANI_BODY\" SHAPE=\"P\"/>"
        L"<ANIM_GOAL NAME=\"ANI_LEG\" SHAPE=\"P\"/><ANIM_GOAL NAME=\"ANI_TAIL\" SHAPE=\"P\"/></ANIM_GOALS>"
        L"</WINDOW_PARAMS></WINDOW></WINDOW></PREFAB></GUI>";

    struct Content
    {
        Content()
        {
            Bench::MountNative({MAHJONGG_DATA_DIR, MAHJONGG_CONTENT_DIR});
            settings = Bench::LoadMahjonggSettings();
            gui = std::make_shared<Engine::GUISystem>();
            Engine::MyEngine::GetInstance()->Install(gui);
            Engine::XML::Node prefab;
            prefab.Deserialize(kPrefab, false, true);
            gui->Load(prefab);
            dragonParams.levelFile = normalParams.levelFile = L"level\\meadow.xml";
            dragonParams.type = Mahjongg::LevelType::DRAGON;
        }

        Mahjongg::LevelTypeParams dragonParams;
        Mahjongg::LevelTypeParams normalParams;
        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
        std::shared_ptr<Engine::GUISystem> gui;
    };

    void BM_DragonStep(benchmark::State& state)
    {
        static Content content;
        std::unique_ptr<Mahjongg::DragonLevel> dragon;
        std::unique_ptr<Mahjongg::Level> normal;
        try
        {
            dragon = std::make_unique<Mahjongg::DragonLevel>(&content.dragonParams, nullptr, nullptr, content.settings);
            normal = std::make_unique<Mahjongg::Level>(&content.normalParams, nullptr, nullptr, content.settings);
        }
        catch (...)
        {
            state.SkipWithError("meadow, the tile sets or the prefab did not load");
            return;
        }
        dragon->FinishStart(false);
        normal->FinishStart(false);
        while (dragon->GetDragonTiles().size() < kCarried && dragon->addDragonTile(2.0f, nullptr))
        {
        }
        // No further tile joins: the dragon keeps its ten.
        for (Mahjongg::Stein* tile : dragon->GetStock())
            tile->reserved = 1;
        const auto spread = [&dragon]() {
            const auto& carried = dragon->GetDragonTiles();
            for (size_t k = 0; k < carried.size(); ++k)
                carried[k]->progress = 0.95f - 0.1f * static_cast<float>(k);
        };
        spread();
        dragon->Update(kFrame);
        if (dragon->GetDragonTiles().size() != kCarried || dragon->IsFinished())
        {
            state.SkipWithError("the dragon did not get its ten tiles");
            return;
        }
        // The plain side's windows: the same prefab, each moved along a row by its own offset.
        std::vector<std::shared_ptr<Engine::GUIWindow>> plainWindows;
        std::shared_ptr<Engine::GUIWindow> prefab;
        if (!content.gui->GetPrefab(prefab, Mahjongg::DragonLevel::kPrefab))
        {
            state.SkipWithError("no prefab");
            return;
        }
        for (size_t k = 0; k < kCarried; ++k)
            plainWindows.push_back(Engine::GUIWindow::CloneShared(prefab, true));
        float plainProgress = 0.0f;
        double dragonSeconds = 0.0;
        double normalSeconds = 0.0;
        Bench::TimeAgainst(
            state, "ratio_vs_normal", 1,
            [&]() {
                // The walk stays short of the end: the head is put back before it gets there.
                if (dragon->GetDragonTiles().front()->progress > 0.97f)
                    spread();
                const auto start = std::chrono::steady_clock::now();
                dragon->Update(kFrame);
                dragonSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            },
            [&]() {
                const auto start = std::chrono::steady_clock::now();
                normal->Update(kFrame);
                plainProgress = plainProgress > 0.9f ? 0.0f : plainProgress + 0.001f;
                for (size_t k = 0; k < plainWindows.size(); ++k)
                {
                    Engine::GUIShape& shape = plainWindows[k]->GetCurrentState().shape;
                    const float x = 0.005f + 0.7f * (plainProgress + 0.01f * static_cast<float>(k));
                    shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(x, 0.035f, x + 0.065f, 0.165f)));
                    plainWindows[k]->Invalidate(true, false, false, false, false);
                }
                normalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            });
        const double runs = static_cast<double>(state.iterations());
        state.counters["dragon_us"] = 1e6 * dragonSeconds / runs;
        state.counters["normal_us"] = 1e6 * normalSeconds / runs;
        if (dragon->IsFinished())
            state.SkipWithError("the dragon reached the end");
    }
}

BENCHMARK(BM_DragonStep)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
