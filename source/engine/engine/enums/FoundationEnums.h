#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of the engine foundation: tri-states, logging, file systems, files, the expression machine.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Engine
{
    // In files: tri-state settings such as FORCE_AUTO_MIX, ACTIVATE, TAKE_DEFAULT_IF_NF, OVERRIDE_ACTIONS,
    // SET_ON_ACTIVATE.
    ENGINE_REFLECTED_ENUM(TriState, ShortNames, T_FALSE = -1, T_NONE = 0, T_TRUE = 1);

    // In files: LOG_ERROR, LOG_WARNING, LOG_INFO, LOG_DEBUG, LOG_CON_ERROR, LOG_CON_DEBUG and the other log settings.
    ENGINE_REFLECTED_ENUM(LogThreshold, Plain, OFF, L0, L1, L2, L3, L4);

    // In files: TYPE of a mounted file system.
    ENGINE_REFLECTED_ENUM(FileSystemType, Plain, NATIVE,GOB,ZIP,OTHER,END = 0xff);

    // In files: COMPRESS of a file entry.
    ENGINE_REFLECTED_ENUM(FileCompression, Plain, UNCOMPRESSED,COMPRESSED,UNKNOWN);

    // In files: instruction words of the expression machine.
    ENGINE_REFLECTED_ENUM(StackInstruction, Plain, NULL_INST, ADD, SUBSTRACT, MULTIPLY, DIVIDE, MOD, SIN, COS, TAN, ASIN, ACOS, ATAN, TO_RAD, TO_DEG, RETURN, LOAD, IF, ELSE, ENDIF, READ_ENV_VARIABLE, SET_ENV_VARIABLE, NOT, OR, AND, RAND, TO_INT, INC, DEC, PUSH_VAR, POP_VAR, LERP, GREATER, SMALLER, EQUAL, GREATER_0, SMALLER_0, IS_ZERO);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(LogLevel, Plain, ERR, WARN, INFO, DBG);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(FileSearchFlags, Plain, SORT_BY_NAME = 1, SORT_BY_NAME_REV = 2, SORT_BY_PRIORITY = 4, SORT_BY_PRIORITY_REV = 8, REMOVE_DUPLICATE_NAME = 16, DEFAULT = 21);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(StackValueType, Plain, ERROR_TYPE, INST_TYPE, VALUE_TYPE);
    using StackValueKind = StackValueType; // the same enumeration under the name parts of the code know it by
}
