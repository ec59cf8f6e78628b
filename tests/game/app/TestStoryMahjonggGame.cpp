/*
 * Builds whole game objects on the process-wide engine and checks what loading, running and ending
 * them leave behind. A typical test mounts a temporary folder of small content files or the
 * shipped data, installs fakes for sound or rendering, and constructs the game in an inner scope.
 * Time advances only as far as the test steps the update timer; where frames matter it emits the
 * engine's update or render signal by hand. Checks after the inner scope cover the destructor:
 * files written, timers removed, texture managers given back. Engine, managers and static settings
 * outlive a test, so what one installs or changes there has to be put back before it returns.
 */
#include "game/app/StoryMahjonggGame.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/time/Timer.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputFakes.h"
#include "engine/input/InputStates.h"
#include "engine/engine/debug/GraphicsDebugProfiler.h"
#include "engine/gui/controls/GUICheckBoxButton.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/controls/GUIPanel.h"
#include "engine/gui/controls/GUIProgressbar.h"
#include "engine/gui/controls/GUISlider.h"
#include "engine/gui/controls/GUIToolTip.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/postprocess/PostprocessManager.h"
#include "engine/render/texture/BaseTexture.h"
#include "engine/render/IPostProcessRenderer.h"
#include "engine/render/RenderTargetFakes.h"
#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/FontManager.h"
#include "game/app/GameMenus.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/board/SteinSet.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuManager.h"
#include "game/misc/MusicManager.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/particles/PartikelManager.h"
#include "platform/win32/system/Clock.h"
#include "platform/win32/system/DebugOutput.h"

#include "engine/engine/app/ApplicationParams.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include "game/app/FreeLevels.h"
#include "game/app/TutorialsAside.h"
#include "support/BuildPaths.h"
#include "support/FakeRenderer.h"
#include "support/MountList.h"
#include "support/TempFolder.h"
#include "support/TextureSettingsScope.h"

#include "support/ShippedGame.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    // Adds up the time the game hands the sound.
    class TimedSound : public SoundFakes::Sound
    {
    public:
        using Sound::Sound;
        // Runs the fake's own update first, so it behaves as it would without this class, and then
        // sums the seconds. The sum shows both that the game's update step reaches the sound and
        // that it hands over the timer's delta unchanged.
        void Update(const float& elapsedSeconds) override
        {
            Sound::Update(elapsedSeconds);
            elapsed += elapsedSeconds;
        }
        float elapsed = 0.0f;
    };

    // Slot object for the renderer's auto-suspend signal. It derives from has_slots because the
    // signal can only connect to methods of such classes, and because that base drops the
    // connection when the counter is destroyed.
    struct CheckCounter : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int checks = 0;
        // The texture clock as it stood during the latest check. It is copied inside the slot
        // because the test wants to know whether the clock was moved before the check, which could
        // not be told afterwards.
        uint32_t clockSeen = 0;
        int32_t onCheck()
        {
            ++checks;
            clockSeen = Engine::BaseTexture::Clock;
            return 0;
        }
    };
}

TEST(StoryMahjonggGame, PlaysTheMusicOfMusicMscAndAdvancesSoundAndMusicInTheUpdateStep)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    folder.Write("music.msc", R"(<MUSIC><CHANNEL CUE="SONG"><PLAY_IN_MENU A="NULLMENU"/></CHANNEL></MUSIC>)");
    TestSupport::MountList::MountFolder(folder.Root(), 100, true);

    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::SoundManager* const manager = engine->GetSoundManager();
    auto sound = std::make_shared<TimedSound>(manager->GetParams());
    ASSERT_TRUE(manager->InstallSound(sound));
    // The cue has to be defined before the game is built: music.msc names it as SONG, and the
    // channel is expected to be playing it as soon as the constructor returns.
    sound->LoadDefinitions(
        LR"(<SOUNDS><CUE NAME="SONG" LOOP="-1"><WAVES_TO_PLAY><WAVE WAVE="song"/></WAVES_TO_PLAY></CUE></SOUNDS>)");

    {
        Mahjongg::StoryMahjonggGame game;
        const auto& channels = game.GetMusicManager()->GetChannels();
        // ASSERT rather than EXPECT, because the next lines index the first element and must not
        // run on an empty list.
        ASSERT_EQ(channels.size(), 1u);
        EXPECT_TRUE(channels[0]->IsActive());
        ASSERT_EQ(sound->cues.size(), 1u);
        EXPECT_TRUE(sound->cues[0]->IsPlaying());

        Engine::Timer& timer = engine->GetUpdateTimer();
        // The timer is advanced first and emitted second, since the receivers read the step from
        // the timer they are handed. One step of 0.25 s must arrive as 0.25 s in the sound and as
        // level 25 in the channel, which fits a fade-in of 100 per second from zero.
        timer.Update(0.25, true);
        engine->updateSignal.emit(timer);
        EXPECT_FLOAT_EQ(sound->elapsed, 0.25f);
        EXPECT_FLOAT_EQ(channels[0]->GetLevel(), 25.0f);
    }
    // Comes after the game's scope, so that the game still has its sound while it is destroyed.
    // The manager belongs to the engine and would otherwise carry this fake into later tests.
    EXPECT_TRUE(manager->UninstallSound(sound));
}

TEST(StoryMahjonggGame, LoadsEveryControlsFileInNameOrderAndTheCursorSettings)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    // Written before input.put although it sorts after it ('.' comes before '_'), so the order of
    // creation cannot pass for name order. It names CURSOR_ACTION_1 again without any combination;
    // the mouse button from input.put must survive that.
    folder.Write("input_more.put", "<CONTROLS><CONTROL NAME=\"PAUSE\"><KOMBO><KEYCOMBO> \"|VKC_P|\" </KEYCOMBO>"
                                   "</KOMBO></CONTROL><CONTROL NAME=\"CURSOR_ACTION_1\"/></CONTROLS>");
    folder.Write("input.put", "<CONTROLS><CONTROL NAME=\"CURSOR_ACTION_1\"><KOMBO><MOUSEBUTTON_KOMBO> \"|LEFT|\" "
                              "</MOUSEBUTTON_KOMBO></KOMBO></CONTROL></CONTROLS>");
    // CLEAR_DEFAULTS is set and there is a single INPUT_ACTION, so exactly one binding, the one to
    // PAUSE, may remain in the cursor afterwards.
    folder.Write("cursor.cur", "<CURSOR AUTO_SEND_GUI=\"ONLY_STD\" CLEAR_DEFAULTS=\"1\">"
                               "<INPUT_ACTION INPUT_CONTROL=\"PAUSE\" ACTION=\"ACTION3\"/></CURSOR>");
    TestSupport::MountList::MountFolder(folder.Root(), 1, true);

    Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
    Engine::InputControllerManager* controls = engine->GetInputControllerManager();
    // The manager is the engine's and may hold controls from earlier tests, which would spoil the
    // exact count below. The matching call at the end leaves it empty again.
    controls->Clear();
    Mahjongg::StoryMahjonggGame::LoadInput();
    Mahjongg::StoryMahjonggGame::LoadCursor();

    // Three CONTROL elements in two files make two controls: the repeated name is not entered a
    // second time.
    ASSERT_EQ(controls->GetAll().size(), 2u);
    ASSERT_EQ(controls->Get(L"CURSOR_ACTION_1")->combos.size(), 1u);
    EXPECT_EQ(controls->Get(L"CURSOR_ACTION_1")->combos[0].mouseButtons.size(), 1u);
    EXPECT_EQ(controls->Get(L"PAUSE")->combos[0].keys.size(), 1u);
    Engine::Cursor* cursor = engine->GetCursor();
    EXPECT_EQ(cursor->GetGUISending(), Engine::CursorGUISend::ONLY_STD);
    ASSERT_EQ(cursor->GetBindings().size(), 1u);
    EXPECT_EQ(cursor->GetBindings()[0].controlName, L"PAUSE");
    controls->Clear();
}

