#include "ProgramMinigameOffer.h"

#include "game/mahjongg/levels/BaseLevel.h"
#include "game/minigames/HuetchenMinigame.h"
#include "game/minigames/MahjonggMinigame.h"
#include "game/minigames/MemoryMinigame.h"
#include "game/misc/profile/Statistik.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "plugins/d3d9/D3D9Renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    // The memory cards, the cups and the small mahjong board played with the mouse through the
    // minigame screen, each the only minigame on offer.
    class ProgramMinigameCardsAndCups : public ProgramMinigameOffer
    {
    protected:
        // The window below the minigame's game window.
        static std::wstring In(const std::wstring& game, const std::wstring& window)
        {
            return L"MG_GAME_ROOT|" + game + L"|" + window;
        }

        // One frame drawn by the program's renderer and read back.
        Platform::Image Drawn()
        {
            engine->renderSignal.emit(engine->GetRenderTimer());
            auto* const renderer = dynamic_cast<D3D9::D3D9Renderer*>(engine->GetDisplay()->GetRenderer());
            EXPECT_NE(renderer, nullptr);
            return Platform::ReadBackBuffer(renderer->GetDevice());
        }

        // Pixels of a square around the point that differ between two pictures.
        static int Changed(const Platform::Image& a, const Platform::Image& b, const cml::vector2f& at)
        {
            int changed = 0;
            for (int y = int(at[1]) - 6; y <= int(at[1]) + 6; ++y)
                for (int x = int(at[0]) - 6; x <= int(at[0]) + 6; ++x)
                    changed += a.PixelARGB(x, y) != b.PixelARGB(x, y);
            return changed;
        }
    };
}

// Two clicks turn a pair of cards face up and take it; a card that does not belong turns back;
// the last pair wins.
TEST_F(ProgramMinigameCardsAndCups, TwoClicksOnAMemoryPairTakeItAndTheLastPairWins)
{
    auto* memory = Open<Minigames::MemoryMinigame>(L"MEMORY_LANTERNS", L"MG_MEMORY_OFFER");
    ASSERT_TRUE(memory);
    ASSERT_EQ(memory->cards.size(), 12u);
    // The cards lie on their places once they have turned face down.
    ASSERT_TRUE(StepUntil(
        [memory] {
            for (const auto& card : memory->cards)
                if (!card->window || card->window->IsBlending() || !card->window->GetDelayedRequests().empty())
                    return false;
            return true;
        },
        4.0));
    const auto& cards = memory->cards;
    // The first card and one that is not its partner: they turn back.
    Press(In(L"MEMORY_GAME", cards[0]->windowName));
    EXPECT_EQ(cards[0]->state, Minigames::MemoryMinigame::MemoryCard::FACE_UP);
    Press(In(L"MEMORY_GAME", cards[2]->windowName));
    EXPECT_EQ(cards[2]->state, Minigames::MemoryMinigame::MemoryCard::FACE_DOWN) << "no pair: it turns back later";
    ASSERT_TRUE(memory->pendingPair[0]);
    // Its partner: the pair is taken.
    Press(In(L"MEMORY_GAME", cards[0]->windowName));
    Press(In(L"MEMORY_GAME", cards[1]->windowName));
    EXPECT_EQ(cards[0]->state, Minigames::MemoryMinigame::MemoryCard::TAKEN);
    EXPECT_EQ(cards[1]->state, Minigames::MemoryMinigame::MemoryCard::TAKEN);
    const std::shared_ptr<Engine::GUIWindow> found = Window(L"MG_GUI_ROOT|MEMORY_GUI|MEMORY_FOUND_TEXT");
    ASSERT_TRUE(found);
    EXPECT_NE(found->GetTextObject().GetStoredText().find(L"1"), std::wstring::npos);
    for (size_t pair = 2; pair < cards.size(); pair += 2)
    {
        Press(In(L"MEMORY_GAME", cards[pair]->windowName));
        Press(In(L"MEMORY_GAME", cards[pair + 1]->windowName));
    }
    ExpectWonAndEnded(*memory, L"MEMORY_LANTERNS");
}

