#pragma once

#include <memory>

namespace Engine
{
    // While a stencil pass is open on a thread, the top-level windows drawn one after the other
    // share the stencil buffer: a later one takes the bits after the earlier ones' (which it never
    // tests), so the buffer is cleared once per pass and again only when the bits run out. Open
    // only where nothing but the windows' own drawing comes between two top-level windows. A pass
    // opened without sharing keeps an enclosing one's windows from following on within it (a
    // window drawn alone, perhaps into another target); either gives the enclosing pass back.
    class StencilPass
    {
    public:
        explicit StencilPass(const bool& shared);
        ~StencilPass();

        StencilPass(const StencilPass&) = delete;
        StencilPass& operator=(const StencilPass&) = delete;

    private:
        struct Saved;
        std::unique_ptr<Saved> saved;
    };
}
