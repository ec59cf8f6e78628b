/*
 * Splits a typed console line into a command and its arguments, and lays the entry out as display
 * text. Parse fills the words and their lowered copies together, so both lists share the same
 * indices. The typed getters all go through GetArgument and then a stream conversion, so a bad
 * index ends as zero or false instead of an error. Format only reads this state and adds the
 * completion and result that were set separately.
 */
#include "engine/engine/debug/TypedConsoleCommand.h"

#include <sstream>

namespace Engine
{
    namespace
    {
        template <class T>
        T readArgument(const std::wstring& argument)
        {
            // Leading characters that fit are enough: for int, "12abc" gives 12 and "abc" gives 0.
            // No failure is reported to the caller.
            std::wistringstream stream(argument);
            T value{};
            stream >> value;
            return value;
        }

        // Continuation lines of a block stand under the first line's text.
        std::wstring indentFollowingLines(const std::wstring& text)
        {
            std::wstring indented;
            for (const wchar_t character : text)
            {
                indented += character;
                // Five blanks match the width of the "-    " and ":    " prefixes that Format
                // writes.
                if (character == L'\n')
                    indented += L"     ";
            }
            return indented;
        }
    }

    std::wstring LowerConsoleText(const std::wstring& text)
    {
        std::wstring lower = text;
        for (wchar_t& character : lower)
            if (character >= L'A' && character <= L'Z')
                character = static_cast<wchar_t>(character - L'A' + L'a');
        return lower;
    }

    TypedConsoleCommand::TypedConsoleCommand(const std::wstring& text)
    {
        Parse(text);
    }

    int TypedConsoleCommand::Parse(const std::wstring& text)
    {
        this->text = text;
        // Stays in place when the text is empty or all blanks, because the loop then finds no
        // word.
        command = text;
        arguments.clear();
        lowerArguments.clear();
        bool first = true;
        size_t position = 0;
        while (position < text.size())
        {
            // Skipping runs of blanks means no empty arguments arise: " set  a " gives the command
            // "set" and one argument, "a".
            const size_t start = text.find_first_not_of(L' ', position);
            if (start == std::wstring::npos)
                break;
            const size_t end = text.find(L' ', start);
            const std::wstring word = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
            if (first)
                command = word;
            else
                arguments.push_back(word);
            first = false;
            position = end == std::wstring::npos ? text.size() : end;
        }
        lowerText = LowerConsoleText(this->text);
        lowerCommand = LowerConsoleText(command);
        for (const std::wstring& argument : arguments)
            lowerArguments.push_back(LowerConsoleText(argument));
        return GetArgumentCount();
    }

    std::wstring TypedConsoleCommand::GetArgument(const int& index) const
    {
        if (index < 0 || index >= GetArgumentCount())
            return std::wstring();
        return arguments[static_cast<size_t>(index)];
    }

    int TypedConsoleCommand::GetIntArgument(const int& index) const
    {
        return readArgument<int>(GetArgument(index));
    }

    unsigned TypedConsoleCommand::GetUIntArgument(const int& index) const
    {
        return readArgument<unsigned>(GetArgument(index));
    }

    double TypedConsoleCommand::GetDoubleArgument(const int& index) const
    {
        return readArgument<double>(GetArgument(index));
    }

    bool TypedConsoleCommand::GetBoolArgument(const int& index) const
    {
        // The stream reads booleans as numbers here, so "1" is true, while the word "true" reads
        // as false.
        return readArgument<bool>(GetArgument(index));
    }

    std::wstring TypedConsoleCommand::Format(int& cursorOffset) const
    {
        std::wstring display;
        if (!completion.empty())
            display += L"-    " + indentFollowingLines(completion) + L"\n";
        display += L">    ";
        // Runs one step past the last character so that a cursor at the end of the line is found
        // too.
        for (size_t index = 0; index <= text.size(); ++index)
        {
            // With no completion, text "ab" and cursor 2 give offset 7: five prefix characters
            // plus two. A cursor of -1 or beyond the text leaves cursorOffset untouched, so the
            // caller should initialise it.
            if (cursor >= 0 && static_cast<size_t>(cursor) == index)
                cursorOffset = static_cast<int>(display.size());
            if (index < text.size())
                display += text[index];
        }
        display += L"\n";
        if (!result.empty())
            display += L":    " + indentFollowingLines(result) + L"\n";
        return display;
    }
}
