/*
 * Checks how a game style turns score events into points and a growing multiplier, which signals
 * it emits on the way, and how it and the bonus records read their XML elements. SignalLog
 * connects to a style and turns its signals into text, so that one string comparison covers names,
 * values and order. Taking the text also clears it, so a comparison sees just what happened since
 * the previous one. Tests that expect warnings create their DebugLines before the object under
 * test, because the reading happens in the constructor.
 */
#include "game/solitaire/table/GameStyle.h"

#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "game/solitaire/table/BonusRecords.h"

#include "support/DebugLines.h"
#include "support/XMLElement.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
    using Solitaire::ScoreEvent;
    using TestSupport::Element;

    // Every signal of a game style, in the order emitted.
    class SignalLog : public SigSlot::has_slots<>
    {
    public:
        // Signals emitted before the log exists are not recorded. Some tests rely on this: they
        // first bring a style into a state and attach the log afterwards.
        explicit SignalLog(Solitaire::GameStyle& style)
        {
            style.MultiplierIncreased.connect(this, &SignalLog::increased);
            style.MultiplierDecreased.connect(this, &SignalLog::decreased);
            style.MultiplierChanged.connect(this, &SignalLog::changed);
            style.ComboBroken.connect(this, &SignalLog::broken);
            style.ComboLengthChanged.connect(this, &SignalLog::length);
            style.MaxComboChanged.connect(this, &SignalLog::longest);
        }

        // Everything logged so far, then forgotten.
        std::string Take() { return std::exchange(text, std::string()); }

    private:
        // Appends one signal as name(values) and a space. The separator is empty for the first
        // value and a comma from then on, so note("changed", 1.0f, 1.1f) adds "changed(1,1.1) ".
        // The trailing space is part of the expected strings.
        template <typename... Values>
        int32_t note(const char* name, const Values&... values)
        {
            // The stream's default precision of six significant digits prints 1.1f as 1.1, which
            // keeps float noise out of the expected strings.
            std::ostringstream line;
            line << name << "(";
            const char* separator = "";
            ((line << separator << values, separator = ","), ...);
            text += line.str() + ") ";
            return 0;
        }

        int32_t increased(const float& factor) { return note("up", factor); }
        int32_t decreased(const float& factor) { return note("down", factor); }
        int32_t changed(const float& from, const float& to) { return note("changed", from, to); }
        int32_t broken(const uint32_t& length) { return note("broken", length); }
        int32_t length(const uint32_t& length) { return note("combo", length); }
        int32_t longest(const uint32_t& length) { return note("max", length); }

        std::string text;
    };

    // Builds a style where MOVE_ON_ZIEL pays 10 and UNDO costs 5. The caller's attributes are
    // appended behind these, so a case lists just what differs.
    Solitaire::GameStyle Scoring(const TestSupport::Attributes& attributes)
    {
        TestSupport::Attributes all{{L"NAME", L"TEST"}, {L"MOVE_ON_ZIEL", L"10"}, {L"UNDO", L"-5"}};
        all.insert(all.end(), attributes.begin(), attributes.end());
        return Solitaire::GameStyle(Element(L"GAMESTYLE", all));
    }
}

