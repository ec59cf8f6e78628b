// One colour, g_Colour, over the quad.
#include "postprocess_common.fxh"
@glsl fill_fs
uniform vec4 g_Colour;
out vec4 colour;
void main() { colour = g_Colour; }
@end
@technique Render2D_DX9
@annotation TEX_COUNT 0
@pass P0 vertex=pp_vs fragment=fill_fs
@state ZENABLE FALSE
@state ZWRITEENABLE FALSE
@state CULLMODE NONE
@state STENCILENABLE FALSE
@state ALPHABLENDENABLE FALSE
