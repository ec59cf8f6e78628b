/*
 * Checks how an InputKombo is read from XML, evaluated against faked input, and written back. The
 * evaluation test walks a table: for each case Show puts the input into the fake states, Read
 * parses the combo, and Evaluate's result and outputs are compared with the row. Combos may refer
 * to other controls by name, so the fixture keeps a registry holding one control, REF, whose state
 * is set directly. The remaining tests cover names and pairs that cannot be used, and a round trip
 * through Save and Load.
 */
#include "InputFakes.h"

#include "engine/input/InputControl.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputKombo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using InputFakes::Parse;

namespace
{
    // The input the engine's states show while one combo is evaluated.
    struct Input
    {
        // The cases fill this struct by field name and leave out what they don't need, so every
        // field has a default. Named fields must appear in the order declared here, or the table
        // no longer compiles.
        std::vector<int> keysDown{};
        std::vector<int> keysPressed{};
        bool virtualKeyboard = false;
        std::vector<int> buttonsDown{};
        std::vector<int> buttonsPressed{};
        int32_t sumX = 0;
        int32_t x = 0;
        // Whether the control named "REF" is active, with which value.
        bool referenceActive = false;
        // Passed on only while the reference is active.
        float referenceValue = 0.0f;
    };

    // What Evaluate must return and leave in its output arguments. The rows fill it by position,
    // so reordering these fields would silently swap meanings.
    struct Outputs
    {
        bool holds;
        float value;
        // The largest magnitude found so far, without sign. It stays at the test's starting value
        // of -10000 when nothing contributed.
        float maximum;
        bool moved;
    };

    struct Case
    {
        const char* what;
        std::wstring combo;
        Input input;
        Outputs expected;
    };

    class InputKomboTest : public InputFakes::EngineInputs
    {
    protected:
        // REF has to be registered before any combo is read, because Load is handed the registry
        // to look names up in.
        void SetUp() override
        {
            EngineInputs::SetUp();
            reference = std::make_shared<InputControl>(&registry);
            reference->SetName(L"REF");
            registry.Add(reference);
        }

        // Overwrites every input field on each call, so nothing from the previous case can leak
        // into the next.
        void Show(const Input& input)
        {
            keys().down = {input.keysDown.begin(), input.keysDown.end()};
            keys().pressed = {input.keysPressed.begin(), input.keysPressed.end()};
            keys().virtualKeyboard = input.virtualKeyboard;
            // The same character and key for all cases, and both differ from the values the test
            // starts with, so it shows whether Evaluate copied them.
            keys().typedCharacter = L'q';
            keys().lastKey = VirtualKeyCode::VKC_Q;
            mouse().down = {input.buttonsDown.begin(), input.buttonsDown.end()};
            mouse().pressed = {input.buttonsPressed.begin(), input.buttonsPressed.end()};
            mouse().sumX = input.sumX;
            mouse().x = input.x;
            // Written straight into the state, without an evaluation. The typed character and the
            // key of REF therefore keep their defaults, which the test relies on.
            reference->GetState().active = input.referenceActive;
            reference->GetState().value = input.referenceValue;
        }

        // Passes the registry so that names under INPUTCONTROLKOMBOS can be resolved. A name that
        // is not registered, like NOT_THERE in the table, is no error.
        InputKombo Read(const std::wstring& text)
        {
            InputKombo combo;
            combo.Load(Parse(text), &registry);
            return combo;
        }

        InputControllerManager registry;
        std::shared_ptr<InputControl> reference;
    };

    const Input kNothing{};

