#pragma once

#include "engine/text/TextManager.h"
#include "game/mahjongg/MahjonggEnums.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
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

namespace Mahjongg
{
    struct LevelTypeParams;

    // The description a goal writes into a text window: a language text id and its arguments, or
    // (followLanguage) an id the window shows by itself, following language switches.
    struct GoalText
    {
        std::wstring id;
        std::vector<Engine::LanguageText::FormatArgument> arguments;
        bool followLanguage = false;
    };

    // Sets a built description as the window's text: formatted in the current language, or (when
    // it follows the language) as its id. An id without a language text is reported once.
    void ShowGoalText(Engine::GUIWindow& window, const GoalText& text);
    // Requests the anim goal at once; a window resting at that goal with nothing pending is left
    // alone, since setting it again would only have it drawn again.
    void BlendGoalWindow(const std::shared_ptr<Engine::GUIWindow>& window, const wchar_t* goal);

    // One goal of a level: it judges the run from the run's statistics, belongs to one or more of
    // the three stars and describes itself in a text window. Goals keep nothing about the run.
    class MahjonggLevelGoal
    {
    public:
        static constexpr float kNoBound = std::numeric_limits<float>::max();
        static constexpr uint32_t kNoUseBound = 0xFFFFFFFFu;

        // params is not owned and outlives the goal.
        MahjonggLevelGoal(const Engine::XML::Node& node, LevelTypeParams* params, const wchar_t* defaultPreText);
        virtual ~MahjonggLevelGoal();
        MahjonggLevelGoal(const MahjonggLevelGoal&) = delete;
        MahjonggLevelGoal& operator=(const MahjonggLevelGoal&) = delete;

        virtual bool IsFulfilled() const = 0;
        virtual bool IsFulfillable() const = 0;
        virtual bool IsHard() const = 0;
        // Writes the description into the window's text; a goal with nothing to say leaves it.
        virtual void GetText(std::shared_ptr<Engine::GUIWindow>& window, const GoalTextMode::Enumeration& mode);

        // The kind named by TYPE; a missing or unknown one gives a WIN goal (an unknown one with
        // a WAR line naming file and line).
        static std::shared_ptr<MahjonggLevelGoal> Create(const Engine::XML::Node& node, LevelTypeParams* params);
        // The STARS text: blank-separated pieces applied left to right, "!" clearing the bits.
        static int32_t ReadStars(const std::wstring& text);

        // The id and arguments of the description for that screen; false when the goal sets none.
        bool BuildText(GoalText& out, const GoalTextMode::Enumeration& mode) const { return buildText(out, mode); }

        void SetStatistik(std::shared_ptr<Misc::BaseStatistik> run);
        const std::shared_ptr<Misc::BaseStatistik>& GetStatistik() const { return statistik; }
        int32_t GetStars() const { return stars; }
        void SetStars(int32_t mask) { stars = mask; }
        const std::wstring& GetPreText() const { return preText; }
        void SetPreText(const std::wstring& text) { preText = text; }
        LevelTypeParams* GetParams() const { return params; }

    protected:
        virtual bool buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const = 0;

        bool has(const std::wstring& name) const;
        // 0 when missing or without statistics.
        double value(const std::wstring& name) const;
        // removed(kind): "<KIND>_STONES_REMOVED".
        double removed(SteinKind::Enumeration kind) const;
        static std::wstring modeName(const GoalTextMode::Enumeration& mode);
        // A bound that must not be negative: below 0 it reads as 0, with a WAR line.
        static void readBound(const Engine::XML::Node& node, const wchar_t* name, float& bound);
        static void readBound(const Engine::XML::Node& node, const wchar_t* name, uint32_t& bound);

        int32_t stars = 0;
        std::shared_ptr<Misc::BaseStatistik> statistik;
        LevelTypeParams* params;
        std::wstring preText;
    };

    class MahjonggLevelGoalWin : public MahjonggLevelGoal
    {
    public:
        MahjonggLevelGoalWin(const Engine::XML::Node& node, LevelTypeParams* params);
        bool IsFulfilled() const override;
        bool IsFulfillable() const override;
        bool IsHard() const override { return true; }

    protected:
        bool buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const override;
    };

    class MahjonggLevelGoalInTime : public MahjonggLevelGoal
    {
    public:
        MahjonggLevelGoalInTime(const Engine::XML::Node& node, LevelTypeParams* params);
        bool IsFulfilled() const override;
        bool IsFulfillable() const override;
        bool IsHard() const override { return minTime > 0.0f; }
        // The window in seconds, eased in casual mode.
        void GetWindow(float& lo, float& hi) const;

