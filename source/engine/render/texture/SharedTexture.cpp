/*
 * Packs small images into one texture page and moves them all to a new page when one no longer
 * fits. Adding a part tries the current page's packer first and falls back to Rebuild, which picks
 * a configured size, packs a new page, copies the texels across, releases the old page and then
 * signals the users. The atlas and its parts hold the page weakly, so a strong pointer is taken
 * with lock before each use. At least one size must be configured before a rebuild can succeed.
 */
#include "engine/render/texture/SharedTexture.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/BinPacker.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureInfo.h"
#include "engine/render/texture/TextureManager.h"

#include <algorithm>
#include <sstream>

namespace Engine
{
    namespace
    {
        using Packer = BinPacker<uint32_t>;

        int64_t areaOf(const SharedTexture::Size& size)
        {
            return static_cast<int64_t>(size.first) * static_cast<int64_t>(size.second);
        }

        int64_t areaOf(const RECTANGLE<uint32_t>& rect)
        {
            return static_cast<int64_t>(rect.right - rect.left) * static_cast<int64_t>(rect.bottom - rect.top);
        }

        RECTANGLE<int> toInt(const RECTANGLE<uint32_t>& rect)
        {
            return RECTANGLE<int>(static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
                                  static_cast<int>(rect.bottom));
        }

        // "width height", or one number for a square page; false for anything else.
        bool parseSize(const std::wstring& text, SharedTexture::Size& size)
        {
            std::wistringstream in(text);
            int64_t width = 0;
            if (!(in >> width) || width <= 0)
                return false;
            int64_t height = width;
            // A failed read may have overwritten height, so it is set back to the width.
            if (!(in >> height))
                height = width;
            if (height <= 0 || width > UINT32_MAX || height > UINT32_MAX)
                return false;
            size = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
            return true;
        }

        // A part's place before a rebuild. place overwrites the part's rectangle, so this copy
        // serves both to undo a packing that failed and to tell where the texels must be copied
        // from.
        struct Backup
        {
            std::shared_ptr<SharedTexturePart> part;
            RECTANGLE<uint32_t> rect;
            std::weak_ptr<Texture2D> texture;
        };
    }

    SharedTexture::SharedTexture(TextureManager* textures, const Size& pageSize,
                                 const DisplayFormat::Enumeration& format, const int32_t& spacing, const bool& clear,
                                 const ColorRGBA& clearColor)
        : textures(textures), format(format), spacing(spacing), clear(clear), clearColor(clearColor)
    {
        AddSize(pageSize);
        Rebuild(0);
    }

    SharedTexture::SharedTexture(TextureManager* textures, const XML::Node& node) : textures(textures)
    {
        Load(node);
    }

    SharedTexture::~SharedTexture()
    {
        try
        {
            // The page may already be gone; lock then gives an empty pointer, which releasePage
            // ignores.
            releasePage(page.lock());
        }
        catch (...)
        {
            // Whatever the texture manager raises on the way out changes nothing for the atlas.
        }
    }

    void SharedTexture::Load(const XML::Node& node)
    {
        Object::Load(node);
        node.GetAttributeValue(spacing, L"SPACING");
        node.GetAttributeValue(clear, L"CLEAR");
        std::wstring text;
        if (node.GetAttributeValue(text, L"CLEAR_COLOR"))
            clearColor.FromString(text);
        if (node.GetAttributeValue(text, L"FORMAT"))
            format = static_cast<DisplayFormat::Enumeration>(DisplayFormat::FromString(text));
        if (const XML::Node* list = node.FindChild(L"SIZES"))
        {
            for (const XML::Property& property : list->GetProperties())
            {
                Size size;
                if (parseSize(property.GetValue(), size))
                    AddSize(size);
            }
        }
        Rebuild(0);
    }

    void SharedTexture::AddSize(const Size& size)
    {
        if (std::find(sizes.begin(), sizes.end(), size) != sizes.end())
            return;
        sizes.push_back(size);
        // Rebuild takes the first size in this list that is large enough, so ascending order is
        // what makes it the smallest one.
        std::stable_sort(sizes.begin(), sizes.end(),
                         [](const Size& a, const Size& b) { return areaOf(a) < areaOf(b); });
    }

    std::shared_ptr<SharedTexturePart> SharedTexture::AddPart(const Size& size)
    {
        auto part = std::make_shared<SharedTexturePart>();
        part->rect.left = 0;
        part->rect.right = size.first;
        part->rect.top = 0;
        part->rect.bottom = size.second;
        parts.insert(part);
        const std::shared_ptr<Texture2D> current = page.lock();
        // With no live page the part is still kept and handed out unplaced; the next successful
        // Rebuild gives it a page.
        if (!current)
            return part;
        if (place(*part, current))
            return part;
        // The new part is already in parts, so this packs it together with the others. On failure
        // Rebuild has put the others back, and only the new part has to be taken out.
        if (Rebuild(0))
            return part;
        parts.erase(part);
        return nullptr;
    }

