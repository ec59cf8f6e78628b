/*
 * Edits a text kept as two strings, before and after, with the cursor at the seam between them.
 * Typing appends to before, while cursor moves and deletions go through SetCursorPos, which joins
 * both strings, rebuilds the tag ranges and splits them again outside any tag. As a result a tag
 * such as <b> is stepped over or deleted as one piece. AddChar and HandleKey check the limits for
 * new characters, and a pending first edit may clear the old text beforehand.
 */
#include "engine/gui/controls/TextInput.h"

#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/input/InputStates.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>

namespace Engine
{
    namespace
    {
        // Word borders for the Ctrl keys; the hyphen makes two words of "one-two".
        const std::vector<wchar_t> kSeparators = {L' ', L'\n', L'\r', L'\t', L'-'};
    }

    void TextInput::Load(const XML::Node& node)
    {
        std::wstring cursor;
        if (node.GetAttributeValue(cursor, L"CURSOR"))
        {
            // A value of blanks alone names no character; the cursor keeps the one it had.
            const auto visible =
                std::find_if(cursor.begin(), cursor.end(), [](wchar_t c) { return !std::iswspace(c); });
            if (visible != cursor.end())
                cursorChar = *visible;
        }
        unsigned long length = 0;
        if (node.GetAttributeValue(length, L"MAX_LENGTH"))
            maxLength = uint32_t(length);
        node.GetAttributeValue(manipulateCursorPos, L"MANIPULATE_CURSORPOS");
        node.GetAttributeValue(clearOnFirstType, L"CLEAR_ON_FIRST_TYPE");
        std::wstring text;
        if (node.GetAttributeValue(text, L"TEXT"))
            before = text;
        unsigned long position = 0;
        // Read after TEXT, so the position splits the loaded text. The value is capped first
        // because unsigned long can be wider than 32 bits and the cast would wrap.
        if (node.GetAttributeValue(position, L"CURSORPOS"))
            SetCursorPos(uint32_t(std::min<unsigned long>(position, 0xFFFFFFFFul)), true);
        std::vector<std::wstring> entries;
        node.GetPropertyValues(entries);
        // Entries are added to those already present, so loading twice extends the list; the
        // allowed characters below grow in the same way.
        forbidden.insert(forbidden.end(), entries.begin(), entries.end());
        if (const XML::Node* allowed = node.FindChild(L"ALLOWED_CHARS"))
        {
            std::vector<std::wstring> texts;
            allowed->GetPropertyValues(texts);
            for (const std::wstring& chars : texts)
                allowedChars.insert(chars.begin(), chars.end());
        }
    }

    void TextInput::SetText(const std::wstring& text)
    {
        std::wstring present;
        // Setting the text already present changes nothing: the cursor stays and the clearing on
        // first type is not armed again.
        if (text == GetText(present, false))
            return;
        before = text;
        after.clear();
        // A position beyond the end is cut to the length, so this puts the cursor last, and the
        // call also refreshes the tag ranges.
        SetCursorPos(0xFFFFFFFFu, true);
        firstTypePending = true;
    }

    std::wstring& TextInput::GetText(std::wstring& out, const bool& withCursor) const
    {
        out = before;
        if (withCursor)
            out += cursorChar;
        out += after;
        return out;
    }

    // Lists each tag as a pair of its '<' and the place after its '>': "a<b>c" gives (1, 4). A '<'
    // right after a quotation mark, or with no '>' anywhere behind it, is plain text.
    void TextInput::UpdateTagRanges()
    {
        tagRanges.clear();
        const std::wstring text = before + after;
        bool inTag = false;
        size_t lastClose = text.rfind(L'>');
        for (size_t i = 0; i < text.size(); ++i)
        {
            const wchar_t previous = i == 0 ? text[0] : text[i - 1];
            if (text[i] == L'<' && previous != L'"' && lastClose != std::wstring::npos && lastClose >= i)
            {
                // The end stays open until a '>' is met. If another '<' comes first, this range
                // keeps INT32_MAX, which SetCursorPos cuts to the text length.
                tagRanges.emplace_back(int32_t(i), INT32_MAX);
                inTag = true;
            }
            else if (inTag && text[i] == L'>')
            {
                tagRanges.back().second = int32_t(i + 1);
                inTag = false;
            }
        }
    }

    // Splits the text at pos, or at the nearest end of a tag in the given direction. In "a<b>c"
    // position 2 becomes 4 going forward and 1 going backward.
    void TextInput::SetCursorPos(const uint32_t& pos, const bool& forward)
    {
        UpdateTagRanges();
        std::wstring text = before + after;
        const int64_t length = int64_t(text.size());
        int64_t p = std::min<int64_t>(pos, length);
        // A position counts as inside a tag only strictly between its '<' and the end after its
        // '>': both ends are places the cursor may rest. Each correction moves p strictly in one
        // direction, so the scan ends.
        for (bool moved = true; moved && p > 0 && p < length;)
        {
            moved = false;
            for (const auto& [start, end] : tagRanges)
                if (start < p && p < end)
                {
                    p = forward ? std::min<int64_t>(end, length) : start;
                    moved = true;
                    break;
                }
        }
        before = text.substr(0, size_t(p));
        after = text.substr(size_t(p));
    }

