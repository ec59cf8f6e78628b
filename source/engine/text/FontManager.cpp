/*
 * Loads fonts, font styles and font files from XML and hands them out by name or alias, with
 * process-wide defaults to fall back on. Factories make the fonts, so they have to be registered
 * before Load reads a file that needs them. Load then works in dependency order: font files,
 * factory settings, fonts, styles and last the defaults that refer to them. The registry shares
 * ownership of its fonts, while callers and the default font slot get weak pointers. A font points
 * back to its factory with a plain pointer, which is why removing a factory also removes its
 * fonts.
 */
#include "engine/text/FontManager.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLNode.h"
#include "platform/win32/system/FontResources.h"

#include <cmath>

namespace Engine
{
    namespace
    {
        const UnitLog& fontLog()
        {
            // Made on first use and never deleted, so code that logs while static objects are
            // being destroyed still finds it.
            static const UnitLog* const log = new UnitLog(L"FONT", L"Logs\\FontManager.log");
            return *log;
        }

        // The first entry, in name order, that has the name or lists it among its aliases.
        template <typename T>
        std::shared_ptr<T> findByNameOrAlias(const BaseManagerSharedPtr<T>& registry, const std::wstring& name)
        {
            // The exact name is tried first, so an alias on an earlier entry cannot hide an entry
            // that really has that name.
            if (std::shared_ptr<T> found = registry.Get(name))
                return found;
            for (const std::shared_ptr<T>& entry : registry.GetAll())
            {
                if (entry->GetName() == name || entry->GetAliases().count(name))
                    return entry;
            }
            return nullptr;
        }
    }

    IFont::IFont(IFontFactory* factory) : factory(factory)
    {
    }

    IFont::IFont(IFontFactory* factory, const std::wstring& name) : NamedObject(name), factory(factory)
    {
    }

    IFont::~IFont() = default;

    void IFont::Save(XML::Node& node) const
    {
        Object::Save(node);
    }

    void IFont::Load(const XML::Node& node)
    {
        Object::Load(node);
        node.GetAttributeValue(fontName, L"FONT_NAME");
        node.GetAttributeValue(height, L"HEIGHT");
        node.GetAttributeValue(width, L"WIDTH");
        node.GetAttributeValue(italic, L"ITALIC");
        node.GetAttributeValue(size, L"SIZE");
        node.GetAttributeValue(lineSpacing, L"LINE_SPACING");
        node.GetAttributeValue(scaleWithScreen, L"SCALE_WITH_SCREEN");
        if (const XML::Node* names = node.GetChild(L"NAME_ALIASES", 0, false))
            names->GetPropertyValues(aliases);
        // Rises once for each Load, even when no key was present. Comparing GetChangeCount with a
        // remembered number shows that the font may differ.
        ++changeCount;
    }

    // Converts window pixels to render pixels, after an optional fit to the screen. With a 1920 x
    // 1080 window rendered at 960 x 540, factor is 0.5 and screen is min(1.875, 1.40625) =
    // 1.40625. A height of 15 becomes 21.09, is cut to 21 and gives 10.5; unscaled it gives 7.5.
    // The cut comes before the factor, so the whole number is in window pixels and the result may
    // have a fraction.
    float IFont::scaledSize(uint32_t value, bool scaled, bool horizontal) const
    {
        const DisplayModeFullscreen& mode = MyEngine::GetInstance()->GetDisplay()->GetCurrentMode();
        const int32_t window = horizontal ? mode.windowWidth : mode.windowHeight;
        const int32_t render = horizontal ? mode.width : mode.height;
        // A window size of zero or less would make the division meaningless, so the value then
        // passes through unchanged.
        const float factor = window > 0 ? static_cast<float>(render) / static_cast<float>(window) : 1.0f;
        if (!scaled || !scaleWithScreen)
            return static_cast<float>(value) * factor;
        // The smaller of the two ratios serves both directions, so width and height grow by the
        // same amount on a wide or tall window.
        const float screen =
            std::min(static_cast<float>(mode.windowWidth) / 1024.0f, static_cast<float>(mode.windowHeight) / 768.0f);
        return std::trunc(static_cast<float>(value) * screen) * factor;
    }

