#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of the game application: tutorial changes and text box reasons.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Tutorial
{
    // Tutorial::TutorialPage adopts it as its nested SizeOptions.
    ENGINE_REFLECTED_ENUM(ChangeFlags, Plain, NONE, CHANGE_POSITION = 1, CHANGE_SIZE = 2, CONTINUOUS_CHECK = 4);
}

namespace Mahjongg
{
    ENGINE_REFLECTED_ENUM(TextBoxReason, Plain, WINMESSAGE1, WINMESSAGE2, LOSEMESSAGE1, LOSEMESSAGE2, MISCMESSAGE1,MISCMESSAGE2,END);
}
