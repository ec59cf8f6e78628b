/*
 * Stores where a goal value is inherited from and keeps the resolution of such values from running
 * forever. A rule pairs a mode with a goal name that takes memory only when it is not empty. Hops
 * are counted per thread, so resolutions on different threads do not use up each other's limit.
 */
#include "engine/gui/elements/GUIInherit.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"

#include <sstream>

namespace Engine
{
    namespace
    {
        const UnitLog& guiLog()
        {
            // Allocated once and not deleted, so it can still be written to while static objects
            // are being destroyed.
            static const UnitLog* const log = new UnitLog(L"GUI", L"Logs\\GUI.log");
            return *log;
        }

        thread_local int32_t nameHops = 0;
    }

    GUIInheritSpec::GUIInheritSpec(const GUIInheritSpec& other)
        : mode(other.mode), goalName(other.goalName ? std::make_unique<std::wstring>(*other.goalName) : nullptr)
    {
    }

    GUIInheritSpec& GUIInheritSpec::operator=(const GUIInheritSpec& other)
    {
        if (this != &other)
        {
            mode = other.mode;
            SetGoalName(other.GetGoalName());
        }
        return *this;
    }

    const std::wstring& GUIInheritSpec::GetGoalName() const
    {
        static const std::wstring none;
        return goalName ? *goalName : none;
    }

    void GUIInheritSpec::SetGoalName(const std::wstring& name)
    {
        if (name.empty())
            goalName.reset();
        else if (goalName)
            *goalName = name;
        else
            goalName = std::make_unique<std::wstring>(name);
    }

    void GUIInheritSpec::Load(const XML::Node& element)
    {
        std::wstring text;
        if (element.GetAttributeValue(text, L"USE_FROM"))
        {
            // Only the first word counts: "MENU OPEN" names MENU. A blank value leaves the word
            // empty, which clears the stored name while the mode still becomes NAME.
            std::wistringstream stream(text);
            std::wstring word;
            stream >> word;
            mode = GUIInheritMode::NAME;
            SetGoalName(word);
        }
        if (element.GetAttributeValue(text, L"USE"))
        {
            // An unknown word reads as the name that sorts last, ORG.
            const int32_t value = GUIInheritMode::FromString(text);
            mode = value >= GUIInheritMode::ORG && value <= GUIInheritMode::NAME ? GUIInheritMode::Enumeration(value)
                                                                                 : GUIInheritMode::ORG;
        }
    }

    namespace GUIInheritGuard
    {
        // The 64th nested hop is still allowed, the 65th is not. A refused hop is counted too,
        // since the destructor takes one off in either case.
        NameHop::NameHop() : allowed(++nameHops <= kNameHopLimit)
        {
        }

        NameHop::~NameHop()
        {
            --nameHops;
        }

        void ReportEndless(const wchar_t* what, const std::wstring& goalName)
        {
            guiLog().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::GUIInheritSpec", L" ", what, L" of goal \"",
                           goalName, L"\" does not end; the goal's own value is used");
        }
    }
}
