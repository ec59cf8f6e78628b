/*
 * Gives input tests a keyboard and a mouse that report exactly what the test wrote into their sets
 * and fields. The EngineInputs fixture registers both with the engine's input manager before a
 * test and takes them out afterwards, while keys() and mouse() reach their states. Pointer
 * placements are noted instead of carried out, so a test can compare them. Parse turns inline XML
 * into the node that loading code takes.
 */
#pragma once

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/input/IInput.h"
#include "engine/input/InputManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A keyboard and a mouse whose states the tests set by hand, installed as the engine's active
// inputs, and a small XML reader for inline documents.
namespace InputFakes
{
    // An empty list of codes counts as contained.
    template <typename Code>
    bool allIn(const std::set<int>& set, const std::vector<Code>& codes)
    {
        return std::all_of(codes.begin(), codes.end(), [&set](Code code) { return set.count(code) != 0; });
    }

    class FakeKeyState : public Engine::KeyState
    {
    public:
        using Keys = std::vector<Engine::VirtualKeyCode::Enumeration>;

        // Times and counts are fixed at 0, so code that depends on how long or how often a key was
        // down sees no history here.
        uint32_t GetKeyDownTime(Engine::VirtualKeyCode::Enumeration) const override { return 0; }
        bool IsAnyKeyDown() const override { return !down.empty(); }
        bool IsKeyPressed(Engine::VirtualKeyCode::Enumeration key) const override { return pressed.count(key) != 0; }
        bool IsAnyKeyPressed() const override { return !pressed.empty(); }
        uint32_t GetKeyUpTime(Engine::VirtualKeyCode::Enumeration) const override { return 0; }
        bool AreAllKeysUp() const override { return down.empty(); }
        bool AreKeysPressed(const Keys& keys, const bool& only) const override
        {
            // The whole combination must be down and at least one of its keys newly pressed. With
            // A and B down and B pressed, {A, B} matches; an empty list doesn't, since no key in
            // it can be pressed.
            return AreKeysDown(keys, only) &&
                   std::any_of(keys.begin(), keys.end(), [this](auto key) { return pressed.count(key) != 0; });
        }
        bool AreKeysDown(const Keys& keys, const bool& only) const override
        {
            // With only set, equal sizes rule out further keys: A and B down match {A} without it
            // but not with it. The list must hold no duplicates, because the set counts each key
            // once.
            return allIn(down, keys) && (!only || down.size() == keys.size());
        }
        bool AreKeysUp(const Keys& keys, const bool&) const override
        {
            return std::none_of(keys.begin(), keys.end(), [this](auto key) { return down.count(key) != 0; });
        }
        uint32_t CountKeysPressed(const Keys&) const override { return 0; }
        uint32_t CountKeysDown(const Keys&) const override { return 0; }

        std::set<int> down;
        // Independent of down: a test that presses a key has to put it into both sets for the
        // combination checks to match.
        std::set<int> pressed;
    };

    class FakeMouseState : public Engine::MouseState
    {
    public:
        using Buttons = std::vector<Engine::MouseButton::Enumeration>;

