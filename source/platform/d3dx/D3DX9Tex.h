#pragma once

#include "platform/d3d9/D3D9Types.h"

class IDirect3DDevice9;
class IDirect3DTexture9;

// Stand-in for the D3DX texture helpers on the Direct3D 9 stand-in.

// A texture of the given size (taken as it is, no rounding to powers of two), levels (0: the
// whole chain down to 1 x 1), usage, format and pool.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture);
