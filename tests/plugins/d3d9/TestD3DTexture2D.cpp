/*
 * Checks Direct3D 9 textures from their XML description through filling, locking, loading, device
 * resets and suspension. Texels are written with engine calls or decoded from image files, then
 * compared with what Platform::ReadTexture samples from the device and with what the texture
 * itself reads back. GetMainTexture shows the present state, which may be null, while GetHandle
 * brings a suspended texture back first. The tests of loaded images write them to a temporary
 * folder, mount it and go through the texture manager. The conversion of single texels is tested
 * on plain bytes, without a device.
 */
#include "engine/engine/io/FilePtr.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/ImageCodec.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "plugins/d3d9/D3DTexelFormat.h"
#include "plugins/d3d9/D3DTexture2D.h"
#include "support/DebugLines.h"
#include "support/ImageFixtures.h"
#include "support/MountList.h"
#include "support/TempFolder.h"
#include "support/TextureSettingsScope.h"
#include "support/XMLElement.h"

#include "RendererFixture.h"

#include <cmath>

using Engine::ColorRGBA;
using Engine::LockFlags;
using Engine::RECTANGLE;
using TestSupport::Element;

namespace
{
    // The list of file systems is made before the engine singleton, so that it outlives the
    // engine's release at exit, which empties it.
    const bool kFileSystemsFirst = (Engine::FileSystems::Get(), true);

    class TextureFixture : public RendererFixture
    {
    protected:
        void SetUp() override
        {
            RendererFixture::SetUp();
            InitDisplay();
        }

        void TearDown() override
        {
            // These textures were built on a raw pointer to the renderer, so the fixture's
            // references have to go before the renderer does. The test's own local pointers are
            // gone by now, because its body has returned.
            textures.clear();
            RendererFixture::TearDown();
        }

        // Creates a texture from XML attributes. Width and height are set after the attributes
        // were parsed and therefore win over them. A failed creation is reported, yet the texture
        // is still returned, as an ASSERT cannot be used in a function that returns a value;
        // callers that need the device texture check it themselves.
        std::shared_ptr<D3D9::D3DTexture2D> Described(const TestSupport::Attributes& description, int32_t width = 4,
                                                      int32_t height = 4)
        {
            Engine::Texture2DInfo info(Element(L"FILE_INFO", description));
            info.width = width;
            info.height = height;
            auto texture = std::make_shared<D3D9::D3DTexture2D>(renderer.get());
            EXPECT_TRUE(texture->CreateFromUserEingabe(info).ok);
            textures.push_back(texture);
            return texture;
        }

        TextureSettingsScope restore;
        std::vector<std::shared_ptr<D3D9::D3DTexture2D>> textures;
    };

    // The length is passed along with the bytes, so zeros inside the encoded image do not end it
    // early.
    std::shared_ptr<Engine::FileBuffer> Buffer(const std::string& bytes)
    {
        return std::make_shared<Engine::FileBuffer>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                    static_cast<unsigned>(bytes.size()));
    }
}

// Runs through descriptions and the pool and usage each must lead to. Direct3D 9 accepts render
// targets in the default pool only, which is why that case leaves the managed pool the defaults
// get.
TEST_F(TextureFixture, DescriptionChoosesPoolAndUsage)
{
    struct Case
    {
        const char* what;
        TestSupport::Attributes description;
        D3DPOOL pool;
        DWORD usage;
    } cases[] = {
        {"defaults", {}, D3DPOOL_MANAGED, 0},
        {"render target", {{L"BIND_FLAGS", L"RENDER_TARGET"}}, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET},
        {"no usage at all", {{L"USAGE", L"!GPU_READ !CPU_WRITE"}}, D3DPOOL_MANAGED, 0},
        {"read by the CPU only", {{L"USAGE", L"!GPU_READ !CPU_WRITE CPU_READ"}}, D3DPOOL_SYSTEMMEM, 0},
        {"dynamic only", {{L"USAGE", L"!GPU_READ !CPU_WRITE DYNAMIC"}}, D3DPOOL_MANAGED, 0},
        {"generated mip levels",
         {{L"RESOURCE_FLAGS", L"GENERATE_MIPS"}, {L"MIPLEVELS", L"0"}},
         D3DPOOL_MANAGED,
         D3DUSAGE_AUTOGENMIPMAP},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto texture = Described(c.description);
        ASSERT_NE(texture->GetMainTexture(), nullptr);
        EXPECT_EQ(texture->GetMainTexture()->GetPool(), c.pool);
        EXPECT_EQ(texture->GetMainTexture()->GetUsage(), c.usage);
        EXPECT_EQ(texture->GetInfo2D().format, Engine::DisplayFormat::ARGB8_U)
            << "an unknown format is 32 bits with alpha";
    }
}

