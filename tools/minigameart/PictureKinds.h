#pragma once

#include <string>

// The picture minigames' pictures: the harbour jigsaw's atlas and table, the medallion discs and
// their wall, the two market pictures with the ring of a found difference, and the lantern tiles.
// Fonts is the folder with DejaVu Sans. False when a picture could not be written.
bool DrawPictureKinds(const std::string& folder, const std::string& fonts);
