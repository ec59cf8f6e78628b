/*
 * Keeps the registry of mouse, key and joystick plug-ins and the settings that choose among them.
 * One set of templates serves the three kinds; the public methods pass in their kind's registry,
 * configured name and message words. The constructor registers a null plug-in for each kind, later
 * Add calls may displace it, and Init activates the configured plug-ins, initialises the active
 * ones and, on success, writes their names back to the settings. The settings keep the last loaded
 * XML element, so a plug-in's parameter object may be registered before or after loading.
 */
#include "engine/input/InputManager.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"

#include <algorithm>

namespace Engine
{
    namespace
    {
        // The log is created on first use and never deleted, so it can still be written to while
        // other static objects are being destroyed at exit.
        const UnitLog& inputLog()
        {
            static const UnitLog* const log = new UnitLog(L"INPUT", L"Logs\\Inputmanager.log");
            return *log;
        }

        // The words that name one kind of plug-in in messages: "Mouse", "Key" or "Joy".
        struct KindWords
        {
            std::wstring word;

            // Builds a method's full name for a message: the verb "Add" with the word "Mouse"
            // gives "Engine::InputManager::AddMouseInput".
            std::wstring Method(const wchar_t* verb) const
            {
                // The brackets are needed: without them the first + would join two character
                // pointers, which does not compile.
                return L"Engine::InputManager::" + (verb + word) + L"Input";
            }
            std::wstring Interface() const { return L"I" + word + L"Input"; }
        };

        const KindWords kMouseWords{L"Mouse"};
        const KindWords kKeyWords{L"Key"};
        const KindWords kJoyWords{L"Joy"};

        template <typename T>
        using Kind = InputManager::Kind<T>;

        // Makes the named plug-in the active one and, if remember is set, also the configured one.
        // An unknown name is logged and answered with false; the active plug-in and the settings
        // then stay as they were. Neither Init nor Deinit is called here, so that is left to the
        // caller.
        template <typename T>
        bool setInput(Kind<T>& kind, std::wstring& configured, const std::wstring& name, const bool& remember,
                      const KindWords& words)
        {
            const auto found = kind.inputs.find(name);
            if (found == kind.inputs.end())
            {
                inputLog().Write(LogLevel::ERR, LogThreshold::L1, words.Method(L"Set"), L" ", words.Interface(), L" ",
                                 name, L" does not exist!");
                return false;
            }
            kind.active = found->second;
            // The name may be the configured name itself.
            if (remember && &name != &configured)
                configured = name;
            inputLog().Write(LogLevel::INFO, LogThreshold::L1, words.Method(L"Set"), L" ", name, L" set!");
            return true;
        }

        // Registers a plug-in under its own name. Null answers false, and a name already taken
        // throws before anything has changed. For example, while the null plug-in is active,
        // adding A makes A active and configured; adding B after that only registers it, because
        // the active plug-in is no longer a NullT. The typeid test wants exactly NullT, so a class
        // derived from it counts as a real device.
        template <typename T, typename NullT>
        bool addInput(Kind<T>& kind, std::wstring& configured, std::shared_ptr<T> input, const KindWords& words)
        {
            if (!input)
                return false;
            const std::wstring name = input->GetName();
            if (kind.inputs.count(name))
                throw error(words.Interface() + L" " + name + L" already exists");
            kind.inputs[name] = input;
            inputLog().Write(LogLevel::INFO, LogThreshold::L1, words.Method(L"Add"), L" ", name, L" added!");
            // The first real device of a kind replaces the null one and becomes the configured one.
            if (kind.active && typeid(*kind.active) == typeid(NullT))
                setInput(kind, configured, name, true, words);
            else if (!kind.active)
                setInput(kind, configured, name, false, words);
            return true;
        }

        // Takes the plug-in out of the registry by name and, if this very object is active, leaves
        // the kind without an active plug-in. No replacement is chosen: the getter throws until
        // another one is set or added.
        template <typename T>
        bool removeInput(Kind<T>& kind, const std::shared_ptr<T>& input, const KindWords& words)
        {
            if (!input)
                return false;
            const std::wstring name = input->GetName();
            kind.inputs.erase(name);
            inputLog().Write(LogLevel::INFO, LogThreshold::L1, words.Method(L"Remove"), L" ", name, L" removed!");
            if (kind.active != input)
                return true;
            kind.active.reset();
            inputLog().Write(LogLevel::WARN, LogThreshold::L0, words.Method(L"Remove"), L" ", name, L" removed! -> No ",
                             words.word, L"Input assigned");
            return true;
        }

        // Throws instead of returning null, so callers need no null check. The pointer carries no
        // ownership and must not be kept beyond the plug-in's removal.
        template <typename T>
        T* getInput(const Kind<T>& kind, const KindWords& words)
        {
            if (!kind.active)
                throw error(L"No " + words.word + L"Input assigned");
            return kind.active.get();
        }

        // Unlike setInput and getInput, this neither logs nor throws: an unknown name simply gives
        // null.
        template <typename T>
        std::shared_ptr<T> findInput(const Kind<T>& kind, const std::wstring& name)
        {
            const auto found = kind.inputs.find(name);
            return found == kind.inputs.end() ? nullptr : found->second;
        }

