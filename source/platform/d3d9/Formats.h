#pragma once

#include "platform/d3d9/D3D9Types.h"

namespace Platform
{
    // The colour formats the Direct3D stand-ins know, in one table: what a texture can have, and
    // which of them a back buffer can have as well.
    bool IsTextureFormat(D3DFORMAT format);
    bool IsBackBufferFormat(D3DFORMAT format);
}
