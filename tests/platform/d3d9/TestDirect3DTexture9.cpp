/*
 * Tests of Direct3D 9 textures that are held as OpenGL textures on the device. Each test opens a
 * window first, makes its textures through the device, fills them by lock, row copy and unlock,
 * and compares the floats that Platform::ReadTexture hands back with the expected texels. The
 * first tests check formats, rectangles, pools and refused calls. The last two follow when a level
 * gets a copy in memory and when writes to that copy reach the device, using HasCopy, the byte
 * counters and direct OpenGL reads.
 */
#include "platform/d3d9/Direct3DTexture9.h"

#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win32/window/Window.h"
#include "support/D3D9Device.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
    using Texture = TestSupport::DeviceFixture;
    using Texel = std::array<float, 4>;

    // Creation is checked with EXPECT because a function that returns a value cannot use ASSERT,
    // so after a failure the caller may be handed null. The caller owns the returned reference and
    // has to release it. Passing 0 for levels asks for the whole mip chain.
    IDirect3DTexture9* Make(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format,
                            D3DPOOL pool = D3DPOOL_MANAGED, DWORD usage = 0, UINT levels = 1)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, levels, usage, format, pool, &texture, nullptr), D3D_OK);
        return texture;
    }

    // Takes tightly packed rows covering exactly the rectangle, or the whole of level 0 when rect
    // is null. An ASSERT in here ends this helper only, and the calling test carries on.
    void Write(IDirect3DTexture9* texture, const std::vector<uint8_t>& bytes, const RECT* rect = nullptr,
               DWORD flags = 0)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, rect, flags), D3D_OK);
        D3DSURFACE_DESC description{};
        texture->GetLevelDesc(0, &description);
        const UINT width = rect ? static_cast<UINT>(rect->right - rect->left) : description.Width;
        const UINT height = rect ? static_cast<UINT>(rect->bottom - rect->top) : description.Height;
        // The row length comes from the byte count and is then held against the width, so data of
        // the wrong size fails before anything is copied. For a rectangle of 24 by 4 texels at 4
        // bytes, 384 / 4 gives 96, which is 24 * 4.
        const size_t rowBytes = bytes.size() / height;
        ASSERT_EQ(rowBytes, width * Platform::BytesPerTexel(description.Format));
        // Rows are copied one at a time because Pitch may be larger than the row: locking one
        // texel of a level 3 texels wide can give a pitch of 12 for a row of 4 bytes.
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * static_cast<size_t>(locked.Pitch),
                        bytes.data() + y * rowBytes, rowBytes);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    }

    Texel At(const Platform::TexelImage& image, int x, int y)
    {
        // Four floats per texel, row after row from the top. In an image 3 wide, texel (1, 1)
        // starts at (1 + 1 * 3) * 4 = 16. The coordinates are not checked, so they must lie inside
        // the image.
        const float* p = &image.rgba[static_cast<size_t>((x + y * image.width) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }

    void ExpectNear(const Texel& actual, const Texel& expected, float tolerance)
    {
        // EXPECT instead of ASSERT, so one wrong texel reports all of its wrong channels together.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], tolerance) << "channel " << i;
    }

    // Splits each 16-bit pattern low byte first, the order the texel has in memory: 0x3800, which
    // is 0.5 as a half float, becomes 0x00, 0x38.
    std::vector<uint8_t> Half(std::initializer_list<uint16_t> values)
    {
        std::vector<uint8_t> bytes;
        for (uint16_t value : values)
        {
            bytes.push_back(static_cast<uint8_t>(value));
            bytes.push_back(static_cast<uint8_t>(value >> 8));
        }
        return bytes;
    }
}

TEST_F(Texture, EveryFormatSamplesAsDirect3DReadsIt)
{
    CreateWindowed(64, 48);
    // Packed formats are little-endian words, so their bytes read backwards. R5G6B5 {0x1F, 0xF8}
    // is 0xF81F: red 31, green 0, blue 31. A4R4G4B4 {0x21, 0x43} is 0x4321: alpha 4, red 3, green
    // 2, blue 1.
    struct Case
    {
        const char* what;
        D3DFORMAT format;
        std::vector<uint8_t> texel; // one texel in the format's own bytes
        // In R, G, B, A order whatever the format's own order is. Float formats are not clamped,
        // hence the alpha of -2 from the half 0xC000.
        Texel expected;
    } cases[] = {
        {"A8R8G8B8 is B, G, R, A",
         D3DFMT_A8R8G8B8,
         {0x10, 0x20, 0x30, 0x40},
         {0x30 / 255.f, 0x20 / 255.f, 0x10 / 255.f, 0x40 / 255.f}},
        {"X8R8G8B8 ignores its fourth byte",
         D3DFMT_X8R8G8B8,
         {0x10, 0x20, 0x30, 0x00},
         {0x30 / 255.f, 0x20 / 255.f, 0x10 / 255.f, 1}},
        {"R8G8B8 is widened", D3DFMT_R8G8B8, {0x10, 0x20, 0x30}, {0x30 / 255.f, 0x20 / 255.f, 0x10 / 255.f, 1}},
        {"A8 is alpha alone", D3DFMT_A8, {0x80}, {0, 0, 0, 0x80 / 255.f}},
        {"A8L8 is luminance and alpha",
         D3DFMT_A8L8,
         {0x40, 0xC0},
         {0x40 / 255.f, 0x40 / 255.f, 0x40 / 255.f, 0xC0 / 255.f}},
        {"L16 is grey", D3DFMT_L16, {0x00, 0x80}, {0x8000 / 65535.f, 0x8000 / 65535.f, 0x8000 / 65535.f, 1}},
        {"R5G6B5", D3DFMT_R5G6B5, {0x1F, 0xF8}, {1, 0, 1, 1}},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, {0x21, 0x43}, {3 / 15.f, 2 / 15.f, 1 / 15.f, 4 / 15.f}},
        {"X1R5G5B5", D3DFMT_X1R5G5B5, {0x00, 0x7C}, {1, 0, 0, 1}},
        {"A8R3G3B2 is widened", D3DFMT_A8R3G3B2, {0xE3, 0x80}, {1, 0, 1, 0x80 / 255.f}},
        {"A16B16G16R16",
         D3DFMT_A16B16G16R16,
         {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF},
         {1, 0, 0x8000 / 65535.f, 1}},
        {"G16R16", D3DFMT_G16R16, {0x00, 0x00, 0xFF, 0xFF}, {0, 1, 0, 1}},
        {"R16F", D3DFMT_R16F, Half({0x3800}), {0.5f, 0, 0, 1}},
        {"A16B16G16R16F", D3DFMT_A16B16G16R16F, Half({0x3C00, 0x3800, 0x3400, 0xC000}), {1, 0.5f, 0.25f, -2}},
        {"R32F", D3DFMT_R32F, {0x00, 0x00, 0x40, 0x40}, {3, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        IDirect3DTexture9* texture = Make(device, 1, 1, c.format);
        ASSERT_NE(texture, nullptr);
        Write(texture, c.texel);
        const Platform::TexelImage image = Platform::ReadTexture(texture, 0);
        ASSERT_EQ(image.width, 1);
        // The tolerance is about half of an 8-bit step (1 / 255 is roughly 0.0039), so a value
        // that is off by one still fails.
        ExpectNear(At(image, 0, 0), c.expected, 0.002f);
        texture->Release();
    }
}

TEST_F(Texture, RowsAreTopDownAndALockOfOneTexelKeepsTheOthers)
{
    CreateWindowed(64, 48);
    IDirect3DTexture9* texture = Make(device, 3, 2, D3DFMT_A8R8G8B8);
    std::vector<uint8_t> rows;
    // Red carries the texel's index times 40, from 0 to 200, so a swapped or flipped row shows up
    // as a wrong value.
    for (uint8_t i = 0; i < 6; ++i)
        rows.insert(rows.end(), {0, 0, static_cast<uint8_t>(i * 40), 255});
    Write(texture, rows);
    // Right and bottom are exclusive, so this is the single texel (1, 1), which held red 160
    // before.
    const RECT one{1, 1, 2, 2};
    // DISCARD gives up only the contents of the rectangle. The other five texels must survive it.
    Write(texture, {255, 0, 0, 255}, &one, D3DLOCK_DISCARD);

    const Platform::TexelImage image = Platform::ReadTexture(texture, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const Texel expected = (x == 1 && y == 1) ? Texel{0, 0, 1, 1} : Texel{(x + y * 3) * 40 / 255.f, 0, 0, 1};
            ExpectNear(At(image, x, y), expected, 0.002f);
        }

    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, &one, D3DLOCK_READONLY), D3D_OK);
    // This lock reads, and its rows are spaced as in the whole level: 3 texels of 4 bytes. pBits
    // points at texel (1, 1) itself, whose first byte is blue.
    EXPECT_EQ(locked.Pitch, 12);
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[0], 255);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "a level locks once at a time";
    // Closes the first lock, since the refused second one opened nothing.
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    // The right edge of 4 lies beyond the width of 3. A rectangle that sticks out is refused, not
    // clipped.
    const RECT outside{2, 0, 4, 1};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(Texture, ALockInsideTheLevelReachesTheDeviceInItsPlace)
{
    CreateWindowed(64, 48);
    struct Case
    {
        const char* what;
        D3DFORMAT format;
        // Bytes per texel in the locked memory, used to cut the four-byte pattern down to the
        // format.
        UINT bytes;
    } cases[] = {{"taken as it is", D3DFMT_A8R8G8B8, 4}, {"widened", D3DFMT_R8G8B8, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        IDirect3DTexture9* texture = Make(device, 5, 4, c.format);
        // Blue rising with the texel's index, red in the locked rectangle.
        const auto texel = [&c](uint8_t blue, uint8_t red) {
            std::vector<uint8_t> bytes{blue, 0, red, 255};
            // For R8G8B8 this drops the alpha byte and leaves B, G, R.
            bytes.resize(c.bytes);
            return bytes;
        };
        std::vector<uint8_t> all;
        // The highest blue is 19 * 12 = 228, which still fits a byte, so all 20 texels differ.
        for (uint8_t i = 0; i < 20; ++i)
        {
            const std::vector<uint8_t> one = texel(static_cast<uint8_t>(i * 12), 0);
            all.insert(all.end(), one.begin(), one.end());
        }
        Write(texture, all);
        // Covers x 1 to 3 and y 1 to 2, six texels that touch no edge of the level. A wrong origin
        // or row stride would therefore spill into texels whose blue is known. In R8G8B8 the
        // rectangle's rows are 9 bytes and the level's are 15, neither a multiple of 4.
        const RECT inside{1, 1, 4, 3};
        std::vector<uint8_t> red;
        for (int i = 0; i < 6; ++i)
        {
            const std::vector<uint8_t> one = texel(0, 255);
            red.insert(red.end(), one.begin(), one.end());
        }
        Write(texture, red, &inside);

        const Platform::TexelImage image = Platform::ReadTexture(texture, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
            {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                const bool locked = x >= 1 && x < 4 && y >= 1 && y < 3;
                ExpectNear(At(image, x, y), locked ? Texel{1, 0, 0, 1} : Texel{0, 0, (x + y * 5) * 12 / 255.f, 1},
                           0.002f);
            }
        texture->Release();
    }
}

TEST_F(Texture, RenderTargetsAreReadThroughSystemMemoryAndCountedInTheDefaultPool)
{
    CreateWindowed(64, 48);
    IDirect3DTexture9* target = Make(device, 4, 2, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET);
    IDirect3DTexture9* staging = Make(device, 4, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    // Only the render target counts. The staging texture lives in system memory.
    EXPECT_EQ(Platform::LiveDefaultPoolResources(device), 1);
    EXPECT_EQ(staging->GetGLName(), 0u) << "system memory has no device texture";
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);

    // Draw into the target the way a render target is drawn: a clear through a framebuffer.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->GetGLName(), 0);
    // An alpha of 0.5 is stored in 8 bits as 128, the value expected below.
    glClearColor(1.0f, 0.0f, 0.0f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);

    // A locked render target is refused, so its texels travel through surfaces:
    // GetRenderTargetData copies from the device into the staging texture, which can be locked.
    IDirect3DSurface9* from = nullptr;
    IDirect3DSurface9* to = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &from), D3D_OK);
    ASSERT_EQ(staging->GetSurfaceLevel(0, &to), D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(from, to), D3D_OK);
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto* bytes = static_cast<uint8_t*>(locked.pBits);
    // The clear colour in A8R8G8B8 byte order: blue 0, green 0, red 255, alpha 128.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0, 0, 255, 128}));
    // Texel (1, 1) has index 1 + 1 * 4 = 5 and starts at byte 20, its blue channel.
    bytes[4 * 5] = 255; // texel (1, 1) blue
    ASSERT_EQ(staging->UnlockRect(0), D3D_OK);
    ASSERT_EQ(device->UpdateTexture(staging, target), D3D_OK);
    // Red and alpha come from the clear and blue from the edit, so this one texel proves both
    // directions of the round trip.
    ExpectNear(At(Platform::ReadTexture(target, 0), 1, 1), {1, 0, 1, 128 / 255.f}, 0.002f);
    // UpdateTexture goes from system memory to the default pool only.
    EXPECT_EQ(device->UpdateTexture(target, staging), D3DERR_INVALIDCALL);

    from->Release();
    to->Release();
    staging->Release();
    target->Release();
    // With the surfaces and textures released the count must be back at 0, so a reference left
    // behind shows here.
    EXPECT_EQ(Platform::LiveDefaultPoolResources(device), 0);
}

