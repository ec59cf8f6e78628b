// Level category files ("level\categories*.cat") as the game reads them: the input, written as
// "input.cat" into the scratch folder (so that its TEXT_FILEs and layouts may name it), is read as a
// document by the free-play loaders of the three level types and by the story loader of one chapter.
// Every tree is bound to a profile manager of two players, the players switch, and every level entry
// gets fresh run statistics that its goals judge and describe on every screen. Every entry's level
// is then built as the game builds it, on the fixture's tile set and windows, and ended; layouts
// of more than 256 tiles are left to layout_load, and a level that cannot be built must be refused
// with Engine::error. The scratch folder holds a small layout, "small.lay", for entries to name.
// The engine's GUI system holds a small "DRAGONLEVEL_PREFAB", so that dragon entries walk their
// dragon too.
#include "MahjonggFuzzFixture.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/LevelFactory.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

#include "game/mahjongg/levels/BoardLevel.h"

#include <memory>
#include <vector>

namespace
{
    constexpr size_t kCategoryMostTiles = 256;

    // The window the dragon level copies for each carried tile: its three places on the path and
    // the picture of the dragon's parts.
    constexpr const wchar_t* kDragonPrefab =
        L"<GUI><TEMPORARY_PREFAB><WINDOW NAME=\"DRAGONLEVEL_PREFAB\"><WINDOW_PARAMS><SHAPE_GOALS>"
        L"<SHAPE_GOAL NAME=\"S\"><RELATIV L=\"0\" T=\"0.03\" R=\"0.07\" B=\"0.16\"/></SHAPE_GOAL>"
        L"<SHAPE_GOAL NAME=\"G\"><RELATIV L=\"0.7\" T=\"0.03\" R=\"0.77\" B=\"0.16\"/></SHAPE_GOAL>"
        L"<SHAPE_GOAL NAME=\"O\"><RELATIV L=\"0.35\" T=\"-0.14\" R=\"0.42\" B=\"-0.01\"/></SHAPE_GOAL>"
        L"</SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"ANI_START\" SHAPE=\"S\"/>"
        L"<ANIM_GOAL NAME=\"ANI_GOAL\" SHAPE=\"G\"/><ANIM_GOAL NAME=\"ANI_OFF\" SHAPE=\"O\" SPEED=\"1.5\"/>"
        L"</ANIM_GOALS></WINDOW_PARAMS><WINDOW NAME=\"PICTURE\"><WINDOW_PARAMS><SHAPE_GOALS>"
        L"<SHAPE_GOAL NAME=\"P\"><RELATIV L=\"-0.3\" T=\"-0.1\" R=\"1.3\" B=\"1.1\"/></SHAPE_GOAL>"
        L"</SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"ANI_DRAGON\" SHAPE=\"P\"/>"
        L"<ANIM_GOAL NAME=\"ANI_HEAD\" SHAPE=\"P\"/><ANIM_GOAL NAME=\"ANI_ARM\" SHAPE=\"P\"/>"
        L"<ANIM_GOAL NAME=\"ANI_BODY\" SHAPE=\"P\"/><ANIM_GOAL NAME=\"ANI_LEG\" SHAPE=\"P\"/>"
        L"<ANIM_GOAL NAME=\"ANI_TAIL\" SHAPE=\"P\"/></ANIM_GOALS></WINDOW_PARAMS></WINDOW></WINDOW>"
        L"</TEMPORARY_PREFAB></GUI>";

    void InstallDragonPrefab()
    {
        static const std::shared_ptr<Engine::GUISystem> gui = [] {
            auto made = std::make_shared<Engine::GUISystem>();
            Engine::MyEngine::GetInstance()->Install(made);
            Engine::XML::Node prefab;
            if (prefab.Deserialize(kDragonPrefab, false, true))
                made->Load(prefab);
            return made;
        }();
        (void)gui;
    }

