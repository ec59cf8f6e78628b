/*
 * Builds, loads and compares requests to start a tutorial strip.
 */
#include "game/misc/tutorial/StartTutorialParams.h"

#include "engine/engine/xml/XMLNode.h"

#include <utility>

namespace Misc
{
    StartTutorialParams::StartTutorialParams(std::wstring name, const int& priority, const bool& pauseActualTutorial,
                                             const bool& overrideShown, const bool& overrideCanShow)
        : Name(std::move(name)), Priority(priority), PauseActualTutorial(pauseActualTutorial),
          OverrideShown(overrideShown), OverrideCanShow(overrideCanShow)
    {
    }

    // Resets every field first, so nothing from an earlier Load survives: a Priority of 5 is back
    // at 0 before the attributes are read.
    void StartTutorialParams::Load(const Engine::XML::Node& element)
    {
        *this = StartTutorialParams();
        element.GetAttributeValue(Name, L"NAME");
        element.GetAttributeValue(Priority, L"PRIORITY");
        element.GetAttributeValue(PauseActualTutorial, L"PAUSE_ACTUAL_TUTORIAL");
        element.GetAttributeValue(OverrideShown, L"OVERRIDE_SHOWN");
        element.GetAttributeValue(OverrideCanShow, L"OVERRIDE_CAN_SHOW");
    }

    // Compares all five fields, unlike operator<, which looks at Priority alone. Two requests of
    // priority 2 with different names are unequal, yet neither is less.
    bool StartTutorialParams::operator==(const StartTutorialParams& other) const
    {
        return Name == other.Name && Priority == other.Priority && PauseActualTutorial == other.PauseActualTutorial &&
               OverrideShown == other.OverrideShown && OverrideCanShow == other.OverrideCanShow;
    }
}
