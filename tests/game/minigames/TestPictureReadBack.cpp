#include "engine/gui/DrawFixture.h"

#include "MinigameFixture.h"

#include "game/minigames/PuzzleMinigame.h"
#include "game/minigames/ScheibenPuzzleMinigame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using GUITest::GUIDrawFixture;
using Minigames::PuzzleMinigame;
using Minigames::ScheibenPuzzleMinigame;

namespace
{
    // The jigsaw and the discs drawn by the GUI system through the Direct3D 9 renderer over the
    // software rasteriser and read back. The play field is framed: on the 160 x 120 display it
    // covers (40, 30) to (120, 90), so that a piece measured from the screen's corner would land
    // elsewhere.
    class PictureReadBack : public GUIDrawFixture
    {
    protected:
        void SetUp() override
        {
            GUIDrawFixture::SetUp();
            Minigames::ResetMinigameRandom();
            const std::wstring root = L"<WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0.25\" "
                                      L"T=\"0.25\" R=\"0.75\" B=\"0.75\"/></SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS>"
                                      L"<ANIM_GOAL NAME=\"DEFAULT\" SHAPE=\"P\"/></ANIM_GOALS></WINDOW_PARAMS>";
            gui->Load(MinigameTest::Parse(L"<GUI><WINDOW NAME=\"MG_GAME_ROOT\">" + root +
                                          L"</WINDOW><WINDOW NAME=\"MG_GUI_ROOT\">" + root + L"</WINDOW></GUI>"));
            manager = std::make_unique<Minigames::Minigamemanager>(gui.get(), menus, unlocks, tutorials, nullptr);
        }

        void TearDown() override
        {
            manager.reset();
            GUIDrawFixture::TearDown();
        }

        // The minigame of the kind with the parameters, on plain prefabs, playing.
        template <typename Kind>
        Kind& Play(const std::wstring& type, const std::wstring& params)
        {
            manager->Load(MinigameTest::Parse(
                L"<MINIGAMES><MINIGAME_OPTIONS GAME_ROOT_GUI=\"MG_GAME_ROOT\" GUI_ROOT_GUI=\"MG_GUI_ROOT\"/>"
                L"<MINIGAME NAME=\"M\" TYPE=\"" +
                type + L"\" GAME_WINDOW=\"GAME\" GUI_WINDOW=\"OVERLAY\" START_TIMER=\"0\"><GAME_PARAMS " + params +
                L"</GAME_PARAMS></MINIGAME></MINIGAMES>"));
            const std::shared_ptr<Minigames::Minigame> minigame = manager->Get(L"M");
            minigame->guiSystem->Load(MinigameTest::Parse(L"<GUI><PREFAB>" + MinigameTest::Window(L"GAME") +
                                                          MinigameTest::Window(L"OVERLAY") + L"</PREFAB></GUI>"));
            EXPECT_TRUE(manager->StartMinigame(L"M"));
            Step();
            auto* kind = dynamic_cast<Kind*>(minigame.get());
            EXPECT_TRUE(kind);
            return *kind;
        }

        void Step()
        {
            time.delta = time.delta_unpaused = 0.02;
            manager->Update(time);
            gui->Update(time);
        }

        std::shared_ptr<Engine::Animation2D> Flat(std::shared_ptr<Engine::Texture2D> texture = nullptr)
        {
            return std::make_shared<Engine::Animation2D>(
                L"flat", texture ? texture : renderer->GetSprite()->GetWhiteTexture(), nullptr);
        }

        uint32_t At(const Platform::Image& frame, int x, int y) const { return frame.PixelARGB(x, y); }

        std::shared_ptr<MinigameTest::RecordingMenus> menus = std::make_shared<MinigameTest::RecordingMenus>();
        std::shared_ptr<Misc::UnlockManager> unlocks = std::make_shared<Misc::UnlockManager>(true);
        std::shared_ptr<MinigameTest::RecordingTutorials> tutorials =
            std::make_shared<MinigameTest::RecordingTutorials>();
        std::unique_ptr<Minigames::Minigamemanager> manager;
        Engine::TimeMeasure time{0.0, 0.0};
    };

    std::wstring ReadBackTeilXml(int id, const std::wstring& start, const std::wstring& attributes = L"")
    {
        return L"<PUZZLE_TEIL ID=\"" + std::to_wstring(id) + L"\" " + attributes + L"><START_POS " + start +
               L"/><END_POS L=\"0.625\" T=\"0.625\" R=\"0.875\" B=\"0.875\"/></PUZZLE_TEIL>";
    }
}

