#pragma once

#include "game/mahjongg/MahjonggEnums.h"
#include "game/mahjongg/goals/MahjonggLevelGoal.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/misc/profile/Category.h"
#include "game/misc/profile/Highscore.h"
#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Unlock.h"

#include <memory>
#include <string>
#include <vector>

namespace Mahjongg
{
    // One level of a free-play list or a story chapter: how to start it (parameters, background,
    // tile set, an unlock action), its goals, its successors, and per player its unlocked flag and
    // accumulated statistics; its highscores are kept once for all players. Each run gets fresh
    // statistics whose changes climb into the entry's and on into the entries above.
    class MahjonggLevelCategories : public Misc::BaseCategoryItem
    {
    public:
        MahjonggLevelCategories(const Engine::XML::Node& node, Misc::Category* owner);
        ~MahjonggLevelCategories() override;

        // UNLOCKED, then the statistics: cleared, and read from a STATISTIK child when there is one.
        void LoadProfil(const Engine::XML::Node& element) override;
        // UNLOCKED when it differs from its default, and a STATISTIK child unless it is empty.
        void SaveProfil(Engine::XML::Node& element) const override;
        void ResetProfil() override;
        // The highscores: a HIGHSCORES child.
        void LoadGlobal(const Engine::XML::Node& element) override;
        void SaveGlobal(Engine::XML::Node& element) const override;
        void ResetGlobal() override;
        bool AppendSaveStamp(bool global, std::vector<uint64_t>& stamp) const override;

        // New run statistics below the entry's, handed to the parameters and every goal.
        void CreateStatistik();
        // The run's statistics; empty before the first CreateStatistik.
        std::shared_ptr<Misc::BaseStatistik>& GetStatistik() { return params.statistik; }
        // False without run statistics, else the run's PLAYED_TIME (0 when missing).
        bool GetPlayedTime(float& out) const;
        int UpdateGoalGUI(std::vector<MahjonggLevelGoalList::GoalWindowPair> windows, int mode, int override);
        // "Previews\Level_<hash>_preview.png", the hash over prefix, level type and the layout.
        std::wstring GetPreviewFileName(const std::wstring& prefix) const;

        // The statistics accumulated over the entry's runs.
        const std::shared_ptr<Misc::BaseStatistik>& GetEntryStatistik() const { return statistik; }
        Misc::HighscoreList<Misc::BaseHighscore>& GetHighscores() { return *highscores; }
        LevelTypeParams& GetParams() { return params; }
        const LevelTypeParams& GetParams() const { return params; }
        MahjonggLevelGoalList& GetGoals() { return goals; }
        const MahjonggLevelGoalList& GetGoals() const { return goals; }
        const Misc::ChangeUnlocks& GetPreStartUnlocks() const { return preStart; }
        bool HasPreStartUnlocks() const { return hasPreStart; }
        const std::wstring& GetTextIdLevel() const { return textIdLevel; }
        const std::wstring& GetTextIdChapter() const { return textIdChapter; }
        const std::wstring& GetBackgroundType() const { return backgroundType; }
        const std::wstring& GetStonesType() const { return stonesType; }
        const std::wstring& GetNextChapter() const { return nextChapter; }
        const std::wstring& GetNextLevel() const { return nextLevel; }
        float GetMaxMana() const { return maxMana; }
        // Where the entry was read: its category file and the line of its element.
        const std::wstring& GetSourceFile() const { return sourceFile; }
        unsigned GetSourceLine() const { return sourceLine; }
        bool IsShowAufgaben() const { return showAufgaben; }

        static constexpr uint32_t kHighscoreCount = 5;

    private:
        std::wstring textIdLevel;
        std::wstring textIdChapter;
        LevelTypeParams params;
        Misc::ChangeUnlocks preStart;
        bool hasPreStart = false;
        std::wstring backgroundType;
        std::wstring stonesType;
        MahjonggLevelGoalList goals;
        std::wstring nextChapter;
        std::wstring nextLevel;
        float maxMana = 500.0f;
        std::wstring sourceFile;
        unsigned sourceLine = 0;
        bool showAufgaben = true;
        std::shared_ptr<Misc::BaseStatistik> statistik;
        std::shared_ptr<Misc::HighscoreList<Misc::BaseHighscore>> highscores;
    };

    // Builds a story chapter's tree from a category file: the root element named like the
    // chapter. Its CreateItem makes the level entries of both loaders.
    class MahjonggLevelCategoriesLoader : public Misc::CategoryLoader
    {
    public:
        explicit MahjonggLevelCategoriesLoader(const std::wstring& chapter = std::wstring());
        // TEXT_FILEs into the text manager (unless switched off), then the chapter's tree "CATEGORY_<chapter>"; empty
        // without one.
        std::shared_ptr<Misc::Category> Load(const Engine::XML::Node& fileRoot) override;
        std::shared_ptr<Misc::BaseCategoryItem> CreateItem(const Engine::XML::Node& node,
                                                           Misc::Category& owner) override;

        // Each readable TEXT_FILE of the document into the engine's text manager.
        static void LoadTextFiles(const Engine::XML::Node& fileRoot);
        // Off where the caller has read the document's text files for several loaders at once.
        void SetReadsTextFiles(bool reads) { readsTextFiles = reads; }

    protected:
        bool readsTextFiles = true;

    private:
        std::wstring chapter;
    };

    // Builds the free-play tree of one level type: FREE_LEVELS_<type> ("CATEGORY_<type>"), or
    // for NORMAL only the plain FREE_LEVELS ("CATEGORY").
    class MahjonggFreeLevelCategoriesLoader : public MahjonggLevelCategoriesLoader
    {
    public:
        explicit MahjonggFreeLevelCategoriesLoader(LevelType::Enumeration type);
        std::shared_ptr<Misc::Category> Load(const Engine::XML::Node& fileRoot) override;

    private:
        LevelType::Enumeration type;
    };
}
