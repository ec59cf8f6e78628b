/*
 * Runs a texture manager that keeps texels in memory against real image files in a temporary,
 * mounted folder. The fixture writes the images and the definition document, mounts the folder and
 * reads the document; the tests then load it with suspension on or off, search for files by
 * pattern, or register textures by hand. The decode counter on a texture shows when pixels are
 * really read, as opposed to the header alone. The suspend setting is static and has to be set
 * before Load, because it decides whether loading decodes. The language test stands apart and
 * builds its own folder, renderer and textures.
 */
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/ITextureAnimations.h"
#include "support/DebugLines.h"
#include "support/ImageFixtures.h"
#include "support/PNGHeader.h"
#include "support/MountList.h"
#include "support/TempFolder.h"
#include "support/XMLElement.h"
#include "engine/render/TextureTestRenderer.h"

#include <fstream>
#include <map>
#include <sstream>

using Engine::ColorRGBA;
using Engine::LockFlags;
using Fakes::MemoryTexture2D;

namespace
{
    std::string FixtureText(const char* name)
    {
        // Binary mode hands the bytes over as they are stored. A fixture that cannot be opened
        // gives an empty string here, not an error.
        std::ifstream in(std::string(TEST_FIXTURES) + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // keyed.png: the left half transparent black, the right half opaque red.
    std::vector<uint8_t> KeyedTexels()
    {
        // Four rows of four pixels at four bytes each, 64 bytes in all. Zero fill already makes
        // every pixel transparent black, so the loop touches just the right half.
        std::vector<uint8_t> rgba(4 * 4 * 4, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 2; x < 4; ++x)
            {
                // The offset counts whole pixels before scaling to bytes: x = 2, y = 1 gives (2 +
                // 4) * 4 = 24.
                uint8_t* p = &rgba[static_cast<size_t>((x + y * 4) * 4)];
                // Red and alpha are raised to 255; green and blue keep their zeros.
                p[0] = 255;
                p[3] = 255;
            }
        return rgba;
    }
}

class TextureManagerTest : public TextureTest
{
protected:
    void SetUp() override
    {
        // The files are written before the folder is mounted, and the mount comes before the
        // document is loaded, because Load is given a bare file name and finds it through the
        // mount.
        folder.Write("tiles.png", TestSupport::EncodeRGBA(300, 200, TestSupport::Pattern(300, 200), FIF_PNG));
        folder.Write("photo.jpg", TestSupport::EncodeRGBA(64, 48, TestSupport::Pattern(64, 48), FIF_JPEG, 24));
        folder.Write("keyed.png", TestSupport::EncodeRGBA(4, 4, KeyedTexels(), FIF_PNG));
        folder.Write("textures.tex", FixtureText("textures.tex"));
        TestSupport::MountList::MountFolder(folder.Root(), 0, true);
        ASSERT_TRUE(definitions.Load(std::wstring(L"textures.tex")));
        // The document may put TEXTURES below another root. The child is copied into a temporary
        // before the assignment, since root points into the very tree that the assignment
        // replaces.
        if (definitions.GetName() != L"TEXTURES")
            if (Engine::XML::Node* root = definitions.GetChild(L"TEXTURES", -1, false))
                definitions = Engine::XML::Node(*root);
        ASSERT_EQ(definitions.GetName(), L"TEXTURES");
    }

    // Turns the manager's weak pointer into an owning one of the test type. The result is null
    // when the name is not registered, so callers either check it or use names already proven to
    // exist.
    std::shared_ptr<MemoryTexture2D> Texture(const std::wstring& name)
    {
        return std::dynamic_pointer_cast<MemoryTexture2D>(manager.GetTexture2D(name).lock());
    }

    // Members are destroyed in reverse order: the manager goes first, then the document and the
    // mounts, and the folder last, so the files outlast what reads them.
    TestSupport::TempFolder folder;
    TestSupport::MountList mounts;
    Engine::XML::Node definitions;
    Fakes::MemoryTextureManager manager{&renderer};
};

TEST_F(TextureManagerTest, SuspendedLoadLaysTexturesOutFromTheHeaderAlone)
{
    // With this on, Load should take the sizes from the image headers and leave the pixels unread,
    // which the decode count of 0 below confirms.
    Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = true;
    manager.Load(definitions, nullptr, Engine::TextureManager::GetBaseLoadParams());

    // Image size and texture size are kept apart because rounding affects just the latter: the 300
    // x 200 image of tiles sits in a 512 x 256 texture, the next powers of two.
    struct Expected
    {
        const wchar_t* name;
        int32_t width, height, textureWidth, textureHeight;
    } expected[] = {
        {L"tiles", 300, 200, 512, 256},     // no MAX_SIZE: no limit; POW2 rounds the texture
        {L"tile_a", 10, 10, 10, 10},        // rectangle inside its parent
        {L"small", 32, 24, 32, 24},         // own TEXTUR_LOAD_PARAMS
        {L"limited", 150, 100, 150, 100},   // QUALTIY limit, aspect kept
        {L"unlimited", 300, 200, 300, 200}, // QUALTIY without MAX_SIZE
        {L"keyed", 4, 4, 4, 4},
    };
    for (const Expected& e : expected)
    {
        // Narrows the name character by character for the trace text, which is enough because the
        // names are plain ASCII.
        SCOPED_TRACE(std::string(e.name, e.name + std::wcslen(e.name)));
        const auto texture = Texture(e.name);
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->IsCreated());
        EXPECT_TRUE(texture->IsSuspended());
        EXPECT_EQ(texture->decodes, 0);
        EXPECT_EQ(texture->GetImageWidth(), e.width);
        EXPECT_EQ(texture->GetImageHeight(), e.height);
        EXPECT_EQ(texture->GetTextureWidth(), e.textureWidth);
        EXPECT_EQ(texture->GetTextureHeight(), e.textureHeight);
    }
    // The limit took the width from 300 to 150, hence the scale of 0.5.
    EXPECT_FLOAT_EQ(Texture(L"limited")->GetScaleX(), 0.5f);
    EXPECT_EQ(Texture(L"limited")->GetInfo2D().filter, Engine::TextureFilter::TRIANGLE);
    EXPECT_EQ(Texture(L"tile_b")->GetImageWidth(), 20);
    EXPECT_EQ(manager.GetTexture2D(L"nofile").lock(), nullptr);
    EXPECT_EQ(manager.GetTexture2D(L"duplicate_part_1").lock(), nullptr) << "parts of a refused entry are skipped";
    // The six names in the table and tile_b are among these eight; the refused entries checked
    // just above add nothing to the count.
    EXPECT_EQ(manager.GetAllTextures2D().size(), 8u);

    // The first use decodes: a handle, or a lock through a part that shares the texels.
    const auto tiles = Texture(L"tiles");
    // tile_a shares its parent's texels, so locking the part decodes tiles, and the counter to
    // watch is the one on tiles. Reading a locked texel is possible until Unlock below.
    ASSERT_TRUE(Texture(L"tile_a")->Lock(Texture(L"tile_a")->GetImageRect(), LockFlags::READ, 0));
    EXPECT_FALSE(tiles->IsSuspended());
    EXPECT_EQ(tiles->decodes, 1);
    ColorRGBA texel;
    ASSERT_TRUE(Texture(L"tile_a")->GetLockedTexel(texel, 3, 2));
    const std::vector<uint8_t> pattern = TestSupport::Pattern(300, 200);
    // Pixel (3, 2) of the part equals pixel (3, 2) of the image, so tile_a begins at the top left
    // corner. The byte offset is (3 + 2 * 300) * 4 = 2412, and bytes become floats by dividing by
    // 255.
    EXPECT_EQ(texel, ColorRGBA(pattern[(3 + 2 * 300) * 4] / 255.0f, pattern[(3 + 2 * 300) * 4 + 1] / 255.0f,
                               pattern[(3 + 2 * 300) * 4 + 2] / 255.0f, pattern[(3 + 2 * 300) * 4 + 3] / 255.0f));
    ASSERT_TRUE(Texture(L"tile_a")->Unlock(0));

    const auto keyed = Texture(L"keyed");
    EXPECT_NE(keyed->GetHandle(), nullptr);
    EXPECT_EQ(keyed->decodes, 1);
    // This pixel is transparent black in the file, as KeyedTexels made it, and comes back as
    // opaque green.
    ASSERT_TRUE(keyed->GetTexel(texel, 0, 0));
    EXPECT_EQ(texel, ColorRGBA(0, 1, 0, 1)) << "the colour key is applied after decoding";

    // tile_b has a handle of its own and refuses suspension. Its first texel is image pixel (10,
    // 5), at byte (10 + 5 * 300) * 4 = 6040, which shows where the part was cut.
    const auto cut = Texture(L"tile_b");
    ASSERT_NE(cut->GetHandle(), nullptr);
    EXPECT_FALSE(cut->CanSuspend());
    ASSERT_TRUE(cut->GetTexel(texel, 0, 0));
    EXPECT_EQ(texel.r, pattern[(10 + 5 * 300) * 4] / 255.0f);
}

TEST_F(TextureManagerTest, ImagesThatWouldNeverDecodeAreRefusedAtLoadWithTheirReason)
{
    // Suspended, a texture reads only the header at load: what it refuses there would fail at
    // every later use, so it is refused at once, with a line naming the file and why.
    Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = true;
    // The data claims 100000 pixels a side, which is enough to be refused because the size is
    // judged before any decoding.
    folder.Write("huge.png", TestSupport::PNGHeader(100000, 100000));
    folder.Write("garbage.png", "no image at all");
    Engine::XML::Node refused(L"TEXTURES");
    refused.AddChild(TestSupport::Element(L"TEXTUR2D", {{L"NAME", L"huge"}, {L"FILE_NAME", L"huge.png"}}));
    refused.AddChild(TestSupport::Element(L"TEXTUR2D", {{L"NAME", L"garbage"}, {L"FILE_NAME", L"garbage.png"}}));
    // A good image after the two bad ones shows that a refusal does not end the loading of the
    // document.
    refused.AddChild(TestSupport::Element(L"TEXTUR2D", {{L"NAME", L"keyed"}, {L"FILE_NAME", L"keyed.png"}}));
    // The collector has to exist before Load, because the refusal lines it is asked for are
    // written during that call.
    const TestSupport::DebugLines lines;
    manager.Load(refused, nullptr, Engine::TextureManager::GetBaseLoadParams());

    EXPECT_EQ(manager.GetTexture2D(L"huge").lock(), nullptr);
    EXPECT_EQ(manager.GetTexture2D(L"garbage").lock(), nullptr);
    ASSERT_NE(Texture(L"keyed"), nullptr);
    EXPECT_TRUE(Texture(L"keyed")->IsSuspended());
    EXPECT_TRUE(lines.Has("huge.png refused: an image of 100000 x 100000 is larger than the largest texture"))
        << lines.text;
    EXPECT_TRUE(lines.Has("garbage.png refused: no image format the game reads")) << lines.text;
}

TEST_F(TextureManagerTest, LoadDecodesAtOnceWithoutSuspendOnLoad)
{
    Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = false;
    manager.Load(definitions, nullptr, Engine::TextureManager::GetBaseLoadParams());
    const auto small = Texture(L"small");
    ASSERT_NE(small, nullptr);
    EXPECT_FALSE(small->IsSuspended());
    EXPECT_EQ(small->decodes, 1);
    EXPECT_TRUE(small->HasTexels());
    // The created set is for textures made through CreateTexture2D; those loaded from a document
    // go straight to the registry and are not counted here.
    EXPECT_EQ(manager.GetCreatedCount(), 0u);
}

TEST_F(TextureManagerTest, SearchRegistersEachImageUnderItsPathWithItsAnimation)
{
    // What the animations are asked for: a default animation per texture, under its name.
    struct Animations : Engine::ITextureAnimations
    {
        bool AddDefaultAnimationFromTexture(const std::wstring& name,
                                            std::shared_ptr<Engine::Texture2D> texture) override
        {
            // Holding the shared pointer lets the test compare the very object later, not just its
            // name.
            added[name] = texture;
            return true;
        }
        std::map<std::wstring, std::shared_ptr<Engine::Texture2D>> added;
    } animations;
    // A bar separates the patterns. The folder also holds textures.tex, which neither pattern
    // matches, so three images remain.
    manager.CreateAdd2DTexture(L"*.png|*.jpg", true, &animations, Engine::TextureManager::GetBaseLoadParams(), nullptr);
    const std::vector<std::weak_ptr<Engine::Texture2D>> all = manager.GetAllTextures2D();
    ASSERT_EQ(all.size(), 3u);
    std::vector<std::wstring> names;
    for (const auto& texture : all)
        names.push_back(texture.lock()->GetName());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"keyed.png", L"photo.jpg", L"tiles.png"})) << "registry order";
    ASSERT_EQ(animations.added.size(), 3u);
    // The animation was offered the same texture object that the registry holds, under the same
    // name.
    EXPECT_EQ(animations.added[L"tiles.png"], manager.GetTexture2D(L"tiles.png").lock());

    Engine::XML::Node search(L"TEXTURES");
    // The two attributes name different files so the result tells which was used: the DIRECTORY
    // pattern matches nothing in the folder, while FOLDER matches photo.jpg and the definition
    // document, which is no image.
    search.AddChild(
        TestSupport::Element(L"AUTO_SEARCH_TEXTURES", {{L"DIRECTORY", L"*.gif"}, {L"FOLDER", L"*.tex|*.jpg"}}));
    // A second manager starts with an empty registry, so the photo.jpg registered above does not
    // disturb the count.
    Fakes::MemoryTextureManager other{&renderer};
    other.Load(search, nullptr, Engine::TextureManager::GetBaseLoadParams());
    ASSERT_EQ(other.GetAllTextures2D().size(), 1u) << "FOLDER wins; what does not decode is skipped";
    EXPECT_NE(other.GetTexture2D(L"photo.jpg").lock(), nullptr);

    // This finds keyed.png and tiles.png again, both registered by the first search, so nothing
    // may be added.
    manager.CreateAdd2DTexture(L"*.png", false, nullptr, Engine::TextureManager::GetBaseLoadParams(), nullptr);
    EXPECT_EQ(manager.GetAllTextures2D().size(), 3u) << "registered paths are skipped";
    manager.CreateAdd2DTexture(L"*.gif", false, nullptr, Engine::TextureManager::GetBaseLoadParams(), nullptr);
    EXPECT_EQ(manager.GetAllTextures2D().size(), 3u);
}

