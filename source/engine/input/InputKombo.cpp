/*
 * Reads an input condition from an XML node, writes it back, and tests it against the current key,
 * mouse and joystick states. Load appends an entry for each child element it knows, recurses into
 * nested conditions and looks up named controls in the registry; Save writes the same elements and
 * attributes. Evaluate goes through keys, mouse, joysticks and referenced controls, then
 * sub-combos, and all of them work on the accumulators the caller started. The entry classes are
 * thin wrappers over shared parsing and writing helpers. A thread-local file name, set while a
 * Load runs, tells the warnings where an unknown name stands.
 */
#include "engine/input/InputKombo.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/input/IInput.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputManager.h"

#include <cmath>

namespace Engine
{
    namespace
    {
        // Load and Save share these names. Load asks only for these children, so after a change to
        // one of them the matching parts of existing files are passed over without a warning.
        const wchar_t* const kIgnoreVirtualKeyboardAttribute = L"IGNORE_VIRTUALKEYBOARD";
        const wchar_t* const kSubKomboElement = L"SUB_KOMBO";
        const wchar_t* const kKeyElement = L"KEYCOMBO";
        const wchar_t* const kMouseButtonElement = L"MOUSEBUTTON_KOMBO";
        const wchar_t* const kMouseAxisElement = L"MOUSEAXIS_KOMBO";
        const wchar_t* const kJoyButtonElement = L"JOYBUTTON_KOMBO";
        const wchar_t* const kJoyAxisElement = L"JOYAXIS_KOMBO";
        const wchar_t* const kControlsElement = L"INPUTCONTROLKOMBOS";
        const wchar_t* const kSensitivityElement = L"SENSITIVITY";
        const wchar_t* const kInputModeAttribute = L"INPUT_MODE";
        const wchar_t* const kOnlyTheseAttribute = L"ONLY_THESE";
        const wchar_t* const kJoystickAttribute = L"JOYSTICK";

        // Axis queries start the largest movements here for every entry, the smallest ones once
        // per evaluation.
        constexpr float kLargestMagnitudeStart = -65535.0f;
        constexpr float kSmallestStart = 10000.0f;

        // The file the combos being read come from, for the lines about names they do not know.
        thread_local const std::wstring* readingFile = nullptr;

        // Sets the thread's file name for one scope and puts the previous one back on every way
        // out, exceptions included, so nested loads leave the outer name intact. It keeps only the
        // pointer, so the string must outlive the guard.
        class ReadingFile
        {
        public:
            explicit ReadingFile(const std::wstring* file) : saved(readingFile) { readingFile = file; }
            ~ReadingFile() { readingFile = saved; }
            ReadingFile(const ReadingFile&) = delete;
            ReadingFile& operator=(const ReadingFile&) = delete;

        private:
            const std::wstring* saved;
        };

        void warnUnknown(const XML::Node& node, const std::wstring& name)
        {
            // Asked first, so that a filtered warning costs no formatting.
            if (!Log::IsWanted(LogLevel::WARN, LogThreshold::L0, L"INPUT"))
                return;
            Log line(LogLevel::WARN, LogThreshold::L0, L"INPUT");
            line.Begin(nullptr) << L"Engine::InputKombo::Load "
                                << (readingFile && !readingFile->empty() ? *readingFile : L"?") << L": "
                                << node.GetName() << L" names \"" << name << L"\", which is unknown: skipped!";
        }

        // A declared name, or a declared value written as a decimal number. Enum::FromString
        // takes anything, giving unknown words the value of the name that sorts last.
        template <typename Enum>
        bool isDeclared(const std::wstring& text)
        {
            // Needed before every FromString on a code or axis name, because afterwards an unknown
            // word can no longer be told from a real value.
            const EnumTables& tables = Enum::Tables();
            if (tables.NameValues().count(text) != 0)
                return true;
            // Nine digits at most keep std::stol within 32 bits: 999999999 fits, while 9999999999
            // would make it throw where long is that narrow. The digit test also turns away signs
            // and blanks, and text such as "12abc", which stol would read as 12.
            if (text.empty() || text.size() > 9 || text.find_first_not_of(L"0123456789") != std::wstring::npos)
                return false;
            // Leading zeros do no harm: "007" is looked up as 7.
            return tables.ValueNames().count(static_cast<int32_t>(std::stol(text))) != 0;
        }

