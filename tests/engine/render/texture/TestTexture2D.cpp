/*
 * Checks the behaviour that textures share whatever the back end: sizes read from an entry, parts
 * cut from or laid over a parent, counted locks, suending and resuming, filling and copying. The
 * fixture hands out blank or created textures whose texels can be read back, and counts the calls
 * that reach the back end. Tests paint a pattern in which each texel encodes its position, so that
 * a wrong offset shows up as a wrong colour.
 */
#include "support/XMLElement.h"
#include "engine/render/TextureTestRenderer.h"

using Engine::ColorRGBA;
using Engine::LockFlags;
using Engine::RECTANGLE;
using TestSupport::Element;

namespace
{
    // Texel (x, y) of the test textures: distinct for every position.
    ColorRGBA TexelAt(int x, int y)
    {
        // Sixteenths and 0.25 are exact as floats, so the tests can compare colours without a
        // tolerance.
        return ColorRGBA(x / 16.0f, y / 16.0f, 0.25f, 1.0f);
    }

    // ASSERT needs a function returning void and leaves only this helper; a test goes on after a
    // failed Paint.
    void Paint(Engine::Texture2D& texture)
    {
        const RECTANGLE<int> all = texture.GetImageRect();
        ASSERT_TRUE(texture.Lock(all, LockFlags::WRITE, 0));
        for (int y = 0; y < all.GetHeight(); ++y)
            for (int x = 0; x < all.GetWidth(); ++x)
                ASSERT_TRUE(texture.SetLockedTexel(TexelAt(x, y), x, y));
        ASSERT_TRUE(texture.Unlock(0));
    }
}

TEST_F(TextureTest, TextureRectangleRoundsUpToPowersOfTwoOnlyWithPow2)
{
    // With POW2 set, 300 x 200 becomes 512 x 256, while 256 and 1 are already powers of two and
    // stay. The inverse width has to follow the rounded width.
    struct Case
    {
        const wchar_t* pow2;
        const wchar_t* right;
        const wchar_t* bottom;
        int32_t width, height;
    } cases[] = {{L"1", L"300", L"200", 512, 256},
                 {L"1", L"256", L"256", 256, 256},
                 {L"0", L"300", L"200", 300, 200},
                 {L"1", L"1", L"3", 1, 4}};
    for (const Case& c : cases)
    {
        auto texture = MakeTexture();
        texture->Load(
            Element(L"TEXTUR2D", {{L"POW2", c.pow2}, {L"L", L"0"}, {L"T", L"0"}, {L"R", c.right}, {L"B", c.bottom}}));
        EXPECT_EQ(texture->GetTextureWidth(), c.width) << c.right;
        EXPECT_EQ(texture->GetTextureHeight(), c.height) << c.bottom;
        EXPECT_FLOAT_EQ(texture->GetTextureInvWidth(), 1.0f / static_cast<float>(c.width));
    }
}

// The part holds no texels of its own. Its lock is passed to the parent, moved by the part's left
// and top, so (0, 0) of the part is (2, 3) of the parent and (3, 3) is (5, 6).
TEST_F(TextureTest, PartSharingItsParentsTexelsLocksThemAtItsRectangle)
{
    auto parent = MakeCreated(8, 8);
    Paint(*parent);
    auto part = MakeTexture();
    ASSERT_TRUE(
        part->CreatePartFromTexture(
                Element(L"TEX_PART", {{L"NAME", L"part"}, {L"L", L"2"}, {L"T", L"3"}, {L"R", L"6"}, {L"B", L"7"}}),
                parent)
            .ok);
    EXPECT_FALSE(part->HasTexels());

    ASSERT_TRUE(part->Lock(part->GetImageRect(), LockFlags::READ, 0));
    EXPECT_EQ(parent->GetLockCount(), 1) << "the lock lives on the texture that holds the texels";
    ColorRGBA texel;
    ASSERT_TRUE(part->GetLockedTexel(texel, 0, 0));
    EXPECT_EQ(texel, TexelAt(2, 3));
    ASSERT_TRUE(part->GetLockedTexel(texel, 3, 3));
    EXPECT_EQ(texel, TexelAt(5, 6));
    EXPECT_FALSE(part->GetLockedTexel(texel, 4, 0)) << "outside the locked rectangle";
    ASSERT_TRUE(part->Unlock(0));
    EXPECT_EQ(parent->GetLockCount(), 0);
}

TEST_F(TextureTest, CutPartCopiesItsTexelsAndMayNotSuspend)
{
    auto parent = MakeCreated(8, 8);
    Paint(*parent);
    auto part = MakeTexture();
    ASSERT_TRUE(
        part->CreatePartFromTexture(
                Element(L"TEX_PART",
                        {{L"NAME", L"cut"}, {L"CUT", L"1"}, {L"L", L"4"}, {L"T", L"1"}, {L"R", L"7"}, {L"B", L"3"}}),
                parent)
            .ok);
    ASSERT_TRUE(part->HasTexels());
    EXPECT_EQ(part->GetImageWidth(), 3);
    // The cut part starts again at 0 instead of keeping the parent's left of 4, and is 7 - 4 = 3
    // wide.
    EXPECT_EQ(part->GetImageRect().left, 0);
    ColorRGBA texel;
    ASSERT_TRUE(part->GetTexel(texel, 2, 1));
    // (2, 1) in the part plus its origin (4, 1) in the parent.
    EXPECT_EQ(texel, TexelAt(6, 2));

    EXPECT_FALSE(part->CanSuspend());
    EXPECT_FALSE(part->IsAutoSuspend());
    // One signal reaches both textures, and only the parent follows it.
    renderer.suspendSignal.emit();
    EXPECT_FALSE(part->IsSuspended());
    EXPECT_TRUE(parent->IsSuspended()) << "the parent keeps its own policy";

    Engine::Texture2DInfo target;
    target.width = target.height = 4;
    // Added to the default flags. Being a render target is enough to keep this texture from
    // suspending, without any cut.
    target.bindFlags |= Engine::BindFlags::RENDER_TARGET;
    auto renderTarget = MakeTexture();
    ASSERT_TRUE(renderTarget->CreateFromUserEingabe(target).ok);
    renderer.suspendSignal.emit();
    EXPECT_FALSE(renderTarget->IsSuspended());
}

