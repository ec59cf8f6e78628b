/*
 * Opens a splash screen from files in a temporary folder and checks its progress bars, its
 * branding pictures and how it reacts to a quit message. SplashFixture writes and mounts the files
 * and installs a renderer, and Open then loads the splash and hands its GUI to that renderer. From
 * there on each presented frame is logged with the picture on show, so the tests can count frames
 * without a real display. The engine is shared by the process, which is why the fixture uninstalls
 * its renderer again.
 */
#include "game/misc/SplashScreen.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUIProgressbar.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/display/Display.h"

#include "support/FakeRenderer.h"
#include "support/FakeWindow.h"
#include "support/ImageFixtures.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Notes, at every presented frame, which picture the branding window shows.
    class RecordingRenderer : public Fakes::Renderer
    {
    public:
        using Fakes::Renderer::Renderer;
        // Follows the chain from the GUI to the window's first normal texture. If any link is
        // missing, the frame is still counted, under an empty name.
        bool Present() override
        {
            ++presented;
            std::wstring shown;
            if (const std::shared_ptr<Engine::GUISystem> system = gui.lock())
                if (const std::shared_ptr<Engine::GUIWindow> window = system->GetWindow<Engine::GUIWindow>(L"PIC"))
                    if (const std::shared_ptr<Engine::Animation2D>& picture =
                            window->GetCurrentState().GetTextures(Engine::GUITextureState::NORMAL).GetAnimation(0))
                        shown = picture->GetName();
            // Starts a new entry only when the picture changes: frames showing a, a, b become a
            // with 2 and b with 1. A picture that comes back later gets a second entry.
            if (frames.empty() || frames.back().first != shown)
                frames.emplace_back(shown, 0);
            ++frames.back().second;
            return true;
        }
        // Empty until Open sets it. Being weak, it does not keep the GUI alive after the splash is
        // gone.
        std::weak_ptr<Engine::GUISystem> gui;
        int presented = 0;
        // Each picture shown in a row of frames, with the number of its frames.
        std::vector<std::pair<std::wstring, int>> frames;
    };

    const char* const kGui = R"(<GUI>
        <WINDOW NAME="PIC"><WINDOW_PARAMS><ANIM_GOALS>
            <ANIM_GOAL NAME="SHOW"/><ANIM_GOAL NAME="HIDE"/></ANIM_GOALS></WINDOW_PARAMS></WINDOW>
        <WINDOW NAME="PERCENT" TYPE="PROGRESSBAR"/>
        <WINDOW NAME="FRACTION" TYPE="PROGRESSBAR"/>
        <WINDOW NAME="FIRST_HALF" TYPE="PROGRESSBAR"/>
        <WINDOW NAME="SECOND_HALF" TYPE="PROGRESSBAR"/>
        <WINDOW NAME="POINT" TYPE="PROGRESSBAR"/>
        <WINDOW NAME="ROOT" TYPE="PROGRESSBAR"/>
        <WINDOW NAME="PLAIN"/>
        </GUI>)";

    // The root's own PROGRESSBAR and the seven children make eight bars. PLAIN is a window of
    // another type and MISSING does not exist, so both stay in the list but must be passed over
    // when the progress is shown.
    const char* const kSplash = R"(<SPLASH SPLASH_WINDOW="PIC" PROGRESSBAR="ROOT">
        <GUI_FILE FILE_NAME="splash.gui"/>
        <PROGRESS_BAR PROGRESSBAR="PERCENT"/>
        <PROGRESS_BAR PROGRESSBAR="FRACTION" PERCENT="0 1"/>
        <PROGRESS_BAR PROGRESSBAR="FIRST_HALF" PERCENT="0 50"/>
        <PROGRESS_BAR PROGRESSBAR="SECOND_HALF" PERCENT="50 100"/>
        <PROGRESS_BAR PROGRESSBAR="POINT" PERCENT="25"/>
        <PROGRESS_BAR PROGRESSBAR="PLAIN"/>
        <PROGRESS_BAR PROGRESSBAR="MISSING"/>
        </SPLASH>)";

    // The splash's content in a mounted folder, and a renderer that records what it presents.
    struct SplashFixture
    {
        // The files are written before their folder is mounted, and both have to happen before
        // Open reads splash.spl.
        SplashFixture()
        {
            folder.Write("splash.gui", kGui);
            folder.Write("splash.spl", kSplash);
            TestSupport::MountList::MountFolder(folder.Root(), 1, true);
            EXPECT_TRUE(engine->GetDisplay()->InstallRenderer(renderer));
        }
        ~SplashFixture() { EXPECT_TRUE(engine->GetDisplay()->UninstallRenderer(renderer)); }

        std::unique_ptr<Misc::SplashScreen> Open(bool noThrowOnQuit = false)
        {
            Engine::XML::Node file;
            EXPECT_TRUE(file.Load(std::wstring(L"splash.spl")));
            auto splash = std::make_unique<Misc::SplashScreen>(file, noThrowOnQuit);
            renderer->gui = splash->GetGUI();
            return splash;
        }

        // Gives -1 when there is no progress bar of that name, a value that no expected fraction
        // can match.
        float Bar(Misc::SplashScreen& splash, const wchar_t* name)
        {
            const auto bar = splash.GetGUI().lock()->GetWindow<Engine::GUIProgressbar>(name);
            return bar ? bar->GetShownFraction() : -1.0f;
        }

        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        // Has to stay above the renderer, which takes the address of params and the engine pointer
        // when it is constructed; members are initialised in the order of their declaration.
        Engine::DisplayBaseParams params;
        std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>(&params, engine);
    };

    // Encodes 2 x 2 pixels of four bytes, hence the 16. Each byte has the same value, alpha
    // included, so the pictures differ in more than their red.
    std::string Picture(uint8_t red)
    {
        return TestSupport::EncodeRGBA(2, 2, std::vector<uint8_t>(16, red), FIF_PNG);
    }
}

