/*
 * Tests the disc puzzle, in which discs are turned until they stand upright. Most tests load discs
 * from XML, start the game and let one go at a chosen angle; Release then rounds the angle,
 * decides whether the disc locks in and may end the game. Others drive Turn with cursor points or
 * use a single disc without a game. Angles are in degrees and wrap at 360, so the checks must
 * treat 358 as close to 0.
 */
#include "MinigameFixture.h"

#include "game/minigames/ScheibenPuzzleMinigame.h"

#include <cmath>

using namespace MinigameTest;
using Minigames::GameResult;
using Minigames::MinigameState;
using Minigames::ScheibenPuzzleMinigame;

namespace
{
    class ScheibenPuzzle : public MinigameFixture
    {
    protected:
        // Loads and plays a disc puzzle of the given discs.
        ScheibenPuzzleMinigame& PlayDiscs(const std::wstring& name, const std::wstring& discs,
                                          const std::wstring& params = L"", const std::wstring& more = L"")
        {
            // The text in more stands beside GAME_PARAMS, not inside it, since sounds and counters
            // belong to the minigame as a whole.
            Load(GameOfType(L"SCHEIBENPUZZLE", name, L"",
                            more + L"<GAME_PARAMS " + params + L">" + discs + L"</GAME_PARAMS>"));
            Play(name);
            auto* kind = dynamic_cast<ScheibenPuzzleMinigame*>(Get(name).get());
            EXPECT_TRUE(kind);
            return *kind;
        }

        // The disc held and let go at a target rotation, as a drag that ended there would.
        static void ReleaseAt(ScheibenPuzzleMinigame& kind, size_t disc, const float& rotation)
        {
            // Release works on the held disc, so the disc has to be set as grabbed first. The turn
            // takes no time, which puts the disc at the angle before it is let go.
            kind.grabbedDisc = kind.discs[disc];
            kind.discs[disc]->grabbed = true;
            kind.discs[disc]->TurnTo(rotation, 0.0f);
            kind.Release();
        }
    };

    std::wstring Disc(const std::wstring& attributes = L"", const std::wstring& inner = L"")
    {
        return L"<SCHEIBE " + attributes + L">" + inner + L"</SCHEIBE>";
    }
}

TEST_F(ScheibenPuzzle, AReleaseRoundsToItsGranularityAndLocksInOnlyStrictlyNearUpright)
{
    struct Case
    {
        const wchar_t* granularity;
        float releasedAt;
        float turnsTo;
        bool inPlace;
    };
    // With steps of 45, 112 is 2.49 steps and goes down to 90, 113 is 2.51 and goes up to 135, and
    // 22 goes to 0. With -1 nothing is rounded: exactly 10 degrees off, at 10 or 350, stays loose,
    // while 9.5 and 351 lock in. In the last case 200 ends as a full turn, which is upright.
    const Case cases[] = {
        {L"45", 112.0f, 90.0f, false}, {L"45", 113.0f, 135.0f, false}, {L"45", 22.0f, 0.0f, true},
        {L"-1", 10.0f, 10.0f, false},  {L"-1", 350.0f, 350.0f, false}, {L"-1", 9.5f, 0.0f, true},
        {L"-1", 351.0f, 0.0f, true},   {L"400", 200.0f, 360.0f, true},
    };
    for (const Case& c : cases)
    {
        // The case's index in the array gives each puzzle a name of its own, S0 to S7.
        const std::wstring name = L"S" + std::to_wstring(&c - cases);
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        // The second disc is never released, so locking in the first does not win the game.
        ScheibenPuzzleMinigame& kind =
            PlayDiscs(name, Disc(L"ID=\"1\" GRANULARITY=\"" + std::wstring(c.granularity) + L"\"") + Disc(L"ID=\"2\""),
                      L"ALIGN_SPEED=\"0\"");
        ReleaseAt(kind, 0, c.releasedAt);
        EXPECT_EQ(kind.discs[0]->inPlace, c.inPlace);
        EXPECT_FALSE(kind.grabbedDisc);
        // In place the disc stands upright; otherwise at the rounded angle.
        EXPECT_NEAR(std::fmod(kind.discs[0]->GetRotation(true), 360.0f), c.inPlace ? 0.0f : c.turnsTo, 1e-3f);
        // The running game is ended before the next case starts its own.
        manager->EndMinigame(GameResult::CANCEL);
        Step(0.1);
    }
}

TEST_F(ScheibenPuzzle, TheShortestTurnPassesThrough360)
{
    ScheibenPuzzleMinigame::Scheibe disc;
    disc.TurnTo(350.0f, 0.0f);
    // The plain difference is -340 degrees, the short way +20, so the target becomes 370 and half
    // the time gives 360.
    disc.TurnTo(10.0f, 1.0f);
    disc.Update(0.5f);
    EXPECT_NEAR(disc.rotation.GetValue(), 360.0f, 1e-3f) << "half way from 350 to 370, not back through 180";
    disc.TurnTo(190.0f, 1.0f);
    // From 360 down to 190 is 170 degrees, already the shorter way, so the target stays 190
    // without a turn added.
    EXPECT_NEAR(disc.rotation.to, 190.0f, 1e-3f);
}