TEST_F(TextureManagerTest, CreatedTexturesLeaveTheSetWhenRegistered)
{
    int added = 0;
    // A slot object that counts signals through a pointer to the local counter. It is declared
    // inside the test, so it is gone before the manager of the fixture is.
    struct Counter : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int* count;
        int32_t onAdded(std::weak_ptr<Engine::BaseTexture>)
        {
            ++*count;
            return 0;
        }
    } counter;
    counter.count = &added;
    // Connected before the first texture is made, so that creating as well as registering falls
    // within the count.
    manager.textureAddedSignal.connect(&counter, &Counter::onAdded);

    const auto texture = manager.CreateTexture2D();
    EXPECT_EQ(manager.GetCreatedCount(), 1u);
    texture->SetName(L"made");
    ASSERT_TRUE(manager.AddBaseTexture(texture));
    EXPECT_EQ(manager.GetCreatedCount(), 0u);
    // Two signals have arrived for one texture, which was created and then registered.
    EXPECT_EQ(added, 2);
    const auto other = manager.CreateTexture2D();
    // The name is already taken, so registering fails. The texture is then not owned by the
    // registry and has to be released explicitly.
    other->SetName(L"made");
    EXPECT_FALSE(manager.AddBaseTexture(other));
    manager.ReleaseTexture(other);
    EXPECT_EQ(manager.GetCreatedCount(), 0u);
}