TEST(StoryMahjonggGame, LoadsEveryFontFileInNameOrder)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    // Sorts after font.fnt and repeats GAME_STYLE without a pass. The two passes from the first
    // file must still be there at the end, while the default style named here, LATER, takes
    // effect.
    folder.Write("font_more.fnt", R"(<FONTFILE DEFAULT_FONTSYTLE="LATER"><FONTSTYLES><FONTSTYLE NAME="GAME_STYLE"/>)"
                                  R"(<FONTSTYLE NAME="LATER"><STYLE SLOT="3"/></FONTSTYLE></FONTSTYLES></FONTFILE>)");
    folder.Write(
        "font.fnt",
        R"(<FONTFILE><FONTSTYLES><FONTSTYLE NAME="GAME_STYLE"><STYLE/><STYLE/></FONTSTYLE></FONTSTYLES></FONTFILE>)");
    // Well-formed font content under a name that does not end in .fnt. It proves that files are
    // picked by their name and not by what they contain.
    folder.Write("fonts.txt", R"(<FONTFILE><FONTSTYLES><FONTSTYLE NAME="NOT_A_FONT_FILE"/></FONTSTYLES></FONTFILE>)");
    TestSupport::MountList::MountFolder(folder.Root(), 1, true);

    // Held by value, so the earlier default style stays alive while the loading replaces it in the
    // manager's static slot.
    const std::shared_ptr<Engine::FontStyle> previous = Engine::FontManager::GetDefaultFontStyle();
    Mahjongg::StoryMahjonggGame::LoadFonts();
    Engine::FontManager* fonts = Engine::MyEngine::GetInstance()->GetFontManager();
    EXPECT_EQ(fonts->GetFontStyle(L"GAME_STYLE")->GetPassCount(), 2u);
    // Looking up an unknown style yields the default style, so equality with the default is how
    // the absence of NOT_A_FONT_FILE shows.
    EXPECT_EQ(fonts->GetFontStyle(L"NOT_A_FONT_FILE"), Engine::FontManager::GetDefaultFontStyle());
    // Slot 3 occurs in no other style of this test, so it identifies LATER as the new default.
    EXPECT_EQ(Engine::FontManager::GetDefaultFontStyle()->GetPass(0)->slot, 3);
    // The getter returns a reference to the shared slot, so this assignment puts the old style
    // back for the tests that follow.
    Engine::FontManager::GetDefaultFontStyle() = previous;
}

TEST(StoryMahjonggGame, KeepsSlot30TexturesAndLetsTexturesCheckTheirIdleTimeWhenDue)
{
    TextureSettingsScope restore;
    Engine::FileSystems::Get();
    Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
    Engine::DisplayBaseParams params;
    auto renderer = std::make_shared<Fakes::Renderer>(&params, engine);
    ASSERT_TRUE(engine->GetDisplay()->InstallRenderer(renderer));
    CheckCounter counter;
    renderer->autoSuspendCheckSignal.connect(&counter, &CheckCounter::onCheck);

    // Starts with all 32 bits set, so that the one bit the game clears stands out: 0xFFFFFFFF
    // without bit 30 (0x40000000) is 0xBFFFFFFF. Had the bit been clear already, the check would
    // prove nothing.
    Engine::TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS = 0xFFFFFFFF;
    {
        Mahjongg::StoryMahjonggGame game;
        EXPECT_EQ(Engine::TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS, 0xBFFFFFFFu);

        // Sets the tick count to a known value before the first check is due, as the check is
        // expected to copy it into the texture clock.
        Platform::SetTickCount(123456);
        // The slot runs on real time; the test steps it by the update timer's steps instead.
        const auto suspend = std::dynamic_pointer_cast<Engine::TimerSlot>(engine->GetUpdateTimer().Find(L"SUSPEND"));
        // The cast gives null both when no slot is called SUSPEND and when it is of another class.
        // Either way the lines below could not go on.
        ASSERT_TRUE(suspend);
        EXPECT_TRUE(suspend->use_real_delta);
        suspend->use_real_delta = false;
        // The first check waits five seconds for the start-up to settle.
        for (int frame = 0; frame < 16; ++frame)
            engine->GetUpdateTimer().Update(0.3, true);
        // 16 steps of 0.3 s make 4.8 s, just short of the five seconds. The next step reaches 5.1
        // s and must bring the first check.
        EXPECT_EQ(counter.checks, 0);
        engine->GetUpdateTimer().Update(0.3, true);
        EXPECT_EQ(counter.checks, 1);
        // The subtraction is unsigned: a clock still standing before 123456 wraps round to a huge
        // number and fails as well. So the one comparison bounds the value on both sides, from
        // 123456 up to 999 ms later.
        EXPECT_LT(counter.clockSeen - 123456u, 1000u) << "the clock moves to the tick count before the check";
        // Half a second on, no texture can have gone idle: the textures are not gone over.
        engine->GetUpdateTimer().Update(0.5, true);
        EXPECT_EQ(counter.checks, 1);
        // At the latest four seconds after the last check they are.
        Platform::SetTickCount(123456 + 4001);
        // The tick count now lies 4001 ms after its first setting, one millisecond past the
        // four-second limit, so this step of the timer has to go over the textures again.
        engine->GetUpdateTimer().Update(0.5, true);
        EXPECT_EQ(counter.checks, 2) << "the timer starts again";
    }
    Platform::SetTickCount(123456 + 9000);
    // Both the tick count and the timer are well past the next due time. If the game's destructor
    // had left the SUSPEND slot behind, the count would rise to 3 here.
    engine->GetUpdateTimer().Update(1.0, true);
    EXPECT_EQ(counter.checks, 2) << "the game took its timer with it";
    EXPECT_TRUE(engine->GetDisplay()->UninstallRenderer(renderer));
}

TEST(StoryMahjonggGame, LoadsTheTextFilesInNameOrder)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    // Written first but read second. Both files define GAME_ORDER, so the result b shows that name
    // order decides and that the later file replaces a text of the same name.
    folder.Write("texte_b.lng", "<TEXTE><TEXT NAME=\"GAME_ORDER\" LANG=\"GER\">\"|b|\"</TEXT></TEXTE>");
    folder.Write("texte_a.lng", "<TEXTE><TEXT NAME=\"GAME_ORDER\" LANG=\"GER\">\"|a|\"</TEXT>"
                                "<TEXT NAME=\"GAME_ONLY_A\" LANG=\"GER\">\"|nur a|\"</TEXT></TEXTE>");
    folder.Write("other.lng", "<TEXTE><TEXT NAME=\"GAME_ORDER\" LANG=\"GER\">\"|other|\"</TEXT></TEXTE>");
    TestSupport::MountList::MountFolder(folder.Root(), 1, true);

    // Asked for, as the configuration would: the locale does not choose.
    Engine::MyEngine::GetInstance()->GetLanguageManager()->RequestLanguage(L"GER");
    Mahjongg::StoryMahjonggGame::LoadTexts();
    Engine::TextManager* const texts = Engine::MyEngine::GetInstance()->GetTextManager();
    EXPECT_EQ(texts->GetString(L"GAME_ORDER"), L"b");
    // Replacing works text by text: an entry that only the earlier file has stays when the later
    // file is read.
    EXPECT_EQ(texts->GetString(L"GAME_ONLY_A"), L"nur a");
}

