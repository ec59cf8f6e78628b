#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/time/ReadWriteLock.h"
#include "engine/text/FontManager.h"
#include "platform/win32/thread/CriticalSection.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// FreeType's handles, declared as FreeType declares them; only the plug-in's source sees the
// library's headers.
struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace Engine
{
    class DisplayModeFullscreen;
    class Texture2D;
}

namespace Font
{
    using TextureList = std::vector<std::shared_ptr<Engine::Texture2D>>;
    // Rendered pixels (x, y) of a glyph bitmap.
    using PointSet = std::set<std::pair<int32_t, int32_t>>;

    // The FreeType font plug-in: the library, the glyph-rendering settings and the atlas textures
    // that all its fonts share.
    class FreetypeFontFactory : public Engine::IFontFactory, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        FreetypeFontFactory();
        ~FreetypeFontFactory() override;
        FreetypeFontFactory(const FreetypeFontFactory&) = delete;
        FreetypeFontFactory& operator=(const FreetypeFontFactory&) = delete;

        using Engine::IFontFactory::Load;
        // RECREATE_ALL_GLYPHS, TEXTURE_SIZE, DISTFIELD_SIZE, MULTIPLIKATOR, MIN_INTENSITY,
        // CREATE_DISTFIELD; a missing one keeps its value.
        void Load(const Engine::XML::Node& node) override;
        Engine::IFont* CreateFont(const std::wstring& name) override;
        Engine::IFont* CreateFontFromNode(const Engine::XML::Node& node) override;

        // A cleared TEXTURE_SIZE square with its packer; empty when the texture manager gives none.
        std::shared_ptr<Engine::Texture2D> CreateAtlasTexture();
        // Releases those of the list the factory holds, then tells every font about the whole list.
        void ReleaseTextures(TextureList textures);
        // The atlas textures, oldest first.
        TextureList GetAtlasTextures() const;
        // Every atlas texture is TEXTURE_SIZE squared, four bytes a texel.
        uint64_t GetAtlasBytes() const override;

        int32_t OnDisplayModeChanged(const Engine::DisplayModeFullscreen& mode);
        int32_t OnRendererDestroyed();

        // Shared with the fonts, whose faces it must outlive.
        std::shared_ptr<FT_LibraryRec_> GetLibrary();
        uint32_t GetTextureSize() const { return textureSize; }
        uint32_t GetDistanceFieldSize() const { return distanceFieldSize; }
        uint32_t GetMultiplier() const { return multiplier; }
        uint32_t GetMinIntensity() const { return minIntensity; }
        bool IsCreatingDistanceField() const { return createDistanceField; }

        // Guards the atlas list and the packers of its textures; recursive.
        CRITICAL_SECTION& GetAtlasLock() const { return atlasLock; }

        // After a display-mode change, every glyph a font had is rendered again at once.
        static bool& RecreateAllGlyphs();

        // The settings a file may ask for, at most (one line when it asks for more).
        static constexpr uint32_t kMaxTextureSize = 4096;
        static constexpr uint32_t kMaxMultiplier = 8;
        static constexpr uint32_t kMaxDistanceFieldSize = 32;

        SigSlot::signal1<TextureList&, SigSlot::multi_threaded_local> TexturesReleased;

    private:
        static void limitSetting(uint32_t& value, uint32_t least, uint32_t most, const wchar_t* key);