TEST(TextureLanguage, TextureThatDependsOnTheLanguageIsCreatedAgain)
{
    TextureSettingsScope restore;
    TestSupport::TempFolder folder;
    TestSupport::MountList mounts;
    folder.Write("tiles.png", TestSupport::EncodeRGBA(8, 8, TestSupport::Pattern(8, 8), FIF_PNG));
    TestSupport::MountList::MountFolder(folder.Root(), 0, true);
    Engine::MyEngine* engine = TestEngine();
    Engine::DisplayBaseParams params;
    // Declared ahead of both textures, which are given its address, so it is destroyed after them.
    Fakes::Renderer renderer(&params, engine);

    MemoryTexture2D texture(&renderer);
    ASSERT_TRUE(texture
                    .CreateFromNode(TestSupport::Element(
                                        L"TEXTUR2D", {{L"FILE_NAME", L"tiles.png"}, {L"DEPENDS_ON_LANGUAGE", L"1"}}),
                                    Engine::TextureLoadParams())
                    .ok);
    EXPECT_EQ(texture.decodes, 1);
    // The signal is raised directly; the second decode shows that the texture listens to it and
    // reads its image anew.
    engine->languageChangedSignal.emit(L"English");
    EXPECT_EQ(texture.decodes, 2);

    // Same image without DEPENDS_ON_LANGUAGE. It is created after the first signal, so the one
    // below is the only one it could react to, and its count stays at 1.
    MemoryTexture2D plain(&renderer);
    ASSERT_TRUE(plain
                    .CreateFromNode(TestSupport::Element(L"TEXTUR2D", {{L"FILE_NAME", L"tiles.png"}}),
                                    Engine::TextureLoadParams())
                    .ok);
    engine->languageChangedSignal.emit(L"English");
    EXPECT_EQ(plain.decodes, 1);
}
