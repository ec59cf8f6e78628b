// NORMAL drawn through a free-form deformation grid. Every deformed window writes its grid into
// its own part of the matrix texture g_TexturMatrix (g_TexturMatrixSize: its width and height in
// texels); the vertex program evaluates the grid there, so only the vertices' grid parameters
// reach the GPU.
//
// What a vertex carries in this sub-effect (the first user vector, TEXCOORD1, is the sprite
// vertex's ffdParams):
//   POSITION        the undeformed position in pixels; only the fallback to NORMAL, when the
//                   matrix texture is missing or deformation is switched off, draws it
//   TEXCOORD1.xy    the left and top texel of the grid's part in the matrix texture
//   TEXCOORD1.zw    (u, v) of the vertex in the grid, [0, 1] across the window
// The part, texel (x, y) from its top left:
//   (0, 0)          (cellsX, cellsY, ...)
//   (m, k + 1)      (x, y) in pixels of control point (m - 1, k - 1); the texels before the first
//                   and after the last control point continue the grid's outer cells
// The position is the bicubic Catmull-Rom patch over the 4 × 4 points around the vertex's cell.
// At the grid's edge it reads the continued border points, where the CPU's MapPoint repeats the
// outermost control point: both agree at the grid's nodes, not inside the edge cells.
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
}
@end

@sampler g_TexturMatrix filter=POINT address=CLAMP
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

vec2 ControlPoint(ivec2 texel)
{
    ivec2 last = ivec2(g_TexturMatrixSize) - 1;
    return texelFetch(g_TexturMatrix, clamp(texel, ivec2(0), last), 0).xy;
}

vec2 CatmullRom(vec2 q0, vec2 q1, vec2 q2, vec2 q3, float s)
{
    return 0.5 * (2.0 * q1 + (q2 - q0) * s + (2.0 * q0 - 5.0 * q1 + 4.0 * q2 - q3) * s * s +
                  (3.0 * q1 - q0 - 3.0 * q2 + q3) * s * s * s);
}

void main()
{
    colour = COLOR;
    uv = TEXCOORD0;
    user0 = TEXCOORD1;
    user1 = TEXCOORD2;
    slot = int(TEXCOORD3 + 0.5);

    ivec2 origin = ivec2(floor(TEXCOORD1.xy + 0.5));
    ivec2 cells = ivec2(ControlPoint(origin) + 0.5);
    vec2 scaled = TEXCOORD1.zw * vec2(cells);
    // The last node belongs to the last cell, where s and t reach 1.
    ivec2 cell = clamp(ivec2(floor(scaled)), ivec2(0), cells - 1);
    vec2 st = scaled - vec2(cell);
    // Control point (i, j) stands at texel (i + 1, j + 2) of the part.
    ivec2 first = origin + cell + ivec2(0, 1);
    vec2 rows[4];
    for (int b = 0; b < 4; ++b)
    {
        rows[b] = CatmullRom(ControlPoint(first + ivec2(0, b)), ControlPoint(first + ivec2(1, b)),
                             ControlPoint(first + ivec2(2, b)), ControlPoint(first + ivec2(3, b)), st.x);
    }
    vec2 position = CatmullRom(rows[0], rows[1], rows[2], rows[3], st.y);

    vec2 clip = position * g_ScreenSize.zw * 2.0 - 1.0;
    gl_Position = DeviceClip(vec4(clip.x, -clip.y, 0.0, 1.0));
}
@end
@technique Render2D_DX9
@annotation TEX_COUNT 8
@pass P0 vertex=sprite_ffd_vs fragment=sprite_fs8