TEST_F(TextureTest, EqualLocksCountAndOtherLocksAreRefused)
{
    auto texture = MakeCreated(8, 8);
    // Right and bottom are exclusive, so the lock covers 4 x 4 texels, and locked coordinates
    // count from its corner: (3, 3) is texel (4, 4) of the texture, and x = 4 is already outside.
    const RECTANGLE<int> rect(1, 1, 5, 5);
    ASSERT_TRUE(texture->Lock(rect, LockFlags::READ_WRITE, 0));
    ASSERT_TRUE(texture->Lock(rect, LockFlags::READ_WRITE, 0));
    EXPECT_EQ(texture->GetLockCount(), 2);
    EXPECT_EQ(texture->locks, 1) << "only the first lock reaches the back end";

    EXPECT_FALSE(texture->Lock(RECTANGLE<int>(0, 0, 8, 8), LockFlags::READ_WRITE, 0)) << "another rectangle";
    EXPECT_FALSE(texture->Lock(rect, LockFlags::READ, 0)) << "other flags";
    EXPECT_FALSE(texture->Lock(rect, LockFlags::READ_WRITE, 1)) << "another level";
    EXPECT_EQ(texture->GetLockCount(), 2);
    ColorRGBA texel(1, 1, 1, 1);
    ASSERT_TRUE(texture->SetLockedTexel(texel, 3, 3)) << "the open lock is still the first one";
    EXPECT_FALSE(texture->SetLockedTexel(texel, 4, 0));

    // Unlocking another level is refused and must not use up one of the two counted locks.
    EXPECT_FALSE(texture->Unlock(1));
    EXPECT_EQ(texture->GetLockCount(), 2);
    EXPECT_FALSE(texture->GetTexel(texel, 0, 0)) << "no single-texel access while locked";
    EXPECT_TRUE(texture->Unlock(0));
    EXPECT_TRUE(texture->Unlock(0));
    EXPECT_FALSE(texture->Unlock(0));
    // Reads back the texel written through the lock at (3, 3), now by its place in the whole
    // texture.
    ASSERT_TRUE(texture->GetTexel(texel, 4, 4));
    EXPECT_EQ(texel, ColorRGBA(1, 1, 1, 1));
}

TEST_F(TextureTest, LockOfASuspendedTextureResumesIt)
{
    auto texture = MakeCreated(4, 4);
    texture->Suspend();
    ASSERT_TRUE(texture->IsSuspended());
    ASSERT_TRUE(texture->Lock(texture->GetImageRect(), LockFlags::READ, 0));
    EXPECT_FALSE(texture->IsSuspended());
    EXPECT_EQ(texture->resumes, 1);
    EXPECT_TRUE(texture->Unlock(0));

    auto uncreated = MakeTexture();
    // Only a created texture can be resumed by a lock; one that was never created refuses both the
    // lock and the texel read.
    EXPECT_FALSE(uncreated->Lock(RECTANGLE<int>(0, 0, 1, 1), LockFlags::READ, 0));
    ColorRGBA texel;
    EXPECT_FALSE(uncreated->GetTexel(texel, 0, 0));
}

TEST_F(TextureTest, EntryWithoutAFileFails)
{
    auto texture = MakeTexture();
    EXPECT_FALSE(texture->CreateFromNode(Element(L"TEXTUR2D", {{L"NAME", L"nofile"}}), Engine::TextureLoadParams()).ok);
    EXPECT_FALSE(texture->IsCreated());
}

TEST_F(TextureTest, FillWritesTheRectangleAndCopyNeedsEqualSizes)
{
    auto source = MakeCreated(4, 4);
    ASSERT_TRUE(source->Fill(ColorRGBA(0, 0, 1, 1), RECTANGLE<int>(1, 1, 3, 3), 0));
    auto target = MakeCreated(4, 4);
    EXPECT_FALSE(target->CopyColorFrom(RECTANGLE<int>(0, 0, 4, 4), RECTANGLE<int>(0, 0, 2, 2), 0, source));
    // The first rectangle is the source and the second the target: texel (1, 1) here comes from
    // (2, 2) of the filled area. Rectangles of different size are refused, as the copy does not
    // scale.
    ASSERT_TRUE(target->CopyColorFrom(RECTANGLE<int>(1, 1, 3, 3), RECTANGLE<int>(0, 0, 2, 2), 0, source));
    ColorRGBA texel;
    ASSERT_TRUE(target->GetTexel(texel, 1, 1));
    EXPECT_EQ(texel, ColorRGBA(0, 0, 1, 1));
    ASSERT_TRUE(target->GetTexel(texel, 2, 2));
    EXPECT_EQ(texel, ColorRGBA()) << "outside the copied rectangle";
}
