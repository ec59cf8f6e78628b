/*
 * Exercises settings that tie one value to GUI controls, to a part of the engine (sound variable,
 * language manager or display) and mostly to a text stored in the active player. The base fixture
 * puts a GUI system and a sound of its own into the shared engine and makes three players; the
 * derived one adds a fake window and renderer to the display. Each test changes one side, be it a
 * control, the player, a signal or the setting itself, and checks that the others follow. The
 * engine outlives the tests, so the fixtures put back the GUI system, the display parameters and
 * the clock mode.
 */
#include "game/misc/settings/ProfileSettings.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUICheckBoxButton.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/controls/GUISlider.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/render/display/Display.h"
#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "platform/win32/system/Clock.h"

#include "support/FakeRenderer.h"
#include "support/FakeWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Misc::BaseProfil;

namespace
{
    using SettingsManager = Misc::ProfilManager<BaseProfil>;

    // A text that does not parse is a non-fatal failure: the test is marked failed, but goes on
    // with the node as it stands.
    Engine::XML::Node ParseProfileSettings(const std::wstring& text)
    {
        Engine::XML::Node root;
        EXPECT_TRUE(root.Deserialize(text, false, true));
        return root;
    }

    Engine::MyEngine* TheEngine()
    {
        return Engine::MyEngine::GetInstance();
    }

    // Counts what settings and profiles announce.
    class Signals : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // One slot serves settings of different value types, so the type has to be named when
        // connecting, as in onSetting<float>. The values are ignored; just the number of calls
        // counts.
        template <typename T>
        int32_t onSetting(const T&, const T&)
        {
            ++settingChanges;
            return 0;
        }
        // Counts by key over all players together: a change of the same key in A and in B adds 2
        // to one counter.
        int32_t onProfil(BaseProfil&, const std::wstring& key)
        {
            ++profilChanges[key];
            return 0;
        }
        int settingChanges = 0;
        std::map<std::wstring, int> profilChanges;
    };

    // The options' controls in a GUI system of their own in the engine, a sound with the two
    // volume variables, and players: A stores the sound volume 33 and no tutorial choice, B
    // stores nothing, C a volume that is no number.
    class Settings : public ::testing::Test
    {
    protected:
        Settings()
        {
            // The engine hands out a weak pointer, so the old GUI system is held here as an owner;
            // otherwise replacing it on the next line could destroy it before the destructor puts
            // it back.
            previousGUI = TheEngine()->GetGUISystemPtr().lock();
            TheEngine()->Install(gui);
            // The sound slider runs from 5 to 100 in steps of 1, so that a value of 0 lies outside
            // its range. NOT_A_SLIDER is a plain window, used wherever a test needs a name that
            // exists but has the wrong type.
            gui->Load(ParseProfileSettings(
                L"<GUI><WINDOW NAME=\"O_SOUND_SLIDER\" TYPE=\"SLIDER\"><SLIDER_PARAMS MIN_VALUE=\"5\" "
                L"MAX_VALUE=\"100\" GRANULARITY=\"1\"/></WINDOW>"
                L"<WINDOW NAME=\"O_FULLSCREEN\" TYPE=\"CHECKBOX\"/><WINDOW NAME=\"TUT_TUTORIAL\" TYPE=\"CHECKBOX\"/>"
                L"<WINDOW NAME=\"H_TUT_AKT\" TYPE=\"CHECKBOX\"/><WINDOW NAME=\"NP_TUTORIAL\" TYPE=\"CHECKBOX\"/>"
                L"<WINDOW NAME=\"NOT_A_SLIDER\"/>" +
                Chooser(L"SM_LANGUAGE") + Chooser(L"O_LANGUAGE") + L"</GUI>"));

            auto sounds = std::make_shared<Engine::SoundManager>();
            TheEngine()->Install(sounds);
            sound = std::make_shared<SoundFakes::Sound>(sounds->GetParams());
            EXPECT_TRUE(sounds->InstallSound(sound));
            // Both variables start at 0, so any other reading later shows that a setting wrote to
            // them.
            sound->LoadDefinitions(L"<SOUNDS><GLOBAL_VARIABLE NAME=\"SOUND_VOLUME\" VAR_VALUE=\"0\"/>"
                                   L"<GLOBAL_VARIABLE NAME=\"MUSIC_VOLUME\" VAR_VALUE=\"0\"/></SOUNDS>");

            for (const wchar_t* name : {L"A", L"B", L"C"})
            {
                auto profil = std::make_shared<BaseProfil>(name);
                profil->ValueChanged.connect(&signals, &Signals::onProfil);
                // The false adds the player without making him active; the tests select one
                // themselves.
                profils->AddProfil(false, profil);
            }
            profils->Get(L"A")->SetValue(L"SOUND_VOLUME", L"33");
            profils->Get(L"C")->SetValue(L"SOUND_VOLUME", L"loud");
            // The slot was connected before the two volumes were stored, so those changes are
            // dropped here and the tests count only their own.
            signals.profilChanges.clear();
        }

        ~Settings() override { TheEngine()->Install(previousGUI); }

        // Builds a choose panel whose entries carry the names of the languages. Their order gives
        // the index: GER is 0, ENG is 1.
        static std::wstring Chooser(const std::wstring& name)
        {
            return L"<WINDOW NAME=\"" + name +
                   L"\" TYPE=\"CHOOSEPANEL\"><CHOOSEPANEL_PARAMS><PANEL GUIWINDOW=\"ENTRIES\"/></CHOOSEPANEL_PARAMS>"
                   L"<WINDOW NAME=\"ENTRIES\"><WINDOW NAME=\"GER\"/><WINDOW NAME=\"ENG\"/></WINDOW></WINDOW>";
        }

        // The name must be one of the two variables defined in the constructor, since the locked
        // pointer is used without a check.
        float Variable(const std::wstring& name) const { return sound->GetGlobalVariable(name).lock()->GetValue(); }

        template <typename W>
        std::shared_ptr<W> Control(const std::wstring& name) const
        {
            return gui->GetWindow<W>(name);
        }

        // Created by its initializer, before the constructor's body runs, and therefore ready to
        // be installed there.
        std::shared_ptr<Engine::GUISystem> gui = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<Engine::GUISystem> previousGUI;
        std::shared_ptr<SoundFakes::Sound> sound;
        std::shared_ptr<SettingsManager> profils = std::make_shared<SettingsManager>(10, 0, L"", false);
        Signals signals;
    };
}

