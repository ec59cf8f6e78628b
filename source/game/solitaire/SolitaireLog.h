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

namespace Solitaire
{
    // The log unit of the card table and the card game: category "SOLITAIRE", file
    // "Logs\Solitaire.log".
    const Engine::UnitLog& SolitaireLog();

    // One WAR line about a value of a card-table file that could not be read as written:
    // "<ELEMENT> KEY "text" outcome (file, line n)". The reader keeps its value and goes on.
    void ValueWarning(const Engine::XML::Node& element, const std::wstring& key, const std::wstring& text,
                      const std::wstring& outcome);
}
