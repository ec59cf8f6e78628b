#pragma once

#include "engine/engine/enums/InputEnums.h"
#include "engine/engine/math/Sensitivity.h"
#include "engine/input/InputStates.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class InputControl;
    class InputControllerManager;
    class MyEngine;

    namespace XML
    {
        class Node;
    }

    // One key entry (KEYCOMBO) or one mouse-button entry (MOUSEBUTTON_KOMBO): codes that must be
    // down, pressed or up, or, without codes, any of them.
    class ButtonKombo
    {
    public:
        ButtonKombo();

        // A name that is no key (or button) is skipped with one line. False when every name
        // given was skipped: the entry would otherwise stand for any key.
        bool LoadKeys(const XML::Node& node);
        void SaveKeys(XML::Node& node) const;
        bool LoadMouseButtons(const XML::Node& node);
        void SaveMouseButtons(XML::Node& node) const;

        InputMode::Enumeration mode = InputMode::DOWN;
        // A key entry fills the first list, a mouse-button entry the second: each in the type its
        // state asks for, so that evaluating copies nothing.
        std::vector<VirtualKeyCode::Enumeration> keyCodes;
        std::vector<MouseButton::Enumeration> buttons;
        bool onlyThese = true;
        Sensitivity<float> sensitivity;
    };

    class JoyButtonKombo
    {
    public:
        JoyButtonKombo();

        // As ButtonKombo::LoadKeys.
        bool Load(const XML::Node& node);
        void Save(XML::Node& node) const;

        std::wstring joystick;
        InputMode::Enumeration mode = InputMode::DOWN;
        std::vector<JoyButton::Enumeration> buttons;
        bool onlyThese = true;
        Sensitivity<float> sensitivity;
    };

    // Mouse axes with the directions of each that count.
    class AxisKombo
    {
    public:
        AxisKombo();

        // An axis name that is no axis is skipped with its modes (one line). False when axes were
        // named and none is known.
        bool Load(const XML::Node& node);
        void Save(XML::Node& node) const;

        std::vector<AxisSelector> axes;
        Sensitivity<float> sensitivity;
    };

    class JoyAxisKombo : public AxisKombo
    {
    public:
        bool Load(const XML::Node& node);
        void Save(XML::Node& node) const;

        std::wstring joystick;
    };

    // The condition an input control tests (one KOMBO): entries of five kinds, any one of which
    // makes it hold, references to other controls, and sub-combos that refine a combo which holds.
    class InputKombo
    {
    public:
        InputKombo();

        // Appends what the element holds. References resolve against the engine's input
        // controller manager; the second form names the registry to ask.
        void Load(const XML::Node& node);
        void Load(const XML::Node& node, const InputControllerManager* controls);
        // Into an element the caller made (KOMBO, or SUB_KOMBO for a sub-combo).
        void Save(XML::Node& node) const;

        // Whether the combo holds now. The outputs are accumulators the caller starts; entries
        // that hold raise value (by magnitude) and maximum, axes report position and moved.
        bool Evaluate(float& value, float& maximum, float& position, wchar_t& typed, int32_t& key, bool& moved) const;

        bool HasEntries() const;

        // Two linear points, (0, 0) and (65535, 65535): a button reports 1, an axis its movement.
        static const Sensitivity<float>& DefaultSensitivity();

        std::vector<ButtonKombo> keys;
        std::vector<ButtonKombo> mouseButtons;
        std::vector<AxisKombo> mouseAxes;
        std::vector<JoyButtonKombo> joyButtons;
        std::vector<JoyAxisKombo> joyAxes;
        std::vector<InputKombo> subKombos;
        std::vector<std::shared_ptr<InputControl>> controls;
        MyEngine* engine;
        bool ignoreVirtualKeyboard = false;
    };
}
