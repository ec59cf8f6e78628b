#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Helpers for the engine's text type. Wide text is UTF-16, one code unit per wchar_t; narrow text
// is bytes in a Windows code page (0 = the ANSI page, 65001 = UTF-8). None of them keeps state, so
// they may be called from any thread. Apart from TrimBlanks, which works in place, each returns a
// new value and leaves its input alone.
namespace Engine
{
    constexpr unsigned int NoPieceLimit = 0xFFFFFFFF;

    // Conversions through the platform's code pages. A page the platform does not know gives an
    // empty text. Invalid UTF-8 becomes U+FFFD; characters a page lacks become a blank.
    std::wstring ToWide(const std::string& text, unsigned int codePage);
    std::string ToNarrow(const std::wstring& text, unsigned int codePage);

    // Removes leading and trailing blanks, tabs, line feeds and carriage returns; no other space.
    void TrimBlanks(std::wstring& text);
    std::wstring TrimChar(const std::wstring& text, wchar_t character, bool front, bool back);

    // Splits at each delimiter. Empty pieces are dropped; kept delimiters become one-character
    // pieces. At most maxPieces non-empty pieces are split off; the rest is the last piece as it is.
    std::vector<std::wstring> Split(const std::wstring& text, wchar_t delimiter, unsigned int maxPieces = NoPieceLimit,
                                    bool keepDelimiters = false);
    // As Split, with every character of delimiters being a delimiter of its own.
    std::vector<std::wstring> SplitAtAnyOf(const std::wstring& text, const std::wstring& delimiters,
                                           unsigned int maxPieces = NoPieceLimit, bool keepDelimiters = false);

    // The first position at or after start, or the last at or before start, of any of the
    // characters; -1 when there is none. A start beyond the text (or a negative one for
    // FindLastOf) lets FindLastOf search the whole text.
    int FindFirstOf(const std::wstring& text, const std::vector<wchar_t>& characters, int start);
    int FindLastOf(const std::wstring& text, const std::vector<wchar_t>& characters, int start);

    // Replaces each occurrence of what by with; with == 0 removes them.
    std::wstring ReplaceChar(const std::wstring& text, wchar_t what, wchar_t with);
    // Replaces every occurrence of what by with. A shorter replacement is searched again from the
    // start, so an occurrence it forms with the text before it is replaced too ("aab", "ab" -> "b"
    // gives "b"); otherwise the search goes on behind the inserted text, which always ends.
    // An empty what leaves the text as it is.
    std::wstring ReplaceAll(const std::wstring& text, const std::wstring& what, const std::wstring& with);

    // Case mapping of A-Z and of the nine accented letters the game's languages need
    // (à á ä è é ò ó ö ü); everything else stays as it is.
    std::wstring ToUpper(const std::wstring& text);
    std::wstring ToLower(const std::wstring& text);

    // The target types over the current text from the left: both padded with blanks to the longer
    // length n, then the first n * t characters of the target and the rest of the current text.
    std::wstring BlendText(const std::wstring& current, const std::wstring& target, float t);

    // A hexadecimal number as the C library's unsigned conversion in base 16 reads it with a
    // 32-bit unsigned long: blanks, an optional sign, an optional 0x, digits up to the first other
    // character; too large a magnitude gives 0xFFFFFFFF, a minus sign negates modulo 2^32.
    std::uint32_t ParseHexUnsigned(std::wstring_view text);
}
