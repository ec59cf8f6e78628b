#pragma once

#include "engine/engine/core/Signals.h"
#include "platform/win32/system/Console.h"

#include <vector>

namespace Engine
{
    class TypedConsoleCommand;

    // Draws the developer console's lines, with their completion lists and results, into the input
    // view of the console window. The lines belong to the engine's history; this only points at
    // them, and has to hear of a line's removal before the line is deleted.
    class ConsoleInput : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // The view is 80 cells wide; the last column stays empty.
        static constexpr int Width = 80;

        // Takes the input view of the process console; touches nothing of the engine, which is
        // still being built when it makes its console input.
        ConsoleInput();

        // Listens to the engine's console signals: shown, line changed, removed and added.
        void ConnectSignals();

        int32_t onShowInput(const bool& show);
        // Appends the line whatever the position says.
        int32_t onCommandAdded(TypedConsoleCommand* line, const int& position);
        int32_t onCommandChanged(TypedConsoleCommand* line);
        int32_t onCommandRemoved(TypedConsoleCommand* line);

        // Draws every listed line, a blank row after each, and clears what a longer drawing left.
        void Redraw();

        const std::vector<TypedConsoleCommand*>& GetLines() const { return lines; }

    private:
        HANDLE inputBuffer;
        std::vector<TypedConsoleCommand*> lines;
        int rowsDrawn = 0;
    };
}
