#include "ProgramWalker.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/controls/GUIToolTip.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/display/Display.h"
#include "engine/render/texture/Texture2D.h"
#include "game/app/TutorialsAside.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/select/Stones.h"
#include "game/minigames/Minigamemanager.h"
#include "game/misc/progress/Map.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The level pictures the game draws off screen: the free-play chooser's, the cache they share with
// the chapter map's tooltips, and the view-turn buttons of the level screen.
class ProgramLevelPictures : public ProgramWalker
{
protected:
    std::shared_ptr<Engine::GUIChoosePanel> Chooser() const
    {
        return std::dynamic_pointer_cast<Engine::GUIChoosePanel>(Window(L"LEVEL_CHOOSE_PANEL|LEVEL_CHOOSER"));
    }

    std::shared_ptr<Engine::GUIWindow> Shown() const
    {
        std::shared_ptr<Engine::GUIWindow> shown;
        if (const auto chooser = Chooser())
            chooser->GetCurrentWindow(shown);
        return shown;
    }

    static const std::shared_ptr<Engine::Animation2D>& Picture(Engine::GUIWindow& window)
    {
        return window.GetCurrentState().GetTextures(Engine::GUITextureState::BACKGROUND).GetAnimation(0);
    }

    static std::wstring Style(Engine::GUIWindow& window) { return window.GetTextObject().GetNormalStyle().GetName(); }

    std::vector<std::shared_ptr<Engine::Texture2D>> Cached() const
    {
        std::vector<std::shared_ptr<Engine::Texture2D>> pictures;
        for (const auto& preview : game->GetLevelPreviewCache())
            pictures.push_back(preview.picture);
        return pictures;
    }

    // The picture's texels, and how green its pixels are on average: green over the mean of the
    // other two channels, whatever their order.
    static double Greenness(Engine::Texture2D& picture)
    {
        std::shared_ptr<Engine::FileBuffer> texels;
        EXPECT_TRUE(picture.GetTexels(texels, picture.GetImageRect()) && texels);
        if (!texels)
            return 0.0;
        double sum = 0.0;
        size_t counted = 0;
        for (uint32_t at = 0; at + 4 <= texels->GetSize(); at += 4)
        {
            const uint8_t* const texel = texels->GetData() + at;
            if (texel[3] == 0)
                continue;
            sum += texel[1] - (texel[0] + texel[2]) / 2.0;
            ++counted;
        }
        return counted ? sum / double(counted) : 0.0;
    }

    void OpenFreePlay()
    {
        Press(L"START_PANEL|PLAY");
        ASSERT_TRUE(PumpUntilMenu(L"FREIESSPIEL", 1.0)) << Menu();
        Pump(40);
    }
};

// Free play shows the chosen level's board behind its name in the active lettering; a step of the
// chooser draws the next one, the one before keeps its picture in the other lettering, and at rest
// nothing is drawn again.
TEST_F(ProgramLevelPictures, TheChosenLevelShowsItsBoardAndARestingChooserDrawsNothing)
{
    OpenFreePlay();
    if (HasFatalFailure())
        return;
    const std::shared_ptr<Engine::GUIWindow> first = Shown();
    ASSERT_TRUE(first);
    ASSERT_TRUE(game->GetChosenFreeLevel());
    EXPECT_EQ(first->GetName(), game->GetChosenFreeLevel()->GetName());
    ASSERT_TRUE(Picture(*first));
    EXPECT_EQ(Style(*first), L"LEVEL_A_NORMAL");
    ASSERT_EQ(Cached().size(), 1u);
    EXPECT_EQ(game->GetLevelPreviewCache()[0].key,
              game->GetChosenFreeLevel()->GetPreviewFileName(game->GetStonesManager()->GetValueName()));

    Press(L"LEVEL_CHOOSE_PANEL|LEVEL_CHOOSER|NEXT");
    Pump(30);
    const std::shared_ptr<Engine::GUIWindow> second = Shown();
    ASSERT_TRUE(second && second != first);
    EXPECT_EQ(second->GetName(), game->GetChosenFreeLevel()->GetName());
    ASSERT_TRUE(Picture(*second));
    EXPECT_EQ(Style(*second), L"LEVEL_A_NORMAL");
    EXPECT_EQ(Style(*first), L"LEVEL_I_NORMAL");
    EXPECT_TRUE(Picture(*first)) << "an entry keeps the picture it had";
    ASSERT_EQ(Cached().size(), 2u);

    const auto before = Cached();
    const std::shared_ptr<Engine::Animation2D> shown = Picture(*second);
    Pump(40);
    EXPECT_EQ(Cached(), before) << "nothing is drawn again at rest";
    EXPECT_EQ(Picture(*second), shown);
}

