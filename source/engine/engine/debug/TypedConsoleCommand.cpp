#include "engine/engine/debug/TypedConsoleCommand.h"

#include <sstream>

namespace Engine
{
    namespace
    {
        template <class T>
        T readArgument(const std::wstring& argument)
        {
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
        m_text = text;
        m_command = text;
        m_arguments.clear();
        m_lowerArguments.clear();
        bool first = true;
        size_t position = 0;
        while (position < text.size())
        {
            const size_t start = text.find_first_not_of(L' ', position);
            if (start == std::wstring::npos)
                break;
            const size_t end = text.find(L' ', start);
            const std::wstring word = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
            if (first)
                m_command = word;
            else
                m_arguments.push_back(word);
            first = false;
            position = end == std::wstring::npos ? text.size() : end;
        }
        m_lowerText = LowerConsoleText(m_text);
        m_lowerCommand = LowerConsoleText(m_command);
        for (const std::wstring& argument : m_arguments)
            m_lowerArguments.push_back(LowerConsoleText(argument));
        return GetArgumentCount();
    }

    std::wstring TypedConsoleCommand::GetArgument(const int& index) const
    {
        if (index < 0 || index >= GetArgumentCount())
            return std::wstring();
        return m_arguments[static_cast<size_t>(index)];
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
        return readArgument<bool>(GetArgument(index));
    }

    std::wstring TypedConsoleCommand::Format(int& cursorOffset) const
    {
        std::wstring display;
        if (!m_completion.empty())
            display += L"-    " + indentFollowingLines(m_completion) + L"\n";
        display += L">    ";
        for (size_t index = 0; index <= m_text.size(); ++index)
        {
            if (m_cursor >= 0 && static_cast<size_t>(m_cursor) == index)
                cursorOffset = static_cast<int>(display.size());
            if (index < m_text.size())
                display += m_text[index];
        }
        display += L"\n";
        if (!m_result.empty())
            display += L":    " + indentFollowingLines(m_result) + L"\n";
        return display;
    }
}
