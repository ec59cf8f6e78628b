#pragma once

#include "engine/engine/core/Signals.h"
#include "game/mahjongg/goals/MahjonggLevelGoal.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class GUIWindow;
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    class BaseStatistik;
}

namespace Solitaire
{
    // One goal of a card game: it judges the running game by its statistics, belongs to one or more
    // of the three star levels and describes itself in a text window. The kinds are made by Create.
    class SolitaireLevelGoal
    {
    public:
        using Signals = SigSlot::multi_threaded_local;
        static constexpr float kNoMax = std::numeric_limits<float>::max();
        static constexpr uint32_t kNoUseMax = 0xFFFFFFFFu;

        // Reads STARS, PRE_TEXT, DONT_SHOW and MASTER_GOAL; text is the kind's description id.
        SolitaireLevelGoal(const Engine::XML::Node& node, const std::wstring& text);
        virtual ~SolitaireLevelGoal();
        SolitaireLevelGoal(const SolitaireLevelGoal&) = delete;
        SolitaireLevelGoal& operator=(const SolitaireLevelGoal&) = delete;

        virtual bool IsFulfillable() const = 0;
        virtual bool IsHard() const = 0;
        // Writes the description into the window; the text is formatted only when its id or one of
        // its values changed since the last call, so a row at rest costs no formatting.
        virtual void GetText(std::shared_ptr<Engine::GUIWindow>& textWindow, const int& mode);
        virtual bool IsFulfilled() const = 0;

        // The kind named by TYPE; a missing one, or one that names no kind (with a WAR line), is WIN.
        static std::shared_ptr<SolitaireLevelGoal> Create(const Engine::XML::Node& node);
        // Blank-separated star names or values, "!" clearing; a piece naming nothing is STAR3 (with
        // a WAR line when node is given).
        static int32_t ReadStars(const std::wstring& text, const Engine::XML::Node* node = nullptr);

        // The description's id and values for that mode; false when the goal writes none.
        bool BuildText(Mahjongg::GoalText& out, const int& mode) const { return buildText(out, mode); }

        void SetStatistik(std::shared_ptr<Misc::BaseStatistik> statistics);
        const std::shared_ptr<Misc::BaseStatistik>& GetStatistik() const { return statistik; }
        int32_t GetStars() const { return stars; }
        void SetStars(const int32_t& mask) { stars = mask; }
        const std::wstring& GetPreText() const { return text; }
        bool IsHidden() const { return hidden; }
        bool IsMaster() const { return master; }
        // The state of the last evaluation.
        bool GetCachedFulfilled() const { return fulfilled; }
        // Asks IsFulfilled, keeps the answer and tells a change through Changed.
        bool Evaluate();

        SigSlot::signal2<SolitaireLevelGoal&, const bool&, Signals> Changed;

    protected:
        virtual bool buildText(Mahjongg::GoalText& out, const int& mode) const = 0;

        bool has(const wchar_t* name) const;
        // 0 when absent or without statistics.
        double value(const wchar_t* name) const;
        // The id's last part: the mode's name, empty for a mode without one.
        static std::wstring modeName(const int& mode);
        // A limit below 0 reads as 0; with huge, one above huge reads as kNoMax. Each with a WAR line.
        static void readLimit(const Engine::XML::Node& node, const wchar_t* name, float& limit, float huge = kNoMax);

        int32_t stars = 7;
        std::shared_ptr<Misc::BaseStatistik> statistik;
        std::wstring text;
        bool hidden = false;
        bool master = false;
        bool fulfilled = false;

    private:
        // What the text window shows, to leave it alone while that stays.
        Mahjongg::GoalText built;
        Mahjongg::GoalText shown;
        std::weak_ptr<Engine::GUIWindow> shownIn;
    };

    class SolitaireLevelGoalWin : public SolitaireLevelGoal
    {
    public:
        // The default goal: stars 7, text "GOAL_WIN".
        SolitaireLevelGoalWin();
        explicit SolitaireLevelGoalWin(const Engine::XML::Node& node);
        bool IsFulfillable() const override;
        bool IsHard() const override { return true; }
        bool IsFulfilled() const override;

    protected:
        bool buildText(Mahjongg::GoalText& out, const int& mode) const override;
    };

    class SolitaireLevelGoalInTime : public SolitaireLevelGoal
    {
    public:
        explicit SolitaireLevelGoalInTime(const Engine::XML::Node& node);
        bool IsFulfillable() const override;
        bool IsHard() const override { return minimum > 0.0f; }
        bool IsFulfilled() const override;

    protected:
        bool buildText(Mahjongg::GoalText& out, const int& mode) const override;

    private:
        float maximum = kNoMax;
        float minimum = 0.0f;
    };

    class SolitaireLevelBonusUse : public SolitaireLevelGoal
    {
    public:
        explicit SolitaireLevelBonusUse(const Engine::XML::Node& node);
        bool IsFulfillable() const override;
        bool IsHard() const override { return minUse != 0; }
        bool IsFulfilled() const override;
        // The uses of the selected bonus kinds.
        uint32_t GetUsed() const;

    protected:
        bool buildText(Mahjongg::GoalText& out, const int& mode) const override;

    private:
        uint32_t maxUse = kNoUseMax;
        uint32_t minUse = 0;
        bool bonus[4] = {false, false, false, false};
    };

