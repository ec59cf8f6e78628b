/*
 * Checks an atlas that packs parts into one page texture, rebuilds that page in another size when
 * parts come or go, and tells listeners by a signal. The fixture supplies a fake renderer and a
 * manager whose textures live in memory, so texels can be read back without a device. Tests build
 * an atlas through Make, add and remove parts, and compare page size, rectangles, texels and the
 * number of rebuilds. They watch pages through weak pointers, which shows when an old page has
 * really been released.
 */
#include "engine/render/texture/SharedTexture.h"

#include "engine/render/texture/Texture2D.h"

#include "support/FakeRenderer.h"
#include "support/MemoryTextures.h"
#include "support/XMLElement.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Engine::SharedTexture;
using Size = SharedTexture::Size;

namespace
{
    // Receives the atlas's rebuilt signal. The has_slots base drops the connection when the
    // counter is destroyed.
    class RebuildCounter : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t OnRebuilt()
        {
            ++rebuilds;
            return 0;
        }
        int rebuilds = 0;
    };

    // A texture whose pixel storage can never be made.
    class StoragelessTexture : public Fakes::MemoryTexture2D
    {
    public:
        using MemoryTexture2D::MemoryTexture2D;

    protected:
        // The texture object exists by the time this fails, so the atlas is left holding a page
        // without pixels and has to give it back.
        bool createFromUserEingabeImpl() override { return false; }
    };

    class StoragelessManager : public Engine::RegistryTextureManager
    {
    public:
        using RegistryTextureManager::RegistryTextureManager;
        std::shared_ptr<Engine::Texture2D> newTexture2DImpl() override
        {
            return std::make_shared<StoragelessTexture>(renderer);
        }
    };

    class SharedTextureTest : public ::testing::Test
    {
    protected:
        // Adding the first size again does no harm, since a size already listed is not stored
        // twice. The counter is connected after the rebuild done here, so tests start from zero
        // rebuilds.
        std::unique_ptr<SharedTexture> Make(const std::vector<Size>& sizes, int32_t spacing = 0)
        {
            auto atlas = std::make_unique<SharedTexture>(&textures, sizes.front(), Engine::DisplayFormat::ARGB8_U,
                                                         spacing, false, Engine::ColorRGBA());
            for (const Size& size : sizes)
                atlas->AddSize(size);
            // The first page took the first size; from here on the smallest one serves.
            atlas->Rebuild(0);
            atlas->rebuiltSignal.connect(&counter, &RebuildCounter::OnRebuilt);
            return atlas;
        }

        // An atlas without a page gives 0 x 0 instead of a null access.
        static Size PageSize(const SharedTexture& atlas)
        {
            const auto page = atlas.GetTexture().lock();
            if (!page)
                return {0, 0};
            return {static_cast<uint32_t>(page->GetImageWidth()), static_cast<uint32_t>(page->GetImageHeight())};
        }

        // The order is left, right, top, bottom: {0, 16, 0, 48} is 16 wide and 48 high. Right and
        // bottom are exclusive.
        struct Rect
        {
            uint32_t left, right, top, bottom;
            bool operator==(const Rect&) const = default;
        };

        static Rect RectOf(const Engine::SharedTexturePart& part)
        {
            return {part.rect.left, part.rect.right, part.rect.top, part.rect.bottom};
        }

        // Each member is handed to the next one, so this order matters: destruction runs backwards
        // and the manager goes before the renderer it points to.
        Engine::DisplayBaseParams params;
        Fakes::Renderer renderer{&params};
        Fakes::MemoryTextureManager textures{&renderer};
        RebuildCounter counter;
    };
}

