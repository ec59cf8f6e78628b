// Level category files ("level\categories*.cat") as the game reads them: the input, written as
// "input.cat" into the scratch folder (so that its TEXT_FILEs and layouts may name it), is read as a
// document by the free-play loaders of the three level types and by the story loader of one chapter.
// Every tree is bound to a profile manager of two players, the players switch, and every level entry
// gets fresh run statistics that its goals judge and describe on every screen.
#include "FuzzSupport.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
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
        }
    }
    profils->SetActiveProfil(first);
    for (const std::shared_ptr<Misc::Category>& tree : trees)
        tree->SetProfilManager(nullptr);
    return 0;
}
