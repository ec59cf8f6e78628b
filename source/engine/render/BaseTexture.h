#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/render/TextureSettings.h"

#include <string>

namespace Engine
{
    // Every texture of the engine: a named object of one renderer whose device data can be
    // suspended and rebuilt. The texture layer adds its descriptions, suspension and creation.
    class BaseTexture : public NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        BaseTexture() = default;
        explicit BaseTexture(const std::wstring& name) : NamedObject(name) {}
        BaseTexture(const BaseTexture&) = delete;
        BaseTexture& operator=(const BaseTexture&) = delete;
        ~BaseTexture() override = default;

        // The textures' clock (see TextureClock).
        static inline TextureClock Clock;
    };
}
