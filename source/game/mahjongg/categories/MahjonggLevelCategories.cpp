/*
 * Reads level entries from category XML, keeps their saved state and builds the category trees
 * that hold them. A loader looks up one root element and hands itself to the Category made from
 * it; its CreateItem then turns a node into an entry. What an entry saves is split in two: the
 * unlocked flag and statistics go with the player's profile, the highscores with the global data.
 * Before a run is played, CreateStatistik has to make the run's statistics, which the parameters
 * and the goals then share.
 */
#include "game/mahjongg/categories/MahjonggLevelCategories.h"

#include "game/mahjongg/MahjonggLog.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/File.h"
#include "engine/engine/math/Tiger.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/TextManager.h"

namespace Mahjongg
{
    // The order of the reads matters: params must be filled before goals.Load receives its
    // address, and sourceFile and sourceLine must be set before the MAX_MANA warning prints them.
    MahjonggLevelCategories::MahjonggLevelCategories(const Engine::XML::Node& node, Misc::Category* owner)
        : Misc::BaseCategoryItem(node, owner), statistik(std::make_shared<Misc::BaseStatistik>()),
          highscores(std::make_shared<Misc::HighscoreList<Misc::BaseHighscore>>(kHighscoreCount))
    {
        // The entry's name goes in first as the fallback for an element without TEXT_ID_LEVEL.
        textIdLevel = GetName();
        node.GetAttributeValue(textIdLevel, L"TEXT_ID_LEVEL");
        node.GetAttributeValue(textIdChapter, L"TEXT_ID_CHAPTER");
        // What a level forwards climbs on into the entry of the category above.
        if (owner && owner->GetParent())
            if (const auto above = owner->GetParent()->GetItem<MahjonggLevelCategories>())
                statistik->SetParent(above->statistik.get());
        // hasPreStart records that the element was present, which preStart alone would not tell.
        if (const Engine::XML::Node* action = node.FindChild(L"UNLOCK_ON_PRE_START"))
        {
            preStart.Load(*action);
            hasPreStart = true;
        }
        // An entry without a PARAMS child carries the level parameters on its own element.
        const Engine::XML::Node* paramsNode = node.FindChild(L"PARAMS");
        params = LevelTypeParams(paramsNode ? *paramsNode : node);
        node.GetAttributeValue(backgroundType, L"BACKGROUND_TYPE");
        node.GetAttributeValue(stonesType, L"STONES_TYPE");
        node.GetAttributeValue(nextLevel, L"NEXT_LEVEL");
        node.GetAttributeValue(nextChapter, L"NEXT_CHAPTER");
        node.GetAttributeValue(maxMana, L"MAX_MANA");
        sourceFile = node.GetFileName();
        sourceLine = node.GetLine();
        // A negative value, say -20, is reported with its place in the file and becomes 0; the
        // entry is still built.
        if (maxMana < 0.0f)
        {
            MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, sourceFile, L"(",
                                std::to_wstring(sourceLine), L"): MAX_MANA below 0 reads as 0");
            maxMana = 0.0f;
        }
        node.GetAttributeValue(showAufgaben, L"SHOW_AUFGABEN");
        goals.Load(node, &params, true);
    }

    MahjonggLevelCategories::~MahjonggLevelCategories() = default;

    // The statistics are cleared even when the element has no STATISTIK child; otherwise the
    // figures of the profile loaded before would stay in the entry.
    void MahjonggLevelCategories::LoadProfil(const Engine::XML::Node& element)
    {
        Misc::BaseCategoryItem::LoadProfil(element);
        statistik->Clear();
        if (const Engine::XML::Node* stored = element.FindChild(L"STATISTIK"))
            statistik->Load(*stored);
    }

    // The statistics are saved into a detached node first, so that an entry without any adds no
    // empty STATISTIK element to the profile.
    void MahjonggLevelCategories::SaveProfil(Engine::XML::Node& element) const
    {
        Misc::BaseCategoryItem::SaveProfil(element);
        Engine::XML::Node stored(L"STATISTIK");
        statistik->Save(stored);
        if (!stored.IsEmpty(true))
            element.AddChild(std::move(stored));
    }

    void MahjonggLevelCategories::ResetProfil()
    {
        Misc::BaseCategoryItem::ResetProfil();
        statistik->Clear();
    }

    // Clears first for the same reason as LoadProfil: without a HIGHSCORES child the list must end
    // up empty, not keep its old scores.
    void MahjonggLevelCategories::LoadGlobal(const Engine::XML::Node& element)
    {
        highscores->Clear();
        if (const Engine::XML::Node* stored = element.FindChild(L"HIGHSCORES"))
            highscores->Load(*stored);
    }

    void MahjonggLevelCategories::SaveGlobal(Engine::XML::Node& element) const
    {
        Engine::XML::Node stored(L"HIGHSCORES");
        highscores->Save(stored);
        if (!stored.IsEmpty(true))
            element.AddChild(std::move(stored));
    }

    void MahjonggLevelCategories::ResetGlobal()
    {
        highscores->Clear();
    }

    // The stamp has to cover the same state that the matching save writes: the highscores for
    // SaveGlobal, the unlocked flag and the statistics for SaveProfil. Whatever is added to one of
    // those saves belongs here too.
    bool MahjonggLevelCategories::AppendSaveStamp(bool global, std::vector<uint64_t>& stamp) const
    {
        if (global)
        {
            highscores->AppendSaveStamp(stamp);
            return true;
        }
        AppendUnlockedStamp(stamp);
        statistik->AppendSaveStamp(stamp);
        return true;
    }

    // Each call replaces the run object, so the previous run's figures are no longer reachable
    // through params, while what climbed into the entry's statistics stays there. The parameters
    // and the goals must get the same object, or goals would be judged on other figures than the
    // level counts.
    void MahjonggLevelCategories::CreateStatistik()
    {
        auto run = std::make_shared<Misc::BaseStatistik>();
        run->SetParent(statistik.get());
        params.statistik = run;
        goals.SetStatistik(run);
    }

    // Before the first CreateStatistik there is no run, and out is left untouched.
    bool MahjonggLevelCategories::GetPlayedTime(float& out) const
    {
        if (!params.statistik)
            return false;
        out = static_cast<float>(params.statistik->GetValue(L"PLAYED_TIME"));
        return true;
    }

    int MahjonggLevelCategories::UpdateGoalGUI(std::vector<MahjonggLevelGoalList::GoalWindowPair> windows, int mode,
                                               int override)
    {
        return goals.UpdateGUI(std::move(windows), mode, override);
    }

    // The layout's text is part of the hash, so an edited layout file gets a new preview name and
    // an old picture is not taken for it. If the level file is unnamed or can't be opened, the
    // layout stays empty and the name depends on prefix and type alone; two such levels with the
    // same prefix and type share one preview.
    std::wstring MahjonggLevelCategories::GetPreviewFileName(const std::wstring& prefix) const
    {
        std::wstring layout;
        Engine::File file;
        if (!params.levelFile.empty() && file.Open(params.levelFile))
            file.ReadText(layout);
        return L"Previews\\Level_" + Engine::TigerHash(prefix + LevelType::ToString(params.type) + layout) +
               L"_preview.png";
    }

    // ---- the loaders ----

    MahjonggLevelCategoriesLoader::MahjonggLevelCategoriesLoader(const std::wstring& chapter) : chapter(chapter)
    {
    }

    // Does nothing when the engine has no text manager; the engine instance itself must already
    // exist.
    void MahjonggLevelCategoriesLoader::LoadTextFiles(const Engine::XML::Node& fileRoot)
    {
        Engine::TextManager* texts = Engine::MyEngine::GetInstance()->GetTextManager();
        if (texts)
            for (const Engine::XML::Node* reference : fileRoot.GetChildren(L"TEXT_FILE", false))
                texts->LoadFile(*reference);
    }

    // The texts are read before the chapter is looked at, so a loader with an empty chapter can
    // still be used to load a document's text files, although it returns no tree.
    std::shared_ptr<Misc::Category> MahjonggLevelCategoriesLoader::Load(const Engine::XML::Node& fileRoot)
    {
        if (readsTextFiles)
            LoadTextFiles(fileRoot);
        if (chapter.empty())
            return nullptr;
        const Engine::XML::Node* tree = fileRoot.FindChild(chapter);
        if (!tree)
            return nullptr;
        return std::make_shared<Misc::Category>(*this, L"CATEGORY_" + chapter, true, *tree, nullptr);
    }

    std::shared_ptr<Misc::BaseCategoryItem> MahjonggLevelCategoriesLoader::CreateItem(const Engine::XML::Node& node,
                                                                                      Misc::Category& owner)
    {
        return std::make_shared<MahjonggLevelCategories>(node, &owner);
    }

    // The base keeps its empty default chapter, because the Load below finds its root element by
    // level type instead.
    MahjonggFreeLevelCategoriesLoader::MahjonggFreeLevelCategoriesLoader(LevelType::Enumeration type) : type(type)
    {
    }

    // The root element of the type itself comes first. Only NORMAL falls back to the plain
    // FREE_LEVELS, whose tree is then named "CATEGORY" without a type; for other types a missing
    // element means no tree.
    std::shared_ptr<Misc::Category> MahjonggFreeLevelCategoriesLoader::Load(const Engine::XML::Node& fileRoot)
    {
        if (readsTextFiles)
            LoadTextFiles(fileRoot);
        const std::wstring typeName = LevelType::ToString(type);
        if (const Engine::XML::Node* tree = fileRoot.FindChild(L"FREE_LEVELS_" + typeName))
            return std::make_shared<Misc::Category>(*this, L"CATEGORY_" + typeName, true, *tree, nullptr);
        if (type == LevelType::NORMAL)
            if (const Engine::XML::Node* tree = fileRoot.FindChild(L"FREE_LEVELS"))
                return std::make_shared<Misc::Category>(*this, L"CATEGORY", true, *tree, nullptr);
        return nullptr;
    }
}