    // Each row isolates one rule. Two defaults matter for reading them: ONLY_THESE is on unless
    // switched off, so A with B also down fails an entry for A, and a plain key or button entry
    // that holds counts as 1. Key names work with or without the VKC_ prefix.
    std::vector<Case> evaluationCases()
    {
        const int A = VirtualKeyCode::VKC_A;
        const int B = VirtualKeyCode::VKC_B;
        const int LEFT = MouseButton::LEFT;
        // Some rows worth tracing: a curve from (0, 0) to (2, 5) turns the key's 1 into 2.5, which
        // beats the button's 1. With key 1 and axis -1 the magnitudes tie, so the later entry sets
        // the value to -1 while the maximum stays 1. An active reference passes 0.75 but lifts the
        // maximum only to 0. When the combo's own entry holds and no sub-combo does, the result is
        // false, yet value and maximum keep the 1 already written.
        return {
            {"an empty combo holds", L"<KOMBO/>", kNothing, {true, 0, -10000, false}},
            {"references alone hold while inactive",
             L"<KOMBO><INPUTCONTROLKOMBOS>\"|REF|\"</INPUTCONTROLKOMBOS></KOMBO>",
             kNothing,
             {true, 0, -10000, false}},
            {"an active reference passes its value",
             L"<KOMBO><INPUTCONTROLKOMBOS>\"|REF|\"</INPUTCONTROLKOMBOS></KOMBO>",
             {.referenceActive = true, .referenceValue = 0.75f},
             {true, 0.75f, 0, false}},
            {"a reference does not make an entry hold",
             L"<KOMBO><KEYCOMBO>\"|VKC_A|\"</KEYCOMBO><INPUTCONTROLKOMBOS>\"|NOT_THERE|\"</INPUTCONTROLKOMBOS></KOMBO>",
             kNothing,
             {false, 0, -10000, false}},
            {"an empty key entry holds while any key is down",
             L"<KOMBO><KEYCOMBO/></KOMBO>",
             {.keysDown = {B}},
             {true, 1, 1, false}},
            {"an empty key entry fails with all keys up",
             L"<KOMBO><KEYCOMBO/></KOMBO>",
             kNothing,
             {false, 0, -10000, false}},
            {"only these refuses a further key",
             L"<KOMBO><KEYCOMBO>\"|VKC_A|\"</KEYCOMBO></KOMBO>",
             {.keysDown = {A, B}},
             {false, 0, -10000, false}},
            {"without only these a further key is fine",
             L"<KOMBO><KEYCOMBO ONLY_THESE=\"0\">\"|A|\"</KEYCOMBO></KOMBO>",
             {.keysDown = {A, B}},
             {true, 1, 1, false}},
            {"the virtual keyboard hides key entries",
             L"<KOMBO><KEYCOMBO>\"|VKC_A|\"</KEYCOMBO></KOMBO>",
             {.keysDown = {A}, .virtualKeyboard = true},
             {false, 0, -10000, false}},
            {"unless the combo ignores it",
             L"<KOMBO IGNORE_VIRTUALKEYBOARD=\"1\"><KEYCOMBO>\"|VKC_A|\"</KEYCOMBO></KOMBO>",
             {.keysDown = {A}, .virtualKeyboard = true},
             {true, 1, 1, false}},
            {"a typed button entry needs a press",
             L"<KOMBO><MOUSEBUTTON_KOMBO INPUT_MODE=\"TYPED\">\"|LEFT|\"</MOUSEBUTTON_KOMBO></KOMBO>",
             {.buttonsDown = {LEFT}},
             {false, 0, -10000, false}},
            {"and holds on one",
             L"<KOMBO><MOUSEBUTTON_KOMBO INPUT_MODE=\"TYPED\">\"|LEFT|\"</MOUSEBUTTON_KOMBO></KOMBO>",
             {.buttonsDown = {LEFT}, .buttonsPressed = {LEFT}},
             {true, 1, 1, false}},
            {"the larger magnitude wins",
             L"<KOMBO><KEYCOMBO>\"|A|\"<SENSITIVITY><CONTROLPOINT PARAM=\"0\" VALUE=\"0\"/>"
             L"<CONTROLPOINT PARAM=\"2\" VALUE=\"5\"/></SENSITIVITY></KEYCOMBO>"
             L"<MOUSEBUTTON_KOMBO>\"|LEFT|\"</MOUSEBUTTON_KOMBO></KOMBO>",
             {.keysDown = {A}, .buttonsDown = {LEFT}},
             {true, 2.5f, 2.5f, false}},
            {"on equal magnitude the later entry wins",
             L"<KOMBO><KEYCOMBO>\"|A|\"</KEYCOMBO><MOUSEAXIS_KOMBO>\"|X|\" \"|PLUS_MINUS|\"</MOUSEAXIS_KOMBO></KOMBO>",
             {.keysDown = {A}, .sumX = -1},
             {true, -1, 1, true}},
            {"an axis reports signed value and magnitude",
             L"<KOMBO><MOUSEAXIS_KOMBO>\"|X|\" \"|PLUS_MINUS|\"</MOUSEAXIS_KOMBO></KOMBO>",
             {.sumX = -30, .x = 200},
             {true, -30, 30, true}},
            {"a PLUS axis ignores a negative movement",
             L"<KOMBO><MOUSEAXIS_KOMBO>\"|X|\" \"|PLUS|\"</MOUSEAXIS_KOMBO></KOMBO>",
             {.sumX = -30},
             {false, 0, -10000, false}},
            {"an axis without pairs never holds",
             L"<KOMBO><MOUSEAXIS_KOMBO>\"|X|\"</MOUSEAXIS_KOMBO></KOMBO>",
             {.sumX = 5},
             {false, 0, -10000, false}},
            {"a holding combo needs one of its sub-combos",
             L"<KOMBO><SUB_KOMBO><KEYCOMBO>\"|B|\"</KEYCOMBO></SUB_KOMBO><SUB_KOMBO><MOUSEBUTTON_KOMBO/></SUB_KOMBO>"
             L"<KEYCOMBO ONLY_THESE=\"0\">\"|A|\"</KEYCOMBO></KOMBO>",
             {.keysDown = {A}},
             {false, 1, 1, false}},
            {"every sub-combo is evaluated",
             L"<KOMBO><SUB_KOMBO><KEYCOMBO ONLY_THESE=\"0\">\"|A|\"</KEYCOMBO></SUB_KOMBO>"
             L"<SUB_KOMBO><MOUSEAXIS_KOMBO>\"|X|\" \"|PLUS|\"</MOUSEAXIS_KOMBO></SUB_KOMBO>"
             L"<KEYCOMBO ONLY_THESE=\"0\">\"|A|\"</KEYCOMBO></KOMBO>",
             {.keysDown = {A}, .sumX = 4},
             {true, 4, 4, true}},
            {"a failing combo leaves its sub-combos alone",
             L"<KOMBO><SUB_KOMBO><MOUSEAXIS_KOMBO>\"|X|\" \"|PLUS|\"</MOUSEAXIS_KOMBO></SUB_KOMBO>"
             L"<KEYCOMBO>\"|B|\"</KEYCOMBO></KOMBO>",
             {.sumX = 4},
             {false, 0, -10000, false}},
        };
    }
}

