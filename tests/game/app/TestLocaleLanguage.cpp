/*
 * Runs a table of locale variables through LanguageForLocale. The function reads them through a
 * callback, so the result does not depend on the environment of the machine running the test.
 */
#include "game/app/LocaleLanguage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

TEST(LocaleLanguage, TheFirstSetLocaleVariableChoosesGermanOrElseEnglish)
{
    // The code must be exactly "de", ended by "_" or the end of the text: "de_AT@euro" gives
    // German, "deu" gives English.
    const struct
    {
        std::map<std::string, std::string> variables;
        const wchar_t* language;
    } cases[] = {
        {{}, Mahjongg::kEnglish},
        {{{"LANG", "de_DE.UTF-8"}}, Mahjongg::kGerman},
        {{{"LANG", "en_US.UTF-8"}}, Mahjongg::kEnglish},
        {{{"LANG", "de"}}, Mahjongg::kGerman},
        {{{"LANG", "de_AT@euro"}}, Mahjongg::kGerman},
        {{{"LANG", "fr_FR.UTF-8"}}, Mahjongg::kEnglish},
        {{{"LANG", "C"}}, Mahjongg::kEnglish},
        {{{"LANG", "deu"}}, Mahjongg::kEnglish},
        // LC_ALL before LC_MESSAGES before LANG; an empty one counts as unset.
        {{{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "de_DE"}}, Mahjongg::kEnglish},
        {{{"LC_MESSAGES", "de_CH.UTF-8"}, {"LANG", "en_US"}}, Mahjongg::kGerman},
        {{{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, Mahjongg::kGerman},
    };
    for (const auto& locale : cases)
    {
        // Unset gives null and set but empty gives "", so both cases reach the function. The
        // pointer stays valid because the table outlives the call.
        const auto read = [&locale](const char* name) -> const char* {
            const auto found = locale.variables.find(name);
            return found == locale.variables.end() ? nullptr : found->second.c_str();
        };
        std::string shown;
        for (const auto& [name, value] : locale.variables)
            shown += name + "=" + value + " ";
        EXPECT_EQ(Mahjongg::LanguageForLocale(read), locale.language) << shown;
    }
}
