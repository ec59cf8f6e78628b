/*
 * Draws through the Direct3D 9 and D3DX effect interfaces and compares the back buffer pixel by
 * pixel; also checks handles, refused input, compiled effects and the effect compiler. The fixture
 * creates an 8 by 8 window, an effect from kEffect, a vertex buffer and a declaration. Tests set
 * parameters, then DrawWith runs one technique's pass around DrawQuad. Texel supplies both the
 * texture contents and the expected pixels. Some tests put another effect into the fixture's
 * member so that the helpers draw with it, and TearDown releases whatever the members hold at the
 * end.
 */
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"
#include "platform/d3dx/D3DX9Effect.h"
#include "platform/d3dx/EffectBinary.h"
#include "support/D3D9Device.h"

#include <cstring>
#include <string>

namespace
{
    // Pixels in, the first texture coordinate to the fragment; the colour comes from a texture,
    // a uniform, or a texture chosen by a flat slot number.
    const char* const kEffect = R"(
@sampler g_Texture0 filter=POINT address=CLAMP
@sampler g_Texture1 filter=POINT address=CLAMP
@glsl vs
in vec2 POSITION;
in vec2 TEXCOORD0;
uniform vec4 g_ScreenSize;
uniform mat4 g_Transform;
out vec2 uv;
void main()
{
    uv = TEXCOORD0;
    vec4 p = vec4(POSITION, 0.0, 1.0) * g_Transform;
    vec2 clip = p.xy * g_ScreenSize.zw * 2.0 - 1.0;
    gl_Position = DeviceClip(vec4(clip.x, -clip.y, 0.0, 1.0));
}
@end
@glsl copy
uniform sampler2D g_Texture0;
uniform sampler2D g_Texture1;
uniform int g_Slot;
in vec2 uv;
out vec4 colour;
void main() { colour = g_Slot == 0 ? texture(g_Texture0, uv) : texture(g_Texture1, uv); }
@end
@glsl solid
uniform vec4 g_Colour;
out vec4 colour;
void main() { colour = g_Colour; }
@end
@technique Copy
@annotation TEX_COUNT 2
@pass P0 vertex=vs fragment=copy
@technique Solid
@pass P0 vertex=vs fragment=solid
@state ALPHABLENDENABLE TRUE
@state SRCBLEND ONE
@state DESTBLEND ZERO
)";

    // Window and textures share this size, so a full-screen quad maps one texel to one pixel and
    // the copy can be compared exactly.
    constexpr UINT kSize = 8;

    // The offsets 0, 8 and 16 in kElements follow this layout; the assertion below rules out
    // padding, which would shift them.
    struct Vertex
    {
        float x, y, u, v, u2, v2;
    };
    static_assert(sizeof(Vertex) == 24);

    // The second texture coordinate is declared although the vertex stage of kEffect reads only
    // POSITION and TEXCOORD0, so the declaration offers more than the program takes.
    const D3DVERTEXELEMENT9 kElements[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 8, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END(),
    };

    // Gives an opaque ARGB value whose red follows x, green y and blue their product, so a flipped
    // or shifted copy shows up. Texel(1, 2, 3) has red 40, green 145 and blue 5, which is
    // 0xFF289105.
    uint32_t Texel(UINT x, UINT y, uint32_t seed)
    {
        return 0xFF000000u | ((x * 37 + seed) & 0xFF) << 16 | ((y * 71 + seed) & 0xFF) << 8 | ((x * y + seed) & 0xFF);
    }

    class EffectDrawTest : public TestSupport::DeviceFixture
    {
    protected:
        void SetUp() override
        {
            DeviceFixture::SetUp();
            CreateWindowed(kSize, kSize);
            ID3DXBuffer* errors = nullptr;
            ASSERT_EQ(D3DXCreateEffect(device, kEffect, static_cast<UINT>(std::strlen(kEffect)), nullptr, nullptr, 0,
                                       nullptr, &effect, &errors),
                      D3D_OK)
                << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
            // Room for exactly one quad of two triangles: 6 vertices of 24 bytes are 144 bytes,
            // the length the lock test counts on.
            ASSERT_EQ(device->CreateVertexBuffer(6 * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                                 D3DPOOL_DEFAULT, &buffer, nullptr),
                      D3D_OK);
            ASSERT_EQ(device->CreateVertexDeclaration(kElements, &declaration), D3D_OK);
            SetScreenAndTransform();
        }

        // The screen size and an identity transform, which every draw of the vertex stage needs.
        void SetScreenAndTransform()
        {
            // The last two components are the reciprocals of the size. The vertex stage multiplies
            // pixels by them, doubles and subtracts one, so x = 2 becomes 2 / 8 * 2 - 1 = -0.5; y
            // is negated after that, which puts row 0 at the top.
            const D3DXVECTOR4 screen{kSize, kSize, 1.0f / kSize, 1.0f / kSize};
            effect->SetVector("g_ScreenSize", &screen);
            D3DXMATRIX identity{};
            for (int i = 0; i < 4; ++i)
                identity.m[i][i] = 1.0f;
            effect->SetMatrix("g_Transform", &identity);
        }

        // Runs even when an assertion in SetUp failed, so members that were never filled are still
        // null and have to be tested. Everything is released before the base class takes down its
        // own part.
        void TearDown() override
        {
            for (IDirect3DTexture9* texture : made)
                texture->Release();
            if (declaration)
                declaration->Release();
            if (buffer)
                buffer->Release();
            if (effect)
                effect->Release();
            DeviceFixture::TearDown();
        }

        // The returned pointer is borrowed: the reference from the creation stays in the list of
        // textures until TearDown, so callers must not release it.
        IDirect3DTexture9* MakeTexture(uint32_t seed)
        {
            IDirect3DTexture9* texture = nullptr;
            EXPECT_EQ(device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                      D3D_OK);
            D3DLOCKED_RECT locked{};
            EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < kSize; ++y)
                for (UINT x = 0; x < kSize; ++x)
                {
                    const uint32_t argb = Texel(x, y, seed);
                    // Rows are found through the pitch the lock reports, which may be larger than
                    // the 32 bytes of eight texels.
                    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * static_cast<UINT>(locked.Pitch) + x * 4,
                                &argb, 4);
                }
            texture->UnlockRect(0);
            made.push_back(texture);
            return texture;
        }

        // The quad (x0, y0) to (x1, y1) in pixels with texture coordinates 0 to 1.
        void DrawQuad(float x0, float y0, float x1, float y1)
        {
            // Both triangles share the diagonal from (x1, y0) to (x0, y1). The second texture
            // coordinate stays 0, as no stage reads it.
            const Vertex quad[6] = {{x0, y0, 0, 0, 0, 0}, {x1, y0, 1, 0, 0, 0}, {x0, y1, 0, 1, 0, 0},
                                    {x1, y0, 1, 0, 0, 0}, {x1, y1, 1, 1, 0, 0}, {x0, y1, 0, 1, 0, 0}};
            void* data = nullptr;
            // Discarding gives the buffer fresh contents, so a test can draw two quads within one
            // pass without disturbing the vertices of the first.
            ASSERT_EQ(buffer->Lock(0, sizeof quad, &data, D3DLOCK_DISCARD), D3D_OK);
            std::memcpy(data, quad, sizeof quad);
            ASSERT_EQ(buffer->Unlock(), D3D_OK);
            device->SetVertexDeclaration(declaration);
            device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
            // The last argument counts triangles, not vertices.
            ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
        }

        // Keeps the order the effect interface asks for: technique, Begin, BeginPass, draw,
        // EndPass, End. A failed assertion in a helper leaves only that helper, so EndPass and End
        // still run when DrawQuad fails, and the calling test carries on with its own checks.
        void DrawWith(const char* technique, float x0, float y0, float x1, float y1)
        {
            ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName(technique)), D3D_OK);
            UINT passes = 0;
            ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
            ASSERT_EQ(passes, 1u);
            ASSERT_EQ(effect->BeginPass(0), D3D_OK);
            DrawQuad(x0, y0, x1, y1);
            effect->EndPass();
            effect->End();
        }

        ID3DXEffect* effect = nullptr;
        IDirect3DVertexBuffer9* buffer = nullptr;
        IDirect3DVertexDeclaration9* declaration = nullptr;
        std::vector<IDirect3DTexture9*> made;
    };
}

