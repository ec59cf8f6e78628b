#pragma once

#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteDraw.h"

#include "support/MemoryTextures.h"

#include <memory>
#include <string>

// A sprite drawer without a device that draws nothing and counts what it is handed, for code that
// draws through the GUI system's drawer; drawImpl may be overridden to look at the pieces. And a
// texture of a given image size without a device, for one-frame animations.
namespace Fakes
{
    class NullSprite : public Engine::ISprite
    {
    public:
        explicit NullSprite(const std::wstring& name = L"NULL") : ISprite(name, nullptr) {}

        bool Flush() override
        {
            ++flushes;
            return true;
        }
        bool ClearQueue() override { return true; }
        bool CreateCachedSprites(std::shared_ptr<Engine::CachedSprites>&) override { return false; }
        bool BeginCaching(std::shared_ptr<Engine::CachedSprites>&) override { return false; }
        bool EndCaching(std::shared_ptr<Engine::CachedSprites>) override { return false; }
        bool drawImpl(const Engine::SpriteDraw&) override
        {
            ++drawn;
            return true;
        }
        bool drawTriangleImpl(const Engine::SpriteVertex&, const Engine::SpriteVertex&, const Engine::SpriteVertex&,
                              std::shared_ptr<Engine::Texture2D>) override
        {
            return true;
        }
        void applySpriteParamImpl() override {}
        bool initImpl() override { return true; }

        size_t drawn = 0;
        int flushes = 0;
    };

    class SizedTexture : public MemoryTexture2D
    {
    public:
        SizedTexture(const int& width, const int& height) : MemoryTexture2D(nullptr)
        {
            imageRect = Engine::RECTANGLE<int>(0, 0, width, height);
        }
    };
}
