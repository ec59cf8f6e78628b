#include "engine/render/texture/BinPacker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using Packer = Engine::BinPacker<uint32_t>;

namespace
{
    struct Placed
    {
        uint32_t left, top, right, bottom;
        bool operator==(const Placed&) const = default;
    };

    Placed Place(Packer& packer, uint32_t w, uint32_t h)
    {
        const Packer::Node* node = packer.Insert(w, h);
        if (!node)
            return {~0u, ~0u, ~0u, ~0u};
        return {node->left, node->top, node->right, node->bottom};
    }
}

TEST(BinPacker, SplitsAlongTheLargerLeftoverAndFillsFirstChildFirst)
{
    Packer packer(0, 0, 64, 64, nullptr);
    // 16 x 48 leaves 48 to the right and 16 below: the right strip is the full-height second child.
    EXPECT_EQ(Place(packer, 16, 48), (Placed{0, 0, 16, 48}));
    // The strip below (16 x 16) is tried first and is too narrow; the right strip takes it.
    EXPECT_EQ(Place(packer, 48, 16), (Placed{16, 0, 64, 16}));
    EXPECT_EQ(Place(packer, 16, 16), (Placed{0, 48, 16, 64}));
    EXPECT_EQ(Place(packer, 48, 48), (Placed{16, 16, 64, 64}));
    EXPECT_EQ(Place(packer, 1, 1).left, ~0u) << "the area is full";
}

TEST(BinPacker, RefusesWhatDoesNotFitAndClonesShareTheTree)
{
    Packer packer(0, 0, 32, 16, nullptr);
    EXPECT_EQ(Place(packer, 33, 1).left, ~0u);
    EXPECT_EQ(Place(packer, 1, 17).left, ~0u);
    // Taller than wide leftover: the strip to the right is bounded by the placed height.
    EXPECT_EQ(Place(packer, 30, 4), (Placed{0, 0, 30, 4}));

    std::unique_ptr<Packer> copy(packer.Clone(nullptr));
    EXPECT_EQ(Place(*copy, 32, 12), (Placed{0, 4, 32, 16}));
    EXPECT_EQ(Place(packer, 32, 12).left, ~0u) << "the clone's placement is visible to the original";
}

namespace
{
    // The plain first-fit walk over every node, as the packer places without its free extents.
    struct WalkNode
    {
        std::unique_ptr<WalkNode> first, second;
        uint32_t left, top, right, bottom;
    };

    WalkNode* Walk(WalkNode& node, uint32_t w, uint32_t h)
    {
        if (node.first)
        {
            if (WalkNode* placed = Walk(*node.first, w, h))
                return placed;
            return Walk(*node.second, w, h);
        }
        const uint32_t freeW = node.right - node.left;
        const uint32_t freeH = node.bottom - node.top;
        if (w > freeW || h > freeH)
            return nullptr;
        if (freeW - w >= freeH - h)
        {
            node.first.reset(new WalkNode{nullptr, nullptr, node.left, node.top + h, node.left + w, node.bottom});
            node.second.reset(new WalkNode{nullptr, nullptr, node.left + w, node.top, node.right, node.bottom});
        }
        else
        {
            node.first.reset(new WalkNode{nullptr, nullptr, node.left + w, node.top, node.right, node.top + h});
            node.second.reset(new WalkNode{nullptr, nullptr, node.left, node.top + h, node.right, node.bottom});
        }
        node.right = node.left + w;
        node.bottom = node.top + h;
        return &node;
    }

    // The widest and the tallest free leaf of a subtree and the largest shorter side of one,
    // found by visiting all of it.
    struct Largest
    {
        uint32_t width, height, side;
    };

    Largest LargestFree(const Packer& packer, const Packer::Node& node)
    {
        if (!packer.First(node))
            return {node.right - node.left, node.bottom - node.top,
                    std::min(node.right - node.left, node.bottom - node.top)};
        const Largest a = LargestFree(packer, *packer.First(node));
        const Largest b = LargestFree(packer, *packer.Second(node));
        return {std::max(a.width, b.width), std::max(a.height, b.height), std::max(a.side, b.side)};
    }
}

TEST(BinPacker, SkipsFullSubtreesAndPlacesExactlyAsTheWalkOverEveryNode)
{
    // Glyph-like requests (small, mixed, some too large) until the page is full, several seeds.
    for (uint32_t seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE(seed);
        Packer packer(0, 0, 256, 256, nullptr);
        WalkNode walk{nullptr, nullptr, 0, 0, 256, 256};
        uint32_t state = seed * 2654435761u;
        const auto next = [&state](uint32_t range) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % range;
        };
        int refused = 0;
        for (int i = 0; i < 3000; ++i)
        {
            const uint32_t w = next(i % 97 == 0 ? 300 : 30);
            const uint32_t h = next(i % 89 == 0 ? 300 : 30);
            const WalkNode* expected = Walk(walk, w, h);
            const Placed got = Place(packer, w, h);
            if (!expected)
            {
                ++refused;
                EXPECT_EQ(got.left, ~0u) << "request " << i << ": " << w << " x " << h;
                continue;
            }
            ASSERT_EQ(got, (Placed{expected->left, expected->top, expected->right, expected->bottom}))
                << "request " << i;
        }
        EXPECT_GT(refused, 100) << "the page filled up";
        const Largest largest = LargestFree(packer, packer.Root());
        EXPECT_EQ(packer.Root().freeWidth, largest.width);
        EXPECT_EQ(packer.Root().freeHeight, largest.height);
        EXPECT_EQ(packer.Root().freeSide, largest.side);
    }
}
