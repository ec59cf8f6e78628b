/*
 * Reads short XML snippets into a settings object and checks which fields change and which follow
 * others. Load takes the general keys, LoadSteinSets the slice numbers and the tile set files, and
 * both can run repeatedly on one object. SetQuality and ApplyPerspective then recompute the
 * current values from stored low and high ones. The last fixture writes real set files and listens
 * to the signal that carries the active set.
 */
#include "game/mahjongg/MahjonggPropertys.h"

#include "engine/engine/core/Error.h"
#include "game/mahjongg/board/SteinSet.h"

#include "MahjonggFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using Mahjongg::MahjonggPropertys;
    using MahjonggTest::Parse;

    // Records the name of each set the settings announce, in order, so a test can tell a missing
    // signal from a doubled one. The has_slots base drops the connection when the listener goes.
    struct SetListener : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        std::vector<std::wstring> announced;
        int32_t onSet(Mahjongg::SteinSet& set)
        {
            announced.push_back(set.GetName());
            return 0;
        }
    };

    void ExpectPair(const cml::vector2f& pair, float x, float y)
    {
        EXPECT_FLOAT_EQ(pair[0], x);
        EXPECT_FLOAT_EQ(pair[1], y);
    }

    struct SettingsCase
    {
        const wchar_t* attributes;
        std::function<void(const MahjonggPropertys&)> check;
    };
}