TEST(GameStyle, ARaisingEventScoresBeforeItsIncreaseAndAResetScoresBarePoints)
{
    Solitaire::GameStyle style = Scoring({});
    SignalLog log(style);
    // Three bookings pay 10 * 1, 10 * 1.1 and 10 * 1.2: the step of 0.1 that a booking earns
    // counts from the next booking on.
    EXPECT_FLOAT_EQ(style.GetScore(ScoreEvent::MOVE_ON_ZIEL, true), 10.0f);
    EXPECT_FLOAT_EQ(style.GetScore(ScoreEvent::MOVE_ON_ZIEL, true), 11.0f);
    EXPECT_FLOAT_EQ(style.GetScore(ScoreEvent::MOVE_ON_ZIEL, true), 12.0f);
    // For one increase the longest combo is announced before the current length, then the new
    // factor, then the old and new factor together.
    EXPECT_EQ(log.Take(), "max(1) combo(1) up(1.1) changed(1,1.1) max(2) combo(2) up(1.2) changed(1.1,1.2) "
                          "max(3) combo(3) up(1.3) changed(1.2,1.3) ");
    EXPECT_FLOAT_EQ(style.GetFactor(), 1.3f);

    // With the factor at 1.3 a multiplied UNDO would cost 6.5. It costs the plain 5.
    EXPECT_FLOAT_EQ(style.GetScore(ScoreEvent::UNDO, true), -5.0f);
    // The reset reports the factor it falls to, the change from 1.3 to 1, and last the length of
    // the combo that ended. The longest combo outlives it.
    EXPECT_EQ(log.Take(), "down(1) changed(1.3,1) broken(3) ");
    EXPECT_EQ(style.GetComboLength(), 0u);
    EXPECT_EQ(style.GetLongestCombo(), 3u);

    // Neutral events and events outside the table leave the multiplier alone.
    style.IncreaseMultiplier();
    // Drops the signals of the increase above, so that the empty log expected below speaks for the
    // events alone.
    log.Take();
    for (int event : {0, 11, 12, 13, 14, 15, 16, 17, -1})
        style.GetScore(event, true);
    // ENDE has the value 17, which the loop also books; it yields no points.
    EXPECT_EQ(style.GetScore(ScoreEvent::ENDE, true), 0.0f);
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(style.GetMultiplierCount(), 1u);
}

TEST(GameStyle, TheFactorStopsAtItsMaximumWhileTheComboGoesOn)
{
    Solitaire::GameStyle style = Scoring({});
    // Ten steps of 0.1 take the factor from 1 to 2.0, its maximum when the element sets no limit.
    for (int i = 0; i < 10; ++i)
        style.IncreaseMultiplier();
    EXPECT_FLOAT_EQ(style.GetFactor(), 2.0f);
    SignalLog log(style);
    style.IncreaseMultiplier();
    // The eleventh increase still lengthens the combo, but as the factor stays put neither "up"
    // nor "changed" is emitted.
    EXPECT_EQ(log.Take(), "max(11) combo(11) ");
    EXPECT_FLOAT_EQ(style.GetFactor(), 2.0f);
}

TEST(GameStyle, LimitsAndSwitchesShapeTheMultiplier)
{
    // Each case books its moves and then one UNDO. In the case with a minimum of 3, all three
    // moves pay 10, since the factor jumps from 1 straight to 1.3 after the third.
    const struct
    {
        const char* name;
        TestSupport::Attributes attributes;
        // Passed on as the second argument of GetScore, for the moves and for the UNDO alike.
        bool apply;
        int moves; // MOVE_ON_ZIEL bookings before the UNDO
        // Points of the last move, taken before the UNDO.
        float lastMovePoints;
        const char* signals;
        uint32_t countAfterUndo;
    } cases[] = {
        {"apply off scores with the factor but moves nothing", {}, false, 3, 10.0f, "", 0},
        {"below the minimum the factor stays 1, then uses the whole count",
         {{L"MIN_MULTIPLIERS_FOR_BONUS", L"3"}},
         true,
         3,
         10.0f,
         "max(1) combo(1) max(2) combo(2) max(3) combo(3) up(1.3) changed(1,1.3) down(1) changed(1.3,1) broken(3) ",
         0},
        {"a maximum of 0 keeps the factor at 1 and ends combos silently",
         {{L"MAX_MULTIPLIERS_FOR_BONUS", L"0"}},
         true,
         2,
         10.0f,
         "max(1) combo(1) max(2) combo(2) ",
         0},
        {"without the automatic multiplier scores never move it", {{L"AUTO_MULTIPLIER", L"0"}}, true, 3, 10.0f, "", 0},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        Solitaire::GameStyle style = Scoring(test.attributes);
        SignalLog log(style);
        float last = 0.0f;
        for (int i = 0; i < test.moves; ++i)
            last = style.GetScore(ScoreEvent::MOVE_ON_ZIEL, test.apply);
        EXPECT_FLOAT_EQ(last, test.lastMovePoints);
        EXPECT_FLOAT_EQ(style.GetScore(ScoreEvent::UNDO, test.apply), -5.0f);
        // Compared after the UNDO, so the text spans the moves and the reset. With a maximum of 0
        // the factor never left 1, and so the reset adds nothing to it.
        EXPECT_EQ(log.Take(), test.signals);
        EXPECT_EQ(style.GetMultiplierCount(), test.countAfterUndo);
        EXPECT_EQ(style.GetComboLength(), 0u);
    }

    // A reset after two increases below the minimum emits nothing and still ends the combo.
    Solitaire::GameStyle style = Scoring({{L"MIN_MULTIPLIERS_FOR_BONUS", L"3"}});
    // Two increases stay below the minimum of 3, so the factor is still 1 when the reset comes.
    style.IncreaseMultiplier();
    style.IncreaseMultiplier();
    SignalLog log(style);
    style.ResetMultiplier();
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(style.GetComboLength(), 0u);
}

