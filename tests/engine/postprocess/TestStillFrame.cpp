#include "engine/render/display/Display.h"
#include "engine/engine/app/Environment.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/postprocess/PostprocessManager.h"
#include "engine/postprocess/StillFrame.h"
#include "PostProcessFixture.h"

#include <memory>
#include <vector>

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

// Places far apart stay parts of their own; overlapping or close ones become one, and no more
// than the most parts stay however many places there are.
TEST(StillFrameParts, PlacesFarApartAreDrawnApartAndCloseOnesTogether)
{
    using Rect = Engine::RECTANGLE<int>;
    struct Case
    {
        const char* name;
        std::vector<Rect> places;
        std::vector<Rect> parts;
    };
    const std::vector<Case> cases = {
        {"two clocks across the screen",
         {Rect(50, 200, 250, 240), Rect(840, 420, 990, 470)},
         {Rect(50, 200, 250, 240), Rect(840, 420, 990, 470)}},
        {"overlapping", {Rect(0, 0, 100, 100), Rect(50, 50, 150, 150)}, {Rect(0, 0, 150, 150)}},
        {"one window's place before and now", {Rect(10, 10, 60, 30), Rect(10, 10, 60, 30)}, {Rect(10, 10, 60, 30)}},
        {"a row's neighbours", {Rect(100, 100, 300, 130), Rect(100, 140, 300, 170)}, {Rect(100, 100, 300, 170)}},
        {"three close places", {Rect(0, 0, 10, 10), Rect(60, 60, 70, 70), Rect(30, 30, 40, 40)}, {Rect(0, 0, 70, 70)}},
    };
    for (const Case& test : cases)
    {
        std::vector<Rect> parts = test.places;
        Engine::StillFrame::GatherParts(parts);
        ASSERT_EQ(parts.size(), test.parts.size()) << test.name;
        for (size_t n = 0; n < parts.size(); ++n)
            EXPECT_TRUE(parts[n].left == test.parts[n].left && parts[n].top == test.parts[n].top &&
                        parts[n].right == test.parts[n].right && parts[n].bottom == test.parts[n].bottom)
                << test.name << " part " << n;
    }

    // Six places down the screen's diagonal, each too far from the next to be worth joining.
    std::vector<Rect> many;
    for (int n = 0; n < 6; ++n)
        many.emplace_back(n * 180, n * 140, n * 180 + 30, n * 140 + 30);
    std::vector<Rect> apart(many.begin(), many.begin() + 4);
    Engine::StillFrame::GatherParts(apart);
    EXPECT_EQ(apart.size(), 4u);
    Engine::StillFrame::GatherParts(many);
    EXPECT_EQ(many.size(), Engine::StillFrame::kMostParts);
}
