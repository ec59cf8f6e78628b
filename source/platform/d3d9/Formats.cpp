/*
 * Answers from one constant table whether a format can serve as a texture or as a back buffer;
 * both queries share one linear search, so an unlisted format is refused by both.
 */
#include "platform/d3d9/Formats.h"

#include <algorithm>
#include <iterator>

namespace Platform
{
    namespace
    {
        struct FormatUse
        {
            D3DFORMAT format;
            // Being listed already makes a format a texture format; this flag only adds
            // back-buffer use.
            bool backBuffer;
        };

        // Every one of them can be read in the vertex stage too: OpenGL 3.3 samples any texture there.
        constexpr FormatUse kFormatUses[] = {
            {D3DFMT_A8R8G8B8, true},       {D3DFMT_X8R8G8B8, true},  {D3DFMT_R5G6B5, true},   {D3DFMT_X1R5G5B5, true},
            {D3DFMT_A1R5G5B5, true},       {D3DFMT_A4R4G4B4, false}, {D3DFMT_A8, false},      {D3DFMT_A8R3G3B2, false},
            {D3DFMT_A8L8, false},          {D3DFMT_R16F, false},     {D3DFMT_G16R16F, false}, {D3DFMT_R32F, false},
            {D3DFMT_A32B32G32R32F, false},
        };

        const FormatUse* formatsFind(D3DFORMAT format)
        {
            const auto found = std::find_if(std::begin(kFormatUses), std::end(kFormatUses),
                                            [format](const FormatUse& use) { return use.format == format; });
            // The end pointer must not be dereferenced, so a miss becomes null.
            return found == std::end(kFormatUses) ? nullptr : found;
        }
    }

    bool IsTextureFormat(D3DFORMAT format)
    {
        return formatsFind(format) != nullptr;
    }

    bool IsBackBufferFormat(D3DFORMAT format)
    {
        const FormatUse* const use = formatsFind(format);
        // The null test comes first: D3DFMT_A8 is found but its flag is false, while an unlisted
        // format has no flag to read.
        return use != nullptr && use->backBuffer;
    }
}
