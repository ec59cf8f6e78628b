/*
 * Checks the engine singleton's managers: which getters answer, who keeps extra managers alive,
 * how window focus spreads and in which order a release takes things down. A helper calls a fixed
 * list of getters and turns the ones that succeed into one string, which the tests compare before,
 * during and after a release. The tests share the process's one engine, so a test that installs
 * something for a while takes it out again. Those that change the engine for good run in child
 * processes and report through the exit code.
 */
#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/ApplicationParams.h"
#include "engine/render/display/Display.h"
#include "engine/engine/app/Environment.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputManager.h"
#include "engine/render/IRenderer.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/TextManager.h"

#include "support/ErrorMessage.h"
#include "support/FakeRenderer.h"
#include "support/Verdict.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace Engine;
using TestSupport::ErrorMessageOf;

namespace
{
    // Stands in for a renderer that has no texture manager. Once it is installed, the error from
    // GetTextureManager changes from a missing renderer to a missing texture manager.
    class EngineManagersFakeRenderer : public Fakes::Renderer
    {
    public:
        EngineManagersFakeRenderer() : Fakes::Renderer(nullptr, MyEngine::GetInstance()) {}
    };

    // A sound back end that plays nothing. Init reports success and the factory methods return
    // empty pointers, so no device is needed. Its one active part is SetFocus, which logs each
    // value in order for the focus test to compare.
    class FakeSound : public ISound
    {
    public:
        explicit FakeSound(SoundBaseParams* params) : ISound(L"FAKESOUND", params) {}
        void Update(const float&) override {}
        bool Init() override { return true; }
        void PauseAll() override {}
        void ResumeAll() override {}
        void SetFocus(const bool& focused) override { focusCalls.push_back(focused); }
        std::weak_ptr<ISoundCue> CreateCue(const std::wstring&, const float&, const float*, void*) override
        {
            return {};
        }
        std::weak_ptr<IWave> CreateWave(const std::wstring&, const float&, void*, void*) override { return {}; }
        std::vector<std::shared_ptr<ISoundPlayAble>> GetAllPlayAbles() override { return {}; }

        std::vector<bool> focusCalls;
    };

    // Logs the values of the engine's focus signal. It derives from has_slots because the signal
    // connects to member functions of such objects.
    class FocusListener : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onFocus(const bool& focus)
        {
            seen.push_back(focus);
            return 0;
        }
        std::vector<bool> seen;
    };

    // Which of the engine's getters still answer.
    std::wstring availableManagers(MyEngine& engine)
    {
        // The order of this table is the order of the words in the result, and each name carries
        // its own trailing space. Moving, renaming or adding an entry therefore means changing the
        // expected strings in the tests below.
        const std::vector<std::pair<const wchar_t*, std::function<void()>>> getters = {
            {L"gui ", [&] { engine.GetGUISystem(); }},
            {L"mesh ", [&] { engine.GetAnimatedMeshManager(); }},
            {L"anim ", [&] { engine.GetAnimationManager(); }},
            {L"controls ", [&] { engine.GetInputControllerManager(); }},
            {L"input ", [&] { engine.GetInputManager(); }},
            {L"font ", [&] { engine.GetFontManager(); }},
            {L"display ", [&] { engine.GetDisplay(); }},
            {L"sound ", [&] { engine.GetSoundManager(); }},
            {L"text ", [&] { engine.GetTextManager(); }},
            {L"language ", [&] { engine.GetLanguageManager(); }},
            {L"environment ", [&] { engine.GetEnvironment(); }},
            {L"cursor ", [&] { engine.GetCursor(); }},
        };
        std::wstring available;
        for (const auto& [name, getter] : getters)
        {
            // ErrorMessageOf yields this exact text when the getter raised nothing. Any other text
            // counts as a missing manager, whatever the message says.
            if (ErrorMessageOf(getter) == L"(no error)")
                available += name;
        }
        return available;
    }

    class ReleaseWitness : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onRelease()
        {
            // The snapshot is taken inside the signal, so it shows the state in the middle of the
            // release. One entry is added per call, which lets the test also prove that the signal
            // fired once.
            seen.push_back(availableManagers(*MyEngine::GetInstance()));
            return 0;
        }
        std::vector<std::wstring> seen;
    };
}

TEST(EngineManagers, EveryManagerIsThereAfterConstruction)
{
    MyEngine& engine = *MyEngine::GetInstance();
    EXPECT_EQ(availableManagers(engine),
              L"gui mesh anim controls input font display sound text language environment cursor ");
    EXPECT_EQ(engine.GetDisplay()->GetParams().title, L"$(PRODUCT_NAME)");
    EXPECT_EQ(engine.GetMouseInput()->GetName(), L"NULLMouseInput");
    EXPECT_NE(engine.GetKeyState(), nullptr);
    EXPECT_EQ(engine.GetSound()->GetName(), L"NULLSOUND");
}