TEST(StoryMahjonggGame, TheShippedTextsNameTheProductAndItsVersionInBothLanguages)
{
    TestSupport::MountList mounts;
    const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
    TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 1, true);
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    // The settings asked for English before the texts were there.
    engine->GetLanguageManager()->RequestLanguage(L"ENG");

    Mahjongg::StoryMahjonggGame::LoadTexts();
    Engine::TextManager* const texts = engine->GetTextManager();
    Engine::ApplicationParams* const application = engine->GetApplicationParams();
    const std::wstring product = application->GetProductName();
    const auto& version = application->GetProductVersion();
    // Only the first two numbers of the version go into the title. With a product called Name and
    // a version beginning 1, 2, the expected text is "Name 1.2".
    const std::wstring title = product + L" " + std::to_wstring(version[0]) + L"." + std::to_wstring(version[1]);
    EXPECT_EQ(texts->GetCurrentLanguage(), L"ENG");
    EXPECT_EQ(texts->GetString(L"TITLE"), title);
    // The stored credits contain references to other texts, which GetString leaves in place here;
    // ResolveReferences fills them in. The studio's name is itself a text whose key is written
    // with the $( ) around it.
    EXPECT_EQ(texts->ResolveReferences(texts->GetString(L"CREDITS")),
              L"A game by " + texts->GetString(L"$(STUDIO_NAME)") + L". Welcome to " + product + L"!");
    // Without this the comparison above could hold with the name missing on both sides.
    EXPECT_FALSE(texts->GetString(L"$(STUDIO_NAME)").empty());

    // Switches the language after loading, without loading the files again, so the texts of both
    // languages must have been kept. The title is the same in both because it consists of product
    // name and version.
    ASSERT_TRUE(engine->GetLanguageManager()->SetActiveLanguage(L"GER"));
    EXPECT_EQ(texts->GetString(L"TITLE"), title);
    EXPECT_EQ(texts->GetString(L"YES"), L"Ja");
    EXPECT_EQ(texts->GetString(L"LOADING"), L"L\u00e4dt \u2026");
}

namespace
{
    // Writes down the profiler's events and, through the renderer, when the frame is presented.
    class EventLog : public Engine::GraphicsDebugProfiler
    {
    public:
        // Begin and end go into one flat list as "+name" and "-", so the nesting can still be read
        // from the order of the entries.
        void BeginEvent(const std::wstring& name) override { events.push_back(L"+" + name); }
        void EndEvent() override { events.push_back(L"-"); }
        // Markers are dropped on purpose: the list is compared as a whole, and a marker in it
        // would break the match.
        void SetMarker(const std::wstring&) override {}
        std::vector<std::wstring> events;
    };

    // A renderer whose post-processing is ready, with render targets that exist only in memory.
    class PostProcessingRenderer : public Fakes::Renderer
    {
    public:
        class ReadyPostProcessRenderer : public Engine::IPostProcessRenderer
        {
        public:
            ReadyPostProcessRenderer() : Engine::IPostProcessRenderer(L"READY") {}
            bool IsReady() override { return true; }
        };

        // In the initialiser log(log) the outer name is the member and the inner one the
        // parameter. The pointer is only borrowed, so the EventLog has to live longer than the
        // renderer.
        PostProcessingRenderer(Engine::DisplayBaseParams* params, Engine::MyEngine* engine, EventLog* log)
            : Fakes::Renderer(params, engine), log(log)
        {
            postProcessRenderer = std::make_shared<ReadyPostProcessRenderer>();
            renderTargetManager = Fakes::RenderTargetManager::MakeShared(this);
        }
        // Writes into the same list as the profiler events. That is what makes the order between
        // the post-processing and the presentation checkable at all.
        bool Present() override
        {
            log->events.push_back(L"present");
            return true;
        }
        EventLog* log;
    };
}

TEST(StoryMahjonggGame, RunsTheActivePostProcessesOfPostprocessPpBeforeEachFrameIsPresented)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    folder.Write("postprocess.pp", R"(<PP><POSTPROCESS NAME="LOOK"/><POSTPROCESS NAME="LOW" MAX_QUALITY="3"/>
        <ACTIVE>"|LOOK|""|LOW|"</ACTIVE></PP>)");
    TestSupport::MountList::MountFolder(folder.Root(), 100, true);
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::DisplayBaseParams params;
    // Declared before the renderer, and therefore destroyed after it, because the renderer keeps a
    // plain pointer to it.
    EventLog log;
    auto renderer = std::make_shared<PostProcessingRenderer>(&params, engine, &log);
    ASSERT_TRUE(engine->GetDisplay()->InstallRenderer(renderer));
    Engine::GraphicsDebugProfiler::Holder& holder = Engine::GraphicsDebugProfiler::GetInstance();
    // A copy of the whole holder, pointer and enabled flag together. The holder is global, while
    // the log put into it is a local variable of this test.
    const Engine::GraphicsDebugProfiler::Holder saved = holder;
    holder.profiler = &log;
    holder.enabled = true;
    {
        Mahjongg::StoryMahjonggGame game;
        // The splash's frames during the loading are its own.
        log.events.clear();
        ASSERT_NE(game.GetPostprocessManager(), nullptr);
        // Both names from ACTIVE are in the list, LOW included. The quality limit does not shorten
        // the list; it takes effect when the frame is drawn.
        EXPECT_EQ(game.GetPostprocessManager()->GetActive().size(), 2u);
        // Emits one frame by hand. The expected events read as an outer group, the LOOK pass
        // within it, the two ends, and the presentation last.
        engine->renderSignal.emit(engine->GetUpdateTimer());
        // The post-process that needs a lower quality than the game asks for stays out.
        EXPECT_EQ(log.events,
                  (std::vector<std::wstring>{L"+POSTPROCESS", L"+POSTPROCESS LOOK", L"-", L"-", L"present"}));
    }
    // Has to happen before the test returns, or the global holder would go on pointing at a log
    // that no longer exists.
    holder = saved;
    EXPECT_TRUE(engine->GetDisplay()->UninstallRenderer(renderer));
}

TEST(StoryMahjonggGame, KeepsThePlayersProfilesInTheSaveFolder)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    TestSupport::MountList::MountFolder(folder.Root(), 0, false);
    // The lines about the profile file; the other content files are missing here.
    std::string errors;
    // Keeps a line only if it is an error and names the profile file, so complaints about other
    // content cannot fail the test.
    Platform::SetDebugOutputObserver([&errors](const std::string& line) {
        if (line.find(" ERR ") != std::string::npos && line.find("profile.prf") != std::string::npos)
            errors += line;
    });

    // The first start writes the file as it ends: the root and the manager's empty variables.
    {
        Mahjongg::StoryMahjonggGame game;
        ASSERT_TRUE(game.GetProfilManager());
        EXPECT_EQ(game.GetProfilManager()->GetCount(), 0u);
        EXPECT_EQ(game.GetProfilManager()->GetMaxProfils(), 10u);
        // While the game runs there is no file yet, even though the profile manager exists; the
        // file checked below comes from the game's end.
        EXPECT_FALSE(folder.Exists("profile.prf"));
        game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Anna"));
        // Adding and deleting leaves no profile, but takes the manager through both changes. The
        // stored file must then hold nothing of Anna: its root has VARIABLES as its single child.
        game.GetProfilManager()->DeleteProfil(game.GetProfilManager()->Get(L"Anna"));
    }
    Engine::XML::Node stored;
    ASSERT_TRUE(stored.Load(std::wstring(L"profile.prf")));
    EXPECT_EQ(stored.GetName(), L"PROFILMANAGER");
    ASSERT_EQ(stored.GetChildCount(std::wstring(), true), 1u);
    EXPECT_TRUE(stored.GetChild(L"VARIABLES", -1, false)->IsEmpty(true));

    // The second start reads it without a complaint.
    {
        Mahjongg::StoryMahjonggGame game;
        // This time the profile stays, so the file that is cut in half further down was written by
        // a run that had a player.
        game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Anna"));
    }
    // Checked before the third run, because that one is meant to add an error to the same string.
    EXPECT_EQ(errors, "");

    // A file cut in half is kept aside with one line, and nothing is written over it in that run.
    const std::string whole = folder.Read("profile.prf");
    // Half of the text has the opening root tag but not the closing one, which is the state an
    // interrupted write would leave.
    folder.Write("profile.prf", whole.substr(0, whole.size() / 2));
    {
        Mahjongg::StoryMahjonggGame game;
        EXPECT_EQ(game.GetProfilManager()->GetCount(), 0u);
        // Gives the game something it would normally store at its end. The last check shows that
        // the damaged file is nevertheless left as it was.
        game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Anna"));
    }
    // The observer writes into the local errors string, so it has to be taken off before the test
    // returns.
    Platform::SetDebugOutputObserver({});
    // The same half must be found under both names: the damaged file is copied aside, not moved.
    EXPECT_EQ(folder.Read("profile.prf.bad"), whole.substr(0, whole.size() / 2));
    EXPECT_NE(errors.find("profile.prf ends before its root element does: kept as profile.prf.bad"), std::string::npos)
        << errors;
    EXPECT_EQ(folder.Read("profile.prf"), whole.substr(0, whole.size() / 2));
}

