#pragma once

#include "engine/render/display/DisplayParams.h"
#include "game/misc/settings/ValueManager.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUICheckBoxButton;
    class GUIChoosePanel;
    class GUISlider;
    class GUIWindow;
    class IGlobalSoundVariable;
}

namespace Misc
{
    // The controls of the settings are found by name in the engine's GUI system when the setting
    // is made; a missing control, or one of another class, is left out, and so is everything
    // that would touch it.

    // A volume from 0 to 100: a slider and a global sound variable.
    template <class P>
    class VolumeSlider : public ValueManager<float, P>
    {
    public:
        VolumeSlider(const std::wstring& key, const std::wstring& sliderName, const std::wstring& variableName,
                     const float& defaultValue);
        ~VolumeSlider() override;

        // The slider clamps and snaps; the variable takes the value at once.
        void Apply() override;
        int32_t onSliderChanged(Engine::GUISlider& slider, float value);

    private:
        std::shared_ptr<Engine::GUISlider> slider;
        std::weak_ptr<Engine::IGlobalSoundVariable> variable;
    };

    // An index into the display's list of full-screen modes; one past the list stands for the
    // current mode when the list lacks it. Never bound to a profile: the engine keeps the mode in
    // its own configuration.
    template <class P>
    class Resolution : public ValueManager<unsigned long, P>
    {
    public:
        Resolution(const std::wstring& ignored, const std::wstring& sliderName);
        ~Resolution() override;

        // The mode the value selects, else the display's current one.
        Engine::DisplayMode GetDisplayMode() const;
        // Shows the mode in the slider's label; the mode itself changes when the options apply.
        void Apply() override;
        int32_t onSliderChanged(Engine::GUISlider& slider, float value);
        // The slider's range follows the list of modes, its knob the current mode.
        int32_t onDisplayModesChanged(const Engine::DisplayModeFullscreen& mode);

    private:
        std::shared_ptr<Engine::GUISlider> slider;
    };

    template <class P>
    class FullscreenWindow : public ValueManager<bool, P>
    {
    public:
        FullscreenWindow(const std::wstring& key, const std::wstring& boxName);
        ~FullscreenWindow() override;

        void Apply() override;
        int32_t onCheckBoxChanged(Engine::GUICheckBoxButton& box, bool checked);
        int32_t onDisplayModeChanged(const Engine::DisplayModeFullscreen& mode);

    private:
        std::shared_ptr<Engine::GUICheckBoxButton> box;
    };

    // Whether tutorials show, with three boxes that all show the one value.
    template <class P>
    class TutorialSwitch : public ValueManager<bool, P>
    {
    public:
        // The boxes are set in this order.
        TutorialSwitch(const std::wstring& key, const std::wstring& first, const std::wstring& second,
                       const std::wstring& third);
        ~TutorialSwitch() override;

        void Apply() override;
        // A box the switch sets itself does not count as a toggle.
        int32_t onCheckBoxChanged(Engine::GUICheckBoxButton& box, bool checked);

    private:
        std::array<std::shared_ptr<Engine::GUICheckBoxButton>, 3> boxes;
        bool applying = false;
    };

    // The name of the active language, shown by choose panels whose entries are named after the
    // languages. Never bound to a profile: the engine keeps the language in its configuration.
    template <class P>
    class LanguageSwitch : public ValueManager<std::wstring, P>
    {
    public:
        explicit LanguageSwitch(const std::wstring& key);
        ~LanguageSwitch() override;

        // A missing choose panel is skipped.
        void AddChoosePanel(const std::wstring& windowName);
        // An unknown language stays pending in the language manager and the active one stays.
        void Apply() override;
        int32_t onChosen(Engine::GUIChoosePanel& panel, std::shared_ptr<Engine::GUIWindow>& window,
                         unsigned long index);

    private:
        std::vector<std::shared_ptr<Engine::GUIChoosePanel>> panels;
        bool applying = false;
    };

    // The window of that name and class in the engine's GUI system; empty without a GUI system.
    template <class W>
    std::shared_ptr<W> FindSettingControl(const std::wstring& name);

    extern template class VolumeSlider<BaseProfil>;
    extern template class Resolution<BaseProfil>;
    extern template class FullscreenWindow<BaseProfil>;
    extern template class TutorialSwitch<BaseProfil>;
    extern template class LanguageSwitch<BaseProfil>;
}
