#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/ExactNumber.h"
#include "game/misc/profile/Statistik.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <memory>
#include <string>

using Misc::BaseStatistik;
using Misc::StatistikChangeType;
using Type = Misc::StatistikChangeType::Enumeration;

namespace
{
    Engine::XML::Node StatistikParsed(const std::wstring& text)
    {
        Engine::XML::Node root;
        EXPECT_TRUE(root.Deserialize(text, false, true));
        return root;
    }

    std::wstring Saved(const BaseStatistik& statistik)
    {
        Engine::XML::Node element(L"STATISTIK");
        statistik.Save(element);
        std::wstring text;
        for (const Engine::XML::Attribute& attribute : element.GetAttributes())
            text += attribute.GetName() + L"=" + attribute.GetValue() + L";";
        return text + (element.GetChildCount(std::wstring(), true) ? L"+children" : L"");
    }
}

// A parent with two children; each case sets the children up, changes one object and reads the
// values that result.
TEST(Statistik, ChangeTypesOnASmallTree)
{
    const struct
    {
        const char* what;
        // Values the children hold before ("" for none).
        double first;
        double second;
        bool firstHas;
        bool secondHas;
        // The change, applied to the parent or to the first child.
        bool onChild;
        Type type;
        double operand;
        double parentBefore;
        // What the changed object and the parent hold afterwards.
        double changed;
        double parent;
    } cases[] = {
        {"increment climbs to the parent", 0, 0, false, false, true, StatistikChangeType::INCREMENT, 2, 5, 2, 7},
        {"set is forwarded as a set", 3, 0, true, false, true, StatistikChangeType::SET, 9, 5, 9, 9},
        {"set-inc-parent adds the difference", 3, 0, true, false, true, StatistikChangeType::SET_INC_PARENT, 7, 10, 7,
         14},
        {"set-inc-parent again adds nothing", 7, 0, true, false, true, StatistikChangeType::SET_INC_PARENT, 7, 10, 7,
         10},
        {"maximize of a missing value against 0", 0, 0, false, false, true, StatistikChangeType::MAXIMIZE, -5, 1, 0, 1},
        {"minimize of a missing value against 0", 0, 0, false, false, true, StatistikChangeType::MINIMIZE, 5, 1, 0, 1},
        {"accumulating the children", 2, 5, true, true, false, StatistikChangeType::ACCUM_SUBS, 100, 0, 7, 7},
        {"accumulating without children that hold it", 0, 0, false, false, false, StatistikChangeType::ACCUM_SUBS, 4, 0,
         4, 4},
        {"the children's maximum", 2, 5, true, true, false, StatistikChangeType::MAXIMIZE_SUBS, 100, 0, 5, 5},
        {"the children's minimum", -2, 5, true, true, false, StatistikChangeType::MINIMIZE_SUBS, -100, 0, -2, -2},
        {"minimum of one child", 0, 5, false, true, false, StatistikChangeType::MINIMIZE_SUBS, -100, 0, 5, 5},
        {"maximum without children that hold it", 0, 0, false, false, false, StatistikChangeType::MAXIMIZE_SUBS, 3, 0,
         3, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStatistik parent;
        BaseStatistik first;
        BaseStatistik second;
        first.SetParent(&parent);
        second.SetParent(&parent);
        if (c.firstHas)
            first.ChangeValue(L"V", c.first, StatistikChangeType::SET, false, true);
        if (c.secondHas)
            second.ChangeValue(L"V", c.second, StatistikChangeType::SET, false, true);
        parent.ChangeValue(L"V", c.parentBefore, StatistikChangeType::SET, false, true);

        BaseStatistik& changed = c.onChild ? first : parent;
        changed.ChangeValue(L"V", c.operand, c.type, true, true);
        EXPECT_DOUBLE_EQ(changed.GetValue(L"V"), c.changed);
        EXPECT_DOUBLE_EQ(parent.GetValue(L"V"), c.parent);
    }
}

TEST(Statistik, NoneCreatesNothingWhileAnOverrideNoneKeepsTheValueAndStillForwards)
{
    BaseStatistik parent;
    BaseStatistik child;
    child.SetParent(&parent);
    child.ChangeValue(L"X", 5, StatistikChangeType::NONE, true, true);
    EXPECT_FALSE(child.HasValue(L"X"));
    EXPECT_FALSE(parent.HasValue(L"X"));

    child.Load(
        StatistikParsed(L"<S><OVERRIDE_CHANGETYPE X=\"NONE\" Y=\"SET_INC_PARENT\" Z=\"NO_SUCH_TYPE\" W=\"42\"/></S>"));
    child.ChangeValue(L"X", 5, StatistikChangeType::SET, true, true);
    EXPECT_TRUE(child.HasValue(L"X"));
    EXPECT_DOUBLE_EQ(child.GetValue(L"X"), 0.0);
    // The parent hears the change as it was made.
    EXPECT_DOUBLE_EQ(parent.GetValue(L"X"), 5.0);

    // An override into SET_INC_PARENT sets here and forwards the increment unconverted.
    child.ChangeValue(L"Y", 3, StatistikChangeType::INCREMENT, true, true);
    child.ChangeValue(L"Y", 3, StatistikChangeType::INCREMENT, true, true);
    EXPECT_DOUBLE_EQ(child.GetValue(L"Y"), 3.0);
    EXPECT_DOUBLE_EQ(parent.GetValue(L"Y"), 6.0);
    // Unknown types read as reflected enumerations do: a word as the number 0, an undeclared
    // number as the name that sorts last.
    EXPECT_EQ(child.GetOverrideTypes().at(L"Z"), StatistikChangeType::NONE);
    EXPECT_EQ(child.GetOverrideTypes().at(L"W"), StatistikChangeType::SET_INC_PARENT);
}

TEST(Statistik, ForwardedChangesWithoutParentWaitUntilFlushed)
{
    BaseStatistik run;
    run.ChangeValue(L"PAIRS_REMOVED", 1, StatistikChangeType::INCREMENT, true, true);
    run.ChangeValue(L"PAIRS_REMOVED", 1, StatistikChangeType::INCREMENT, true, true);
    EXPECT_EQ(run.GetPendingChanges().size(), 2u);

    BaseStatistik level;
    BaseStatistik total;
    level.SetParent(&total);
    run.SetParent(&level);
    EXPECT_EQ(run.GetPendingChanges().size(), 2u);
    run.FlushChanges();
    EXPECT_TRUE(run.GetPendingChanges().empty());
    EXPECT_DOUBLE_EQ(level.GetValue(L"PAIRS_REMOVED"), 2.0);
    EXPECT_DOUBLE_EQ(total.GetValue(L"PAIRS_REMOVED"), 2.0);

    BaseStatistik alone;
    alone.ChangeValue(L"A", 1, StatistikChangeType::INCREMENT, true, true);
    alone.FlushChanges();
    EXPECT_TRUE(alone.GetPendingChanges().empty());

    // A parent below the object itself would forward for ever: refused.
    total.SetParent(&run);
    EXPECT_EQ(total.GetParent(), nullptr);
    run.SetParent(&run);
    EXPECT_EQ(run.GetParent(), &level);
}

// A run whose forwarding waits keeps its changes from its parents until it is flushed; a run
// dropped unflushed leaves them as they were.
TEST(Statistik, ADeferredRunReachesItsParentsOnlyWhenFlushed)
{
    BaseStatistik level;
    BaseStatistik total;
    level.SetParent(&total);
    {
        BaseStatistik abandoned;
        abandoned.SetParent(&level);
        abandoned.SetForwardImmediately(false);
        abandoned.ChangeValue(L"BONUS_2", 1, StatistikChangeType::INCREMENT, true, true);
        EXPECT_DOUBLE_EQ(abandoned.GetValue(L"BONUS_2"), 1.0);
    }
    EXPECT_FALSE(level.HasValue(L"BONUS_2"));

    BaseStatistik run;
    run.SetParent(&level);
    run.SetForwardImmediately(false);
    run.ChangeValue(L"BONUS_2", 1, StatistikChangeType::INCREMENT, true, true);
    run.ChangeValue(L"POINTS", 300, StatistikChangeType::SET_INC_PARENT, true, true);
    run.ChangeValue(L"POINTS", 500, StatistikChangeType::SET_INC_PARENT, true, true);
    run.ChangeValue(L"OWN", 7, StatistikChangeType::INCREMENT, false, true);
    EXPECT_FALSE(level.HasValue(L"BONUS_2"));
    EXPECT_EQ(run.GetPendingChanges().size(), 2u) << "a change not forwarded never waits, two steps wait as one";
    run.FlushChanges();
    EXPECT_TRUE(run.GetPendingChanges().empty());
    EXPECT_DOUBLE_EQ(level.GetValue(L"BONUS_2"), 1.0);
    EXPECT_DOUBLE_EQ(total.GetValue(L"POINTS"), 500.0) << "the parents add the run's steps up";
    EXPECT_FALSE(level.HasValue(L"OWN"));
}

// A deferred run told its time and points every frame keeps one waiting increment per name, not
// one per frame; the parents still end with every step added. Increments stay apart where a
// parent reads the name by a type of its own, and across a change of another type.
TEST(Statistik, ADeferredRunsIncrementsWaitAsOneWhereTheParentsAddThem)
{
    BaseStatistik total;
    BaseStatistik level;
    level.SetParent(&total);
    total.Load(StatistikParsed(L"<S><OVERRIDE_CHANGETYPE BEST=\"MAXIMIZE\"/></S>"));
    BaseStatistik run;
    run.SetParent(&level);
    run.SetForwardImmediately(false);
    for (int frame = 1; frame <= 1000; ++frame)
    {
        run.ChangeValue(L"PLAYED_TIME", 0.25, StatistikChangeType::INCREMENT, true, true);
        run.ChangeValue(L"POINTS", frame, StatistikChangeType::SET_INC_PARENT, true, true);
    }
    EXPECT_EQ(run.GetPendingChanges().size(), 2u);

    run.ChangeValue(L"BEST", 40, StatistikChangeType::INCREMENT, true, true);
    run.ChangeValue(L"BEST", 30, StatistikChangeType::INCREMENT, true, true);
    run.ChangeValue(L"LAST", 5, StatistikChangeType::INCREMENT, true, true);
    run.ChangeValue(L"LAST", 9, StatistikChangeType::SET, true, true);
    run.ChangeValue(L"LAST", 1, StatistikChangeType::INCREMENT, true, true);
    EXPECT_EQ(run.GetPendingChanges().size(), 7u);

    level.ChangeValue(L"PLAYED_TIME", 100, StatistikChangeType::SET, false, true);
    run.FlushChanges();
    EXPECT_DOUBLE_EQ(level.GetValue(L"PLAYED_TIME"), 350.0);
    EXPECT_DOUBLE_EQ(total.GetValue(L"PLAYED_TIME"), 250.0);
    EXPECT_DOUBLE_EQ(total.GetValue(L"POINTS"), 1000.0);
    EXPECT_DOUBLE_EQ(total.GetValue(L"BEST"), 40.0) << "the larger step, not the sum";
    EXPECT_DOUBLE_EQ(level.GetValue(L"LAST"), 10.0);
}

TEST(Statistik, OnlyValuesCreatedToBeSavedAndLoadedOnesAreWritten)
{
    BaseStatistik statistik;
    statistik.Load(StatistikParsed(L"<S LOADED=\"2\" WORD=\"abc\"><OVERRIDE_CHANGETYPE LOADED=\"MAXIMIZE\"/></S>"));
    statistik.ChangeValue(L"UNSAVED", 1, StatistikChangeType::INCREMENT, false, false);
    // A later change never alters the save flag.
    statistik.ChangeValue(L"UNSAVED", 1, StatistikChangeType::INCREMENT, false, true);
    BaseStatistik other;
    other.ChangeValue(L"ADDED", 4, StatistikChangeType::SET, false, true);
    other.ChangeValue(L"LOADED", 3, StatistikChangeType::SET, false, true);
    statistik.AddStatistik(other);
    statistik.ChangeValue(L"SAVED", 1.5, StatistikChangeType::SET, false, true);

    EXPECT_DOUBLE_EQ(statistik.GetValue(L"UNSAVED"), 2.0);
    EXPECT_DOUBLE_EQ(statistik.GetValue(L"ADDED"), 4.0);
    // AddStatistik's increments go through the overrides too: LOADED takes the larger value.
    EXPECT_DOUBLE_EQ(statistik.GetValue(L"LOADED"), 3.0);
    // A text that is no number reads as the stream reads it.
    EXPECT_DOUBLE_EQ(statistik.GetValue(L"WORD"), 0.0);
    EXPECT_EQ(Saved(statistik), L"LOADED=3;SAVED=1.5;WORD=0;");

    statistik.Clear();
    EXPECT_EQ(Saved(statistik), L"");
    EXPECT_EQ(statistik.GetOverrideTypes().size(), 1u);
}

// Six significant digits used to be written, so 1234567 points came back as 1234570 and small
// increments were lost a little more with every save.
TEST(Statistik, ValuesReadBackExactlyAfterASaveAndALoad)
{
    const double values[] = {1234567.0, 0.1 + 0.2, 1.0 / 3.0, 123456789012.0, 2.5e-7, -0.0, 1e300};
    BaseStatistik statistik;
    for (size_t i = 0; i < std::size(values); ++i)
        statistik.ChangeValue(L"V" + std::to_wstring(i), values[i], StatistikChangeType::SET, false, true);
    Engine::XML::Node element(L"STATISTIK");
    statistik.Save(element);
    std::wstring text;
    element.Serialize(text, 0, true);

    BaseStatistik loaded;
    loaded.Load(StatistikParsed(text));
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(loaded.GetValue(L"V" + std::to_wstring(i)), values[i]) << i;

    // Six digits whenever they read back: the files keep their numbers as before.
    EXPECT_EQ(element.GetAttribute(L"V0")->GetValue(), L"1234567");
    EXPECT_EQ(element.GetAttribute(L"V1")->GetValue(), L"0.30000000000000004");
    EXPECT_EQ(Misc::ExactDoubleText(72.0), L"72");
    EXPECT_EQ(Misc::ExactDoubleText(0.8), L"0.8");
    EXPECT_EQ(Misc::ExactDoubleText(1e-5), L"1e-05");
    EXPECT_EQ(Misc::ExactDoubleText(2500000.0), L"2.5e+06");
}

TEST(Statistik, NumbersReadAsTheStreamReadsThem)
{
    const wchar_t* const texts[] = {L"72",          L"-0",      L"0",  L"1234567.5", L"0.30000000000000004",
                                    L"1e-05",       L"2.5E+06", L" 5", L"12abc",     L"1e",
                                    L"+3",          L".5",      L"5.", L"1e999",     L"-1e999",
                                    L"1e-320",      L"abc",     L"",   L"0x10",      L"2147483648",
                                    L"-2147483649", L"007"};
    for (const wchar_t* text : texts)
    {
        const Engine::XML::Property property(text);
        const double expected = property.GetValue<double>();
        const double read = Misc::ReadDouble(text);
        EXPECT_TRUE(read == expected && std::signbit(read) == std::signbit(expected))
            << std::string(text, text + std::wcslen(text)) << ": " << read << " against " << expected;
        EXPECT_EQ(Misc::ReadInt(text), property.GetValue<int32_t>()) << std::string(text, text + std::wcslen(text));
    }
}

// Destroyed statistics used to stay in their parent's children, where the next accumulating change
// read them.
TEST(Statistik, DestroyedObjectsLeaveTheirParentAndTheirChildren)
{
    BaseStatistik parent;
    BaseStatistik kept;
    kept.SetParent(&parent);
    kept.ChangeValue(L"V", 2, StatistikChangeType::SET, false, true);
    {
        BaseStatistik gone;
        gone.SetParent(&parent);
        gone.ChangeValue(L"V", 5, StatistikChangeType::SET, false, true);
    }
    parent.ChangeValue(L"V", 0, StatistikChangeType::ACCUM_SUBS, false, true);
    EXPECT_DOUBLE_EQ(parent.GetValue(L"V"), 2.0);
    EXPECT_EQ(parent.GetChildren().size(), 1u);

    auto orphanParent = std::make_unique<BaseStatistik>();
    BaseStatistik orphan;
    orphan.SetParent(orphanParent.get());
    orphanParent.reset();
    EXPECT_EQ(orphan.GetParent(), nullptr);
    orphan.ChangeValue(L"V", 1, StatistikChangeType::INCREMENT, true, true);
    EXPECT_EQ(orphan.GetPendingChanges().size(), 1u);
}
