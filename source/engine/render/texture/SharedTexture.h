#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/RenderingEnums.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Rectangle.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Engine
{
    class Texture2D;
    class TextureManager;

    // One image's place on an atlas page: the page and the rectangle reserved for it (right and
    // bottom exclusive). Until it is placed the texture is empty and the rectangle is
    // (0, width, 0, height); its width and height always stay the requested ones.
    class SharedTexturePart
    {
    public:
        std::weak_ptr<Texture2D> texture;
        RECTANGLE<uint32_t> rect;
    };

    // Packs many small images into one texture page. A part that no longer fits makes the atlas
    // repack every part into a new page of the next configured size that is large enough, copy
    // the parts' texels over, release the old page and emit rebuiltSignal, so that users read
    // their rectangles again. The page's rectangle packer lives on the page as a component.
    class SharedTexture : public Object
    {
    public:
        using Size = std::pair<uint32_t, uint32_t>;

        // The pages come from and go back to textures; the first, empty page is made at once.
        SharedTexture(TextureManager* textures, const Size& pageSize, const DisplayFormat::Enumeration& format,
                      const int32_t& spacing, const bool& clear, const ColorRGBA& clearColor);
        // The defaults, then Load.
        SharedTexture(TextureManager* textures, const XML::Node& node);
        SharedTexture(const SharedTexture&) = delete;
        SharedTexture& operator=(const SharedTexture&) = delete;
        // Releases the page.
        ~SharedTexture() override;

        // SPACING, CLEAR, CLEAR_COLOR, FORMAT and the SIZES child ("width height" or one number
        // per property), then a rebuild. Sizes accumulate.
        void Load(const XML::Node& node) override;

        // Ignores a size already present; keeps the sizes in ascending area, stable.
        void AddSize(const Size& size);
        // Empty when no configured page can take the part with all the others.
        std::shared_ptr<SharedTexturePart> AddPart(const Size& size);
        // The other parts are repacked; the removed one keeps its last rectangle.
        void RemovePart(std::shared_ptr<SharedTexturePart> part);
        std::weak_ptr<Texture2D> GetTexture() const { return page; }

        // Packs every part into a new page of the (attempt + 1)-th size larger than the parts'
        // summed area, trying the next size when they do not fit. False, with everything as it
        // was, when no size is left or the page cannot be made.
        bool Rebuild(const int32_t attempt);

        const std::vector<Size>& GetSizes() const { return sizes; }
        size_t GetPartCount() const { return parts.size(); }
        DisplayFormat::Enumeration GetFormat() const { return format; }
        // Takes effect with the next Rebuild.
        void SetFormat(const DisplayFormat::Enumeration& value) { format = value; }
        int32_t GetSpacing() const { return spacing; }
        bool IsClear() const { return clear; }
        const ColorRGBA& GetClearColor() const { return clearColor; }

        SigSlot::signal0<SigSlot::multi_threaded_local> rebuiltSignal;

    private:
        std::shared_ptr<Texture2D> createPage(const Size& size);
        // Reserves the part's rectangle plus the spacing on the page; false when it is full.
        bool place(SharedTexturePart& part, const std::shared_ptr<Texture2D>& onPage) const;
        void releasePage(const std::shared_ptr<Texture2D>& texture) const;

        TextureManager* textures;
        std::weak_ptr<Texture2D> page;
        std::set<std::shared_ptr<SharedTexturePart>> parts;
        std::vector<Size> sizes;
        DisplayFormat::Enumeration format = DisplayFormat::ARGB8_U;
        int32_t spacing = 0;
        bool clear = false;
        ColorRGBA clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    };
}