// A missing or damaged font file left every text blank without a word.
TEST(StoryMahjonggGame, WithoutAUsableFontFileTheTextsUseTheSystemsDejaVuAndSaySo)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    // The name fits the font*.fnt pattern while the content is not XML. The file is therefore
    // found but cannot be loaded, which has to end in the same fallback as having no font file.
    folder.Write("font.fnt", "\x01\x02 no font file");
    TestSupport::MountList::MountFolder(folder.Root(), 1, true);
    Engine::FontManager* fonts = Engine::MyEngine::GetInstance()->GetFontManager();
    std::string errors;
    Platform::SetDebugOutputObserver([&errors](const std::string& line) {
        // Counts only error lines that mention LoadFonts, since other code reading the broken file
        // may report it in its own words.
        if (line.find(" ERR ") != std::string::npos && line.find("LoadFonts") != std::string::npos)
            errors += line;
    });
    Mahjongg::StoryMahjonggGame::LoadFonts();
    Platform::SetDebugOutputObserver({});
    EXPECT_NE(errors.find("Mahjongg::StoryMahjonggGame::LoadFonts no font file (font*.fnt) loads: the texts use the "
                          "system's DejaVu Sans!"),
              std::string::npos)
        << errors;
    // The system's file is found and read (the fonts themselves need the FreeType factory).
    EXPECT_TRUE(fonts->GetFontResource(L"DejaVu Sans"));
}

TEST(StoryMahjonggGame, LoadsTheParticleFileIntoAManagerOnTheDefaultGUISystem)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "partikel");
    // SPARK is built on GLOW but still counts as a particle of its own, which gives the two below.
    // The spline is kept in a separate list and does not add to them. The time step of 0.02 shows
    // that the properties were read too.
    folder.Write("partikel/partikel.par", R"(<PARTIKELSYSTEM><PROPERTYS TIME_STEPS="0.02"/><PREFABS>
        <SPLINE_PREFABS><SPLINE NAME="ARC"/></SPLINE_PREFABS>
        <PARTIKEL_PREFABS><PARTIKEL NAME="GLOW"/><PARTIKEL NAME="SPARK" PREFAB="GLOW"/></PARTIKEL_PREFABS>
        </PREFABS></PARTIKELSYSTEM>)");
    TestSupport::MountList::MountFolder(folder.Root(), 100, true);
    Mahjongg::StoryMahjonggGame game;
    const Misc::PartikelManager* particles = game.GetPartikelManager();
    ASSERT_NE(particles, nullptr);
    EXPECT_DOUBLE_EQ(particles->GetTimeStep(), 0.02);
    EXPECT_EQ(particles->GetAll().size(), 2u);
    EXPECT_EQ(particles->GetSplinePrefabs().size(), 1u);
}

TEST(StoryMahjonggGame, LoadsTheMahjongSettingsAndTheShippedTileSetsAndNamesThemInTheLog)
{
    TestSupport::MountList mounts;
    // A player's own second settings file in place of the shipped one, read after "propertys.cfg".
    TestSupport::TempFolder own;
    // Sets two values and leaves out the rest. The checks below expect 2 and 5 for these two, and
    // next to them the settings that this file does not mention.
    own.Write("default_propertys.cfg", "<PROPERTYS MIX_SPEED=\"2\" COMBO_END_AT=\"5\"/>");
    // No particles: their textures go to the renderer's own manager, which outlives the game. The
    // mount list is searched in ascending priority, so this folder comes before the shipped one.
    TestSupport::TempFolder noParticles;
    std::filesystem::create_directories(noParticles.Path() / "partikel");
    noParticles.Write("partikel/partikel.par", "<PARTIKELSYSTEM/>");
    // Nor the start screen, whose file has the GUI system make a texture manager of its own.
    std::filesystem::create_directories(noParticles.Path() / "GUI");
    noParticles.Write("GUI/start.gui", "<GUI/>");
    TestSupport::MountList::MountFolder(noParticles.Root(), 0, true);
    TestSupport::MountList::MountFolder(own.Root(), 0, true);
    // Both real folders come after the two temporary ones, which have priority 0, so a file of the
    // same name in a temporary folder is found first.
    for (const auto& [folder, priority] : {std::pair{MAHJONGG_DATA_DIR, 1}, std::pair{MAHJONGG_CONTENT_DIR, 2}})
    {
        const std::string path = TestSupport::BesideTestExecutable(folder);
        TestSupport::MountList::MountFolder(std::wstring(path.begin(), path.end()), priority, true);
    }
    MahjonggTest::FakeOutputs outputs;
    ASSERT_TRUE(outputs.Installed());
    const std::shared_ptr<Fakes::Renderer>& renderer = outputs.renderer;
    std::string lines;
    // Collects any line with MAHJONGG in it, whatever its level, because the test demands that
    // loading this content says nothing at all.
    Platform::SetDebugOutputObserver([&lines](const std::string& line) {
        if (line.find("MAHJONGG") != std::string::npos)
            lines += line;
    });
    {
        Mahjongg::StoryMahjonggGame game;
        const std::shared_ptr<Mahjongg::MahjonggPropertys>& settings = game.GetMahjonggPropertys();
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->comboStartAt, 2u);
        EXPECT_EQ(settings->comboEndAt, 5u);
        EXPECT_FLOAT_EQ(settings->mixSpeed, 2.0f);
        EXPECT_DOUBLE_EQ(settings->points[Mahjongg::PointsType::MIX], -250.0);
        EXPECT_FLOAT_EQ(settings->maxComboMultiplier, 3.0f);
        EXPECT_EQ(settings->GetSteinSet()->GetName(), L"CLASSIC");
        // The game's settings; the mahjong minigame's own second set of tile sets comes when the
        // minigames are made.
        EXPECT_EQ(renderer->TextureManagerCount(), 1u);
        // The getter creates the minigames when they are first asked for. The number of texture
        // managers therefore goes from 1 to 2 across this line, and the order of the three checks
        // matters.
        ASSERT_TRUE(game.GetMinigameManager());
        EXPECT_EQ(renderer->TextureManagerCount(), 2u);
        EXPECT_EQ(Mahjongg::StoryMahjonggGame::DescribeSteinSets(*settings),
                  L"Tile sets: CLASSIC (42 types), JADE (42 types); active: CLASSIC");
    }
    EXPECT_EQ(lines, "") << "no warning about the mahjong content";
    EXPECT_EQ(renderer->TextureManagerCount(), 0u) << "the game gave the settings' texture manager back";
}

