/*
 * Draws a small real board with the Direct3D 9 renderer and judges the picture by pixels read back
 * from the back buffer. SetUp builds everything in order: display mode and mounts, the display
 * itself, the stone settings, a window, then a level that draws into that window. Frame clears,
 * sends the window its draw step, flushes the sprite and reads the image, so a test can compare a
 * frame from before a click with one from after it. The expected places come from each tile's
 * screenQuad, which ties the pixels to the geometry that clicks are tested against.
 */
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/state/RenderStates.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "platform/d3d9/Direct3DDevice9.h"

#include "plugins/d3d9/RendererFixture.h"
#include "support/BuildPaths.h"
#include "support/MountList.h"
#include "support/TempFolder.h"
#include "support/TextureSettingsScope.h"

#include <gtest/gtest.h>

namespace
{
    // Holds no alpha: Frame adds 0xFF000000 for the clear, and At masks the alpha away again
    // before comparing.
    constexpr uint32_t kBackground = 0x203040u;

    // A 512 x 384 window on the Direct3D 9 renderer over OpenGL, the game's data and content
    // mounted, and a level of the CLASSIC set on a small layout that fills the window.
    class BoardReadBack : public RendererFixture
    {
    protected:
        // The mode, the effect folder and the mounts are all set before InitDisplay. The level
        // comes last because it needs the layout file, the loaded stone set and the window's quad.
        void SetUp() override
        {
            RendererFixture::SetUp();
            display->GetParams().currentMode = Windowed(512, 384);
            // GetEffectRootFolder returns a reference to a shared setting, so the old value is
            // kept here and TearDown writes it back for later tests.
            savedRoot = Engine::EffectManager::GetEffectRootFolder();
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            for (const auto& [folder, priority] : {std::pair{MAHJONGG_DATA_DIR, 0}, std::pair{MAHJONGG_CONTENT_DIR, 1}})
            {
                const std::string path = TestSupport::BesideTestExecutable(folder);
                TestSupport::MountList::MountFolder(std::wstring(path.begin(), path.end()), priority, true);
            }
            TestSupport::MountList::MountFolder(save.Root(), 10, false);
            InitDisplay();
            // Two pairs in a 2 x 2 arrangement, with positions two units apart. The test relies on
            // this order: tiles 0 and 1 share a type, and tile 3 lies diagonally opposite tile 0.
            save.Write("four.lay", "<LEVEL><STEIN POSITION=\"0 0\" STEIN_NAME=\"DOTS_1\"/>"
                                   "<STEIN POSITION=\"2 0\" STEIN_NAME=\"DOTS_1\"/>"
                                   "<STEIN POSITION=\"0 2\" STEIN_NAME=\"DOTS_2\"/>"
                                   "<STEIN POSITION=\"2 2\" STEIN_NAME=\"DOTS_2\"/></LEVEL>");
            // The custom deleter releases the texture manager before the settings object goes,
            // whichever holder drops the last reference.
            settings = std::shared_ptr<Mahjongg::MahjonggPropertys>(new Mahjongg::MahjonggPropertys(),
                                                                    [](Mahjongg::MahjonggPropertys* made) {
                                                                        made->ReleaseTextureManager();
                                                                        delete made;
                                                                    });
            Engine::XML::Node sets;
            ASSERT_TRUE(sets.Load(std::wstring(L"Stones\\steinsets.xml")));
            settings->LoadSteinSets(sets);
            settings->SetSteinSet(L"CLASSIC");
            gui = engine->GetGUISystem();
            // The GUI system draws through the renderer's own sprite during the test. The previous
            // one is put back in TearDown, while the renderer still exists.
            savedSprite = gui->GetSprite();
            gui->SetSprite(renderer->GetSprite());
            board = std::make_shared<Engine::GUIWindow>();
            board->SetSharedPtr(board);
            Engine::GUIShape& shape = board->GetCurrentState().shape;
            // With the relative part at zero the quad comes from the absolute part alone, so the
            // window is 512 x 384 whatever surrounds it. InvalidateFromState must follow, as the
            // state was edited directly.
            shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f)));
            shape.SetAbsolut(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 512.0f, 384.0f)));
            board->InvalidateFromState();
            params.levelFile = L"four.lay";
            // The level gets the address of params, so params has to live at least as long as the
            // level.
            level = std::make_unique<Mahjongg::Level>(&params, board, nullptr, settings);
            level->FinishStart(false);
            level->Update(0.0);
            std::shared_ptr<Engine::BlendState> blend = renderer->CreateBlendState().lock();
            // Ordinary alpha blending: a texel with alpha 0.25 contributes a quarter of its colour
            // and leaves three quarters of what is below. Without it the transparent parts of
            // tiles and overlays would overwrite the picture.
            blend->renderTargets[0].blendEnable = true;
            blend->renderTargets[0].srcBlend = Engine::BlendFactor::SRC_ALPHA;
            blend->renderTargets[0].destBlend = Engine::BlendFactor::INV_SRC_ALPHA;
            renderer->SetBlendState(blend);
        }

        void TearDown() override
        {
            // The level goes first because it was built on the window and the settings. The
            // settings go while the renderer is still up, since their deleter releases textures,
            // and the base TearDown comes last.
            level.reset();
            board.reset();
            gui->SetSprite(savedSprite);
            settings.reset();
            Engine::EffectManager::GetEffectRootFolder() = savedRoot;
            RendererFixture::TearDown();
        }

        // Draws one whole frame from scratch, so two calls differ only by what changed on the
        // board in between.
        Platform::Image Frame()
        {
            EXPECT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0), D3D_OK);
            // The board is drawn as a reaction to this step of its window; nothing calls the
            // level's drawing directly.
            board->EmitDrawStep(Engine::GUIDrawStep::PRE_SUBWINDOWS);
            // The sprite collects quads, so they must be flushed before the back buffer is read or
            // the image could lack them.
            EXPECT_TRUE(renderer->GetSprite()->Flush());
            return Platform::ReadBackBuffer(Device());
        }

        // Cuts the coordinates down to whole pixels, so (130.7, 88.2) reads pixel (130, 88), and
        // drops alpha to allow comparison with kBackground.
        static uint32_t At(const Platform::Image& image, const cml::vector2f& point)
        {
            return image.PixelARGB(static_cast<int>(point[0]), static_cast<int>(point[1])) & 0xFFFFFFu;
        }

        std::wstring savedRoot;
        TestSupport::MountList mounts;
        TestSupport::TempFolder save;
        TextureSettingsScope restore;
        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
        Engine::GUISystem* gui = nullptr;
        Engine::ISprite* savedSprite = nullptr;
        std::shared_ptr<Engine::GUIWindow> board;
        Mahjongg::LevelTypeParams params;
        // Declared after the settings, window and params it uses, so it would also be destroyed
        // before them without TearDown.
        std::unique_ptr<Mahjongg::Level> level;
    };
}

