/*
 * Checks how a LanguageText fills the fields of its entry with arguments. The fixture loads
 * entries in two languages, and its format helper looks one up by name and returns what Format
 * gives back. The tests cover a filled entry, the fallback when the active language has no entry,
 * and an entry returned as written when its fields and the arguments do not fit.
 */
#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace Engine;

namespace
{
    class LanguageTextFormat : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            XML::Node root;
            // No language is chosen beforehand, so loading has to leave GER active. A failed parse
            // ends SetUp and keeps the test's body from running.
            ASSERT_TRUE(root.Deserialize(L"<TEXTE>"
                                         L"<TEXT NAME=\"SCORE\" LANG=\"GER\">\"|{} von {} Paaren|\"</TEXT>"
                                         L"<TEXT NAME=\"TIME\" LANG=\"GER\">\"|{:.2f} s|\"</TEXT>"
                                         L"<TEXT NAME=\"PRECISE\" LANG=\"GER\">\"|{}|\"</TEXT>"
                                         L"<TEXT NAME=\"NAMES\" LANG=\"GER\">\"|{1} und {0}|\"</TEXT>"
                                         L"<TEXT NAME=\"BROKEN\" LANG=\"GER\">\"|{} und {} und {}|\"</TEXT>"
                                         L"<TEXT NAME=\"BAD_SPEC\" LANG=\"GER\">\"|{:q}|\"</TEXT>"
                                         L"<TEXT NAME=\"ONLY_ENG\" LANG=\"ENG\">\"|{} apples|\"</TEXT>"
                                         L"</TEXTE>",
                                         false, true));
            texts.Load(root);
        }

        std::wstring format(const std::wstring& id, const auto&... arguments)
        {
            // No entry contains this word, so a Format that returned the buffer without filling it
            // would show.
            std::wstring out = L"unchanged";
            return texts.GetText(id).Format(out, arguments...);
        }

        LanguageManager languages;
        ApplicationParams application;
        // Declared after the two members its initialiser uses, so that they are built before it
        // and destroyed after it.
        TextManager texts{languages, application};
    };
}

TEST_F(LanguageTextFormat, FillsTheActiveLanguagesEntry)
{
    EXPECT_EQ(format(L"SCORE", 3, 5), L"3 von 5 Paaren");
    EXPECT_EQ(format(L"TIME", 1.5f), L"1.50 s");
    EXPECT_EQ(format(L"NAMES", L"Anna", L"Bert"), L"Bert und Anna");
    EXPECT_EQ(format(L"SCORE", 2.5f, 0.1), L"2.5 von 0.1 Paaren");
    // A float is formatted as the double it widens to, not by its own shortest form.
    EXPECT_EQ(format(L"PRECISE", 0.1f), L"0.10000000149011612");
}

TEST_F(LanguageTextFormat, WithoutAnEntryForTheActiveLanguageTheFallbackIsReturnedUnformatted)
{
    LanguageText& text = texts.GetText(L"ONLY_ENG");
    ASSERT_FALSE(text.HasCurrentVersion());
    EXPECT_EQ(format(L"ONLY_ENG", 4), text.GetString());

    // Switching needs no new load: the same entry now has a current version and its field is
    // filled.
    ASSERT_TRUE(languages.SetActiveLanguage(L"ENG"));
    EXPECT_EQ(format(L"ONLY_ENG", 4), L"4 apples");
}

TEST_F(LanguageTextFormat, FieldsThatDoNotFitTheArgumentsShowTheEntryAsWritten)
{
    // Two arguments for three fields fill none of them, rather than the first two.
    EXPECT_EQ(format(L"BROKEN", 1, 2), L"{} und {} und {}");
    EXPECT_EQ(format(L"BAD_SPEC", 1), L"{:q}");
    EXPECT_EQ(format(L"SCORE"), L"{} von {} Paaren");
}
