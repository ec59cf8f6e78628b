#pragma once

#include "platform/d3d9/D3D9Types.h"

class IDirect3DDevice9;
class IDirect3DSurface9;
class IDirect3DTexture9;
struct PALETTEENTRY;
struct RECT;

// Stand-in for the D3DX texture helpers on the Direct3D 9 stand-in.

// A texture of the given size (taken as it is, no rounding to powers of two), levels (0: the
// whole chain down to 1 x 1), usage, format and pool.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture);

constexpr DWORD D3DX_FILTER_NONE = 1;

// Writes texels of srcFormat from memory (rows srcPitch bytes apart, the top row first) into the
// rectangle of a texture's level (destRect null: the whole level), the whole source at once:
// srcRect null, no palettes, no colour key, D3DX_FILTER_NONE (no scaling). A8R8G8B8 and R8G8B8
// sources go into A8R8G8B8 and X8R8G8B8 levels, any format into its own; a level that keeps no
// copy of its texels takes them straight from the source's memory.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette, const RECT* destRect,
                                  const void* srcMemory, D3DFORMAT srcFormat, UINT srcPitch,
                                  const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter, D3DCOLOR colorKey);