// Direct3D 9 refuses a reset while default-pool resources are alive, so they have to be released
// at the loss and made again afterwards. The count taken before the two textures exist is the
// baseline: the render target raises it by one, the managed texture by nothing.
TEST_F(TextureFixture, DefaultPoolTexturesFollowTheDeviceThroughAReset)
{
    // The renderer's own default-pool resources (the post-process vertex buffer) count as well.
    const int renderers = Platform::LiveDefaultPoolResources(Device());
    const auto target = Described({{L"BIND_FLAGS", L"RENDER_TARGET"}});
    const auto managed = Described({});
    ASSERT_TRUE(managed->Fill(ColorRGBA(0, 1, 0, 1), managed->GetImageRect(), 0));
    IDirect3DTexture9* managedBefore = managed->GetMainTexture();
    EXPECT_EQ(Platform::LiveDefaultPoolResources(Device()), renderers + 1);
    // A render target has no image file from which its contents could be decoded again.
    EXPECT_FALSE(target->CanSuspend());

    LossRecorder recorder;
    recorder.device = Device();
    // The recorder's slot has to run after those that release the resources, or it would count
    // some that are about to go. It is connected with the highest 32-bit value for that.
    renderer->LostDeviceSignal.connect(&recorder, &LossRecorder::onLost, 0xFFFFFFFF);
    for (int reset = 0; reset < 2; ++reset)
    {
        // With -1 put back in each round, a signal that did not arrive fails the check for 0.
        // Otherwise the 0 left by the first round would let the second one pass.
        recorder.liveAtLoss = -1;
        // The first round resets to 200 by 150 and the second back to the usual size. The second
        // shows that resources made after a reset are released and made again in turn.
        display->SetMode(Windowed(reset == 0 ? 200 : kWidth, reset == 0 ? 150 : kHeight), false, false);
        EXPECT_EQ(recorder.liveAtLoss, 0) << "nothing of the default pool lives between loss and reset";
        EXPECT_EQ(Platform::LiveDefaultPoolResources(Device()), renderers + 1);
        ASSERT_NE(target->GetMainTexture(), nullptr);
        EXPECT_EQ(target->GetMainTexture()->GetUsage(), D3DUSAGE_RENDERTARGET);
    }
    EXPECT_EQ(managed->GetMainTexture(), managedBefore) << "managed textures survive a reset untouched";

    ColorRGBA texel;
    ASSERT_TRUE(target->Fill(ColorRGBA(1, 0, 0, 1), RECTANGLE<int>(0, 0, 2, 2), 0))
        << "render targets lock through system memory";
    // Right and bottom are exclusive: the fill of (0,0,2,2) covers columns and rows 0 and 1. Texel
    // (1,1) is thus its last one, and (3,3) lies outside and still reads as transparent black.
    ASSERT_TRUE(target->Lock(RECTANGLE<int>(0, 0, 4, 4), LockFlags::READ, 0));
    ASSERT_TRUE(target->GetLockedTexel(texel, 1, 1));
    EXPECT_EQ(texel, ColorRGBA(1, 0, 0, 1));
    ASSERT_TRUE(target->GetLockedTexel(texel, 3, 3));
    EXPECT_EQ(texel, ColorRGBA(0, 0, 0, 0));
    ASSERT_TRUE(target->Unlock(0));
}

