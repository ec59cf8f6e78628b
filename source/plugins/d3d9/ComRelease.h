#pragma once

namespace D3D9
{
    // Lets go of a Direct3D object's reference once and forgets the pointer, so that it can not be
    // released a second time.
    template <typename T>
    void releaseCom(T*& object)
    {
        if (!object)
            return;
        object->Release();
        object = nullptr;
    }
}