        // known: whether the node named nothing, or something it knows.
        template <typename Enum>
        std::vector<typename Enum::Enumeration> readNames(const XML::Node& node, bool& known)
        {
            std::vector<typename Enum::Enumeration> values;
            for (const XML::Property& property : node.GetProperties())
            {
                if (!isDeclared<Enum>(property.GetValue()))
                {
                    warnUnknown(node, property.GetValue());
                    // One bad name costs only itself; the other names of the node still count.
                    continue;
                }
                values.push_back(Enum::FromString(property.GetValue()));
            }
            // No names at all gives true, since such an entry deliberately stands for any key or
            // button. One good and one unknown name also give true, with one code. Only unknown
            // names give false, and the caller then drops the entry.
            known = node.GetProperties().empty() || !values.empty();
            return values;
        }

        template <typename Enum>
        void writeNames(XML::Node& node, const std::vector<typename Enum::Enumeration>& values)
        {
            for (const auto value : values)
                node.AddProperty(XML::Property(Enum::ToString(value)));
        }

        void readSensitivity(const XML::Node& node, Sensitivity<float>& sensitivity)
        {
            // Without a SENSITIVITY child the curve stays the default one that the entry's
            // constructor put there.
            if (const XML::Node* curve = node.GetChild(kSensitivityElement, 0, false))
                sensitivity.Load(*curve);
        }

        void writeSensitivity(XML::Node& node, const Sensitivity<float>& sensitivity)
        {
            // Written even when it equals the default, so a saved entry carries its own curve.
            XML::Node curve(kSensitivityElement);
            sensitivity.Save(curve);
            node.AddChild(std::move(curve));
        }

        // The codes as text values, then INPUT_MODE, ONLY_THESE and the curve; whether the entry
        // holds any code it was given.
        template <typename Enum>
        bool readButtonEntry(const XML::Node& node, std::vector<typename Enum::Enumeration>& codes,
                             InputMode::Enumeration& mode, bool& onlyThese, Sensitivity<float>& sensitivity)
        {
            bool known = true;
            // Replaces the list, so a second load of the same entry does not add up codes;
            // readAxes, in contrast, appends.
            codes = readNames<Enum>(node, known);
            std::wstring text;
            // Without the attribute the entry keeps the mode it was built with, DOWN; likewise
            // onlyThese stays true.
            if (node.GetAttributeValue(text, kInputModeAttribute))
                mode = InputMode::FromString(text);
            node.GetAttributeValue(onlyThese, kOnlyTheseAttribute);
            readSensitivity(node, sensitivity);
            return known;
        }

        // A joystick entry writes its JOYSTICK before the mode.
        template <typename Enum>
        void writeButtonEntry(XML::Node& node, const std::vector<typename Enum::Enumeration>& codes,
                              const InputMode::Enumeration& mode, const bool& onlyThese,
                              const Sensitivity<float>& sensitivity, const std::wstring* joystick)
        {
            writeNames<Enum>(node, codes);
            writeSensitivity(node, sensitivity);
            // Null for key and mouse entries, which have no such attribute. An empty joystick name
            // is still written.
            if (joystick)
                node.AddAttribute(XML::Attribute(kJoystickAttribute, *joystick));
            node.AddAttribute(XML::Attribute(kInputModeAttribute, InputMode::ToString(mode)));
            node.AddAttribute(XML::Attribute(kOnlyTheseAttribute, onlyThese));
        }

        bool readAxes(const XML::Node& node, std::vector<AxisSelector>& axes)
        {
            const std::vector<XML::Property>& values = node.GetProperties();
            // Pairs of axis name and mode list; a value without partner is ignored.
            bool named = false;
            // Testing i + 1 keeps the access to the partner in range and is right for an empty
            // list too, where size() - 1 would wrap around. Five values give the pairs 0-1 and
            // 2-3, and the fifth is left out.
            for (size_t i = 0; i + 1 < values.size(); i += 2)
            {
                named = true;
                if (!isDeclared<AxisName>(values[i].GetValue()))
                {
                    warnUnknown(node, values[i].GetValue());
                    // Skips the mode list along with the name, so the following pairs stay
                    // aligned.
                    continue;
                }
                axes.emplace_back(AxisName::FromString(values[i].GetValue()),
                                  AxisMode::FlagsFromString(values[i + 1].GetValue()));
            }
            // Same rule as in readNames: false only if pairs were given and none of their axis
            // names is known.
            return !named || !axes.empty();
        }

