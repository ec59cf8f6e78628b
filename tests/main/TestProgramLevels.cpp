#include "ProgramPlayer.h"

#include "game/app/TutorialsAside.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/DragonLevel.h"
#include "game/mahjongg/levels/Level.h"

#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

#include <algorithm>
#include <iostream>

namespace
{
    class ShippedLevels : public ProgramPlayer
    {
    protected:
        // A new player, the tutorial's strips set aside, goes from the main menu to free play.
        void OpenFreePlay()
        {
            game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Player"));
            MahjonggTest::SetTutorialsAside(*game);
            Step(30);
            Click(L"START_PANEL|PLAY");
            StepUntil([this] { return ActiveMenu() == L"FREIESSPIEL"; }, 1.0);
            Step(30);
        }

        // The larger of the shares of the board window's width and height that the tiles cover.
        // A dragon level keeps the top fifth and the bottom twentieth of its window for the
        // dragon: its height is measured against the rest.
        double BoardShare() const
        {
            float heightUsed = 1.0f;
            const std::vector<Mahjongg::Stein*>* tiles = nullptr;
            Mahjongg::SteinDrawer* drawer = nullptr;
            if (const auto* normal = dynamic_cast<const Mahjongg::Level*>(Level()))
            {
                tiles = &normal->GetTiles();
                drawer = normal->GetDrawer().get();
            }
            else if (const auto* dragon = dynamic_cast<const Mahjongg::DragonLevel*>(Level()))
            {
                tiles = &dragon->GetTiles();
                drawer = dragon->GetDrawer().get();
                heightUsed = 0.75f;
            }
            if (!tiles || !drawer)
                return 0.0;
            Level()->GetCamera()->FitUnlessHeld();
            drawer->Rebuild();
            Engine::RECTANGLE<float> covered(1e9f, 1e9f, -1e9f, -1e9f);
            for (const Mahjongg::Stein* tile : *tiles)
            {
                const Engine::RECTANGLE<float> face = tile->screenQuad.GetBoundingRect();
                covered = Engine::RECTANGLE<float>(std::min(covered.left, face.left), std::min(covered.top, face.top),
                                                   std::max(covered.right, face.right),
                                                   std::max(covered.bottom, face.bottom));
            }
            const Engine::RECTANGLE<float> area = Window(L"DRAW_LEVEL")->GetQuad().GetBoundingRect();
            return std::max((covered.right - covered.left) / (area.right - area.left),
                            (covered.bottom - covered.top) / ((area.bottom - area.top) * heightUsed));
        }
    };
}

// Every normal and dragon level of free play is won at a human pace: a pair every two seconds
// of game time, clicked where the level shows it; with no pair the player mixes a normal board
// and waits for the dragon's next tile.
TEST_F(ShippedLevels, EveryNormalAndDragonLevelIsWonAtAHumanPace)
{
    OpenFreePlay();
    ASSERT_EQ(ActiveMenu(), L"FREIESSPIEL");
    std::vector<std::wstring> names;
    size_t dragons = 0;
    for (const auto& level : FreeLevels())
        if (level->GetParams().type != Mahjongg::LevelType::PHARAO)
        {
            names.push_back(level->GetName());
            dragons += level->GetParams().type == Mahjongg::LevelType::DRAGON ? 1 : 0;
        }
    ASSERT_GE(names.size(), 9u);
    ASSERT_GE(dragons, 2u);
    for (const std::wstring& name : names)
    {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        StartLevel(name);
        ASSERT_TRUE(Level());
        ASSERT_TRUE(StepUntil([this] { return Level()->IsStarted(); }, 20.0));
        Step(40);
        // At its start the board fills its area at 1024 x 768, across or from top to bottom.
        const double share = BoardShare();
        EXPECT_GE(share, 0.85);
        int moves = 0;
        for (; moves < 600 && Level() && !Level()->IsFinished(); ++moves)
            PlayOneMove();
        ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"AUSWERTUNG"; }, 3.0)) << Where();
        float played = 0.0f;
        game->GetRunningLevel()->GetPlayedTime(played);
        std::cout << std::string(name.begin(), name.end()) << ": stars " << game->GetLastStars() << " after " << played
                  << " s of play, " << moves << " moves; the board covers " << int(share * 100.0 + 0.5)
                  << " % of its area\n";
        // Every level gives its first star for the win.
        EXPECT_NE(game->GetLastStars() & 1, 0) << "won";
        Step(30);
        Click(L"AUSWERTUNG_PANEL|AUSWERTUNG_CONTINUE");
        ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"FREIESSPIEL"; }, 1.0));
        Step(30);
    }
}

// Every pharaoh level of free play is won against the pharaoh by a player who takes the pair
// that scores most on each turn, at the same pace.
TEST_F(ShippedLevels, EveryPharaohLevelIsWonByThePairsThatScoreMost)
{
    OpenFreePlay();
    ASSERT_EQ(ActiveMenu(), L"FREIESSPIEL");
    std::vector<std::wstring> names;
    for (const auto& level : FreeLevels())
        if (level->GetParams().type == Mahjongg::LevelType::PHARAO)
            names.push_back(level->GetName());
    ASSERT_GE(names.size(), 2u);
    for (const std::wstring& name : names)
    {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        StartLevel(name);
        ASSERT_TRUE(Level());
        ASSERT_TRUE(StepUntil([this] { return Level()->IsStarted(); }, 20.0));
        int actions = 0;
        for (; actions < 1500 && Level() && !Level()->IsFinished(); ++actions)
        {
            auto* const pharao = dynamic_cast<Mahjongg::PharaoLevel*>(Level());
            ASSERT_TRUE(pharao);
            if (pharao->IsPharaoPending() || pharao->IsTurnWait() || pharao->GetMixWait() > 0.0f)
                Step(10);
            else
                PlayOnePharaoTurn();
        }
        ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"AUSWERTUNG"; }, 5.0)) << Where();
        float played = 0.0f;
        game->GetRunningLevel()->GetPlayedTime(played);
        std::cout << std::string(name.begin(), name.end()) << ": stars " << game->GetLastStars() << " after " << played
                  << " s of play, " << actions << " actions, "
                  << game->GetRunningLevel()->GetStatistik()->GetValue(L"POINTS") << " points\n";
        EXPECT_NE(game->GetLastStars() & 1, 0) << "won";
        Step(30);
        Click(L"AUSWERTUNG_PANEL|AUSWERTUNG_CONTINUE");
        ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"FREIESSPIEL"; }, 1.0));
        Step(30);
    }
}