TEST_F(Settings, AVolumeFollowsTheActivePlayer)
{
    // The arguments are the key stored in the player, the slider, the sound variable and the
    // default. No player is known yet, so the default 75 has to reach slider and variable at once.
    Misc::VolumeSlider<BaseProfil> volume(L"SOUND_VOLUME", L"O_SOUND_SLIDER", L"SOUND_VOLUME", 75.0f);
    volume.ValueChanged.connect(&signals, &Signals::onSetting<float>);
    const auto slider = Control<Engine::GUISlider>(L"O_SOUND_SLIDER");
    EXPECT_FLOAT_EQ(slider->value, 75.0f) << "applied at construction";
    EXPECT_FLOAT_EQ(Variable(L"SOUND_VOLUME"), 75.0f);

    // A is made active before the setting gets the manager, so the setting has to read the player
    // it finds and cannot wait for a change of player.
    profils->SelectProfil(L"A");
    volume.SetProfilManager(profils);
    EXPECT_FLOAT_EQ(volume.GetValue(), 33.0f);
    EXPECT_EQ(profils->Get(L"A")->GetValue(L"SOUND_VOLUME"), L"33");
    EXPECT_EQ(signals.settingChanges, 1);
    // The counts were cleared in the fixture, so this announcement belongs to taking over the
    // player: the key is announced once although its text is still 33.
    EXPECT_EQ(signals.profilChanges[L"SOUND_VOLUME"], 1);
    EXPECT_FLOAT_EQ(slider->value, 33.0f);
    EXPECT_FLOAT_EQ(Variable(L"SOUND_VOLUME"), 33.0f);

    // A player without the value takes the default and keeps it.
    profils->SelectProfil(L"B");
    EXPECT_FLOAT_EQ(volume.GetValue(), 75.0f);
    EXPECT_EQ(profils->Get(L"B")->GetValue(L"SOUND_VOLUME"), L"75");

    // The slider sets the value and stores it in the active player.
    slider->SetValue(40.4f);
    EXPECT_FLOAT_EQ(volume.GetValue(), 40.0f);
    EXPECT_EQ(profils->Get(L"B")->GetValue(L"SOUND_VOLUME"), L"40");
    EXPECT_EQ(profils->Get(L"A")->GetValue(L"SOUND_VOLUME"), L"33");

    // A stored text that is no number gives 0, which the slider shows at its minimum.
    profils->SelectProfil(L"C");
    EXPECT_FLOAT_EQ(volume.GetValue(), 0.0f);
    // The slider's 5 does not travel back: the setting was still 0 after the slider had been
    // updated.
    EXPECT_FLOAT_EQ(slider->value, 5.0f);

    // No player: the value stays in memory.
    profils->SetActiveProfil(nullptr);
    // Without a player the value still goes on to the sound variable.
    volume.SetValue(60.0f);
    EXPECT_FLOAT_EQ(Variable(L"SOUND_VOLUME"), 60.0f);

    // Missing or mistaken controls and variables are skipped.
    Misc::VolumeSlider<BaseProfil> lost(L"MUSIC_VOLUME", L"NOT_A_SLIDER", L"NO_VARIABLE", 50.0f);
    lost.SetProfilManager(profils);
    lost.SetValue(20.0f);
    EXPECT_FLOAT_EQ(lost.GetValue(), 20.0f);
    // The key has no effect on the sound by itself: MUSIC_VOLUME exists, but it was not passed as
    // the variable's name and so keeps its 0.
    EXPECT_FLOAT_EQ(Variable(L"MUSIC_VOLUME"), 0.0f);
}

