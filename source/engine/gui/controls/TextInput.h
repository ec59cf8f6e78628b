#pragma once

#include "engine/engine/enums/InputEnums.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class KeyState;
    namespace XML
    {
        class Node;
    }

    // The editing state behind typing into a window: the text split at the cursor, the rules
    // for what may be typed, and the editing keys. Markup tags in angle brackets are edited as
    // wholes: the cursor never rests inside one.
    class TextInput
    {
    public:
        // Accumulates: forbidden entries and allowed characters are added to what is there.
        void Load(const XML::Node& node);
        // A different text replaces the whole text and puts the cursor at its end.
        void SetText(const std::wstring& text);
        std::wstring& GetText(std::wstring& out, const bool& withCursor) const;
        // False, with nothing changed, for a refused character or a full text.
        bool AddChar(const wchar_t& ch);
        // True when the text or the cursor changed; keys may be null.
        bool HandleKey(const VirtualKeyCode::Enumeration& key, const KeyState* keys);
        // The cursor to pos (the end at most), moved out of any tag in the given direction.
        void SetCursorPos(const uint32_t& pos, const bool& forward);
        void UpdateTagRanges();

        const std::wstring& GetBefore() const { return before; }
        const std::wstring& GetAfter() const { return after; }
        uint32_t GetCursorPosition() const { return uint32_t(before.size()); }
        wchar_t GetCursorChar() const { return cursorChar; }
        const std::vector<std::pair<int32_t, int32_t>>& GetTagRanges() const { return tagRanges; }
        std::set<wchar_t>& GetWindowAllowedChars() { return windowAllowedChars; }

        uint32_t maxLength = 0xFFFFFFFFu;
        wchar_t cursorChar = L'|';
        bool manipulateCursorPos = true;
        bool clearOnFirstType = false;
        bool firstTypePending = true;
        std::vector<std::wstring> forbidden;
        std::set<wchar_t> allowedChars;
        std::set<wchar_t> windowAllowedChars;

    private:
        void clearIfFirstType();
        bool ctrlHeld(const KeyState* keys) const;
        // The position after the last separator at or before q in before; 0 when there is none.
        uint32_t wordStartBefore(const int& q) const;
        // The offset in after of the first separator at or after q; -1 when there is none.
        int separatorAfter(const int& q) const;

        std::wstring before;
        std::wstring after;
        // Start and the position after the closing '>' of each tag of the whole text.
        std::vector<std::pair<int32_t, int32_t>> tagRanges;
    };
}