TEST_F(InputKomboTest, EvaluatesEntriesReferencesAndSubCombos)
{
    for (const Case& c : evaluationCases())
    {
        // Adds the row's description to any failure inside the loop; otherwise all rows would
        // report the same lines.
        SCOPED_TRACE(c.what);
        Show(c.input);
        const InputKombo combo = Read(c.combo);
        float value = 0.0f;
        // Lies below any magnitude, so the first entry that holds replaces it.
        float maximum = -10000.0f;
        // A marker: still 7 afterwards means that no axis wrote a position.
        float position = 7.0f;
        wchar_t typed = 0;
        int32_t key = 0;
        bool moved = false;
        // The arguments are both input and output. Evaluate leaves alone what no entry contributes
        // to, which is why the starting values show up in the expectations.
        EXPECT_EQ(combo.Evaluate(value, maximum, position, typed, key, moved), c.expected.holds);
        EXPECT_FLOAT_EQ(value, c.expected.value);
        EXPECT_FLOAT_EQ(maximum, c.expected.maximum);
        EXPECT_EQ(moved, c.expected.moved);
        // Whatever held, typed and key come from the key state, unless an active reference
        // passed its own.
        EXPECT_EQ(typed, c.input.referenceActive ? 0 : L'q');
        // 255 is what the untouched state of REF carries as its key, just as its typed character
        // is 0. In the other rows the values of the key state arrive even if the combo fails.
        EXPECT_EQ(key, c.input.referenceActive ? 255 : VirtualKeyCode::VKC_Q);
        // Only an axis entry that took part reports a position. The row with sumX -30 and x 200
        // yields 200, while a PLUS axis that refuses the same -30 leaves the 7.
        EXPECT_FLOAT_EQ(position, c.input.sumX != 0 && c.expected.moved ? static_cast<float>(c.input.x) : 7.0f);
    }
}

