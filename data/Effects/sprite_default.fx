// One texture: every vertex samples g_Textur0.
#include "sprite_common.fxh"
@technique Render2D_DX9
@annotation TEX_COUNT 1
@pass P0 vertex=sprite_vs fragment=sprite_fs1