TEST_F(BoardReadBack, FacesShowInsideEveryTilesQuadAndAClickedTileShowsItsMark)
{
    ASSERT_EQ(level->GetTiles().size(), 4u);
    const Platform::Image before = Frame();
    std::vector<uint32_t> centres;
    for (const Mahjongg::Stein* tile : level->GetTiles())
    {
        const Engine::RECTANGLE<float> face = tile->screenQuad.GetBoundingRect();
        // Guards the pixel checks below: a collapsed or misplaced quad would make them read
        // meaningless points.
        ASSERT_GT(face.GetWidth(), 20.0f) << "the camera fitted the board into the window";
        ASSERT_GE(face.left, 0.0f);
        ASSERT_LE(face.right, 512.0f);
        // GetPoint takes coordinates inside the quad from 0 to 1, so (0.5, 0.5) is its middle even
        // if the quad is not upright.
        const cml::vector2f centre = tile->screenQuad.GetPoint(cml::vector2f(0.5f, 0.5f));
        centres.push_back(At(before, centre));
        EXPECT_NE(centres.back(), kBackground) << "a face is drawn at the tile's centre";
    }
    EXPECT_EQ(centres[0], centres[1]) << "two faces of one type look alike";

    const Mahjongg::Stein* picked = level->GetTiles()[0];
    // Clicks the same point whose pixel was sampled, so picking and drawing have to agree on where
    // the tile is.
    ASSERT_TRUE(level->OnClick(picked->screenQuad.GetPoint(cml::vector2f(0.5f, 0.5f))));
    const Platform::Image after = Frame();
    int changed = 0;
    const Engine::RECTANGLE<float> face = picked->screenQuad.GetBoundingRect();
    // Leaves out the rim, where neighbours and rounding could interfere. A face from 10.4 to 60.7
    // is scanned from 11 to 58.
    for (int y = static_cast<int>(face.top) + 1; y < static_cast<int>(face.bottom) - 1; ++y)
        for (int x = static_cast<int>(face.left) + 1; x < static_cast<int>(face.right) - 1; ++x)
            changed += (before.PixelARGB(x, y) & 0xFFFFFFu) != (after.PixelARGB(x, y) & 0xFFFFFFu) ? 1 : 0;
    EXPECT_GT(changed, 0) << "the mark overlay shows on the selected tile";
    // The far corner tile has another type and does not touch the picked one, so a change here
    // would mean that the mark leaked.
    const Mahjongg::Stein* other = level->GetTiles()[3];
    const cml::vector2f otherCentre = other->screenQuad.GetPoint(cml::vector2f(0.5f, 0.5f));
    EXPECT_EQ(At(after, otherCentre), At(before, otherCentre)) << "the other tiles stay as they were";
}
