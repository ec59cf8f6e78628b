#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of fonts and texts: alignment and layout flags, font style passes.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Engine
{
    // In files: FLAGS.
    ENGINE_REFLECTED_ENUM(TextAlign, Plain, LEFT = 0, TOP = 0, RIGHT = 1, BOTTOM = 2, HCENTER = 4, VCENTER = 8, CENTER = 12, HBLOCK = 16, VBLOCK = 32, BLOCK = 48, TRIM_SPACE = 64, WORDBREAK = 128, CLIP = 256, NO_PIXEL_ACC = 512, HBLOCK_IGNORE_NEWLINE = 1024, ALL_CHARS_TO_UPPERCASE = 2048, ALL_CHARS_TO_LOWERCASE = 4096, CAPITALS = 8192);
    using TextFlags = TextAlign; // the same enumeration under the name parts of the code know it by

    // In files: COLORMODE.
    ENGINE_REFLECTED_ENUM(FontColorMode, Plain, FONT_COLOR,STYLE_COLOR,MODULATE,USE_FONT_COLOR_IF_NOT_WHITE);
    using FontStyleColorMode = FontColorMode; // the same enumeration under the name parts of the code know it by

    // In files: DRAWMODE.
    ENGINE_REFLECTED_ENUM(FontDrawMode, Plain, ALLWAYS,IF_FONT_COLOR_IS,IF_FONT_COLOR_IS_NOT,IF_COLOR_IS,IF_COLOR_IS_NOT);
    using FontStyleDrawMode = FontDrawMode; // the same enumeration under the name parts of the code know it by
}