TEST_F(Texture, CreationChecksItsArgumentsAndOnlyTheOwningThreadMayCall)
{
    CreateWindowed(64, 48);
    IDirect3DTexture9* texture = nullptr;
    // Three refusals: a width of zero, a render target outside the default pool, and an unknown
    // format.
    EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(
        device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);

    texture = Make(device, 300, 200, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DUSAGE_AUTOGENMIPMAP, 0);
    // Sizes halve and round down: 300, 150, 75, 37, 18, 9, 4, 2, 1, which makes nine levels with
    // the last at index 8.
    EXPECT_EQ(texture->GetLevelCount(), 9u) << "the whole chain, sizes as given";
    D3DSURFACE_DESC description{};
    ASSERT_EQ(texture->GetLevelDesc(8, &description), D3D_OK);
    EXPECT_EQ(description.Width, 1u);
    ASSERT_EQ(texture->GetLevelDesc(1, &description), D3D_OK);
    EXPECT_EQ(description.Width, 150u);
    EXPECT_EQ(description.Height, 100u);
    // Only level 0 is written, so the value found in level 1 must have been generated from it. One
    // flat colour keeps the result independent of the filter.
    Write(texture, std::vector<uint8_t>(300 * 200 * 4, 0x80));
    ExpectNear(At(Platform::ReadTexture(texture, 1), 10, 10), {0x80 / 255.f, 0x80 / 255.f, 0x80 / 255.f, 0x80 / 255.f},
               0.01f);

    const char name[] = "tiles|tiles.png";
    // The stored size leaves out the terminating zero, so 15 bytes go in.
    ASSERT_EQ(texture->SetPrivateData(WKPDID_D3DDebugObjectName, name, sizeof(name) - 1, 0), D3D_OK);
    char back[32] = {};
    // Goes in as the capacity of the buffer and comes back as the number of bytes stored, which
    // then bounds the string.
    DWORD size = sizeof(back);
    ASSERT_EQ(texture->GetPrivateData(WKPDID_D3DDebugObjectName, back, &size), D3D_OK);
    EXPECT_EQ(std::string(back, size), "tiles|tiles.png");

    HRESULT fromOtherThread = D3D_OK;
    // Joining at once makes sure the result is written before it is read below. The refused lock
    // needs no unlock.
    std::thread([&] {
        D3DLOCKED_RECT locked{};
        fromOtherThread = texture->LockRect(0, &locked, nullptr, 0);
    }).join();
    EXPECT_EQ(fromOtherThread, D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(Texture, LargeLevelsHoldEveryTexelFromTheFirstRowToTheLast)
{
    CreateWindowed(64, 48);
    // 4 MB for level 0, 1 MB for level 1: storage of both kinds.
    IDirect3DTexture9* texture = Make(device, 1024, 1024, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0, 2);
    ASSERT_NE(texture, nullptr);
    // The last 24 texels of the last 4 rows, so the data ends with the very last texel of the
    // level.
    const RECT corner{1000, 1020, 1024, 1024};
    Write(texture, std::vector<uint8_t>(24 * 4 * 4, 0xFF), &corner);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    // Level 1 is 512 by 512 and the lock covers all of it, so Pitch times 512 reaches every row.
    std::memset(locked.pBits, 0x80, static_cast<size_t>(locked.Pitch) * 512);
    ASSERT_EQ(texture->UnlockRect(1), D3D_OK);

    const Platform::TexelImage top = Platform::ReadTexture(texture, 0);
    ASSERT_EQ(top.width, 1024);
    ExpectNear(At(top, 1023, 1023), {1, 1, 1, 1}, 0.002f);
    ExpectNear(At(top, 1000, 1020), {1, 1, 1, 1}, 0.002f);
    // The direct left neighbour of the rectangle. Never written, it must read as zero.
    ExpectNear(At(top, 999, 1023), {0, 0, 0, 0}, 0.002f);
    ExpectNear(At(top, 0, 0), {0, 0, 0, 0}, 0.002f);
    const Platform::TexelImage second = Platform::ReadTexture(texture, 1);
    ExpectNear(At(second, 511, 511), {0x80 / 255.f, 0x80 / 255.f, 0x80 / 255.f, 0x80 / 255.f}, 0.002f);
    texture->Release();
}

TEST_F(Texture, ALevelKeepsNoCopyUntilALockReadsItThenReadsTheDeviceBack)
{
    CreateWindowed(64, 48);
    // The counter also covers textures other than this one, so later checks compare with this
    // starting value.
    const size_t copiesBefore = Platform::TextureCopyBytes();
    IDirect3DTexture9* texture = Make(device, 4, 3, D3DFMT_A8R8G8B8);
    EXPECT_FALSE(texture->HasCopy(0));
    EXPECT_EQ(Platform::TextureCopyBytes(), copiesBefore);

    // Two rectangles written with DISCARD: each lock hands out a buffer of its own rectangle,
    // the same buffer again the second time, and the texels around stay on the device.
    const RECT left{0, 0, 2, 3};
    const RECT right{2, 1, 4, 2};
    Write(texture, std::vector<uint8_t>(2 * 3 * 4, 0x40), &left, D3DLOCK_DISCARD);
    // Taken after the first lock, whose rectangle needs 2 * 3 * 4 = 24 bytes. The next one needs
    // only 8 and must fit the same buffer.
    const size_t scratch = Platform::TextureScratchBytes();
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, &right, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_EQ(locked.Pitch, 8) << "rows of the rectangle alone";
    std::memset(locked.pBits, 0xC0, 8);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(Platform::TextureScratchBytes(), scratch) << "the buffer was reused";
    EXPECT_FALSE(texture->HasCopy(0));
    EXPECT_EQ(Platform::TextureCopyBytes(), copiesBefore);

    const Platform::TexelImage drawn = Platform::ReadTexture(texture, 0);
    // Texel (1, 2) is the last of the left rectangle and (3, 1) the last of the right one, so both
    // were written to their ends.
    ExpectNear(At(drawn, 1, 2), {0x40 / 255.f, 0x40 / 255.f, 0x40 / 255.f, 0x40 / 255.f}, 0.002f);
    ExpectNear(At(drawn, 3, 1), {0xC0 / 255.f, 0xC0 / 255.f, 0xC0 / 255.f, 0xC0 / 255.f}, 0.002f);
    // Never written: transparent black.
    ExpectNear(At(drawn, 3, 0), {0, 0, 0, 0}, 0.002f);

    // A device that refuses the read-back leaves the level without copy and the lock failed.
    Platform::FailTextureReadBacks(1);
    // The one requested failure is used up here. The same lock succeeds just below, which also
    // shows that a failed lock does not leave the level locked.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(texture->HasCopy(0));

    // A lock that reads gets the device's texels and the level keeps them.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Rows of the whole level now, 4 texels of 4 bytes, unlike the 8 of the DISCARD lock.
    EXPECT_EQ(locked.Pitch, 16);
    const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
    // Texel (1, 2) from the first rectangle, then the alpha of (3, 1) from the second and of (3,
    // 0), which was never written.
    EXPECT_EQ(bytes[(1 + 2 * 4) * 4], 0x40);
    EXPECT_EQ(bytes[(3 + 1 * 4) * 4 + 3], 0xC0);
    EXPECT_EQ(bytes[(3 + 0 * 4) * 4 + 3], 0x00);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_TRUE(texture->HasCopy(0));
    EXPECT_EQ(Platform::TextureCopyBytes(), copiesBefore + 4 * 3 * 4);
    texture->Release();
    // The copy's 48 bytes go away with the texture.
    EXPECT_EQ(Platform::TextureCopyBytes(), copiesBefore);

    // System memory has nothing but its copy.
    IDirect3DTexture9* staging = Make(device, 2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    EXPECT_TRUE(staging->HasCopy(0));
    staging->Release();
}

TEST_F(Texture, ALevelWithCopyGathersItsWritesForTheNextUseAndKeepsEveryOne)
{
    CreateWindowed(64, 48);
    IDirect3DTexture9* texture = Make(device, 64, 64, D3DFMT_A8R8G8B8);
    // Grey everywhere on the device, then a copy kept from a lock that reads.
    Write(texture, std::vector<uint8_t>(64 * 64 * 4, 0x40));
    // Fetched before the scattered writes, so that the direct OpenGL read below needs no call on
    // the texture.
    const GLuint name = texture->GetGLName();
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_TRUE(texture->HasCopy(0));

    // More single texels than the level keeps apart, scattered, so that some are joined across
    // texels never written again: those must reach the device as they were.
    std::vector<std::pair<int, int>> spots;
    // Since 37 is odd, x runs through all 64 columns before it repeats, and i / 64 then moves y on
    // by one. Step 0 gives (0, 0) and step 64 gives (0, 1), so all 150 spots are different.
    for (int i = 0; i < 150; ++i)
        spots.emplace_back((i * 37) % 64, (i * 11 + i / 64) % 64);
    for (const auto& [x, y] : spots)
    {
        const RECT one{x, y, x + 1, y + 1};
        // DISCARD on a level that has a copy goes into that copy and must leave the neighbouring
        // texels valid.
        Write(texture, {0, 0, 255, 255}, &one, D3DLOCK_DISCARD);
    }
    // Nothing went up yet: the device still has the grey.
    std::vector<uint8_t> onDevice(64 * 64 * 4);
    // Read through OpenGL itself, because ReadTexture counts as a use and would bring the gathered
    // writes up first.
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, onDevice.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const auto [firstX, firstY] = spots.front();
    // Byte 2 of a BGRA texel is red. It would be 0xFF if the first write had already been sent.
    EXPECT_EQ(onDevice[static_cast<size_t>((firstX + firstY * 64) * 4 + 2)], 0x40);

    // This is the use that sends the gathered writes to the device.
    const Platform::TexelImage drawn = Platform::ReadTexture(texture, 0);
    std::vector<bool> red(64 * 64, false);
    for (const auto& [x, y] : spots)
        red[static_cast<size_t>(x + y * 64)] = true;
    // Wrong channels are counted instead of checked one by one, so a failure prints one number and
    // not up to 16384 messages.
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const Texel expected = red[static_cast<size_t>(x + y * 64)]
                                       ? Texel{1, 0, 0, 1}
                                       : Texel{0x40 / 255.f, 0x40 / 255.f, 0x40 / 255.f, 0x40 / 255.f};
            const Texel actual = At(drawn, x, y);
            for (size_t c = 0; c < 4; ++c)
                wrong += std::abs(actual[c] - expected[c]) > 0.002f ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
    texture->Release();
}
