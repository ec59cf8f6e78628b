#pragma once

#include <string>
#include <vector>

namespace Engine
{
    // A name pattern in which "*" stands for any run of characters. It is cut at its stars; the
    // texts between them must appear in a name in order. Characters compare exactly: callers that
    // want to ignore letter case lower-case both sides first.
    class WildcardPattern
    {
    public:
        explicit WildcardPattern(const std::wstring& pattern);

        // Each piece is looked for at its first occurrence in the whole name, so a piece that
        // only fits behind an earlier, overlapping occurrence does not match ("a.dat*.dat" does
        // not match "a.dat1.dat").
        bool Match(const std::wstring& name) const;

        // A pattern without stars matches exactly one spelling, which lookups may find in an
        // index instead of testing every name.
        bool IsExact() const { return !startsFree && !endsFree && pieces.size() == 1; }
        // A pattern without pieces matches every name.
        bool MatchesAll() const { return pieces.empty(); }

        bool startsFree = false;
        bool endsFree = false;
        std::vector<std::wstring> pieces;
    };
}