TEST(SplashScreen, EachBarShowsItsPartOfTheProgressAndBarsWithoutAProgressWindowAreSkipped)
{
    SplashFixture fixture;
    const std::unique_ptr<Misc::SplashScreen> splash = fixture.Open();
    ASSERT_EQ(splash->GetProgressBars().size(), 8u) << "the root's bar, then the children in file order";
    EXPECT_EQ(splash->GetProgressBars()[0].BarWindow, L"ROOT");

    struct Case
    {
        const wchar_t* bar;
        float progress;
        float shown;
    };
    // The shown part is (progress - start) / (end - start), held between 0 and 1. FIRST_HALF at 75
    // gives 75 / 50 = 1.5 and shows 1; SECOND_HALF at 25 gives -25 / 50 = -0.5 and shows 0. With
    // equal ends there is nothing to divide by, so POINT takes the progress as it is, and 30 is
    // cut to 1.
    const Case cases[] = {
        {L"PERCENT", 0.5f, 0.005f}, // without PERCENT the values are percentages
        {L"FRACTION", 0.5f, 0.5f},  // "0 1": fractions, as the game passes them
        {L"FIRST_HALF", 75.0f, 1.0f}, {L"SECOND_HALF", 25.0f, 0.0f},
        {L"POINT", 0.4f, 0.4f}, // equal ends: the progress itself
        {L"POINT", 30.0f, 1.0f},      {L"ROOT", 0.25f, 0.25f},
    };
    for (const Case& c : cases)
    {
        splash->Step(c.progress, false);
        EXPECT_NEAR(fixture.Bar(*splash, c.bar), c.shown, 1e-6f) << c.bar << " at " << c.progress;
    }
    EXPECT_EQ(fixture.renderer->presented, 0) << "a step without render draws nothing";
    splash->Step(0.5f, true);
    EXPECT_EQ(fixture.renderer->presented, 1);
}

TEST(SplashScreen, ShowsEveryPictureOfTheBrandingFolderInTurnAndSkipsAFileThatIsNoPicture)
{
    SplashFixture fixture;
    fixture.folder.Write("branding/a.png", Picture(10));
    fixture.folder.Write("branding/b.png", Picture(20));
    fixture.folder.Write("branding/c.png", Picture(30));
    fixture.folder.Write("branding/notes.png", "not a picture");
    const std::unique_ptr<Misc::SplashScreen> splash = fixture.Open();

    splash->ShowBranding(L"\\empty\\", 1.0f);
    // Also shows that opening the splash presents no frame, so the log below starts with the
    // branding.
    EXPECT_EQ(fixture.renderer->presented, 0) << "an empty folder shows nothing";

    splash->ShowBranding(L"\\branding\\", 0.25f);
    std::vector<std::wstring> shown;
    for (const auto& [picture, frames] : fixture.renderer->frames)
    {
        EXPECT_GE(frames, 2) << "a picture stays for its time";
        shown.push_back(picture);
    }
    // Exactly three entries mean that no picture came twice and that no run of frames without a
    // picture lay between them.
    ASSERT_EQ(shown.size(), 3u);
    for (const std::wstring& picture : shown)
        EXPECT_EQ(picture.find(L"notes"), std::wstring::npos);
    // Sorted because the order in which the folder lists its files is not part of what is tested.
    // The names are searched, not compared whole, so a path in front of them does not matter.
    std::sort(shown.begin(), shown.end());
    EXPECT_NE(shown[0].find(L"a.png"), std::wstring::npos);
    EXPECT_NE(shown[2].find(L"c.png"), std::wstring::npos);
    const auto window = splash->GetGUI().lock()->GetWindow<Engine::GUIWindow>(L"PIC");
    // Once the last picture's time is over, the window must be hidden and its picture released.
    EXPECT_EQ(window->GetCurrentGoalName(), L"HIDE");
    EXPECT_FALSE(window->GetCurrentState().GetTextures(Engine::GUITextureState::NORMAL).GetAnimation(0));
}

// The engine stays stopped after a quit, so each case runs in a process of its own.
TEST(SplashScreenDeathTest, AQuitMessageWhileDrawingEndsTheStartWithTheExitCodeUnlessToldToDrawOn)
{
    for (const bool noThrowOnQuit : {false, true})
    {
        // The block runs in a child process and reports through its exit code. It ends with _Exit,
        // which skips destructors and exit handlers, so the teardown cannot change that code.
        EXPECT_EXIT(
            {
                SplashFixture fixture;
                const std::unique_ptr<Misc::SplashScreen> splash = fixture.Open(noThrowOnQuit);
                Engine::DisplayBaseParams windowParams;
                const auto window = std::make_shared<Fakes::Window>(&windowParams);
                window->quitWhen = [] { return true; };
                fixture.engine->GetDisplay()->InstallWindow(window);
                int result = 3;
                try
                {
                    // With noThrowOnQuit both calls have to present despite the quit message,
                    // which makes two frames and the code 20; any other number of frames gives 4.
                    // Without it the first call should already throw.
                    splash->RenderFrame();
                    splash->Step(0.5f, true);
                    result = fixture.renderer->presented == 2 ? 20 : 4;
                }
                catch (const unsigned long& code)
                {
                    // The expected 10 therefore stands for exit code 0 with no frame presented; a
                    // single frame drawn before the throw would make it 11.
                    result = 10 + static_cast<int>(code) + fixture.renderer->presented;
                }
                std::_Exit(result);
            },
            ::testing::ExitedWithCode(noThrowOnQuit ? 20 : 10), "");
    }
}
