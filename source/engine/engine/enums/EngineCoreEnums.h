#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of the engine core: save folder, configuration parts, worker steps, start-up, display.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Engine
{
    // In files: APP_SAVE_PATH.
    ENGINE_REFLECTED_ENUM(APP_SAVE_PATH, Plain, USER,APPDATA,ALLUSER,EXE,WORKINGDIR);

    ENGINE_REFLECTED_ENUM(EngineModules, Plain, DISPLAY = 1, INPUT = 2, SOUND = 4, LANGUAGE = 8, ALL = 0xff);
    using ConfigFilePart = EngineModules; // the same enumeration under the name parts of the code know it by

    ENGINE_REFLECTED_ENUM(EngineThreads, Plain, RENDER = 1, UPDATE = 2, INPUT = 4);
    using MyEngineThreads = EngineThreads; // the same enumeration under the name parts of the code know it by

    // In files: RENDERER_WINDOW_DEPEDENCY.
    ENGINE_REFLECTED_ENUM(RendererWindowDependency, Plain, NONE = 0, R_TAKE_W = 1, W_TAKE_R = 2, SYNC = 3);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(MyEngineInitProgress, Plain, FIRST_FILESYSTEMS_ADDED, APP_ENVIRONMENT_LOADED, CONFIG_LOADED, COMMANDLINE_PARSED, ALL_PLUGINS_REGISTERED, INIT_SUCCEDDED, INIT_FAILED);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(DisplayModeField, Plain, RESOLUTION, FORMAT, REFRESH_RATE);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(DisplayOrientation, Plain, DO_0DEG = 0, DO_90DEG = 1, DO_180DEG = 2, DO_270DEG = 3);
}