    float IFont::GetHeight(const bool& scaled) const
    {
        return scaledSize(height, scaled, false);
    }

    void IFont::SetHeight(const uint32_t& value)
    {
        height = value;
        // GetFontHeight answers from lineHeight, so it has to follow the new height.
        lineHeight = static_cast<float>(value);
        ++changeCount;
    }

    float IFont::GetWidth(const bool& scaled) const
    {
        return scaledSize(width, scaled, true);
    }

    void IFont::SetWidth(const uint32_t& value)
    {
        width = value;
        ++changeCount;
    }

    void IFont::SetFontName(const std::wstring& name)
    {
        fontName = name;
        ++changeCount;
    }

    std::shared_ptr<IFontGlyphEntry> IFont::GetGlyph(const uint16_t&)
    {
        return nullptr;
    }

    IFontResourceHandle::IFontResourceHandle(const XML::Node& node) : NamedObject(node)
    {
        static const wchar_t* const method = L"Engine::IFontResourceHandle::IFontResourceHandle";
        const XML::Node* fileNode = node.GetChild(L"FILE", 0, false);
        if (!fileNode)
        {
            fontLog().Write(LogLevel::WARN, LogThreshold::L0, method, L" ", GetName(), L": no FILE given!");
            return;
        }
        File file(*fileNode);
        // Taken before the file is checked, so the warnings below and GetFileName can name a file
        // that was not found.
        fileName = file.GetName();
        if (!file.IsAttached())
        {
            fontLog().Write(LogLevel::WARN, LogThreshold::L0, method, L" ", GetName(), L": font file ", fileName,
                            L" not found!");
            return;
        }
        std::shared_ptr<FileBuffer> contents;
        if (!file.GetFileBuffer(contents) || !contents || contents->GetSize() == 0)
        {
            fontLog().Write(LogLevel::WARN, LogThreshold::L0, method, L" ", GetName(), L": font file ", fileName,
                            L" could not be read!");
            return;
        }
        buffer = contents;
        // The system call writes through a DWORD pointer, which is a different type from the
        // uint32_t field, so the count goes through a local.
        DWORD count = 0;
        handle = AddFontMemResourceEx(buffer->GetData(), buffer->GetSize(), nullptr, &count);
        fontCount = count;
    }

    IFontResourceHandle::~IFontResourceHandle()
    {
        // Null after each early return of the constructor and when the system took no font, so
        // there is nothing to give back.
        if (handle)
            RemoveFontMemResourceEx(handle);
    }

    FontManager::FontManager()
    {
        std::shared_ptr<FontStyle>& style = GetDefaultFontStyle();
        // The default style belongs to the process, not to this manager. The check keeps a second
        // manager from adding another pass to it, and leaves a style alone that already has
        // passes.
        if (style->GetPassCount() == 0)
            style->AddPass(FontStyle::Pass());
    }

    FontManager::~FontManager() = default;

