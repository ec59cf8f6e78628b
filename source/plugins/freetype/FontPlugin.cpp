/*
 * Turns characters into textured glyph entries on demand with FreeType, packing the images of
 * several fonts into shared square atlas pages. The factory holds the library handle and the list
 * of pages; a font holds its open face, its glyph cache and the pages it has used. A request runs
 * from GetGlyph through lookup and createGlyph to AllocateGlyphRect, and ends in writeGlyph for
 * plain coverage or writeDistanceField for a distance field. Create has to run first, since
 * GetGlyph answers null until then. The font's lock is taken before the factory's atlas lock, and
 * a release of pages is signalled to the fonts so that they forget the glyphs on them.
 */
#include "plugins/freetype/FontPlugin.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/BinPacker.h"
#include "engine/render/IRenderer.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"
#include "platform/win32/system/Clock.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>

namespace Font
{
    namespace
    {
        using Packer = Engine::BinPacker<uint32_t>;

        Engine::Display* display()
        {
            return Engine::MyEngine::GetInstance()->GetDisplay();
        }

        // The texture manager of the installed renderer; null without one.
        Engine::TextureManager* textureManager()
        {
            Engine::Display* shown = display();
            return shown->HasRenderer() ? shown->GetRenderer()->GetTextureManager() : nullptr;
        }

        // The coverage of a glyph bitmap's pixels, 0 to 255. FreeType hands 8-bit grey from
        // outlines but 1-bit mono from bitmap fonts at their own sizes, and a negative pitch
        // stores the rows bottom up (the buffer then starts with the last row).
        class BitmapPixels
        {
        public:
            explicit BitmapPixels(const FT_Bitmap& bitmap) : bitmap(bitmap)
            {
                // Subtracting from 0u gives the size of a negative pitch without signed overflow:
                // -4 becomes 4.
                const unsigned pitch =
                    bitmap.pitch < 0 ? 0u - static_cast<unsigned>(bitmap.pitch) : static_cast<unsigned>(bitmap.pitch);
                // Mono rows pack eight pixels into a byte, rounded up: a width of 10 needs (10 +
                // 7) / 8 = 2 bytes.
                const unsigned rowBytes =
                    bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (bitmap.width + 7) / 8 : bitmap.width;
                // At checks nothing itself, so IsReadable must be asked first. It is false for a
                // missing buffer, for rows too short for the width and for pixel modes other than
                // mono and grey.
                readable = bitmap.buffer && pitch >= rowBytes &&
                           (bitmap.pixel_mode == FT_PIXEL_MODE_MONO || bitmap.pixel_mode == FT_PIXEL_MODE_GRAY);
                step = pitch;
                // The highest grey value, used as divisor in At. A count of 0 or 1 would make the
                // division useless or impossible, so it is taken as the full 255.
                grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
            }

            bool IsReadable() const { return readable; }

            uint8_t At(int32_t x, int32_t y) const
            {
                // With a negative pitch and 5 rows, y = 0 reads row 4 of the buffer and y = 4
                // reads row 0.
                const size_t row = bitmap.pitch < 0 ? bitmap.rows - 1 - static_cast<size_t>(y) : static_cast<size_t>(y);
                const uint8_t* const bytes = bitmap.buffer + row * step;
                // The leftmost pixel is the highest bit: x = 10 looks at byte 1 with the mask 0x80
                // >> 2 = 0x20.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    return (bytes[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                const unsigned value = bytes[x];
                // Stretches fewer grey levels to the full range: with 17 levels the highest is 16,
                // and a value of 8 becomes 8 * 255 / 16 = 127. The minimum catches values above
                // the declared highest level.
                return grays == 255 ? static_cast<uint8_t>(value)
                                    : static_cast<uint8_t>(std::min(255u, value * 255u / grays));
            }

        private:
            // Only a reference to the bitmap in the face's glyph slot: loading another glyph into
            // that face changes what it refers to, so the object must not be kept beyond the
            // current glyph.
            const FT_Bitmap& bitmap;
            bool readable = false;
            size_t step = 0;
            unsigned grays = 255;
        };

        // White texels whose alpha is the coverage, written as bytes into one rectangle; the
        // buffer stays with the font for its next glyph. The page keeps its texels in memory (a
        // lock that is not DISCARD), so the glyphs of a line or a new font reach the device
        // together when the page is next drawn: an upload per glyph costs the driver far more
        // than the few texels it carries.
        void writeGlyph(Engine::Texture2D& texture, const Engine::RECTANGLE<int>& rect, const BitmapPixels& pixels,
                        std::vector<uint8_t>& texels)
        {
            // The size comes from the rectangle and not from the bitmap, so the rectangle must not
            // be larger than the bitmap or At would read past its end.
            const auto columns = static_cast<size_t>(rect.GetWidth());
            const auto rows = static_cast<size_t>(rect.GetHeight());
            texels.resize(columns * rows * 4);
            uint8_t* out = texels.data();
            for (size_t y = 0; y < rows; ++y)
                for (size_t x = 0; x < columns; ++x, out += 4)
                {
                    // The three colour bytes are equal, so only the place of the alpha as fourth
                    // byte matters for the layout.
                    out[0] = 0xFF;
                    out[1] = 0xFF;
                    out[2] = 0xFF;
                    out[3] = pixels.At(static_cast<int32_t>(x), static_cast<int32_t>(y));
                }
            texture.SetTexels(rect, texels.data(), columns * 4, 0, Engine::LockFlags::WRITE);
        }