TEST_F(EffectDrawTest, AFullScreenCopyReadsBackExactly)
{
    // The two seeds give different patterns. Slot 1 has to show seed 100; seed 3 on the screen
    // would mean that the slot number or the texture bindings were mixed up.
    effect->SetTexture("g_Texture0", MakeTexture(3));
    effect->SetTexture("g_Texture1", MakeTexture(100));
    effect->SetInt("g_Slot", 1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    DrawWith("Copy", 0, 0, kSize, kSize);
    const Platform::Image image = Platform::ReadBackBuffer(device);
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x)
            ASSERT_EQ(image.PixelARGB(static_cast<int>(x), static_cast<int>(y)), Texel(x, y, 100)) << x << "," << y;
}

TEST_F(EffectDrawTest, AQuadCoversExactlyItsPixelsAndStatesComeBack)
{
    // Chosen to differ from the ONE that the Solid pass sets; otherwise the check at the end could
    // not tell a restored state from one the pass left behind.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    // Alpha 0.5 is 127.5 of 255 and is expected back as 0x80.
    const D3DXVECTOR4 colour{1.0f, 0.0f, 0.0f, 0.5f};
    effect->SetVector("g_Colour", &colour);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    // The right and bottom edges are exclusive: x runs from 2 to 5 and y from 3 to 4, so 8 of the
    // 64 pixels turn red and the others keep the blue of the clear.
    DrawWith("Solid", 2, 3, 6, 5);
    const Platform::Image image = Platform::ReadBackBuffer(device);
    for (int y = 0; y < static_cast<int>(kSize); ++y)
        for (int x = 0; x < static_cast<int>(kSize); ++x)
        {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            // ONE/ZERO blending writes the colour as it is, alpha included.
            ASSERT_EQ(image.PixelARGB(x, y), inside ? 0x80FF0000u : 0xFF0000FFu) << x << "," << y;
        }
    DWORD value = 0;
    // Read after End, so both values are what the effect put back, not what the pass used.
    device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_SRCALPHA));
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 0u);
}

