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

        const std::wstring& GetText() const { return m_text; }
        const std::wstring& GetLowerText() const { return m_lowerText; }
        const std::wstring& GetCommand() const { return m_command; }
        const std::wstring& GetLowerCommand() const { return m_lowerCommand; }
        const std::vector<std::wstring>& GetArguments() const { return m_arguments; }
        const std::vector<std::wstring>& GetLowerArguments() const { return m_lowerArguments; }
        int GetArgumentCount() const { return static_cast<int>(m_arguments.size()); }

        const std::wstring& GetResult() const { return m_result; }
        void SetResult(const std::wstring& result) { m_result = result; }
        const std::wstring& GetCompletion() const { return m_completion; }
        void SetCompletion(const std::wstring& completion) { m_completion = completion; }
        // -1 for lines that are no longer edited.
        int GetCursor() const { return m_cursor; }
        void SetCursor(const int& cursor) { m_cursor = cursor; }

    private:
        std::wstring m_text;
        std::wstring m_lowerText;
        std::wstring m_command;
        std::wstring m_lowerCommand;
        std::vector<std::wstring> m_arguments;
        std::vector<std::wstring> m_lowerArguments;
        std::wstring m_result;
        std::wstring m_completion;
        int m_cursor = -1;
    };

    // Lowers A to Z and keeps every other character: command names compare this way.
    std::wstring LowerConsoleText(const std::wstring& text);
}
