// NORMAL with the parameters of free-form deformation: g_TexturMatrix holds one row of control
// points per deformed window, g_TexturMatrixSize its width and height in texels. Until deformed
// windows write that texture the sprites are drawn as they come.
#include "sprite_common.fxh"
@glsl sprite_ffd_vs
in vec2 POSITION;
in vec4 COLOR;
in vec2 TEXCOORD0;
in vec4 TEXCOORD1;
in vec4 TEXCOORD2;
in float TEXCOORD3;
uniform vec4 g_ScreenSize;
uniform sampler2D g_TexturMatrix;
uniform vec2 g_TexturMatrixSize;
out vec4 colour;
out vec2 uv;
out vec4 user0;
out vec4 user1;
flat out int slot;
void main()
{
    colour = COLOR;
    uv = TEXCOORD0;
    user0 = TEXCOORD1;
    user1 = TEXCOORD2;
    slot = int(TEXCOORD3 + 0.5);
    vec2 clip = POSITION * g_ScreenSize.zw * 2.0 - 1.0;
    gl_Position = DeviceClip(vec4(clip.x, -clip.y, 0.0, 1.0));
}
@end
@technique Render2D_DX9
@annotation TEX_COUNT 8
@pass P0 vertex=sprite_ffd_vs fragment=sprite_fs8
