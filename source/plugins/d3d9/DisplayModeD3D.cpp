/*
 * Translates display formats and modes between the engine and Direct3D 9. One table is indexed by
 * the engine's value, the other is searched by the Direct3D value, and the two must be changed
 * together. ToD3DFormat and ToDisplayFormat throw where a table has no answer, and the list and
 * mode conversions pass that error on to their caller. A mode built from an adapter record carries
 * that record along, so converting it back skips the tables.
 */
#include "plugins/d3d9/DisplayModeD3D.h"

#include "engine/engine/core/Error.h"

#include <array>
#include <utility>

namespace D3D9
{
    namespace
    {
        using Engine::DisplayFormat;

        // Indexed by the display format's value, 0 to 14; DEFAULT (15) has no Direct3D format.
        constexpr std::array<D3DFORMAT, 15> kD3DFormats = {
            D3DFMT_A32B32G32R32F, // ARGB32_D
            D3DFMT_A8R8G8B8,      // ARGB8_U
            D3DFMT_A8R8G8B8,      // BGRA8_U
            D3DFMT_X8R8G8B8,      // XRGB8_U
            D3DFMT_R5G6B5,        // R5G6B5_U
            D3DFMT_X1R5G5B5,      // X1RGB5_U
            D3DFMT_R16F,          // R16_F
            D3DFMT_R32F,          // R32_D
            D3DFMT_G16R16F,       // RG16_F
            D3DFMT_D24S8,         // D24S8_U
            D3DFMT_A4R4G4B4,      // ARGB4_U
            D3DFMT_A8R3G3B2,      // A8RG3B2_U
            D3DFMT_A8L8,          // AL8_U
            D3DFMT_A8,            // A8_U
            D3DFMT_UNKNOWN,       // UNKNOWN
        };

        // Direct3D's format values are not consecutive, so this direction is a list of pairs to
        // search. Each Direct3D format has one row: a second A8R8G8B8 row for BGRA8_U would never
        // be reached, because the search stops at the first match.
        constexpr std::pair<D3DFORMAT, DisplayFormat::Enumeration> kDisplayFormats[] = {
            {D3DFMT_A32B32G32R32F, DisplayFormat::ARGB32_D},
            {D3DFMT_A8R8G8B8, DisplayFormat::ARGB8_U},
            {D3DFMT_X8R8G8B8, DisplayFormat::XRGB8_U},
            {D3DFMT_R5G6B5, DisplayFormat::R5G6B5_U},
            {D3DFMT_X1R5G5B5, DisplayFormat::X1RGB5_U},
            {D3DFMT_R16F, DisplayFormat::R16_F},
            {D3DFMT_R32F, DisplayFormat::R32_D},
            {D3DFMT_G16R16F, DisplayFormat::RG16_F},
            {D3DFMT_D24S8, DisplayFormat::D24S8_U},
            {D3DFMT_A4R4G4B4, DisplayFormat::ARGB4_U},
            {D3DFMT_A8R3G3B2, DisplayFormat::A8RG3B2_U},
            {D3DFMT_A8L8, DisplayFormat::AL8_U},
            {D3DFMT_A8, DisplayFormat::A8_U},
            {D3DFMT_UNKNOWN, DisplayFormat::UNKNOWN},
        };

        // The result points into the constant table, so it stays valid for the whole run; null
        // means that no row has the format.
        const DisplayFormat::Enumeration* findDisplayFormat(D3DFORMAT format)
        {
            // Bound by reference on purpose: the address returned below must be the table's own
            // element, not that of a copy that dies with the loop.
            for (const auto& [d3dFormat, displayFormat] : kDisplayFormats)
            {
                if (d3dFormat == format)
                    return &displayFormat;
            }
            return nullptr;
        }
    }

    D3DFORMAT ToD3DFormat(Engine::DisplayFormat::Enumeration format)
    {
        // The unsigned cast lets one comparison cover both ends, since a negative value turns into
        // a huge index. UNKNOWN (14) still converts, DEFAULT (15) throws.
        const auto index = static_cast<size_t>(format);
        if (index >= kD3DFormats.size())
            throw Engine::error(L"Incompatible DisplayFormat::Enumeration!");
        return kD3DFormats[index];
    }

    Engine::DisplayFormat::Enumeration ToDisplayFormat(D3DFORMAT format)
    {
        const auto* const found = findDisplayFormat(format);
        if (!found)
            throw Engine::error(L"Incompatible D3DFORMAT!");
        return *found;
    }

    // D3DFMT_UNKNOWN has a row of its own, so it counts as known here.
    bool IsKnownD3DFormat(D3DFORMAT format)
    {
        return findDisplayFormat(format) != nullptr;
    }

    std::vector<D3DFORMAT> ToD3DFormats(const std::vector<Engine::DisplayFormat::Enumeration>& formats)
    {
        std::vector<D3DFORMAT> converted;
        // One format without a counterpart throws out of the loop, so the caller gets the complete
        // list or none.
        converted.reserve(formats.size());
        for (const auto format : formats)
            converted.push_back(ToD3DFormat(format));
        return converted;
    }

    // The base is initialized first, so an unlisted format throws before the record is stored.
    DisplayModeD3D::DisplayModeD3D(const D3DDISPLAYMODE& native)
        : DisplayMode(static_cast<int32_t>(native.Width), static_cast<int32_t>(native.Height),
                      ToDisplayFormat(native.Format), static_cast<double>(native.RefreshRate)),
          native(native)
    {
    }

    D3DDISPLAYMODE ToD3DDisplayMode(const Engine::DisplayMode& mode)
    {
        // The pointer form of dynamic_cast gives null for other modes instead of throwing. For a
        // match, the engine-side fields are not looked at.
        if (const auto* const d3dMode = dynamic_cast<const DisplayModeD3D*>(&mode))
            return d3dMode->GetNative();
        // The values follow D3DDISPLAYMODE's member order, with the refresh rate before the
        // format. A rate of 59.94 goes out as 59.
        return D3DDISPLAYMODE{static_cast<UINT>(mode.width), static_cast<UINT>(mode.height),
                              static_cast<UINT>(mode.refreshRate), ToD3DFormat(mode.format)};
    }
}