    bool FontManager::Load(const XML::Node& node)
    {
        // Font files come first because a font opens its face in Create during loadFonts, and that
        // face may be in one of them. Factories read their settings before fonts for the same
        // reason: the fonts are made with them.
        if (const XML::Node* section = node.GetChild(L"RESOURCES", 0, false))
            loadResources(*section);
        if (const XML::Node* section = node.GetChild(L"FACTORYS", 0, false))
        {
            for (const XML::Node* child : section->GetChildren(L"FONT_FACTORY", false))
            {
                std::wstring name;
                child->GetAttributeValue(name, L"NAME");
                // This section only configures factories that are already registered; an element
                // with an unknown name is skipped.
                if (const std::shared_ptr<IFontFactory> factory = GetFontFactory(name))
                    factory->Load(*child);
            }
        }
        if (const XML::Node* section = node.GetChild(L"FONTS", 0, false))
            loadFonts(*section);
        if (const XML::Node* section = node.GetChild(L"FONTSTYLES", 0, false))
        {
            for (const XML::Node* child : section->GetChildren(L"FONTSTYLE", false))
                styles.Add(std::make_shared<FontStyle>(*child));
        }
        std::wstring name;
        if (node.GetAttributeValue(name, L"DEFAULT_FONT"))
        {
            // GetFont falls back to the current default, so an unknown name leaves the default as
            // it was.
            if (const std::shared_ptr<IFont> font = GetFont(name).lock())
                GetDefaultFont() = font;
        }
        // The default becomes a copy, so later changes to the registered style do not reach it. An
        // unknown name copies the current default style. Holders of the old pointer keep the old
        // style.
        if (node.GetAttributeValue(name, L"DEFAULT_FONTSYTLE"))
            GetDefaultFontStyle() = std::make_shared<FontStyle>(*GetFontStyle(name));
        // Read after the fonts, so a FONT without a TYPE in this same file was still made by the
        // factory that was the default before.
        if (node.GetAttributeValue(name, L"DEFAULT_FACTORY"))
            return SetDefaultFontFactory(name);
        return false;
    }

    void FontManager::loadResources(const XML::Node& node)
    {
        for (const XML::Node* child : node.GetChildren(L"FONT_RESOURCE", false))
        {
            auto resource = std::make_shared<IFontResourceHandle>(*child);
            // An earlier file's resource wins; the new handle gives its file back as it goes.
            resources.emplace(resource->GetName(), resource);
        }
    }

    void FontManager::loadFonts(const XML::Node& node)
    {
        for (const XML::Node* child : node.GetChildren(L"FONT", false))
        {
            std::shared_ptr<IFontFactory> factory = defaultFactory;
            std::wstring type;
            // A TYPE that names no registered factory falls back to the default factory; with no
            // default either, the font is skipped.
            if (child->GetAttributeValue(type, L"TYPE"))
            {
                if (const std::shared_ptr<IFontFactory> named = GetFontFactory(type))
                    factory = named;
            }
            if (!factory)
                continue;
            // The shared pointer takes over the factory's raw pointer at once, so a font that Add
            // refuses is destroyed here. Create comes after Add, so such a font never opens its
            // face.
            const std::shared_ptr<IFont> font(factory->CreateFontFromNode(*child));
            if (font && Add(font))
                font->Create();
        }
    }

    std::weak_ptr<IFont> FontManager::GetFont(const std::wstring& name)
    {
        if (const std::shared_ptr<IFont> found = findByNameOrAlias<IFont>(*this, name))
            return found;
        // This may be empty too, so callers have to lock the result and check it.
        return GetDefaultFont();
    }

    std::shared_ptr<FontStyle> FontManager::GetFontStyle(const std::wstring& name)
    {
        if (const std::shared_ptr<FontStyle> found = findByNameOrAlias(styles, name))
            return found;
        return GetDefaultFontStyle();
    }

    bool FontManager::CopyFontStyle(FontStyle& target, const std::wstring& name)
    {
        // Searches directly instead of calling GetFontStyle, whose result does not tell a found
        // style from the fallback.
        if (const std::shared_ptr<FontStyle> found = findByNameOrAlias(styles, name))
        {
            target = *found;
            return true;
        }
        target = *GetDefaultFontStyle();
        return false;
    }

    std::shared_ptr<IFontResourceHandle> FontManager::GetFontResource(const std::wstring& name) const
    {
        const auto found = resources.find(name);
        return found == resources.end() ? nullptr : found->second;
    }

    bool FontManager::RemoveFontResource(const std::wstring& name)
    {
        return resources.erase(name) != 0;
    }

