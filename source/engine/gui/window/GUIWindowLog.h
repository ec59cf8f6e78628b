#pragma once

#include "engine/engine/debug/UnitLog.h"

namespace Engine
{
    // The log of the GUI windows and controls: category "GUI", file "Logs\GUIWindow.log".
    const UnitLog& GUIWindowLog();
}
