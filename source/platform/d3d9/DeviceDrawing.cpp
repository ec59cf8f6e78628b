/*
 * Implements the vertex side of the Direct3D 9 device on OpenGL: vertex buffers, vertex
 * declarations and the draw call. A buffer is created, filled between Lock and Unlock and bound as
 * the stream, a declaration is checked once when it is made, and DrawPrimitive joins the two into
 * OpenGL vertex attributes. AttributeLocation gives both the check and the draw their fixed
 * attribute numbers. A table guarded by a mutex can make a device's next declarations fail on
 * purpose.
 */
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"

#include <epoxy/gl.h>

#include <map>
#include <mutex>

namespace
{
    // Guards the table of planned failures; both functions that touch the table hold it for their
    // whole run.
    std::mutex liveLock;

    // Callers must hold liveLock. The map is made on first use, so it doesn't depend on the order
    // in which static objects are built.
    std::map<const IDirect3DDevice9*, int>& failingDeclarations()
    {
        static std::map<const IDirect3DDevice9*, int> failing;
        return failing;
    }

    // Consumes one planned failure of the device, if any.
    bool declarationFails(const IDirect3DDevice9* device)
    {
        std::lock_guard<std::mutex> guard(liveLock);
        const auto found = failingDeclarations().find(device);
        if (found == failingDeclarations().end())
            return false;
        // Stored counts stay above zero because the entry goes with its last failure. After a plan
        // of 2, two calls return true and the third finds no entry.
        if (--found->second == 0)
            failingDeclarations().erase(found);
        return true;
    }

    // The number of floats in the element type. 0 means the type isn't supported, and
    // CreateVertexDeclaration refuses it on that ground.
    GLint componentCount(uint8_t type)
    {
        switch (type)
        {
        case D3DDECLTYPE_FLOAT1:
            return 1;
        case D3DDECLTYPE_FLOAT2:
            return 2;
        case D3DDECLTYPE_FLOAT3:
            return 3;
        case D3DDECLTYPE_FLOAT4:
            return 4;
        default:
            return 0;
        }
    }
}

namespace Platform
{
    // Texture coordinate sets 0 to 3 get locations 2 to 5, so TEXCOORD3 yields 5 and TEXCOORD4
    // yields -1, as does every other unsupported usage.
    int AttributeLocation(uint8_t usage, uint8_t usageIndex)
    {
        if (usage == D3DDECLUSAGE_POSITION && usageIndex == 0)
            return 0;
        if (usage == D3DDECLUSAGE_COLOR && usageIndex == 0)
            return 1;
        if (usage == D3DDECLUSAGE_TEXCOORD && usageIndex < 4)
            return 2 + usageIndex;
        return -1;
    }

    const char* AttributeName(int location)
    {
        // The order must match the numbers AttributeLocation returns.
        static const char* const names[AttributeCount] = {"POSITION",  "COLOR",     "TEXCOORD0",
                                                          "TEXCOORD1", "TEXCOORD2", "TEXCOORD3"};
        return location >= 0 && location < AttributeCount ? names[location] : nullptr;
    }

    // Plans that the device's next count declarations fail. A new count replaces the old one, and
    // zero or less cancels the plan.
    void FailVertexDeclarations(IDirect3DDevice9* device, int count)
    {
        std::lock_guard<std::mutex> guard(liveLock);
        if (count > 0)
            failingDeclarations()[device] = count;
        else
            failingDeclarations().erase(device);
    }
}

