#pragma once

#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/BaseTexture.h"
#include "engine/render/texture/ColorKey.h"
#include "engine/render/texture/ImageCodec.h"
#include "engine/render/texture/TextureInfo.h"
#include "engine/render/texture/TextureLoadParams.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine
{
    class File;
    class MyEngine;
    class FileBuffer;

    // What every creation path answers.
    struct Texture2DCreateResult
    {
        bool ok = false;
        bool createDefaultAnimation = false;
        // The default animation's name, else the texture's name.
        std::wstring animationName;
    };

    // The engine's two-dimensional texture: everything that does not depend on the graphics API
    // (rectangles, scale, description, parent of a part, texel locks, the recorded source from
    // which it is built again after a suspension). The back end makes the device texture.
    class Texture2D : public BaseTexture
    {
    public:
        explicit Texture2D(IRenderer* renderer);
        // Takes the rectangles, scale, pow2, parent and cut; the description gets its defaults.
        Texture2D(const Texture2D& other);
        ~Texture2D() override;

        void Save(XML::Node& node) const override;
        void Load(const XML::Node& node) override;
        void Release() override;
        const BaseTextureInfo& GetInfo() const override { return info; }

        // A part answers from its parent and applies changes to both.
        void SetAutoSuspend(const bool& on) override;
        bool IsAutoSuspend() const override;
        const uint32_t& GetAutoSuspendSlots() const override;
        void AutoSuspendSlots(const uint32_t& mask) override;
        bool IsAutoSuspendSlot(const int& slot) const override;
        void AutoSuspendSlot(const bool& set, const int& slot) override;

        // The rectangle's texels, row after row, as red, green, blue, alpha bytes.
        virtual bool GetTexels(std::shared_ptr<FileBuffer>& out, const RECTANGLE<int>& rect) = 0;

        // The creation paths; each records its source so that Create can run it again.
        Texture2DCreateResult CreatePartFromTexture(const XML::Node& node, std::shared_ptr<Texture2D> parent);
        Texture2DCreateResult CreateFromNode(const XML::Node& node, const TextureLoadParams& params);
        Texture2DCreateResult CreateFromUserEingabe(const Texture2DInfo& description);
        Texture2DCreateResult CreateFromFile(File& file, const TextureLoadParams& params);
        // Builds the texture again from its recorded source.
        bool Create();

        // An empty texture rectangle takes the image's extent, rounded up to powers of two with pow2.
        void SetRects(const RECTANGLE<int>& image, const RECTANGLE<int>& texture);

        // Texel locks. The texels belong to the first texture up the parents that is cut or has
        // no parent; coordinates of locked texels count from the locked rectangle's top left.
        bool Lock(const RECTANGLE<int>& rect, const int32_t& flags, const uint16_t& level);
        bool Unlock(const uint16_t& level);
        bool GetTexel(ColorRGBA& colour, const int32_t& x, const int32_t& y);
        bool GetLockedTexel(ColorRGBA& colour, const int32_t& x, const int32_t& y);
        bool SetLockedTexel(const ColorRGBA& colour, const int32_t& x, const int32_t& y);
        bool FillLocked(const ColorRGBA& colour);
        bool Fill(const ColorRGBA& colour, const RECTANGLE<int>& rect, const uint16_t& level);
        // Writes the rectangle from rows of red, green, blue, alpha bytes that lie pitch bytes
        // apart; what the rectangle held before is not read. The lock flags are DISCARD unless
        // the caller asks otherwise: WRITE alone lets a back end keep the level's texels in
        // memory and send many small writes to the device together.
        bool SetTexels(const RECTANGLE<int>& rect, const uint8_t* rgba, size_t pitch, const uint16_t& level,
                       int32_t flags = LockFlags::DISCARD);
        bool CopyColorFrom(const RECTANGLE<int>& source, const RECTANGLE<int>& destination, const uint16_t& level,
                           std::weak_ptr<Texture2D> from);

        void ApplyColorKeys(const ColorKey& keys);

        // The texture of a part that holds its texels: the first cut part or the root.
        std::shared_ptr<Texture2D> GetStorageTexture();
        RECTANGLE<int> GetStorageRect();

        const RECTANGLE<int>& GetImageRect() const { return imageRect; }
        const RECTANGLE<int>& GetTextureRect() const { return textureRect; }
        int32_t GetImageWidth() const { return imageWidth; }
        int32_t GetImageHeight() const { return imageHeight; }
        int32_t GetTextureWidth() const { return textureWidth; }
        int32_t GetTextureHeight() const { return textureHeight; }
        float GetImageInvWidth() const { return imageInvWidth; }
        float GetImageInvHeight() const { return imageInvHeight; }
        float GetTextureInvWidth() const { return textureInvWidth; }
        float GetTextureInvHeight() const { return textureInvHeight; }
        float GetScaleX() const { return scaleX; }
        float GetScaleY() const { return scaleY; }
        const Texture2DInfo& GetInfo2D() const { return info; }
        bool IsPow2() const { return pow2; }
        bool IsCut() const { return cut; }
        const std::shared_ptr<Texture2D>& GetParent() const { return parent; }
        int32_t GetLockCount() const { return lockCount; }
        int32_t GetSource() const { return source; }
        const ColorKey& GetColorKey() const { return colorKey; }

        static const UnitLog& Log();

    protected:
        virtual bool createPartFromTextureImpl(const XML::Node& node) = 0;
        // The two creations from a decoded image may let go of its texels once they hold them.
        virtual bool createFromNodeImpl(const XML::Node& node, DecodedImage& image) = 0;
        virtual bool createFromUserEingabeImpl() = 0;
        virtual bool createFromFileImpl(DecodedImage& image) = 0;
        virtual bool lockImpl(const RECTANGLE<int>& rect, const int32_t& flags, const uint16_t& level) = 0;
        virtual bool unlockImpl(const uint16_t& level) = 0;
        virtual bool getTexelImpl(ColorRGBA& colour, const int32_t& x, const int32_t& y) = 0;
        virtual bool setTexelImpl(const ColorRGBA& colour, const int32_t& x, const int32_t& y) = 0;
        virtual bool getLockedTexelImpl(ColorRGBA& colour, const int32_t& x, const int32_t& y) = 0;
        virtual bool setLockedTexelImpl(const ColorRGBA& colour, const int32_t& x, const int32_t& y) = 0;
        // Every texel of the locked rectangle, texel by texel unless the back end knows a quicker way.
        virtual bool fillLockedImpl(const ColorRGBA& colour);
        // The locked rectangle from red, green, blue, alpha bytes, texel by texel unless the back
        // end knows a quicker way.
        virtual bool setLockedTexelsImpl(const uint8_t* rgba, size_t pitch);

        // The texture whose texels this one shows; null when one on the way is not created.
        Texture2D* texelOwner();
        Texture2DCreateResult result(bool ok) const;

        RECTANGLE<int> imageRect;
        RECTANGLE<int> textureRect;
        int32_t imageWidth = 0;
        int32_t imageHeight = 0;
        int32_t textureWidth = 0;
        int32_t textureHeight = 0;
        float imageInvWidth = 0.0f;
        float imageInvHeight = 0.0f;
        float textureInvWidth = 0.0f;
        float textureInvHeight = 0.0f;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        Texture2DInfo info;
        bool pow2 = false;
        std::shared_ptr<Texture2D> parent;
        bool cut = false;
        int32_t lockCount = 0;
        RECTANGLE<int> lockedRect;
        uint16_t lockLevel = 0;
        int32_t lockFlags = LockFlags::NONE;
        int32_t lockedWidth = 0;
        int32_t lockedHeight = 0;
        ColorKey colorKey;
        bool createDefaultAnimation = false;
        std::wstring defaultAnimationName;
        mutable CRITICAL_SECTION texelLock;
        int32_t source = TextureSource::NONE;
        XML::Node sourceNode;
        bool resuming = false;

    private:
        // The file's bytes; null (and the line that says why) when it was not found or is unreadable.
        // node, when given, is where the file was named.
        std::shared_ptr<FileBuffer> readFile(const wchar_t* where, File& file, bool found, const XML::Node* node) const;
        // The file's content: a buffer and decoding, shared by the node and file paths.
        Texture2DCreateResult createFromBuffer(const wchar_t* where, const XML::Node* node,
                                               std::shared_ptr<FileBuffer> buffer, const TextureQuality& quality,
                                               const TextureLoadParams& params);
        void connectLanguage();
        void disconnectLanguage();
        int32_t onLanguageChanged(const std::wstring& language);
        // The engine whose language signal re-creates the texture, while connected.
        MyEngine* languages = nullptr;
    };
}