TEST_F(Settings, TheTutorialBoxesShowOneValueStoredOncePerToggle)
{
    Misc::TutorialSwitch<BaseProfil> tutorials(L"SHOW_TUTORIALS", L"TUT_TUTORIAL", L"H_TUT_AKT", L"NP_TUTORIAL");
    for (const wchar_t* name : {L"TUT_TUTORIAL", L"H_TUT_AKT", L"NP_TUTORIAL"})
        EXPECT_TRUE(Control<Engine::GUICheckBoxButton>(name)->IsChecked()) << "the default shows";
    profils->SelectProfil(L"A");
    tutorials.SetProfilManager(profils);
    // A had no choice stored, so taking him over may announce the default; clearing leaves only
    // the toggles to be counted.
    signals.profilChanges.clear();

    Control<Engine::GUICheckBoxButton>(L"NP_TUTORIAL")->SetChecked(false);
    EXPECT_FALSE(tutorials.GetValue());
    EXPECT_FALSE(Control<Engine::GUICheckBoxButton>(L"TUT_TUTORIAL")->IsChecked());
    EXPECT_FALSE(Control<Engine::GUICheckBoxButton>(L"H_TUT_AKT")->IsChecked());
    // The switch updates the two other boxes itself. If their changes were stored again, one
    // toggle would count 3 instead of 1.
    EXPECT_EQ(signals.profilChanges[L"SHOW_TUTORIALS"], 1);
    EXPECT_EQ(profils->Get(L"A")->GetValue(L"SHOW_TUTORIALS"), L"0");

    Control<Engine::GUICheckBoxButton>(L"TUT_TUTORIAL")->SetChecked(true);
    EXPECT_TRUE(Control<Engine::GUICheckBoxButton>(L"NP_TUTORIAL")->IsChecked());
    EXPECT_EQ(signals.profilChanges[L"SHOW_TUTORIALS"], 2);

    // The new-player form's box ticked off: the player made then starts without tutorials, also
    // for those who read his values before the switch hears of him; a player already there keeps
    // his value.
    Control<Engine::GUICheckBoxButton>(L"NP_TUTORIAL")->SetChecked(false);
    // B gets the opposite of what the switch holds now, so that the later check can tell his own
    // value from one carried over.
    profils->Get(L"B")->SetValue(L"SHOW_TUTORIALS", L"1");
    std::wstring seenFirst;
    struct FirstReader : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        std::wstring* seen = nullptr;
        // Copies the value while the signal is running. A look after AddProfil returns could not
        // tell whether the value was there in time or was filled in later.
        int32_t onActive(std::shared_ptr<BaseProfil> now, std::shared_ptr<BaseProfil>)
        {
            if (now)
                *seen = now->GetValue(L"SHOW_TUTORIALS");
            return 0;
        }
    } reader;
    reader.seen = &seenFirst;
    profils->ActiveProfilChanged.connect(&reader, &FirstReader::onActive, 0);
    // The true makes the new player active at once, so the reader has already been called when
    // AddProfil returns.
    ASSERT_TRUE(profils->AddProfil(true, std::make_shared<BaseProfil>(L"NEW")));
    EXPECT_EQ(seenFirst, L"0");
    EXPECT_FALSE(tutorials.GetValue());
    EXPECT_EQ(profils->Get(L"NEW")->GetValue(L"SHOW_TUTORIALS"), L"0");
    profils->SelectProfil(L"B");
    EXPECT_TRUE(tutorials.GetValue());
    EXPECT_TRUE(Control<Engine::GUICheckBoxButton>(L"NP_TUTORIAL")->IsChecked());
    // The reader and the string it writes to are locals of this test, while the manager belongs to
    // the fixture and lives longer.
    profils->ActiveProfilChanged.disconnect(&reader);

    // Only the boxes that exist take part.
    Misc::TutorialSwitch<BaseProfil> partial(L"OTHER", L"MISSING", L"NOT_A_SLIDER", L"NP_TUTORIAL");
    partial.SetValue(false);
    EXPECT_FALSE(Control<Engine::GUICheckBoxButton>(L"NP_TUTORIAL")->IsChecked());
}