        // Deinitialises every plug-in of the kind, then activates the one the settings name. If
        // that name is not registered, the active plug-in stays the chosen one, which is what Init
        // falls back on.
        template <typename T>
        void selectConfigured(Kind<T>& kind, std::wstring& configured, bool initialised, const KindWords& words)
        {
            for (auto& entry : kind.inputs)
                entry.second->Deinit();
            const std::shared_ptr<T> chosen = findInput(kind, configured);
            if (!chosen)
                return;
            // Before the first successful Init the flag is false, and Init itself starts the
            // active plug-in afterwards. Once the manager is running, a newly chosen plug-in has
            // to be started here.
            if (initialised)
                chosen->Init();
            // The configured name is both the name to look up and the settings entry, so remember
            // is false and the settings stay unchanged.
            setInput(kind, configured, configured, false, words);
        }

        // Passes on the plug-in's own answer; a kind without an active plug-in is an error, not a
        // false.
        template <typename T>
        bool initActive(const Kind<T>& kind, const KindWords& words)
        {
            if (!kind.active)
                throw error(L"No " + words.word + L"Input Plugin attached!");
            return kind.active->Init();
        }

        // Goes through the plug-ins in ascending order of name, as std::map keeps them. A plug-in
        // must not remove itself during its Update, because that would erase the entry the loop
        // stands on.
        template <typename T>
        void updateAll(const Kind<T>& kind, const float& elapsedSeconds)
        {
            for (const auto& entry : kind.inputs)
                entry.second->Update(elapsedSeconds);
        }

        // Load and Save share these attribute names; after renaming one, settings saved under the
        // old name are no longer found.
        const std::wstring kScanDblClicksKey = L"SCAN_DBL_CLICKS";
        const std::wstring kUseSystemDblClickTimeKey = L"USE_SYSTEM_DBL_CLICK_TIME";
        const std::wstring kDblClickTimeKey = L"DBL_CLICK_TIME";
        const std::wstring kMouseInputKey = L"MOUSE_INPUT";
        const std::wstring kKeyInputKey = L"KEY_INPUT";
        const std::wstring kJoyInputKey = L"JOY_INPUT";
    }

    // With useSystemDblClickTime off and dblClickTime at 400 the answer is 400. The settings are
    // read at each call, so a change to them counts at once.
    uint32_t NULLMouseInput::GetDoubleClickTime()
    {
        // Without a platform to ask, the system's double-click time is the usual 250 ms.
        return params->useSystemDblClickTime ? 250 : params->dblClickTime;
    }

    void InputBaseParams::Load(const XML::Node& input)
    {
        input.GetAttributeValue(scanDblClicks, kScanDblClicksKey);
        input.GetAttributeValue(useSystemDblClickTime, kUseSystemDblClickTimeKey);
        input.GetAttributeValue(dblClickTime, kDblClickTimeKey);
        input.GetAttributeValue(mouseInput, kMouseInputKey);
        input.GetAttributeValue(keyInput, kKeyInputKey);
        input.GetAttributeValue(joyInput, kJoyInputKey);
        for (const auto& object : inputParams)
        {
            // A plug-in without a child element here is not called and keeps the parameters it
            // has.
            if (const XML::Node* child = input.FindChild(object->GetName()))
                object->Load(*child);
        }
        // AddInputParams looks here for the settings of plug-ins registered after loading. Save
        // does not use it, so the child of a plug-in that is not registered is not written.
        storedNode = input;
    }

    // Each registered object writes into a child element that carries its GetName(), the same name
    // by which Load finds it again.
    void InputBaseParams::Save(XML::Node& input) const
    {
        input.AddAttribute(XML::Attribute(kMouseInputKey, mouseInput));
        input.AddAttribute(XML::Attribute(kKeyInputKey, keyInput));
        input.AddAttribute(XML::Attribute(kJoyInputKey, joyInput));
        input.AddAttribute(XML::Attribute(kScanDblClicksKey, scanDblClicks));
        input.AddAttribute(XML::Attribute(kUseSystemDblClickTimeKey, useSystemDblClickTime));
        input.AddAttribute(XML::Attribute(kDblClickTimeKey, dblClickTime));
        for (const auto& object : inputParams)
        {
            XML::Node child(object->GetName());
            object->Save(child);
            input.AddChild(std::move(child));
        }
    }

    // Null is ignored. Duplicates are not checked for: an object added twice is saved twice, and
    // one call of RemoveInputParams drops both entries.
    void InputBaseParams::AddInputParams(std::shared_ptr<IInputParams> object)
    {
        if (!object)
            return;
        inputParams.push_back(object);
        if (const XML::Node* child = storedNode.FindChild(object->GetName()))
            object->Load(*child);
    }

    // Compares addresses, not names, and an unknown pointer removes nothing. The list's share in
    // the object ends here, so the object dies if nobody else holds it.
    void InputBaseParams::RemoveInputParams(IInputParams* object)
    {
        std::erase_if(inputParams, [object](const auto& entry) { return entry.get() == object; });
    }

