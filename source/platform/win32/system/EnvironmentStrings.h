#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

// Stand-in for the expansion of environment strings such as "%APPDATA%\Game". The user folders
// the engine names map to their Linux places, given in the engine's Windows path form ("\"
// between folders, no trailing separator):
//   %USERPROFILE%      $HOME (else the home folder of the user's account)
//   %APPDATA%          $XDG_DATA_HOME when it is absolute, else %USERPROFILE%\.local\share
//   %ALLUSERSPROFILE%  the first absolute folder of $XDG_DATA_DIRS, else \usr\local\share
// These three names are matched without regard to letter case, as Windows does. Any other name
// between two "%" is looked up in the environment as it is written. A name that has no value
// stays in the text unexpanded, with its "%" signs, as on Windows.

// Returns the units needed for the expanded text, terminating zero included; the text is written
// only when that many fit into size. 0 when source is null.
DWORD ExpandEnvironmentStringsW(const wchar_t* source, wchar_t* destination, DWORD size);

namespace Platform
{
    // The expansion as a string. False when some "%NAME%" had no value and stayed in the text: a
    // path built from it would name a folder literally called so.
    bool ExpandEnvironmentText(const std::wstring& text, std::wstring& expanded);
}
