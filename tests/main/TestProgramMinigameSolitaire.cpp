#include "ProgramMinigameOffer.h"

#include "game/minigames/SolitaireMinigame.h"
#include "game/solitaire/game/Drawer.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
    // The short card game played with the mouse through the minigame screen, the only minigame on
    // offer.
    class ProgramMinigameSolitaire : public ProgramMinigameOffer
    {
    protected:
        // A card the card game would let the player drag onto another pile, with its target.
        static const Solitaire::Zug* StackMove(const Solitaire::Kartenmanager& table)
        {
            const auto move = std::find_if(table.zuege.begin(), table.zuege.end(), [](const Solitaire::Zug& zug) {
                return zug.isMove && zug.karte && zug.zielStapel;
            });
            return move == table.zuege.end() ? nullptr : &*move;
        }
    };
}

// A card is taken by the mouse: pressed on its column, dragged and released on the waste, through
// the cursor and the GUI system's hit test; the give-up button then ends the game with CANCEL and
// the main menu comes back.
TEST_F(ProgramMinigameSolitaire, ACardIsDraggedOntoThePileThatTakesItAndGivingUpCancels)
{
    auto* cards = Open<Minigames::SolitaireMinigame>(L"SOLITAIRE_SHORT", L"MG_SOLITAIRE_SHORT_OFFER");
    ASSERT_TRUE(cards && cards->cardManager);
    EXPECT_EQ(cards->drawer->GetWindow(), Window(L"MG_GAME_ROOT|SOLITAIRE_GAME|TABLE"));
    Solitaire::Kartenmanager& table = *cards->cardManager;
    EXPECT_GT(table.karten.size(), 0u);
    // The stock turns cards until one of the columns fits.
    const Solitaire::Zug* move = StackMove(table);
    for (int click = 0; click < 17 && !move; ++click)
    {
        cml::vector2f stock;
        cml::vector2f same;
        ASSERT_TRUE(table.GetTestMovePoints(stock, same)) << "the stock is the move";
        PressAt(stock);
        Pump(30);
        move = StackMove(table);
    }
    ASSERT_TRUE(move) << "no card of the columns fits in this deal";
    const std::shared_ptr<Solitaire::Karte> card = move->karte;
    const std::shared_ptr<Solitaire::Kartenstapel> target = move->zielStapel;
    cml::vector2f from;
    cml::vector2f to;
    ASSERT_TRUE(table.GetTestMovePoints(from, to));
    ASSERT_EQ(table.zuege.front().karte, card) << "the stack move is the best one";
    MoveTo(from);
    Button(SDL_MOUSEBUTTONDOWN, from);
    EXPECT_EQ(table.dragKarte, card) << "the press took the card";
    for (int i = 1; i <= 6; ++i)
        MoveTo(from + (to - from) * (float(i) / 6.0f));
    Button(SDL_MOUSEBUTTONUP, to);
    Pump(30);
    EXPECT_EQ(card->GetStapel(), target) << "the release laid it on the pile";
    EXPECT_EQ(cards->state, Minigames::MinigameState::PLAYING);

    Press(L"MG_BAR|MG_GIVE_UP");
    EXPECT_EQ(cards->result, Minigames::GameResult::CANCEL);
    ASSERT_TRUE(StepUntil([this] { return !minigames->GetCurrent(); }, 6.0));
    EXPECT_EQ(cards->cardManager.get(), &table) << "the card game stays until the next start";
    EXPECT_TRUE(StepUntil([this] { return ActiveMenu() != L"MINIGAME"; }, 2.0));
    EXPECT_TRUE(game->GetUnlockManager()->IsUnlocked(L"SOLITAIRE_SHORT_CANCEL"));
}
