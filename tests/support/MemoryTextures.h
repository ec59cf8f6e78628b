/*
 * Implements the hooks of Texture2D on a row-by-row vector of colours, with a manager whose
 * factory hands such textures out. The create hooks size the vector through allocate and mark the
 * texture created; reads and writes then find a texel at x + y * width. Suspending empties the
 * vector and resuming calls Create again, so an empty vector means that no texels are in memory.
 */
#pragma once

#include "engine/engine/io/FilePtr.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"

#include <memory>
#include <vector>

// A texture back end that keeps its texels in memory as colours, for tests of the rendering
// layer without a device. It counts what the layer asks of it.
namespace Fakes
{
    class MemoryTexture2D : public Engine::Texture2D
    {
    public:
        using Texture2D::Texture2D;

        std::shared_ptr<Engine::BaseTexture> CreateCopy() const override
        {
            // The copy takes over the texels and the counters too, so its counts go on from the
            // source's values and not from zero.
            return std::make_shared<MemoryTexture2D>(*this);
        }

        void* GetHandle() override
        {
            // This has to come before the test of texels, because a suspended texture has none
            // until it is resumed.
            Resume();
            lastUse = Clock;
            // The address points into the vector and is no longer valid once the texels are
            // cleared or allocated again.
            if (!texels.empty())
                return texels.data();
            // A texture with no texels of its own answers with its parent's handle, and with null
            // when it has no parent either.
            return parent ? parent->GetHandle() : nullptr;
        }

        void Release() override
        {
            Texture2D::Release();
            texels.clear();
        }

        bool GetTexels(std::shared_ptr<Engine::FileBuffer>& out, const Engine::RECTANGLE<int>& rect) override
        {
            if (!Lock(rect, Engine::LockFlags::READ, 0))
                return false;
            // Four bytes a texel with no padding between rows: a rectangle of 3 x 2 needs 24
            // bytes.
            out = std::make_shared<Engine::FileBuffer>(static_cast<unsigned>(rect.GetWidth() * rect.GetHeight() * 4));
            Engine::ColorRGBA colour;
            uint8_t* bytes = out->GetData();
            for (int y = 0; y < rect.GetHeight(); ++y)
                for (int x = 0; x < rect.GetWidth(); ++x, bytes += 4)
                {
                    GetLockedTexel(colour, x, y);
                    const uint32_t abgr = colour.ToABGR();
                    // The lowest byte is written first whatever the byte order of the machine:
                    // 0xFF000080 becomes 80 00 00 FF.
                    for (int i = 0; i < 4; ++i)
                        bytes[i] = static_cast<uint8_t>(abgr >> (8 * i));
                }
            return Unlock(0);
        }

        bool HasTexels() const { return !texels.empty(); }
        int suspends = 0;
        int resumes = 0;
        int locks = 0;
        int decodes = 0;

    protected:
        void suspendImpl() override
        {
            ++suspends;
            // Dropping the texels makes a missing resume visible: locks fail until they have been
            // created again.
            texels.clear();
        }
        void resumeImpl() override
        {
            ++resumes;
            Create();
        }

        bool createPartFromTextureImpl(const Engine::XML::Node&) override
        {
            // The place in the parent is kept first, because SetRects replaces the rectangles and
            // the copy below needs both the source and the new destination.
            const Engine::RECTANGLE<int> inParent = imageRect;
            allocate(pow2 ? textureWidth : imageWidth, pow2 ? textureHeight : imageHeight);
            SetRects(Engine::RECTANGLE<int>(0, 0, info.width, info.height),
                     Engine::RECTANGLE<int>(0, 0, width, height));
            created = true;
            return CopyColorFrom(inParent, imageRect, 0, parent);
        }
        bool createFromNodeImpl(const Engine::XML::Node&, Engine::DecodedImage& image) override
        {
            return upload(image);
        }
        bool createFromFileImpl(Engine::DecodedImage& image) override { return upload(image); }
        bool createFromUserEingabeImpl() override
        {
            // No image is read here; the texels start as default colours from allocate.
            allocate(textureWidth, textureHeight);
            created = true;
            return true;
        }