TEST(StoryMahjonggGame, LoadsTheShippedStartScreenCleanlyBlendsItInAndHandsItBack)
{
    MahjonggTest::ShippedGame shipped;
    ASSERT_TRUE(shipped.outputs.Installed());
    Engine::MyEngine* const engine = shipped.outputs.engine;
    const std::string& complaints = shipped.complaints;
    const std::shared_ptr<Fakes::Renderer>& renderer = shipped.outputs.renderer;
    Engine::GUISystem* const gui = engine->GetGUISystem();
    // The GUI system belongs to the engine and may already have windows. The count is taken before
    // the game exists, so the end can be compared with it and not with zero.
    const size_t windowsBefore = gui->GetTopLevelWindows().size();
    {
        Mahjongg::StoryMahjonggGame game;
        // A player who has played before: the first menu goes on to the main menu.
        game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Anna"));
        MahjonggTest::SetTutorialsAside(game);
        const std::vector<std::shared_ptr<Engine::GUIWindow>>& screen = game.GetStartScreen();
        ASSERT_EQ(screen.size(), 7u);
        // Windows are addressed by path, with | between a parent and its child.
        ASSERT_TRUE(gui->GetWindow<Engine::GUIWindow>(L"START_PANEL|QUIT"));
        // The controls are made as their classes.
        EXPECT_TRUE(gui->GetWindow<Engine::GUICheckBoxButton>(L"PROFILANLEGEN_PANEL|NP_TUTORIAL"));
        EXPECT_TRUE(gui->GetWindow<Engine::GUISlider>(L"START_SETTINGS|O_MUSIK_SLIDER"));
        EXPECT_TRUE(gui->GetWindow<Engine::GUIToolTip>(L"START_TOOLTIP"));
        const auto languages = gui->GetWindow<Engine::GUIChoosePanel>(L"START_PLAYERS|SM_LANGUAGE");
        ASSERT_TRUE(languages);
        ASSERT_EQ(languages->GetEntries().size(), 2u);
        EXPECT_EQ(languages->GetEntries()[0]->GetName(), L"GER");
        EXPECT_EQ(languages->GetEntries()[1]->GetName(), L"ENG");
        const auto players = gui->GetWindow<Engine::GUIPanel>(L"PROFIL_SCREEN|PROFILE_PANEL");
        ASSERT_TRUE(players && players->GetFirstSlider(false));
        EXPECT_EQ(players->verticalGranularity, cml::vector2f(1.0f, 4.0f));
        EXPECT_EQ(players->GetContentWindow()->GetName(), L"CONTENT");
        EXPECT_EQ(gui->GetLazyUpdates(), Engine::GUILazyUpdateMode::ONLY_IF_NEEDED);
        // The example sets come in through the prefabs' includes.
        EXPECT_TRUE(gui->GetShapeGoal(L"DIALOG_OPEN"));
        EXPECT_TRUE(gui->GetAnimGoal(L"DIALOG_SHOWN"));
        EXPECT_TRUE(gui->GetAnimator(L"BREATHE"));
        EXPECT_TRUE(gui->GetFFDParam(L"jelly"));

        Engine::Timer& timer = engine->GetUpdateTimer();
        // A single short step: long enough for the backdrop to start blending, too short for the
        // panel behind it in the sequence. A longer step here could hide the waiting.
        timer.Update(0.05, true);
        engine->updateSignal.emit(timer);
        // The main menu's windows follow one another: the backdrop is on its way, the panel waits.
        const std::shared_ptr<Engine::GUIWindow> panel = gui->GetWindow<Engine::GUIWindow>(L"START_PANEL");
        EXPECT_TRUE(gui->GetWindow<Engine::GUIWindow>(L"START_BACKDROP")->IsBlending());
        EXPECT_FALSE(panel->IsBlending());
        EXPECT_NE(panel->GetCurrentGoalName(), L"ANI_ON");
        // Starts at 3, so it makes 17 steps of 0.1 s. With the 0.05 s from above the screen has
        // had 1.75 s to blend in completely.
        for (int step = 3; step < 20; ++step)
        {
            timer.Update(0.1, true);
            engine->updateSignal.emit(timer);
        }
        // The tooltip shows and hides itself.
        for (const std::shared_ptr<Engine::GUIWindow>& window : screen)
        {
            if (window->GetName() != L"START_TOOLTIP")
            {
                EXPECT_EQ(window->GetCurrentGoalName(), L"ANI_ON")
                    << std::string(window->GetName().begin(), window->GetName().end());
            }
        }
        const std::shared_ptr<Engine::GUIWindow> quit = gui->GetWindow<Engine::GUIWindow>(L"START_PANEL|QUIT");
        EXPECT_EQ(quit->GetCurrentGoalName(), L"ANI_ON") << "the panel hands its goal on";

        // The free-play bridge starts over the level screen; a pair found by the board's pair
        // search is taken by clicks on its centres; "Back" returns.
        EXPECT_TRUE(gui->GetWindow<Engine::GUIWindow>(L"START_PANEL|PLAY"));
        // Starts the level directly on the game, without the menus. The way through the free-play
        // menu is tested further down.
        ASSERT_TRUE(game.startFreeLevel(MahjonggTest::FreeLevel(game, L"NORMAL", L"bridge")));
        Mahjongg::BaseLevel* const level = game.GetLevel();
        ASSERT_TRUE(level);
        EXPECT_EQ(level->GetState(), Mahjongg::LevelState::PLAYING);
        const int moves = level->GetMoveCount();
        EXPECT_GT(moves, 0);
        // 20 steps of 0.1 s give the change from start screen to level screen two seconds, after
        // which both must stand on their final goals.
        for (int step = 0; step < 20; ++step)
        {
            timer.Update(0.1, true);
            engine->updateSignal.emit(timer);
        }
        EXPECT_EQ(gui->GetWindow<Engine::GUIWindow>(L"DRAW_LEVEL_HG")->GetCurrentGoalName(), L"ANI_NORMAL_LEVEL");
        EXPECT_EQ(quit->GetCurrentGoalName(), L"ANI_OFF");
        cml::vector2f first;
        cml::vector2f second;
        // Fills in the centres of two matching tiles. The same coordinates serve the window search
        // and the level's clicks.
        ASSERT_TRUE(game.GetTestPair(first, second));
        // The cursor over a tile finds the board, whose clicks go to the level.
        std::shared_ptr<Engine::GUIWindow> under;
        gui->FindWindowAt(under, int32_t(first[0]), int32_t(first[1]), true);
        ASSERT_TRUE(under);
        EXPECT_EQ(under->GetName(), L"DRAW_LEVEL");
        // Remembered so that the checks compare gains. The following clicks are judged by what
        // they add to this value.
        const double points = level->GetPoints();
        // The match glows, without the textures the shipped ones draw.
        Misc::PartikelManager* const particles = game.GetPartikelManager();
        Engine::XML::Node glows;
        ASSERT_TRUE(glows.Deserialize(L"<R><PROPERTYS WINDOW=\"PARTIKEL\" USE_RELATIV_COORDS=\"1\"/><PREFABS>"
                                      L"<SPLINE_PREFABS><SPLINE NAME=\"MANA_SPLINE\"/><SPLINE NAME=\"MANA_SPLINE2\"/>"
                                      L"</SPLINE_PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"STEIN_MATCH_NORMAL\"/>"
                                      L"<PARTIKEL NAME=\"STEIN_MATCH_BONUS\"/><PARTIKEL NAME=\"STEIN_MATCH_GOAL\"/>"
                                      L"</PARTIKEL_PREFABS></PREFABS></R>",
                                      false, true));
        // Must come before the clicks: the second click makes the match, and the match looks for
        // its glows in the manager at that moment.
        particles->Load(glows);
        // The first click only selects a tile; the pair is taken, and its 20 points are given,
        // with the second.
        EXPECT_TRUE(level->OnClick(first));
        EXPECT_TRUE(level->OnClick(second));
        EXPECT_DOUBLE_EQ(level->GetPoints(), points + 20.0);
        // Each tile of the taken pair sets off as a glow in the particles' window.
        EXPECT_EQ(particles->GetMainWindow(), gui->GetWindow<Engine::GUIWindow>(L"PARTIKEL"));
        EXPECT_EQ(particles->GetPendingCount(), 2u);
        // The side panel's buttons reach the game through their clicks: the mix the pair's mana
        // cannot pay is refused, the combo's end is bought.
        const auto press = [&gui](const std::wstring& name) {
            // The names passed in are those of direct children of the side panel; the path in
            // front of them is added here.
            const std::shared_ptr<Engine::GUIWindow> button =
                gui->GetWindow<Engine::GUIWindow>(L"DRAW_LEVEL_HG|SIDE_PANEL|" + name);
            // A failed ASSERT inside a lambda leaves only the lambda. The test goes on after it,
            // but the button is not used.
            ASSERT_TRUE(button) << std::string(name.begin(), name.end());
            // A click comes with the device event that moves the input event counter.
            ++Engine::InputControllerManager::EventCounter;
            // Emits the button's own signal, so the handler runs without a cursor position and no
            // matter whether the blending has finished.
            button->Clicked.emit(*button, Engine::CursorAction::ACTION1);
        };
        const float mana = game.GetMana();
        // The two checks make sure that the refusal and the purchase below are really tested.
        // Index 0 of the costs belongs to BONUS_1 and index 3 to BONUS_4, and the mana must cover
        // the first but not the second.
        ASSERT_GE(mana, game.GetGameStyle().manaNeededBonus[0]);
        ASSERT_LT(mana, game.GetGameStyle().manaNeededBonus[3]);
        press(L"BONUS_4");
        // A refused bonus may change neither points nor mana.
        EXPECT_DOUBLE_EQ(level->GetPoints(), points + 20.0);
        EXPECT_EQ(game.GetMana(), mana);
        press(L"BONUS_1");
        EXPECT_EQ(game.GetMana(), mana - game.GetGameStyle().manaNeededBonus[0]);
        press(L"Back");
        // The level is gone as soon as the click returns; no frame has to pass first.
        EXPECT_FALSE(game.GetLevel());

        // The menus' own buttons lead between the screens and back; the pause keeps the level's menu.
        Mahjongg::GameMenus* const menus = game.GetGameMenus();
        ASSERT_TRUE(menus);
        const std::shared_ptr<Menues::MenuManager> manager = menus->GetManager();
        // Lets 20 frames of 0.1 s pass, two seconds in all, so that menu changes and blends that
        // take several frames are over before something is checked.
        const auto settle = [&]() {
            for (int step = 0; step < 20; ++step)
            {
                // Each frame's input step moves the input event counter.
                ++Engine::InputControllerManager::EventCounter;
                timer.Update(0.1, true);
                engine->updateSignal.emit(timer);
            }
        };
        // Unlike press, this takes the full path, lets the frames pass and then checks which menu
        // is active. Giving the current menu's name as expected thus states that the click must
        // not switch menus.
        const auto click = [&](const std::wstring& path, const std::wstring& expected) {
            const std::shared_ptr<Engine::GUIWindow> button = gui->GetWindow<Engine::GUIWindow>(path);
            ASSERT_TRUE(button) << std::string(path.begin(), path.end());
            ++Engine::InputControllerManager::EventCounter;
            button->Clicked.emit(*button, Engine::CursorAction::ACTION1);
            settle();
            ASSERT_TRUE(manager->GetActiveMenu());
            EXPECT_EQ(manager->GetActiveMenu()->GetName(), expected) << std::string(path.begin(), path.end());
        };
        // The window found is used without a check, so the name has to be that of an existing
        // window.
        const auto goal = [&gui](const wchar_t* name) {
            return gui->GetWindow<Engine::GUIWindow>(name)->GetCurrentGoalName();
        };
        manager->SetActiveMenu(L"HAUPTMENU", -1.0);
        settle();
        manager->SetActiveMenu(L"PROFIL", -1.0);
        settle();
        EXPECT_EQ(goal(L"PROFIL_SCREEN"), L"ANI_ON");
        EXPECT_EQ(goal(L"START_PANEL"), L"ANI_OFF");
        // Back on the main menu its row of buttons comes in first, then its buttons one by one.
        manager->SetActiveMenu(L"HAUPTMENU", -1.0);
        // Holds for each name the first step at which the window was seen on ANI_ON; later steps
        // do not overwrite it.
        std::map<std::wstring, int> firstOn;
        // 100 steps of 0.02 s cover the same two seconds as settle but five times as finely. With
        // steps of 0.1 s two windows could arrive in the same step, and the strict comparisons
        // below would fail.
        for (int step = 0; step < 100; ++step)
        {
            ++Engine::InputControllerManager::EventCounter;
            timer.Update(0.02, true);
            engine->updateSignal.emit(timer);
            for (const wchar_t* name : {L"MAIN_MENU_ROW", L"MAIN_MENU_ROW|MAIN_OPTIONS", L"MAIN_MENU_ROW|MAIN_PLAYERS"})
                if (!firstOn.count(name) && goal(name) == L"ANI_ON")
                    firstOn[name] = step;
        }
        // Must come before the comparisons, because the map's [] would insert a 0 for a window
        // that never arrived.
        ASSERT_EQ(firstOn.size(), 3u);
        EXPECT_LT(firstOn[L"MAIN_MENU_ROW"], firstOn[L"MAIN_MENU_ROW|MAIN_OPTIONS"]);
        EXPECT_LT(firstOn[L"MAIN_MENU_ROW|MAIN_OPTIONS"], firstOn[L"MAIN_MENU_ROW|MAIN_PLAYERS"]);
        manager->SetActiveMenu(L"PROFIL", -1.0);
        settle();
        click(L"PROFIL_SCREEN|PROFILE_OPTIONS", L"OPTIONEN");
        EXPECT_EQ(goal(L"START_SETTINGS"), L"ANI_ON");
        EXPECT_EQ(goal(L"PROFIL_SCREEN"), L"ANI_OFF");
        // The options go back to the screen they were opened from: here to the players, further
        // down to the main menu.
        click(L"OPTIONS_PANEL|OPTIONS_BACK", L"PROFIL");
        click(L"PROFIL_SCREEN|Back", L"HAUPTMENU");
        EXPECT_EQ(goal(L"START_PANEL"), L"ANI_ON");
        // The how-to-play cards turn forward and back.
        click(L"HOWTO_PANEL|HOWTO_NEXT", L"HAUPTMENU");
        EXPECT_EQ(goal(L"HOWTO_PANEL|HOWTO_CARD"), L"CARD_2");
        click(L"HOWTO_PANEL|HOWTO_NEXT", L"HAUPTMENU");
        EXPECT_EQ(goal(L"HOWTO_PANEL|HOWTO_CARD"), L"CARD_3");
        click(L"HOWTO_PANEL|HOWTO_PREV", L"HAUPTMENU");
        EXPECT_EQ(goal(L"HOWTO_PANEL|HOWTO_CARD"), L"CARD_2");
        EXPECT_EQ(goal(L"MAIN_MENU_ROW"), L"ANI_ON");
        click(L"MAIN_MENU_ROW|MAIN_OPTIONS", L"OPTIONEN");
        EXPECT_EQ(goal(L"MAIN_MENU_ROW"), L"ANI_OFF");
        // The options' language buttons switch every text's language.
        Engine::LanguageManager* const languageManager = engine->GetLanguageManager();
        // The language changes while the options stay open. English is chosen first and German
        // second, so each of the two buttons has to make a change of its own.
        click(L"LANGUAGE_ROW|LANGUAGE_ENG", L"OPTIONEN");
        EXPECT_EQ(languageManager->GetActiveLanguage()->GetName(), L"ENG");
        click(L"LANGUAGE_ROW|LANGUAGE_GER", L"OPTIONEN");
        EXPECT_EQ(languageManager->GetActiveLanguage()->GetName(), L"GER");
        click(L"OPTIONS_PANEL|OPTIONS_BACK", L"HAUPTMENU");
        click(L"MAIN_MENU_ROW|MAIN_PLAYERS", L"PROFIL");
        click(L"PROFIL_SCREEN|Back", L"HAUPTMENU");
        click(L"START_PANEL|PLAY", L"FREIESSPIEL");
        EXPECT_FALSE(game.GetLevel()) << "free play starts the level, not the main menu";
        EXPECT_EQ(goal(L"FREE_PLAY_PANEL"), L"ANI_ON");
        EXPECT_EQ(goal(L"START_PANEL"), L"ANI_OFF");
        // Free play's "Start" leads straight into the level: its goals stand on the side panel.
        const auto start = [&]() {
            // The goals screen must stay out of the way: the menu after the click is INGAME, and
            // the goals panel stands on ANI_OFF.
            click(L"FREE_PLAY_PANEL|FREE_PLAY_START", L"INGAME");
            EXPECT_EQ(goal(L"ZIELE_PANEL"), L"ANI_OFF");
        };
        start();
        EXPECT_TRUE(game.GetLevel());
        EXPECT_EQ(goal(L"PAUSE_BUTTON_PANEL"), L"ANI_ON");
        click(L"PAUSE_BUTTON_PANEL|PAUSE_OPEN", L"PAUSE");
        EXPECT_EQ(goal(L"PAUSE_PANEL"), L"ANI_ON");
        EXPECT_EQ(goal(L"PAUSE_BUTTON_PANEL"), L"ANI_DIMMED") << "the pause keeps the level's windows, dimmed";
        click(L"PAUSE_PANEL|PAUSE_RESUME", L"INGAME");
        EXPECT_EQ(goal(L"PAUSE_PANEL"), L"ANI_OFF");
        EXPECT_EQ(goal(L"PAUSE_BUTTON_PANEL"), L"ANI_ON");
        press(L"Back");
        // press does not let frames pass by itself, so the menu change that follows "Back" needs
        // this call.
        settle();
        EXPECT_EQ(manager->GetActiveMenu()->GetName(), L"FREIESSPIEL");
        EXPECT_FALSE(game.GetLevel());
        EXPECT_EQ(goal(L"FREE_PLAY_PANEL"), L"ANI_ON");
        EXPECT_EQ(goal(L"START_PANEL"), L"ANI_OFF") << "the menus, not the level screen, bring the screens back";

        // Escape goes through the engine's key input: it opens the pause in the level and
        // closes it again, and goes back on the other screens.
        Engine::InputControllerManager* const input = engine->GetInputControllerManager();
        input->SetCheckOnEvent(true);
        Engine::InputManager* const inputs = engine->GetInputManager();
        // Takes the place of the engine's key input, so the keys that count as held are those the
        // test puts into its state.
        const auto keyInput = std::make_shared<InputFakes::FakeKeyInput>(inputs->GetParams());
        inputs->AddKeyInput(keyInput);
        inputs->SetKeyInput(keyInput->GetName(), false);
        // Puts the key input back in its destructor, so that this also happens when an ASSERT
        // returns from the test early. It is declared after the game and therefore runs before the
        // game is destroyed.
        struct KeysBack
        {
            ~KeysBack()
            {
                // Another input is selected before this one is removed, so that the active key
                // input is not taken out while in use.
                inputs->SetKeyInput(L"NULLKeyInput", false);
                inputs->RemoveKeyInput(keyInput);
            }
            Engine::InputManager* inputs;
            std::shared_ptr<InputFakes::FakeKeyInput> keyInput;
        } keysBack{inputs, keyInput};
        InputFakes::FakeKeyState& keys = keyInput->state;
        // One complete key stroke: the key is in the held set during the down event and out of it
        // before the up event. Both events get a fresh list, so nothing marked by the first can
        // affect the second.
        const auto escape = [&](const std::wstring& expected) {
            keys.down.insert(Engine::VirtualKeyCode::VKC_ESCAPE);
            Engine::ProcessedList down(L"KEYDOWN");
            input->onKeyDown(keys, Engine::VirtualKeyCode::VKC_ESCAPE, down);
            keys.down.clear();
            Engine::ProcessedList up(L"KEYUP");
            input->onKeyUp(keys, Engine::VirtualKeyCode::VKC_ESCAPE, up);
            settle();
            ASSERT_TRUE(manager->GetActiveMenu());
            EXPECT_EQ(manager->GetActiveMenu()->GetName(), expected);
        };
        // The free-play screen is active here and no level runs, so Escape goes back to the main
        // menu and opens no pause.
        escape(L"HAUPTMENU");
        click(L"START_PANEL|PLAY", L"FREIESSPIEL");
        start();
        // In play the side panel shows the running combo, with its text's arguments filled in.
        std::wstring combo;
        // The text is fetched with its arguments in place: a 0 must appear for the combo that has
        // not begun, and a remaining { would mean a placeholder that was not filled.
        gui->GetWindow<Engine::GUIWindow>(L"DRAW_LEVEL_HG|SIDE_PANEL|I_COMBO")->GetTextObject().GetText(combo);
        EXPECT_NE(combo.find(L"0"), std::wstring::npos) << std::string(combo.begin(), combo.end());
        EXPECT_EQ(combo.find(L"{"), std::wstring::npos) << std::string(combo.begin(), combo.end());
        EXPECT_FALSE(game.GetLevel()->AreFacesHidden());
        escape(L"PAUSE");
        EXPECT_EQ(goal(L"PAUSE_BUTTON_PANEL"), L"ANI_DIMMED");
        EXPECT_TRUE(game.GetLevel()->AreFacesHidden()) << "the paused board hides its faces";
        escape(L"INGAME");
        EXPECT_EQ(goal(L"PAUSE_BUTTON_PANEL"), L"ANI_ON");
        EXPECT_FALSE(game.GetLevel()->AreFacesHidden());
        // Pauses once more, since the button tested next lies on the pause panel.
        escape(L"PAUSE");

        // "Leave level" ends the level from the pause; the level's windows come back undimmed.
        ASSERT_TRUE(game.GetLevel());
        click(L"PAUSE_PANEL|PAUSE_LEAVE", L"FREIESSPIEL");
        EXPECT_FALSE(game.GetLevel());
        EXPECT_EQ(goal(L"PAUSE_PANEL"), L"ANI_OFF");
        EXPECT_EQ(goal(L"FREE_PLAY_PANEL"), L"ANI_ON");
        start();
        EXPECT_EQ(goal(L"PAUSE_BUTTON_PANEL"), L"ANI_ON") << "not the dimmed goal the pause left";

        // A click on the end banner leaves the level; elsewhere it switches nothing.
        ASSERT_TRUE(game.GetLevel());
        // The signal is emitted directly, so the banner does not have to be showing and the board
        // does not have to be out of moves.
        click(L"I_NO_MOVES_LEFT", L"FREIESSPIEL");
        EXPECT_FALSE(game.GetLevel());
        // The same click without a level: the menu has to stay the one it was.
        click(L"I_NO_MOVES_LEFT", L"FREIESSPIEL");
    }
    EXPECT_EQ(complaints, "") << "the shipped GUI files load without an error or a warning";
    // Checked after the game's end: the windows it loaded have to be gone again, and those from
    // before must still be there.
    EXPECT_EQ(gui->GetTopLevelWindows().size(), windowsBefore);
    EXPECT_EQ(renderer->TextureManagerCount(), 0u) << "the GUI system gave its own texture manager back";
}

