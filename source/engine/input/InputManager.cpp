#include "engine/input/InputManager.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"

#include <algorithm>

namespace Engine
{
    namespace
    {
        const UnitLog& inputLog()
        {
            static const UnitLog* const log = new UnitLog(L"INPUT", L"Logs\\Inputmanager.log");
            return *log;
        }

        // The words that name one kind of plug-in in messages: "Mouse", "Key" or "Joy".
        struct KindWords
        {
            std::wstring word;

            std::wstring Method(const wchar_t* verb) const { return L"Engine::InputManager::" + (verb + word) + L"Input"; }
            std::wstring Interface() const { return L"I" + word + L"Input"; }
        };

        const KindWords mouseWords{L"Mouse"};
        const KindWords keyWords{L"Key"};
        const KindWords joyWords{L"Joy"};

        template <typename T>
        using Kind = InputManager::Kind<T>;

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

        template <typename T>
        T* getInput(const Kind<T>& kind, const KindWords& words)
        {
            if (!kind.active)
                throw error(L"No " + words.word + L"Input assigned");
            return kind.active.get();
        }

        template <typename T>
        std::shared_ptr<T> findInput(const Kind<T>& kind, const std::wstring& name)
        {
            const auto found = kind.inputs.find(name);
            return found == kind.inputs.end() ? nullptr : found->second;
        }

        template <typename T>
        void selectConfigured(Kind<T>& kind, std::wstring& configured, bool initialised, const KindWords& words)
        {
            for (auto& entry : kind.inputs)
                entry.second->Deinit();
            const std::shared_ptr<T> chosen = findInput(kind, configured);
            if (!chosen)
                return;
            if (initialised)
                chosen->Init();
            setInput(kind, configured, configured, false, words);
        }

        template <typename T>
        bool initActive(const Kind<T>& kind, const KindWords& words)
        {
            if (!kind.active)
                throw error(L"No " + words.word + L"Input Plugin attached!");
            return kind.active->Init();
        }

        template <typename T>
        void updateAll(const Kind<T>& kind, const float& elapsedSeconds)
        {
            for (const auto& entry : kind.inputs)
                entry.second->Update(elapsedSeconds);
        }

        const std::wstring scanDblClicksKey = L"SCAN_DBL_CLICKS";
        const std::wstring useSystemDblClickTimeKey = L"USE_SYSTEM_DBL_CLICK_TIME";
        const std::wstring dblClickTimeKey = L"DBL_CLICK_TIME";
        const std::wstring mouseInputKey = L"MOUSE_INPUT";
        const std::wstring keyInputKey = L"KEY_INPUT";
        const std::wstring joyInputKey = L"JOY_INPUT";
    }

    uint32_t NULLMouseInput::GetDoubleClickTime()
    {
        // Without a platform to ask, the system's double-click time is the usual 250 ms.
        return params->useSystemDblClickTime ? 250 : params->dblClickTime;
    }

    void InputBaseParams::Load(const XML::Node& input)
    {
        input.GetAttributeValue(scanDblClicks, scanDblClicksKey);
        input.GetAttributeValue(useSystemDblClickTime, useSystemDblClickTimeKey);
        input.GetAttributeValue(dblClickTime, dblClickTimeKey);
        input.GetAttributeValue(mouseInput, mouseInputKey);
        input.GetAttributeValue(keyInput, keyInputKey);
        input.GetAttributeValue(joyInput, joyInputKey);
        for (const auto& object : inputParams)
        {
            if (const XML::Node* child = input.FindChild(object->GetName()))
                object->Load(*child);
        }
        storedNode = input;
    }

