#pragma once

#include "engine/gui/window/GUIWindow.h"

#include <array>
#include <cstddef>
#include <memory>

namespace Engine
{
    // A window's subwindows as they stood when taken, for a walk whose steps may change the tree
    // (a slot that adds or removes windows). The update, the invalidation and the drawing walk
    // the tree every frame, so the children are taken as plain pointers, the usual handful on the
    // stack, under one hold of the subwindow lock, and a window without children takes no lock at
    // all. A child removed while a walk of its parent runs stays alive: the parent keeps it
    // parked until its last walk is over. The window walked must outlive the walk, as it must for
    // the walk's own loop; a window that a walk of its parent reached does.
    class SubWindowSnapshot
    {
    public:
        // Most windows of a tree are leaves: their test is made here, without a call.
        explicit SubWindowSnapshot(const GUIWindow& window)
        {
            if (window.subWindowCount.load(std::memory_order_acquire) != 0)
                take(window);
        }
        ~SubWindowSnapshot()
        {
            if (window)
                finish();
        }
        SubWindowSnapshot(const SubWindowSnapshot&) = delete;
        SubWindowSnapshot& operator=(const SubWindowSnapshot&) = delete;

        GUIWindow* const* begin() const { return children; }
        GUIWindow* const* end() const { return children + count; }

        // Asks for the lines an invalidation reads of a window before the walk reaches it: a tree
        // is larger than the caches, and every window's flags would otherwise be a miss in turn.
        static void PrefetchFlags(const GUIWindow& window)
        {
            __builtin_prefetch(&window.current.shape.quadDirty);
            __builtin_prefetch(&window.current.options.colorFlag);
            __builtin_prefetch(&window.subWindowCount);
        }

        // The same for the update, which reads more of a window at rest.
        static void PrefetchUpdate(const GUIWindow& window)
        {
            PrefetchFlags(window);
            __builtin_prefetch(&window.ffd);
            __builtin_prefetch(&window.drawState.markBlendTime);
            __builtin_prefetch(&window.sleepTimer);
            __builtin_prefetch(&window.delayedRequests);
            __builtin_prefetch(&window.visibleSoundName);
        }

    private:
        static constexpr size_t kOnStack = 12;

        void take(const GUIWindow& window);
        void finish();

        std::array<GUIWindow*, kOnStack> onStack;
        // Null when the window had no children: no walk was counted.
        const GUIWindow* window = nullptr;
        GUIWindow** children = onStack.data();
        size_t count = 0;
        std::unique_ptr<GUIWindow*[]> onHeap;
    };
}