// Clicks while the cups mix do nothing; once they stand, the cup with the pearl wins the round,
// another one is a miss and the round is played again; three won rounds win the game.
TEST_F(ProgramMinigameCardsAndCups, ACupPickedAfterTheMixingIsJudged)
{
    auto* cups = Open<Minigames::HuetchenMinigame>(L"HUETCHEN_CUPS", L"MG_HUETCHEN_OFFER");
    ASSERT_TRUE(cups);
    ASSERT_EQ(cups->cards.size(), 3u);
    const auto choosing = [cups] { return cups->mixTimeLeft <= 0.0f && cups->stepTimeLeft <= 0.0f; };
    ASSERT_FALSE(choosing()) << "the first round mixes";
    Press(In(L"HUETCHEN_GAME", L"CUP_1"));
    EXPECT_EQ(cups->wins + cups->losses, 0u) << "a click while mixing is ignored";
    ASSERT_TRUE(StepUntil(choosing, 30.0));
    // Each cup is found where it stands now.
    Press(In(L"HUETCHEN_GAME", L"CUP_2"));
    EXPECT_EQ(cups->losses, 0u) << "a missed round is played again";
    EXPECT_EQ(cups->roundIndex, 0u);
    EXPECT_TRUE(cups->showGoalAgain);
    for (uint32_t round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(StepUntil(choosing, 40.0)) << "round " << round;
        Press(In(L"HUETCHEN_GAME", L"CUP_1"));
        EXPECT_EQ(cups->wins, round + 1);
    }
    // The game ends at the round start after the pause.
    ASSERT_TRUE(StepUntil([cups] { return cups->state != Minigames::MinigameState::PLAYING; }, 6.0));
    ExpectWonAndEnded(*cups, L"HUETCHEN_CUPS");
}

// The board takes the cursor through the hit test: two clicks at the tiles of the debug mode's
// test pair take the pair; pairs taken until the goals are met win the board.
TEST_F(ProgramMinigameCardsAndCups, TwoClicksAtTheTestPairTakeItAndMetGoalsWin)
{
    auto* board = Open<Minigames::MahjonggMinigame>(L"MAHJONGG_KNOT", L"MG_MAHJONGG_OFFER");
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->level) << "the knot is built with the game's tile sets";
    EXPECT_EQ(board->level->GetBoardWindow(), Window(In(L"MAHJONGG_GAME", L"BOARD")));
    const auto removed = [board] { return board->levelParams->statistik->GetValue(L"PAIRS_REMOVED"); };
    for (int pair = 0; pair < 18 && board->state == Minigames::MinigameState::PLAYING; ++pair)
    {
        cml::vector2f first;
        cml::vector2f second;
        // The pair is told once the board stands.
        ASSERT_TRUE(StepUntil([board] { return !board->testPairStale; }, 8.0)) << pair;
        ASSERT_TRUE(board->GetTestPair(first, second)) << pair;
        const double before = removed();
        const Platform::Image standing = pair == 0 ? Drawn() : Platform::Image();
        PressAt(first);
        PressAt(second);
        EXPECT_EQ(removed(), before + 1.0) << "pair " << pair << " taken by two clicks";
        if (pair == 0)
        {
            // Drawn on the software rasteriser, the knot's tiles stand in the board window where
            // the level has them: once the first pair has gone, what shows under it changes.
            const Engine::RECTANGLE<float> area = board->level->GetBoardWindow()->GetQuad().GetBoundingRect();
            EXPECT_TRUE(area.left <= first[0] && first[0] <= area.right && area.top <= first[1] &&
                        first[1] <= area.bottom)
                << "the tile lies in the board window";
            Step(40);
            const Platform::Image gone = Drawn();
            EXPECT_GT(Changed(standing, gone, first), 40) << "the first tile was drawn and is gone";
            EXPECT_GT(Changed(standing, gone, second), 40) << "the second tile was drawn and is gone";
            const cml::vector2f felt(area.left + 12.0f, (area.top + area.bottom) * 0.5f);
            EXPECT_EQ(Changed(standing, gone, felt), 0) << "the board's edge stays as it was";
        }
    }
    EXPECT_LT(removed(), 18.0) << "the goals were met with tiles left";
    ExpectWonAndEnded(*board, L"MAHJONGG_KNOT");
}