TEST_F(ScheibenPuzzle, StartTurnsLieAwayFromUprightAndFixedDiscsStayUpright)
{
    ScheibenPuzzleMinigame& kind =
        PlayDiscs(L"S", Disc() + Disc() + Disc() + Disc(L"MOVEABLE=\"0\"") + Disc() + Disc() + Disc());
    // The start is repeated ten times, as a single one could fall within the range by luck.
    for (int run = 0; run < 10; ++run)
    {
        for (size_t at = 0; at < kind.discs.size(); ++at)
        {
            const float rotation = kind.discs[at]->GetRotation(true);
            // Index 3 is the disc with MOVEABLE="0" in the list above.
            if (at == 3)
            {
                EXPECT_EQ(rotation, 0.0f);
                EXPECT_TRUE(kind.discs[at]->inPlace);
                continue;
            }
            // At least a quarter turn from upright either way, far outside the 10 degrees in which
            // a release locks in.
            EXPECT_GE(rotation, 90.0f - 1e-3f);
            EXPECT_LE(rotation, 270.0f + 1e-3f);
            EXPECT_FALSE(kind.discs[at]->inPlace);
        }
        manager->EndMinigame(GameResult::CANCEL);
        Step(0.1);
        ASSERT_TRUE(manager->StartMinigame(L"S"));
    }
}

TEST_F(ScheibenPuzzle, ADiscWaitsForAnotherAndTheLastInPlaceWins)
{
    ScheibenPuzzleMinigame& kind = PlayDiscs(
        L"S", Disc(L"ID=\"1\" SOUND_AT_WIN=\"PLACED\"", L"<WAIT_FOR>\"|2|\"\"|99|\"</WAIT_FOR>") + Disc(L"ID=\"2\""),
        L"ALIGN_SPEED=\"0\"",
        L"<SOUND_TO_PLAY NAME=\"PLACED\"><SOUNDS>\"|CLICK|\"</SOUNDS></SOUND_TO_PLAY>"
        L"<USER_COUNTER NAME=\"LEFT\" SET_TEXT=\"1\"><WINDOWS>\"|VALUE|\"</WINDOWS></USER_COUNTER>");
    // Exactly upright, so only the wait for disc 2 can refuse it.
    ReleaseAt(kind, 0, 0.0f);
    EXPECT_FALSE(kind.discs[0]->inPlace) << "disc 2 is not in place yet; the id 99 names no disc";
    EXPECT_TRUE(Sounds().empty());
    ReleaseAt(kind, 1, 2.0f);
    EXPECT_TRUE(kind.discs[1]->inPlace);
    EXPECT_EQ(Get(L"S")->state, MinigameState::PLAYING);
    // 358 is 2 degrees from upright across the wrap, as near as the 2 at which disc 2 locked in.
    // With disc 2 in place, the same disc that was refused before now locks in and wins.
    ReleaseAt(kind, 0, 358.0f);
    EXPECT_TRUE(kind.discs[0]->inPlace);
    EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"CLICK"})) << "the place sound, and none per disc at the win";
    EXPECT_EQ(Get(L"S")->state, MinigameState::ENDED);
    EXPECT_EQ(Get(L"S")->result, GameResult::SUCCESS);
}

TEST_F(ScheibenPuzzle, TheTurnSoundWaitsItsTimeAndACursorOnTheCentreTurnsNothing)
{
    ScheibenPuzzleMinigame& kind =
        PlayDiscs(L"S", Disc(L"SOUND=\"TURN\" TIME_BETWEEN_SOUNDS=\"0.5\""), L"",
                  L"<SOUND_TO_PLAY NAME=\"TURN\"><SOUNDS>\"|RATCHET|\"</SOUNDS></SOUND_TO_PLAY>");
    kind.grabbedDisc = kind.discs[0];
    // Without drawn quads the turning centre is the origin: circle it for two seconds.
    for (int frame = 0; frame < 120; ++frame)
    {
        // 120 frames of 0.05 radians make 6 radians, just under one full circle, so the disc keeps
        // turning the whole time.
        const float angle = static_cast<float>(frame) * 0.05f;
        kind.Turn(cml::vector2f(100.0f * std::cos(angle), 100.0f * std::sin(angle)));
        Step(1.0 / 60.0);
    }
    const size_t played = Sounds().size();
    // Two seconds at half a second between sounds allow about four; the range leaves room for the
    // first sound and for frame timing.
    EXPECT_GE(played, 3u);
    EXPECT_LE(played, 5u) << "about twice a second";
    const float before = kind.discs[0]->GetRotation(false);
    // A cursor on the turning centre has no direction from it, so the angle must stay as it was
    // and must not become NaN.
    kind.Turn(cml::vector2f(0.0f, 0.0f));
    EXPECT_EQ(kind.discs[0]->GetRotation(false), before);
    EXPECT_TRUE(std::isfinite(kind.discs[0]->rotation.GetValue()));
    float direction = 7.0f;
    // The false return tells the caller that no angle could be worked out for a zero vector.
    EXPECT_FALSE(ScheibenPuzzleMinigame::Direction(cml::vector2f(0.0f, 0.0f), direction));
}

TEST_F(ScheibenPuzzle, APuzzleWithoutMoveableDiscsIsWonAtTheStartButDoesNotFinishThere)
{
    Load(GameOfType(L"SCHEIBENPUZZLE", L"S", L"", L"<GAME_PARAMS>" + Disc(L"MOVEABLE=\"0\"") + L"</GAME_PARAMS>"));
    // With no disc left to place, the result is already SUCCESS here, before the first step.
    // Success alone does not end the game: it goes on to PLAYING and stays there.
    ASSERT_TRUE(manager->StartMinigame(L"S"));
    EXPECT_EQ(Get(L"S")->result, GameResult::SUCCESS);
    Step(1.5);
    EXPECT_EQ(Get(L"S")->state, MinigameState::PLAYING);
}