    protected:
        bool buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const override;

    private:
        float minTime = 0.0f;
        float maxTime = kNoBound;
    };

    class MahjonggLevelBonusUse : public MahjonggLevelGoal
    {
    public:
        MahjonggLevelBonusUse(const Engine::XML::Node& node, LevelTypeParams* params);
        bool IsFulfilled() const override;
        bool IsFulfillable() const override;
        bool IsHard() const override { return minUse != 0; }
        // The uses of the selected bonuses in the run.
        uint32_t GetUsed() const;

    protected:
        bool buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const override;

    private:
        bool bonus[4] = {false, false, false, false};
        uint32_t minUse = 0;
        uint32_t maxUse = kNoUseBound;
    };

    // The kinds that hold a value between MIN and MAX: POINTS, BONUS_STONES and COMBO.
    class MahjonggLevelGoalRange : public MahjonggLevelGoal
    {
    public:
        MahjonggLevelGoalRange(const Engine::XML::Node& node, LevelTypeParams* params, const wchar_t* defaultPreText,
                               const wchar_t* valueName, const wchar_t* minName, const wchar_t* maxName,
                               bool countBounds);
        bool IsFulfilled() const override;
        bool IsFulfillable() const override;
        bool IsHard() const override { return minimum > 0.0f; }
        float GetMin() const { return minimum; }
        float GetMax() const { return maximum; }

    protected:
        bool buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const override;

        std::wstring valueName;
        float minimum = 0.0f;
        float maximum = kNoBound;
    };

    class MahjonggLevelGoalPoints : public MahjonggLevelGoalRange
    {
    public:
        MahjonggLevelGoalPoints(const Engine::XML::Node& node, LevelTypeParams* params);
    };

    class MahjonggLevelGoalBonusStones : public MahjonggLevelGoalRange
    {
    public:
        MahjonggLevelGoalBonusStones(const Engine::XML::Node& node, LevelTypeParams* params);
    };

    class MahjonggLevelGoalCombo : public MahjonggLevelGoalRange
    {
    public:
        MahjonggLevelGoalCombo(const Engine::XML::Node& node, LevelTypeParams* params);
        // Whether every pair left continuing the running combo could still reach MIN_COMBO.
        bool IsFulfillable() const override;
    };

    class MahjonggLevelGoalStones : public MahjonggLevelGoal
    {
    public:
        MahjonggLevelGoalStones(const Engine::XML::Node& node, LevelTypeParams* params);
        bool IsFulfilled() const override;
        bool IsFulfillable() const override { return true; }
        bool IsHard() const override { return minPairs > 0.0f; }

    protected:
        bool buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const override;

    private:
        float minPairs = 0.0f;
    };

    class MahjonggLevelGoalPharao : public MahjonggLevelGoal
    {
    public:
        MahjonggLevelGoalPharao(const Engine::XML::Node& node, LevelTypeParams* params);
        bool IsFulfilled() const override;
        bool IsFulfillable() const override;
        bool IsHard() const override { return true; }

    protected:
        bool buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const override;
    };

    // The goals of one level in document order; it drives the goal windows and tells the stars.
    class MahjonggLevelGoalList
    {
    public:
        // The state window, then the text window; either may be empty.
        using GoalWindowPair = std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Engine::GUIWindow>>;

        // Appends the node's GOAL children; only the first WIN goal stays, and without a hard
        // goal (and with addDefaultWin) a WIN goal for all three stars is appended.
        void Load(const Engine::XML::Node& node, LevelTypeParams* params, bool addDefaultWin);
        // override 0 asks the goals, 1 takes every goal as met, anything else as not met. Returns
        // the stars earned.
        int UpdateGUI(std::vector<GoalWindowPair> windows, int mode, int override);
        // Whether no star can change any more: every star still possible is earned.
        bool IsComplete() const;
        // The stars earned now.
        int GetStars() const;

        void SetStatistik(const std::shared_ptr<Misc::BaseStatistik>& run);
        const std::vector<std::shared_ptr<MahjonggLevelGoal>>& GetGoals() const { return goals; }
        std::vector<std::shared_ptr<MahjonggLevelGoal>>& GetGoals() { return goals; }

    private:
        std::vector<std::shared_ptr<MahjonggLevelGoal>> goals;
    };
}
