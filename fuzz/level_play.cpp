// A normal level on a layout: the bytes are written as the level file "input.lay" and a level is
// built on it with a small tile set active, its board window a fixed rectangle; layouts of more
// than 256 tiles are left to layout_load. The level then plays a fixed sequence: clicks on both
// tiles of the first pair it found (or on a blocked spot), hints, mixes, undos and redos, with a
// frame between the steps. A refused layout must be refused with Engine::error.
#include "MahjonggFuzzFixture.h"

#include "engine/engine/core/Error.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/misc/profile/Statistik.h"

#include "game/mahjongg/levels/BoardLevel.h"

namespace
{
    constexpr size_t kLevelPlayMostTiles = 256;

    cml::vector2f Centre(const Mahjongg::Stein* tile)
    {
        return tile->screenQuad.GetPoint(cml::vector2f(0.5f, 0.5f));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MahjonggFuzz::Prepare();
    Engine::XML::Node layout;
    if (!FuzzSupport::ReadDocument(data, size, layout))
        return 0;
    const std::shared_ptr<Mahjongg::MahjonggPropertys>& settings = MahjonggFuzz::PlaySettings();
    FuzzSupport::Check(settings->HasSteinSet(), "the fixture tile set is active");
    {
        Mahjongg::LevelTypeParams params;
        MahjonggTest::BoardLevel count(&params, settings);
        count.Load(layout, true);
        if (count.tiles.size() > kLevelPlayMostTiles)
            return 0;
    }
    FuzzSupport::ScratchFolder::Get().Write("input.lay", std::string_view(reinterpret_cast<const char*>(data), size));

    Mahjongg::LevelTypeParams params;
    params.levelFile = L"input.lay";
    params.statistik = std::make_shared<Misc::BaseStatistik>();
    const std::shared_ptr<Engine::GUIWindow> board = MahjonggFuzz::FixedWindow();
    std::unique_ptr<Mahjongg::Level> level;
    try
    {
        level = std::make_unique<Mahjongg::Level>(&params, board, nullptr, settings);
    }
    catch (const Engine::error&)
    {
        return 0;
    }
    FuzzSupport::Check(!level->GetTiles().empty(), "a built level has tiles");
    level->FinishStart(false);
    level->Update(0.0);
    level->GetCamera()->FitBoard();
    for (int step = 0; step < 24; ++step)
    {
        level->GetDrawer()->Rebuild();
        if (!level->GetFoundPairs().empty())
        {
            const Mahjongg::Level::Pair pair = level->GetFoundPairs().front();
            level->OnClick(Centre(pair.first));
            level->OnClick(Centre(pair.second));
        }
        else
            level->OnClick(cml::vector2f(400.0f, 300.0f));
        level->OnCursorMove(cml::vector2f(static_cast<float>(step * 31 % 800), static_cast<float>(step * 17 % 600)));
        if (step % 5 == 1)
            level->Tipp();
        if (step % 7 == 3)
            level->Mix(1.0f, false);
        if (step % 4 == 2)
            level->Undo();
        if (step % 9 == 8)
            level->Redo();
        level->Update(0.25);
        level->GetCamera()->Render();
        level->Draw();
        FuzzSupport::Check(level->GetRemovedTiles().size() <= level->GetTiles().size(), "no more removed than tiles");
        FuzzSupport::Check(level->GetShownPoints() >= 0.0, "the shown points never go below 0");
    }
    return 0;
}