    void InputBaseParams::Save(XML::Node& input) const
    {
        input.AddAttribute(XML::Attribute(mouseInputKey, mouseInput));
        input.AddAttribute(XML::Attribute(keyInputKey, keyInput));
        input.AddAttribute(XML::Attribute(joyInputKey, joyInput));
        input.AddAttribute(XML::Attribute(scanDblClicksKey, scanDblClicks));
        input.AddAttribute(XML::Attribute(useSystemDblClickTimeKey, useSystemDblClickTime));
        input.AddAttribute(XML::Attribute(dblClickTimeKey, dblClickTime));
        for (const auto& object : inputParams)
        {
            XML::Node child(object->GetName());
            object->Save(child);
            input.AddChild(std::move(child));
        }
    }

    void InputBaseParams::AddInputParams(std::shared_ptr<IInputParams> object)
    {
        if (!object)
            return;
        inputParams.push_back(object);
        if (const XML::Node* child = storedNode.FindChild(object->GetName()))
            object->Load(*child);
    }

    void InputBaseParams::RemoveInputParams(IInputParams* object)
    {
        std::erase_if(inputParams, [object](const auto& entry) { return entry.get() == object; });
    }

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

    bool InputManager::Init()
    {
        SelectConfiguredInputs();
        const bool mouseReady = initActive(mice, mouseWords);
        const bool keyReady = initActive(keys, keyWords);
        const bool joyReady = initActive(joysticks, joyWords);
        initialised = mouseReady && keyReady && joyReady;
        if (initialised)
        {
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

    void InputManager::SelectConfiguredInputs()
    {
        selectConfigured(mice, params.mouseInput, initialised, mouseWords);
        selectConfigured(keys, params.keyInput, initialised, keyWords);
        selectConfigured(joysticks, params.joyInput, initialised, joyWords);
    }

    bool InputManager::AddMouseInput(std::shared_ptr<IMouseInput> input)
    {
        return addInput<IMouseInput, NULLMouseInput>(mice, params.mouseInput, std::move(input), mouseWords);
    }

    bool InputManager::RemoveMouseInput(std::shared_ptr<IMouseInput> input)
    {
        return removeInput(mice, input, mouseWords);
    }

    bool InputManager::SetMouseInput(const std::wstring& name, const bool& remember)
    {
        return setInput(mice, params.mouseInput, name, remember, mouseWords);
    }

    IMouseInput* InputManager::GetMouseInput() const
    {
        return getInput(mice, mouseWords);
    }

    std::shared_ptr<IMouseInput> InputManager::FindMouseInput(const std::wstring& name) const
    {
        return findInput(mice, name);
    }

    bool InputManager::AddKeyInput(std::shared_ptr<IKeyInput> input)
    {
        return addInput<IKeyInput, NULLKeyInput>(keys, params.keyInput, std::move(input), keyWords);
    }

    bool InputManager::RemoveKeyInput(std::shared_ptr<IKeyInput> input)
    {
        return removeInput(keys, input, keyWords);
    }

    bool InputManager::SetKeyInput(const std::wstring& name, const bool& remember)
    {
        return setInput(keys, params.keyInput, name, remember, keyWords);
    }

    IKeyInput* InputManager::GetKeyInput() const
    {
        return getInput(keys, keyWords);
    }

    std::shared_ptr<IKeyInput> InputManager::FindKeyInput(const std::wstring& name) const
    {
        return findInput(keys, name);
    }

    bool InputManager::AddJoyInput(std::shared_ptr<IJoyInput> input)
    {
        return addInput<IJoyInput, NULLJoyInput>(joysticks, params.joyInput, std::move(input), joyWords);
    }

    bool InputManager::RemoveJoyInput(std::shared_ptr<IJoyInput> input)
    {
        return removeInput(joysticks, input, joyWords);
    }

    bool InputManager::SetJoyInput(const std::wstring& name, const bool& remember)
    {
        return setInput(joysticks, params.joyInput, name, remember, joyWords);
    }

    IJoyInput* InputManager::GetJoyInput() const
    {
        return getInput(joysticks, joyWords);
    }

    std::shared_ptr<IJoyInput> InputManager::FindJoyInput(const std::wstring& name) const
    {
        return findInput(joysticks, name);
    }
}
