/*
 * Ties the player's settings (volume, resolution, full screen, tutorials, language) to their GUI
 * controls and to the engine objects they drive. A change made in a control reaches a slot such as
 * onSliderChanged, which calls the base class's SetValue; that stores the value if a profile is
 * active, runs Apply and emits ValueChanged. Apply writes the value back to the controls, so the
 * slots ignore reports that arrive while SetValue or a guarded Apply is running. Resolution and
 * full screen also use this path in reverse: they set the control from the display's mode and let
 * its report update the value.
 */
#include "game/misc/settings/ProfileSettings.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/gui/controls/GUICheckBoxButton.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/controls/GUISlider.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/render/display/Display.h"
#include "engine/sound/ISound.h"
#include "engine/sound/SoundVariable.h"
#include "engine/text/LanguageManager.h"

namespace Misc
{
    namespace
    {
        // The largest signed 32-bit number, passed as the last argument of every connect here;
        // ValueManager passes the same number for its profile signals.
        constexpr uint32_t kLastSlot = 0x7FFFFFFF;

        Engine::MyEngine* engine()
        {
            return Engine::MyEngine::GetInstance();
        }

        // The engine's display, or null while it has none.
        Engine::Display* display()
        {
            try
            {
                return engine()->GetDisplay();
            }
            catch (const Engine::error&)
            {
                return nullptr;
            }
        }
    }

    // An Engine::error on the way to the window becomes a null pointer, so the settings test the
    // pointer and need no handler of their own.
    template <class W>
    std::shared_ptr<W> FindSettingControl(const std::wstring& name)
    {
        try
        {
            return engine()->GetGUISystem()->GetWindow<W>(name);
        }
        catch (const Engine::error&)
        {
            return nullptr;
        }
    }

    // The template's body is visible only in this source file, so each control class needs its
    // instantiation here; using another class elsewhere without adding a line fails at link time.
    template std::shared_ptr<Engine::GUISlider> FindSettingControl<Engine::GUISlider>(const std::wstring&);
    template std::shared_ptr<Engine::GUICheckBoxButton> FindSettingControl<Engine::GUICheckBoxButton>(
        const std::wstring&);
    template std::shared_ptr<Engine::GUIChoosePanel> FindSettingControl<Engine::GUIChoosePanel>(const std::wstring&);

    // ---- volume ----

    template <class P>
    VolumeSlider<P>::VolumeSlider(const std::wstring& key, const std::wstring& sliderName,
                                  const std::wstring& variableName, const float& defaultValue)
        : ValueManager<float, P>(key, defaultValue), slider(FindSettingControl<Engine::GUISlider>(sliderName))
    {
        if (slider)
            slider->SliderChanged.connect(this, &VolumeSlider::onSliderChanged, kLastSlot);
        try
        {
            variable = engine()->GetSound()->GetGlobalVariable(variableName);
        }
        catch (const Engine::error&)
        {
            variable.reset();
        }
        // No profile manager is bound yet, so a value the slider reports back during this call can
        // change the setting but is not stored.
        Apply();
    }

    template <class P>
    VolumeSlider<P>::~VolumeSlider() = default;

    template <class P>
    void VolumeSlider<P>::Apply()
    {
        if (slider)
            slider->SetValue(this->value);
        // The variable is held weakly: once its owner has dropped it, lock gives null and only the
        // slider is updated.
        if (const std::shared_ptr<Engine::IGlobalSoundVariable> shared = variable.lock())
            shared->SetValue(this->value, 0.0f, 0.0f);
    }

    template <class P>
    int32_t VolumeSlider<P>::onSliderChanged(Engine::GUISlider&, float newValue)
    {
        // If SetValue(120) meets a slider that clamps to 100, the reported 100 is dropped here and
        // the setting keeps 120.
        if (!this->IsApplying())
            this->SetValue(newValue);
        return 0;
    }

    // ---- resolution ----

    template <class P>
    Resolution<P>::Resolution(const std::wstring&, const std::wstring& sliderName)
        : ValueManager<unsigned long, P>(L"RESOLUTION", 0), slider(FindSettingControl<Engine::GUISlider>(sliderName))
    {
        Engine::Display* const screen = display();
        // Without a slider or a display no signal is connected, and the value stays 0 until
        // someone calls SetValue.
        if (!slider || !screen)
            return;
        slider->SliderChanged.connect(this, &Resolution::onSliderChanged, kLastSlot);
        screen->modeChangedSignal.connect(this, &Resolution::onDisplayModesChanged, kLastSlot);
        onDisplayModesChanged(screen->GetCurrentMode());
    }