TEST_F(InputKomboTest, ReadsNamesPairsAndUndeclaredWords)
{
    const InputKombo combo =
        Read(L"<KOMBO>"
             L"<KEYCOMBO INPUT_MODE=\"SOMETIMES\">\"|SPACE|\" \"|NO_SUCH_KEY|\" \"|65|\"</KEYCOMBO>"
             L"<MOUSEBUTTON_KOMBO>\"|MIDDLE|\" \"|NO_BUTTON|\"</MOUSEBUTTON_KOMBO>"
             L"<MOUSEAXIS_KOMBO>\"|Y|\" \"|PLUS_MINUS !MINUS|\" \"|X|\"</MOUSEAXIS_KOMBO>"
             L"<MOUSEAXIS_KOMBO>\"|NO_AXIS|\" \"|SIDEWAYS|\"</MOUSEAXIS_KOMBO>"
             L"</KOMBO>");
    ASSERT_EQ(combo.keys.size(), 1u);
    // SOMETIMES is no known mode, so the entry falls back to DOWN and is not dropped.
    EXPECT_EQ(combo.keys[0].mode, InputMode::DOWN);
    // Undeclared names are skipped (a line says so) rather than read as the name that sorts last.
    EXPECT_EQ(combo.keys[0].keyCodes,
              (std::vector<VirtualKeyCode::Enumeration>{VirtualKeyCode::VKC_SPACE, VirtualKeyCode::VKC_A}));
    // The unknown button goes, and the entry survives because one known name is left.
    EXPECT_EQ(combo.mouseButtons[0].buttons, (std::vector<MouseButton::Enumeration>{MouseButton::MIDDLE}));
    // The third value has no partner; "!MINUS" takes a bit away. The entry of an unknown axis only
    // is dropped.
    ASSERT_EQ(combo.mouseAxes.size(), 1u);
    // PLUS_MINUS without its MINUS bit leaves PLUS, paired with Y. X is left over without a mode
    // and adds no pair.
    EXPECT_EQ(combo.mouseAxes[0].axes, (std::vector<AxisSelector>{{AxisName::Y, AxisMode::PLUS}}));
}