TEST_F(Settings, TheLanguageIsChosenInEveryPanelAndAnUnknownOneWaits)
{
    Engine::LanguageManager* const languages = TheEngine()->GetLanguageManager();
    languages->AddLanguage(L"GER");
    languages->AddLanguage(L"ENG");
    // The switch takes its default from the active language, so this has to be set before it is
    // constructed.
    ASSERT_TRUE(languages->SetActiveLanguage(L"GER"));

    Misc::LanguageSwitch<BaseProfil> language(L"LANGUAGE");
    EXPECT_EQ(language.GetDefault(), L"GER");
    language.AddChoosePanel(L"SM_LANGUAGE");
    language.AddChoosePanel(L"O_LANGUAGE");
    language.AddChoosePanel(L"NOT_A_SLIDER");
    const auto start = Control<Engine::GUIChoosePanel>(L"SM_LANGUAGE");
    const auto options = Control<Engine::GUIChoosePanel>(L"O_LANGUAGE");
    EXPECT_EQ(options->GetCurrentIndex(), 0u);

    // The choice goes from this panel to the setting, and from there to the language manager and
    // to the other panel.
    EXPECT_TRUE(start->SelectWindowByName(L"ENG"));
    EXPECT_EQ(language.GetValue(), L"ENG");
    EXPECT_EQ(languages->GetActiveLanguage()->GetName(), L"ENG");
    std::shared_ptr<Engine::GUIWindow> shown;
    options->GetCurrentWindow(shown);
    EXPECT_EQ(shown->GetName(), L"ENG");

    // FRA was never added, so ENG stays active and the name is kept as pending. Setting a known
    // language below applies it and empties the pending name.
    language.SetValue(L"FRA");
    EXPECT_EQ(languages->GetActiveLanguage()->GetName(), L"ENG");
    EXPECT_EQ(languages->GetPendingLanguageName(), L"FRA");
    options->GetCurrentWindow(shown);
    EXPECT_EQ(shown->GetName(), L"ENG") << "no entry of that name";

    language.SetValue(L"GER");
    EXPECT_EQ(languages->GetPendingLanguageName(), L"");
    EXPECT_EQ(languages->GetActiveLanguage()->GetName(), L"GER");
}

