/*
 * Builds small games from XML text, clicks their windows and compares goals, counter texts, sounds
 * and the final state with fixed expectations. Load takes the XML put together by Object, Params
 * and a counter, Play starts the game W, and Click then feeds it input, so the calls have to come
 * in that order. Object windows are looked up below gameWindow, previews and counter texts below
 * guiWindow.
 */
#include "MinigameFixture.h"

using namespace MinigameTest;
using Minigames::GameResult;
using Minigames::MinigameState;

namespace
{
    using WimmelMinigame = MinigameFixture;

    std::wstring Params(const std::wstring& inner)
    {
        return L"<GAME_PARAMS>" + inner + L"</GAME_PARAMS>";
    }

    // Ties the object to the counter N, so a COUNTER or USER_COUNTER has to bear that name to
    // follow it. For the window A this yields NAME O_A and GUI_GOAL A; the extra attributes must
    // not repeat those names, since XML forbids duplicates.
    std::wstring Object(const std::wstring& window, const std::wstring& attributes = L"",
                        const std::wstring& inner = L"")
    {
        return L"<WIMMEL_OBJECT NAME=\"O_" + window + L"\" GUI_GOAL=\"" + window + L"\" COUNTER=\"N\" " + attributes +
               L">" + inner + L"</WIMMEL_OBJECT>";
    }

    // Sized for two counting objects: the preview goes from ALL at 2 over ONE at 1 to NONE at 0.
    // With no REVERSE attribute the number is what is still to be found, so it starts at 2 and
    // falls.
    const std::wstring kCounter = L"<COUNTER NAME=\"N\" GUI_TEXT=\"COUNT_TEXT\" GUI_PREVIEW=\"COUNT_PREVIEW\">"
                                  L"<GOALS GOAL=\"NONE\" COUNTER=\"0\"/><GOALS GOAL=\"ONE\" COUNTER=\"1\"/>"
                                  L"<GOALS GOAL=\"ALL\" COUNTER=\"2\"/></COUNTER>";
}

TEST_F(WimmelMinigame, AClickFindsASecondLosesAndARightClickStepsBack)
{
    Load(Game(L"W", L"", Params(Object(L"A", L"GUI_PREVIEW=\"PA\"") + Object(L"B") + kCounter)));
    Play(L"W");
    const auto a = Below(Get(L"W")->gameWindow, L"A");
    const auto preview = Below(Get(L"W")->guiWindow, L"PA");
    const auto text = Below(Get(L"W")->guiWindow, L"COUNT_TEXT");
    EXPECT_EQ(GoalOf(a), L"ANI_AN");
    EXPECT_EQ(Shown(text), L"2/2");
    EXPECT_EQ(GoalOf(Below(Get(L"W")->guiWindow, L"COUNT_PREVIEW")), L"ALL");
    Click(L"A");
    EXPECT_EQ(GoalOf(a), L"ANI_AUS");
    EXPECT_EQ(GoalOf(preview), L"ANI_AUS");
    EXPECT_EQ(Shown(text), L"1/2");
    Click(L"A");
    EXPECT_EQ(GoalOf(a), L"ANI_AN") << "with MODULO a found object is lost again";
    EXPECT_EQ(Shown(text), L"2/2");
    // A is on index 0 of its two goals here, so a step back has to land on index 1 and not before
    // the list.
    Click(L"A", true);
    EXPECT_EQ(GoalOf(a), L"ANI_AUS") << "back from the first goal wraps to the last";
    Click(L"A", true);
    EXPECT_EQ(GoalOf(a), L"ANI_AN");
    Click(L"C");
    EXPECT_EQ(Shown(text), L"2/2") << "a window of no object changes nothing";
    EXPECT_EQ(Get(L"W")->state, MinigameState::PLAYING);
}

