// Up to eight textures per draw call: the vertex's slot picks g_Textur0 to g_Textur7.
#include "sprite_common.fxh"
@technique Render2D_DX9
@annotation TEX_COUNT 8
@pass P0 vertex=sprite_vs fragment=sprite_fs8