    void SharedTexture::RemovePart(std::shared_ptr<SharedTexturePart> part)
    {
        // A part that is not in this atlas, or a null pointer, leaves the page untouched.
        if (parts.erase(part) == 0)
            return;
        // If no new page can be made, the remaining parts simply keep their places on the current
        // one.
        Rebuild(0);
    }

    bool SharedTexture::place(SharedTexturePart& part, const std::shared_ptr<Texture2D>& onPage) const
    {
        const uint32_t width = part.rect.right - part.rect.left;
        const uint32_t height = part.rect.bottom - part.rect.top;
        const auto gap = static_cast<uint32_t>(spacing);
        // The gap is reserved on the right and bottom and taken off again below. With spacing 2, a
        // 100 by 50 part asks for 102 by 52; a node at (0, 0, 102, 52) leaves it columns 0 to 100
        // and rows 0 to 50. The page must already carry its packer component.
        const Packer::Node* node = onPage->GetComponent<Packer>()->Insert(width + gap, height + gap);
        if (!node)
            return false;
        part.rect.left = node->left;
        part.rect.right = node->right - gap;
        part.rect.top = node->top;
        part.rect.bottom = node->bottom - gap;
        part.texture = onPage;
        return true;
    }

    bool SharedTexture::Rebuild(const int32_t attempt)
    {
        if (sizes.empty())
            return false;
        std::vector<std::shared_ptr<SharedTexturePart>> sorted(parts.begin(), parts.end());
        int64_t total = 0;
        for (const auto& part : sorted)
            total += areaOf(part->rect);
        // Large parts go in first, while the page is least divided.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return areaOf(a->rect) > areaOf(b->rect); });

        const Size* chosen = nullptr;
        int32_t larger = 0;
        for (const Size& size : sizes)
        {
            // Sizes that are too small are skipped without being counted, because larger is
            // incremented only once the area test passes. With sizes 128, 256 and 512 square and a
            // total of 20000, attempt 0 takes 256 and attempt 1 takes 512. A size equal to the
            // total is skipped too.
            if (areaOf(size) <= total || larger++ != attempt)
                continue;
            chosen = &size;
            break;
        }
        if (!chosen)
            return false;

        const std::shared_ptr<Texture2D> next = createPage(*chosen);
        if (!next)
            return false;
        // place looks the packer up on the page, so it has to be attached before the first part is
        // placed.
        next->AddComponent(new Packer(0, 0, chosen->first, chosen->second, next.get()));

        std::vector<Backup> backups;
        backups.reserve(sorted.size());
        for (const auto& part : sorted)
            backups.push_back({part, part->rect, part->texture});
        for (const auto& part : sorted)
        {
            if (place(*part, next))
                continue;
            // Parts already moved to the failed page go back to their old rectangle and page, so
            // the next attempt starts from the same state.
            for (const Backup& backup : backups)
            {
                backup.part->rect = backup.rect;
                backup.part->texture = backup.texture;
            }
            releasePage(next);
            // Each attempt passes over one more size, so the recursion ends when none is left to
            // choose.
            return Rebuild(attempt + 1);
        }

        // The fill covers the whole page and so must come before the copies, which it would wipe
        // out.
        if (clear)
            next->Fill(clearColor,
                       RECTANGLE<int>(0, 0, static_cast<int>(chosen->first), static_cast<int>(chosen->second)), 0);
        // A part that was never placed, or whose page is gone, has no texels to bring along.
        for (const Backup& backup : backups)
            if (!backup.texture.expired())
                next->CopyColorFrom(toInt(backup.rect), toInt(backup.part->rect), 0, backup.texture);

        // The old page is the source of the copies above and can go only now. The new one is
        // stored before the signal, so a handler that calls GetTexture gets the new page.
        releasePage(page.lock());
        page = next;
        rebuiltSignal.emit();
        return true;
    }

    std::shared_ptr<Texture2D> SharedTexture::createPage(const Size& size)
    {
        if (!textures)
            return nullptr;
        std::shared_ptr<Texture2D> made = textures->CreateTexture2D();
        if (!made)
            return nullptr;
        Texture2DInfo description;
        description.width = static_cast<int32_t>(size.first);
        description.height = static_cast<int32_t>(size.second);
        description.requestedFormat = format;
        description.cpuAccess = CpuAccess::CPU_WRITE;
        description.usage |= TextureUsage::DYNAMIC;
        if (made->CreateFromUserEingabe(description).ok)
            return made;
        // A page without texels is of no use to anyone: it does not stay with the manager.
        releasePage(made);
        return nullptr;
    }

    void SharedTexture::releasePage(const std::shared_ptr<Texture2D>& texture) const
    {
        // Null is accepted because the first Rebuild has no earlier page to give back.
        if (texture && textures)
            textures->ReleaseTexture(texture);
    }
}