namespace
{
    // Notes at every presented frame the splash bar's fraction, while a splash GUI system is there.
    class SplashRecorder : public Fakes::Renderer
    {
    public:
        using Fakes::Renderer::Renderer;
        // Goes through all GUI systems because the splash has one of its own. Once no system has a
        // BAR window, frames add nothing, so the list holds just the loading's frames.
        bool Present() override
        {
            for (Engine::GUISystem* system : Engine::MyEngine::GetInstance()->GetAllGUISystems())
                if (const auto bar = system->GetWindow<Engine::GUIProgressbar>(L"BAR"))
                    shown.push_back(bar->GetShownFraction());
            return true;
        }
        std::vector<float> shown;
    };
}

TEST(StoryMahjonggGame, DrawsTheSplashBarAtEachOfTheSeventeenLoadingStepsAndCollectsTenGoalRowsPerScreen)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    folder.Write("splash.spl", R"(<SPLASH><GUI><WINDOW NAME="BAR" TYPE="PROGRESSBAR"/></GUI>
                                  <PROGRESS_BAR PROGRESSBAR="BAR" PERCENT="0 1"/></SPLASH>)");
    // Three windows out of the many possible goal rows, at the first and last positions. They show
    // that the number at the end of a name is the row's index and that the rest of the name
    // selects the screen and the part of the row.
    folder.Write("GUI/goals.gui", R"(<GUI><WINDOW NAME="GOAL_ZIELE_HAKEN_9"/><WINDOW NAME="GOAL_AUSWERTUNG_0"/>
                                     <WINDOW NAME="GOAL_INPROGRESS_INGAME_TEXT_0"/></GUI>)");
    // start.gui only pulls in the other file. The reference is written with a backslash although
    // the file was created with a forward slash, so both forms have to lead to the same file.
    folder.Write("GUI/start.gui", R"(<GUI><GUI_FILE FILE_NAME="GUI\goals.gui"/></GUI>)");
    TestSupport::MountList::MountFolder(folder.Root(), 1, true);
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::DisplayBaseParams params;
    auto renderer = std::make_shared<SplashRecorder>(&params, engine);
    ASSERT_TRUE(engine->GetDisplay()->InstallRenderer(renderer));
    {
        Mahjongg::StoryMahjonggGame game;
        // The steps are not even: the bar mostly moves by 0.05, but jumps from 0.4 to 0.5, from
        // 0.55 to 0.65 and at the end from 0.85 to 1. A loading step added or moved in the
        // constructor needs a change here too.
        const std::vector<float> expected = {0.0f, 0.05f, 0.1f,  0.15f, 0.2f,  0.25f, 0.3f,  0.35f, 0.4f,
                                             0.5f, 0.55f, 0.65f, 0.7f,  0.75f, 0.8f,  0.85f, 1.0f};
        // A different number of frames has to stop the test here, because the loop reads both
        // lists by the same index.
        ASSERT_EQ(renderer->shown.size(), expected.size());
        for (size_t n = 0; n < expected.size(); ++n)
            EXPECT_FLOAT_EQ(renderer->shown[n], expected[n]) << "step " << n;
        for (Engine::GUISystem* system : engine->GetAllGUISystems())
            EXPECT_FALSE(system->GetWindow<Engine::GUIWindow>(L"BAR")) << "the splash is gone with the construction";

        const auto& rows = game.GetGoalWindows();
        // There are always ten rows per screen, whichever windows exist. A missing window leaves a
        // null entry at its index, so code that walks the rows has to check them.
        for (const auto& screen : rows)
            EXPECT_EQ(screen.size(), 10u);
        EXPECT_EQ(game.GetEvaluationGoalWindows().size(), 10u);
        // Row 9 has its tick because GOAL_ZIELE_HAKEN_9 is in the file; row 8 has none. First is
        // the tick's window and second the text's.
        EXPECT_TRUE(rows[2][9].first) << "ZIELE's last tick";
        EXPECT_FALSE(rows[2][8].first);
        EXPECT_TRUE(rows[3][0].second) << "the in-game rows";
        EXPECT_TRUE(game.GetEvaluationGoalWindows()[0]);
    }
    EXPECT_TRUE(engine->GetDisplay()->UninstallRenderer(renderer));
}