    template <class P>
    Resolution<P>::~Resolution() = default;

    // With five modes, values 0 to 4 pick an entry, while 5 or more falls through to the display's
    // current mode. Without a display the result is a default-constructed mode.
    template <class P>
    Engine::DisplayMode Resolution<P>::GetDisplayMode() const
    {
        Engine::Display* const screen = display();
        if (!screen)
            return Engine::DisplayMode();
        const std::vector<Engine::DisplayMode> modes = screen->GetDisplayModes();
        if (this->value < modes.size())
            return modes[this->value];
        return Engine::DisplayMode(screen->GetCurrentMode());
    }

    template <class P>
    int32_t Resolution<P>::onDisplayModesChanged(const Engine::DisplayModeFullscreen&)
    {
        Engine::Display* const screen = display();
        if (!slider || !screen)
            return 0;
        const size_t count = screen->GetDisplayModes().size();
        Engine::DisplayMode current;
        int index = 0;
        // Starts from the case that the current mode is not in the list: with five modes, maximum
        // and position are both 5, one past the last index. If GetMode finds it at index 2, they
        // become 4 and 2.
        float position = float(count);
        slider->maximum = float(count);
        if (screen->GetMode(current, index))
        {
            slider->maximum = count > 0 ? float(count - 1) : 0.0f;
            position = float(index);
        }
        // The maximum was written straight into the field, so the knob must be brought in line: a
        // slider at 7 with a new maximum of 4 is moved to 4, otherwise only its position is
        // refreshed.
        if (slider->value > slider->maximum)
            slider->SetValue(slider->maximum);
        else
            slider->UpdateSliderPosition();
        // Runs outside SetValue when the display calls, so IsApplying is false and the slider's
        // report goes through onSliderChanged into the value. Apply must come after it, because it
        // writes the value back to the slider and the label.
        slider->SetValue(position);
        Apply();
        return 0;
    }

    template <class P>
    void Resolution<P>::Apply()
    {
        if (!slider)
            return;
        const Engine::DisplayMode mode = GetDisplayMode();
        if (const std::shared_ptr<Engine::GUIWindow> label = slider->GetLabelWindow())
            if (label->GetCurrentState().options.GetCanChangeText(0))
            {
                std::wstring shown;
                label->GetTextObject().FormatText(shown, int(mode.width), int(mode.height), mode.refreshRate);
            }
        // Puts the knob on the whole index after a drag stopped between two modes.
        slider->SetValue(float(this->value));
    }

    template <class P>
    int32_t Resolution<P>::onSliderChanged(Engine::GUISlider&, float newValue)
    {
        // Adding 0.5 before the cast rounds to the nearest index: 2.6 becomes 3 and 2.4 becomes 2.
        if (!this->IsApplying())
            this->SetValue(static_cast<unsigned long>(newValue + 0.5f));
        return 0;
    }

    // ---- full screen ----

    template <class P>
    FullscreenWindow<P>::FullscreenWindow(const std::wstring& key, const std::wstring& boxName)
        : ValueManager<bool, P>(key, true), box(FindSettingControl<Engine::GUICheckBoxButton>(boxName))
    {
        if (!box)
            return;
        // Replaces the default of true before the slot is connected, so the value agrees with the
        // box even if the SetChecked below changes nothing and reports nothing.
        this->value = box->IsChecked();
        box->CheckChanged.connect(this, &FullscreenWindow::onCheckBoxChanged, kLastSlot);
        if (Engine::Display* const screen = display())
        {
            screen->modeChangedSignal.connect(this, &FullscreenWindow::onDisplayModeChanged, kLastSlot);
            box->SetChecked(screen->GetCurrentMode().fullscreen);
        }
        Apply();
    }

    template <class P>
    FullscreenWindow<P>::~FullscreenWindow() = default;

    template <class P>
    void FullscreenWindow<P>::Apply()
    {
        if (box)
            box->SetChecked(this->value);
    }

    template <class P>
    int32_t FullscreenWindow<P>::onCheckBoxChanged(Engine::GUICheckBoxButton&, bool checked)
    {
        if (!this->IsApplying())
            this->SetValue(checked);
        return 0;
    }

    // The value is not assigned here: it follows through onCheckBoxChanged when the box reports
    // the change. Apply then sets the box from the value.
    template <class P>
    int32_t FullscreenWindow<P>::onDisplayModeChanged(const Engine::DisplayModeFullscreen& mode)
    {
        if (box)
            box->SetChecked(mode.fullscreen);
        Apply();
        return 0;
    }

