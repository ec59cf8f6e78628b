#pragma once

#include "engine/engine/core/Object.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace Engine
{
    // One rectangle of a packer's tree. A leaf is free space; a node with children is taken by
    // the rectangle it was shrunk to, and its children hold the rest of its former area.
    template <typename T>
    struct BinPackerNode
    {
        std::shared_ptr<BinPackerNode<T>> first;
        std::shared_ptr<BinPackerNode<T>> second;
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
    };

    // Packs rectangles into one area by splitting free space in two after each placement. Space
    // is never given back: a page that lost parts is repacked from scratch by its owner.
    template <typename T>
    class BinPacker : public IComponent
    {
    public:
        using Node = BinPackerNode<T>;

        BinPacker(const T& left, const T& top, const T& right, const T& bottom, Object* owner)
            : IComponent(owner), root(Leaf(left, top, right, bottom))
        {
        }

        // Copies share the tree, so a page and its clone never hand out the same space twice.
        BinPacker* Clone(Object* newOwner) const override
        {
            BinPacker* copy = new BinPacker(*this);
            copy->owner = newOwner;
            return copy;
        }

        // Reserves width x height; result is the node now holding the request, or empty.
        void Insert(std::shared_ptr<Node>& result, const T& width, const T& height)
        {
            result = Place(root, width, height);
        }

        const std::shared_ptr<Node>& Root() const { return root; }

    private:
        static std::shared_ptr<Node> Leaf(T left, T top, T right, T bottom)
        {
            auto leaf = std::make_shared<Node>();
            leaf->left = left;
            leaf->top = top;
            leaf->right = right;
            leaf->bottom = bottom;
            leaf->freeWidth = right - left;
            leaf->freeHeight = bottom - top;
            leaf->freeSide = std::min(leaf->freeWidth, leaf->freeHeight);
            return leaf;
        }

        static void TakeFreeFromChildren(Node& node)
        {
            node.freeWidth = 0;
            node.freeHeight = 0;
            node.freeSide = 0;
            for (const Node* child : {node.first.get(), node.second.get()})
            {
                if (!child)
                    continue;
                node.freeWidth = std::max(node.freeWidth, child->freeWidth);
                node.freeHeight = std::max(node.freeHeight, child->freeHeight);
                node.freeSide = std::max(node.freeSide, child->freeSide);
            }
        }

        // First fit, the first child before the second; the free extents on the way down are
        // brought up to date on the way back.
        static std::shared_ptr<Node> Place(const std::shared_ptr<Node>& node, T width, T height)
        {
            if (width > node->freeWidth || height > node->freeHeight || std::min(width, height) > node->freeSide)
                return nullptr;
            if (node->first || node->second)
            {
                std::shared_ptr<Node> placed = node->first ? Place(node->first, width, height) : nullptr;
                if (!placed && node->second)
                    placed = Place(node->second, width, height);
                if (placed)
                    TakeFreeFromChildren(*node);
                return placed;
            }
            const T freeWidth = node->right - node->left;
            const T freeHeight = node->bottom - node->top;
            const T dw = freeWidth - width;
            const T dh = freeHeight - height;
            if (dw >= dh)
            {
                node->first = Leaf(node->left, node->top + height, node->left + width, node->bottom);
                node->second = Leaf(node->left + width, node->top, node->right, node->bottom);
            }
            else
            {
                node->first = Leaf(node->left + width, node->top, node->right, node->top + height);
                node->second = Leaf(node->left, node->top + height, node->right, node->bottom);
            }
            node->right = node->left + width;
            node->bottom = node->top + height;
            TakeFreeFromChildren(*node);
            return node;
        }

        std::shared_ptr<Node> root;
    };
}
