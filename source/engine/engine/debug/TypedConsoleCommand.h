#pragma once

#include <string>
#include <vector>

namespace Engine
{
    // One line typed into the developer console: the text, its words, the answer shown under it
    // and the completion candidates shown above it. Only the blank separates words.
    class TypedConsoleCommand
    {
    public:
        explicit TypedConsoleCommand(const std::wstring& text);

        // Replaces the text and its words; result, completion text and cursor stay. Returns the
        // number of arguments.
        int Parse(const std::wstring& text);

        // The argument as typed; empty when there is none at that index.
        std::wstring GetArgument(const int& index) const;
        // The argument read by a wide string stream; a missing one reads as 0 or false.
        int GetIntArgument(const int& index) const;
        unsigned GetUIntArgument(const int& index) const;
        double GetDoubleArgument(const int& index) const;
        bool GetBoolArgument(const int& index) const;

        // The lines shown for this entry, each ending in a line feed. cursorOffset becomes the
        // position of the cursor in that text when the line has a cursor.
        std::wstring Format(int& cursorOffset) const;

        const std::wstring& GetText() const { return text; }
        const std::wstring& GetLowerText() const { return lowerText; }
        const std::wstring& GetCommand() const { return command; }
        const std::wstring& GetLowerCommand() const { return lowerCommand; }
        const std::vector<std::wstring>& GetArguments() const { return arguments; }
        const std::vector<std::wstring>& GetLowerArguments() const { return lowerArguments; }
        int GetArgumentCount() const { return static_cast<int>(arguments.size()); }

        const std::wstring& GetResult() const { return result; }
        void SetResult(const std::wstring& result) { this->result = result; }
        const std::wstring& GetCompletion() const { return completion; }
        void SetCompletion(const std::wstring& completion) { this->completion = completion; }
        // -1 for lines that are no longer edited.
        int GetCursor() const { return cursor; }
        void SetCursor(const int& cursor) { this->cursor = cursor; }

    private:
        std::wstring text;
        std::wstring lowerText;
        std::wstring command;
        std::wstring lowerCommand;
        std::vector<std::wstring> arguments;
        std::vector<std::wstring> lowerArguments;
        std::wstring result;
        std::wstring completion;
        int cursor = -1;
    };

    // Lowers A to Z and keeps every other character: command names compare this way.
    std::wstring LowerConsoleText(const std::wstring& text);
}
