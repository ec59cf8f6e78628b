/*
 * Cuts a pattern into the texts between its stars once, so that Match only has to find those
 * pieces in order and check the two ends of the name.
 */
#include "plugins/filesystems/WildcardPattern.h"

namespace Engine
{
    WildcardPattern::WildcardPattern(const std::wstring& pattern)
    {
        std::wstring rest = pattern;
        if (!rest.empty() && rest.front() == L'*')
        {
            startsFree = true;
            rest.erase(0, 1);
        }
        // A lone "*" was used up by the test above, so endsFree stays false; without pieces, Match
        // accepts the name anyway.
        if (!rest.empty() && rest.back() == L'*')
        {
            endsFree = true;
            rest.pop_back();
        }
        size_t begin = 0;
        while (begin <= rest.size())
        {
            size_t star = rest.find(L'*', begin);
            if (star == std::wstring::npos)
                star = rest.size();
            // Neighbouring stars leave no empty piece: "*a**b" gives "a" and "b" with only
            // startsFree set.
            if (star > begin)
                pieces.push_back(rest.substr(begin, star - begin));
            begin = star + 1;
        }
    }

    bool WildcardPattern::Match(const std::wstring& name) const
    {
        size_t previousEnd = 0;
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            const std::wstring& piece = pieces[i];
            const size_t pos = name.find(piece);
            if (pos == std::wstring::npos)
                return false;
            if (i == 0 && !startsFree && pos != 0)
                return false;
            if (i > 0 && pos < previousEnd)
                return false;
            previousEnd = pos + piece.size();
            if (i + 1 == pieces.size() && !endsFree && previousEnd != name.size())
                return false;
        }
        return true;
    }
}