TEST(StoryMahjonggGame, TheQualityFollowsTheFrameRateAndThePlayedTimeShowsInWholeMinutesAndSeconds)
{

    // The pairs fit a straight line from 20 to 40 fps that is held at its ends: 30 fps gives (30 -
    // 20) / 20 = 0.5, while 15 stays at 0 and 60 at 1.
    const std::pair<float, float> rates[] = {{30.0f, 0.5f}, {15.0f, 0.0f}, {20.0f, 0.0f}, {40.0f, 1.0f}, {60.0f, 1.0f}};
    for (const auto& [fps, quality] : rates)
        EXPECT_FLOAT_EQ(Mahjongg::StoryMahjonggGame::QualityFromFps(fps), quality) << fps << " fps";
    // Seconds are rounded before they are split, so 60 never shows in the seconds: 59.6 becomes 60
    // and then 1:00, and 125.2 becomes 125 and then 2:05. A half rounds up, and minutes do not
    // turn into hours: 3599.5 gives 60:00.
    const std::pair<double, std::pair<float, float>> times[] = {
        {59.6, {1.0f, 0.0f}}, {125.2, {2.0f, 5.0f}}, {0.4, {0.0f, 0.0f}}, {3599.5, {60.0f, 0.0f}}};
    for (const auto& [seconds, shown] : times)
        EXPECT_EQ(Mahjongg::StoryMahjonggGame::MinutesAndSeconds(seconds), shown) << seconds << " s";
}