TEST(EngineManagers, FurtherManagersLiveWhileTheEngineOrACallerHoldsThem)
{
    MyEngine& engine = *MyEngine::GetInstance();
    std::weak_ptr<GUISystem> first = engine.CreateGUISystem();
    std::weak_ptr<GUISystem> second = engine.CreateGUISystem();
    // The list starts with the default system and continues in order of creation.
    EXPECT_EQ(engine.GetAllGUISystems(),
              (std::vector<GUISystem*>{engine.GetGUISystem(), first.lock().get(), second.lock().get()}));

    // Not in the list: nothing changes.
    engine.ReleaseGUISystem(engine.GetGUISystemPtr());
    EXPECT_EQ(engine.GetAllGUISystems().size(), 3u);

    // This extra owner makes the difference between the two releases below. The first system had
    // no owner but the engine and expires at once; the second lives on through this pointer. Both
    // leave the engine's list all the same.
    std::shared_ptr<GUISystem> kept = second.lock();
    engine.ReleaseGUISystem(first);
    engine.ReleaseGUISystem(second);
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(second.expired());
    EXPECT_EQ(engine.GetAllGUISystems(), std::vector<GUISystem*>{engine.GetGUISystem()});

    // The engine's GUI systems are its cursor's receivers, the default one first, for as long as
    // they live.
    std::weak_ptr<GUISystem> third = engine.CreateGUISystem();
    EXPECT_EQ(engine.GetCursor()->GetDefaultReceiver(), engine.GetGUISystem());
    std::vector<GUISystem*> called;
    // Notes its own address when the cursor moves, so the test can tell which system was called.
    // The vector is held by reference and must outlive the object.
    struct Recording : GUISystem
    {
        explicit Recording(std::vector<GUISystem*>& called) : called(called) {}
        void CursorMove(Cursor&, const cml::vector2f&, ProcessedList&) override { called.push_back(this); }
        std::vector<GUISystem*>& called;
    };
    auto recording = std::make_shared<Recording>(called);
    // The shared pointer keeps the default system alive while another one is installed in its
    // place, so that it can be put back afterwards.
    const std::shared_ptr<GUISystem> standard = engine.GetGUISystemPtr().lock();
    engine.Install(recording);
    // Setting the position to its present value still notifies the receivers, so the test can
    // trigger a call without moving the cursor.
    engine.GetCursor()->SetPosition(engine.GetCursor()->GetPosition());
    EXPECT_EQ(called, std::vector<GUISystem*>{recording.get()}) << "the third one has no recording";
    engine.Install(standard);
    engine.ReleaseGUISystem(third);
    EXPECT_EQ(engine.GetCursor()->GetDefaultReceiver(), standard.get());
    // The engine has its standard system back, so this drops the test's own hold on the recording
    // one. The next cursor call must not reach it, and the list stays empty.
    recording.reset();
    called.clear();
    engine.GetCursor()->SetPosition(engine.GetCursor()->GetPosition());
    EXPECT_TRUE(called.empty());

    std::weak_ptr<AnimationManager> animations = engine.CreateAnimationManager();
    std::weak_ptr<AnimatedMesh2D::AnimatedMeshManager> meshes = engine.CreateAnimatedMeshManager();
    EXPECT_FALSE(animations.expired());
    engine.ReleaseAnimationManager(animations);
    engine.ReleaseAnimatedMeshManager(meshes);
    EXPECT_TRUE(animations.expired());
    EXPECT_TRUE(meshes.expired());
}

TEST(EngineManagers, TextureManagerIsAskedOfTheRendererItself)
{
    MyEngine& engine = *MyEngine::GetInstance();
    // This relies on no renderer being installed at this point. The tests share one engine, so one
    // that left its renderer behind would break this expectation.
    EXPECT_EQ(ErrorMessageOf([&] { engine.GetTextureManager(); }), L"No Renderer assigned");
    auto renderer = std::make_shared<EngineManagersFakeRenderer>();
    ASSERT_TRUE(engine.GetDisplay()->InstallRenderer(renderer));
    EXPECT_EQ(engine.GetRenderer(), renderer.get());
    EXPECT_EQ(ErrorMessageOf([&] { engine.GetTextureManager(); }), L"No Texturemanager assigned");
    // Taking the renderer out again returns the shared engine to the state that the first
    // expectation of this test needs, for example when the tests are repeated in one process.
    EXPECT_TRUE(engine.GetDisplay()->UninstallRenderer(renderer));
}

