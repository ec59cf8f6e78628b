#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of rendering: display formats, sprites, render states, effects, post-processing, textures and
// resources. Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Engine
{
    // In files: FORMAT, FORMAT_DEPTH_STENCIL, DISPLAY_FORMAT, DEPTH_STENCIL_FORMAT, CACHING_DISPLAY_FORMAT.
    ENGINE_REFLECTED_ENUM(DisplayFormat, Plain, ARGB32_D, ARGB8_U, BGRA8_U, XRGB8_U, R5G6B5_U, X1RGB5_U, R16_F, R32_D, RG16_F, D24S8_U, ARGB4_U, A8RG3B2_U, AL8_U, A8_U, UNKNOWN, DEFAULT);

    // In files: DRAWTYPE_X, DRAWTYPE_Y.
    ENGINE_REFLECTED_ENUM(SpriteTextureMode, Plain, DEFAULT = 0, MIRROR = 1, CLAMP = 2, BORDER = 4, USE_COUNT = 8, USE_SCALE = 16, USE_STRETCHFAKTOR = 32, ALIGN_FRONT = 64, ALIGN_BACK = 128, FRAME = 256, USE_STRETCHFAKTOR_INV = 512);
    using SpriteDrawType = SpriteTextureMode; // the same enumeration under the name parts of the code know it by

    ENGINE_REFLECTED_ENUM(SpriteRenderFlags, Plain, FORCE_SORT_TEXTURE = 1, FORCE_NO_SORT_TEXTURE = 2, FORCE_CULL_SPRITES = 4, FORCE_NO_CULL_SPRITES = 8, FORCE_BATCHING = 16, FORCE_NO_BATCHING = 32, FORCE_DRAW_COLOR_ONLY = 64, FORCE_NO_DRAW_COLOR_ONLY = 128, FORCE_ALPHA_CHANNEL = 256, FORCE_NO_ALPHA_CHANNEL = 512, FORCE_USE_EXTRA_COLOR = 1024, FORCE_NO_USE_EXTRA_COLOR = 2048);
    using SpriteFlags = SpriteRenderFlags; // the same enumeration under the name parts of the code know it by

    // In files: SCALE_OPTIONS.
    ENGINE_REFLECTED_ENUM(SpriteScaleFlags, Plain, NONE = 0, USE_RENDERWINDOWVERH = 1, SCALE_PARAMS = 2, SCALE_RECT_POS = 4, SCALE_RECT_SIZE = 8, SCALE_RECT = 12);
    using SpriteScaleOptions = SpriteScaleFlags; // the same enumeration under the name parts of the code know it by

    // In files: SHADER.
    ENGINE_REFLECTED_ENUM(SpriteShader, Plain, NORMAL_TEX_1, NORMAL_TEX_1to8, FFD_TEX_1to8, END);

    // In files: FAIL_OP, DEPTH_FAIL_OP, PASS_OP.
    ENGINE_REFLECTED_ENUM(StencilOp, Plain, KEEP = 1,ZERO = 2,REPLACE = 3,INC_SAT = 4,DEC_SAT = 5,INV = 6,INC = 7,DEC = 8);

    // In files: FUNC, DEPTH_FUNC.
    ENGINE_REFLECTED_ENUM(CompareFunc, Plain, NEVER = 1, LESS = 2,EQUAL = 3,LESS_EQUAL = 4,GREATER = 5,NOT_EQUAL = 6,GREATER_EQUAL = 7,ALWAYS = 8);
    using ComparisonFunc = CompareFunc; // the same enumeration under the name parts of the code know it by

    // In files: SRC_BLEND, DST_BLEND, SRC_BLEND_ALPHA, DST_BLEND_ALPHA.
    ENGINE_REFLECTED_ENUM(BlendFactor, Plain, ZERO = 1,ONE = 2,SRC_COLOR = 3,INV_SRC_COLOR = 4,SRC_ALPHA = 5,INV_SRC_ALPHA = 6,DEST_ALPHA = 7,INV_DEST_ALPHA = 8,DEST_COLOR = 9,INV_DEST_COLOR = 10,SRC_ALPHA_SAT = 11,BLEND_FACTOR = 14,INV_BLEND_FACTOR = 15,SRC1_COLOR = 16,INV_SRC1_COLOR = 17,SRC1_ALPHA = 18,INV_SRC1_ALPHA = 19);

    // In files: BLEND_OP, BLEND_OP_ALPHA.
    ENGINE_REFLECTED_ENUM(BlendOp, Plain, ADD = 1,SUBTRACT = 2,REV_SUBTRACT = 3,MINIMUM = 4,MAXIMUM = 5);

    // In files: COLOR_WRITE.
    ENGINE_REFLECTED_ENUM(ColorWriteMask, Plain, RED = 1,GREEN = 2,BLUE = 4,ALPHA = 8,ALL = 15);

    // In files: FILLMODE.
    ENGINE_REFLECTED_ENUM(FillMode, Plain, WIREFRAME = 2, SOLID = 3);

    // In files: CULLMODE.
    ENGINE_REFLECTED_ENUM(CullMode, Plain, NONE = 1, FRONT = 2, BACK = 3);

    // In files: TYPE.
    ENGINE_REFLECTED_ENUM(EffectParamType, Plain, BOOL_VALUE, INT_VALUE, FLOAT_VALUE, DOUBLE_VALUE, VEC2_VALUE, VEC3_VALUE, VEC4_VALUE, MATRIX3x3_VALUE, MATRIX4x4_VALUE, STATIC_TEXTURE, RENDER_TARGET, ORG_BACKBUFFER);
    using PostProcessInputType = EffectParamType; // the same enumeration under the name parts of the code know it by

    // In files: TYPE.
    ENGINE_REFLECTED_ENUM(PostProcessTargetType, Plain, RENDER_TARGET, OTHER_RENDER_TARGET, ORG_BACKBUFFER, ORG_DEPTHSTENCIL);
    using PostProcessOutputType =
        PostProcessTargetType; // the same enumeration under the name parts of the code know it by

    // In files: MIPFILTER.
    ENGINE_REFLECTED_ENUM(TextureFilter, Plain, NONE = 1, POINT = 2, LINEAR = 4, TRIANGLE = 8, BOX = 16, CATMULL = 32);

    // In files: CPU_ACCESS.
    ENGINE_REFLECTED_ENUM(CPUAccess, Plain, NONE = 0, CPU_READ = 4, CPU_WRITE = 8, CPU_READ_WRITE = 12);
    using CpuAccess = CPUAccess; // the same enumeration under the name parts of the code know it by

    // In files: BIND_FLAGS.
    ENGINE_REFLECTED_ENUM(BindFlags, Plain, NONE = 0, VERTEX_BUFFER = 1, INDEX_BUFFER = 2, CONSTANT_BUFFER = 4, SHADER_RESOURCE = 8, STREAM_OUTPUT = 16, RENDER_TARGET = 32, DEPTH_STENCIL = 64, UNORDERED_ACCESS = 128);

    // In files: USAGE.
    ENGINE_REFLECTED_ENUM(ResourceUsage, Plain, NONE = 0, GPU_READ = 1, GPU_WRITE = 2, GPU_READ_WRITE = 3, CPU_READ = 4, CPU_WRITE = 8, CPU_READ_WRITE = 12, DYNAMIC = 16);
    using TextureUsage = ResourceUsage; // the same enumeration under the name parts of the code know it by

    // In files: RESOURCE_FLAGS.
    ENGINE_REFLECTED_ENUM(ResourceFlags, Plain, NONE = 0, GENERATE_MIPS = 1);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(ImageFileFormat, Plain, AUTOMATIC,PNG,BMP,JPG,DDS,WEBP,TGA,TIFF);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(TextureOrigin, Plain, NONE = 0,BY_NODE = 1,FROM_PARENT = 2,BY_USER = 4,FROM_FILE = 8);
    using TextureSource = TextureOrigin; // the same enumeration under the name parts of the code know it by

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(SpriteTransformFlags, Plain, RELATIV_TO_SIZE = 1,FROM_SCREEN = 2, MOVE_ROTCENTER_TO_POSITION = 4);
    using Transform2DFlags = SpriteTransformFlags; // the same enumeration under the name parts of the code know it by

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(MapFlags, Plain, NONE = 0, READ = 1, WRITE = 2, READ_WRITE = 3, DISCARD = 4, NOOVERWRITE = 8);
    using LockFlags = MapFlags; // the same enumeration under the name parts of the code know it by
}