    // The entry's level as the game starts it, a frame of it, and its end as lost.
    void PlayLevel(Mahjongg::MahjonggLevelCategories& entry)
    {
        const std::shared_ptr<Mahjongg::MahjonggPropertys>& settings = MahjonggFuzz::PlaySettings();
        Mahjongg::LevelTypeParams& params = entry.GetParams();
        {
            Engine::XML::Node layout;
            if (!layout.Load(params.levelFile))
                return;
            Mahjongg::LevelTypeParams counted;
            MahjonggTest::BoardLevel count(&counted, settings);
            count.Load(layout, true);
            if (count.tiles.size() > kCategoryMostTiles)
                return;
        }
        std::unique_ptr<Mahjongg::BaseLevel> level;
        try
        {
            level = Mahjongg::CreateLevel(&params, MahjonggFuzz::FixedWindow(), MahjonggFuzz::FixedWindow(), settings);
        }
        catch (const Engine::error&)
        {
            return;
        }
        FuzzSupport::Check(level != nullptr, "a level entry with parameters builds a level or refuses");
        level->FinishStart(false);
        level->Update(0.25);
        level->GetMoveCount();
        level->EndLevel(false);
        FuzzSupport::Check(level->IsFinished(), "an ended level is finished");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MahjonggFuzz::Prepare();
    InstallDragonPrefab();
    static const bool layoutWritten = [] {
        FuzzSupport::ScratchFolder::Get().Write(
            "small.lay",
            "<LEVEL><STEIN POSITION=\"0 0\" STEIN_NAME=\"A\"/><STEIN POSITION=\"2 0\" STEIN_NAME=\"A\"/>"
            "<STEIN POSITION=\"0 2\" STEIN_NAME=\"C\"/><STEIN POSITION=\"2 2\" STEIN_NAME=\"D\"/></LEVEL>");
        return true;
    }();
    (void)layoutWritten;
    FuzzSupport::InstallManagers<Engine::LanguageManager, Engine::TextManager>();
    FuzzSupport::ScratchFolder::Get().Write("input.cat", FuzzSupport::Bytes(data, size));
    Engine::XML::Node document;
    if (!FuzzSupport::ReadDocument(data, size, document))
        return 0;

    using namespace Mahjongg;
    std::vector<std::shared_ptr<Misc::Category>> trees;
    for (const LevelType::Enumeration type : {LevelType::NORMAL, LevelType::DRAGON, LevelType::PHARAO})
    {
        MahjonggFreeLevelCategoriesLoader loader(type);
        if (std::shared_ptr<Misc::Category> tree = loader.Load(document))
            trees.push_back(std::move(tree));
    }
    MahjonggLevelCategoriesLoader story(L"CHAPTER_1");
    if (std::shared_ptr<Misc::Category> tree = story.Load(document))
        trees.push_back(std::move(tree));

    const auto profils = std::make_shared<Misc::ProfilManager<Misc::BaseProfil>>(10u, 0u, std::wstring(), true);
    const auto first = std::make_shared<Misc::BaseProfil>(L"first");
    const auto second = std::make_shared<Misc::BaseProfil>(L"second");
    profils->AddProfil(true, first);
    profils->AddProfil(false, second);
    for (const std::shared_ptr<Misc::Category>& tree : trees)
        tree->SetProfilManager(profils);
    profils->SetActiveProfil(second);

    for (const std::shared_ptr<Misc::Category>& tree : trees)
    {
        std::vector<std::shared_ptr<MahjonggLevelCategories>> levels = tree->GetItems<MahjonggLevelCategories>(true);
        if (const std::shared_ptr<MahjonggLevelCategories> root = tree->GetItem<MahjonggLevelCategories>())
            levels.push_back(root);
        for (const std::shared_ptr<MahjonggLevelCategories>& level : levels)
        {
            level->CreateStatistik();
            FuzzSupport::Check(!level->GetGoals().GetGoals().empty(), "every level has a goal");
            const std::shared_ptr<Misc::BaseStatistik> run = level->GetStatistik();
            run->ChangeValue(L"POINTS", 100.0, Misc::StatistikChangeType::SET_INC_PARENT, true, true);
            run->ChangeValue(L"PLAYED_TIME", 30.0, Misc::StatistikChangeType::INCREMENT, true, true);
            run->ChangeValue(L"NORMAL_STONES_REMOVED", 1000.0, Misc::StatistikChangeType::INCREMENT, true, true);
            run->ChangeValue(L"BONUS_1", 5.0, Misc::StatistikChangeType::INCREMENT, true, true);
            for (const auto mode : {GoalTextMode::INPROGRESS, GoalTextMode::AUSWERTUNG, GoalTextMode::ZIELE})
            {
                for (const std::shared_ptr<MahjonggLevelGoal>& goal : level->GetGoals().GetGoals())
                {
                    GoalText text;
                    goal->BuildText(text, mode);
                    goal->IsFulfillable();
                }
                level->UpdateGoalGUI({}, mode, 0);
            }
            level->GetGoals().IsComplete();
            float played = 0.0f;
            FuzzSupport::Check(level->GetPlayedTime(played), "a level with run statistics has a played time");
            level->GetPreviewFileName(L"CLASSIC");
            PlayLevel(*level);
        }
    }
    profils->SetActiveProfil(first);
    for (const std::shared_ptr<Misc::Category>& tree : trees)
        tree->SetProfilManager(nullptr);
    return 0;
}