TEST_F(SharedTextureTest, ChoosesTheAttemptsSizeAmongThoseStrictlyLargerThanThePartsArea)
{
    // Given out of order on purpose: the atlas must sort them by area, 65,536, then 131,072, then
    // 262,144.
    const std::vector<Size> sizes{{512, 512}, {256, 256}, {512, 256}};
    struct Case
    {
        Size part;
        // Counts only among the sizes that are large enough. For 240 x 250 all three qualify, so
        // attempt 1 means 512 x 256 and attempt 3 is past the end.
        int32_t attempt;
        bool rebuilt;
        Size page;
    } const cases[] = {
        {{240, 250}, 0, true, {256, 256}}, // 60,000 texels
        {{256, 256}, 0, true, {512, 256}}, // exactly 65,536: an equal area does not count
        {{240, 250}, 1, true, {512, 256}},  {{240, 250}, 2, true, {512, 512}},
        {{240, 250}, 3, false, {256, 256}}, // no fourth size: everything stays
        {{512, 512}, 0, false, {256, 256}}, // the part itself does not fit anywhere
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.part.first << " x " << c.part.second << " attempt " << c.attempt);
        const auto atlas = Make(sizes);
        EXPECT_EQ(atlas->GetSizes(), (std::vector<Size>{{256, 256}, {512, 256}, {512, 512}}));
        const auto part = atlas->AddPart(c.part);
        // Only 512 x 512 gets in here. 256 x 256 equals 65,536, so it is accepted and then moved
        // to a larger page by the rebuild.
        if (c.part.first * c.part.second > 65536)
        {
            EXPECT_FALSE(part) << "a part no size can take is refused";
            EXPECT_EQ(atlas->GetPartCount(), 0u);
            continue;
        }
        ASSERT_TRUE(part);
        EXPECT_EQ(atlas->Rebuild(c.attempt), c.rebuilt);
        EXPECT_EQ(PageSize(*atlas), c.page);
        // Must hold after a refused rebuild too: the part goes on pointing at the page that
        // stayed.
        EXPECT_EQ(part->texture.lock(), atlas->GetTexture().lock());
    }
}

TEST_F(SharedTextureTest, LoadReadsTheKeysAndSizesAccumulate)
{
    Engine::XML::Node node = TestSupport::Element(
        L"ATLAS", {{L"SPACING", L"2"}, {L"CLEAR", L"1"}, {L"CLEAR_COLOR", L"FF0000FF"}, {L"FORMAT", L"A8_U"}});
    // A single number stands for a square, so the first and third entries are the same size and
    // only two remain. Both have 16,384 texels, 128 x 128 and 256 x 64, which makes this a test of
    // ties as well.
    Engine::XML::Node& list = node.AddChild(Engine::XML::Node(L"SIZES"));
    list.AddProperty(Engine::XML::Property(L"128"));
    list.AddProperty(Engine::XML::Property(L"256 64"));
    list.AddProperty(Engine::XML::Property(L"128 128"));

    SharedTexture atlas(&textures, node);
    EXPECT_EQ(atlas.GetSizes(), (std::vector<Size>{{128, 128}, {256, 64}})) << "equal areas keep their order";
    EXPECT_EQ(atlas.GetSpacing(), 2);
    EXPECT_TRUE(atlas.IsClear());
    EXPECT_EQ(atlas.GetFormat(), Engine::DisplayFormat::A8_U);
    EXPECT_EQ(PageSize(atlas), (Size{128, 128}));

    // Loading the same node again must not list its sizes twice.
    atlas.Load(node);
    EXPECT_EQ(atlas.GetSizes().size(), 2u);
}

TEST_F(SharedTextureTest, PlacesPartsWithTheirSpacingInTheFreeLeaves)
{
    struct Case
    {
        int32_t spacing;
        // The first part takes the top left corner. Without spacing, the strip to its right is 64
        // - 16 = 48 wide, exactly the width of the second part.
        Rect first;
        Rect second;
    } const cases[] = {
        {0, {0, 16, 0, 48}, {16, 64, 0, 16}},
        {1, {0, 16, 0, 48}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spacing);
        const auto atlas = Make({{64, 64}, {128, 128}}, c.spacing);
        const auto first = atlas->AddPart({16, 48});
        ASSERT_TRUE(first);
        EXPECT_EQ(RectOf(*first), c.first);
        if (c.spacing == 0)
        {
            const auto second = atlas->AddPart({48, 16});
            ASSERT_TRUE(second);
            EXPECT_EQ(RectOf(*second), c.second);
            EXPECT_EQ(counter.rebuilds, 0) << "parts that fit emit nothing";
            EXPECT_EQ(RectOf(*first), c.first);
        }
        else
        {
            // 49 wide with the gap, the right strip of 47 is too narrow: the page is rebuilt.
            const auto second = atlas->AddPart({48, 16});
            ASSERT_TRUE(second);
            // The counter is shared by both rows of the table. The row without spacing left it at
            // 0, so this one rebuild belongs to the gap.
            EXPECT_EQ(counter.rebuilds, 1);
            EXPECT_EQ(PageSize(*atlas), (Size{128, 128}));
        }
    }
}