TEST_F(InputKomboTest, SavingAndLoadingReproducesTheCombo)
{
    // Uses each kind of entry at least once, with attributes that differ from the defaults where
    // possible, so a field that Save or Load forgets shows up below.
    const std::wstring text =
        L"<KOMBO IGNORE_VIRTUALKEYBOARD=\"1\">"
        L"<KEYCOMBO INPUT_MODE=\"PRESSED\" ONLY_THESE=\"0\">\"|VKC_CONTROL|\" \"|VKC_S|\"</KEYCOMBO>"
        L"<KEYCOMBO INPUT_MODE=\"TYPED\"/>"
        L"<MOUSEBUTTON_KOMBO INPUT_MODE=\"UP\">\"|RIGHT|\"<SENSITIVITY><CONTROLPOINT PARAM=\"0\" VALUE=\"0\"/>"
        L"<CONTROLPOINT PARAM=\"1\" VALUE=\"3\" INTERPOL_TYPE=\"CATMULL\"/><CONTROLPOINT PARAM=\"4\" VALUE=\"4\"/>"
        L"</SENSITIVITY></MOUSEBUTTON_KOMBO>"
        L"<MOUSEAXIS_KOMBO>\"|X|\" \"|PLUS_MINUS_R|\" \"|WHEEL|\" \"|MINUS|\"</MOUSEAXIS_KOMBO>"
        L"<JOYBUTTON_KOMBO JOYSTICK=\"PAD\" INPUT_MODE=\"DOWN\">\"|XBOX_START|\"</JOYBUTTON_KOMBO>"
        L"<JOYAXIS_KOMBO JOYSTICK=\"PAD\">\"|XBOX_RT|\" \"|PLUS|\"</JOYAXIS_KOMBO>"
        L"<SUB_KOMBO><KEYCOMBO>\"|VKC_F1|\"</KEYCOMBO></SUB_KOMBO>"
        L"<INPUTCONTROLKOMBOS>\"|REF|\"</INPUTCONTROLKOMBOS>"
        L"</KOMBO>";
    const InputKombo original = Read(text);

    XML::Node saved(L"KOMBO");
    original.Save(saved);
    InputKombo reloaded;
    // Loads from the node tree that Save built, with the same registry, so that REF can be found
    // again.
    reloaded.Load(saved, &registry);
    XML::Node savedAgain(L"KOMBO");
    reloaded.Save(savedAgain);

    std::wstring first;
    std::wstring second;
    saved.Serialize(first, 0, true);
    savedAgain.Serialize(second, 0, true);
    // Compares the two saves with each other and not with the source text, since Save may choose
    // another spelling for the same combo. Something lost in both saves would go unnoticed here,
    // which is why the fields are checked one by one below.
    EXPECT_EQ(first, second);

    // ASSERT stops the test before the indexed accesses that follow could run past the end.
    ASSERT_EQ(reloaded.keys.size(), 2u);
    EXPECT_TRUE(reloaded.ignoreVirtualKeyboard);
    EXPECT_EQ(reloaded.keys[0].mode, InputMode::PRESSED);
    EXPECT_FALSE(reloaded.keys[0].onlyThese);
    EXPECT_EQ(reloaded.keys[0].keyCodes,
              (std::vector<VirtualKeyCode::Enumeration>{VirtualKeyCode::VKC_CONTROL, VirtualKeyCode::VKC_S}));
    EXPECT_EQ(reloaded.keys[1].mode, InputMode::TYPED);
    ASSERT_EQ(reloaded.mouseButtons.size(), 1u);
    EXPECT_EQ(reloaded.mouseButtons[0].mode, InputMode::UP);
    // The parameter 1 falls exactly on the middle control point, and a Catmull curve passes
    // through its points, so the result is that point's value, 3.
    EXPECT_FLOAT_EQ(reloaded.mouseButtons[0].sensitivity.Evaluate(1.0f).value, 3.0f);
    // The interpolation is held as a pointer to a function, so comparing the pointers shows that
    // the type named in the XML came back for this one point.
    EXPECT_EQ(reloaded.mouseButtons[0].sensitivity.points[1].interpolate, &Sensitivity<float>::InterpolCatmull);
    EXPECT_EQ(reloaded.mouseAxes[0].axes,
              (std::vector<AxisSelector>{{AxisName::X, AxisMode::PLUS_MINUS_R}, {AxisName::WHEEL, AxisMode::MINUS}}));
    EXPECT_EQ(reloaded.joyButtons[0].joystick, L"PAD");
    EXPECT_EQ(reloaded.joyButtons[0].buttons, (std::vector<JoyButton::Enumeration>{JoyButton::XBOX_START}));
    EXPECT_EQ(reloaded.joyAxes[0].joystick, L"PAD");
    EXPECT_EQ(reloaded.joyAxes[0].axes, (std::vector<AxisSelector>{{AxisName::XBOX_RT, AxisMode::PLUS}}));
    ASSERT_EQ(reloaded.subKombos.size(), 1u);
    // The nested combo went through the same Save and Load, with its own key entry intact.
    EXPECT_EQ(reloaded.subKombos[0].keys[0].keyCodes,
              (std::vector<VirtualKeyCode::Enumeration>{VirtualKeyCode::VKC_F1}));
    ASSERT_EQ(reloaded.controls.size(), 1u);
    // Compares shared pointers: the reference must lead to the very control in the registry and
    // not to another one of the same name.
    EXPECT_EQ(reloaded.controls[0], reference);
}
