#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/RefCounted.h"

#include <cstdint>
#include <vector>

class IDirect3DDevice9;

constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);

constexpr DWORD D3DUSAGE_WRITEONLY = 0x00000008;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x00000200;

enum D3DPRIMITIVETYPE : uint32_t
{
    D3DPT_TRIANGLELIST = 4,
};

enum D3DDECLTYPE : uint8_t
{
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_UNUSED = 17,
};

enum D3DDECLUSAGE : uint8_t
{
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_COLOR = 10,
};

constexpr uint8_t D3DDECLMETHOD_DEFAULT = 0;

struct D3DVERTEXELEMENT9
{
    uint16_t Stream;
    uint16_t Offset;
    uint8_t Type;
    uint8_t Method;
    uint8_t Usage;
    uint8_t UsageIndex;
};

#define D3DDECL_END()                                                                                                  \
    {                                                                                                                  \
        0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0                                                                           \
    }

// A vertex buffer on an OpenGL buffer object. Lock maps the range for writing: DISCARD orphans
// the storage (the draws still in flight keep the old one), NOOVERWRITE writes without waiting
// for them.
class IDirect3DVertexBuffer9 : public Platform::RefCounted<IDirect3DVertexBuffer9>
{
public:
    // size 0 with offset 0 locks the whole buffer.
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();

    UINT GetLength() const { return length; }
    uint32_t GetGLName() const { return glName; }

private:
    friend class Platform::RefCounted<IDirect3DVertexBuffer9>;
    friend class IDirect3DDevice9;

    IDirect3DVertexBuffer9(IDirect3DDevice9* device, UINT length, DWORD usage);
    ~IDirect3DVertexBuffer9();

    IDirect3DDevice9* device;
    UINT length;
    uint32_t glName = 0;
    bool locked = false;
};

// The elements of a vertex, up to D3DDECL_END. Holds no OpenGL object, so it outlives a reset.
class IDirect3DVertexDeclaration9 : public Platform::RefCounted<IDirect3DVertexDeclaration9>
{
public:
    const std::vector<D3DVERTEXELEMENT9>& GetElements() const { return elements; }

private:
    friend class Platform::RefCounted<IDirect3DVertexDeclaration9>;
    friend class IDirect3DDevice9;

    explicit IDirect3DVertexDeclaration9(std::vector<D3DVERTEXELEMENT9> elements) : elements(std::move(elements)) {}
    ~IDirect3DVertexDeclaration9() = default;

    std::vector<D3DVERTEXELEMENT9> elements;
};

namespace Platform
{
    // The fixed attribute locations the layer's programs bind their inputs to, by the semantic
    // name the GLSL source gives them (POSITION, COLOR, TEXCOORD0 ... TEXCOORD3); -1 for others.
    int AttributeLocation(uint8_t usage, uint8_t usageIndex);
    constexpr int AttributeCount = 6;
    const char* AttributeName(int location);

    // The next count vertex declarations of the device fail with D3DERR_OUTOFVIDEOMEMORY.
    void FailVertexDeclarations(IDirect3DDevice9* device, int count);
}
