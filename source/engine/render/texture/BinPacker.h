#pragma once

#include "engine/engine/core/Object.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <memory>
#include <utility>

namespace Engine
{
    // One rectangle of a packer's tree. A leaf is free space; a node with children is taken by
    // the rectangle it was shrunk to, and its children hold the rest of its former area.
    template <typename T>
    struct BinPackerNode
    {
        T left = 0;
        T top = 0;
        T right = 0;
        T bottom = 0;
        // The widest and the tallest free leaf below (the node itself for a leaf), not
        // necessarily the same leaf, and the largest shorter side of a free leaf: a request
        // wider or taller than these, or whose shorter side is longer, fits nowhere below, so the
        // search passes the subtree by. The last one passes by the thin strips that full pages
        // are left with, which are wide or tall but never both.
        T freeWidth = 0;
        T freeHeight = 0;
        T freeSide = 0;
        // Where the first child is among the packer's nodes, the second right after it; 0 for a
        // leaf (the root, first of them, is nobody's child).
        uint32_t children = 0;
    };

    // Packs rectangles into one area by splitting free space in two after each placement. Space
    // is never given back: a page that lost parts is repacked from scratch by its owner. The
    // nodes lie side by side in one array: a placement allocates nothing most of the time, and
    // the search walks memory close together.
    template <typename T>
    class BinPacker : public IComponent
    {
    public:
        using Node = BinPackerNode<T>;

        BinPacker(const T& left, const T& top, const T& right, const T& bottom, Object* owner)
            : IComponent(owner), tree(std::make_shared<Tree>())
        {
            tree->nodes.push_back(Leaf(left, top, right, bottom));
        }

        // Copies share the tree, so a page and its clone never hand out the same space twice.
        BinPacker* Clone(Object* newOwner) const override
        {
            BinPacker* copy = new BinPacker(*this);
            copy->owner = newOwner;
            return copy;
        }

        // Reserves width x height: the node now holding the request, or null. It is valid until
        // the next placement into this tree.
        const Node* Insert(const T& width, const T& height)
        {
            if (tree->Refused(width, height))
                return nullptr;
            const uint32_t placed = Place(tree->nodes, 0, width, height);
            if (placed == kNone)
            {
                tree->Refuse(width, height);
                return nullptr;
            }
            return &tree->nodes[placed];
        }

        const Node& Root() const { return tree->nodes.front(); }
        // The children of a node that has them; null for a leaf.
        const Node* First(const Node& node) const { return node.children ? &tree->nodes[node.children] : nullptr; }
        const Node* Second(const Node& node) const { return node.children ? &tree->nodes[node.children + 1] : nullptr; }

    private:
        static constexpr uint32_t kNone = UINT32_MAX;

        struct Tree
        {
            std::vector<Node> nodes;
            // The smallest requests found not to fit, none of them both narrower and lower than
            // another. Space never comes back, so what did not fit never will, nor anything as
            // wide and as tall: a page that is nearly full turns those away without a search,
            // whose free extents rarely rule out a whole page of thin gaps.
            std::vector<std::pair<T, T>> refused;

            bool Refused(T width, T height) const
            {
                for (const auto& [w, h] : refused)
                    if (w <= width && h <= height)
                        return true;
                return false;
            }

            void Refuse(T width, T height)
            {
                constexpr size_t kMostRefused = 32;
                std::erase_if(refused,
                              [&](const auto& known) { return width <= known.first && height <= known.second; });
                if (refused.size() < kMostRefused)
                    refused.emplace_back(width, height);
            }
        };

        static Node Leaf(T left, T top, T right, T bottom)
        {
            Node leaf;
            leaf.left = left;
            leaf.top = top;
            leaf.right = right;
            leaf.bottom = bottom;
            leaf.freeWidth = right - left;
            leaf.freeHeight = bottom - top;
            leaf.freeSide = std::min(leaf.freeWidth, leaf.freeHeight);
            return leaf;
        }

        static void TakeFreeFromChildren(Node& node, const Node& first, const Node& second)
        {
            node.freeWidth = std::max(first.freeWidth, second.freeWidth);
            node.freeHeight = std::max(first.freeHeight, second.freeHeight);
            node.freeSide = std::max(first.freeSide, second.freeSide);
        }

        // First fit, the first child before the second; the free extents on the way down are
        // brought up to date on the way back. Nodes are reached by their place in the array: a
        // split may move them all.
        static uint32_t Place(std::vector<Node>& tree, uint32_t at, T width, T height)
        {
            {
                const Node& node = tree[at];
                if (width > node.freeWidth || height > node.freeHeight || std::min(width, height) > node.freeSide)
                    return kNone;
                if (node.children)
                {
                    // node may move while a child is split.
                    const uint32_t first = node.children;
                    uint32_t placed = Place(tree, first, width, height);
                    if (placed == kNone)
                        placed = Place(tree, first + 1, width, height);
                    if (placed != kNone)
                        TakeFreeFromChildren(tree[at], tree[first], tree[first + 1]);
                    return placed;
                }
            }
            const auto children = static_cast<uint32_t>(tree.size());
            const Node leaf = tree[at];
            const T dw = (leaf.right - leaf.left) - width;
            const T dh = (leaf.bottom - leaf.top) - height;
            if (dw >= dh)
            {
                tree.push_back(Leaf(leaf.left, leaf.top + height, leaf.left + width, leaf.bottom));
                tree.push_back(Leaf(leaf.left + width, leaf.top, leaf.right, leaf.bottom));
            }
            else
            {
                tree.push_back(Leaf(leaf.left + width, leaf.top, leaf.right, leaf.top + height));
                tree.push_back(Leaf(leaf.left, leaf.top + height, leaf.right, leaf.bottom));
            }
            Node& node = tree[at];
            node.children = children;
            node.right = node.left + width;
            node.bottom = node.top + height;
            TakeFreeFromChildren(node, tree[children], tree[children + 1]);
            return at;
        }

        std::shared_ptr<Tree> tree;
    };
}