// The board hides its faces in a pause and without focus, not in play, on the goals or under the
// level's own strip, and never once the level has ended (unless the window lost focus).
TEST(StoryMahjonggGame, ThePausedLookFollowsTheClockTheMenuTheFocusAndTheStrips)
{
    const struct
    {
        // The first two and the last of the inputs come from the level; focus is true while the
        // window has it.
        bool ended, clockPaused, focus;
        const wchar_t* menu;
        // levelStrip is the remaining input, covered the expected result.
        bool levelStrip, covered;
    } looks[] = {
        {false, true, true, L"PAUSE", false, true},    {false, false, true, L"INGAME", false, false},
        {false, true, true, L"INGAME", false, false},  {false, true, true, L"ZIELE", false, false},
        {false, true, true, L"PAUSE", true, false},    {true, true, true, L"PAUSE", false, false},
        {false, false, false, L"INGAME", false, true}, {true, false, false, L"AUSWERTUNG", false, true},
        {false, false, false, L"ZIELE", false, false},
    };
    // The index goes into the message and counts from 0. Case 2, for instance, has a stopped clock
    // in INGAME and stays uncovered, and case 7 is covered after the end of the level because the
    // focus is lost.
    for (size_t n = 0; n < std::size(looks); ++n)
        EXPECT_EQ(Mahjongg::StoryMahjonggGame::PausedLook(looks[n].ended, looks[n].clockPaused, looks[n].focus,
                                                          looks[n].menu, looks[n].levelStrip),
                  looks[n].covered)
            << "case " << n;
}

namespace
{
    // Shift is held as long as shiftHeld says so.
    class ShiftState : public InputFakes::FakeKeyState
    {
    public:
        // The game asks how long a key has been down. A time above zero means held and zero means
        // not held, and keys other than Shift are never held here.
        uint32_t GetKeyDownTime(Engine::VirtualKeyCode::Enumeration key) const override
        {
            return shiftHeld && key == Engine::VirtualKeyCode::VKC_SHIFT ? 120u : 0u;
        }
        bool shiftHeld = false;
    };
}

TEST(StoryMahjonggGame, ShiftF1SwitchesTheSpriteBatchingOnlyInDebugModeAndEveryPrimaryPressClicks)
{
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::SoundManager* const manager = engine->GetSoundManager();
    auto sound = std::make_shared<SoundFakes::Sound>(manager->GetParams());
    ASSERT_TRUE(manager->InstallSound(sound));
    {
        Mahjongg::StoryMahjonggGame game;
        ShiftState keys;
        Engine::ProcessedList processed{L"Keys"};
        struct Case
        {
            bool debug;
            bool shift;
            Engine::VirtualKeyCode::Enumeration key;
            bool batching;
        };
        // One game goes through all the cases, so they build on one another. The first three each
        // lack one condition and leave the batching on, the fourth switches it off, the fifth on
        // again, and the last must not touch it. Reordering them changes the expected values.
        const Case cases[] = {
            {false, true, Engine::VirtualKeyCode::VKC_F1, true},
            {true, false, Engine::VirtualKeyCode::VKC_F1, true},
            {true, true, Engine::VirtualKeyCode::VKC_F2, true},
            {true, true, Engine::VirtualKeyCode::VKC_F1, false},
            {true, true, Engine::VirtualKeyCode::VKC_F1, true},
            {false, false, Engine::VirtualKeyCode::VKC_RETURN, true},
        };
        for (const Case& c : cases)
        {
            engine->SetDebugMode(c.debug);
            keys.shiftHeld = c.shift;
            game.onKey(keys, c.key, processed);
            EXPECT_EQ(game.IsSpriteBatching(), c.batching) << c.debug << c.shift << c.key;
        }
        // Debug mode is a setting of the shared engine and would otherwise still be on for later
        // tests.
        engine->SetDebugMode(false);

        Engine::Cursor* const cursor = engine->GetCursor();
        // Both presses reach the game through the cursor's signal, but a single KLICK may come of
        // them: the secondary action makes no sound.
        for (const auto action : {Engine::CursorAction::ACTION2, Engine::CursorAction::ACTION1})
            cursor->StartSignal.emit(*cursor, action, processed);
        std::vector<std::wstring> started;
        // All waves the fake has made since the game began are listed, so another sound started
        // during the key cases would show up here as well.
        for (const auto& wave : sound->waves)
            started.push_back(wave->GetName());
        EXPECT_EQ(started, std::vector<std::wstring>{L"KLICK"});
    }
    EXPECT_TRUE(manager->UninstallSound(sound));
}
