#include "ProgramPlayer.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/input/InputFakes.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"
#include "engine/render/texture/TextureSettings.h"
#include "game/solitaire/game/Drawer.h"
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/screen/CardGameScreen.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/StyleManager.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "plugins/d3d9/D3D9Renderer.h"

#include <chrono>
#include <thread>

namespace
{
    class ProgramCardTable : public ProgramPlayer
    {
    protected:
        // One frame through the engine's render step, as the program draws it.
        void Render() { engine->renderSignal.emit(engine->GetRenderTimer()); }

        Platform::Image Screen()
        {
            auto* const renderer = dynamic_cast<D3D9::D3D9Renderer*>(engine->GetDisplay()->GetRenderer());
            EXPECT_NE(renderer, nullptr);
            return Platform::ReadBackBuffer(renderer->GetDevice());
        }

        static bool Near(const uint32_t a, const uint32_t b, const int tolerance)
        {
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
                    return false;
            return true;
        }

        static cml::vector2f CentreOf(const Solitaire::Kartenstapel& pile,
                                      const std::shared_ptr<Solitaire::Camera>& camera)
        {
            Engine::RECTANGLE<float> rect;
            pile.GetRect(rect, camera);
            return cml::vector2f((rect.left + rect.right) / 2.0f, (rect.top + rect.bottom) / 2.0f);
        }
    };

    // The program's own texture settings: pictures are read suspended and sleep once idle; any
    // texture not used since the game's last half-second check counts as idle, so that the check
    // decides within the test.
    class ProgramCardPictures : public ProgramCardTable
    {
    protected:
        void BeforeGame() override
        {
            Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = true;
            Engine::TextureSettings::DEFAULT_AUTO_SUSPEND = true;
            Engine::TextureSettings::DEFAULT_AUTO_SUSPEND_TIME = 0;
        }

        void TearDown() override
        {
            ProgramCardTable::TearDown();
            Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = false;
            Engine::TextureSettings::DEFAULT_AUTO_SUSPEND = false;
            Engine::TextureSettings::DEFAULT_AUTO_SUSPEND_TIME = 5000;
        }
    };
}

// The player's mouse opens Klondike: the dealt table lies on the felt inside the table window, the
// stock shows its back, and a table at rest is kept: the GUI is cached and no frame is drawn.
TEST_F(ProgramCardTable, KlondikeIsDealtOntoTheFeltAndATableAtRestIsNotDrawnAgain)
{
    Step(40);
    Click(L"MAIN_MENU_ROW|MAIN_CARDS");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENSPIELE"; }, 2.0)) << Where();
    Step(30);
    Click(L"CARD_GAMES_PANEL|CARD_GAME_PLAY");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENTISCH"; }, 2.0)) << Where();
    Step(30);
    Solitaire::CardGameScreen* const screen = game->GetCardGameScreen();
    Solitaire::Kartenmanager* const cards = screen->GetManager();
    ASSERT_TRUE(cards && screen->GetDrawer() && screen->GetCamera());
    size_t dealt = 0;
    for (const auto& card : cards->karten)
        dealt += card->GetStapel() ? 1 : 0;
    EXPECT_EQ(dealt, 52u);

    for (int frame = 0; frame < 3; ++frame)
    {
        Step();
        Render();
    }
    const Platform::Image shown = Screen();
    const std::shared_ptr<Engine::GUIWindow> table = Window(L"SOLITAIRE_TABLE");
    ASSERT_TRUE(table);
    const Engine::RECTANGLE<float> area = table->GetQuad().GetBoundingRect();
    // The felt: deep green where no card lies, at the window's bottom corner.
    const uint32_t felt = shown.PixelARGB(int(area.right) - 12, int(area.bottom) - 12);
    EXPECT_GT((felt >> 8) & 0xFF, (felt >> 16) & 0xFF) << std::hex << felt;
    EXPECT_GT((felt >> 8) & 0xFF, felt & 0xFF) << std::hex << felt;
    const std::shared_ptr<Solitaire::Camera> camera = screen->GetCamera();
    for (const wchar_t* name : {L"STOCK", L"TABLEAU_1", L"TABLEAU_7"})
    {
        const cml::vector2f at = CentreOf(*cards->GetStapel(name), camera);
        EXPECT_TRUE(area.left < at[0] && at[0] < area.right && area.top < at[1] && at[1] < area.bottom)
            << "inside the table window";
        EXPECT_FALSE(Near(shown.PixelARGB(int(at[0]), int(at[1])), felt, 24))
            << std::string(name, name + wcslen(name)) << " shows a card on the felt";
    }
    // The stock shows the blue back of the card set.
    const cml::vector2f stock = CentreOf(*cards->GetStapel(L"STOCK"), camera);
    const uint32_t back = shown.PixelARGB(int(stock[0]), int(stock[1]));
    EXPECT_GT(int(back & 0xFF), int((back >> 16) & 0xFF) + 40) << std::hex << back;

    // At rest nothing is drawn again, once the cursor has left the cards: a card under it
    // wobbles by what it can do.
    cursor->SetPosition(cml::vector2f(area.right - 12.0f, area.bottom - 12.0f));
    for (int frame = 0; frame < 30; ++frame)
    {
        Step();
        Render();
    }
    const uint64_t drawn = Engine::FrameStatistics::drawnFrames;
    for (int frame = 0; frame < 10; ++frame)
    {
        Step();
        Render();
    }
    EXPECT_EQ(Engine::FrameStatistics::drawnFrames, drawn);

    // With the debug overlay's second level, which is drawn every frame, the table's picture and
    // then the GUI's draw calls are kept once the table stood still for a second. The time goal's
    // row counts down once a second until its limit has passed; from then on it stands still too.
    cards->statistik->ChangeValue(L"TIME", 601.0, Misc::StatistikChangeType::SET, false, false);
    engine->SetDebugMode(true);
    InputFakes::FakeKeyState keys;
    Engine::ProcessedList processed{L"CardTable"};
    keys.down = {Engine::VirtualKeyCode::VKC_F1};
    engine->onKeyDown(keys, Engine::VirtualKeyCode::VKC_F1, processed);
    engine->onKeyDown(keys, Engine::VirtualKeyCode::VKC_F1, processed);
    for (int frame = 0; frame < 40; ++frame)
    {
        Step();
        Render();
    }
    std::wstring status;
    EXPECT_EQ(gui->GetCachingStatus(status), L"GUI cached!");
    EXPECT_TRUE(screen->GetDrawer()->IsCached());
    engine->onKeyDown(keys, Engine::VirtualKeyCode::VKC_F1, processed);
    engine->SetDebugMode(false);
}

