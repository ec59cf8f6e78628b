/*
 * Checks how StyleManager loads its file, chooses the current style, game style and card set, and
 * announces each choice. A Recorder connected to the four signals writes every emission into one
 * list, so the tests can compare not just what became current but how often and in which order it
 * was announced. Card sets are grouped in families, and a set is chosen by family first and then
 * by its name in that family. The last test is one long sequence in which each block starts from
 * the selections left by the block before.
 */
#include "game/solitaire/table/StyleManager.h"

#include "CardSetFixture.h"
#include "engine/render/display/DisplayParams.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using CardSetTest::Parse;

namespace
{
    // Every emission of the four signals, in order: "K:<set>", "S:<style>", "G:<game style>", "B:<n>".
    struct Recorder : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        // A recorder has to be connected before the first call that should be seen. The tests
        // declare it after the manager, so it is destroyed first and disconnects while the signals
        // still exist.
        explicit Recorder(Solitaire::StyleManager& manager)
        {
            manager.KartensetChanged.connect(this, &Recorder::onSet);
            manager.StyleChanged.connect(this, &Recorder::onStyle);
            manager.GameStyleChanged.connect(this, &Recorder::onGameStyle);
            manager.BackgroundChanged.connect(this, &Recorder::onBackground);
        }
        // The handlers read the name at once, so a signal must never carry a null pointer here.
        int32_t onSet(std::shared_ptr<Solitaire::Kartenset> set)
        {
            seen.push_back(L"K:" + set->GetName());
            return 0;
        }
        int32_t onStyle(std::shared_ptr<Solitaire::Style> style)
        {
            seen.push_back(L"S:" + style->GetName());
            return 0;
        }
        int32_t onGameStyle(std::shared_ptr<Solitaire::GameStyle> style)
        {
            seen.push_back(L"G:" + style->GetName());
            return 0;
        }
        // None of the tests expects a "B:" entry, so a background announcement would show up as an
        // extra element and fail the list comparison.
        int32_t onBackground(int number)
        {
            seen.push_back(L"B:" + std::to_wstring(number));
            return 0;
        }
        // Swapping empties the list, so each Take covers only what was announced since the
        // previous one.
        std::vector<std::wstring> Take()
        {
            std::vector<std::wstring> taken;
            taken.swap(seen);
            return taken;
        }
        std::vector<std::wstring> seen;
    };

    // Builds a card set whose families are given as KARTENSET_SETS children. In these, F goes with
    // N and G with M: a family and the name of the set within it. The default size reads as 80 x
    // 120 for the small end and 100 x 150 for the large end.
    std::shared_ptr<Solitaire::Kartenset> Set(const std::wstring& name, const std::wstring& families,
                                              const std::wstring& size = L"80 120 100 150")
    {
        return std::make_shared<Solitaire::Kartenset>(
            Parse(L"<KARTENSET NAME=\"" + name + L"\" DEFAULT_SIZE=\"" + size + L"\">" + families + L"</KARTENSET>"));
    }

    using Names = std::vector<std::wstring>;
}

TEST(StyleManager, AnEmptyFileGivesTheDefaultStyleAndGameStyleAndNoCardSet)
{
    Solitaire::StyleManager manager;
    Recorder recorder(manager);
    manager.Load(Parse(L"<SOLITAIRE_STYLES/>"));
    // The names are read through these pointers next, so the test has to stop here if either is
    // null.
    ASSERT_TRUE(manager.GetActualStyle() && manager.GetActualGameStyle());
    EXPECT_EQ(manager.GetActualStyle()->GetName(), L"DEFAULT");
    EXPECT_EQ(manager.GetActualGameStyle()->GetName(), L"DEFAULT");
    EXPECT_FALSE(manager.GetActualKartenset());
    EXPECT_EQ(manager.cachingAfter, 500u);
    EXPECT_EQ(manager.cacheFormat, Engine::DisplayFormat::DEFAULT);
    EXPECT_FALSE(manager.cacheClear);
    // The style is announced twice, when the default is put in place and again at the end of the
    // load, after the game style. No "K:" entry appears because there is no card set.
    EXPECT_EQ(recorder.Take(), (Names{L"S:DEFAULT", L"G:DEFAULT", L"S:DEFAULT"}));
}