// The cache keeps the five pictures drawn last: a sixth level's picture pushes the oldest out, and
// a picture shown from the cache does not become newer. The same level with another tile set is
// a picture of its own, drawn with that set (its tiles are greener), and the player's own tile set
// is current again afterwards.
TEST_F(ProgramLevelPictures, FivePicturesAreKeptAndANamedTileSetIsDrawnAndGivenBack)
{
    OpenFreePlay();
    if (HasFatalFailure())
        return;
    const std::vector<std::shared_ptr<Mahjongg::MahjonggLevelCategories>> levels = game->GetChooserEntries();
    ASSERT_GE(levels.size(), 6u);
    // A display-mode change empties the cache; nothing is pumped, so the chooser draws nothing.
    game->onDisplayModeChanged(engine->GetDisplay()->GetCurrentMode());
    ASSERT_TRUE(game->GetLevelPreviewCache().empty());

    const auto show = [this](Mahjongg::MahjonggLevelCategories& level, const std::wstring& stones = L"") {
        std::shared_ptr<Engine::Animation2D> picture;
        game->showLevelPreview(picture, &level, stones);
        EXPECT_TRUE(picture);
    };
    for (size_t n = 0; n < 5; ++n)
        show(*levels[n]);
    const std::shared_ptr<Engine::Texture2D> oldest = Cached().back();
    show(*levels[0]);
    EXPECT_EQ(Cached().size(), 5u);
    EXPECT_EQ(Cached().back(), oldest) << "a hit is neither drawn again nor made newer";
    show(*levels[5]);
    const auto kept = Cached();
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(std::find(kept.begin(), kept.end(), oldest), kept.end());
    show(*levels[0]);
    EXPECT_NE(Cached().front(), oldest) << "the first level was drawn again";

    // The same level in both tile sets: two pictures, the jade one greener.
    Mahjongg::StonesManager& stones = *game->GetStonesManager();
    ASSERT_EQ(stones.GetValueName(), L"CLASSIC");
    std::vector<std::wstring> current;
    struct Recorder : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onChanged(std::shared_ptr<Mahjongg::Stones> now, std::shared_ptr<Mahjongg::Stones>)
        {
            names->push_back(now ? now->GetName() : L"");
            return 0;
        }
        std::vector<std::wstring>* names = nullptr;
    } recorder;
    recorder.names = &current;
    stones.ValueChanged.connect(&recorder, &Recorder::onChanged, 0);
    show(*levels[1], L"JADE");
    stones.ValueChanged.disconnect(&recorder);
    const std::shared_ptr<Engine::Texture2D> jade = Cached().front();
    EXPECT_EQ(current, (std::vector<std::wstring>{L"JADE", L"CLASSIC"}));
    EXPECT_EQ(stones.GetValueName(), L"CLASSIC");
    EXPECT_EQ(game->GetProfilManager()->GetActiveProfil()->GetValue(stones.GetKey()), L"CLASSIC");
    show(*levels[1]);
    const std::shared_ptr<Engine::Texture2D> classic = Cached().front();
    ASSERT_NE(jade, classic);
    EXPECT_GT(Greenness(*jade), Greenness(*classic) + 1.0);
}

// A new display mode drops every picture; the chooser on screen shows its level's picture again
// with the next frame, drawn anew.
TEST_F(ProgramLevelPictures, ADisplayModeChangeDrawsTheChoosersPictureAgain)
{
    OpenFreePlay();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Cached().size(), 1u);
    const std::shared_ptr<Engine::Texture2D> before = Cached()[0];
    const std::shared_ptr<Engine::Animation2D> shownBefore = Picture(*Shown());
    engine->GetDisplay()->modeChangedSignal.emit(engine->GetDisplay()->GetCurrentMode());
    EXPECT_TRUE(game->GetLevelPreviewCache().empty());
    EXPECT_TRUE(game->ArePreviewsDirty());
    Pump(1);
    EXPECT_FALSE(game->ArePreviewsDirty());
    ASSERT_EQ(Cached().size(), 1u);
    EXPECT_NE(Cached()[0], before);
    ASSERT_TRUE(Picture(*Shown()));
    EXPECT_NE(Picture(*Shown()), shownBefore);
}

