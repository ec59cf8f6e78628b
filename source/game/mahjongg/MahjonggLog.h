#pragma once

#include "engine/engine/debug/UnitLog.h"

#include <string>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Mahjongg
{
    // The log unit of the mahjong rules: category "MAHJONGG", file "Logs\Mahjongg.log".
    const Engine::UnitLog& MahjonggLog();

    // One line about an element of a content file that a reader refused or could not use, at
    // level (ERR or WARN): "<file>: <ELEMENT>: <text>". Every reader of the mahjong content writes
    // such lines through here, so where a line points to is decided in one place.
    void ContentLine(int level, const std::wstring& file, const Engine::XML::Node& element, const std::wstring& text);
}