TEST(StyleManager, LoadReadsTheRootInItsOrderAndHonoursEverySelection)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    // Mounting the temporary folder lets Load open the card sets by the bare file names in the
    // XML.
    TestSupport::MountList::MountFolder(folder.Root(), 1, true);
    folder.Write(
        "zed.xml",
        R"(<KARTENSET NAME="ZED" DEFAULT_SIZE="80 120 100 150"><KARTENSET_SETS F="ZFAM" N="ONE"/></KARTENSET>)");
    // ALPHA belongs to two families under different names: TWO in ZFAM and ONE in AFAM. ZED is ONE
    // in ZFAM, so the same name means another set depending on the family.
    folder.Write(
        "alpha.xml",
        R"(<KARTENSET NAME="ALPHA" DEFAULT_SIZE="80 120 100 150"><KARTENSET_SETS F="ZFAM" N="TWO" G="AFAM" M="ONE"/></KARTENSET>)");

    Solitaire::StyleManager manager;
    Recorder recorder(manager);
    TestSupport::DebugLines lines;
    // The KARTENSET elements cover a file that loads, one without a FILE and one whose file does
    // not exist. Each selection names the second candidate, so a plain first choice would not
    // pass.
    manager.Load(Parse(
        L"<SOLITAIRE_STYLES STYLE_PARAM=\"1\" SCALE_PARAM=\"0\" USE_CACHING=\"1\" CACHING_AFTER=\"300\" "
        L"CACHING_DISPLAY_FORMAT=\"ARGB8_U\" CACHING_DEPTH_STENCIL_FORMAT=\"D24S8_U\" CARDS_BG=\"257\" CARDS_BG_NR=\"3\" "
        L"ACTUAL_STYLE=\"SECOND\" ACTUAL_GAMESTYLE=\"G2\" ACTUAL_CARDSET_SET=\"ZFAM\" ACTUAL_CARDSET=\"TWO\">"
        L"<CACHING_CLEAR COLOR=\"00000000\"/><CACHING_RENDER2TEXTURE W=\"1\"/>"
        L"<KARTENSET FILE=\"zed.xml\"/><KARTENSET/><KARTENSET FILE=\"alpha.xml\"/><KARTENSET FILE=\"missing.xml\"/>"
        L"<STYLE NAME=\"FIRST\"/><STYLE NAME=\"SECOND\"/><GAMESTYLE NAME=\"G1\"/><GAMESTYLE NAME=\"G2\"/>"
        L"</SOLITAIRE_STYLES>"));

    // The first style and first game style become current when added, while the second of each is
    // added silently. Then come the selections from the root, with TWO in ZFAM giving ALPHA, and
    // the style once more at the end.
    EXPECT_EQ(recorder.Take(), (Names{L"S:FIRST", L"G:G1", L"S:SECOND", L"G:G2", L"K:ALPHA", L"S:SECOND"}));
    EXPECT_TRUE(manager.useCaching);
    EXPECT_EQ(manager.cachingAfter, 300u);
    EXPECT_EQ(manager.cacheFormat, Engine::DisplayFormat::ARGB8_U);
    EXPECT_EQ(manager.cacheDepthStencilFormat, Engine::DisplayFormat::D24S8_U);
    ASSERT_TRUE(manager.cacheClear);
    EXPECT_FLOAT_EQ(manager.cacheClear->color.a, 0.0f);
    EXPECT_EQ(manager.renderToTexture.GetName(), L"CACHING_RENDER2TEXTURE");
    // 257 is stored as 1, so the switch does not keep the number as written, whereas the 3 of
    // CARDS_BG_NR is kept.
    EXPECT_EQ(manager.cardsBackgroundSwitch, 1);
    EXPECT_EQ(manager.cardsBackgroundNumber, 3);
    EXPECT_FLOAT_EQ(manager.styleParam, 1.0f);
    EXPECT_EQ(manager.GetActualKartenSetSet()->name, L"ZFAM");
    // SCALE_PARAM 0 selects the small end of the size range, 80 x 120.
    EXPECT_EQ(manager.GetActualKartenset()->currentSize, cml::vector2f(80, 120));
    // A file that does not load still gives a card set, with every default, in "DEFAULT".
    const auto fallback = manager.FindKartenSetSet(L"DEFAULT");
    ASSERT_TRUE(fallback);
    // One entry only: the missing file produced it, and the KARTENSET without a FILE added
    // nothing.
    ASSERT_EQ(fallback->entries.size(), 1u);
    EXPECT_EQ(fallback->entries[0].set->smallSize, cml::vector2f(88, 128));
    EXPECT_EQ(lines.Count("missing.xml"), 2u) << lines.text;
    // The three families are ZFAM, AFAM and the DEFAULT made for the missing file.
    EXPECT_EQ(manager.GetKartenSetSets().size(), 3u);
}

