/*
 * Draws three real cards through a drawer into a small window and compares the resulting pictures
 * pixel by pixel. The fixture mounts the content, stops the clock and builds style, cards, window
 * and drawer in that order, since the later ones take the earlier ones. The tests tell a live draw
 * from a kept picture by the manager's render stamp, which takes the current tick when cards are
 * queued. Time moves just through Advance, so the caching delay can be checked to the millisecond.
 */
#include "engine/gui/DrawFixture.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/game/Drawer.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/StyleManager.h"
#include "platform/win32/system/Clock.h"

#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace Solitaire;

namespace
{
    constexpr uint32_t kFelt = 0xFF1A6633u;

    // The shipped style and its "CLASSIC" cards, three face-up cards drawn by a drawer into a felt
    // window over the whole 160 x 120 display, on a hand-driven clock.
    class TableDrawer : public GUITest::GUIDrawFixture
    {
    protected:
        void SetUp() override
        {
            GUITest::GUIDrawFixture::SetUp();
            const std::string content = TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR);
            TestSupport::MountList::MountFolder(std::wstring(content.begin(), content.end()), 1, true);
            Platform::SetManualClock(true);
            // A start away from 0 keeps the first live draw's stamp distinct from the initial
            // renderStamp of 0.
            Platform::SetTickCount(10000);
            Engine::XML::Node root;
            ASSERT_TRUE(root.Load(std::wstring(L"Solitaire\\style.xml")));
            styles = std::make_shared<StyleManager>();
            styles->Load(root);
            styles->SetActualKartensetByName(L"CLASSIC");
            ASSERT_TRUE(styles->GetActualKartenset());
            manager = std::make_shared<Kartenmanager>(styles);
            for (int i = 0; i < 3; ++i)
            {
                auto card = std::make_shared<Karte>(i, KartenFarbe::HERZ, 0, i, styles);
                card->Init(card);
                // The cards stand at x = 40, 80 and 120 on y = 60, so pixel (40, 60) shows a card
                // while (150, 10) stays felt.
                card->SetPosition(cml::vector2f(40.0f + 40.0f * float(i), 60.0f), 0.0f, 0.0f);
                card->SetVisible(true, 0.0f, 0.0f);
                card->Update(1.0f);
                manager->karten.push_back(card);
            }
            camera = std::make_shared<Camera>(10.0f, 1.0f);
            camera->active = false;
            table = Add(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, kFelt, L"SOLITAIRE_TABLE");
            drawer = std::make_shared<Drawer>(7, camera, manager, styles);
        }

        void TearDown() override
        {
            // Drawer and manager are released before the base fixture is torn down, and manual
            // time is switched off so that later tests do not inherit a stopped clock.
            drawer.reset();
            manager.reset();
            Platform::SetManualClock(false);
            GUITest::GUIDrawFixture::TearDown();
        }

        void Advance(int milliseconds)
        {
            Platform::AdvanceManualClock(std::chrono::milliseconds(milliseconds));
            // Keeps tick equal to the clock that was just moved.
            tick = static_cast<uint32_t>(GetTickCount());
        }

        // Pixels that differ by more than a rounding step.
        static int Differing(const Platform::Image& a, const Platform::Image& b)
        {
            int differing = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (!Near(a.PixelARGB(x, y), b.PixelARGB(x, y)))
                        ++differing;
            return differing;
        }

        std::shared_ptr<StyleManager> styles;
        std::shared_ptr<Kartenmanager> manager;
        std::shared_ptr<Camera> camera;
        std::shared_ptr<Engine::GUIWindow> table;
        std::shared_ptr<Drawer> drawer;
    };
}

TEST_F(TableDrawer, OnlyThePreSubwindowStepDrawsAndWithoutAWindowTheScaleIsThreeQuarters)
{
    styles->useCaching = false;
    bool handled = false;
    EXPECT_EQ(drawer->OnGuiDraw(*table, Engine::GUIDrawStep::WINDOW, handled), 0);
    EXPECT_EQ(manager->renderStamp, 0u) << "nothing queued";
    EXPECT_EQ(drawer->OnGuiDraw(*table, Engine::GUIDrawStep::PRE_SUBWINDOWS, handled), 0);
    EXPECT_FALSE(handled);
    EXPECT_EQ(manager->renderStamp, static_cast<uint32_t>(GetTickCount()));
    EXPECT_EQ(drawer->GetTableRect().bottom, 768);
    // Without a window the height is taken as 768, and 768 / 1024 = 0.75.
    EXPECT_FLOAT_EQ(styles->globalScale, 0.75f);

    // With the window the table rectangle is the window's and the scale follows its height.
    drawer->SetWindow(table);
    Frame();
    EXPECT_EQ(drawer->GetTableRect().right, kWidth);
    EXPECT_EQ(drawer->GetTableRect().bottom, kHeight);
    // The same rule with the window's height: 120 / 1024 is about 0.117.
    EXPECT_FLOAT_EQ(styles->globalScale, float(kHeight) / 1024.0f);
}

TEST_F(TableDrawer, TheKeptPictureEqualsTheLiveFrameAndAWindowChangeDrawsLiveUntilTheDelayHasPassed)
{
    drawer->SetWindow(table);
    styles->useCaching = false;
    // This uncached frame is the reference for the later comparisons; it stays valid because
    // neither the cards nor the window's place change.
    const Platform::Image live = Frame();
    EXPECT_FALSE(drawer->IsCached());
    EXPECT_FALSE(Near(live.PixelARGB(40, 60), kFelt)) << "a card lies there";
    EXPECT_TRUE(Near(live.PixelARGB(150, 10), kFelt));

    styles->useCaching = true;
    // With no delay the next frame may already make the picture, without waiting for a quiet
    // period.
    styles->cachingAfter = 0;
    drawer->SetDirty();
    const Platform::Image first = Frame();
    EXPECT_TRUE(drawer->IsCached()) << "made in the first draw";
    EXPECT_EQ(Differing(live, first), 0);
    const uint32_t stamp = manager->renderStamp;
    // A live draw would now leave a stamp 50 ms later, so an unchanged stamp proves that the kept
    // picture was used.
    Advance(50);
    const Platform::Image kept = Frame();
    EXPECT_EQ(manager->renderStamp, stamp) << "the kept picture queues nothing";
    EXPECT_EQ(Differing(live, kept), 0);

    styles->cachingAfter = 500;
    // The signal is emitted by hand with the window unchanged, so the picture is dropped while its
    // content would still be right. The change comes at tick 10050 and the first live draw at
    // 10150. At 10600 the change is 550 ms old but that draw just 450, so the frame is still live;
    // at 10650 the 500 ms are full.
    table->QuadChanged.emit(*table);
    EXPECT_FALSE(drawer->IsCached());
    Advance(100);
    Frame();
    EXPECT_FALSE(drawer->IsCached());
    EXPECT_EQ(manager->renderStamp, static_cast<uint32_t>(GetTickCount())) << "drawn live";
    // The delay runs from the first live draw after the change.
    Advance(450);
    Frame();
    EXPECT_FALSE(drawer->IsCached());
    Advance(50);
    EXPECT_EQ(Differing(live, Frame()), 0);
    EXPECT_TRUE(drawer->IsCached());
}
