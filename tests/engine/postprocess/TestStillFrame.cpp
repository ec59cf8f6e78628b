#include "engine/render/display/Display.h"
#include "engine/engine/app/Environment.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/postprocess/PostprocessManager.h"
#include "engine/postprocess/StillFrame.h"
#include "PostProcessFixture.h"

#include <memory>

namespace
{
    class StillFrameTest : public PostProcessFixture
    {
    protected:
        void TearDown() override
        {
            still.reset();
            manager.reset();
            PostProcessFixture::TearDown();
        }

        // A manager whose active post-process reads the environment variable STILL_TEST_VALUE.
        void Load()
        {
            manager = std::make_unique<Engine::PostprocessManager>(std::weak_ptr<Engine::GUISystem>());
            manager->Load(Parse(LR"x(<PP>
                <POSTPROCESS NAME="FOLLOWS">
                  <INPUTS><INPUT NAME="VALUE" RESOURCE_NAME="g_Colour" VEC4="0 0 0 1" SRC_VALUE_NAME="STILL_TEST_VALUE"/></INPUTS>
                  <PASSES><PASS SHADER="FILL"><INPUTS>"|VALUE|"</INPUTS></PASS></PASSES>
                </POSTPROCESS>
                <ACTIVE>"|FOLLOWS|"</ACTIVE></PP>)x"));
            still = std::make_unique<Engine::StillFrame>(manager.get());
        }

        // Asks as a render step does, and draws when told to.
        bool Step()
        {
            const bool draws = still->NeedsDrawing();
            if (draws)
                still->Drawn();
            return draws;
        }

        std::unique_ptr<Engine::PostprocessManager> manager;
        std::unique_ptr<Engine::StillFrame> still;
    };
}

TEST_F(StillFrameTest, AFrameIsDrawnAgainOnlyWhenSomethingThatMakesThePictureChanged)
{
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    engine->GetEnvironment()->SetVariable(L"STILL_TEST_VALUE", L"0.5 0 0 1");
    Load();
    EXPECT_TRUE(Step()) << "the first frame";
    EXPECT_FALSE(Step());
    EXPECT_FALSE(Step()) << "nothing changed";

    // A post-process input that follows a value of the engine.
    engine->GetEnvironment()->SetVariable(L"STILL_TEST_VALUE", L"0.25 0 0 1");
    EXPECT_TRUE(Step());
    EXPECT_FALSE(Step());

    // What wipes or resizes the window's picture.
    display->modeChangedSignal.emit(display->GetCurrentMode());
    EXPECT_TRUE(Step()) << "a mode change";
    EXPECT_FALSE(Step());
    ASSERT_TRUE(display->HasWindow());
    display->GetWindow()->exposedSignal.emit();
    EXPECT_TRUE(Step()) << "the window uncovered";
    renderer->deviceResetSignal.emit();
    EXPECT_TRUE(Step()) << "a device reset";
    EXPECT_FALSE(Step());

    // And whoever draws something else into the frame.
    still->Invalidate();
    EXPECT_TRUE(Step());
    EXPECT_FALSE(Step());
}