        void writeAxes(XML::Node& node, const std::vector<AxisSelector>& axes)
        {
            for (const AxisSelector& axis : axes)
            {
                node.AddProperty(XML::Property(AxisName::ToString(axis.first)));
                std::wstring modes;
                // All modes of an axis go into one property, separated by blanks. That property is
                // written even when it is empty, because readAxes counts on strict name and mode
                // pairs.
                for (const std::wstring& name : AxisMode::FlagsToList(axis.second))
                    modes += (modes.empty() ? L"" : L" ") + name;
                node.AddProperty(XML::Property(modes));
            }
        }

        float respond(const Sensitivity<float>& curve, float input)
        {
            return curve.Evaluate(input).value;
        }

        // value keeps the larger magnitude, the newer one on a tie; maximum the larger value.
        void report(float& value, float& maximum, float forValue, float forMaximum)
        {
            // With value at -3, a new 2 changes nothing, while a new 3 ties and replaces it. The
            // negated comparison also lets a new number replace a NaN.
            if (!(std::fabs(value) > std::fabs(forValue)))
                value = forValue;
            if (forMaximum > maximum)
                maximum = forMaximum;
        }

        void reportButton(const Sensitivity<float>& curve, float& value, float& maximum)
        {
            // A held button counts as an input of 1. With the default curve, a value of 0 becomes
            // 1, while a value of -5 from an axis stays and only maximum is raised to at least 1.
            report(value, maximum, respond(curve, 1.0f), respond(curve, 1.0f));
        }

        // An empty code list stands for any key. onlyThese is passed on only together with codes,
        // so it has no effect on such an entry.
        bool keysHold(const KeyState& state, const ButtonKombo& entry)
        {
            const bool any = entry.keyCodes.empty();
            switch (entry.mode)
            {
            case InputMode::DOWN:
                return any ? state.IsAnyKeyDown() : state.AreKeysDown(entry.keyCodes, entry.onlyThese);
            case InputMode::PRESSED:
                return any ? state.IsAnyKeyPressed() : state.AreKeysPressed(entry.keyCodes, entry.onlyThese);
            case InputMode::UP:
                // Without codes this asks for all keys to be up, not for some key to be up, which
                // would be true at nearly every moment.
                return any ? state.AreAllKeysUp() : state.AreKeysUp(entry.keyCodes, entry.onlyThese);
            case InputMode::TYPED:
                // Codes and onlyThese play no part here: any typed character makes the entry hold.
                return state.typedCharacter != 0;
            }
            // Reached only by a mode value outside the cases above; such an entry does not hold.
            return false;
        }

        // Mouse and joystick buttons: TYPED means PRESSED.
        template <typename State, typename Button>
        bool buttonsHold(const State& state, const InputMode::Enumeration& mode, const std::vector<Button>& buttons,
                         const bool& onlyThese)
        {
            // Serves the mouse and joystick states alike, so both must offer the same six button
            // queries.
            const bool any = buttons.empty();
            switch (mode)
            {
            case InputMode::DOWN:
                return any ? state.IsAnyButtonDown() : state.AreButtonsDown(buttons, onlyThese);
            case InputMode::PRESSED:
            case InputMode::TYPED:
                return any ? state.IsAnyButtonPressed() : state.AreButtonsPressed(buttons, onlyThese);
            case InputMode::UP:
                return any ? state.AreAllButtonsUp() : state.AreButtonsUp(buttons, onlyThese);
            }
            return false;
        }
    }

    // Takes a copy of the shared default, so loading a curve into this entry leaves the others
    // alone.
    ButtonKombo::ButtonKombo() : sensitivity(InputKombo::DefaultSensitivity())
    {
    }