// The card set's page is decoded for the table, not before: at the main menu no card set is read
// and no minigame picture holds device storage. The page the table shows stays awake however long
// the table rests undrawn (waking it again would stall the next move), and goes to sleep once the
// player has left the table.
TEST_F(ProgramCardPictures, TheCardPageIsMadeForTheTableKeptWhileItRestsAndLetGoAfter)
{
    const auto restAndRender = [this](int frames) {
        for (int frame = 0; frame < frames; ++frame)
        {
            Step();
            Render();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    restAndRender(40);
    size_t awakeMinigamePictures = 0;
    for (const std::weak_ptr<Engine::Texture2D>& known : engine->GetTextureManager()->GetAllTextures2D())
        if (const std::shared_ptr<Engine::Texture2D> texture = known.lock())
            awakeMinigamePictures += !texture->IsSuspended() && texture->GetFileName().rfind(L"Minigames\\", 0) == 0;
    EXPECT_EQ(awakeMinigamePictures, 0u);
    Solitaire::CardGameScreen* const screen = game->GetCardGameScreen();
    EXPECT_EQ(screen->GetManager(), nullptr) << "no card set before the table";

    Click(L"MAIN_MENU_ROW|MAIN_CARDS");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENSPIELE"; }, 2.0)) << Where();
    restAndRender(30);
    Click(L"CARD_GAMES_PANEL|CARD_GAME_PLAY");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENTISCH"; }, 2.0)) << Where();
    restAndRender(3);
    ASSERT_TRUE(screen->GetManager() && screen->GetManager()->styleManager);
    const std::shared_ptr<Solitaire::Kartenset> set = screen->GetManager()->styleManager->GetActualKartenset();
    ASSERT_TRUE(set);
    const Solitaire::CardImage back = set->FindImage(Engine::XML::Node(), L"BACK_BLUE");
    ASSERT_TRUE(back && back->GetFrameAt(0.0f) && !back->GetFrameAt(0.0f)->parts.empty());
    const std::shared_ptr<Engine::Texture2D> shown = back->GetFrameAt(0.0f)->parts.front().texture.lock();
    ASSERT_TRUE(shown);
    const std::shared_ptr<Engine::Texture2D> page = shown->GetStorageTexture();
    EXPECT_NE(page->GetFileName().find(L"classic_cards"), std::wstring::npos);
    EXPECT_FALSE(page->IsSuspended());

    const std::shared_ptr<Engine::GUIWindow> table = Window(L"SOLITAIRE_TABLE");
    ASSERT_TRUE(table);
    const Engine::RECTANGLE<float> area = table->GetQuad().GetBoundingRect();
    cursor->SetPosition(cml::vector2f(area.right - 12.0f, area.bottom - 12.0f));
    const uint64_t drawn = Engine::FrameStatistics::drawnFrames;
    restAndRender(60);
    EXPECT_LT(Engine::FrameStatistics::drawnFrames, drawn + 40) << "the table came to rest";
    EXPECT_FALSE(page->IsSuspended()) << "the resting table still shows it";

    Click(L"CARD_SIDE_PANEL|CARD_TABLE_BACK");
    bool asleep = false;
    for (int frame = 0; frame < 200 && !asleep; ++frame)
    {
        restAndRender(1);
        asleep = page->IsSuspended();
    }
    EXPECT_TRUE(asleep) << Where();
}