        bool IsButtonDown(Engine::MouseButton::Enumeration button) const override { return down.count(button) != 0; }
        bool IsAnyButtonDown() const override { return !down.empty(); }
        bool IsButtonUp(Engine::MouseButton::Enumeration button) const override { return down.count(button) == 0; }
        bool AreAllButtonsUp() const override { return down.empty(); }
        bool IsButtonPressed(Engine::MouseButton::Enumeration button) const override
        {
            return pressed.count(button) != 0;
        }
        bool IsAnyButtonPressed() const override { return !pressed.empty(); }
        bool AreButtonsDown(const Buttons& buttons, const bool& only) const override
        {
            return allIn(down, buttons) && (!only || down.size() == buttons.size());
        }
        bool AreButtonsPressed(const Buttons& buttons, const bool& only) const override
        {
            return AreButtonsDown(buttons, only) &&
                   std::any_of(buttons.begin(), buttons.end(), [this](auto b) { return pressed.count(b) != 0; });
        }
        bool AreButtonsUp(const Buttons& buttons, const bool&) const override
        {
            return std::none_of(buttons.begin(), buttons.end(), [this](auto b) { return down.count(b) != 0; });
        }
        // X and Y only, by the rule of the mouse states: the sums count, ties take the new value.
        bool GetAxisValue(const std::vector<Engine::AxisSelector>& axes, float& smallest, float& largest,
                          float& smallestMagnitude, float& largestMagnitude, float& position) const override
        {
            // The output values are not reset here. They are compared with what the caller passed
            // in, and all of them stay untouched if no axis fits.
            bool any = false;
            for (const auto& [axis, mode] : axes)
            {
                if (axis != Engine::AxisName::X && axis != Engine::AxisName::Y)
                    continue;
                float v = static_cast<float>(axis == Engine::AxisName::X ? sumX : sumY);
                float a = static_cast<float>(axis == Engine::AxisName::X ? x : y);
                const bool plus = (mode & Engine::AxisMode::PLUS) != 0;
                const bool minus = (mode & Engine::AxisMode::MINUS) != 0;
                // With both directions any movement counts, with one only movement of that sign; a
                // sum of 0 is skipped, so a resting axis never reports.
                if (!((plus && minus && v != 0.0f) || (plus && v > 0.0f) || (minus && v < 0.0f)))
                    continue;
                // Turned after the direction check, so MINUS with REVERSE takes a movement of -3
                // and reports 3.
                if (mode & Engine::AxisMode::REVERSE)
                {
                    v = -v;
                    a = -a;
                }
                any = true;
                // The negated comparisons let ties through: with -3 stored, a new 3 replaces it.
                if (!(std::fabs(v) > std::fabs(smallest)))
                    smallest = v;
                if (!(std::fabs(largest) > std::fabs(v)))
                    largest = v;
                if (!(std::fabs(v) > smallestMagnitude))
                    smallestMagnitude = std::fabs(v);
                if (!(largestMagnitude > std::fabs(v)))
                    largestMagnitude = std::fabs(v);
                // Overwritten by each axis that fits, so the last one in the list decides.
                position = a;
            }
            return any;
        }
        // The selectors are ignored; movement on either X or Y is enough.
        bool IsAxisMoved(const std::vector<Engine::AxisSelector>&) const override { return sumX != 0 || sumY != 0; }

        std::set<int> down;
        std::set<int> pressed;
    };

    class FakeKeyInput : public Engine::IKeyInput
    {
    public:
        explicit FakeKeyInput(Engine::InputBaseParams* params) : IKeyInput(L"FakeKeyInput", params) {}

        bool Init() override { return true; }
        // The state belongs to the fake, so the pointer holds only as long as the fake lives.
        Engine::KeyState* GetState(const bool&) override { return &state; }
        bool IsVirtualKeyboard() override { return state.virtualKeyboard; }
        void SetVirtualKeyboard(const bool& on) override { state.virtualKeyboard = on; }

        FakeKeyState state;
    };

    class FakeMouseInput : public Engine::IMouseInput
    {
    public:
        explicit FakeMouseInput(Engine::InputBaseParams* params) : IMouseInput(L"FakeMouseInput", params) {}

        bool Init() override { return true; }
        Engine::MouseState* GetState(const bool&) override { return &state; }
        uint32_t GetDoubleClickTime() override { return doubleClickTime; }
        void SetCursorPosition(const int& x, const int& y) override { placed.emplace_back(x, y); }

        FakeMouseState state;
        uint32_t doubleClickTime = 250;
        std::vector<std::pair<int, int>> placed;
    };

    // The fakes are the engine's active key and mouse inputs while a test runs.
    class EngineInputs : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Added before it is selected, because the selection goes by name alone.
            inputs->AddKeyInput(keyInput);
            inputs->SetKeyInput(keyInput->GetName(), false);
            inputs->AddMouseInput(mouseInput);
            inputs->SetMouseInput(mouseInput->GetName(), false);
        }

        void TearDown() override
        {
            inputs->RemoveKeyInput(keyInput);
            // Leaves the null input as the named choice, so that no test hands its fake on to the
            // next.
            inputs->SetKeyInput(L"NULLKeyInput", false);
            inputs->RemoveMouseInput(mouseInput);
            inputs->SetMouseInput(L"NULLMouseInput", false);
        }

        FakeKeyState& keys() { return keyInput->state; }
        FakeMouseState& mouse() { return mouseInput->state; }

        // The order of these members matters: engine gives inputs, and both fakes are built from
        // the parameters of inputs.
        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        Engine::InputManager* inputs = engine->GetInputManager();
        std::shared_ptr<FakeKeyInput> keyInput = std::make_shared<FakeKeyInput>(inputs->GetParams());
        std::shared_ptr<FakeMouseInput> mouseInput = std::make_shared<FakeMouseInput>(inputs->GetParams());
    };

    // The root element of an inline document.
    inline Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node root;
        // A document that can't be read marks the test as failed but doesn't stop it; the root is
        // returned all the same.
        EXPECT_TRUE(root.Deserialize(text, false, true)) << std::string(text.begin(), text.end());
        return root;
    }
}