IDirect3DVertexBuffer9::IDirect3DVertexBuffer9(IDirect3DDevice9* device, UINT length, DWORD usage)
    : device(device), length(length)
{
    // Needs the device's context to be current, which CreateVertexBuffer sees to. The null data
    // pointer reserves the storage and leaves its contents undefined.
    glGenBuffers(1, &glName);
    glBindBuffer(GL_ARRAY_BUFFER, glName);
    glBufferData(GL_ARRAY_BUFFER, length, nullptr, (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    Platform::CountDefaultPoolResource(device, +1);
}

IDirect3DVertexBuffer9::~IDirect3DVertexBuffer9()
{
    if (device->MakeCurrent())
        glDeleteBuffers(1, &glName);
    // Balances the constructor's +1, whether or not the context could be made current.
    Platform::CountDefaultPoolResource(device, -1);
}

HRESULT IDirect3DVertexBuffer9::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    if (!data || locked || !device->MakeCurrent())
        return D3DERR_INVALIDCALL;
    // Offset 0 with size 0 asks for the whole buffer; size 0 at another offset is refused below.
    if (offset == 0 && size == 0)
        size = length;
    // Comparing with length - offset avoids the overflow that offset + size could have, and the
    // test before it keeps the subtraction from wrapping. With length 256 and offset 192, at most
    // 64 bytes can be locked.
    if (size == 0 || offset > length || size > length - offset)
        return D3DERR_INVALIDCALL;
    // OpenGL refuses read access together with invalidation or unsynchronized mapping, so only a
    // plain lock asks for it. DISCARD gives up the old contents; NOOVERWRITE relies on the caller
    // to leave data still being drawn alone.
    GLbitfield access = GL_MAP_WRITE_BIT;
    if (flags & D3DLOCK_DISCARD)
        access |= GL_MAP_INVALIDATE_BUFFER_BIT;
    else if (flags & D3DLOCK_NOOVERWRITE)
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    else
        access |= GL_MAP_READ_BIT;
    glBindBuffer(GL_ARRAY_BUFFER, glName);
    *data = glMapBufferRange(GL_ARRAY_BUFFER, offset, size, access);
    if (!*data)
        return D3DERR_INVALIDCALL;
    locked = true;
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer9::Unlock()
{
    if (!locked || !device->MakeCurrent())
        return D3DERR_INVALIDCALL;
    // Another buffer may have been bound since Lock, so the binding is made again before
    // unmapping.
    glBindBuffer(GL_ARRAY_BUFFER, glName);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    locked = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, void* sharedHandle)
{
    // MakeCurrent comes last, so it runs only for acceptable arguments, and the constructor then
    // finds a current context.
    if (!buffer || length == 0 || fvf != 0 || pool != D3DPOOL_DEFAULT || sharedHandle || !MakeCurrent())
        return D3DERR_INVALIDCALL;
    *buffer = new IDirect3DVertexBuffer9(this, length, usage);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** declaration)
{
    if (!elements || !declaration)
        return D3DERR_INVALIDCALL;
    // Comes after the null checks, so a call with null pointers doesn't use up a planned failure.
    if (declarationFails(this))
        return D3DERR_OUTOFVIDEOMEMORY;
    std::vector<D3DVERTEXELEMENT9> list;
    // The list must end with an element whose Stream is 0xFF; that marker isn't stored.
    for (const D3DVERTEXELEMENT9* element = elements; element->Stream != 0xFF; ++element)
    {
        // Each stored element thus has a valid location and component count, which DrawPrimitive
        // uses without checking again.
        if (element->Stream != 0 || componentCount(element->Type) == 0 ||
            Platform::AttributeLocation(element->Usage, element->UsageIndex) < 0)
            return D3DERR_INVALIDCALL;
        list.push_back(*element);
    }
    *declaration = new IDirect3DVertexDeclaration9(std::move(list));
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    // The new reference is taken before the old one is dropped. Setting the same declaration again
    // would otherwise release its last reference while it is still needed.
    if (declaration)
        declaration->AddRef();
    if (vertexDeclaration)
        vertexDeclaration->Release();
    vertexDeclaration = declaration;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    if (stream != 0)
        return D3DERR_INVALIDCALL;
    // The same order as in SetVertexDeclaration, for the same reason; a null buffer just clears
    // the stream.
    if (buffer)
        buffer->AddRef();
    if (streamBuffer)
        streamBuffer->Release();
    streamBuffer = buffer;
    streamOffset = offset;
    streamStride = stride;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    if (type != D3DPT_TRIANGLELIST || !vertexDeclaration || !streamBuffer || streamStride == 0 || !MakeCurrent())
        return D3DERR_INVALIDCALL;
    // A device that isn't ready reports its own state code instead of drawing.
    if (cooperativeLevel != D3D_OK)
        return cooperativeLevel;
    // Made at the first draw, when a context is certain to be current, and reused afterwards.
    if (vertexArray == 0)
        glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, streamBuffer->GetGLName());
    // The vertex array remembers what earlier draws enabled, so attributes the present declaration
    // lacks must be switched off.
    for (int location = 0; location < Platform::AttributeCount; ++location)
        glDisableVertexAttribArray(static_cast<GLuint>(location));
    for (const D3DVERTEXELEMENT9& element : vertexDeclaration->GetElements())
    {
        const GLuint location = static_cast<GLuint>(Platform::AttributeLocation(element.Usage, element.UsageIndex));
        glEnableVertexAttribArray(location);
        // OpenGL records the buffer bound at this moment, so the bind above must come first. The
        // last argument is a byte offset into that buffer: stream offset 64 and element offset 12
        // give 76, and with a stride of 24 the next vertex is read at 100.
        glVertexAttribPointer(location, componentCount(element.Type), GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(streamStride),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(streamOffset + element.Offset)));
    }
    PrepareTarget();
    // The start is counted in vertices and the length in triangles, so two triangles draw six
    // vertices.
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(startVertex), static_cast<GLsizei>(primitiveCount * 3));
    return D3D_OK;
}