        TextureList atlasTextures;
        // Fonts rendering on two workers at once both read and extend the atlas list.
        mutable CRITICAL_SECTION atlasLock;
        std::shared_ptr<FT_LibraryRec_> library;
        uint32_t textureSize = 512;
        uint32_t distanceFieldSize = 0;
        uint32_t multiplier = 1;
        uint32_t minIntensity = 128;
        bool createDistanceField = false;
    };

    // The glyphs a font has, by character. Text asks for a glyph per character drawn, and most of
    // them are among the first 256: those are found at their place in a table, the rest in the
    // map that holds them all.
    class GlyphMap
    {
    public:
        using Map = std::map<uint16_t, std::shared_ptr<Engine::IFontGlyphEntry>>;

        GlyphMap() = default;
        GlyphMap(const GlyphMap&) = delete;
        GlyphMap& operator=(const GlyphMap&) = delete;

        // Null when the character has no entry.
        const std::shared_ptr<Engine::IFontGlyphEntry>* Find(uint16_t character) const
        {
            if (character < kTabled)
                return tabled[character];
            const auto found = glyphs.find(character);
            return found == glyphs.end() ? nullptr : &found->second;
        }

        void Set(uint16_t character, std::shared_ptr<Engine::IFontGlyphEntry> entry)
        {
            std::shared_ptr<Engine::IFontGlyphEntry>& kept = glyphs[character];
            kept = std::move(entry);
            if (character < kTabled)
                tabled[character] = &kept;
        }

        // Leaves the font without glyphs.
        Map Take()
        {
            tabled.fill(nullptr);
            return std::exchange(glyphs, Map());
        }

        template <typename Predicate>
        void EraseIf(Predicate drop)
        {
            for (auto it = glyphs.begin(); it != glyphs.end();)
            {
                if (!drop(*it->second))
                {
                    ++it;
                    continue;
                }
                if (it->first < kTabled)
                    tabled[it->first] = nullptr;
                it = glyphs.erase(it);
            }
        }

        const Map& All() const { return glyphs; }

    private:
        static constexpr uint16_t kTabled = 256;

        Map glyphs;
        // Into the map's entries, which stay where they are until erased.
        std::array<const std::shared_ptr<Engine::IFontGlyphEntry>*, kTabled> tabled{};
    };

    // One FreeType face opened from a font resource's bytes; glyphs are rendered on demand into
    // the factory's atlas textures and kept per character.
    class FTFont : public Engine::IFont, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        explicit FTFont(FreetypeFontFactory* factory);
        FTFont(const std::wstring& name, FreetypeFontFactory* factory);
        ~FTFont() override;
        FTFont(const FTFont&) = delete;
        FTFont& operator=(const FTFont&) = delete;

        // Opens the face from the font resource named by the font name; without a resource the
        // font stays uncreated and a later call may succeed.
        void Create() override;
        void SetLineSpacing(const float& spacing) override;
        void SetHeight(const uint32_t& value) override;
        void SetWidth(const uint32_t& value) override;
        void SetSize(const int32_t& value) override;
        void SetFontName(const std::wstring& name) override;
        // Empty while the font is not created. A character that cannot be placed is tried three
        // times; then its entry comes back without bitmap and stays so until the font changes
        // (name, size or display mode). What FreeType refuses (the size, the glyph) and a glyph
        // larger than the atlas give such an entry at once.
        std::shared_ptr<Engine::IFontGlyphEntry> GetGlyph(const uint16_t& character) override;

        int32_t OnDisplayModeChanged(const Engine::DisplayModeFullscreen& mode);
        int32_t OnTexturesReleased(TextureList& textures);

        bool IsCreated() const { return created; }
        bool HasFace() const { return face != nullptr; }
        TextureList GetOwnTextures();
        std::vector<uint16_t> GetCachedCharacters();
        // Whether the character failed its attempts and is not tried again until the font changes.
        bool HasGivenUp(uint16_t character);

        // The distance-field value of the rendered pixel (x, y): 0.5 on the outline, towards 1
        // inside and 0 outside, saturating at range rendered pixels.
        static float DistanceSample(int32_t x, int32_t y, const PointSet& inside, const PointSet& outside, float range);

        static constexpr int kGlyphAttempts = 3;

    private:
        void ApplyCharSize();
        // FT_Set_Char_Size in pixels; FreeType's error code.
        int setCharSize(float width, float height);
        bool createGlyph(Engine::IFontGlyphEntry& entry, uint32_t m, PointSet& inside, PointSet& outside, bool plain);
        // One line per font and size for all its glyph failures. What FreeType refuses does not
        // change by asking again: the glyph is given up at once.
        void logGlyphError(const wchar_t* what, uint16_t character, int code);
        bool AllocateGlyphRect(std::shared_ptr<Engine::Texture2D>& texture, Engine::RECTANGLE<uint32_t>& region,
                               uint32_t width, uint32_t height);
        void writeDistanceField(Engine::IFontGlyphEntry& entry, uint32_t m, const PointSet& inside,
                                const PointSet& outside);
        // One lookup-or-render under the lock; failed tells that it did not render. On the last
        // attempt a failed character is given up.
        std::shared_ptr<Engine::IFontGlyphEntry> lookup(uint16_t character, bool& failed, bool lastAttempt);
        void dropGlyphs();
        void connect();
        float faceLineHeight() const;

        bool created = false;
        FreetypeFontFactory* ftFactory;
        TextureList ownTextures;
        GlyphMap glyphs;
        std::shared_ptr<FT_LibraryRec_> library;
        FT_FaceRec_* face = nullptr;
        // The font resource's bytes, which the face reads for as long as it lives. Nothing writes
        // them once the resource has read its file, so the font holds them instead of a copy.
        std::shared_ptr<const Engine::FileBuffer> faceData;
        uint32_t faceDataSize = 0;
        // The size last given to the face, in 26.6 units.
        bool sizeSet = false;
        long sizeWidth = 0;
        long sizeHeight = 0;
        // FreeType refused the size last asked: no glyph of it can render.
        bool sizeRefused = false;
        int sizeError = 0;
        bool glyphErrorLogged = false;
        bool lastingFailure = false;
        bool pixelModeLogged = false;
        std::set<uint16_t> givenUp;
        // The texels of the glyph being written, kept for the next one.
        std::vector<uint8_t> glyphTexels;
        Engine::ReadWriteLock lock;
    };
}
