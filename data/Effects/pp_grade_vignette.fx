// The colour grade and the vignette in one pass: saturation (g_Saturation, 1 keeps the colour),
// a tint (g_Tint) and an offset (g_Lift), then darker towards the corners: g_VignetteStrength at
// the corners, nothing inside g_VignetteRadius (both measured on the second texture coordinates,
// 0 to 1 across the screen). The graded colour is rounded to the 8 bits a frame holds, as it was
// when the two were passes of their own, so the picture is the same to the last bit.
#include "postprocess_common.fxh"
@sampler g_Texture0 filter=POINT address=CLAMP
@glsl grade_vignette_fs
uniform sampler2D g_Texture0;
uniform float g_Saturation;
uniform vec4 g_Tint;
uniform vec4 g_Lift;
uniform float g_VignetteStrength;
uniform float g_VignetteRadius;
in vec2 uv0;
in vec2 uv1;
out vec4 colour;
void main()
{
    vec4 c = texture(g_Texture0, uv0);
    float grey = dot(c.rgb, PP_LUMA);
    vec3 graded = mix(vec3(grey), c.rgb, g_Saturation) * g_Tint.rgb + g_Lift.rgb;
    // Stored in 8 bits as a frame stores it (to the nearest level, ties to even), and read back.
    graded = roundEven(clamp(graded, 0.0, 1.0) * 255.0) * (1.0 / 255.0);
    float d = length(uv1 - vec2(0.5)) / 0.70710678;
    float shade = 1.0 - g_VignetteStrength * smoothstep(g_VignetteRadius, 1.0, d);
    colour = vec4(graded * shade, c.a);
}
@end
@technique Render2D_DX9
@annotation TEX_COUNT 1
@pass P0 vertex=pp_vs fragment=grade_vignette_fs
@state ZENABLE FALSE
@state ZWRITEENABLE FALSE
@state CULLMODE NONE
@state STENCILENABLE FALSE
@state ALPHABLENDENABLE FALSE