        // Asks one page for room. A missing page, one without a packer and a full one all answer
        // false and leave the region as it was, so the caller can go on to the next page.
        bool insertInto(const std::shared_ptr<Engine::Texture2D>& texture, Engine::RECTANGLE<uint32_t>& region,
                        uint32_t width, uint32_t height)
        {
            if (!texture || !texture->HasComponent<Packer>())
                return false;
            const Packer::Node* node = texture->GetComponent<Packer>()->Insert(width, height);
            if (!node)
                return false;
            region = Engine::RECTANGLE<uint32_t>(node->left, node->top, node->right, node->bottom);
            return true;
        }

        // A library handle that FT_Done_FreeType releases when its last holder lets go.
        std::shared_ptr<FT_LibraryRec_> initLibrary()
        {
            FT_Library made = nullptr;
            if (FT_Init_FreeType(&made) != 0)
                return nullptr;
            return std::shared_ptr<FT_LibraryRec_>(made, [](FT_Library done) { FT_Done_FreeType(done); });
        }

        // Tries all points and compares squared distances, so that one square root at the end is
        // enough: from (0, 0) to (3, 4) best is 25 and the result 5. An empty set gives the root
        // of FLT_MAX, about 1.8e19, which counts as out of reach in DistanceSample. The cost grows
        // with the size of the set, for each sample.
        float nearestDistance(int32_t x, int32_t y, const PointSet& points)
        {
            float best = FLT_MAX;
            for (const auto& [px, py] : points)
            {
                const float dx = static_cast<float>(px - x);
                const float dy = static_cast<float>(py - y);
                best = std::min(best, dx * dx + dy * dy);
            }
            return std::sqrt(best);
        }
    }

    // ---------------------------------------------------------------- the factory

    FreetypeFontFactory::FreetypeFontFactory() : Engine::IFontFactory(L"FT_FONT_FACTORY")
    {
        // Has to come before the signals are connected, because both handlers enter this lock.
        InitializeCriticalSection(&atlasLock);
        library = initLibrary();
        Engine::Display* shown = display();
        shown->modeChangedSignal.connect(this, &FreetypeFontFactory::OnDisplayModeChanged, 0);
        if (shown->HasRenderer())
            shown->GetRenderer()->destroyedSignal.connect(this, &FreetypeFontFactory::OnRendererDestroyed, 0x7FFFFFFF);
    }

    FreetypeFontFactory::~FreetypeFontFactory()
    {
        {
            // The inner block makes the guard leave the lock before DeleteCriticalSection destroys
            // it below.
            Platform::CriticalSectionLock guard(atlasLock);
            if (Engine::TextureManager* manager = textureManager())
            {
                for (const std::shared_ptr<Engine::Texture2D>& texture : atlasTextures)
                    manager->ReleaseTexture(texture);
            }
            atlasTextures.clear();
        }
        // A font that outlives the factory keeps the library for its face.
        library.reset();
        DeleteCriticalSection(&atlasLock);
    }

    void FreetypeFontFactory::Load(const Engine::XML::Node& node)
    {
        // This flag is a static shared by all factories, so loading one factory's node can change
        // it for the others too.
        node.GetAttributeValue(RecreateAllGlyphs(), L"RECREATE_ALL_GLYPHS");
        node.GetAttributeValue(textureSize, L"TEXTURE_SIZE");
        node.GetAttributeValue(distanceFieldSize, L"DISTFIELD_SIZE");
        node.GetAttributeValue(multiplier, L"MULTIPLIKATOR");
        node.GetAttributeValue(minIntensity, L"MIN_INTENSITY");
        node.GetAttributeValue(createDistanceField, L"CREATE_DISTFIELD");
        // Each atlas texture is a square of the size; the glyphs render at the multiplier.
        limitSetting(textureSize, 16, kMaxTextureSize, L"TEXTURE_SIZE");
        limitSetting(multiplier, 1, kMaxMultiplier, L"MULTIPLIKATOR");
        // Zero is allowed here: the range in DistanceSample is then 0 and the field becomes a hard
        // edge of 0 and 1.
        limitSetting(distanceFieldSize, 0, kMaxDistanceFieldSize, L"DISTFIELD_SIZE");
    }

