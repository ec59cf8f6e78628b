#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of GUI windows and the GUI system: lazy updates, caching, window types, texture states.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Engine
{
    // In files: LAZY_UPDATES.
    ENGINE_REFLECTED_ENUM(GUILazyUpdates, Plain, ALLWAYS, ONLY_IF_NEEDED, NEVER);
    using GUILazyUpdateMode = GUILazyUpdates; // the same enumeration under the name parts of the code know it by

    // In files: CACHING_MODE.
    ENGINE_REFLECTED_ENUM(GUICachingMode, Plain, OFF,CACHE_DRAW_CALLS,CACHE_TEXTURE);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(GUIInputMode, Plain, NORMAL = 0,INPUT = 1);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(GUIWindowType, Plain, WINDOW,CHECKBOX,PROGRESSBAR,SLIDER,PANEL,CHOOSEPANEL,TOOLTIP);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(GUITextureState, Plain, NORMAL, MARK, SHAPE, BACKGROUND);
}