    bool ButtonKombo::LoadKeys(const XML::Node& node)
    {
        return readButtonEntry<VirtualKeyCode>(node, keyCodes, mode, onlyThese, sensitivity);
    }

    void ButtonKombo::SaveKeys(XML::Node& node) const
    {
        writeButtonEntry<VirtualKeyCode>(node, keyCodes, mode, onlyThese, sensitivity, nullptr);
    }

    bool ButtonKombo::LoadMouseButtons(const XML::Node& node)
    {
        return readButtonEntry<MouseButton>(node, buttons, mode, onlyThese, sensitivity);
    }

    void ButtonKombo::SaveMouseButtons(XML::Node& node) const
    {
        writeButtonEntry<MouseButton>(node, buttons, mode, onlyThese, sensitivity, nullptr);
    }

    JoyButtonKombo::JoyButtonKombo() : sensitivity(InputKombo::DefaultSensitivity())
    {
    }

    bool JoyButtonKombo::Load(const XML::Node& node)
    {
        // Without the attribute the name stays as it was, empty in a new entry, and Evaluate
        // passes it to GetJoyState in that form.
        node.GetAttributeValue(joystick, kJoystickAttribute);
        return readButtonEntry<JoyButton>(node, buttons, mode, onlyThese, sensitivity);
    }

    void JoyButtonKombo::Save(XML::Node& node) const
    {
        writeButtonEntry<JoyButton>(node, buttons, mode, onlyThese, sensitivity, &joystick);
    }

    AxisKombo::AxisKombo() : sensitivity(InputKombo::DefaultSensitivity())
    {
    }

    bool AxisKombo::Load(const XML::Node& node)
    {
        const bool known = readAxes(node, axes);
        readSensitivity(node, sensitivity);
        return known;
    }

    void AxisKombo::Save(XML::Node& node) const
    {
        writeAxes(node, axes);
        writeSensitivity(node, sensitivity);
    }

    bool JoyAxisKombo::Load(const XML::Node& node)
    {
        node.GetAttributeValue(joystick, kJoystickAttribute);
        // Load and Save are not virtual; these versions hide the base ones. That works because
        // joyAxes holds this exact type, whereas a call through an AxisKombo reference would skip
        // the joystick name.
        return AxisKombo::Load(node);
    }

    void JoyAxisKombo::Save(XML::Node& node) const
    {
        AxisKombo::Save(node);
        node.AddAttribute(XML::Attribute(kJoystickAttribute, joystick));
    }

    // The engine is looked up once, here, and kept as a plain pointer that Load and Evaluate use
    // directly, so it must outlive the combo.
    InputKombo::InputKombo() : engine(MyEngine::GetInstance())
    {
    }

    const Sensitivity<float>& InputKombo::DefaultSensitivity()
    {
        // Built on first use, once even with several threads, and then shared by every entry
        // constructor.
        static const Sensitivity<float> curve = [] {
            Sensitivity<float> made;
            // Only the second point is set; the first keeps its constructed values. Along the
            // resulting line an input of 300 gives 300. Update comes last, after the points have
            // their final values.
            made.points.resize(2);
            made.points[1].position = 65535.0f;
            made.points[1].value = 65535.0f;
            made.Update();
            return made;
        }();
        return curve;
    }

    void InputKombo::Load(const XML::Node& node)
    {
        Load(node, engine->GetInputControllerManager());
    }