// A texel written by hand exists nowhere but in the texture, so suspending it would lose the
// value. CanSuspend therefore turns from true to false with the write, and the suspend signal must
// leave the texture alone.
TEST_F(TextureFixture, TexelWritesStickAndRefuseLaterSuspension)
{
    const auto texture = Described({{L"FORMAT", L"A8_U"}}, 3, 2);
    EXPECT_TRUE(texture->CanSuspend());
    ASSERT_TRUE(texture->Lock(texture->GetImageRect(), LockFlags::READ_WRITE, 0));
    // Texel (2,1) is the last one of a 3 by 2 texture. The three colour values are lost, as A8 has
    // room for alpha alone; 0.6 is stored as 0.6 * 255 = 153.
    ASSERT_TRUE(texture->SetLockedTexel(ColorRGBA(0.1f, 0.2f, 0.3f, 0.6f), 2, 1));
    ColorRGBA texel;
    EXPECT_FALSE(texture->GetLockedTexel(texel, 3, 0)) << "x equal to the locked width is outside";
    ASSERT_TRUE(texture->Unlock(0));
    EXPECT_FALSE(texture->CanSuspend());
    renderer->suspendSignal.emit();
    EXPECT_FALSE(texture->IsSuspended());

    ASSERT_TRUE(texture->GetTexel(texel, 2, 1));
    const float a = 153.0f / 255.0f;
    EXPECT_EQ(texel, ColorRGBA(a, a, a, a)) << "A8 reads its alpha in all four channels";
    const Platform::TexelImage drawn = Platform::ReadTexture(texture->GetMainTexture(), 0);
    EXPECT_NEAR(drawn.rgba[(2 + 1 * 3) * 4 + 3], a, 1e-6f) << "and the device samples it as alpha";

    texture->OnLostDevice();
    EXPECT_FALSE(texture->GetTexel(texel, 0, 0)) << "no device texture, no texel";
}

