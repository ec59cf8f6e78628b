#pragma once

#include <functional>
#include <string>

namespace Mahjongg
{
    // The game's language for the player's locale: the first of LC_ALL, LC_MESSAGES and LANG that
    // is set and not empty, as the C library takes them, by its language code ("de_DE.UTF-8" is
    // German). A locale without texts of the game ("C", "fr_FR", none) gives English.
    // variable reads an environment variable (null when unset).
    std::wstring LanguageForLocale(const std::function<const char*(const char*)>& variable);

    // The languages the game has texts for, by the game's names.
    constexpr const wchar_t* kGerman = L"GER";
    constexpr const wchar_t* kEnglish = L"ENG";
}
