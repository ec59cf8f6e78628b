/*
 * Holds what the goal kinds have in common and the list that runs them. Create turns a node into a
 * goal of the right kind, Evaluate asks that kind and signals a change, and GetText shows its
 * text. The list loads the goals, connects to their signals and spreads the stars over them. Its
 * Update then works out the stars still held, sets the look of each goal's windows and keeps the
 * result until the inputs or a statistic's change count differ. Load the goals before handing over
 * the statistic, as SetStatistik reaches just those present.
 */
#include "game/solitaire/goals/SolitaireLevelGoal.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/SolitaireLog.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace Solitaire
{
    namespace
    {
        constexpr uint32_t kGoalSlotPriority = 0x7FFFFFFF;
        constexpr int kAllStars = Mahjongg::Stars::STAR1 | Mahjongg::Stars::STAR2 | Mahjongg::Stars::STAR3;

        // Whether the piece names a star level or is one's value.
        bool isStar(const std::wstring& piece)
        {
            const Engine::EnumTables& tables = Mahjongg::Stars::Tables();
            if (tables.NameValues().count(piece) != 0)
                return true;
            // What is no name must be all digits. The length test below keeps std::stoi from
            // throwing, because nine digits fit an int and ten may not.
            if (piece.empty() ||
                !std::all_of(piece.begin(), piece.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
                return false;
            return piece.size() < 10 && tables.ValueNames().count(std::stoi(piece)) != 0;
        }

        bool sameText(const Mahjongg::GoalText& a, const Mahjongg::GoalText& b)
        {
            return a.followLanguage == b.followLanguage && a.id == b.id && a.arguments == b.arguments;
        }
    }

    SolitaireLevelGoal::SolitaireLevelGoal(const Engine::XML::Node& node, const std::wstring& text) : text(text)
    {
        std::wstring starsText;
        // Without STARS the goal keeps its default stars, and Load may add to them later.
        if (node.GetAttributeValue(starsText, L"STARS"))
            stars = ReadStars(starsText, &node);
        // The text id passed in is the kind's default, which PRE_TEXT replaces. The member needs
        // this-> because the parameter has the same name.
        node.GetAttributeValue(this->text, L"PRE_TEXT");
        node.GetAttributeValue(hidden, L"DONT_SHOW");
        node.GetAttributeValue(master, L"MASTER_GOAL");
    }

    SolitaireLevelGoal::~SolitaireLevelGoal() = default;

    // Splits the list at white space and turns the pieces into star flags. The node serves for
    // warnings alone: with null, unknown names pass without a message.
    int32_t SolitaireLevelGoal::ReadStars(const std::wstring& text, const Engine::XML::Node* node)
    {
        std::vector<std::wstring> pieces;
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = start;
            while (end < text.size() && !std::iswspace(static_cast<wint_t>(text[end])))
                ++end;
            // Two spaces in a row give an empty stretch, which is dropped here.
            if (end > start)
                pieces.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        for (const std::wstring& piece : pieces)
        {
            // A leading ! is taken off for the check alone; FlagsFromList gets the piece with it.
            const std::wstring name = !piece.empty() && piece[0] == L'!' ? piece.substr(1) : piece;
            if (node && !isStar(name))
                ValueWarning(*node, L"STARS", piece, L"names no star level, read as STAR3");
        }
        return static_cast<int32_t>(Mahjongg::Stars::FlagsFromList(pieces));
    }

    // Gives a goal for every node: a missing or unknown type ends as a WIN goal. The warning is
    // kept for a type that was written but not recognised.
    std::shared_ptr<SolitaireLevelGoal> SolitaireLevelGoal::Create(const Engine::XML::Node& node)
    {
        std::wstring type;
        const bool named = node.GetAttributeValue(type, L"TYPE");
        if (type == L"WIN")
            return std::make_shared<SolitaireLevelGoalWin>(node);
        if (type == L"TIME")
            return std::make_shared<SolitaireLevelGoalInTime>(node);
        if (type == L"BONUS")
            return std::make_shared<SolitaireLevelBonusUse>(node);
        if (type == L"POINTS")
            return std::make_shared<SolitaireLevelGoalPoints>(node);
        if (type == L"COMBO")
            return std::make_shared<SolitaireLevelGoalCombo>(node);
        if (type == L"STAPEL_EMPTY")
            return std::make_shared<SolitaireLevelGoalRemovedStapel>(node);
        if (type == L"EXTRACARDS")
            return std::make_shared<SolitaireLevelGoalExtraCards>(node);
        if (type == L"EXTRACARDS_VERH")
            return std::make_shared<SolitaireLevelGoalExtraCardsVerh>(node);
        if (type == L"CARDS_ON_GOAL")
            return std::make_shared<SolitaireLevelGoalCardsOnGoal>(node);
        if (type == L"STARS")
            return std::make_shared<SolitaireLevelGoalStars>(node);
        if (type == L"LEVELS_WON")
            return std::make_shared<SolitaireLevelGoalLevelsWon>(node);
        if (named)
            ValueWarning(node, L"TYPE", type, L"is no goal kind, read as WIN");
        return std::make_shared<SolitaireLevelGoalWin>(node);
    }

    void SolitaireLevelGoal::SetStatistik(std::shared_ptr<Misc::BaseStatistik> statistics)
    {
        // The goal is not judged again here, so its cached state is from the old statistic until
        // the next Evaluate.
        statistik = std::move(statistics);
    }

    bool SolitaireLevelGoal::Evaluate()
    {
        const bool now = IsFulfilled();
        if (now != fulfilled)
        {
            // Stored before the signal goes out, so a listener that asks for the cached state gets
            // the new one.
            fulfilled = now;
            Changed.emit(*this, now);
        }
        return now;
    }

    void SolitaireLevelGoal::GetText(std::shared_ptr<Engine::GUIWindow>& textWindow, const int& mode)
    {
        if (!textWindow)
            return;
        // The same object is filled each time to save building it anew. Its arguments must be
        // emptied first, since the WIN kind appends to them and they would pile up.
        built.followLanguage = false;
        built.arguments.clear();
        if (!buildText(built, mode))
            return;
        // Skips the window when it already shows this text. The window is held weakly, so the goal
        // does not keep it alive, and a new window gets its text even if nothing else changed.
        if (shownIn.lock() == textWindow && sameText(built, shown))
            return;
        Mahjongg::ShowGoalText(*textWindow, built);
        shown = built;
        shownIn = textWindow;
    }

    bool SolitaireLevelGoal::has(const wchar_t* name) const
    {
        return statistik && statistik->HasValue(name);
    }

    double SolitaireLevelGoal::value(const wchar_t* name) const
    {
        // A missing value and a real 0 look the same here; kinds that must tell them apart ask has
        // first.
        return statistik && statistik->HasValue(name) ? statistik->GetValue(name) : 0.0;
    }

    std::wstring SolitaireLevelGoal::modeName(const int& mode)
    {
        return Mahjongg::GoalTextMode::ToString(static_cast<Mahjongg::GoalTextMode::Enumeration>(mode));
    }

    // Fills limit from the attribute, or leaves it untouched when that cannot be read. A limit of
    // -5 becomes 0 with a warning, and one above huge becomes kNoMax. NaN needs its own test
    // because it compares false with everything.
    void SolitaireLevelGoal::readLimit(const Engine::XML::Node& node, const wchar_t* name, float& limit, float huge)
    {
        std::wstring written;
        float read = limit;
        if (!node.GetAttributeValue(written, name) || !node.GetAttributeValue(read, name))
            return;
        if (read < 0.0f || std::isnan(read))
        {
            ValueWarning(node, name, written, L"is below 0, read as 0");
            read = 0.0f;
        }
        else if (read > huge && read != kNoMax)
        {
            ValueWarning(node, name, written, L"is beyond any game, read as no limit");
            read = kNoMax;
        }
        limit = read;
    }

    // ---- the list ----

    SolitaireLevelGoalList::SolitaireLevelGoalList() = default;

    SolitaireLevelGoalList::~SolitaireLevelGoalList()
    {
        // Goals are shared and may outlive the list, so their signals must let go of it first.
        for (const std::shared_ptr<SolitaireLevelGoal>& goal : goals)
            goal->Changed.disconnect(this);
    }

    // Adds to the goals already there, which is why each signal is disconnected before it is
    // connected: a second call would otherwise connect the older goals twice.
    void SolitaireLevelGoalList::Load(const Engine::XML::Node& node, const bool& addDefaultWin)
    {
        seen.valid = false;
        for (const Engine::XML::Node* child : node.GetChildren(L"GOAL", false))
            goals.push_back(SolitaireLevelGoal::Create(*child));
        bool anyHard = false;
        bool winSeen = false;
        for (auto goal = goals.begin(); goal != goals.end();)
        {
            anyHard = anyHard || (*goal)->IsHard();
            if ((*goal)->IsMaster())
                masterGoals.insert(*goal);
            if (dynamic_cast<SolitaireLevelGoalWin*>(goal->get()))
            {
                // Just the first WIN goal stays in the list. erase returns the next goal, so the
                // step at the end of the loop is skipped.
                if (winSeen)
                {
                    goal = goals.erase(goal);
                    continue;
                }
                winSeen = true;
            }
            ++goal;
        }
        if (!anyHard && addDefaultWin)
            goals.push_back(std::make_shared<SolitaireLevelGoalWin>());
        int named = 0;
        for (const std::shared_ptr<SolitaireLevelGoal>& goal : goals)
        {
            goal->Changed.disconnect(this);
            goal->Changed.connect(this, &SolitaireLevelGoalList::onGoalChanged, kGoalSlotPriority);
            named |= goal->GetStars();
        }
        // Stars that no goal names are given to all goals. If one goal names STAR1 and another
        // STAR2, both get STAR3 as well, which then needs both. Left unassigned, STAR3 would stay
        // in the result of Update whatever happened.
        const int unnamed = kAllStars & ~named;
        if (unnamed != 0)
            for (const std::shared_ptr<SolitaireLevelGoal>& goal : goals)
                goal->SetStars(goal->GetStars() | unnamed);
    }

    // A star stays in fulfilledMask while every goal that carries it is met, and in reachable
    // while none of them is lost. The masks agree once each star is either held or out of reach; a
    // goal that is missed but still possible keeps its star in reachable alone. Evaluate may send
    // change signals on the way.
    bool SolitaireLevelGoalList::IsDecided()
    {
        int fulfilledMask = kAllStars;
        int reachable = kAllStars;
        for (const std::shared_ptr<SolitaireLevelGoal>& goal : goals)
        {
            if (!goal || goal->Evaluate())
                continue;
            fulfilledMask &= ~goal->GetStars();
            if (!goal->IsFulfillable())
                reachable &= ~goal->GetStars();
        }
        return reachable == fulfilledMask;
    }

    bool SolitaireLevelGoalList::AreAllFulfilled() const
    {
        // Goes by the states of the last Evaluate and judges nothing anew. An empty list counts as
        // fulfilled.
        return std::all_of(goals.begin(), goals.end(),
                           [](const std::shared_ptr<SolitaireLevelGoal>& goal) { return goal->GetCachedFulfilled(); });
    }

    bool SolitaireLevelGoalList::sameAsSeen(const std::vector<WindowPair>& windows, const int& mode,
                                            const int& forced, const bool& decided) const
    {
        // The size comparison also guards the loop below, which indexes both lists together.
        if (!seen.valid || seen.mode != mode || seen.forced != forced || seen.decided != decided ||
            seen.windows != windows || seen.statistics.size() != goals.size())
            return false;
        for (size_t i = 0; i < goals.size(); ++i)
        {
            const Misc::BaseStatistik* statistik = goals[i]->GetStatistik().get();
            if (seen.statistics[i] != std::make_pair(statistik, statistik ? statistik->GetChangeCount() : 0u))
                return false;
        }
        return true;
    }

    int SolitaireLevelGoalList::Update(const std::vector<WindowPair>& windows, const int& mode, const int& forced,
                                       const bool& decided)
    {
        // The goals judge nothing but their statistics.
        if (sameAsSeen(windows, mode, forced, decided))
            return seen.result;
        // Until the end of the run no kept result is valid, so a nested call from a listener does
        // not get the old one.
        seen.valid = false;
        // With forced at 0 the goals are judged; 1 takes each as met, and any other value as
        // missed.
        const auto state = [&](SolitaireLevelGoal& goal) { return forced != 0 ? forced == 1 : goal.Evaluate(); };
        int result = kAllStars;
        bool masterOk = true;
        // The goal stands before masterOk so that every master goal is evaluated, even after one
        // has failed.
        for (const std::shared_ptr<SolitaireLevelGoal>& goal : masterGoals)
            masterOk = state(*goal) && masterOk;
        // IsDecided comes first for the same reason: it evaluates the goals even when decided is
        // already true.
        const bool settled = IsDecided() || decided;
        size_t hidden = 0;
        // Hidden goals take no window, so later goals move up by the number of hidden ones so far,
        // and the bound grows with it. With three goals, the middle one hidden, and four windows,
        // the goals use windows 0 and 1, and the last two are switched off.
        for (size_t i = 0; i < std::max(goals.size(), windows.size() + hidden); ++i)
        {
            const size_t j = i - hidden;
            WindowPair pair = j < windows.size() ? windows[j] : WindowPair();
            if (i >= goals.size())
            {
                Mahjongg::BlendGoalWindow(pair.first, L"ANI_OFF");
                Mahjongg::BlendGoalWindow(pair.second, L"ANI_OFF");
                continue;
            }
            SolitaireLevelGoal& goal = *goals[i];
            // Done before the hidden test, so a hidden goal still costs its stars.
            const bool f = state(goal);
            if (!f)
                result &= ~goal.GetStars();
            if (goal.IsHidden())
            {
                ++hidden;
                continue;
            }
            if (pair.first)
            {
                // A failed master goal makes the other rows look unmet too, but it takes away no
                // stars except its own.
                const bool met = f && masterOk;
                // In mode 0 a met goal that is not hard gets its own look until the game is
                // settled, and an unmet one keeps this look just when it can no longer be met.
                // Other modes make neither distinction.
                const wchar_t* look = L"ANI_NOTFULLFILLABLE";
                if (met)
                    look = goal.IsHard() || mode != 0 || settled ? L"ANI_FULLFILLED" : L"ANI_FULLFILLED_NOT_HARD";
                else if (goal.IsFulfillable() || mode != 0)
                    look = L"ANI_NOTFULLFILLED";
                Mahjongg::BlendGoalWindow(pair.first, look);
            }
            if (pair.second)
            {
                Mahjongg::BlendGoalWindow(pair.second, L"ANI_ON");
                goal.GetText(pair.second, mode);
            }
        }
        // Taken after the texts, which may publish values of their own.
        seen.windows = windows;
        seen.statistics.clear();
        for (const std::shared_ptr<SolitaireLevelGoal>& goal : goals)
        {
            const Misc::BaseStatistik* statistik = goal->GetStatistik().get();
            seen.statistics.emplace_back(statistik, statistik ? statistik->GetChangeCount() : 0u);
        }
        seen.mode = mode;
        seen.forced = forced;
        seen.decided = decided;
        seen.result = result;
        seen.valid = true;
        return result;
    }

    void SolitaireLevelGoalList::SetStatistik(const std::shared_ptr<Misc::BaseStatistik>& statistik)
    {
        // Comparing pointers and change counts is not enough here, as a new statistic could lie at
        // the address of a freed one with the same count.
        seen.valid = false;
        for (const std::shared_ptr<SolitaireLevelGoal>& goal : goals)
            goal->SetStatistik(statistik);
    }

    int32_t SolitaireLevelGoalList::onGoalChanged(SolitaireLevelGoal& goal, const bool& state)
    {
        GoalChanged.emit(goal, state);
        return 0;
    }
}
