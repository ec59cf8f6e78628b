// Shared by the sprite sub-effects: the eight texture samplers, the vertex stage and the two
// fragment stages.
//
// Flag parameters (ints, 0 or 1):
//   g_DrawColorOnly  the vertex colour with the texture's alpha: the texture's colour is ignored
//   g_Alpha          0: the texture has no alpha channel, its alpha is taken as 1
//   g_UseExtraColor  the result is multiplied by g_ExtraColor
// g_ScreenSize is the render target's width, height, 1 / width and 1 / height.
@sampler g_Textur0 filter=LINEAR address=CLAMP
@sampler g_Textur1 filter=LINEAR address=CLAMP
@sampler g_Textur2 filter=LINEAR address=CLAMP
@sampler g_Textur3 filter=LINEAR address=CLAMP
@sampler g_Textur4 filter=LINEAR address=CLAMP
@sampler g_Textur5 filter=LINEAR address=CLAMP
@sampler g_Textur6 filter=LINEAR address=CLAMP
@sampler g_Textur7 filter=LINEAR address=CLAMP
@glsl sprite_vs
in vec2 POSITION;
in vec4 COLOR;
in vec2 TEXCOORD0;
in vec4 TEXCOORD1;
in vec4 TEXCOORD2;
in float TEXCOORD3;
uniform vec4 g_ScreenSize;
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
    // Pixels, row 0 at the top, to clip space; every sprite lies at depth 0.
    vec2 clip = POSITION * g_ScreenSize.zw * 2.0 - 1.0;
    gl_Position = DeviceClip(vec4(clip.x, -clip.y, 0.0, 1.0));
}
@end
@glsl sprite_fs1
uniform sampler2D g_Textur0;
uniform int g_DrawColorOnly;
uniform int g_Alpha;
uniform int g_UseExtraColor;
uniform vec4 g_ExtraColor;
in vec4 colour;
in vec2 uv;
out vec4 result;
void main()
{
    vec4 texel = texture(g_Textur0, uv);
    if (g_Alpha == 0)
        texel.a = 1.0;
    result = g_DrawColorOnly != 0 ? vec4(colour.rgb, colour.a * texel.a) : texel * colour;
    if (g_UseExtraColor != 0)
        result *= g_ExtraColor;
    // A fully transparent pixel leaves the target alone, its stencil included, so that a picture
    // drawn into the stencil buffer marks only its visible shape.
    if (result.a < 1.0 / 512.0)
        discard;
}
@end
@glsl sprite_fs8
uniform sampler2D g_Textur0;
uniform sampler2D g_Textur1;
uniform sampler2D g_Textur2;
uniform sampler2D g_Textur3;
uniform sampler2D g_Textur4;
uniform sampler2D g_Textur5;
uniform sampler2D g_Textur6;
uniform sampler2D g_Textur7;
uniform int g_DrawColorOnly;
uniform int g_Alpha;
uniform int g_UseExtraColor;
uniform vec4 g_ExtraColor;
in vec4 colour;
in vec2 uv;
flat in int slot;
out vec4 result;
void main()
{
    // The gradients are taken outside the branches, where every pixel of a quad computes them.
    vec2 dx = dFdx(uv);
    vec2 dy = dFdy(uv);
    vec4 texel;
    switch (slot)
    {
    case 1: texel = textureGrad(g_Textur1, uv, dx, dy); break;
    case 2: texel = textureGrad(g_Textur2, uv, dx, dy); break;
    case 3: texel = textureGrad(g_Textur3, uv, dx, dy); break;
    case 4: texel = textureGrad(g_Textur4, uv, dx, dy); break;
    case 5: texel = textureGrad(g_Textur5, uv, dx, dy); break;
    case 6: texel = textureGrad(g_Textur6, uv, dx, dy); break;
    case 7: texel = textureGrad(g_Textur7, uv, dx, dy); break;
    default: texel = textureGrad(g_Textur0, uv, dx, dy); break;
    }
    if (g_Alpha == 0)
        texel.a = 1.0;
    result = g_DrawColorOnly != 0 ? vec4(colour.rgb, colour.a * texel.a) : texel * colour;
    if (g_UseExtraColor != 0)
        result *= g_ExtraColor;
    // A fully transparent pixel leaves the target alone, its stencil included, so that a picture
    // drawn into the stencil buffer marks only its visible shape.
    if (result.a < 1.0 / 512.0)
        discard;
}
@end