// Grabbed off its middle and dragged, the piece keeps the grabbed point under the cursor in the
// framed field, and released over its place it snaps in there in its end colour.
TEST_F(PictureReadBack, AJigsawPieceFollowsTheCursorInAFramedFieldAndSnapsWhereReleased)
{
    PuzzleMinigame& jigsaw = Play<PuzzleMinigame>(
        L"PUZZLE", L"MIN_DISTANCE=\"4\" ALIGN_SPEED=\"0\" ALIGN_ROTATION_SPEED=\"0\">" +
                       ReadBackTeilXml(1, L"L=\"0\" T=\"0\" R=\"0.25\" B=\"0.25\"",
                                       L"START_COLOR=\"FFFF0000\" END_COLOR=\"FF00FF00\" PIXEL_SELECT=\"0\""));
    ASSERT_EQ(jigsaw.pieces.size(), 1u);
    jigsaw.pieces[0]->animation = Flat();
    Platform::Image frame = Frame();
    EXPECT_PRED2(Near, At(frame, 50, 37), GUITest::kRed)
        << "the piece lies at the field's corner, (40, 30) to (60, 45)";
    EXPECT_PRED2(Near, At(frame, 30, 20), GUITest::kBlack);

    jigsaw.PickUp(cml::vector2f(52.0f, 40.0f));
    ASSERT_TRUE(jigsaw.grabbedPiece);
    jigsaw.Drag(cml::vector2f(102.0f, 77.0f));
    Step();
    frame = Frame();
    EXPECT_PRED2(Near, At(frame, 100, 75), GUITest::kRed) << "the grabbed point came along under the cursor";
    EXPECT_PRED2(Near, At(frame, 50, 37), GUITest::kBlack);
    EXPECT_PRED2(Near, At(frame, 113, 86), GUITest::kBlack) << "the piece is no larger for the move";

    jigsaw.Drop();
    Step();
    EXPECT_TRUE(jigsaw.pieces[0]->inPlace);
    frame = Frame();
    EXPECT_PRED2(Near, At(frame, 100, 75), GUITest::kGreen) << "in place in its end colour";
}

// A press on a transparent texel of the top piece takes the piece below, a press on an opaque
// one the top piece; a piece without a picture is neither drawn nor taken.
TEST_F(PictureReadBack, APixelExactPressTakesThePieceWhoseTexelShowsAndNoneWithoutAPicture)
{
    PuzzleMinigame& jigsaw = Play<PuzzleMinigame>(
        L"PUZZLE", L">" + ReadBackTeilXml(1, L"L=\"0\" T=\"0\" R=\"0.5\" B=\"0.5\"", L"START_COLOR=\"FFFF0000\"") +
                       ReadBackTeilXml(2, L"L=\"0\" T=\"0\" R=\"0.5\" B=\"0.5\"", L"START_COLOR=\"FF00FF00\"") +
                       ReadBackTeilXml(3, L"L=\"0.5\" T=\"0.5\" R=\"1\" B=\"1\"", L"START_COLOR=\"FF0000FF\""));
    ASSERT_EQ(jigsaw.pieces.size(), 3u);
    jigsaw.pieces[0]->animation = Flat();
    // The top piece is opaque on its left half only.
    jigsaw.pieces[1]->animation = Flat(HalfTexture());
    jigsaw.pieces[2]->animation.reset();
    const auto below = jigsaw.pieces[0];
    const auto top = jigsaw.pieces[1];
    const Platform::Image frame = Frame();
    EXPECT_PRED2(Near, At(frame, 45, 40), GUITest::kGreen);
    EXPECT_PRED2(Near, At(frame, 75, 40), GUITest::kRed) << "the piece below shows through";
    EXPECT_PRED2(Near, At(frame, 100, 75), GUITest::kBlack) << "no picture, nothing drawn";

    struct Case
    {
        float x;
        float y;
        std::shared_ptr<PuzzleMinigame::PuzzleTeil> taken;
    };
    // A piece taken stays on top of the others once let go: the top piece is pressed first.
    for (const Case& c : {Case{45.0f, 40.0f, top}, Case{75.0f, 40.0f, below}, Case{100.0f, 75.0f, nullptr}})
    {
        SCOPED_TRACE(c.x);
        jigsaw.PickUp(cml::vector2f(c.x, c.y));
        EXPECT_EQ(jigsaw.grabbedPiece, c.taken);
        jigsaw.Drop();
    }
}

// A disc turned half round shows its opaque half on the other side of its turning centre: about
// its middle it stays in place, about its top left corner it swings up and to the left.
TEST_F(PictureReadBack, ADiscTurnsAboutItsRelativeCentre)
{
    ScheibenPuzzleMinigame& discs = Play<ScheibenPuzzleMinigame>(
        L"SCHEIBENPUZZLE", L"><SCHEIBE><POSITION L=\"0\" T=\"0\" R=\"0.5\" B=\"0.5\"/></SCHEIBE>");
    ASSERT_EQ(discs.discs.size(), 1u);
    const auto& disc = discs.discs[0];
    // Opaque white on the left half of the disc's rectangle, (40, 30) to (60, 60).
    disc->animation = Flat(HalfTexture());
    struct Case
    {
        float centreX;
        float centreY;
        float rotation;
        std::vector<std::pair<int, int>> white;
        std::vector<std::pair<int, int>> black;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.0f, {{45, 45}}, {{75, 45}, {30, 15}}},
        {0.5f, 0.5f, 180.0f, {{75, 45}}, {{45, 45}, {30, 15}}},
        {0.0f, 0.0f, 180.0f, {{30, 15}}, {{45, 45}, {75, 45}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        disc->centreRel = cml::vector2f(c.centreX, c.centreY);
        disc->TurnTo(c.rotation, 0.0f);
        gui->Update(time);
        const Platform::Image frame = Frame();
        for (const auto& [x, y] : c.white)
            EXPECT_PRED2(Near, At(frame, x, y), 0xFFFFFFFFu) << x << ' ' << y;
        for (const auto& [x, y] : c.black)
            EXPECT_PRED2(Near, At(frame, x, y), GUITest::kBlack) << x << ' ' << y;
    }
}