        bool lockImpl(const Engine::RECTANGLE<int>& rect, const int32_t&, const uint16_t& level) override
        {
            ++locks;
            // Only level 0 exists, and the whole rectangle must lie within the texels. Right and
            // bottom are exclusive: at width 8 a right of 8 passes and 9 is refused. A refused
            // lock has already been counted.
            if (texels.empty() || level != 0 || rect.left < 0 || rect.top < 0 || rect.right > width ||
                rect.bottom > height)
                return false;
            return true;
        }
        bool unlockImpl(const uint16_t&) override { return !texels.empty(); }
        bool getTexelImpl(Engine::ColorRGBA& colour, const int32_t& x, const int32_t& y) override
        {
            if (!inside(x, y, width, height))
                return false;
            colour = texels[static_cast<size_t>(x + y * width)];
            return true;
        }
        bool setTexelImpl(const Engine::ColorRGBA& colour, const int32_t& x, const int32_t& y) override
        {
            if (!inside(x, y, width, height))
                return false;
            // The written colour exists only in this vector. Suspending would drop it and creating
            // the texture again would not bring it back, so suspending is switched off.
            SetCanSuspend(false);
            texels[static_cast<size_t>(x + y * width)] = colour;
            return true;
        }
        bool getLockedTexelImpl(Engine::ColorRGBA& colour, const int32_t& x, const int32_t& y) override
        {
            if (!inside(x, y, lockedWidth, lockedHeight))
                return false;
            // The point counts from the corner of the lock, but the row length is that of the
            // whole texture: at width 16, with the lock at left 2 and top 3, point 1,1 is texel 2
            // + 1 + (3 + 1) * 16 = 67.
            colour = texels[static_cast<size_t>(lockedRect.left + x + (lockedRect.top + y) * width)];
            return true;
        }
        bool setLockedTexelImpl(const Engine::ColorRGBA& colour, const int32_t& x, const int32_t& y) override
        {
            if (!inside(x, y, lockedWidth, lockedHeight))
                return false;
            texels[static_cast<size_t>(lockedRect.left + x + (lockedRect.top + y) * width)] = colour;
            return true;
        }

    private:
        static bool inside(int32_t x, int32_t y, int32_t w, int32_t h) { return x >= 0 && y >= 0 && x < w && y < h; }

        // The size is stored together with the texels because the index and the bounds checks
        // depend on it. Earlier content is lost, even when the size stays the same.
        void allocate(int32_t w, int32_t h)
        {
            width = w;
            height = h;
            texels.assign(static_cast<size_t>(w * h), Engine::ColorRGBA());
        }

        bool upload(const Engine::DecodedImage& image)
        {
            ++decodes;
            SetRects(Engine::RECTANGLE<int>(0, 0, info.width, info.height), Engine::RECTANGLE<int>());
            allocate(textureWidth, textureHeight);
            std::vector<uint8_t> bytes(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
            image.CopyTexels(bytes.data(), static_cast<size_t>(image.width) * 4, image.width, image.height,
                             Engine::TexelOrder::RGBA);
            // Only the overlap of image and texture is copied, and the two have different row
            // lengths. For a 3 x 2 image in a 4 x 4 texture, the second row starts at texel 3 of
            // the image and goes to texel 4; what the image does not cover keeps the default
            // colour.
            for (int y = 0; y < image.height && y < height; ++y)
                for (int x = 0; x < image.width && x < width; ++x)
                {
                    const uint8_t* p = bytes.data() + (x + y * image.width) * 4;
                    texels[static_cast<size_t>(x + y * width)] =
                        Engine::ColorRGBA(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
                }
            created = true;
            return true;
        }

        std::vector<Engine::ColorRGBA> texels;
        int32_t width = 0;
        int32_t height = 0;
    };

    class MemoryTextureManager : public Engine::RegistryTextureManager
    {
    public:
        using RegistryTextureManager::RegistryTextureManager;

        std::shared_ptr<Engine::Texture2D> newTexture2DImpl() override
        {
            return std::make_shared<MemoryTexture2D>(renderer);
        }
    };
}
