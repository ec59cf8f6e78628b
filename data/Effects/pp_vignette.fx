// Darkens towards the corners: g_VignetteStrength at the corners, nothing inside g_VignetteRadius
// (both measured on the second texture coordinates, 0 to 1 across the screen).
#include "postprocess_common.fxh"
@sampler g_Texture0 filter=POINT address=CLAMP
@glsl vignette_fs
uniform sampler2D g_Texture0;
uniform float g_VignetteStrength;
uniform float g_VignetteRadius;
in vec2 uv0;
in vec2 uv1;
out vec4 colour;
void main()
{
    vec4 c = texture(g_Texture0, uv0);
    float d = length(uv1 - vec2(0.5)) / 0.70710678;
    float shade = 1.0 - g_VignetteStrength * smoothstep(g_VignetteRadius, 1.0, d);
    colour = vec4(c.rgb * shade, c.a);
}
@end
@technique Render2D_DX9
@annotation TEX_COUNT 1
@pass P0 vertex=pp_vs fragment=vignette_fs
@state ZENABLE FALSE
@state ZWRITEENABLE FALSE
@state CULLMODE NONE
@state STENCILENABLE FALSE
@state ALPHABLENDENABLE FALSE