// A finished level's lantern shows its name and picture in its tooltip, drawn with the level's own
// tile set; a lantern not yet finished shows none.
TEST_F(ProgramLevelPictures, AFinishedLanternShowsItsLevelsPictureInItsTooltip)
{
    MahjonggTest::SetStoriesAside(*game);
    const std::shared_ptr<Misc::MapItem<6>> first = game->GetMap()->Get(L"K1_L1");
    ASSERT_TRUE(first);
    first->ChangeUnlock(3);
    Pump(10);
    ASSERT_GT(first->GetState(), 2u);
    Press(L"STORY_PANEL|MAIN_STORY");
    // The first level's star offers its minigame on the way to the map; it is skipped.
    if (!PumpUntilMenu(L"SPIELAUSWAHL", 1.0) && ActiveMenu() == L"MINIGAME")
    {
        Pump(20);
        game->GetMinigameManager()->EndMinigame(Minigames::GameResult::SKIP);
    }
    ASSERT_TRUE(PumpUntilMenu(L"SPIELAUSWAHL", 2.0)) << Menu();
    Pump(40);

    const auto hover = [this](const std::wstring& path) {
        const cml::vector2f at = Window(path)->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
        ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(at[0]), int(at[1])));
        Pump(30);
    };
    hover(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_1");
    Engine::GUIToolTippParam* const tip =
        Window(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_1")->GetToolTipParam(Mahjongg::StoryMahjonggGame::kMapToolTipId);
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->enable);
    ASSERT_TRUE(tip->GetAnimation());
    std::wstring text;
    tip->GetText(text);
    EXPECT_NE(text.find(L"("), std::wstring::npos) << "the level's and the chapter's names";
    ASSERT_FALSE(game->GetLevelPreviewCache().empty());
    EXPECT_EQ(game->GetStonesManager()->GetValueName(), L"CLASSIC") << "the player's tile set stays";
    const auto tooltip = std::dynamic_pointer_cast<Engine::GUIToolTip>(Window(L"START_TOOLTIP"));
    ASSERT_TRUE(tooltip);
    // The tooltip shows a picture made over the cached one, named by its key.
    ASSERT_TRUE(Picture(*tooltip));
    EXPECT_EQ(Picture(*tooltip)->GetName(), game->GetLevelPreviewCache().front().key);

    hover(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_2");
    Engine::GUIToolTippParam* const locked =
        Window(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_2")->GetToolTipParam(Mahjongg::StoryMahjonggGame::kMapToolTipId);
    ASSERT_TRUE(locked);
    EXPECT_FALSE(locked->enable);
    EXPECT_FALSE(locked->GetAnimation());
}

// The level screen's view-turn buttons: two clicks on the turn to the right make a quarter turn, one
// to the left takes an eighth back.
TEST_F(ProgramLevelPictures, TheViewTurnButtonsTurnTheBoardByEighths)
{
    PlayFreeLevel();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Level());
    const auto cameras = Level()->GetCameras();
    ASSERT_FALSE(cameras.empty());
    Mahjongg::CameraGUISlot::Vector start;
    cameras.front()->GetShiftDirection(start, true);
    const float from = std::atan2(start[1], start[0]);
    const auto turnedBy = [&cameras, from] {
        Mahjongg::CameraGUISlot::Vector now;
        cameras.front()->GetShiftDirection(now, true);
        float degrees = (std::atan2(now[1], now[0]) - from) * 180.0f / 3.14159265f;
        while (degrees < -180.0f)
            degrees += 360.0f;
        while (degrees > 180.0f)
            degrees -= 360.0f;
        return degrees;
    };
    Press(L"VIEW_TURN_PANEL|CHANGE_VIEW");
    Press(L"VIEW_TURN_PANEL|CHANGE_VIEW");
    EXPECT_NEAR(turnedBy(), 90.0f, 0.5f);
    Press(L"VIEW_TURN_PANEL|CHANGE_VIEW_CCW");
    EXPECT_NEAR(turnedBy(), 45.0f, 0.5f);
    EXPECT_EQ(ActiveMenu(), L"INGAME");
}
