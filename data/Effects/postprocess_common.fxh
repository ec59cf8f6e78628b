// Shared by every screen-space pass: the vertex stage, which turns positions given as fractions
// of the target (0 to 1, row 0 at the top) into clip space. The device has no half-pixel offset,
// so the quad (0, 0) to (1, 1) covers exactly the target. Each pass names its own sampler: one
// that reads its source texel for pixel (a pass over a source of its target's size) samples the
// nearest texel, which gives the same colours and costs a software rasteriser a fraction of
// filtering; one that reads between texels or scales filters.
@glsl pp_vs
in vec2 POSITION;
in vec2 TEXCOORD0;
in vec2 TEXCOORD1;
uniform vec4 g_ScreenSize;
out vec2 uv0;
out vec2 uv1;
void main()
{
    uv0 = TEXCOORD0;
    uv1 = TEXCOORD1;
    // Through pixels: every pass keeps g_ScreenSize, which the renderer sets on each draw.
    vec2 pixels = POSITION * g_ScreenSize.xy;
    vec2 clip = pixels * g_ScreenSize.zw * 2.0 - 1.0;
    gl_Position = DeviceClip(vec4(clip.x, -clip.y, 0.0, 1.0));
}
@end