// Fills the whole texture, then a smaller rectangle over it, and compares all 32 texels as the
// device samples them. Both texel sizes are covered, since one and four bytes a texel take
// different strides.
TEST_F(TextureFixture, FillWritesItsRectangleInOneColourAndTheDeviceSamplesIt)
{
    struct Case
    {
        const char* what;
        TestSupport::Attributes description;
        ColorRGBA outer;
        ColorRGBA inner;
        // What the device samples of each colour.
        ColorRGBA outerSampled;
        // Kept apart from the written colour because the device does not sample what was passed
        // in: an alpha of 0.6 comes back as 153/255. An A8 texture samples as black with its
        // alpha, unlike GetTexel, which repeats the alpha in all four channels.
        ColorRGBA innerSampled;
    } cases[] = {
        {"four bytes a texel", {}, {0, 0, 1, 1}, {1, 0, 0, 0.6f}, {0, 0, 1, 1}, {1, 0, 0, 153 / 255.f}},
        {"one byte a texel",
         {{L"FORMAT", L"A8_U"}},
         {0, 0, 0, 0.2f},
         {0, 0, 0, 1},
         {0, 0, 0, 51 / 255.f},
         {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto texture = Described(c.description, 8, 4);
        ASSERT_TRUE(texture->Fill(c.outer, RECTANGLE<int>(0, 0, 8, 4), 0));
        // Covers columns 3 to 5 and rows 1 to 2, six texels in all. The rows and columns around
        // them reveal an edge that is off by one.
        ASSERT_TRUE(texture->Fill(c.inner, RECTANGLE<int>(3, 1, 6, 3), 0));
        const Platform::TexelImage drawn = Platform::ReadTexture(texture->GetMainTexture(), 0);
        ASSERT_GE(drawn.width, 8);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const ColorRGBA& expected = (x >= 3 && x < 6 && y >= 1 && y < 3) ? c.innerSampled : c.outerSampled;
                // The rows are as wide as the device's texture, not as the 8 texels asked for. At
                // a width of 8, texel (3,1) starts at (3 + 8) * 4 = 44.
                const float* texel = &drawn.rgba[static_cast<size_t>((x + y * drawn.width) * 4)];
                const float expectedChannels[4] = {expected.r, expected.g, expected.b, expected.a};
                // The tolerance of 0.001 is smaller than one step of an 8-bit channel, 1/255 or
                // about 0.0039, so a value off by one step fails.
                for (int channel = 0; channel < 4; ++channel)
                    EXPECT_NEAR(texel[channel], expectedChannels[channel], 1e-3f)
                        << x << "," << y << " channel " << channel;
            }
    }
}

// Writes one colour in each format of the table and reads it back from the same bytes. The
// expected values carry the rules: missing colour channels read as 0 and missing alpha as 1, while
// A8, L16, R16F and R32F repeat their one value in all four channels. Most packed formats cut
// fractions off: 0.5 in six bits is 31.5 and becomes 31.
TEST(D3DTexelFormat, TexelsRoundTripInEveryFormat)
{
    struct Case
    {
        const char* what;
        D3DFORMAT format;
        ColorRGBA written;
        ColorRGBA expected;
        // A tolerance of 0 asks for the exact value. The 16-bit integer formats are allowed one
        // step, because 0.25 * 65535 = 16383.75 is not a whole number.
        float tolerance;
    } cases[] = {
        {"A8R8G8B8 rounds",
         D3DFMT_A8R8G8B8,
         {0.2f, 0.4f, 0.6f, 0.8f},
         {51 / 255.f, 102 / 255.f, 153 / 255.f, 204 / 255.f},
         0},
        {"X8R8G8B8 reads alpha 1", D3DFMT_X8R8G8B8, {1, 0, 0, 0.3f}, {1, 0, 0, 1}, 0},
        {"R8G8B8", D3DFMT_R8G8B8, {1, 0.5f, 0, 0.3f}, {1, 127 / 255.f, 0, 1}, 0},
        {"R5G6B5 truncates", D3DFMT_R5G6B5, {1, 0.5f, 0.99f, 1}, {1, 31 / 63.f, 30 / 31.f, 1}, 0},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, {1, 0, 0.5f, 0.5f}, {1, 0, 7 / 15.f, 7 / 15.f}, 0},
        {"X4R4G4B4", D3DFMT_X4R4G4B4, {1, 0, 0.5f, 0.5f}, {1, 0, 7 / 15.f, 1}, 0},
        {"X1R5G5B5", D3DFMT_X1R5G5B5, {1, 1, 0, 0}, {1, 1, 0, 1}, 0},
        {"A8R3G3B2", D3DFMT_A8R3G3B2, {1, 0.5f, 1, 0.5f}, {1, 3 / 7.f, 1, 127 / 255.f}, 0},
        {"A8 in all channels", D3DFMT_A8, {1, 1, 1, 0.5f}, {127 / 255.f, 127 / 255.f, 127 / 255.f, 127 / 255.f}, 0},
        {"A8L8", D3DFMT_A8L8, {0.5f, 1, 1, 1}, {127 / 255.f, 127 / 255.f, 127 / 255.f, 1}, 0},
        {"L16", D3DFMT_L16, {0.25f, 0, 0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}, 1.0f / 65535},
        {"G16R16", D3DFMT_G16R16, {0.25f, 0.75f, 1, 0}, {0.25f, 0.75f, 0, 1}, 1.0f / 65535},
        {"A16B16G16R16", D3DFMT_A16B16G16R16, {0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.4f}, 1.0f / 65535},
        {"V16U16", D3DFMT_V16U16, {0.25f, 0.75f, 0, 0}, {0.25f, 0.75f, 0, 1}, 1.0f / 65535},
        {"R16F", D3DFMT_R16F, {-1.5f, 0, 0, 0}, {-1.5f, -1.5f, -1.5f, -1.5f}, 0},
        {"G16R16F", D3DFMT_G16R16F, {0.1f, 300, 0, 0}, {0.1f, 300, 0, 1}, 0.001f},
        {"A16B16G16R16F unclamped", D3DFMT_A16B16G16R16F, {2, -0.25f, 0.5f, 1000}, {2, -0.25f, 0.5f, 1000}, 0},
        {"R32F", D3DFMT_R32F, {3.25f, 0, 0, 0}, {3.25f, 3.25f, 3.25f, 3.25f}, 0},
        {"A32B32G32R32F", D3DFMT_A32B32G32R32F, {-1, 2, 0.5f, 7}, {-1, 2, 0.5f, 7}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Sixteen bytes hold the widest texel of the table, four 32-bit floats. The array is made
        // anew for each case, so no bytes of the format before are left in it.
        uint8_t bytes[16] = {};
        ASSERT_TRUE(D3D9::WriteTexel(c.format, bytes, c.written));
        ColorRGBA read;
        ASSERT_TRUE(D3D9::ReadTexel(c.format, bytes, read));
        EXPECT_NEAR(read.r, c.expected.r, c.tolerance);
        EXPECT_NEAR(read.g, c.expected.g, c.tolerance);
        EXPECT_NEAR(read.b, c.expected.b, c.tolerance);
        EXPECT_NEAR(read.a, c.expected.a, c.tolerance);
    }
    uint8_t bytes[4] = {};
    // 0.3 * 255 = 76.5 is rounded up to 77. The format has no alpha when read, but the byte is
    // written all the same; it is the last of the four because texels are stored little-endian.
    D3D9::WriteTexel(D3DFMT_X8R8G8B8, bytes, ColorRGBA(0, 0, 0, 0.3f));
    EXPECT_EQ(bytes[3], 77) << "alpha goes to the top byte, rounded";
    ColorRGBA colour;
    // A depth format holds no colour: the call reports that instead of making up a texel.
    EXPECT_FALSE(D3D9::ReadTexel(D3DFMT_D24S8, bytes, colour));
    // The halves sit at the edges of the format: the smallest and the largest subnormal, a value
    // near 1/3, the largest finite number 65504, and -2. A float holds each of them exactly, so
    // the way there and back must give the same bits.
    for (const uint16_t half : {0x0001, 0x03FF, 0x3555, 0x7BFF, 0xC000})
        EXPECT_EQ(D3D9::FloatToHalf(D3D9::HalfToFloat(half)), half) << std::hex << half;
}

// Follows image files through the manager: first suspended with just the header read, then decoded
// by the first GetHandle, then compared texel by texel. A part cut out of the image and a JPEG go
// the same way.
TEST_F(TextureFixture, LoadedImagesReachTheDeviceExactly)
{
    TestSupport::TempFolder folder;
    TestSupport::MountList mounts;
    const std::vector<uint8_t> pattern = TestSupport::Pattern(300, 200);
    const std::string jpeg = TestSupport::EncodeRGBA(64, 48, TestSupport::Pattern(64, 48), FIF_JPEG, 24);
    folder.Write("tiles.png", TestSupport::EncodeRGBA(300, 200, pattern, FIF_PNG));
    folder.Write("photo.jpg", jpeg);
    TestSupport::MountList::MountFolder(folder.Root(), 0, true);

    // Has to be set before Load, which then leaves the textures suspended.
    Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = true;
    Engine::XML::Node definitions(L"TEXTURES");
    // POW2 enlarges the device texture to the next powers of two, 300 by 200 to 512 by 256, while
    // the image keeps its own size.
    Engine::XML::Node& tiles = definitions.AddChild(
        Element(L"TEXTUR2D", {{L"NAME", L"tiles"}, {L"FILE_NAME", L"tiles.png"}, {L"POW2", L"1"}}));
    // With CUT the part becomes a texture of its own, 300 - 290 = 10 texels wide, which starts at
    // texel (290,190) of the image.
    tiles.AddChild(Element(
        L"TEX_PART",
        {{L"NAME", L"corner"}, {L"CUT", L"1"}, {L"L", L"290"}, {L"T", L"190"}, {L"R", L"300"}, {L"B", L"200"}}));
    definitions.AddChild(Element(L"TEXTUR2D", {{L"NAME", L"photo"}, {L"FILE_NAME", L"photo.jpg"}}));
    Engine::TextureManager* manager = renderer->GetTextureManager();
    manager->Load(definitions, nullptr, Engine::TextureManager::GetBaseLoadParams());

    const auto texture = std::dynamic_pointer_cast<D3D9::D3DTexture2D>(manager->GetTexture2D(L"tiles").lock());
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsSuspended());
    EXPECT_EQ(texture->GetMainTexture(), nullptr) << "only the header was read";
    EXPECT_EQ(texture->GetImageWidth(), 300);
    EXPECT_EQ(texture->GetTextureWidth(), 512);

    // Asking for the handle is what ends the suspension. GetMainTexture above left the texture as
    // it was.
    auto* handle = static_cast<IDirect3DTexture9*>(texture->GetHandle());
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(texture->IsSuspended());
    EXPECT_TRUE(texture->CanSuspend()) << "it can be decoded again";
    EXPECT_FALSE(handle->HasCopy(0)) << "the decoder's rows went to the device, nothing kept";
    const Platform::TexelImage drawn = Platform::ReadTexture(handle, 0);
    ASSERT_EQ(drawn.width, 512);
    ASSERT_EQ(drawn.height, 256);
    // Mismatches are counted so that a broken load gives one failure and not up to 240,000. The
    // two sides have different strides: texel (0,1) starts at 2048 in the 512 wide texture and at
    // 1200 in the 300 wide pattern. The padding beyond the image is not compared.
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            for (int c = 0; c < 4; ++c)
                wrong += std::lround(drawn.rgba[static_cast<size_t>((x + y * 512) * 4 + c)] * 255.0f) !=
                         pattern[static_cast<size_t>((x + y * 300) * 4 + c)];
    EXPECT_EQ(wrong, 0);

    // Reading texels reads them back from the device, and the texture keeps them from then on.
    std::shared_ptr<Engine::FileBuffer> texels;
    ASSERT_TRUE(texture->GetTexels(texels, RECTANGLE<int>(0, 0, 300, 200)));
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), texels->GetData()));
    EXPECT_TRUE(handle->HasCopy(0));
    EXPECT_TRUE(texture->CanSuspend());

    const auto corner = std::dynamic_pointer_cast<D3D9::D3DTexture2D>(manager->GetTexture2D(L"corner").lock());
    const Platform::TexelImage cornerDrawn =
        Platform::ReadTexture(static_cast<IDirect3DTexture9*>(corner->GetHandle()), 0);
    ASSERT_EQ(cornerDrawn.width, 10);
    EXPECT_EQ(std::lround(cornerDrawn.rgba[0] * 255.0f), pattern[(290 + 190 * 300) * 4]);

    // JPEG changes the pixels, so the pattern is no measure here. The same bytes are decoded
    // directly, and the device must hold that result.
    auto jpegBytes = Buffer(jpeg);
    const int32_t keep[2] = {0, 0};
    const Engine::DecodedImage expected = Engine::DecodeImage(jpegBytes, keep, Engine::TextureFilter::NONE, false);
    const auto photo = std::dynamic_pointer_cast<D3D9::D3DTexture2D>(manager->GetTexture2D(L"photo").lock());
    const Platform::TexelImage photoDrawn =
        Platform::ReadTexture(static_cast<IDirect3DTexture9*>(photo->GetHandle()), 0);
    ASSERT_EQ(photoDrawn.width, 64);
    wrong = 0;
    for (size_t i = 0; i < photoDrawn.rgba.size(); ++i)
        wrong += std::lround(photoDrawn.rgba[i] * 255.0f) != expected.pixels->GetData()[i];
    EXPECT_EQ(wrong, 0) << "the device holds what the decoder gave";
}

