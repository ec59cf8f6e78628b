// A five-tap Gaussian along BLUR_STEP (one texel of the source, g_LastScreenSize, per step).
#include "postprocess_common.fxh"
@sampler g_Texture0 filter=LINEAR address=CLAMP
@glsl blur_fs
uniform sampler2D g_Texture0;
uniform vec4 g_LastScreenSize;
in vec2 uv0;
out vec4 colour;
void main()
{
    vec2 texelStep = BLUR_STEP * g_LastScreenSize.zw;
    colour = texture(g_Texture0, uv0) * 0.375
           + (texture(g_Texture0, uv0 + texelStep) + texture(g_Texture0, uv0 - texelStep)) * 0.25
           + (texture(g_Texture0, uv0 + 2.0 * texelStep) + texture(g_Texture0, uv0 - 2.0 * texelStep)) * 0.0625;
}
@end
@technique Render2D_DX9
@annotation TEX_COUNT 1
@pass P0 vertex=pp_vs fragment=blur_fs
@state ZENABLE FALSE
@state ZWRITEENABLE FALSE
@state CULLMODE NONE
@state STENCILENABLE FALSE
@state ALPHABLENDENABLE FALSE
