#include "ProgramWalker.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/texture/Texture2D.h"
#include "game/mahjongg/select/Stones.h"
#include "platform/win32/system/Clock.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <FreeImage.h>

#include <filesystem>
#include <set>

// The pictures the game draws off screen: the screenshot of the board and the tile-set preview.
class ProgramPictures : public ProgramWalker
{
protected:
    void TearDown() override
    {
        Platform::SetLocalTimeOverride(nullptr);
        engine->SetDebugMode(false);
        ProgramWalker::TearDown();
    }

    // The files the save folder holds.
    std::set<std::string> Saved() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(saveFolder.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    TestSupport::TempFolder saveFolder;
};

// F9 in debug mode writes the board as a PNG named by the local time, without leading zeros; the
// picture holds the board's tiles. Without a level F9 writes nothing.
TEST_F(ProgramPictures, F9WritesTheBoardAsAPictureNamedByTheTime)
{
    TestSupport::MountList::MountFolder(saveFolder.Root(), 300, false);
    engine->SetDebugMode(true);
    SYSTEMTIME fivePastNine{};
    fivePastNine.wYear = 2026;
    fivePastNine.wMonth = 3;
    fivePastNine.wDay = 4;
    fivePastNine.wHour = 9;
    fivePastNine.wMinute = 5;
    fivePastNine.wSecond = 7;
    Platform::SetLocalTimeOverride(&fivePastNine);

    PressKey(SDL_SCANCODE_F9, SDLK_F9);
    EXPECT_TRUE(Saved().empty()) << "no level, no picture";

    PlayFreeLevel();
    if (HasFatalFailure())
        return;

    PressKey(SDL_SCANCODE_F9, SDLK_F9);
    const std::string name = "Screenshot_Ingame_2026.3.4_9.5.7.png";
    ASSERT_EQ(Saved(), std::set<std::string>{name});
    const std::string path = (saveFolder.Path() / name).string();
    FIBITMAP* const bitmap = FreeImage_Load(FIF_PNG, path.c_str(), PNG_DEFAULT);
    ASSERT_TRUE(bitmap);
    const Engine::RECTANGLE<float> board = Window(L"DRAW_LEVEL_HG")->GetQuad().GetBoundingRect();
    EXPECT_EQ(FreeImage_GetWidth(bitmap), unsigned(board.GetWidth()));
    EXPECT_EQ(FreeImage_GetHeight(bitmap), unsigned(board.GetHeight()));
    // The table and its tiles: many colours, not one cleared fill.
    std::set<uint32_t> colours;
    for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); y += 8)
        for (unsigned x = 0; x < FreeImage_GetWidth(bitmap); x += 8)
        {
            RGBQUAD pixel{};
            FreeImage_GetPixelColor(bitmap, x, y, &pixel);
            colours.insert(uint32_t(pixel.rgbRed) << 16 | uint32_t(pixel.rgbGreen) << 8 | pixel.rgbBlue);
        }
    FreeImage_Unload(bitmap);
    EXPECT_GT(colours.size(), 50u);
}

// "Preview" on the options shows the current tile set on a small board; the picture is drawn
// again only for another tile set.
TEST_F(ProgramPictures, ThePreviewShowsTheCurrentTileSet)
{
    Press(L"MAIN_MENU_ROW|MAIN_OPTIONS");
    ASSERT_TRUE(PumpUntilMenu(L"OPTIONEN", 1.0)) << Menu();
    Pump(40);
    Press(L"OPTIONS_CHOICES|O_PREVIEW");
    ASSERT_TRUE(PumpUntilMenu(L"VORSCHAU", 1.0)) << Menu();
    Pump(40);
    const std::shared_ptr<Engine::Texture2D> first = game->GetStonesPreview();
    ASSERT_TRUE(first);
    const std::shared_ptr<Engine::GUIWindow> shown = Window(L"VORSCHAU_PANEL|V_VORSCHAU");
    ASSERT_TRUE(shown);
    const std::shared_ptr<Engine::Animation2D>& picture =
        shown->GetCurrentState().GetTextures(Engine::GUITextureState::BACKGROUND).GetAnimation(0);
    ASSERT_TRUE(picture);
    // The picture holds the small board's tiles, not only the frame's fill.
    std::shared_ptr<Engine::FileBuffer> texels;
    ASSERT_TRUE(first->GetTexels(texels, first->GetImageRect()) && texels);
    std::set<uint32_t> colours;
    for (uint32_t at = 0; at + 4 <= texels->GetSize(); at += 4 * 7)
    {
        const uint8_t* const texel = texels->GetData() + at;
        colours.insert(uint32_t(texel[0]) << 16 | uint32_t(texel[1]) << 8 | texel[2]);
    }
    EXPECT_GT(colours.size(), 50u);

    Press(L"VORSCHAU_PANEL|V_BACK");
    ASSERT_TRUE(PumpUntilMenu(L"OPTIONEN", 1.0)) << Menu();
    Pump(40);
    Press(L"OPTIONS_CHOICES|O_PREVIEW");
    ASSERT_TRUE(PumpUntilMenu(L"VORSCHAU", 1.0)) << Menu();
    EXPECT_EQ(game->GetStonesPreview(), first) << "the same tile set is not drawn again";
}