TEST(MahjonggPropertys, ReadsTheKeysOfASettingsNode)
{
    const std::vector<SettingsCase> cases = {
        {L"",
         [](const MahjonggPropertys& s) {
             EXPECT_TRUE(s.usePerspective);
             EXPECT_EQ(s.notMoveableColor, Engine::ColorRGBA(0.75f, 0.75f, 0.75f, 1.0f));
             EXPECT_FLOAT_EQ(s.maxMixTime, 4.0f);
             EXPECT_FLOAT_EQ(s.minScaleWindow, 0.5f);
             ExpectPair(s.extraScaleRelOrth, 0.25f, 0.25f);
             EXPECT_EQ(s.forceAutoMix, Engine::TriState::T_NONE);
             EXPECT_EQ(s.mixMode, Mahjongg::MixMode::ALL);
             EXPECT_EQ(s.comboEndAt, 0u);
             // The inner parentheses keep the commas of the braced list from splitting the macro's
             // arguments. The order is that of PointsType, so the -250 here is the MIX entry that
             // a later row reads.
             EXPECT_EQ(s.points, (std::array<double, 10>{10, 50, 100, 1000, 500, 0, 0.1, -50, -250, -25}));
         }},
        {L"COMBO_START_AT=\"5\"",
         [](const MahjonggPropertys& s) {
             EXPECT_EQ(s.comboStartAt, 5u);
             EXPECT_EQ(s.comboEndAt, 5u) << "the end follows a start given alone";
         }},
        {L"COMBO_END_AT=\"8\" COMBO_START_AT=\"2\"",
         [](const MahjonggPropertys& s) {
             EXPECT_EQ(s.comboStartAt, 2u);
             EXPECT_EQ(s.comboEndAt, 8u);
         }},
        {L"MAX_SCALE_GES=\"2\" MAX_SCALE_GES_DEFAULT=\"1.5\"",
         [](const MahjonggPropertys& s) {
             EXPECT_FLOAT_EQ(s.maxScaleGes, 2.0f);
             // With only MAX_SCALE_GES given, the default takes its value too, as the next row
             // shows with 2; here its own key overrides that.
             EXPECT_FLOAT_EQ(s.maxScaleGesDefault, 1.5f);
         }},
        {L"MAX_SCALE_GES=\"2\"", [](const MahjonggPropertys& s) { EXPECT_FLOAT_EQ(s.maxScaleGesDefault, 2.0f); }},
        {L"EXTRA_SCALE_REL=\"0.1 0.2\" EXTRA_SCALE_REL_3D=\"0.3 0.3\"",
         [](const MahjonggPropertys& s) {
             ExpectPair(s.extraScaleRelOrth, 0.1f, 0.2f);
             ExpectPair(s.extraScaleRel3D, 0.3f, 0.3f);
         }},
        {L"EXTRA_SCALE_ABS_ORTH=\"0.5\" EXTRA_SCALE_MIN_ABS=\"0.1 0.2\" EXTRA_SCALE_REL_ORTH=\"\"",
         [](const MahjonggPropertys& s) {
             // A single number fills both components: 0.5 becomes (0.5, 0.5). The _ORTH key leaves
             // the 3D pair at 0, while EXTRA_SCALE_MIN_ABS without a suffix reaches both pairs.
             ExpectPair(s.extraScaleAbsOrth, 0.5f, 0.5f);
             ExpectPair(s.extraScaleAbs3D, 0.0f, 0.0f);
             ExpectPair(s.extraScaleMinAbsOrth, 0.1f, 0.2f);
             ExpectPair(s.extraScaleMinAbs3D, 0.1f, 0.2f);
             ExpectPair(s.extraScaleRelOrth, 0.0f, 0.0f);
         }},
        {L"MIX_MODE=\"GOAL_NORMAL_SEPARATE\" FORCE_AUTO_MIX=\"T_FALSE\"",
         [](const MahjonggPropertys& s) {
             EXPECT_EQ(s.mixMode, Mahjongg::MixMode::GOAL_NORMAL_SEPARATE);
             EXPECT_EQ(s.forceAutoMix, Engine::TriState::T_FALSE);
         }},
        {L"MIX_MODE=\"1\" FORCE_AUTO_MIX=\"1\"",
         [](const MahjonggPropertys& s) {
             // Enumerators are also accepted as numbers: 1 is ONLY_NORMAL in one enumeration and
             // T_TRUE in the other.
             EXPECT_EQ(s.mixMode, Mahjongg::MixMode::ONLY_NORMAL);
             EXPECT_EQ(s.forceAutoMix, Engine::TriState::T_TRUE);
         }},
        {L"POINTS_NORMAL=\"12\" POINTS_TIPP=\"-30.5\" NOT_MOVEABLE_COLOR=\"0xFF336699\" USE_PERSPECTIVE=\"0\"",
         [](const MahjonggPropertys& s) {
             EXPECT_DOUBLE_EQ(s.points[Mahjongg::PointsType::NORMAL], 12.0);
             EXPECT_DOUBLE_EQ(s.points[Mahjongg::PointsType::TIPP], -30.5);
             EXPECT_DOUBLE_EQ(s.points[Mahjongg::PointsType::MIX], -250.0);
             EXPECT_EQ(s.notMoveableColor.ToARGB(), 0xFF336699u);
             EXPECT_FALSE(s.usePerspective);
         }},
    };
    for (const SettingsCase& test : cases)
    {
        // Names the failing row in the output. Copying wide characters one by one into a narrow
        // string works because the attributes are plain ASCII.
        SCOPED_TRACE(std::string(test.attributes, test.attributes + std::wcslen(test.attributes)));
        // A new object for each row, since loading keeps the values that a node does not mention.
        MahjonggPropertys settings;
        settings.Load(Parse(L"<PROPERTYS " + std::wstring(test.attributes) + L"/>"));
        test.check(settings);
    }
}

