/*
 * Checks how highscore lists sort, cut and refill their entries, and that entries survive a trip
 * through XML. Each test parses literal markup into a node, hands it to a list or an entry, and
 * reads the result back through getters or a saved node, without any disk access. One test swaps
 * the static time source through a guard object, which has to exist before the entry is built.
 */
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/Highscore.h"

#include <gtest/gtest.h>

#include <string>

using Misc::BaseHighscore;
using List = Misc::HighscoreList<Misc::BaseHighscore>;

namespace
{
    // A parse failure is only recorded by the expectation, so the test runs on with whatever the
    // root then holds.
    Engine::XML::Node HighscoreParsed(const std::wstring& text)
    {
        Engine::XML::Node root;
        EXPECT_TRUE(root.Deserialize(text, false, true));
        return root;
    }

    // Joins the names in list order, so one comparison covers order, number and content at once.
    std::wstring Names(const List& list)
    {
        std::wstring names;
        for (const auto& entry : list.GetEntries())
            names += entry->GetPlayerName() + L";";
        return names;
    }

    // Entries take this moment as their time.
    class FixedClock
    {
    public:
        FixedClock()
        {
            BaseHighscore::SetLocalTimeSource([] {
                // The fields of std::tm have offsets: month 11 counts from 0 and is December, year
                // 123 counts from 1900 and is 2023.
                std::tm at{};
                at.tm_mday = 24;
                at.tm_mon = 11;
                at.tm_year = 123;
                at.tm_hour = 18;
                at.tm_min = 30;
                at.tm_sec = 5;
                return at;
            });
        }
        // Replaces the lambda so that the fixed time does not stay installed for later tests.
        ~FixedClock() { BaseHighscore::SetLocalTimeSource({}); }
        FixedClock(const FixedClock&) = delete;
        FixedClock& operator=(const FixedClock&) = delete;
    };
}

TEST(Highscores, ALoadedListKeepsTheBestFiveAndOfEqualScoresTheFirstRead)
{
    List list(5);
    // Six entries meet a limit of five. Sorted, the scores are 90, 70, 50, 20, 20, 10, so "low"
    // drops out although it was read first.
    list.Load(HighscoreParsed(L"<HIGHSCORES>"
                              L"<HIGHSCORE NAME=\"low\" SCORE=\"10\"/>"
                              L"<HIGHSCORE NAME=\"a\" SCORE=\"50\"/>"
                              L"<HIGHSCORE NAME=\"b\" SCORE=\"90\"/>"
                              L"<HIGHSCORE NAME=\"border1\" SCORE=\"20\"/>"
                              L"<HIGHSCORE NAME=\"c\" SCORE=\"70\"/>"
                              L"<HIGHSCORE NAME=\"border2\" SCORE=\"20\"/>"
                              L"</HIGHSCORES>"));
    EXPECT_EQ(Names(list), L"b;c;a;border1;border2;");
    // The full list ends at 20, and an equal score does not push out an entry that was there
    // before.
    list.AddHighscore(std::make_shared<BaseHighscore>(HighscoreParsed(L"<HIGHSCORE NAME=\"late\" SCORE=\"20\"/>")));
    EXPECT_EQ(Names(list), L"b;c;a;border1;border2;");

    // Loading replaces every entry, also with nothing to load.
    list.Load(HighscoreParsed(L"<HIGHSCORES><OTHER/></HIGHSCORES>"));
    EXPECT_TRUE(list.GetEntries().empty());

    const std::unique_ptr<List> copy(List(3).Clone());
    EXPECT_EQ(copy->GetLimit(), 3u);
}

TEST(Highscores, MissingAttributesGiveTheLoadingTimeAnEmptyNameAndNoPoints)
{
    const FixedClock clock;
    // Only DAY is given: its 2 wins over the clock's 24, while the other five parts come from the
    // clock.
    const BaseHighscore entry(HighscoreParsed(L"<HIGHSCORE DAY=\"2\"/>"));
    EXPECT_EQ(entry.GetPlayerName(), L"");
    EXPECT_EQ(entry.GetScore(), 0.0);
    EXPECT_EQ(entry.GetDay(), 2);
    EXPECT_EQ(entry.GetMonth(), 12);
    EXPECT_EQ(entry.GetYear(), 2023);
    EXPECT_EQ(entry.GetHour(), 18);
    EXPECT_EQ(entry.GetMinute(), 30);
    EXPECT_EQ(entry.GetSecond(), 5);
    ASSERT_TRUE(entry.GetStatistik());

    // Statistics that write nothing leave out the STATISTIK element.
    Engine::XML::Node saved(L"HIGHSCORE");
    entry.Save(saved);
    EXPECT_FALSE(saved.GetChild(L"STATISTIK", -1, true));
    std::wstring order;
    for (const Engine::XML::Attribute& attribute : saved.GetAttributes())
        order += attribute.GetName() + L"=" + attribute.GetValue() + L" ";
    EXPECT_EQ(order, L"NAME= SCORE=0 DAY=2 MON=12 YEAR=2023 HOUR=18 MIN=30 SEC=5 ");
}

// Scores used to be written with six significant digits: 1234567.5 came back as 1234570.
TEST(Highscores, ScoresAndTheirStatisticsReadBackExactly)
{
    List list(5);
    list.Load(
        HighscoreParsed(L"<HIGHSCORES><HIGHSCORE NAME=\"Anna\" SCORE=\"1234567.5\">"
                        L"<STATISTIK PAIRS_REMOVED=\"72\" TIME=\"0.30000000000000004\"/></HIGHSCORE></HIGHSCORES>"));
    Engine::XML::Node saved(L"HIGHSCORES");
    list.Save(saved);
    const Engine::XML::Node* entry = saved.GetChild(L"HIGHSCORE", -1, false);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetAttribute(L"SCORE")->GetValue(), L"1234567.5");
    // The statistics come first.
    EXPECT_EQ(entry->GetChild(std::wstring(), 0, true)->GetName(), L"STATISTIK");

    List again(5);
    again.Load(saved);
    ASSERT_EQ(again.GetEntries().size(), 1u);
    EXPECT_EQ(again.GetEntries()[0]->GetScore(), 1234567.5);
    // The double sum 0.1 + 0.2 is not 0.3 but the 17 digit value loaded above, so rounding to
    // fewer digits would show here.
    EXPECT_EQ(again.GetEntries()[0]->GetStatistik()->GetValue(L"TIME"), 0.1 + 0.2);
}
