#include "engine/render/texture/BinPacker.h"

#include <gtest/gtest.h>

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
        std::shared_ptr<Packer::Node> node;
        packer.Insert(node, w, h);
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