TEST(MahjonggPropertys, ASecondNodeChangesOnlyTheKeysItGivesButSetsTheComboEndToItsStart)
{
    MahjonggPropertys settings;
    settings.Load(
        Parse(L"<PROPERTYS MIX_SPEED=\"2\" START_MOVE_SPEED=\"0.5\" COMBO_START_AT=\"3\" COMBO_END_AT=\"7\"/>"));
    // The element's name plays no part: DEFAULTS is read like PROPERTYS. It gives neither combo
    // key, so the end falls from 7 to the stored start of 3.
    settings.Load(Parse(L"<DEFAULTS MIX_SPEED=\"3\"/>"));
    EXPECT_FLOAT_EQ(settings.mixSpeed, 3.0f);
    EXPECT_FLOAT_EQ(settings.startMoveSpeed, 0.5f);
    EXPECT_EQ(settings.comboStartAt, 3u);
    EXPECT_EQ(settings.comboEndAt, 3u) << "every node sets the end to the start before it reads the end";
    settings.Load(Parse(L"<DEFAULTS COMBO_END_AT=\"7\"/>"));
    EXPECT_EQ(settings.comboEndAt, 7u);
    settings.Load(Engine::XML::Node());
    EXPECT_EQ(settings.comboEndAt, 3u) << "so does the empty node of a missing file";
    settings.Load(Parse(L"<DEFAULTS COMBO_START_AT=\"4\"/>"));
    EXPECT_EQ(settings.comboEndAt, 4u) << "the end takes a start given alone";
    settings.Load(Parse(L"<DEFAULTS COMBO_END_AT=\"9\"/>"));
    EXPECT_EQ(settings.comboStartAt, 4u);
    EXPECT_EQ(settings.comboEndAt, 9u);
}

// The current value lies between low and high in proportion to the quality, low + (high - low) *
// quality: for 4 and 12 that is 8 at 0.5 and 4 + 8 * 0.3 = 6.4 at 0.3. Whole numbers lose their
// fraction.
TEST(MahjonggPropertys, QualityDependentNumbersFollowTheQualityAndPerspectiveChoosesTheShift)
{
    MahjonggPropertys settings;
    settings.LoadSteinSets(
        Parse(L"<STEINSETS MAX_SLICES=\"4 12\" MIN_SLICES=\"2\" MAX_SHIFT=\"6 14\" SCALEMULTEBENE=\"0.05\"/>"));
    EXPECT_EQ(settings.maxSlices.current, 12u) << "the value at quality 1 until the quality changes";
    EXPECT_EQ(settings.minSlices.low, 2u);
    EXPECT_EQ(settings.minSlices.high, 2u);
    EXPECT_FLOAT_EQ(settings.scaleMultEbene, 0.05f);
    EXPECT_FLOAT_EQ(settings.maxShift.low, 6.0f);
    EXPECT_FLOAT_EQ(settings.maxShift.current, 14.0f);

    settings.SetQuality(0.5f);
    EXPECT_EQ(settings.maxSlices.current, 8u);
    settings.SetQuality(0.3f);
    EXPECT_EQ(settings.maxSlices.current, 6u) << "6.4 truncated";
    EXPECT_EQ(settings.minSlices.current, 2u);
    settings.SetQuality(-1.0f);
    // Below 0 the quality is held at 0, which gives the low value.
    EXPECT_FLOAT_EQ(settings.GetQuality(), 0.0f);
    EXPECT_EQ(settings.maxSlices.current, 4u);

    settings.LoadSteinSets(Parse(L"<STEINSETS SLICE_EVERY_N_PIXEL=\"1 4294967295\"/>"));
    settings.SetQuality(1.0f);
    // A float cannot hold 4294967295; the nearest is 4294967296, which no longer fits 32 bits.
    // Plain float interpolation at quality 1 would therefore convert a number out of range.
    EXPECT_EQ(settings.sliceEveryNPixel.current, 4294967295u) << "the largest number stays the largest";

    settings.ApplyPerspective(false);
    EXPECT_FALSE(settings.usePerspective);
    EXPECT_FLOAT_EQ(settings.maxShift.current, 6.0f);
    settings.ApplyPerspective(true);
    EXPECT_FLOAT_EQ(settings.maxShift.current, 14.0f);
}