namespace
{
    // The engine's display with a window and a renderer that offer four modes, the current one
    // 1024 x 768; the options' resolution slider shows the chosen mode in its label.
    class DisplaySettings : public Settings
    {
    protected:
        DisplaySettings()
        {
            Platform::SetManualClock(true);
            Engine::Display* const display = TheEngine()->GetDisplay();
            // A copy taken before the first change below; the destructor writes it back.
            saved = display->GetParams();
            window = std::make_shared<Fakes::Window>(&display->GetParams());
            renderer = std::make_shared<Fakes::Renderer>(&display->GetParams());
            renderer->display = display;
            display->GetParams().useResolutionsToUse = false;
            display->GetParams().greaterThanDesktop = true;
            display->GetParams().currentMode = Current(1024, 768, true);
            // The renderer is installed only if the window was. The result is kept and checked in
            // Start.
            installed = display->InstallWindow(window) && display->InstallRenderer(renderer);

            // The text exists in both languages, so the label reads the same whichever one is
            // active. The placeholders are width, height and refresh rate.
            TheEngine()->GetTextManager()->Load(ParseProfileSettings(
                L"<TEXTE><TEXT NAME=\"TEST_RESOLUTION\" LANG=\"GER\">\"|{0} x {1}, {2} Hz|\"</TEXT>"
                L"<TEXT NAME=\"TEST_RESOLUTION\" LANG=\"ENG\">\"|{0} x {1}, {2} Hz|\"</TEXT></TEXTE>"));
            // Loaded on top of the base fixture's controls, which stay usable. The slider has no
            // MAX_VALUE here because the setting derives it from the number of modes.
            gui->Load(ParseProfileSettings(
                L"<GUI><WINDOW NAME=\"O_RESOLUTON_SLIDER\" TYPE=\"SLIDER\"><SLIDER_PARAMS LABEL=\"LABEL\" "
                L"SLIDER=\"KNOB\" GRANULARITY=\"0\" AUTO_UPDATE_LABEL=\"0\"/><WINDOW NAME=\"KNOB\"/>"
                L"<WINDOW NAME=\"LABEL\"><WINDOW_PARAMS><OPTION_GOALS>"
                L"<OPTION_GOAL NAME=\"O\" CAN_CHANGE_TEXT=\"1\"/></OPTION_GOALS><ANIM_GOALS><ANIM_GOAL "
                L"NAME=\"DEFAULT\" OPTIONS=\"O\"/></ANIM_GOALS><TEXT_PARAM TEXT_ID=\"TEST_RESOLUTION\"/>"
                L"</WINDOW_PARAMS></WINDOW></WINDOW></GUI>"));
        }

        // Runs before the base destructor, so the display is back in its old state before the GUI
        // system is exchanged.
        ~DisplaySettings() override
        {
            Engine::Display* const display = TheEngine()->GetDisplay();
            display->UninstallWindow(window);
            display->UninstallRenderer(renderer);
            display->GetParams() = saved;
            Platform::SetManualClock(false);
        }

        // The display offers these modes from now on.
        void Start(const std::vector<Engine::DisplayMode>& modes)
        {
            renderer->modes = modes;
            EXPECT_TRUE(installed && TheEngine()->GetDisplay()->Init());
        }

        // Format and rate are fixed, so modes differ only in size; the 60 Hz in the expected
        // labels comes from here.
        static Engine::DisplayMode Mode(int32_t width, int32_t height)
        {
            return Engine::DisplayMode(width, height, Engine::DisplayFormat::ARGB8_U, 60.0);
        }

        static Engine::DisplayModeFullscreen Current(int32_t width, int32_t height, bool fullscreen)
        {
            Engine::DisplayModeFullscreen mode;
            // Assigns just the base part of the mode; the full-screen flag is set separately
            // below.
            static_cast<Engine::DisplayMode&>(mode) = Mode(width, height);
            mode.fullscreen = fullscreen;
            return mode;
        }

        std::wstring Label() const
        {
            std::shared_ptr<Engine::GUIWindow> label;
            Control<Engine::GUISlider>(L"O_RESOLUTON_SLIDER")->GetSubWindow(label, L"LABEL");
            std::wstring text;
            return label->GetText(text);
        }

        Engine::DisplayBaseParams saved;
        std::shared_ptr<Fakes::Window> window;
        std::shared_ptr<Fakes::Renderer> renderer;
        bool installed = false;
    };
}