    // Forces a setting into its range in place and warns only if that changed it: a TEXTURE_SIZE
    // of 8 with a least value of 16 is logged and becomes 16.
    void FreetypeFontFactory::limitSetting(uint32_t& value, uint32_t least, uint32_t most, const wchar_t* key)
    {
        const uint32_t taken = std::clamp(value, least, most);
        if (taken == value)
            return;
        if (Engine::Log::IsWanted(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"FONT"))
        {
            Engine::Log line(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"FONT");
            line.Begin(nullptr) << L"Font::FreetypeFontFactory::Load " << key << L"=\"" << value << L"\" taken as "
                                << taken << L"!";
        }
        // Assigned after the log line, which still needs the value as it was read.
        value = taken;
    }

    // The font comes back unopened; its file is read by Create.
    Engine::IFont* FreetypeFontFactory::CreateFont(const std::wstring& name)
    {
        return new FTFont(name, this);
    }

    Engine::IFont* FreetypeFontFactory::CreateFontFromNode(const Engine::XML::Node& node)
    {
        FTFont* font = new FTFont(this);
        font->Load(node);
        return font;
    }

    // Makes one more empty page and enters it in the shared list. The result is null if there is
    // no renderer or the manager makes no texture, and the list then stays as it is.
    std::shared_ptr<Engine::Texture2D> FreetypeFontFactory::CreateAtlasTexture()
    {
        Engine::TextureManager* manager = textureManager();
        std::shared_ptr<Engine::Texture2D> texture = manager ? manager->CreateTexture2D() : nullptr;
        if (!texture)
            return nullptr;
        Engine::Texture2DInfo description;
        description.width = static_cast<int32_t>(textureSize);
        description.height = static_cast<int32_t>(textureSize);
        description.requestedFormat = Engine::DisplayFormat::ARGB8_U;
        texture->CreateFromUserEingabe(description);
        // The packer starts with the whole square free and travels with the page, so fonts sharing
        // the page also share the record of what is taken. insertInto passes over pages without
        // it.
        texture->AddComponent(new Packer(0, 0, textureSize, textureSize, texture.get()));
        // No clearing here: the copy the first glyph's lock makes starts transparent black, and
        // the device gets the page whole when it is first drawn; a fill would only do that twice.
        Platform::CriticalSectionLock guard(atlasLock);
        atlasTextures.push_back(texture);
        return texture;
    }

    // The list is taken by value: fonts remove entries from their own lists while the signal runs,
    // and that must not disturb the list being walked.
    void FreetypeFontFactory::ReleaseTextures(TextureList textures)
    {
        {
            Platform::CriticalSectionLock guard(atlasLock);
            Engine::TextureManager* manager = textureManager();
            for (const std::shared_ptr<Engine::Texture2D>& texture : textures)
            {
                const auto held = std::find(atlasTextures.begin(), atlasTextures.end(), texture);
                // A page no longer in the list was released before or is not from this factory, so
                // it is not handed to the manager again.
                if (held == atlasTextures.end())
                    continue;
                if (manager)
                    manager->ReleaseTexture(texture);
                atlasTextures.erase(held);
            }
        }
        // Emitted after the atlas lock is left. The handlers take a font's lock, while a font
        // placing a glyph holds its own lock and then takes the atlas lock; emitting under the
        // guard would reverse that order and could deadlock two threads.
        TexturesReleased.emit(textures);
    }

    // Returns a copy, so a caller can walk it while pages are added or released.
    TextureList FreetypeFontFactory::GetAtlasTextures() const
    {
        Platform::CriticalSectionLock guard(atlasLock);
        return atlasTextures;
    }

    uint64_t FreetypeFontFactory::GetAtlasBytes() const
    {
        Platform::CriticalSectionLock guard(atlasLock);
        // Four bytes per texel, widened to 64 bits before multiplying: three pages of 1024 make 3
        // * 1024 * 1024 * 4 = 12582912 bytes.
        return static_cast<uint64_t>(atlasTextures.size()) * textureSize * textureSize * 4;
    }

    // Does not emit TexturesReleased, because each font is connected to the mode change itself and
    // empties its cache in its own handler.
    int32_t FreetypeFontFactory::OnDisplayModeChanged(const Engine::DisplayModeFullscreen&)
    {
        Platform::CriticalSectionLock guard(atlasLock);
        if (Engine::TextureManager* manager = textureManager())
        {
            for (const std::shared_ptr<Engine::Texture2D>& texture : atlasTextures)
                manager->ReleaseTexture(texture);
        }
        atlasTextures.clear();
        return false;
    }

    int32_t FreetypeFontFactory::OnRendererDestroyed()
    {
        // The texture manager goes away with the renderer and takes the textures along.
        Platform::CriticalSectionLock guard(atlasLock);
        atlasTextures.clear();
        return false;
    }

    // Tries again if the library could not be started in the constructor. The result can still be
    // null, which FTFont::Create treats like a file that cannot be opened.
    std::shared_ptr<FT_LibraryRec_> FreetypeFontFactory::GetLibrary()
    {
        if (!library)
            library = initLibrary();
        return library;
    }