TEST_F(EffectDrawTest, ValuesReachTheProgramOnlyAtBeginPassAndCommitChanges)
{
    const D3DXVECTOR4 red{1, 0, 0, 1};
    const D3DXVECTOR4 green{0, 1, 0, 1};
    effect->SetVector("g_Colour", &red);
    effect->SetTechnique(effect->GetTechniqueByName("Solid"));
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    // Inside a running pass this only stores the value; the quad drawn next must still come out
    // red.
    effect->SetVector("g_Colour", &green);
    DrawQuad(0, 0, 4, kSize);
    // Hands the stored green to the program in use, so the second quad takes it without a new
    // BeginPass.
    effect->CommitChanges();
    DrawQuad(4, 0, kSize, kSize);
    effect->EndPass();
    effect->End();
    const Platform::Image image = Platform::ReadBackBuffer(device);
    // Column 1 lies in the first quad, which covers 0 to 3, and column 6 in the second, which
    // covers 4 to 7.
    EXPECT_EQ(image.PixelARGB(1, 1), 0xFFFF0000u);
    EXPECT_EQ(image.PixelARGB(6, 1), 0xFF00FF00u);
}

TEST_F(EffectDrawTest, HandlesAnnotationsAndUnknownParameters)
{
    const D3DXHANDLE copy = effect->GetTechniqueByName("Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(effect->GetTechniqueByName("Render2D_DX9"), nullptr);
    int32_t count = 0;
    // The annotation's handle goes into the same GetInt that reads parameters.
    ASSERT_EQ(effect->GetInt(effect->GetAnnotationByName(copy, "TEX_COUNT"), &count), D3D_OK);
    EXPECT_EQ(count, 2);
    // Annotations belong to their technique: only Copy declares TEX_COUNT, so the same name under
    // Solid finds nothing.
    EXPECT_EQ(effect->GetAnnotationByName(effect->GetTechniqueByName("Solid"), "TEX_COUNT"), nullptr);
    const float pair[2] = {1, 2};
    // Setting an unknown parameter reports success and has no effect, so callers need HasParameter
    // to learn whether a name exists.
    EXPECT_EQ(effect->SetValue("g_NoSuchThing", pair, sizeof pair), D3D_OK);
    EXPECT_EQ(effect->SetTexture("g_NoSuchThing", nullptr), D3D_OK);
    EXPECT_FALSE(effect->HasParameter("g_NoSuchThing"));
    EXPECT_TRUE(effect->HasParameter("g_Slot"));
}

TEST_F(EffectDrawTest, BrokenSourcesAndDamagedBytesAreRefusedWithTheirReason)
{
    const std::string broken = "@glsl v\nvoid main() { gl_Position = nothing; }\n@end\n"
                               "@glsl f\nout vec4 c; void main() { c = vec4(1.0); }\n@end\n"
                               "@technique T\n@pass P vertex=v fragment=f\n";
    // Hides the fixture's texture list of the same name; an effect stored here has to be released
    // by hand.
    ID3DXEffect* made = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCreateEffect(device, broken.data(), static_cast<UINT>(broken.size()), nullptr, nullptr, 0, nullptr,
                               &made, &errors),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(made, nullptr);
    ASSERT_NE(errors, nullptr);
    const std::string text = static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
    // The pass, the stage and the driver's own message with the effect text's line.
    EXPECT_NE(text.find("T/P vertex"), std::string::npos) << text;
    EXPECT_NE(text.find("2"), std::string::npos) << text;

    // Names another driver and carries no binaries, so the effect can only be built from its text,
    // and creation still succeeds.
    Platform::CompiledEffect compiled{kEffect, "someone else's driver", {}};
    std::vector<uint8_t> bytes = Platform::WriteCompiledEffect(compiled);
    ASSERT_EQ(D3DXCreateEffect(device, bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr, 0, nullptr,
                               &made, nullptr),
              D3D_OK);
    made->Release();
    // One flipped bit in the last byte is enough for the whole input to be refused.
    bytes.back() ^= 1;
    EXPECT_EQ(D3DXCreateEffect(device, bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr, 0, nullptr,
                               &made, nullptr),
              D3DXERR_INVALIDDATA);
}

TEST_F(EffectDrawTest, ProgramBinariesOfThisDriverWaitForTheirFirstPassAndDraw)
{
    const auto binaries = effect->GetProgramBinaries();
    // One binary for each pass: Copy and Solid have one pass each.
    ASSERT_EQ(binaries.size(), 2u);
    ASSERT_FALSE(binaries[0].bytes.empty());
    // Text that can not compile: only the binaries can draw with the first effect.
    std::string broken = kEffect;
    // 18 is the length of the statement being replaced. Only the fragment stage of Solid is
    // broken, which is the technique drawn below.
    broken.replace(broken.find("colour = g_Colour;"), 18, "colour = missing;");
    // These keep the real format and have only bad contents, so the effect has to fall back to
    // compiling its text.
    const std::vector<ID3DXEffect::ProgramBinary> refused(2, ID3DXEffect::ProgramBinary{binaries[0].format, {1, 2, 3}});
    const struct
    {
        const char* what;
        std::string text;
        std::vector<ID3DXEffect::ProgramBinary> binaries;
    } cases[] = {
        {"the driver's own binaries", broken, binaries},
        {"binaries the driver refuses, over sound text", kEffect, refused},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The identity of the running driver marks the binaries as its own, unlike the foreign
        // name used in the test before.
        const std::vector<uint8_t> bytes =
            Platform::WriteCompiledEffect(Platform::CompiledEffect{c.text, Platform::DriverIdentity(), c.binaries});
        ID3DXEffect* made = nullptr;
        ASSERT_EQ(D3DXCreateEffect(device, bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr, 0, nullptr,
                                   &made, nullptr),
                  D3D_OK);
        // Puts the new effect where SetScreenAndTransform and DrawWith look for it. The second
        // swap brings the fixture's effect back before the new one is released, so TearDown still
        // finds its own.
        std::swap(effect, made);
        // Nothing is in the driver before a pass begins, yet the parameters are known and kept.
        EXPECT_EQ(effect->LinkedPasses(), 0);
        EXPECT_TRUE(effect->HasParameter("g_Colour"));
        EXPECT_TRUE(effect->HasParameter("g_Transform"));
        EXPECT_FALSE(effect->HasParameter("g_NoSuchThing"));
        // Parameter values belong to one effect object, so the values SetUp gave the first effect
        // have to be set again.
        SetScreenAndTransform();
        const D3DXVECTOR4 green{0, 1, 0, 1};
        effect->SetVector("g_Colour", &green);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        DrawWith("Solid", 0, 0, kSize, kSize);
        // Only the pass of Solid has begun; the one of Copy stays unlinked.
        EXPECT_EQ(effect->LinkedPasses(), 1);
        EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(3, 3), 0xFF00FF00u);
        // A pass that never began hands the cache the binary it was given.
        EXPECT_EQ(effect->GetProgramBinaries()[0].bytes, c.binaries[0].bytes);
        std::swap(effect, made);
        made->Release();
    }
}