TEST_F(DisplaySettings, TheResolutionSliderChoosesAmongTheModes)
{
    Start({Mode(800, 600), Mode(1024, 768), Mode(1280, 720), Mode(1600, 900)});
    Misc::Resolution<BaseProfil> resolution(L"", L"O_RESOLUTON_SLIDER");
    const auto slider = Control<Engine::GUISlider>(L"O_RESOLUTON_SLIDER");
    // The slider's value is an index into the modes: four modes give a maximum of 3, and the
    // current 1024 x 768 is the second, index 1.
    EXPECT_FLOAT_EQ(slider->maximum, 3.0f);
    EXPECT_EQ(resolution.GetValue(), 1u);
    EXPECT_EQ(Label(), L"1024 x 768, 60 Hz");

    // 2.6 goes to the nearest index, 3, and is not cut down to 2.
    slider->SetValue(2.6f);
    EXPECT_EQ(resolution.GetValue(), 3u);
    EXPECT_EQ(resolution.GetDisplayMode(), Mode(1600, 900));
    EXPECT_EQ(Label(), L"1600 x 900, 60 Hz");

    // A current mode the list lacks stands one past its end.
    Engine::Display* const display = TheEngine()->GetDisplay();
    // The mode is written straight into the parameters, so the signal has to be emitted by hand
    // for the setting to notice. With four modes listed, the extra one gets index 4 and the
    // maximum grows from 3 to 4.
    display->GetParams().currentMode = Current(1000, 700, true);
    display->modeChangedSignal.emit(display->GetCurrentMode());
    EXPECT_FLOAT_EQ(slider->maximum, 4.0f);
    EXPECT_FLOAT_EQ(slider->value, 4.0f);
    EXPECT_EQ(resolution.GetValue(), 4u);
    EXPECT_EQ(resolution.GetDisplayMode(), Mode(1000, 700));
}

TEST_F(DisplaySettings, ASingleModeLeavesTheKnobAtTheStart)
{
    Start({Mode(1024, 768)});
    Misc::Resolution<BaseProfil> resolution(L"", L"O_RESOLUTON_SLIDER");
    const auto slider = Control<Engine::GUISlider>(L"O_RESOLUTON_SLIDER");
    EXPECT_EQ(slider->maximum, 0.0f);
    EXPECT_EQ(resolution.GetValue(), 0u);
    EXPECT_EQ(Label(), L"1024 x 768, 60 Hz");
    std::shared_ptr<Engine::GUIWindow> knob;
    slider->GetSubWindow(knob, L"KNOB");
    // With a maximum of 0 the range is empty, and a position computed as a share of it would be 0
    // / 0. The knob must get real coordinates all the same.
    const Engine::QUAD<float> place = knob->GetCurrentState().shape.GetRelativ(0);
    EXPECT_EQ(place.P0[0], 0.0f);
    EXPECT_FALSE(std::isnan(place.P1[0]));
}

TEST_F(DisplaySettings, TheFullScreenBoxFollowsTheDisplay)
{
    Start({Mode(1024, 768)});
    Misc::FullscreenWindow<BaseProfil> fullscreen(L"FULLSCREEN", L"O_FULLSCREEN");
    const auto box = Control<Engine::GUICheckBoxButton>(L"O_FULLSCREEN");
    EXPECT_TRUE(fullscreen.GetValue());
    EXPECT_TRUE(box->IsChecked());
    Engine::Display* const display = TheEngine()->GetDisplay();
    // Only the signal carries the windowed mode; the test leaves the display's parameters alone.
    // Ticking the box afterwards tests the opposite direction.
    display->modeChangedSignal.emit(Current(1024, 768, false));
    EXPECT_FALSE(fullscreen.GetValue());
    EXPECT_FALSE(box->IsChecked());
    box->SetChecked(true);
    EXPECT_TRUE(fullscreen.GetValue());

    Misc::FullscreenWindow<BaseProfil> boxless(L"FULLSCREEN", L"MISSING");
    boxless.SetValue(false);
    EXPECT_FALSE(boxless.GetValue());
}