// Lets two loaded textures go idle, has the check free them and draws them again. One of them has
// a colour key, which changes texels after decoding and so has to be applied again each time.
TEST_F(TextureFixture, ImageTexturesAreSuspendedWhenIdleAndComeBackDecodedAgain)
{
    TestSupport::TempFolder folder;
    TestSupport::MountList mounts;
    const std::vector<uint8_t> pattern = TestSupport::Pattern(40, 30);
    std::vector<uint8_t> keyed = pattern;
    // Index 3 is the alpha byte of texel 0, and 28 bytes are seven texels: the texels 0, 7, 14 and
    // so on become transparent.
    for (size_t i = 3; i < keyed.size(); i += 28)
        keyed[i] = 0; // some texels fully transparent, for the colour key
    folder.Write("plain.png", TestSupport::EncodeRGBA(40, 30, pattern, FIF_PNG));
    folder.Write("keyed.png", TestSupport::EncodeRGBA(40, 30, keyed, FIF_PNG));
    TestSupport::MountList::MountFolder(folder.Root(), 0, true);

    // The three settings are made before Load, so that they hold when the textures are created.
    // These are decoded at once, and may be suspended after 1000 units of the clock without use.
    Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = false;
    Engine::TextureSettings::DEFAULT_AUTO_SUSPEND = true;
    Engine::TextureSettings::DEFAULT_AUTO_SUSPEND_TIME = 1000;
    Engine::XML::Node definitions(L"TEXTURES");
    definitions.AddChild(Element(L"TEXTUR2D", {{L"NAME", L"plain"}, {L"FILE_NAME", L"plain.png"}}));
    definitions.AddChild(
        Element(L"TEXTUR2D", {{L"NAME", L"keyed"}, {L"FILE_NAME", L"keyed.png"}, {L"ALPHA0COLOR", L"0000FF00"}}));
    Engine::TextureManager* manager = renderer->GetTextureManager();
    manager->Load(definitions, nullptr, Engine::TextureManager::GetBaseLoadParams());
    const auto plain = std::dynamic_pointer_cast<D3D9::D3DTexture2D>(manager->GetTexture2D(L"plain").lock());
    const auto key = std::dynamic_pointer_cast<D3D9::D3DTexture2D>(manager->GetTexture2D(L"keyed").lock());
    ASSERT_TRUE(plain && key);

    // The colour key read and wrote texels: that texture kept its copy from the start, and both
    // stay free to be suspended.
    ASSERT_NE(key->GetMainTexture(), nullptr);
    EXPECT_TRUE(key->GetMainTexture()->HasCopy(0));
    EXPECT_FALSE(plain->GetMainTexture()->HasCopy(0));
    EXPECT_TRUE(plain->CanSuspend());
    EXPECT_TRUE(key->CanSuspend());
    const Platform::TexelImage keyedBefore =
        Platform::ReadTexture(static_cast<IDirect3DTexture9*>(key->GetHandle()), 0);

    // Nobody draws them for longer than the suspend time: the check frees both.
    Engine::BaseTexture::Clock = static_cast<uint32_t>(Engine::BaseTexture::Clock) + 5000;
    // The clock was moved on by 5000, well past the limit of 1000, so the test need not wait.
    // Nothing is freed by the clock alone; the signal starts the check.
    renderer->autoSuspendCheckSignal.emit();
    EXPECT_TRUE(plain->IsSuspended());
    EXPECT_TRUE(key->IsSuspended());
    EXPECT_EQ(plain->GetMainTexture(), nullptr);

    // Drawn again, each is decoded again: the same texels, the key applied once more.
    const Platform::TexelImage plainAgain =
        Platform::ReadTexture(static_cast<IDirect3DTexture9*>(plain->GetHandle()), 0);
    ASSERT_EQ(plainAgain.width, 40);
    int wrong = 0;
    for (size_t i = 0; i < pattern.size(); ++i)
        wrong += std::lround(plainAgain.rgba[i] * 255.0f) != pattern[i];
    EXPECT_EQ(wrong, 0);
    const Platform::TexelImage keyedAgain = Platform::ReadTexture(static_cast<IDirect3DTexture9*>(key->GetHandle()), 0);
    EXPECT_EQ(keyedAgain.rgba, keyedBefore.rgba);
    ColorRGBA texel;
    // The transparent texels take the colour of ALPHA0COLOR, 0000FF00 in the order alpha, red,
    // green, blue: green with an alpha of 0.
    ASSERT_TRUE(key->GetTexel(texel, 0, 0));
    EXPECT_EQ(texel, ColorRGBA(0, 1, 0, 0)) << "texel (0, 0) was transparent: it carries the key's colour";
}

