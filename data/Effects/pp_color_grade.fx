// Saturation (g_Saturation, 1 keeps the colour), then a tint (g_Tint) and an offset (g_Lift).
#include "postprocess_common.fxh"
@sampler g_Texture0 filter=POINT address=CLAMP
@glsl grade_fs
uniform sampler2D g_Texture0;
uniform float g_Saturation;
uniform vec4 g_Tint;
uniform vec4 g_Lift;
in vec2 uv0;
out vec4 colour;
void main()
{
    vec4 c = texture(g_Texture0, uv0);
    float grey = dot(c.rgb, PP_LUMA);
    colour = vec4(mix(vec3(grey), c.rgb, g_Saturation) * g_Tint.rgb + g_Lift.rgb, c.a);
}
@end
@technique Render2D_DX9
@annotation TEX_COUNT 1
@pass P0 vertex=pp_vs fragment=grade_fs
@state ZENABLE FALSE
@state ZWRITEENABLE FALSE
@state CULLMODE NONE
@state STENCILENABLE FALSE
@state ALPHABLENDENABLE FALSE
