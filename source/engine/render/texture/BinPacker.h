#pragma once

#include "engine/engine/core/Object.h"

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
    };

    // Packs rectangles into one area by splitting free space in two after each placement. Space
    // is never given back: a page that lost parts is repacked from scratch by its owner.
    template <typename T>
    class BinPacker : public IComponent
    {
    public:
        using Node = BinPackerNode<T>;

        BinPacker(const T& left, const T& top, const T& right, const T& bottom, Object* owner)
            : IComponent(owner), root(std::make_shared<Node>())
        {
            root->left = left;
            root->top = top;
            root->right = right;
            root->bottom = bottom;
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
        static std::shared_ptr<Node> Place(const std::shared_ptr<Node>& node, T width, T height)
        {
            if (node->first || node->second)
            {
                if (node->first)
                    if (auto placed = Place(node->first, width, height))
                        return placed;
                return node->second ? Place(node->second, width, height) : nullptr;
            }
            const T freeWidth = node->right - node->left;
            const T freeHeight = node->bottom - node->top;
            if (width > freeWidth || height > freeHeight)
                return nullptr;

            auto first = std::make_shared<Node>();
            auto second = std::make_shared<Node>();
            const T dw = freeWidth - width;
            const T dh = freeHeight - height;
            if (dw >= dh)
            {
                *first = Node{nullptr, nullptr, node->left, node->top + height, node->left + width, node->bottom};
                *second = Node{nullptr, nullptr, node->left + width, node->top, node->right, node->bottom};
            }
            else
            {
                *first = Node{nullptr, nullptr, node->left + width, node->top, node->right, node->top + height};
                *second = Node{nullptr, nullptr, node->left, node->top + height, node->right, node->bottom};
            }
            node->first = std::move(first);
            node->second = std::move(second);
            node->right = node->left + width;
            node->bottom = node->top + height;
            return node;
        }

        std::shared_ptr<Node> root;
    };
}