    bool FontManager::AddFontFactory(std::shared_ptr<IFontFactory> factory)
    {
        if (!factory)
            return false;
        const std::wstring name = factory->GetName();
        // Checked before anything is stored, so the throw leaves the registered factories and the
        // default untouched.
        if (factories.count(name))
            throw error(L"IFontFactory " + name + L" already exists");
        factories[name] = factory;
        fontLog().Write(LogLevel::INFO, LogThreshold::L1, L"Engine::FontManager::AddFontFactory", L" ", name,
                        L" added!");
        // Has to follow the insertion, because SetDefaultFontFactory looks the factory up by name.
        // This also fills the gap after the default factory was removed.
        if (!defaultFactory)
            SetDefaultFontFactory(name);
        return true;
    }

    // The parameter is a shared pointer by value, so the factory outlives its entry in the map and
    // can still be compared with the fonts' plain pointers.
    bool FontManager::RemoveFontFactory(std::shared_ptr<IFontFactory> factory)
    {
        if (!factory)
            return false;
        const std::wstring name = factory->GetName();
        factories.erase(name);
        for (const std::shared_ptr<IFont>& font : GetAll())
        {
            if (font->GetFactory() == factory.get())
                RemoveFont(font);
        }
        fontLog().Write(LogLevel::INFO, LogThreshold::L1, L"Engine::FontManager::RemoveFontFactory", L" ", name,
                        L" removed!");
        if (defaultFactory != factory)
            return true;
        // No other registered factory moves up. Until a new default is set or another factory is
        // added, fonts without a known TYPE are skipped on load.
        defaultFactory.reset();
        fontLog().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::FontManager::RemoveFontFactory", L" ", name,
                        L" removed! -> No FontFactory assigned");
        return true;
    }

    bool FontManager::SetDefaultFontFactory(const std::wstring& name)
    {
        const std::shared_ptr<IFontFactory> factory = GetFontFactory(name);
        // An unknown name keeps the previous default factory.
        if (!factory)
        {
            fontLog().Write(LogLevel::ERR, LogThreshold::L1, L"Engine::FontManager::SetDefaultFontFactory",
                            L" IFontFactory ", name, L" does not exist!");
            return false;
        }
        defaultFactory = factory;
        fontLog().Write(LogLevel::INFO, LogThreshold::L1, L"Engine::FontManager::SetDefaultFontFactory", L" ", name,
                        L" set!");
        return true;
    }

    std::shared_ptr<IFontFactory> FontManager::GetFontFactory(const std::wstring& name) const
    {
        const auto found = factories.find(name);
        return found == factories.end() ? nullptr : found->second;
    }

    void FontManager::RemoveFont(std::weak_ptr<IFont> font)
    {
        // This share keeps the font alive past Remove. If the registry held the last one, the
        // default's weak pointer would otherwise have expired and the comparison below could not
        // match.
        const std::shared_ptr<IFont> removed = font.lock();
        if (!removed)
            return;
        Remove(removed);
        if (GetDefaultFont().lock() == removed)
            GetDefaultFont().reset();
    }

    std::weak_ptr<IFont>& FontManager::GetDefaultFont()
    {
        // Weak, so being the default does not keep a font alive: once its last owner lets go, lock
        // gives null. The reference lets callers replace or reset the slot.
        static std::weak_ptr<IFont> defaultFont;
        return defaultFont;
    }

    std::shared_ptr<FontStyle>& FontManager::GetDefaultFontStyle()
    {
        static std::shared_ptr<FontStyle> defaultStyle = std::make_shared<FontStyle>();
        return defaultStyle;
    }

    uint64_t FontManager::GetAtlasBytes() const
    {
        uint64_t bytes = 0;
        // Factories without atlas pages add zero through the base method.
        for (const auto& [name, factory] : factories)
            if (factory)
                bytes += factory->GetAtlasBytes();
        return bytes;
    }
}