// Installing a sound plug-in changes the process's one engine for good: a child process.
TEST(EngineManagersDeathTest, WindowFocusReachesListenersAndTheSoundUnlessSwitchedOff)
{
    // The child loses the focus, gets an active message while changes are disabled, and then a
    // second one after they are enabled. The middle message must leave no trace, so signal and
    // sound each log two values, false and true, and not three. The listener is connected and the
    // sound installed before the first message, or they would miss it. _Exit ends the child
    // without running destructors of static objects.
    EXPECT_EXIT(
        {
            MyEngine& engine = *MyEngine::GetInstance();
            SoundManager& sounds = *engine.GetSoundManager();
            auto sound = std::make_shared<FakeSound>(sounds.GetParams());
            FocusListener listener;
            engine.focusSignal.connect(&listener, &FocusListener::onFocus);
            sounds.InstallSound(sound);

            engine.onWindowActive(false);
            const bool lost = !engine.HasFocus();
            engine.SetFocusChangeDisabled(true);
            engine.onWindowActive(true);
            const bool ignored = !engine.HasFocus();
            engine.SetFocusChangeDisabled(false);
            engine.onWindowActive(true);

            std::_Exit(
                TestSupport::AllHold(
                    {{"an inactive window takes the focus", lost},
                     {"with focus changes disabled the focus stays lost", ignored},
                     {"an active window gives the focus back", engine.HasFocus()},
                     {"the focus signal saw lost, then back", listener.seen == (std::vector<bool>{false, true})},
                     {"the sound was told lost, then back", sound->focusCalls == (std::vector<bool>{false, true})}})
                    ? 0
                    : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// Releasing empties the process's one engine, so these run in child processes of their own.
TEST(EngineManagersDeathTest, ReleaseGoesInItsFixedOrderAndOnlyOnce)
{
    // When the signal fires, the string lacks gui, mesh, anim and controls: these are gone
    // already, while the sound manager and the display still answer. The messages are collected
    // after the first release, and the second call has to cope with an empty engine. This child
    // leaves through std::exit instead of _Exit, since only that runs the destructors of static
    // objects and so covers the release at exit as well.
    EXPECT_EXIT(
        {
            MyEngine& engine = *MyEngine::GetInstance();
            ReleaseWitness witness;
            engine.releasePluginsSignal.connect(&witness, &ReleaseWitness::onRelease);
            engine.Release();
            // The back ends go while the managers they install into are still there.
            const bool ordered = witness.seen.size() == 1 &&
                                 witness.seen[0] == L"input font display sound text language environment cursor ";
            const bool empty = availableManagers(engine).empty();
            const bool verdict =
                TestSupport::AllHold({{"the back ends went first, in their order", ordered},
                                      {"no manager is left", empty},
                                      {"the input manager is reported missing",
                                       ErrorMessageOf([&] { engine.GetInputManager(); }) == L"No InputManger created!"},
                                      {"the key input is reported missing",
                                       ErrorMessageOf([&] { engine.GetKeyInput(); }) == L"No InputManger created!"},
                                      {"the renderer is reported missing",
                                       ErrorMessageOf([&] { engine.GetRenderer(); }) == L"No DisplayClass created!"},
                                      {"the sound is reported missing", ErrorMessageOf([&] { engine.GetSound(); }) ==
                                                                            L"No Default SoundManager created!"}});
            engine.Release();
            // The destructor at exit runs the release once more and finds everything gone.
            std::exit(verdict ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EngineManagers, BuiltInVariablesReadTheEnginesLiveValues)
{
    MyEngine& engine = *MyEngine::GetInstance();
    Environment& environment = *engine.GetEnvironment();
    std::wstring value;
    EXPECT_TRUE(environment.GetBuiltIn(value, L"$(PRODUCT_NAME)"));
    EXPECT_EQ(value, engine.GetApplicationParams()->GetProductName());

    // The reference reaches into the display's own parameters, so writing 800 and 600 here is what
    // the variable reads back. The copy restores the real mode for the tests that follow.
    DisplayModeFullscreen& mode = engine.GetDisplay()->GetParams().currentMode;
    const DisplayModeFullscreen kept = mode;
    mode.width = 800;
    mode.height = 600;
    EXPECT_TRUE(environment.GetBuiltIn(value, L"$(SCREEN_SIZE)"));
    EXPECT_EQ(value, L"800 600");
    mode = kept;

    // Feeds the timer a step of a quarter second, which the variable must print as 0.25 without
    // padding zeros.
    engine.GetUpdateTimer().Update(0.25, true);
    EXPECT_TRUE(environment.GetBuiltIn(value, L"$(DELTA_TIME)"));
    EXPECT_EQ(value, L"0.25");
}