    void InputKombo::Load(const XML::Node& node, const InputControllerManager* registry)
    {
        // A null registry keeps the file name already in force. The guard needs a name: as an
        // unnamed temporary it would end on this line, before any child is read.
        const ReadingFile reading(registry ? &registry->GetLoadingFile() : readingFile);
        node.GetAttributeValue(ignoreVirtualKeyboard, kIgnoreVirtualKeyboardAttribute);
        for (const XML::Node* child : node.GetChildren(kSubKomboElement, false))
        {
            // Made in place and then filled. The recursion adds to the new element's own lists,
            // not to this one, so the reference from back() stays valid meanwhile.
            subKombos.emplace_back();
            subKombos.back().Load(*child, registry);
        }
        // An entry whose every name was unknown is dropped: empty, it would hold for anything.
        for (const XML::Node* child : node.GetChildren(kKeyElement, false))
            if (!keys.emplace_back().LoadKeys(*child))
                keys.pop_back();
        for (const XML::Node* child : node.GetChildren(kMouseButtonElement, false))
            if (!mouseButtons.emplace_back().LoadMouseButtons(*child))
                mouseButtons.pop_back();
        for (const XML::Node* child : node.GetChildren(kMouseAxisElement, false))
            if (!mouseAxes.emplace_back().Load(*child))
                mouseAxes.pop_back();
        for (const XML::Node* child : node.GetChildren(kJoyButtonElement, false))
            if (!joyButtons.emplace_back().Load(*child))
                joyButtons.pop_back();
        for (const XML::Node* child : node.GetChildren(kJoyAxisElement, false))
            if (!joyAxes.emplace_back().Load(*child))
                joyAxes.pop_back();

        const XML::Node* references = node.GetChild(kControlsElement, 0, false);
        // Without a registry the combo still loads, only without references to controls.
        if (!references || !registry)
            return;
        // Only controls registered before this combo was read can be named; others are skipped.
        for (const XML::Property& name : references->GetProperties())
        {
            // The combo shares ownership, so a referenced control lives at least as long as the
            // combo does.
            if (std::shared_ptr<InputControl> control = registry->Get(name.GetValue()))
                controls.push_back(std::move(control));
        }
    }

    void InputKombo::Save(XML::Node& node) const
    {
        node.AddAttribute(XML::Attribute(kIgnoreVirtualKeyboardAttribute, ignoreVirtualKeyboard));
        // Each child is completed before it is moved into the node. The order of the kinds differs
        // from that in Load, which does not matter because Load collects children by name; within
        // a kind the order is kept.
        const auto addEntry = [&node](const wchar_t* name, const auto& write) {
            XML::Node child(name);
            write(child);
            node.AddChild(std::move(child));
        };
        for (const ButtonKombo& entry : keys)
            addEntry(kKeyElement, [&entry](XML::Node& child) { entry.SaveKeys(child); });
        for (const ButtonKombo& entry : mouseButtons)
            addEntry(kMouseButtonElement, [&entry](XML::Node& child) { entry.SaveMouseButtons(child); });
        for (const AxisKombo& entry : mouseAxes)
            addEntry(kMouseAxisElement, [&entry](XML::Node& child) { entry.Save(child); });
        for (const JoyButtonKombo& entry : joyButtons)
            addEntry(kJoyButtonElement, [&entry](XML::Node& child) { entry.Save(child); });
        for (const JoyAxisKombo& entry : joyAxes)
            addEntry(kJoyAxisElement, [&entry](XML::Node& child) { entry.Save(child); });
        for (const InputKombo& sub : subKombos)
            addEntry(kSubKomboElement, [&sub](XML::Node& child) { sub.Save(child); });
        // Written even without references; Load then finds no names in it.
        addEntry(kControlsElement, [this](XML::Node& child) {
            for (const std::shared_ptr<InputControl>& control : controls)
                child.AddProperty(XML::Property(control->GetName()));
        });
    }

    bool InputKombo::HasEntries() const
    {
        // Leaves out sub-combos and controls on purpose: a combo made only of those must count as
        // holding by itself in Evaluate, or its sub-combos would never be asked.
        return !keys.empty() || !mouseButtons.empty() || !mouseAxes.empty() || !joyButtons.empty() || !joyAxes.empty();
    }

