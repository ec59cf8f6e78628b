#include "ProgramDesktop.h"
#include "ProgramMinigameOffer.h"

#include "game/minigames/Minigamemanager.h"
#include "game/minigames/WimmelMinigame.h"
#include "game/misc/progress/Unlock.h"
#include "game/tutorial/TutorialManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
    // The shipped game with the desktop's mouse and keyboard and the study on offer (the unlock
    // the story sets): the clicks reach the minigame's windows under the minigame screen's root.
    class ProgramMinigame : public ProgramDesktop
    {
    protected:
        void BeforeGame() override
        {
            engine->SetDebugMode(debug);
            ProgramDesktop::BeforeGame();
        }

        void SetUp() override
        {
            ProgramDesktop::SetUp();
            if (HasFatalFailure())
                return;
            minigames = game->GetMinigameManager().get();
            ASSERT_NE(minigames, nullptr);
            ASSERT_TRUE(minigames->Get(L"WIMMEL_STUDY")) << "the shipped minigame file has the study";
            game->GetUnlockManager()->SetUnlocked(L"MG_WIMMEL_OFFER", true, false, false);
            ASSERT_FALSE(minigames->GetQueue().empty());
        }

        void TearDown() override
        {
            engine->SetDebugMode(false);
            ProgramDesktop::TearDown();
        }

        Minigames::WimmelMinigame* Study() const
        {
            return dynamic_cast<Minigames::WimmelMinigame*>(minigames->Get(L"WIMMEL_STUDY").get());
        }

        size_t Found() const
        {
            const auto& objects = Study()->objects;
            return size_t(std::count_if(objects.begin(), objects.end(), [](const auto& o) { return o->IsFound(); }));
        }

        bool debug = true;
        Minigames::Minigamemanager* minigames = nullptr;
    };

    class ProgramMinigameWithoutDebug : public ProgramMinigame
    {
    protected:
        ProgramMinigameWithoutDebug() { debug = false; }
    };

    // The shipped game as it stands after its start, nothing asked of its minigames yet.
    class ProgramMinigamesLater : public ProgramMinigameOffer
    {
    protected:
        // Each minigame made brings its own GUI system.
        size_t GuiSystems() const { return engine->GetAllGUISystems().size(); }
    };

    const wchar_t* const kObjects[] = {L"W_KEY",       L"W_QUILL",  L"W_WATCH",   L"W_TEACUP",
                                       L"W_MAGNIFIER", L"W_CANDLE", L"W_COMPASS", L"W_COIN"};

    std::wstring InPicture(const std::wstring& object)
    {
        return L"MG_GAME_ROOT|WIMMEL_GAME|" + object;
    }
}

