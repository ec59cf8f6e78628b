#pragma once

#include "engine/gui/window/GUIWindow.h"

#include <array>
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace Engine
{
    // A window's subwindows as they stood when taken, for a walk whose steps may change the tree
    // (a slot that adds or removes windows): every child stays alive until the walk is over. The
    // update, the invalidation and the drawing walk the tree every frame, so the usual handful of
    // children is copied onto the stack under one hold of the subwindow lock, and a window without
    // children takes no lock at all.
    class SubWindowSnapshot
    {
    public:
        explicit SubWindowSnapshot(const GUIWindow& window);
        SubWindowSnapshot(const SubWindowSnapshot&) = delete;
        SubWindowSnapshot& operator=(const SubWindowSnapshot&) = delete;

        auto begin() const { return children.begin(); }
        auto end() const { return children.end(); }

    private:
        using Child = std::shared_ptr<GUIWindow>;
        static constexpr size_t kOnStack = 12;

        alignas(Child) std::array<std::byte, kOnStack * sizeof(Child)> storage;
        std::pmr::monotonic_buffer_resource arena;
        std::pmr::vector<Child> children;
    };
}
