#pragma once

#include "engine/engine/enums/GUIElementEnums.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine
{
    class IGUIElementOwner;

    namespace XML
    {
        class Node;
    }

    // Where one value of a goal comes from: the goal itself (ORG), a goal the window passed
    // earlier (LAST), the window's current state (ACTUAL) or another goal of the window (NAME).
    class GUIInheritSpec
    {
    public:
        GUIInheritSpec() = default;
        GUIInheritSpec(const GUIInheritSpec& other);
        GUIInheritSpec& operator=(const GUIInheritSpec& other);
        GUIInheritSpec(GUIInheritSpec&&) noexcept = default;
        GUIInheritSpec& operator=(GUIInheritSpec&&) noexcept = default;

        // USE_FROM names the goal (one word) and makes the mode NAME; USE then sets the mode,
        // keeping the name. Absent attributes leave the rule as it is.
        void Load(const XML::Node& element);

        // Empty until a goal is named.
        const std::wstring& GetGoalName() const;
        void SetGoalName(const std::wstring& name);

        GUIInheritMode::Enumeration mode = GUIInheritMode::ORG;

    private:
        // A goal carries a rule for each of its values and few rules name a goal: the name lives
        // apart, so that a rule is no larger than its mode and a pointer.
        std::unique_ptr<std::wstring> goalName;
    };

    // Whether every rule of a goal takes the goal's own value.
    template <typename Rules>
    bool AllOwn(const Rules& rules)
    {
        for (const GUIInheritSpec& rule : rules)
            if (rule.mode != GUIInheritMode::ORG)
                return false;
        return true;
    }

    // Guards against inheritance that never ends: a NAME chain that leads back to a goal on it,
    // and a LAST walk longer than an 8-bit depth can count. Both answer the goal's own value.
    namespace GUIInheritGuard
    {
        // NAME hops one resolution may take on this thread before it gives up.
        constexpr int32_t kNameHopLimit = 64;
        // The deepest history step a LAST walk may reach; the next step would wrap the depth.
        constexpr uint8_t kDepthLimit = 255;

        // Counts one NAME hop for as long as it lives; Allowed is false beyond the limit.
        class NameHop
        {
        public:
            NameHop();
            ~NameHop();
            NameHop(const NameHop&) = delete;
            NameHop& operator=(const NameHop&) = delete;
            bool Allowed() const { return allowed; }

        private:
            bool allowed;
        };

        // One log line about a resolution stopped there.
        void ReportEndless(const wchar_t* what, const std::wstring& goalName);
    }
}
