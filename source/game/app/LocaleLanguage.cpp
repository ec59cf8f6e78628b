#include "game/app/LocaleLanguage.h"

#include <string_view>

namespace Mahjongg
{
    std::wstring LanguageForLocale(const std::function<const char*(const char*)>& variable)
    {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        {
            const char* value = variable(name);
            if (!value || !*value)
                continue;
            const std::string_view locale(value);
            // The language code ends at the territory, the code set or the modifier.
            const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
            return code == "de" ? kGerman : kEnglish;
        }
        return kEnglish;
    }
}