    bool& FreetypeFontFactory::RecreateAllGlyphs()
    {
        static bool recreate = false;
        return recreate;
    }

    // ---------------------------------------------------------------- the font

    FTFont::FTFont(FreetypeFontFactory* factory) : Engine::IFont(factory), ftFactory(factory)
    {
        connect();
    }

    FTFont::FTFont(const std::wstring& name, FreetypeFontFactory* factory)
        : Engine::IFont(factory, name), ftFactory(factory)
    {
        connect();
    }

    void FTFont::connect()
    {
        display()->modeChangedSignal.connect(this, &FTFont::OnDisplayModeChanged, 0x7FFFFFFF);
        ftFactory->TexturesReleased.connect(this, &FTFont::OnTexturesReleased, 0x7FFFFFFF);
    }

    FTFont::~FTFont()
    {
        // The face has to be closed first: it reads from the file data in memory and belongs to
        // the library, both of which are let go below.
        if (face)
            FT_Done_Face(face);
        faceData.reset();
        library.reset();
        givenUp.clear();
        glyphs.Take();
        ownTextures.clear();
    }

    // FreeType's metrics are in 64ths of a pixel and the descender is normally negative, so the
    // difference spans both: 896 and -256 give 1152 / 64 = 18 pixels. Needs an open face, and the
    // result belongs to the size last set on it.
    float FTFont::faceLineHeight() const
    {
        return static_cast<float>(face->size->metrics.ascender - face->size->metrics.descender) / 64.0f;
    }

    // Opens the face once. Without a font resource it returns before created is set, so a later
    // call tries again. A file that FreeType refuses does set created: GetGlyph then answers with
    // entries that have no bitmap, and the file is not tried again.
    void FTFont::Create()
    {
        if (created)
            return;
        library = ftFactory->GetLibrary();
        const std::shared_ptr<Engine::IFontResourceHandle> resource =
            Engine::MyEngine::GetInstance()->GetFontManager()->GetFontResource(fontName);
        if (!resource)
            return;
        faceDataSize = resource->GetBuffer() ? resource->GetBuffer()->GetSize() : 0;
        // The buffer is held as long as the face, since FreeType reads from it without copying. An
        // empty one leaves faceData null, and the call below is then skipped in favour of an error
        // code.
        if (faceDataSize > 0)
            faceData = resource->GetBuffer();
        const FT_Error error = faceData && library ? FT_New_Memory_Face(library.get(), faceData->GetData(),
                                                                        static_cast<FT_Long>(faceDataSize), 0, &face)
                                                   : FT_Err_Invalid_Argument;
        if (error == 0)
        {
            // The metrics read by faceLineHeight depend on the size, so it must be set before.
            setCharSize(GetWidth(true), GetHeight(true));
            lineHeight = faceLineHeight();
        }
        else
        {
            // The other methods test the face for null to tell whether the file opened.
            face = nullptr;
            // A missing file was named when its resource was read; a damaged one is named here.
            if (faceData && Engine::Log::IsWanted(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"FONT"))
            {
                Engine::Log line(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"FONT");
                line.Begin(nullptr) << L"Font::FTFont::Create " << GetName() << L": font file "
                                    << resource->GetFileName() << L" is no font FreeType can open (error " << error
                                    << L")!";
            }
        }
        created = true;
    }

    void FTFont::SetLineSpacing(const float& spacing)
    {
        Engine::IFont::SetLineSpacing(spacing);
        // Without an open face there are no metrics to scale. With a face height of 18, a spacing
        // of 1.5 gives 27.
        if (created && face)
            lineHeight = faceLineHeight() * spacing;
    }

    void FTFont::SetHeight(const uint32_t& value)
    {
        // Cached glyphs are found by character alone, without their size, so a new size has to
        // empty the cache or old images would still be served. The same holds for the width and
        // size setters.
        Engine::IFont::SetHeight(value);
        dropGlyphs();
    }

    void FTFont::SetWidth(const uint32_t& value)
    {
        Engine::IFont::SetWidth(value);
        dropGlyphs();
    }

    void FTFont::SetSize(const int32_t& value)
    {
        Engine::IFont::SetSize(value);
        dropGlyphs();
    }

    void FTFont::SetFontName(const std::wstring& name)
    {
        Engine::IFont::SetFontName(name);
        dropGlyphs();
    }

    // Gives back whole pages, including those that also carry glyphs of other fonts. Those fonts
    // hear of it through TexturesReleased and render the lost glyphs again when asked.
    void FTFont::dropGlyphs()
    {
        TextureList textures;
        {
            Engine::ReadWriteLock::ExclusiveScope guard(lock);
            glyphs.Take();
            givenUp.clear();
            glyphErrorLogged = false;
            // Only copied here; OnTexturesReleased takes the pages out of ownTextures when the
            // signal comes back.
            textures = ownTextures;
        }
        // Called after the guard has ended, because the signal leads back into this font's
        // OnTexturesReleased, which takes the same lock.
        ftFactory->ReleaseTextures(textures);
    }