    // Gives each kind an active plug-in from the start, so the getters work before any real device
    // registers. As nothing is active yet, addInput takes its second branch and does not write the
    // null plug-ins' names into the settings.
    InputManager::InputManager() : Object(std::wstring(L"INPUTMANAGER"))
    {
        AddMouseInput(std::make_shared<NULLMouseInput>(&params));
        AddKeyInput(std::make_shared<NULLKeyInput>(&params));
        AddJoyInput(std::make_shared<NULLJoyInput>(&params));
    }

    InputManager::~InputManager() = default;

    void InputManager::Save(XML::Node& node) const
    {
        params.Save(node);
    }

    void InputManager::Load(const XML::Node& node)
    {
        params.Load(node);
    }

    // The three active plug-ins are all started, even when an earlier one fails, because the
    // results are combined only afterwards. One failure makes the whole call answer false and
    // leaves the names in the settings untouched.
    bool InputManager::Init()
    {
        SelectConfiguredInputs();
        const bool mouseReady = initActive(mice, kMouseWords);
        const bool keyReady = initActive(keys, kKeyWords);
        const bool joyReady = initActive(joysticks, kJoyWords);
        initialised = mouseReady && keyReady && joyReady;
        if (initialised)
        {
            // The active plug-in can differ from the configured name when that name was not
            // registered, so the settings take the names really in use.
            params.mouseInput = mice.active->GetName();
            params.keyInput = keys.active->GetName();
            params.joyInput = joysticks.active->GetName();
        }
        return initialised;
    }

    void InputManager::Update(const float& elapsedSeconds)
    {
        updateAll(mice, elapsedSeconds);
        updateAll(keys, elapsedSeconds);
        updateAll(joysticks, elapsedSeconds);
    }

    // Applies the names in the settings to all three kinds, for instance after they were changed
    // at run time. Once the manager is initialised, this also starts each plug-in it selects.
    void InputManager::SelectConfiguredInputs()
    {
        selectConfigured(mice, params.mouseInput, initialised, kMouseWords);
        selectConfigured(keys, params.keyInput, initialised, kKeyWords);
        selectConfigured(joysticks, params.joyInput, initialised, kJoyWords);
    }

    // NULLMouseInput has to be spelled out because it cannot be deduced from the arguments; it is
    // the type that the first real mouse plug-in displaces.
    bool InputManager::AddMouseInput(std::shared_ptr<IMouseInput> input)
    {
        return addInput<IMouseInput, NULLMouseInput>(mice, params.mouseInput, std::move(input), kMouseWords);
    }

    bool InputManager::RemoveMouseInput(std::shared_ptr<IMouseInput> input)
    {
        return removeInput(mice, input, kMouseWords);
    }

    // With remember set, the choice also survives the next selection from the settings; without
    // it, SelectConfiguredInputs goes back to the configured plug-in if that is registered.
    bool InputManager::SetMouseInput(const std::wstring& name, const bool& remember)
    {
        return setInput(mice, params.mouseInput, name, remember, kMouseWords);
    }

    IMouseInput* InputManager::GetMouseInput() const
    {
        return getInput(mice, kMouseWords);
    }

    std::shared_ptr<IMouseInput> InputManager::FindMouseInput(const std::wstring& name) const
    {
        return findInput(mice, name);
    }

    bool InputManager::AddKeyInput(std::shared_ptr<IKeyInput> input)
    {
        return addInput<IKeyInput, NULLKeyInput>(keys, params.keyInput, std::move(input), kKeyWords);
    }

    bool InputManager::RemoveKeyInput(std::shared_ptr<IKeyInput> input)
    {
        return removeInput(keys, input, kKeyWords);
    }

    bool InputManager::SetKeyInput(const std::wstring& name, const bool& remember)
    {
        return setInput(keys, params.keyInput, name, remember, kKeyWords);
    }

    IKeyInput* InputManager::GetKeyInput() const
    {
        return getInput(keys, kKeyWords);
    }

    std::shared_ptr<IKeyInput> InputManager::FindKeyInput(const std::wstring& name) const
    {
        return findInput(keys, name);
    }

    bool InputManager::AddJoyInput(std::shared_ptr<IJoyInput> input)
    {
        return addInput<IJoyInput, NULLJoyInput>(joysticks, params.joyInput, std::move(input), kJoyWords);
    }

    bool InputManager::RemoveJoyInput(std::shared_ptr<IJoyInput> input)
    {
        return removeInput(joysticks, input, kJoyWords);
    }

    bool InputManager::SetJoyInput(const std::wstring& name, const bool& remember)
    {
        return setInput(joysticks, params.joyInput, name, remember, kJoyWords);
    }

    IJoyInput* InputManager::GetJoyInput() const
    {
        return getInput(joysticks, kJoyWords);
    }

    std::shared_ptr<IJoyInput> InputManager::FindJoyInput(const std::wstring& name) const
    {
        return findInput(joysticks, name);
    }
}
