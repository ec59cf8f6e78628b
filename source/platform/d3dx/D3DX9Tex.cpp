/*
 * Thin wrappers that check their arguments and hand the work to the device or to the texture
 * behind a surface. Refused calls return D3DERR_INVALIDCALL before anything is created or written.
 */
#include "platform/d3dx/D3DX9Tex.h"

#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture)
{
    if (!device || !texture)
        return D3DERR_INVALIDCALL;
    return device->CreateTexture(width, height, levels, usage, format, pool, texture, nullptr);
}

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette, const RECT* destRect,
                                  const void* srcMemory, D3DFORMAT srcFormat, UINT srcPitch,
                                  const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter, D3DCOLOR colorKey)
{
    // These arguments are not passed on below, so values that would ask for more are refused
    // rather than silently ignored.
    if (!destSurface || !destSurface->GetTexture() || destPalette || srcPalette || srcRect ||
        filter != D3DX_FILTER_NONE || colorKey != 0)
        return D3DERR_INVALIDCALL;
    return destSurface->GetTexture()->LoadFromMemory(destSurface->GetLevel(), destRect, srcMemory, srcFormat, srcPitch);
}