    // Only text set through SetText is pending, and only the first edit clears it. The cursor keys
    // do not call this, so moving the cursor leaves the clearing pending.
    void TextInput::clearIfFirstType()
    {
        if (firstTypePending && clearOnFirstType)
        {
            before.clear();
            after.clear();
            firstTypePending = false;
        }
    }

    bool TextInput::AddChar(const wchar_t& ch)
    {
        // Only entries of one character can match here; longer ones are passed over. An empty
        // allowed set below places no limit, and when both are filled the character must be in
        // both.
        for (const std::wstring& entry : forbidden)
            if (entry.size() == 1 && entry[0] == ch)
                return false;
        if (!allowedChars.empty() && !allowedChars.count(ch))
            return false;
        if (!windowAllowedChars.empty() && !windowAllowedChars.count(ch))
            return false;
        clearIfFirstType();
        // Checked after the clearing, so a first character can replace a text that already fills
        // maxLength.
        if (uint64_t(before.size() + after.size()) >= maxLength)
            return false;
        before += ch;
        return true;
    }

    bool TextInput::ctrlHeld(const KeyState* keys) const
    {
        // The down flag, not the down time: a Ctrl pressed in the same millisecond as the key
        // has a down time of 0.
        return keys && keys->AreKeysDown({VirtualKeyCode::VKC_CONTROL}, false);
    }

    // Returns the start of the word that q lies in: a separator found at index 3 gives 4. Callers
    // pass b - 2, which leaves out the character right before the cursor, so a single blank there
    // does not stop the jump.
    uint32_t TextInput::wordStartBefore(const int& q) const
    {
        if (q < 0)
            return 0;
        const int s = FindLastOf(before, kSeparators, q);
        return s <= 0 ? 0u : uint32_t(s + 1);
    }

    // Gives -1 when the search would start past the end, which callers take as "go to the end of
    // the text".
    int TextInput::separatorAfter(const int& q) const
    {
        if (q >= int(after.size()))
            return -1;
        return FindFirstOf(after, kSeparators, q);
    }

    bool TextInput::HandleKey(const VirtualKeyCode::Enumeration& key, const KeyState* keys)
    {
        const bool ctrl = ctrlHeld(keys);
        switch (key)
        {
        case VirtualKeyCode::VKC_BACK:
        {
            clearIfFirstType();
            if (before.empty())
                return false;
            const int b = int(before.size());
            // The cursor first moves back and the characters it passed are then erased from after.
            // With before "a<b>" the target 3 lies inside the tag and becomes 1, so all three
            // characters of the tag go.
            const uint32_t p = ctrl ? wordStartBefore(b - 2) : uint32_t(b - 1);
            SetCursorPos(p, false);
            after.erase(0, size_t(b) - before.size());
            // The deletion may have joined characters into a new tag around the cursor, so the
            // ranges are rebuilt and the position checked again.
            SetCursorPos(uint32_t(before.size()), false);
            return true;
        }
        case VirtualKeyCode::VKC_DELETE:
        {
            clearIfFirstType();
            if (after.empty())
                return false;
            const size_t b = before.size();
            const size_t a = after.size();
            size_t p = b + 1;
            if (ctrl)
            {
                // The search starts at 1 so that a separator directly at the cursor does not
                // count. For after "two x" it is found at 3, and the target b + 4 takes the blank
                // along.
                const int s = separatorAfter(1);
                p = s < 0 ? b + a : b + size_t(s) + 1;
            }
            SetCursorPos(uint32_t(p), true);
            // Moving forward has put the passed characters into before; cutting it back to its old
            // length b deletes them.
            before.erase(b);
            SetCursorPos(uint32_t(before.size()), true);
            return true;
        }
        case VirtualKeyCode::VKC_LEFT:
        {
            if (before.empty() || !manipulateCursorPos)
                return false;
            const int b = int(before.size());
            SetCursorPos(ctrl ? wordStartBefore(b - 2) : uint32_t(b - 1), false);
            return true;
        }
        case VirtualKeyCode::VKC_HOME:
            if (before.empty() || !manipulateCursorPos)
                return false;
            SetCursorPos(0, false);
            return true;
        case VirtualKeyCode::VKC_RIGHT:
        {
            if (after.empty() || !manipulateCursorPos)
                return false;
            const size_t b = before.size();
            size_t p = b + 1;
            if (ctrl)
            {
                const int s = separatorAfter(1);
                p = s < 0 ? b + after.size() : b + size_t(s) + 1;
            }
            SetCursorPos(uint32_t(p), true);
            return true;
        }
        case VirtualKeyCode::VKC_END:
            if (after.empty() || !manipulateCursorPos)
                return false;
            SetCursorPos(uint32_t(before.size() + after.size()), true);
            return true;
        case VirtualKeyCode::VKC_RETURN:
        {
            // Any spelling of a line break in the forbidden list blocks the key, including the
            // two-character ones that AddChar passes over.
            for (const std::wstring& entry : forbidden)
                if (entry == L"\n" || entry == L"\r" || entry == L"\n\r" || entry == L"\r\n")
                    return false;
            clearIfFirstType();
            if (uint64_t(before.size() + after.size()) >= maxLength)
                return false;
            before += L'\n';
            return true;
        }
        default:
            return false;
        }
    }
}