TEST_F(WimmelMinigame, WithoutModuloTheObjectStaysOnItsLastGoalAndBackStopsAtTheFirst)
{
    Load(Game(L"W", L"",
              Params(Object(L"A", L"MODULO=\"0\" GOAL=\"2\"",
                            L"<GOALS_TO_FIND>\"|ANI_AN|\"\"|ANI_AUS|\"\"|ANI_X|\"</GOALS_TO_FIND>") +
                     Object(L"B") + L"<COUNTER NAME=\"N\" GUI_TEXT=\"COUNT_TEXT\" REVERSE=\"0\"/>")));
    Play(L"W");
    const auto a = Below(Get(L"W")->gameWindow, L"A");
    const auto text = Below(Get(L"W")->guiWindow, L"COUNT_TEXT");
    Click(L"A", true);
    EXPECT_EQ(GoalOf(a), L"ANI_AN");
    // Two clicks reach ANI_X and the other two show that it stays there. With wrapping, four
    // clicks over three goals would end on index 1, ANI_AUS.
    for (int click = 0; click < 4; ++click)
        Click(L"A");
    EXPECT_EQ(GoalOf(a), L"ANI_X");
    EXPECT_EQ(Shown(text), L"1/2") << "without REVERSE the found ones are counted";
    Click(L"B");
    EXPECT_EQ(Get(L"W")->state, MinigameState::ENDED);
    EXPECT_EQ(Get(L"W")->result, GameResult::SUCCESS);
    Click(L"B");
    EXPECT_EQ(Get(L"W")->result, GameResult::SUCCESS) << "input is gone once the game is decided";
}

TEST_F(WimmelMinigame, FindingEveryHiddenObjectWinsWithItsSoundsParticlesAndRewards)
{
    // C names no sound of its own; the third entry applies because it bears the window's name. The
    // USER_COUNTER is linked in the same way, by sharing the name N with the counter.
    Load(Game(L"W", L"SOUND_ON_SUCCESS=\"WIN\"",
              L"<SOUND_TO_PLAY NAME=\"FOUND\"><SOUNDS>\"|CHIME|\"</SOUNDS></SOUND_TO_PLAY>"
              L"<SOUND_TO_PLAY NAME=\"WIN\"><SOUNDS>\"|FANFARE|\"</SOUNDS></SOUND_TO_PLAY>"
              L"<SOUND_TO_PLAY NAME=\"C\"><SOUNDS>\"|PURR|\"</SOUNDS></SOUND_TO_PLAY>"
              L"<USER_COUNTER NAME=\"N\" SET_TEXT=\"1\"><WINDOWS>\"|VALUE|\"</WINDOWS></USER_COUNTER>" +
                  Params(Object(L"A", L"SOUND_ON_FOUND=\"FOUND\"") + Object(L"B", L"SOUND_ON_FOUND=\"FOUND\"") +
                         Object(L"C", L"IS_WIMMELOBJECT=\"0\"") + kCounter)));
    Play(L"W");
    Click(L"C");
    Click(L"A");
    EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"PURR", L"CHIME"})) << "the cat purrs by its window's name";
    EXPECT_EQ(GoalOf(Below(Get(L"W")->guiWindow, L"COUNT_PREVIEW")), L"ONE") << "the cat does not count";
    EXPECT_EQ(Shown(Below(Get(L"W")->guiWindow, L"VALUE")), L"=1") << "the user counter of its name counts the finds";
    Click(L"B");
    EXPECT_EQ(Get(L"W")->state, MinigameState::ENDED);
    EXPECT_EQ(Sounds().back(), L"FANFARE");
    Step(1.5);
    EXPECT_EQ(Get(L"W")->state, MinigameState::OFF);
    EXPECT_TRUE(Unlocked(L"W_SUCCESS"));
}

TEST_F(WimmelMinigame, ShortGoalListsAreRefusedOrNeverIndexedPastTheirEnd)
{
    Load(Game(L"W", L"",
              Params(Object(L"A", L"", L"<GOALS_TO_FIND/>") +
                     Object(L"B", L"GUI_PREVIEW=\"PB\" MODULO=\"0\" GOAL=\"2\"",
                            L"<GOALS_TO_FIND>\"|ANI_AN|\"\"|ANI_AUS|\"\"|ANI_X|\"</GOALS_TO_FIND>"
                            L"<GOALS_PREVIEW>\"|ANI_AN|\"</GOALS_PREVIEW>"))));
    const auto* kind = dynamic_cast<Minigames::WimmelMinigame*>(Get(L"W").get());
    ASSERT_TRUE(kind);
    ASSERT_EQ(kind->objects.size(), 1u) << "the object without goals is refused";
    Play(L"W");
    Click(L"A");
    EXPECT_EQ(Get(L"W")->state, MinigameState::PLAYING);
    // Two clicks take B to index 2 while its preview list ends at index 0, so the preview has to
    // keep ANI_AN. B is the one object left, which is why finding it ends the game.
    Click(L"B");
    Click(L"B");
    EXPECT_EQ(GoalOf(Below(Get(L"W")->guiWindow, L"PB")), L"ANI_AN");
    EXPECT_EQ(Get(L"W")->state, MinigameState::ENDED);
}