TEST(GameStyle, StartPositionsSoundsAndLimitsReadFromTheElement)
{
    Engine::XML::Node element = Element(L"GAMESTYLE", {{L"MAX_JOKERS", L"-1"}, {L"MAX_WILDCARDS", L"3"}});
    element.AddChild(Element(L"STARTPOSITION", {{L"POSITION_REL", L"0.2"}}));
    // Without POSITION_REL the element adds no position, so four elements give three entries.
    element.AddChild(Element(L"STARTPOSITION"));
    element.AddChild(Element(L"STARTPOSITION", {{L"POSITION_REL", L"0.1 0.9 0.3"}}));
    element.AddChild(Element(L"STARTPOSITION", {{L"POSITION_REL", L"0.1 0.9 0.3 0.4 7"}}));
    element.AddChild(Element(L"SOUNDS", {{L"MOVE", L"CARD_PLACE"}, {L"BONI_ERROR", L""}}));
    const Solitaire::GameStyle style(element);

    // A single number serves as x and y and leaves the rest 0. With three numbers the third also
    // fills the fourth place, and a fifth number is ignored.
    const std::vector<cml::vector4f> expected = {
        {0.2f, 0.2f, 0.0f, 0.0f}, {0.1f, 0.9f, 0.3f, 0.3f}, {0.1f, 0.9f, 0.3f, 0.4f}};
    // Stops the test on a wrong count, because the loop below indexes both lists up to the
    // expected size.
    ASSERT_EQ(style.GetStartPositions().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(style.GetStartPositions()[i][c], expected[i][c]) << i << "," << c;

    // An event named in SOUNDS takes the cue given there, even an empty one. An event not named
    // there, such as UNLOCKED3, uses its own name as its cue.
    EXPECT_EQ(style.GetSoundCues(Solitaire::SoundEvent::MOVE).first, L"CARD_PLACE");
    EXPECT_EQ(style.GetSoundCues(Solitaire::SoundEvent::BONI_ERROR).first, L"");
    EXPECT_EQ(style.GetSoundCues(Solitaire::SoundEvent::UNLOCKED3).first, L"UNLOCKED3");
    for (int event = 0; event < Solitaire::GameStyle::kSoundEvents; ++event)
        EXPECT_EQ(style.GetSoundCues(event).second, L"") << event;
    EXPECT_EQ(style.GetSoundCues(Solitaire::SoundEvent::NONE).first, L"");

    // The limits are unsigned: "-1" becomes the largest 32-bit value, which is also what a missing
    // limit gives, as the wildcard and joker total shows.
    EXPECT_EQ(style.GetMaxJokers(), 0xFFFFFFFFu);
    EXPECT_EQ(style.GetMaxWildcards(), 3u);
    EXPECT_EQ(style.GetMaxWildcardsJokers(), 0xFFFFFFFFu);
    EXPECT_EQ(style.GetComboSoundsStart(), 1u);
}

TEST(GameStyle, AMalformedNumberKeepsWhatTheParserYieldsWithOneLine)
{
    Engine::XML::Node document;
    ASSERT_TRUE(document.Deserialize(
        L"<STYLES>\n\n<GAMESTYLE NAME=\"X\" WIN=\"12abc\" UNDO=\"many\" MAX_JOKERS=\"2\" TIPP=\" -3 \"/>\n</STYLES>",
        false, true));
    TestSupport::DebugLines lines;
    const Solitaire::GameStyle style(*document.FindChild(L"GAMESTYLE"));
    // Leading digits count, so "12abc" gives 12, while "many" gives 0. Blanks around " -3 " are no
    // error, which leaves two warnings.
    EXPECT_FLOAT_EQ(style.GetPoints(ScoreEvent::WIN), 12.0f);
    EXPECT_FLOAT_EQ(style.GetPoints(ScoreEvent::UNDO), 0.0f);
    EXPECT_FLOAT_EQ(style.GetPoints(ScoreEvent::TIPP), -3.0f);
    EXPECT_EQ(style.GetMaxJokers(), 2u);
    EXPECT_EQ(lines.Count("WAR"), 2u) << lines.text;
    EXPECT_TRUE(lines.Has("WIN \"12abc\"")) << lines.text;
    EXPECT_TRUE(lines.Has("UNDO \"many\"")) << lines.text;
    EXPECT_TRUE(lines.Has("line 3")) << lines.text;
}

TEST(BonusRecords, MissingKeysTakeTheirDefaultsAndOneNumberSetsBothSizes)
{
    // STR_PARAM alone is set, so the number fields fall back to 0 and the type to MONEY.
    const Solitaire::BonusTypeEntry entry(Element(L"BONUS", {{L"STR_PARAM", L"x"}}));
    EXPECT_EQ(entry.bonus, 0u);
    EXPECT_EQ(entry.numberParam, 0.0);
    EXPECT_EQ(entry.type, Solitaire::BonusType::MONEY);

    Engine::XML::Node element = Element(L"BONUS_CLICKMODE", {{L"BONUS", L"B"},
                                                             {L"MODE", L"TIPP"},
                                                             {L"CURSOR_ANIMATION_SIZE_ABS", L"20"},
                                                             {L"CURSOR_ANIMATION_OFFSET_REL", L"0.1 0.2"}});
    element.AddChild(Element(L"CURSOR_ANIMATION_DRAW_OPTIONS", {{L"COLORKEY", L"1 0 0 1"}}));
    const Solitaire::BonusClickMode mode(element);
    EXPECT_EQ(mode.mode, Solitaire::ClickMode::TIPP);
    // The single number 20 sets width and height. The keys left out give a relative size of 0 and
    // an absolute offset of 10 in both directions.
    EXPECT_EQ(mode.sizeAbs, cml::vector2f(20.0f, 20.0f));
    EXPECT_EQ(mode.sizeRel, cml::vector2f(0.0f, 0.0f));
    EXPECT_EQ(mode.offsetAbs, cml::vector2f(10.0f, 10.0f));
    EXPECT_EQ(mode.offsetRel, cml::vector2f(0.1f, 0.2f));
    EXPECT_FLOAT_EQ(mode.drawParams.color.g, 0.0f);
}

TEST(BonusRecords, TheCursorAnimationIsACopyOfTheDefaultManagersOrNone)
{
    auto animations = std::make_shared<Engine::AnimationManager>();
    // The animation needs no texture here; the test looks it up by name and compares pointers.
    animations->AddDefaultAnimationFromTexture(L"CURSOR_SHUFFLE", nullptr);
    // The engine holds the manager for this test alone.
    struct Installed
    {
        explicit Installed(std::shared_ptr<Engine::AnimationManager> manager)
        {
            Engine::MyEngine::GetInstance()->Install(std::move(manager));
        }
        // Runs also when a failed ASSERT leaves the test early, so that later tests do not find
        // this manager installed.
        ~Installed() { Engine::MyEngine::GetInstance()->Install(std::shared_ptr<Engine::AnimationManager>()); }
    } installed(animations);

    TestSupport::DebugLines lines;
    const Solitaire::BonusClickMode found(Element(L"BONUS_CLICKMODE", {{L"CURSOR_ANIMATION", L"CURSOR_SHUFFLE"}}));
    ASSERT_TRUE(found.cursorAnimation);
    // A different pointer shows that the record holds an animation of its own and not the
    // manager's.
    EXPECT_NE(found.cursorAnimation, animations->GetAnimation2D(L"CURSOR_SHUFFLE"));
    EXPECT_TRUE(lines.text.empty()) << lines.text;

    const Solitaire::BonusClickMode missing(Element(L"BONUS_CLICKMODE", {{L"CURSOR_ANIMATION", L"NOWHERE"}}));
    // An unknown name leaves the pointer empty and is reported with its key and text.
    EXPECT_FALSE(missing.cursorAnimation);
    EXPECT_TRUE(lines.Has("CURSOR_ANIMATION \"NOWHERE\"")) << lines.text;
}