TEST_F(SharedTextureTest, RebuildKeepsEveryPartsTexelsAndReleasesTheOldPage)
{
    // Three parts of 16 x 16 use 768 of the 1,024 texels in 32 x 32. The 32 x 16 part added later
    // needs 512 where 256 are left, which forces the page to 64 x 32.
    const auto atlas = Make({{32, 32}, {64, 32}});
    const Engine::ColorRGBA colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    std::vector<std::shared_ptr<Engine::SharedTexturePart>> parts;
    for (const Engine::ColorRGBA& colour : colours)
    {
        parts.push_back(atlas->AddPart({16, 16}));
        const auto& part = *parts.back();
        ASSERT_TRUE(part.texture.lock()->Fill(
            colour, Engine::RECTANGLE<int>(part.rect.left, part.rect.top, part.rect.right, part.rect.bottom), 0));
    }
    // Held weakly so that the test itself does not keep the old page alive.
    const std::weak_ptr<Engine::Texture2D> oldPage = atlas->GetTexture();
    ASSERT_EQ(counter.rebuilds, 0);

    const auto fifth = atlas->AddPart({32, 16});
    ASSERT_TRUE(fifth);
    EXPECT_EQ(counter.rebuilds, 1);
    EXPECT_TRUE(oldPage.expired()) << "the old page went back to the texture manager";
    const auto page = atlas->GetTexture().lock();
    ASSERT_TRUE(page);
    EXPECT_EQ(PageSize(*atlas), (Size{64, 32}));
    for (size_t i = 0; i < parts.size(); ++i)
    {
        ASSERT_EQ(parts[i]->texture.lock(), page);
        Engine::ColorRGBA texel;
        // Reads the first and the last texel of each part, as right and bottom are exclusive. A
        // copy shifted by one texel would show at one of the two corners.
        for (const auto& [x, y] : {std::pair{parts[i]->rect.left, parts[i]->rect.top},
                                   std::pair{parts[i]->rect.right - 1, parts[i]->rect.bottom - 1}})
        {
            ASSERT_TRUE(page->GetTexel(texel, static_cast<int32_t>(x), static_cast<int32_t>(y)));
            EXPECT_EQ(texel.ToARGB(), colours[i].ToARGB()) << i;
        }
    }

    atlas->RemovePart(fifth);
    atlas->RemovePart(parts[0]);
    atlas->RemovePart(parts[1]);
    atlas->RemovePart(parts[2]);
    EXPECT_EQ(PageSize(*atlas), (Size{32, 32})) << "no part left: the smallest size";
    // One rebuild for the added part and one for each of the four removals.
    EXPECT_EQ(counter.rebuilds, 5);
    atlas->RemovePart(parts[2]);
    EXPECT_EQ(counter.rebuilds, 5) << "a part that is not in the atlas changes nothing";
}

TEST_F(SharedTextureTest, APageWithoutStorageDoesNotStayWithTheTextureManager)
{
    StoragelessManager storageless(&renderer);
    SharedTexture atlas(&storageless, {64, 64}, Engine::DisplayFormat::ARGB8_U, 0, false, Engine::ColorRGBA());
    EXPECT_TRUE(atlas.GetTexture().expired());
    // The constructor has already tried to make its page here; a count of 0 shows that the failed
    // texture was handed back.
    EXPECT_EQ(storageless.GetCreatedCount(), 0u);
    const auto part = atlas.AddPart({8, 8});
    ASSERT_TRUE(part) << "without a page the part waits, unplaced";
    EXPECT_TRUE(part->texture.expired());
}

TEST_F(SharedTextureTest, DestructionReleasesThePage)
{
    auto atlas = Make({{16, 16}});
    const std::weak_ptr<Engine::Texture2D> page = atlas->GetTexture();
    ASSERT_FALSE(page.expired());
    // Make has built a page in the constructor and asked for a rebuild since, yet only one texture
    // may be registered.
    EXPECT_EQ(textures.GetCreatedCount(), 1u);
    atlas.reset();
    EXPECT_TRUE(page.expired());
    EXPECT_EQ(textures.GetCreatedCount(), 0u);
}