    // Nothing here resets value, maximum, position or moved, which lets sub-combos carry on from
    // the results of their parent.
    bool InputKombo::Evaluate(float& value, float& maximum, float& position, wchar_t& typed, int32_t& key,
                              bool& moved) const
    {
        // Without entries of its own a combo holds; references and sub-combos only refine that.
        bool holds = !HasEntries();

        const KeyState& keyState = *engine->GetKeyState();
        // While the key state has virtualKeyboard set, key entries are passed over unless the
        // combo ignores it. A combo with nothing but key entries then does not hold, as HasEntries
        // still counts them.
        if (!keyState.virtualKeyboard || ignoreVirtualKeyboard)
        {
            for (const ButtonKombo& entry : keys)
            {
                if (!keysHold(keyState, entry))
                    continue;
                holds = true;
                // No early exit: every entry that holds adds to value and maximum, so the result
                // does not stop at the first match.
                reportButton(entry.sensitivity, value, maximum);
            }
        }
        // Overwritten, not accumulated, and whether or not a key entry held. Each sub-combo
        // evaluated later sets both again.
        typed = keyState.typedCharacter;
        key = keyState.lastKey;

        float smallestSigned = kSmallestStart;
        float smallestMagnitude = kSmallestStart;
        if (!mouseButtons.empty() || !mouseAxes.empty())
        {
            const MouseState& mouse = *engine->GetMouseState();
            for (const ButtonKombo& entry : mouseButtons)
            {
                if (!buttonsHold(mouse, entry.mode, entry.buttons, entry.onlyThese))
                    continue;
                holds = true;
                reportButton(entry.sensitivity, value, maximum);
            }
            for (const AxisKombo& entry : mouseAxes)
            {
                // Fresh for each entry, so that the movement of one entry does not run through the
                // curve of the next.
                float largestSigned = 0.0f;
                float largestMagnitude = kLargestMagnitudeStart;
                if (!mouse.GetAxisValue(entry.axes, smallestSigned, largestSigned, smallestMagnitude, largestMagnitude,
                                        position))
                    continue;
                holds = true;
                moved = true;
                // The two movements go through the curve separately. If both responses are 12 and
                // a button had left value and maximum at 1, both become 12.
                report(value, maximum, respond(entry.sensitivity, largestSigned),
                       respond(entry.sensitivity, largestMagnitude));
            }
        }

        if (!joyButtons.empty() || !joyAxes.empty())
        {
            // Fetched only when there are joystick entries, so other combos never touch the
            // joystick input.
            IJoyInput* const joysticks = engine->GetInputManager()->GetJoyInput();
            for (const JoyButtonKombo& entry : joyButtons)
            {
                // Relies on GetJoyState giving a state for whatever name the entry holds, an empty
                // one included.
                const JoyState& joy = *joysticks->GetJoyState(entry.joystick, false);
                if (!buttonsHold(joy, entry.mode, entry.buttons, entry.onlyThese))
                    continue;
                holds = true;
                reportButton(entry.sensitivity, value, maximum);
            }
            for (const JoyAxisKombo& entry : joyAxes)
            {
                const JoyState& joy = *joysticks->GetJoyState(entry.joystick, false);
                float largestSigned = 0.0f;
                float largestMagnitude = kLargestMagnitudeStart;
                // Unlike the mouse query, this one takes no position, so joystick axes leave
                // position as it was.
                if (!joy.GetAxisValue(entry.axes, smallestSigned, largestSigned, smallestMagnitude, largestMagnitude))
                    continue;
                holds = true;
                moved = true;
                report(value, maximum, respond(entry.sensitivity, largestSigned),
                       respond(entry.sensitivity, largestMagnitude));
            }
        }

        for (const std::shared_ptr<InputControl>& control : controls)
        {
            // Reads the state the control has stored instead of testing its combo again, so the
            // answer is as recent as that control's last check.
            const InputControlState& state = control->GetState();
            if (!state.active)
                continue;
            holds = true;
            // Plain signed maxima here, not magnitudes.
            value = std::max(value, state.value);
            // With value at -5 from an axis, an active control at 2 raises it to 2, where report
            // would have kept -5.
            maximum = std::max(maximum, state.maximum);
            position = std::max(position, state.position);
            // The last active control in the list wins, replacing what the key state gave.
            typed = state.typed;
            key = state.key;
        }

        // Sub-combos are asked only when this combo holds, so otherwise they add nothing to the
        // outputs. With none present, the combo's own answer is final.
        if (!holds || subKombos.empty())
            return holds;
        bool anySub = false;
        // Evaluate stands left of the || so that every sub-combo runs and adds its values. With
        // the operands swapped, the first one that holds would keep the rest from being evaluated.
        for (const InputKombo& sub : subKombos)
            anySub = sub.Evaluate(value, maximum, position, typed, key, moved) || anySub;
        // Can be false although the entries above have already raised the outputs, so a caller
        // must look at the result before using them.
        return anySub;
    }
}
