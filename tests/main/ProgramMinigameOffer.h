#pragma once

#include "ProgramDesktop.h"

#include "game/minigames/Minigamemanager.h"
#include "game/misc/progress/Unlock.h"
#include "game/tutorial/TutorialManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// The shipped game with the desktop's mouse and one minigame on offer: Return opens it, and the
// mouse plays it through the minigame screen.
class ProgramMinigameOffer : public ProgramDesktop
{
protected:
    void BeforeGame() override
    {
        engine->SetDebugMode(true);
        ProgramDesktop::BeforeGame();
    }

    void TearDown() override
    {
        engine->SetDebugMode(false);
        ProgramDesktop::TearDown();
    }

    // The minigame offered, opened by Return, its tutorial closed by its own button; it plays.
    // Nothing asks for the minigames before Return: the key makes them as it opens the first.
    template <typename Kind>
    Kind* Open(const std::wstring& name, const std::wstring& offer)
    {
        game->GetUnlockManager()->SetUnlocked(offer, true, false, false);
        PressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        minigames = game->GetMinigameManager().get();
        EXPECT_TRUE(minigames);
        if (!minigames)
            return nullptr;
        EXPECT_EQ(minigames->GetCurrent(), minigames->Get(name)) << "the only minigame on offer starts";
        EXPECT_TRUE(StepUntil([this] { return ActiveMenu() == L"MINIGAME"; }, 1.0));
        Tutorial::TutorialManager* const tutorial = game->GetTutorialManager().get();
        for (int page = 0; page < 4 && tutorial->IsTutorialRunning(); ++page)
        {
            Pump(20);
            Press(L"TUT_BOX|TUT_SKIP");
        }
        EXPECT_FALSE(tutorial->IsTutorialRunning());
        Pump(40);
        auto* kind = dynamic_cast<Kind*>(minigames->Get(name).get());
        EXPECT_TRUE(kind);
        if (kind)
        {
            EXPECT_EQ(kind->state, Minigames::MinigameState::PLAYING);
        }
        return kind;
    }

    // The mouse moved to the point (with whatever button is held).
    void MoveTo(const cml::vector2f& at)
    {
        ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(std::lround(at[0])), int(std::lround(at[1]))));
        Pump(1);
    }

    void Button(Uint32 type, const cml::vector2f& at)
    {
        ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, type, SDL_BUTTON_LEFT, 1, int(std::lround(at[0])),
                                                      int(std::lround(at[1]))));
        Pump(1);
    }

    // The minigame won, ended with its rewards, and the main menu back.
    void ExpectWonAndEnded(const Minigames::Minigame& minigame, const std::wstring& name)
    {
        EXPECT_EQ(minigame.result, Minigames::GameResult::SUCCESS);
        ASSERT_TRUE(StepUntil([this] { return !minigames->GetCurrent(); }, 6.0));
        EXPECT_TRUE(game->GetUnlockManager()->IsUnlocked(name + L"_SUCCESS"));
        EXPECT_TRUE(StepUntil([this] { return ActiveMenu() != L"MINIGAME"; }, 2.0));
    }

    Minigames::Minigamemanager* minigames = nullptr;
};