TEST(StyleManager, WithoutSelectionsTheFamilyFirstByNameAndItsFirstEntryAreCurrent)
{
    Solitaire::StyleManager manager;
    // The sets are added before Load, which keeps them and then chooses among them. ZFAM comes
    // first in time but AFAM first by name, so the two orders give different answers.
    manager.AddKartenset(Set(L"Z1", L"<KARTENSET_SETS F=\"ZFAM\" N=\"A\"/>"));
    manager.AddKartenset(Set(L"A1", L"<KARTENSET_SETS F=\"AFAM\" N=\"B\"/>"));
    manager.AddKartenset(Set(L"A2", L"<KARTENSET_SETS F=\"AFAM\" N=\"C\"/>"));
    manager.Load(Parse(L"<SOLITAIRE_STYLES/>"));
    EXPECT_EQ(manager.GetActualKartenSetSet()->name, L"AFAM");
    EXPECT_EQ(manager.GetActualKartenset()->GetName(), L"A1");
    // Without a SCALE_PARAM the size is halfway: 80 + (100 - 80) * 0.5 = 90 and 120 + (150 - 120)
    // * 0.5 = 135.
    EXPECT_EQ(manager.GetActualKartenset()->currentSize, cml::vector2f(90, 135));
}

TEST(StyleManager, SelectionsAndParametersAnnounceAsTheyShould)
{
    Solitaire::StyleManager manager;
    Recorder recorder(manager);

    // A later game style of one name replaces the current one and becomes current.
    manager.AddGameStyle(std::make_shared<Solitaire::GameStyle>(std::wstring(L"G")));
    // H is added while G is current, so it is neither selected nor announced.
    manager.AddGameStyle(std::make_shared<Solitaire::GameStyle>(std::wstring(L"H")));
    const auto later = std::make_shared<Solitaire::GameStyle>(std::wstring(L"G"));
    manager.AddGameStyle(later);
    EXPECT_EQ(manager.GetGameStyles().size(), 2u);
    EXPECT_EQ(manager.GetActualGameStyle(), later);
    EXPECT_EQ(recorder.Take(), (Names{L"G:G", L"G:G"}));

    // Styles of one name all stay; by name finds the first.
    const auto first = std::make_shared<Solitaire::Style>(std::wstring(L"S"));
    manager.AddStyle(first);
    // The second S is added silently because a style is already current.
    manager.AddStyle(std::make_shared<Solitaire::Style>(std::wstring(L"S")));
    manager.SetActualStyleByName(L"S");
    EXPECT_EQ(manager.GetStyles().size(), 2u);
    EXPECT_EQ(manager.GetActualStyle(), first);
    manager.SetActualStyleByName(L"NONE");
    // One entry is from adding the first style and one from selecting it by name, although it was
    // current already. The unknown name NONE changes nothing and announces nothing.
    EXPECT_EQ(recorder.Take(), (Names{L"S:S", L"S:S"}));
    // The same parameter again is announced again.
    manager.SetStyleParam(0.0f);
    manager.SetStyleParam(0.0f);
    EXPECT_EQ(recorder.Take(), (Names{L"S:S", L"S:S"}));

    // A family with two sets under one name: the later wins, each match announced.
    manager.AddKartenset(Set(L"ONE", L"<KARTENSET_SETS F=\"FAM\" N=\"X\" G=\"OTHER\" M=\"X\"/>"));
    const auto two = Set(L"TWO", L"<KARTENSET_SETS F=\"FAM\" N=\"X\"/>");
    manager.AddKartenset(two);
    // A set that lists no family goes into DEFAULT under its own name.
    const auto plain = Set(L"PLAIN", L"");
    manager.AddKartenset(plain);
    ASSERT_TRUE(manager.FindKartenSetSet(L"DEFAULT"));
    EXPECT_EQ(manager.FindKartenSetSet(L"DEFAULT")->entries[0].name, L"PLAIN");
    manager.SetActualKartensetByName(L"X");
    EXPECT_TRUE(recorder.Take().empty()) << "no family is current";
    // Selecting the family announces no set yet. The X asked for above, when no family was
    // current, was not remembered, or it would be found here already.
    manager.SetActualKartenSetSet(L"FAM");
    manager.SetActualKartensetByName(L"X");
    EXPECT_EQ(manager.GetActualKartenset(), two);
    EXPECT_EQ(recorder.Take(), (Names{L"K:ONE", L"K:TWO"}));

    // Another family takes the set of the remembered name; without one the set stays.
    manager.SetActualKartenSetSet(L"OTHER");
    EXPECT_EQ(manager.GetActualKartenset()->GetName(), L"ONE");
    // DEFAULT holds only PLAIN and not the remembered X, so the family changes while ONE remains
    // the current set.
    manager.SetActualKartenSetSet(L"DEFAULT");
    EXPECT_EQ(manager.GetActualKartenSetSet()->name, L"DEFAULT");
    EXPECT_EQ(manager.GetActualKartenset()->GetName(), L"ONE");
    // An unknown family is ignored completely, and the current one stays.
    manager.SetActualKartenSetSet(L"NOWHERE");
    EXPECT_EQ(manager.GetActualKartenSetSet()->name, L"DEFAULT");
    // Of the three family changes only OTHER found a set under X, hence a single announcement.
    EXPECT_EQ(recorder.Take(), (Names{L"K:ONE"}));

    // The size: announced only when it changes; the global scale multiplies it.
    manager.SetScaleParam(0.5f);
    manager.SetScaleParam(0.5f);
    // 0.5 is also the starting scale, so the size was 90 x 135 before and after both calls.
    EXPECT_EQ(recorder.Take(), (Names{}));
    // Assigning the global scale does nothing by itself; the next SetScaleParam applies it. The
    // same 0.5 then gives 90 * 0.75 = 67.5 and 135 * 0.75 = 101.25, a new size that is announced.
    manager.globalScale = 0.75f;
    manager.SetScaleParam(0.5f);
    EXPECT_EQ(manager.GetActualKartenset()->currentSize, cml::vector2f(67.5f, 101.25f));
    manager.SetScaleParam(1.0f);
    // The large end times the global scale: 100 * 0.75 = 75 and 150 * 0.75 = 112.5.
    EXPECT_EQ(manager.GetActualKartenset()->currentSize, cml::vector2f(75.0f, 112.5f));
    EXPECT_EQ(recorder.Take(), (Names{L"K:ONE", L"K:ONE"}));
}