TEST_F(EffectDrawTest, VertexBuffersAreCountedAndLockedWithinTheirLength)
{
    // The buffer counts among the device's default-pool resources, with the textures.
    const int live = Platform::LiveDefaultPoolResources(device);
    EXPECT_GE(live, 1);
    void* data = nullptr;
    // Starts at byte 140 and asks for 8, which would end at 148, past the length of 144.
    EXPECT_EQ(buffer->Lock(6 * sizeof(Vertex) - 4, 8, &data, D3DLOCK_NOOVERWRITE), D3DERR_INVALIDCALL);
    ASSERT_EQ(buffer->Lock(sizeof(Vertex), sizeof(Vertex), &data, D3DLOCK_NOOVERWRITE), D3D_OK);
    // Size 0 asks for the whole buffer, a valid range in itself; it is refused because the lock
    // above is still held.
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
    buffer->Unlock();
    // The declaration is otherwise well formed; usage 3 is what the device does not take.
    const D3DVERTEXELEMENT9 unknown[] = {{0, 0, D3DDECLTYPE_FLOAT2, 0, 3, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* refused = nullptr;
    EXPECT_EQ(device->CreateVertexDeclaration(unknown, &refused), D3DERR_INVALIDCALL);
    // Drops the last reference, so the count must fall by one. The member is cleared because
    // TearDown would release it again.
    buffer->Release();
    buffer = nullptr;
    EXPECT_EQ(Platform::LiveDefaultPoolResources(device), live - 1);
}

namespace
{
    // Hands out one named text and counts what it was asked for.
    class OneFileInclude : public ID3DXInclude
    {
    public:
        HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override
        {
            // Recorded before the name is checked, so refused names show up in the list too.
            asked.push_back(name);
            if (std::string(name) != "solid.glsl")
                return static_cast<HRESULT>(0x80004005u);
            *data = text.c_str();
            *bytes = static_cast<UINT>(text.size());
            return D3D_OK;
        }
        // Nothing to free: Open hands out a pointer into the text member, which holds as long as
        // this object lives and the text is unchanged. The count lets a test match closes to
        // opens.
        HRESULT Close(const void*) override
        {
            ++closed;
            return D3D_OK;
        }

        std::string text =
            "@glsl solid\nuniform vec4 g_Colour;\nout vec4 colour;\nvoid main() { colour = g_Colour; }\n@end\n";
        std::vector<std::string> asked;
        int closed = 0;
    };

    // Stands in for the engine's preprocessor: a line "#include NAME" becomes the file's text,
    // and every macro pair is put in front as a comment.
    std::string ToyPreprocessor(const std::string& text, const std::vector<std::pair<std::string, std::string>>& macros,
                                const Platform::EffectIncludeOpener& open)
    {
        std::string out;
        for (const auto& [name, value] : macros)
            out += "// " + name + "=" + value + "\n";
        // Only the first include is resolved, and the included text is not searched again; one
        // level is all the test needs.
        const size_t at = text.find("#include ");
        if (at == std::string::npos)
            return out + text;
        // The include line has to end in a newline. The name starts 9 characters in, the length of
        // the directive with its space.
        const size_t end = text.find('\n', at);
        std::string included;
        open(text.substr(at + 9, end - at - 9), included);
        return out + text.substr(0, at) + included + text.substr(end + 1);
    }
}

TEST_F(EffectDrawTest, TheCompilerResolvesIncludesAndItsOutputMakesTheEffect)
{
    Platform::SetEffectPreprocessor(ToyPreprocessor);
    std::string text = kEffect;
    const size_t solid = text.find("@glsl solid");
    // Cuts the block from its directive through the end marker and its newline, which is 5
    // characters, and leaves the include line in its place. The include's text holds an equal
    // block, so the result should draw like the original.
    text.replace(solid, text.find("@end", solid) + 5 - solid, "#include solid.glsl\n");
    OneFileInclude include;
    // The pair of nulls ends the list.
    const D3DXMACRO macros[] = {{"D3D9", "1"}, {nullptr, nullptr}};
    ID3DXEffectCompiler* compiler = nullptr;
    ASSERT_EQ(D3DXCreateEffectCompiler(text.c_str(), static_cast<UINT>(text.size()), macros, &include,
                                       D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY, &compiler, nullptr),
              D3D_OK);
    ID3DXBuffer* output = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(compiler->CompileEffect(D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY, &output, &errors), D3D_OK);
    compiler->Release();
    // The preprocessor is set for the whole program, so it is taken back before other tests run.
    // The output no longer needs it, as its text is already expanded.
    Platform::SetEffectPreprocessor(nullptr);
    EXPECT_EQ(errors, nullptr);
    EXPECT_EQ(include.asked, std::vector<std::string>{"solid.glsl"});
    EXPECT_EQ(include.closed, 1);

    Platform::CompiledEffect compiled;
    const auto* bytes = static_cast<const uint8_t*>(output->GetBufferPointer());
    ASSERT_TRUE(Platform::ReadCompiledEffect(bytes, output->GetBufferSize(), compiled));
    // Searching backwards from position 0 tests for a prefix. The macro line in front proves that
    // the stored text went through the preprocessor.
    EXPECT_EQ(compiled.text.rfind("// D3D9=1\n", 0), 0u);
    EXPECT_EQ(compiled.renderer, Platform::DriverIdentity());
    ASSERT_EQ(compiled.binaries.size(), 2u);
    EXPECT_FALSE(compiled.binaries[1].bytes.empty());

    // The member is emptied and filled with the new effect, so the drawing helpers and TearDown
    // work on that one.
    effect->Release();
    effect = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device, bytes, output->GetBufferSize(), nullptr, nullptr, 0, nullptr, &effect, nullptr),
              D3D_OK);
    // Released only now because the bytes given to the creation above point into this buffer.
    output->Release();
    SetScreenAndTransform();
    const D3DXVECTOR4 colour{0, 0, 1, 1};
    effect->SetVector("g_Colour", &colour);
    DrawWith("Solid", 0, 0, kSize, kSize);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(3, 3), 0xFF0000FFu);
}

TEST_F(EffectDrawTest, CompileErrorsCarryTheDriversLog)
{
    const std::string text = "@glsl v\nvoid main() { gl_Position = nothing; }\n@end\n"
                             "@glsl f\nout vec4 c; void main() { c = vec4(1.0); }\n@end\n"
                             "@technique T\n@pass P vertex=v fragment=f\n";
    ID3DXEffectCompiler* compiler = nullptr;
    // Creating the compiler succeeds even though the GLSL is broken; the fault is reported by
    // CompileEffect.
    ASSERT_EQ(
        D3DXCreateEffectCompiler(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &compiler, nullptr),
        D3D_OK);
    ID3DXBuffer* output = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_NE(compiler->CompileEffect(0, &output, &errors), D3D_OK);
    compiler->Release();
    EXPECT_EQ(output, nullptr);
    ASSERT_NE(errors, nullptr);
    // The undeclared name can only be in the message if the driver's own log was passed on.
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("nothing"), std::string::npos);
    errors->Release();
}