    // ---- tutorials ----

    template <class P>
    TutorialSwitch<P>::TutorialSwitch(const std::wstring& key, const std::wstring& first, const std::wstring& second,
                                      const std::wstring& third)
        : ValueManager<bool, P>(key, true)
    {
        // One of the boxes is on the new-player form: ticked off there, the player starts without
        // tutorials.
        this->NewProfilsTakeValue();
        const std::array<const std::wstring*, 3> names = {&first, &second, &third};
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            boxes[i] = FindSettingControl<Engine::GUICheckBoxButton>(*names[i]);
            if (boxes[i])
                boxes[i]->CheckChanged.connect(this, &TutorialSwitch::onCheckBoxChanged, kLastSlot);
        }
        Apply();
    }

    template <class P>
    TutorialSwitch<P>::~TutorialSwitch() = default;

    template <class P>
    void TutorialSwitch<P>::Apply()
    {
        // Has its own flag because the constructor calls Apply directly, where IsApplying is
        // false. Ticking one box sets all three, and their reports must not start further SetValue
        // calls.
        if (applying)
            return;
        applying = true;
        for (const std::shared_ptr<Engine::GUICheckBoxButton>& box : boxes)
            if (box)
                box->SetChecked(this->value);
        applying = false;
    }

    template <class P>
    int32_t TutorialSwitch<P>::onCheckBoxChanged(Engine::GUICheckBoxButton&, bool checked)
    {
        if (!applying)
            this->SetValue(checked);
        return 0;
    }

    // ---- language ----

    namespace
    {
        // Falls back from the active language to the default language's name, and to an empty name
        // if the engine raises an error.
        std::wstring activeLanguageName()
        {
            try
            {
                const Engine::LanguageManager* const languages = engine()->GetLanguageManager();
                if (const std::shared_ptr<Engine::Language>& active = languages->GetActiveLanguage())
                    return active->GetName();
                return languages->GetDefaultLanguageName();
            }
            catch (const Engine::error&)
            {
                return std::wstring();
            }
        }
    }

    // The language active at construction becomes both the value and the default.
    template <class P>
    LanguageSwitch<P>::LanguageSwitch(const std::wstring& key)
        : ValueManager<std::wstring, P>(key, activeLanguageName())
    {
        Apply();
    }

    template <class P>
    LanguageSwitch<P>::~LanguageSwitch() = default;

    template <class P>
    void LanguageSwitch<P>::AddChoosePanel(const std::wstring& windowName)
    {
        const std::shared_ptr<Engine::GUIChoosePanel> panel = FindSettingControl<Engine::GUIChoosePanel>(windowName);
        if (!panel)
            return;
        // Disconnecting first keeps a panel that is added twice from calling onChosen twice for
        // one choice.
        panel->Selected.disconnect(this);
        panel->Selected.connect(this, &LanguageSwitch::onChosen, kLastSlot);
        panels.push_back(panel);
        // Makes the new panel show the current language; it also requests that language and saves
        // the configuration again.
        Apply();
    }

    template <class P>
    void LanguageSwitch<P>::Apply()
    {
        if (applying)
            return;
        applying = true;
        // An error from the language manager or from saving is swallowed, so the panels are still
        // updated and the flag is cleared.
        try
        {
            // Clears the pending name, activates a known language and keeps an unknown one pending.
            engine()->GetLanguageManager()->RequestLanguage(this->value);
            engine()->SaveConfig();
        }
        catch (const Engine::error&)
        {
        }
        // Walks a copy, since a handler reached from the selection may call AddChoosePanel, and
        // growing the vector would invalidate the loop's iterators.
        for (const std::shared_ptr<Engine::GUIChoosePanel>& panel : std::vector(panels))
            panel->SelectWindowByName(this->value);
        applying = false;
    }

    template <class P>
    int32_t LanguageSwitch<P>::onChosen(Engine::GUIChoosePanel&, std::shared_ptr<Engine::GUIWindow>& window,
                                        unsigned long)
    {
        // Selecting the value in the other panels is no new choice.
        if (!applying && window)
            this->SetValue(window->GetName());
        return 0;
    }

    // These match the extern template declarations in the header; another profile type needs a
    // line in both places.
    template class VolumeSlider<BaseProfil>;
    template class Resolution<BaseProfil>;
    template class FullscreenWindow<BaseProfil>;
    template class TutorialSwitch<BaseProfil>;
    template class LanguageSwitch<BaseProfil>;
}