    int FTFont::setCharSize(float width, float height)
    {
        // FreeType takes sizes in 64ths: 12.5 becomes 800. Comparing the converted values lets
        // sizes that differ by less than a 64th count as the same.
        const long w = static_cast<long>(width * 64.0f);
        const long h = static_cast<long>(height * 64.0f);
        // Setting a TrueType face's size runs its hinting programs: a size it has already is
        // left as it is, which FreeType would come to anyway. A size it refused stays refused.
        if ((sizeSet || sizeRefused) && w == sizeWidth && h == sizeHeight)
            return sizeRefused ? sizeError : 0;
        // Zero for both resolutions means 72 dpi to FreeType, at which one point is one pixel, so
        // the sizes passed are pixels.
        const FT_Error error = FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(w), static_cast<FT_F26Dot6>(h), 0, 0);
        sizeSet = error == 0;
        sizeRefused = error != 0;
        sizeError = error;
        sizeWidth = w;
        sizeHeight = h;
        return error;
    }

    void FTFont::logGlyphError(const wchar_t* what, uint16_t character, int code)
    {
        // Set before the early return, so lookup gives the character up at once even when the
        // message itself is held back.
        lastingFailure = true;
        if (glyphErrorLogged)
            return;
        glyphErrorLogged = true;
        if (!Engine::Log::IsWanted(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"FONT"))
            return;
        Engine::Log line(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"FONT");
        line.Begin(nullptr) << L"Font::FTFont::createGlyph " << GetName() << L" (" << fontName << L", "
                            << GetHeight(true) << L" px)" << what << static_cast<uint32_t>(character) << L" Error: "
                            << code << L"; further glyphs failing at this size are not logged";
    }

    // Puts the face at the plain font size, without the multiplier, and takes the line height from
    // it. lookup calls this before createGlyph sets the multiplied size.
    void FTFont::ApplyCharSize()
    {
        // A font whose file did not open keeps its line height: there is no size to read.
        if (!face)
            return;
        const FT_Error error = setCharSize(GetWidth(true), GetHeight(true));
        // A height of 20 with a spacing of 1.2 gives 24. If FreeType refuses the size, the metrics
        // of the size still in force are used instead.
        lineHeight = error == 0 ? GetHeight(true) * lineSpacing : faceLineHeight() * lineSpacing;
    }

    // Null comes back only before Create. A character that cannot be drawn yields an entry without
    // bitmap, after up to kGlyphAttempts tries with a pause of at least 10 ms between them, during
    // which the caller is blocked.
    std::shared_ptr<Engine::IFontGlyphEntry> FTFont::GetGlyph(const uint16_t& character)
    {
        if (!created)
            return nullptr;
        std::shared_ptr<Engine::IFontGlyphEntry> entry;
        for (int attempt = 1;; ++attempt)
        {
            bool failed = false;
            entry = lookup(character, failed, attempt == kGlyphAttempts);
            // A glyph larger than the atlas or a lasting FreeType error would otherwise hold the
            // calling step for ever, and every later one: it is given up until the font changes.
            if (!failed || attempt == kGlyphAttempts)
                return entry;
            // The font's lock is free during the pause, as lookup has returned, so other threads
            // can use the font or release pages and make room.
            Sleep(10);
        }
    }

    // Holds the lock exclusively from the search to the finished entry: the face, its current size
    // and its single glyph slot are shared by all requests to this font.
    std::shared_ptr<Engine::IFontGlyphEntry> FTFont::lookup(uint16_t character, bool& failed, bool lastAttempt)
    {
        Engine::ReadWriteLock::ExclusiveScope guard(lock);
        // Characters given up are found here too, so they cost no further attempts.
        if (const std::shared_ptr<Engine::IFontGlyphEntry>* cached = glyphs.Find(character))
            return *cached;

        auto entry = std::make_shared<Engine::IFontGlyphEntry>();
        entry->character = character;
        entry->hasBitmap = false;
        ApplyCharSize();

        const bool distanceField = ftFactory->IsCreatingDistanceField();
        const uint32_t m = std::max<uint32_t>(1, ftFactory->GetMultiplier());
        PointSet inside;
        PointSet outside;
        lastingFailure = false;
        // With a distance field, createGlyph only collects the point sets and takes no room in the
        // atlas; that follows in writeDistanceField once the sizes are scaled back.
        if (!createGlyph(*entry, m, inside, outside, !distanceField))
        {
            failed = true;
            // Only a place in the atlas is worth another attempt.
            if (lastAttempt || lastingFailure)
            {
                failed = false;
                givenUp.insert(character);
                // Caching the failed entry, whose hasBitmap is still false, is what makes later
                // requests return at once.
                glyphs.Set(character, entry);
            }
            return entry;
        }
        // Stored before it is scaled below; the lock, held until the return, keeps others from
        // seeing the unscaled values.
        glyphs.Set(character, entry);
        const float mf = static_cast<float>(m);
        // Brings the measures back from the multiplied size to the font's own. With a multiplier
        // of 4, an advance of 44 becomes 11 and a width of 40 becomes 10. A plain glyph keeps its
        // 40 texels in the atlas and gets a texel scale of 0.25 to match.
        entry->advance /= mf;
        entry->lineHeight /= mf;
        entry->offsetX /= mf;
        entry->offsetY /= mf;
        entry->width /= m;
        entry->height /= m;
        if (!distanceField)
        {
            entry->texelScaleX = 1.0f / mf;
            entry->texelScaleY = 1.0f / mf;
        }
        else
        {
            writeDistanceField(*entry, m, inside, outside);
        }
        return entry;
    }

    // Returns false for a FreeType error, an oversized outline or, for plain glyphs, no room in
    // the atlas. Characters with nothing to draw return true with hasBitmap left false, so they
    // are cached like others. Measures are filled in at the multiplied size; lookup scales them
    // back.
    bool FTFont::createGlyph(Engine::IFontGlyphEntry& entry, uint32_t m, PointSet& inside, PointSet& outside,
                             bool plain)
    {
        // A font whose file did not open has no glyphs: an entry without bitmap, not a failure to
        // try again.
        if (!face)
            return true;
        const float h = GetHeight(true) * static_cast<float>(m);
        const float w = GetWidth(true) * static_cast<float>(m);
        FT_Error error = setCharSize(w, h);
        if (error)
        {
            logGlyphError(L" Error FT_Set_Char_Size: ", entry.character, error);
            return false;
        }
        // Index 0 is FreeType's answer for a character the font does not have. It gets no advance
        // and no bitmap, so the font's box for missing characters is not drawn.
        const FT_UInt index = face->charmap ? FT_Get_Char_Index(face, entry.character) : 0;
        if (index == 0)
        {
            entry.lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
            entry.advance = 0.0f;
            return true;
        }
        error = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT);
        if (error)
        {
            logGlyphError(L" Error FT_Load_Glyph: ", entry.character, error);
            return false;
        }
        // The face has one slot, overwritten by the next load, so whatever is needed from it must
        // be copied out before this method ends.
        FT_GlyphSlot slot = face->glyph;
        // A damaged font can draw a glyph far larger than its size: rendered, it would take
        // gigabytes, and no atlas could hold it anyway.
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            // In 64ths of a pixel: a page of 1024 and a multiplier of 2 allow 1024 * 2 * 64 =
            // 131072. The multiplier is included because a distance field is stored scaled down by
            // it. A plain glyph that passes here but is larger than a page is turned down by
            // AllocateGlyphRect.
            const FT_Pos limit =
                static_cast<FT_Pos>(std::max<uint32_t>(ftFactory->GetTextureSize(), 1u)) * static_cast<FT_Pos>(m) * 64;
            if (box.xMax - box.xMin > limit || box.yMax - box.yMin > limit)
            {
                logGlyphError(L" Error glyph larger than the atlas: ", entry.character, 0);
                return false;
            }
        }
        FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
        // Set before the early returns below, so a space, which has no bitmap, still moves the
        // text on: 704 / 64 = 11 pixels.
        entry.advance = static_cast<float>(slot->advance.x) / 64.0f;
        entry.lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
        const FT_Bitmap& bitmap = slot->bitmap;
        // No bitmap after rendering (an outline FreeType could not render) draws like a space.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP || bitmap.width == 0 || bitmap.rows == 0)
        {
            entry.offsetX = 0.0f;
            entry.offsetY = h * 0.5f;
            return true;
        }
        // Colour and sub-pixel bitmaps (and any layout not understood) draw like a space.
        const BitmapPixels pixels(bitmap);
        if (!pixels.IsReadable())
        {
            if (!pixelModeLogged && Engine::Log::IsWanted(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"FONT"))
            {
                Engine::Log line(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"FONT");
                line.Begin(nullptr) << L"Font::FTFont::createGlyph " << GetName() << L" (" << fontName
                                    << L"): glyphs of pixel mode " << static_cast<int>(bitmap.pixel_mode)
                                    << L" are not drawn!";
            }
            // One warning per font; unlike glyphErrorLogged, this flag stays set when the glyphs
            // are dropped.
            pixelModeLogged = true;
            entry.offsetX = 0.0f;
            entry.offsetY = h * 0.5f;
            return true;
        }
        if (plain)
        {
            Engine::RECTANGLE<uint32_t> region;
            // One spare texel on each side keeps neighbours from bleeding in when texels are
            // blended. A bitmap of 10 by 12 asks for 12 by 14; placed at (0, 0), its texture
            // rectangle runs from (1, 1) to (11, 13). A failure here does not set lastingFailure,
            // so GetGlyph tries again.
            if (!AllocateGlyphRect(entry.texture, region, bitmap.width + 2, bitmap.rows + 2))
                return false;
            entry.textureRect =
                Engine::RECTANGLE<float>(static_cast<float>(region.left + 1), static_cast<float>(region.top + 1),
                                         static_cast<float>(region.right - 1), static_cast<float>(region.bottom - 1));
        }
        entry.width = bitmap.width;
        entry.height = bitmap.rows;
        entry.hasBitmap = true;
        entry.offsetX = static_cast<float>(slot->bitmap_left);
        // FreeType counts bitmap_top upwards from the baseline; this turns it into a distance
        // downwards: a height of 20 and a top of 15 give 5.
        entry.offsetY = h - static_cast<float>(slot->bitmap_top);

        const int32_t bw = static_cast<int32_t>(bitmap.width);
        const int32_t rows = static_cast<int32_t>(bitmap.rows);
        if (plain)
        {
            const Engine::RECTANGLE<int> rect(
                static_cast<int>(entry.textureRect.left), static_cast<int>(entry.textureRect.top),
                static_cast<int>(entry.textureRect.right), static_cast<int>(entry.textureRect.bottom));
            if (entry.texture)
                writeGlyph(*entry.texture, rect, pixels, glyphTexels);
            return true;
        }
        // Only the distance field reads the point sets.
        const uint32_t threshold = ftFactory->GetMinIntensity();
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < bw; ++x)
            {
                // Each pixel lands in exactly one set: with a threshold of 128, a value of 128 is
                // inside and 127 outside.
                const uint8_t v = pixels.At(x, y);
                (v >= threshold ? inside : outside).emplace(x, y);
            }
        // Adds a ring of outside points one pixel wide around the bitmap, 14 points for a bitmap
        // of 3 by 2. Without it, ink at the border would have no outside neighbour there, and a
        // fully covered bitmap would leave the outside set empty.
        for (int32_t y = -1; y <= rows; ++y)
            for (int32_t x = -1; x <= bw; ++x)
                if (x < 0 || y < 0 || x >= bw || y >= rows)
                    outside.emplace(x, y);
        return true;
    }

    // Maps the distance to the glyph's edge to 0 to 1, with 0.5 at the edge and higher values
    // inside. Subtracting 1 inside puts a pixel next to the outside at exactly 0.5. With a range
    // of 8, an inside pixel 5 away from the outside gives 0.5 + 4 / 16 = 0.75, and an outside
    // pixel 1 away from the ink gives 0.5 - 1 / 16 = 0.4375. A range of 0 never reaches the
    // division.
    float FTFont::DistanceSample(int32_t x, int32_t y, const PointSet& inside, const PointSet& outside, float range)
    {
        if (inside.count({x, y}))
        {
            const float d = std::max(nearestDistance(x, y, outside) - 1.0f, 0.0f);
            return d < range ? 0.5f + d / (2.0f * range) : 1.0f;
        }
        const float d = std::max(nearestDistance(x, y, inside), 0.0f);
        return d < range ? 0.5f - d / (2.0f * range) : 0.0f;
    }

    void FTFont::writeDistanceField(Engine::IFontGlyphEntry& entry, uint32_t m, const PointSet& inside,
                                    const PointSet& outside)
    {
        const uint32_t d = ftFactory->GetDistanceFieldSize();
        // The entry's sizes are already scaled back here, but the point sets are still in rendered
        // pixels, so the range is too: a field size of 4 and a multiplier of 8 give 32.
        const int32_t range = static_cast<int32_t>(d * m);
        Engine::RECTANGLE<uint32_t> region;
        // The field fades out over d texels beyond the glyph on each side, and the spare border
        // comes on top: a width of 10 with d = 4 asks for 10 + 8 + 2 = 20.
        if (!AllocateGlyphRect(entry.texture, region, entry.width + 2 * d + 2, entry.height + 2 * d + 2))
            return;
        entry.textureRect =
            Engine::RECTANGLE<float>(static_cast<float>(region.left + 1), static_cast<float>(region.top + 1),
                                     static_cast<float>(region.right - 1), static_cast<float>(region.bottom - 1));
        // The margin lies to the left of and above the glyph, so the entry starts that much
        // earlier and the ink stays where it was.
        entry.offsetX -= static_cast<float>(d);
        entry.offsetY -= static_cast<float>(d);
        const Engine::RECTANGLE<int> rect(static_cast<int>(region.left + 1), static_cast<int>(region.top + 1),
                                          static_cast<int>(region.right - 1), static_cast<int>(region.bottom - 1));
        // The loops below write each texel of the rectangle, so its former content is not needed.
        if (!entry.texture->Lock(rect, Engine::LockFlags::DISCARD, 0))
            return;
        const int32_t columns = static_cast<int32_t>(entry.width + 2 * d);
        const int32_t rows = static_cast<int32_t>(entry.height + 2 * d);
        const int32_t mi = static_cast<int32_t>(m);
        const float samples = static_cast<float>(m * m);
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t i = 0; i < columns; ++i)
            {
                float sum = 0.0f;
                // Each texel is the mean of m by m samples in rendered pixels. With d = 4 and m =
                // 8, column 0 starts at -32 and column 4 at 0, the first pixel of the bitmap.
                for (int32_t sy = 0; sy < mi; ++sy)
                    for (int32_t sx = 0; sx < mi; ++sx)
                        sum += DistanceSample(i * mi - range + sx, j * mi - range + sy, inside, outside,
                                              static_cast<float>(range));
                entry.texture->SetLockedTexel(Engine::ColorRGBA(1.0f, 1.0f, 1.0f, sum / samples), i, j);
            }
        entry.texture->Unlock(0);
    }

    // Looks for room in the font's own pages, then in those of other fonts, then in a new one. The
    // caller must hold the font's lock, which guards ownTextures. On false the texture is left as
    // it was.
    bool FTFont::AllocateGlyphRect(std::shared_ptr<Engine::Texture2D>& texture, Engine::RECTANGLE<uint32_t>& region,
                                   uint32_t width, uint32_t height)
    {
        // The packers are shared with every font on the same textures: one placement at a time.
        // The factory's list lock is recursive, so making a new texture under it is fine.
        FreetypeFontFactory& factory = *ftFactory;
        // A region larger than a texture fits none: no new texture for it, on any attempt.
        if (width > factory.GetTextureSize() || height > factory.GetTextureSize())
            return false;
        Platform::CriticalSectionLock atlas(factory.GetAtlasLock());
        for (const std::shared_ptr<Engine::Texture2D>& own : ownTextures)
        {
            if (insertInto(own, region, width, height))
            {
                texture = own;
                return true;
            }
        }
        for (const std::shared_ptr<Engine::Texture2D>& shared : factory.GetAtlasTextures())
        {
            // The font's own pages were asked just now.
            if (std::find(ownTextures.begin(), ownTextures.end(), shared) != ownTextures.end())
                continue;
            if (insertInto(shared, region, width, height))
            {
                texture = shared;
                // Remembering the page makes later glyphs try it first and lets dropGlyphs release
                // it.
                ownTextures.push_back(shared);
                return true;
            }
        }
        const std::shared_ptr<Engine::Texture2D> fresh = factory.CreateAtlasTexture();
        // The new page is null without a renderer; the glyph then fails for now and GetGlyph tries
        // again.
        if (fresh && insertInto(fresh, region, width, height))
        {
            texture = fresh;
            ownTextures.push_back(fresh);
            return true;
        }
        return false;
    }

    int32_t FTFont::OnDisplayModeChanged(const Engine::DisplayModeFullscreen&)
    {
        GlyphMap::Map former;
        {
            Engine::ReadWriteLock::ExclusiveScope guard(lock);
            // Moves the cache out under the lock, so the list of characters survives for the loop
            // below while new requests start from an empty cache.
            former = glyphs.Take();
            givenUp.clear();
            glyphErrorLogged = false;
            ownTextures.clear();
        }
        if (FreetypeFontFactory::RecreateAllGlyphs())
        {
            // Runs without the lock, since GetGlyph takes it for each character. The characters
            // are rendered anew rather than their old entries reused, as those point to pages from
            // before the change.
            for (const auto& [character, entry] : former)
                GetGlyph(character);
        }
        return false;
    }

    // Removes only the glyphs on the released pages. Entries without a texture, such as spaces and
    // characters given up, stay cached.
    int32_t FTFont::OnTexturesReleased(TextureList& textures)
    {
        Engine::ReadWriteLock::ExclusiveScope guard(lock);
        for (const std::shared_ptr<Engine::Texture2D>& texture : textures)
        {
            ownTextures.erase(std::remove(ownTextures.begin(), ownTextures.end(), texture), ownTextures.end());
            glyphs.EraseIf([&texture](const Engine::IFontGlyphEntry& entry) { return entry.texture == texture; });
        }
        return false;
    }

    TextureList FTFont::GetOwnTextures()
    {
        Engine::ReadWriteLock::ExclusiveScope guard(lock);
        return ownTextures;
    }

    // Includes characters that were given up or have no bitmap, because their entries are cached
    // as well.
    std::vector<uint16_t> FTFont::GetCachedCharacters()
    {
        Engine::ReadWriteLock::ExclusiveScope guard(lock);
        std::vector<uint16_t> characters;
        for (const auto& [character, entry] : glyphs.All())
            characters.push_back(character);
        return characters;
    }

    // Stays true until the size or font name is set or the display mode changes; a release of
    // pages by another font does not clear it.
    bool FTFont::HasGivenUp(uint16_t character)
    {
        Engine::ReadWriteLock::ExclusiveScope guard(lock);
        return givenUp.count(character) != 0;
    }
}
