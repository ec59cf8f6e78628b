#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/text/FontStyle.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace Engine
{
    class FileBuffer;
    class IFontFactory;
    class Texture2D;

    namespace XML
    {
        class Node;
    }

    // One rendered glyph in a font's atlas. Sizes and offsets are nominal pixels (the font's
    // scaled size); the texture rectangle is in texels.
    class IFontGlyphEntry
    {
    public:
        uint16_t character = 0;
        float advance = 0.0f;
        float lineHeight = 0.0f;
        bool hasBitmap = true;
        std::shared_ptr<Texture2D> texture;
        RECTANGLE<float> textureRect;
        uint32_t width = 0;
        uint32_t height = 0;
        float texelScaleX = 1.0f;
        float texelScaleY = 1.0f;
        // From the pen position to the bitmap's left edge, and from the top of the line to its top.
        float offsetX = 0.0f;
        float offsetY = 0.0f;
    };

    // A font made by a font factory: its face name, size and line metrics. The back end opens the
    // face and renders the glyphs.
    class IFont : public NamedObject
    {
    public:
        explicit IFont(IFontFactory* factory);
        IFont(IFontFactory* factory, const std::wstring& name);
        ~IFont() override;

        // Writes only what the object writes.
        void Save(XML::Node& node) const override;
        // NAME, FONT_NAME, HEIGHT, WIDTH, ITALIC, SIZE, LINE_SPACING, SCALE_WITH_SCREEN and
        // NAME_ALIASES; a missing key leaves its field alone.
        void Load(const XML::Node& node) override;
        // Opens the face; called once the font is registered. The base has nothing to open.
        virtual void Create() {}
        virtual float GetFontHeight() const { return lineHeight; }
        virtual void SetLineSpacing(const float& spacing) { lineSpacing = spacing; }
        virtual float GetLineSpacing() const { return lineSpacing; }
        // In render pixels; scaled: relative to the 1024 x 768 reference screen, in whole pixels.
        virtual float GetHeight(const bool& scaled) const;
        virtual void SetHeight(const uint32_t& value);
        virtual float GetWidth(const bool& scaled) const;
        virtual void SetWidth(const uint32_t& value);
        virtual int32_t GetSize() const { return size; }
        virtual void SetSize(const int32_t& value) { size = value; }
        virtual void SetFontName(const std::wstring& name);
        // The glyph of one UTF-16 code unit; the base has none.
        virtual std::shared_ptr<IFontGlyphEntry> GetGlyph(const uint16_t& character);

        IFontFactory* GetFactory() const { return factory; }
        const std::wstring& GetFontName() const { return fontName; }
        bool IsItalic() const { return italic; }
        bool IsScaledWithScreen() const { return scaleWithScreen; }
        uint32_t GetChangeCount() const { return changeCount; }
        const std::set<std::wstring>& GetAliases() const { return aliases; }

    protected:
        // Render pixels per window pixel times the value, scaled to the screen when asked.
        float scaledSize(uint32_t value, bool scaled, bool horizontal) const;

        IFontFactory* factory;
        std::wstring fontName = L"Arial";
        bool italic = false;
        uint32_t height = 15;
        uint32_t width = 0;
        int32_t size = 400;
        float lineHeight = 20.0f;
        float lineSpacing = 1.1f;
        bool scaleWithScreen = true;
        uint32_t changeCount = 0;
        std::set<std::wstring> aliases;
    };

    // A font plug-in, registered with the font manager under its name.
    class IFontFactory : public NamedObject
    {
    public:
        explicit IFontFactory(const std::wstring& name) : NamedObject(name) {}

        using Object::Load;
        // The factory's FONT_FACTORY element; the base reads nothing.
        virtual void Load(const XML::Node&) {}
        // A new font of that name; the caller owns it.
        virtual IFont* CreateFont(const std::wstring& name) = 0;
        // A new font read from a FONT element; the caller owns it.
        virtual IFont* CreateFontFromNode(const XML::Node& node) = 0;
        // The bytes of the texture pages its glyphs are drawn from; zero without such pages.
        virtual uint64_t GetAtlasBytes() const { return 0; }
    };

    // A font file added to the system for as long as the handle lives.
    class IFontResourceHandle : public NamedObject
    {
    public:
        // NAME and the file described by the FILE child; a file that cannot be read leaves the
        // system handle null, with one line naming it.
        explicit IFontResourceHandle(const XML::Node& node);
        ~IFontResourceHandle() override;
        IFontResourceHandle(const IFontResourceHandle&) = delete;
        IFontResourceHandle& operator=(const IFontResourceHandle&) = delete;

        void* GetHandle() const { return handle; }
        uint32_t GetFontCount() const { return fontCount; }
        // The file's bytes; null when it was not read.
        const std::shared_ptr<FileBuffer>& GetBuffer() const { return buffer; }
        // The path the FILE child names; empty without one.
        const std::wstring& GetFileName() const { return fileName; }

    private:
        std::wstring fileName;
        void* handle = nullptr;
        uint32_t fontCount = 0;
        std::shared_ptr<FileBuffer> buffer;
    };

    // The registry of fonts by name, of font styles, font factories and font files, and the
    // defaults. The first factory added becomes the default one.
    class FontManager : public BaseManagerSharedPtr<IFont>
    {
    public:
        FontManager();
        ~FontManager() override;

        // One font file: RESOURCES, FACTORYS, FONTS, FONTSTYLES, DEFAULT_FONT,
        // DEFAULT_FONTSYTLE and DEFAULT_FACTORY. The result of setting DEFAULT_FACTORY, else false.
        bool Load(const XML::Node& node);

        // By name, else the first font in name order with that alias, else the default font.
        std::weak_ptr<IFont> GetFont(const std::wstring& name);
        // As GetFont for styles, with the default font style last: never empty.
        std::shared_ptr<FontStyle> GetFontStyle(const std::wstring& name);
        // Copies what GetFontStyle finds into target; false when that was the default style.
        bool CopyFontStyle(FontStyle& target, const std::wstring& name);
        std::shared_ptr<IFontResourceHandle> GetFontResource(const std::wstring& name) const;
        // Lets the file of that name go once no font holds it; false when there is none.
        bool RemoveFontResource(const std::wstring& name);
        BaseManagerSharedPtr<FontStyle>& GetFontStyles() { return styles; }

        // Throws Engine::error for a second factory of the same name.
        bool AddFontFactory(std::shared_ptr<IFontFactory> factory);
        // Also removes every font the factory made.
        bool RemoveFontFactory(std::shared_ptr<IFontFactory> factory);
        bool SetDefaultFontFactory(const std::wstring& name);
        std::shared_ptr<IFontFactory> GetFontFactory(const std::wstring& name) const;
        const std::shared_ptr<IFontFactory>& GetDefaultFontFactory() const { return defaultFactory; }
        // The atlas pages of every factory.
        uint64_t GetAtlasBytes() const;

        // Also empties the default font when it is that font.
        void RemoveFont(std::weak_ptr<IFont> font);

        // The process-wide default font, empty until a font file names one.
        static std::weak_ptr<IFont>& GetDefaultFont();
        // The process-wide default font style, made on first use.
        static std::shared_ptr<FontStyle>& GetDefaultFontStyle();

    private:
        void loadResources(const XML::Node& node);
        void loadFonts(const XML::Node& node);

        BaseManagerSharedPtr<FontStyle> styles;
        std::map<std::wstring, std::shared_ptr<IFontFactory>> factories;
        std::shared_ptr<IFontFactory> defaultFactory;
        std::map<std::wstring, std::shared_ptr<IFontResourceHandle>> resources;
    };
}
