// The source texture as it is.
#include "postprocess_common.fxh"
@sampler g_Texture0 filter=LINEAR address=CLAMP
@glsl copy_fs
uniform sampler2D g_Texture0;
in vec2 uv0;
out vec4 colour;
void main() { colour = texture(g_Texture0, uv0); }
@end
@technique Render2D_DX9
@annotation TEX_COUNT 1
@pass P0 vertex=pp_vs fragment=copy_fs
@state ZENABLE FALSE
@state ZWRITEENABLE FALSE
@state CULLMODE NONE
@state STENCILENABLE FALSE
@state ALPHABLENDENABLE FALSE