TEST(MahjonggPropertys, WithoutAnActiveSetAskingForItThrows)
{
    MahjonggPropertys settings;
    EXPECT_FALSE(settings.HasSteinSet());
    // Caught by hand because the message is checked as well. FAIL leaves the test if the call
    // returns normally.
    try
    {
        settings.GetSteinSet();
        FAIL() << "no exception";
    }
    catch (const Engine::error& error)
    {
        EXPECT_EQ(error.message, L"No Steinset set!");
    }
}

namespace
{
    // Puts four set files into the test's content folder. again_a.tset repeats the name A with two
    // types instead of one, so the number of types tells which file was kept.
    class MahjonggPropertysSets : public MahjonggTest::ContentFolder
    {
    protected:
        MahjonggPropertysSets()
        {
            Write("b.tset", std::string("<STEINSET NAME=\"B\"><TYP NAME=\"X\"/></STEINSET>"));
            Write("a.tset", std::string("<STEINSET NAME=\"A\"><TYP NAME=\"X\"/></STEINSET>"));
            Write("again_a.tset", std::string("<STEINSET NAME=\"A\"><TYP NAME=\"X\"/><TYP NAME=\"Y\"/></STEINSET>"));
            Write("broken.tset", std::string("no element in here"));
        }

        // B comes first in the list so that an active A can only come from the comparison of
        // names, not from file order. missing.tset is never written.
        const std::wstring list =
            L"<STEINSETS MAX_SLICES=\"4 12\"><STEINSET_FILE FILE_NAME=\"b.tset\"/>"
            L"<STEINSET_FILE FILE_NAME=\"a.tset\"/><STEINSET_FILE FILE_NAME=\"again_a.tset\"/>"
            L"<STEINSET_FILE FILE_NAME=\"missing.tset\"/><STEINSET_FILE FILE_NAME=\"broken.tset\"/></STEINSETS>";
    };
}

TEST_F(MahjonggPropertysSets, TheFirstSetOfANameStaysAndTheSmallestNameBecomesActiveWithOneSignal)
{
    auto settings = MakeSettings();
    SetListener listener;
    settings->connect(&listener, &SetListener::onSet);
    MahjonggTest::LogLines log;
    settings->LoadSteinSets(Parse(list));

    ASSERT_EQ(settings->GetSteinSets().size(), 2u);
    EXPECT_EQ(settings->GetSteinSets().at(L"A")->GetTypes().size(), 1u) << "the set of a.tset, not of again_a.tset";
    EXPECT_EQ(settings->GetSteinSet()->GetName(), L"A");
    EXPECT_EQ(listener.announced, std::vector<std::wstring>{L"A"});
    EXPECT_EQ(log.Count("missing.tset: <STEINSET_FILE>: tile set file could not be read: skipped"), 1u) << log.text;
    EXPECT_EQ(log.Count("broken.tset: <STEINSET_FILE>: tile set file could not be read: skipped"), 1u) << log.text;

    settings->SetSteinSet(L"NOT_THERE");
    EXPECT_EQ(settings->GetSteinSet()->GetName(), L"A");
    settings->SetQuality(1.0f);
    EXPECT_EQ(listener.announced.size(), 1u) << "neither an unknown name nor the same quality announces anything";

    // At 0.5 the slices go from 12 to 8, and the same set is announced again although its name is
    // unchanged.
    settings->SetQuality(0.5f);
    EXPECT_EQ(listener.announced.size(), 2u) << "the slices changed";
    // ACTUAL_STEINSET in a settings node switches the active set, so the third announcement comes
    // from Load.
    settings->Load(Parse(L"<PROPERTYS ACTUAL_STEINSET=\"B\"/>"));
    EXPECT_EQ(settings->GetSteinSet()->GetName(), L"B");
    EXPECT_EQ(listener.announced, (std::vector<std::wstring>{L"A", L"A", L"B"}));

    // Loading more sets keeps the active one.
    settings->LoadSteinSets(Parse(list));
    EXPECT_EQ(settings->GetSteinSet()->GetName(), L"B");
}
