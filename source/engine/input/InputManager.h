#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/input/IInput.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    // The input settings: the INPUT element of "config.cfg" and of "Init.ini"'s DEFAULT_CONFIG.
    class InputBaseParams
    {
    public:
        InputBaseParams() = default;
        virtual ~InputBaseParams() = default;

        // Present attributes only; then every registered plug-in's own child. The element is
        // kept so that plug-ins registered later still find their settings.
        virtual void Load(const XML::Node& input);
        virtual void Save(XML::Node& input) const;

        // Loads the object at once from the kept element when it holds its child.
        void AddInputParams(std::shared_ptr<IInputParams> inputParams);
        void RemoveInputParams(IInputParams* inputParams);

        bool scanDblClicks = false;
        bool useSystemDblClickTime = true;
        uint32_t dblClickTime = 250;
        std::wstring mouseInput;
        std::wstring keyInput;
        std::wstring joyInput;
        std::vector<std::shared_ptr<IInputParams>> inputParams;
        XML::Node storedNode;
    };

    // The registry of input devices: every plug-in by name, one active plug-in of each kind, and
    // the input settings. Null plug-ins stand in until a real device of a kind registers.
    class InputManager : public Object
    {
    public:
        InputManager();
        ~InputManager() override;

        void Save(XML::Node& node) const override;
        void Load(const XML::Node& node) override;

        // Selects the configured plug-ins and initialises the active ones; throws Engine::error
        // when a kind has no plug-in at all.
        bool Init();
        // Every registered plug-in, active or not: mice, then keys, then joysticks.
        void Update(const float& elapsedSeconds);

        bool AddMouseInput(std::shared_ptr<IMouseInput> input);
        bool RemoveMouseInput(std::shared_ptr<IMouseInput> input);
        bool SetMouseInput(const std::wstring& name, const bool& remember);
        IMouseInput* GetMouseInput() const;
        std::shared_ptr<IMouseInput> FindMouseInput(const std::wstring& name) const;

        bool AddKeyInput(std::shared_ptr<IKeyInput> input);
        bool RemoveKeyInput(std::shared_ptr<IKeyInput> input);
        bool SetKeyInput(const std::wstring& name, const bool& remember);
        IKeyInput* GetKeyInput() const;
        std::shared_ptr<IKeyInput> FindKeyInput(const std::wstring& name) const;

        bool AddJoyInput(std::shared_ptr<IJoyInput> input);
        bool RemoveJoyInput(std::shared_ptr<IJoyInput> input);
        bool SetJoyInput(const std::wstring& name, const bool& remember);
        IJoyInput* GetJoyInput() const;
        std::shared_ptr<IJoyInput> FindJoyInput(const std::wstring& name) const;

        void SelectConfiguredInputs();

        InputBaseParams* GetParams() { return &params; }
        bool IsInitialised() const { return initialised; }

        // One kind of plug-in: its registry, its active plug-in and how it is named in texts.
        template <typename T>
        struct Kind
        {
            std::map<std::wstring, std::shared_ptr<T>> inputs;
            std::shared_ptr<T> active;
        };

    private:
        Kind<IMouseInput> mice;
        Kind<IKeyInput> keys;
        Kind<IJoyInput> joysticks;
        InputBaseParams params;
        bool initialised = false;
    };
}