    // A minimum and a maximum on one value; the kinds differ in the value and a few details.
    class SolitaireLevelGoalRange : public SolitaireLevelGoal
    {
    public:
        bool IsFulfillable() const override;
        bool IsHard() const override { return minimum > 0.0f; }
        bool IsFulfilled() const override;
        float GetMin() const { return minimum; }
        float GetMax() const { return maximum; }

    protected:
        SolitaireLevelGoalRange(const Engine::XML::Node& node, const wchar_t* text, const wchar_t* valueName,
                                const wchar_t* minName, const wchar_t* maxName);
        bool buildText(Mahjongg::GoalText& out, const int& mode) const override;
        // The middle part and values of the pattern for that value and those limits.
        bool rangeText(Mahjongg::GoalText& out, const int& mode, const double& v, const float& low, const float& high,
                       const bool& hasLow, const bool& hasHigh) const;
        virtual double current() const { return value(valueName); }

        const wchar_t* valueName;
        float minimum = 0.0f;
        float maximum = kNoMax;
    };

    class SolitaireLevelGoalPoints : public SolitaireLevelGoalRange
    {
    public:
        explicit SolitaireLevelGoalPoints(const Engine::XML::Node& node);
    };

    class SolitaireLevelGoalCombo : public SolitaireLevelGoalRange
    {
    public:
        explicit SolitaireLevelGoalCombo(const Engine::XML::Node& node);
        // A combo not made yet is 0 long.
        bool IsFulfillable() const override;
    };

    class SolitaireLevelGoalRemovedStapel : public SolitaireLevelGoalRange
    {
    public:
        explicit SolitaireLevelGoalRemovedStapel(const Engine::XML::Node& node);
    };

    class SolitaireLevelGoalExtraCards : public SolitaireLevelGoalRange
    {
    public:
        explicit SolitaireLevelGoalExtraCards(const Engine::XML::Node& node);

    protected:
        // Publishes the limits as "EXTRACARDS_TO_FIND_MIN" and "_MAX" first: the game reads them.
        bool buildText(Mahjongg::GoalText& out, const int& mode) const override;
        // Writes a limit into the statistics when set and different from what they hold.
        void publish(const bool& set, const wchar_t* name, const double& limit) const;
    };

    class SolitaireLevelGoalExtraCardsVerh : public SolitaireLevelGoalExtraCards
    {
    public:
        explicit SolitaireLevelGoalExtraCardsVerh(const Engine::XML::Node& node);
        bool IsFulfillable() const override;
        bool IsFulfilled() const override;

    protected:
        bool buildText(Mahjongg::GoalText& out, const int& mode) const override;
    };

    class SolitaireLevelGoalCardsOnGoal : public SolitaireLevelGoalRange
    {
    public:
        explicit SolitaireLevelGoalCardsOnGoal(const Engine::XML::Node& node);

    protected:
        // The cards brought onto the goal piles: the count less the one at the start.
        double current() const override;
    };

    class SolitaireLevelGoalStars : public SolitaireLevelGoalRange
    {
    public:
        explicit SolitaireLevelGoalStars(const Engine::XML::Node& node);
    };

    class SolitaireLevelGoalLevelsWon : public SolitaireLevelGoalRange
    {
    public:
        explicit SolitaireLevelGoalLevelsWon(const Engine::XML::Node& node);
    };

    // The goals of one card game, in file order; the host shows them in pairs of a state window and a
    // text window and ends the game once they are all met.
    class SolitaireLevelGoalList : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using Signals = SigSlot::multi_threaded_local;
        // The state window, then the text window; either may be empty.
        using WindowPair = std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Engine::GUIWindow>>;

        SolitaireLevelGoalList();
        ~SolitaireLevelGoalList() override;

        // Appends the node's GOAL children; only the first WIN goal stays; without a hard goal (and
        // with addDefaultWin) a WIN goal for all stars is appended; a star level no goal names is
        // added to every goal.
        void Load(const Engine::XML::Node& node, const bool& addDefaultWin);
        // Whether every star level is earned or lost.
        bool IsDecided();
        // Shows every goal's state and description; forced 1 takes every goal as met, 2 as not met.
        // The stars whose goals are all met. A call with the same windows and arguments while no
        // goal's statistics changed shows what is shown already and does nothing.
        int Update(const std::vector<WindowPair>& windows, const int& mode, const int& forced, const bool& decided);
        // Every goal met at its last evaluation.
        bool AreAllFulfilled() const;

        void SetStatistik(const std::shared_ptr<Misc::BaseStatistik>& statistik);
        const std::vector<std::shared_ptr<SolitaireLevelGoal>>& GetGoals() const { return goals; }

        SigSlot::signal2<SolitaireLevelGoal&, const bool&, Signals> GoalChanged;

    private:
        int32_t onGoalChanged(SolitaireLevelGoal& goal, const bool& state);

        // What the last Update saw, to skip the next one while it all stays.
        struct Seen
        {
            std::vector<WindowPair> windows;
            std::vector<std::pair<const Misc::BaseStatistik*, uint64_t>> statistics;
            int mode = 0;
            int forced = 0;
            bool decided = false;
            int result = 0;
            bool valid = false;
        };
        bool sameAsSeen(const std::vector<WindowPair>& windows, const int& mode, const int& forced,
                        const bool& decided) const;

        std::vector<std::shared_ptr<SolitaireLevelGoal>> goals;
        std::set<std::shared_ptr<SolitaireLevelGoal>> masterGoals;
        Seen seen;
    };
}
