#pragma once

#include <string>

// The memory cards (six faces and their back) and the shell game's cloth, cups and pearl, into
// folder.
bool DrawCardsAndCups(const std::string& folder);
