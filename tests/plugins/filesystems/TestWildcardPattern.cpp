/*
 * These tests fix how a pattern is cut into pieces at its stars and how the pieces are then looked
 * for in a name. Matching is case-sensitive, and a star also runs across backslashes.
 */
#include "plugins/filesystems/WildcardPattern.h"

#include <gtest/gtest.h>

using Engine::WildcardPattern;

TEST(WildcardPattern, CutsAtStarsAndRemembersFreeEnds)
{
    // Two stars in a row leave no empty piece between them.
    const WildcardPattern pattern(L"*lev**el*.x*");
    EXPECT_TRUE(pattern.startsFree);
    EXPECT_TRUE(pattern.endsFree);
    EXPECT_EQ(pattern.pieces, (std::vector<std::wstring>{L"lev", L"el", L".x"}));

    const WildcardPattern trailing(L"lev*");
    EXPECT_FALSE(trailing.startsFree);
    EXPECT_TRUE(trailing.endsFree);
    EXPECT_TRUE(WildcardPattern(L"*").MatchesAll());
    EXPECT_TRUE(WildcardPattern(L"a.xml").IsExact());
    EXPECT_FALSE(WildcardPattern(L"a*").IsExact());
}

TEST(WildcardPattern, Matches)
{
    struct Case
    {
        const wchar_t* pattern;
        const wchar_t* name;
        bool matches;
    };
    // No second try is made: in "x.gob.gob" the piece ".gob" is found at index 1 and ends at 5,
    // short of the end at 9. In "a.dat1.dat" the first ".dat" is the one at index 1, inside the
    // piece "a.dat", so that fails too.
    const Case cases[] = {
        {L"", L"anything", true},
        {L"*", L"", true},
        {L"a.xml", L"a.xml", true},
        {L"a.xml", L"ba.xml", false},
        {L"a.xml", L"a.xml2", false},
        {L"*.gob", L"x.gob", true},
        // The first occurrence of a piece is the one that counts.
        {L"*.gob", L"x.gob.gob", false},
        {L"a.dat*.dat", L"a.dat1.dat", false},
        {L"a*.dat", L"a1.dat", true},
        {L"lev*\\*.xml", L"level\\one.xml", true},
        {L"lev*\\*.xml", L"level\\one.xm", false},
        {L"mahjong*.gob", L"mahjong1.gob", true},
        {L"mahjong*.gob", L"mahjong.gob", true},
        {L"mahjong*.gob", L"other.gob", false},
        {L"level*", L"level\\one.xml", true},
        {L"*one*", L"level\\one.xml", true},
        {L"LEVEL", L"level", false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(WildcardPattern(test.pattern).Match(test.name), test.matches) << test.pattern << " " << test.name;
}