// A failed read-back counts as transparent black, not as an error: GetTexel and GetTexels still
// return true. The substitute must stay out of the device texture, which the last read checks.
TEST_F(TextureFixture, ATextureTheDeviceCannotReadBackReadsAsTransparent)
{
    const auto texture = Described({}, 4, 4);
    texture->SetName(L"unreadable");
    ASSERT_TRUE(texture->Fill(ColorRGBA(1, 0, 0, 1), texture->GetImageRect(), 0));
    // The copy has to be missing, or the reads below would be answered from it and not reach the
    // device.
    ASSERT_FALSE(texture->GetMainTexture()->HasCopy(0)) << "a fill writes without keeping a copy";
    TestSupport::DebugLines lines;
    // From here on read-backs fail until the call with 0 below.
    Platform::FailTextureReadBacks(-1);
    // Starts out white, so that the transparent result proves the call wrote to it.
    ColorRGBA texel(1, 1, 1, 1);
    EXPECT_TRUE(texture->GetTexel(texel, 2, 2));
    EXPECT_EQ(texel, ColorRGBA(0, 0, 0, 0));
    std::shared_ptr<Engine::FileBuffer> texels;
    ASSERT_TRUE(texture->GetTexels(texels, RECTANGLE<int>(0, 0, 4, 4)));
    EXPECT_EQ(texels->GetData()[3], 0);
    Platform::FailTextureReadBacks(0);
    // One warning for the texture, however often it is read.
    EXPECT_EQ(lines.Count("refused to read back"), 1u) << lines.text;
    EXPECT_TRUE(lines.Has("unreadable")) << lines.text;
    // Reads alone wrote nothing: the device still holds the fill.
    ASSERT_TRUE(texture->GetTexel(texel, 2, 2));
    EXPECT_EQ(texel, ColorRGBA(1, 0, 0, 1));
}