// Return opens the study; the objects are found by the mouse, a right click takes a find back,
// and the last find wins the picture, ends it with its rewards and takes it off the offer.
TEST_F(ProgramMinigame, ReturnOpensTheStudyAndTheMouseFindsEveryObject)
{
    PressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_EQ(minigames->GetCurrent(), minigames->Get(L"WIMMEL_STUDY"));
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"MINIGAME"; }, 1.0));
    // The study's tutorial stands over the picture: its box skips it as a player would.
    Tutorial::TutorialManager* const tutorial = game->GetTutorialManager().get();
    for (int page = 0; page < 4 && tutorial->IsTutorialRunning(); ++page)
    {
        Pump(20);
        Press(L"TUT_BOX|TUT_SKIP");
    }
    ASSERT_FALSE(tutorial->IsTutorialRunning());
    Pump(40);
    ASSERT_EQ(Study()->state, Minigames::MinigameState::PLAYING);
    const std::shared_ptr<Engine::GUIWindow> count = Window(L"MG_GUI_ROOT|WIMMEL_GUI|W_COUNT_TEXT");
    ASSERT_TRUE(count);
    const std::wstring before = count->GetTextObject().GetStoredText();
    EXPECT_NE(before.find(L"8"), std::wstring::npos) << std::string(before.begin(), before.end());

    const uint64_t sparkled = minigames->GetPartikelManager().GetDrawnQuadCount();
    Press(InPicture(L"W_KEY"));
    // The emitters start at random moments within their first frames.
    for (int frame = 0; frame < 20 && minigames->GetPartikelManager().GetDrawnQuadCount() <= sparkled; ++frame)
        Pump(1);
    EXPECT_GT(minigames->GetPartikelManager().GetDrawnQuadCount(), sparkled) << "a find sparkles";
    Press(InPicture(L"W_TEACUP"));
    EXPECT_EQ(Found(), 2u);
    const std::wstring two = count->GetTextObject().GetStoredText();
    EXPECT_NE(two.find(L"6"), std::wstring::npos) << std::string(two.begin(), two.end());
    Press(InPicture(L"W_TEACUP"), SDL_BUTTON_RIGHT);
    EXPECT_EQ(Found(), 1u) << "the right click takes the teacup back";
    Press(InPicture(L"W_CAT"));
    EXPECT_EQ(Found(), 1u) << "the cat wakes but is no find";

    for (const wchar_t* object : kObjects)
        if (object != std::wstring(L"W_KEY"))
            Press(InPicture(object));
    EXPECT_EQ(Study()->result, Minigames::GameResult::SUCCESS);
    ASSERT_TRUE(StepUntil([this] { return !minigames->GetCurrent(); }, 6.0));
    EXPECT_TRUE(game->GetUnlockManager()->IsUnlocked(L"WIMMEL_STUDY_END"));
    EXPECT_TRUE(game->GetUnlockManager()->IsUnlocked(L"WIMMEL_STUDY_SUCCESS"));
    EXPECT_TRUE(StepUntil([this] { return ActiveMenu() != L"MINIGAME"; }, 2.0));
    PressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    EXPECT_FALSE(minigames->GetCurrent()) << "an ended minigame is offered no more";
}

TEST_F(ProgramMinigameWithoutDebug, ReturnOnTheMainMenuStartsNothing)
{
    PressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    Pump(10);
    EXPECT_FALSE(minigames->GetCurrent());
    EXPECT_NE(ActiveMenu(), L"MINIGAME");
}

// The main menu waits for no minigame: they are made once it rests, one a frame, and come out as
// the minigame files give them.
TEST_F(ProgramMinigamesLater, TheMinigamesAreMadeOneAFrameOnceTheMainMenuRests)
{
    const size_t atStart = GuiSystems();
    Pump(1);
    ASSERT_EQ(ActiveMenu(), L"HAUPTMENU");
    EXPECT_EQ(GuiSystems(), atStart) << "the first frame of the main menu is drawn before any minigame is made";
    size_t made = GuiSystems();
    for (int frame = 0; frame < 60; ++frame)
    {
        Pump(1);
        EXPECT_LE(GuiSystems(), made + 1) << "frame " << frame;
        made = GuiSystems();
    }
    const size_t shipped = game->GetMinigameManager()->GetAll().size();
    EXPECT_GE(shipped, 9u);
    EXPECT_EQ(GuiSystems(), atStart + shipped) << "every minigame was made while the menu rested";
}

// Asked for before it is made, the study opens through its key and plays as ever.
TEST_F(ProgramMinigamesLater, TheStudyAskedForBeforeItIsMadeOpensAndTheMouseFindsAnObject)
{
    const size_t atStart = GuiSystems();
    const auto* const study = Open<Minigames::WimmelMinigame>(L"WIMMEL_STUDY", L"MG_WIMMEL_OFFER");
    ASSERT_TRUE(study);
    EXPECT_EQ(GuiSystems(), atStart + minigames->GetAll().size()) << "Return made every minigame";
    Press(InPicture(L"W_KEY"));
    EXPECT_EQ(std::count_if(study->objects.begin(), study->objects.end(), [](const auto& o) { return o->IsFound(); }),
              1);
}
