/*
 * Checks the shipped stone sets from their XML list down to single texels. The fixture mounts the
 * two folders, loads the list and hands it to the settings, so each test starts with loaded sets.
 * One test looks at counts, matching groups and slice choice, the other follows each face to its
 * atlas and compares the pixels. The sets hand out their textures as weak pointers, so a test asks
 * expired() or calls lock() to learn whether a picture is there.
 */
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/SteinSet.h"

#include "engine/engine/io/FilePtr.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"

#include "../MahjonggFixture.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <set>

// The shipped tile sets: the committed definitions in data/Stones over the pictures the build drew.
namespace
{
    using Mahjongg::SteinKind;

    // Widens byte by byte without decoding, so the result is right for plain ASCII paths; a
    // multi-byte character would turn into several wide ones.
    std::wstring TileSetContentWide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    class TileSetContent : public MahjonggTest::ContentFolder
    {
    protected:
        TileSetContent()
        {
            // Both mounts have to stand before the list is loaded below, because its relative path
            // is looked up in the mounted folders.
            TestSupport::MountList::MountFolder(
                TileSetContentWide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)), 2, true);
            TestSupport::MountList::MountFolder(
                TileSetContentWide(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR)), 3, true);
            settings = MakeSettings();
            Engine::XML::Node list;
            // A constructor cannot use the ASSERT macros, which return from the function. A failed
            // load is therefore recorded here and the tests go on to fail at their own first
            // count.
            EXPECT_TRUE(list.Load(std::wstring(L"Stones\\steinsets.xml")));
            settings->LoadSteinSets(list);
        }

        // The texels of a part of an atlas, row after row.
        std::string Texels(const std::shared_ptr<Engine::Texture2D>& part)
        {
            // The part knows its rectangle within the atlas, so the read goes through the parent.
            // If it fails, the result is an empty string. The string is built with an explicit
            // size, so zero bytes among the texels do not cut it short.
            std::shared_ptr<Engine::FileBuffer> bytes;
            const std::shared_ptr<Engine::Texture2D> atlas = part->GetParent();
            EXPECT_TRUE(atlas && atlas->GetTexels(bytes, part->GetImageRect()));
            return bytes ? std::string(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetSize())
                         : std::string();
        }

        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
    };
}

TEST_F(TileSetContent, BothSetsLoadWithFortyTwoTypesAndClassicActive)
{
    ASSERT_EQ(settings->GetSteinSets().size(), 2u);
    EXPECT_EQ(settings->GetSteinSet()->GetName(), L"CLASSIC");
    EXPECT_EQ(settings->maxSlices.high, 4u);
    EXPECT_EQ(settings->minSlices.current, 1u);
    for (const auto& [name, set] : settings->GetSteinSets())
    {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        ASSERT_EQ(set->GetTypes().size(), 42u);
        EXPECT_FLOAT_EQ(set->GetSize()[0], 44.0f);
        EXPECT_FLOAT_EQ(set->GetShift()[1], 56.0f);
        // Counts the types whose match list has two entries and starts with the type itself. The
        // 42 types split into 27 + 7 = 34 of these and 8 that match in groups of four.
        size_t selfOnly = 0;
        for (const auto& type : set->GetTypes())
        {
            for (const int kind : {SteinKind::NORMAL, SteinKind::BONUS, SteinKind::GOAL})
            {
                EXPECT_FALSE(type->GetTexture(kind).expired())
                    << std::string(type->GetName().begin(), type->GetName().end());
                EXPECT_FALSE(type->GetPrecapTexture(kind).expired());
            }
            EXPECT_TRUE(type->GetMissingTextures().empty());
            std::vector<Mahjongg::SteinSet::TypPtr> matching;
            set->GetMatchingTypes(matching, type, true);
            selfOnly += matching.size() == 2 && matching[0] == type;
            if (matching.size() == 4)
            {
                // Whichever member is asked, the list of a group starts with its first member:
                // FLOWER_3 has to yield FLOWER_1 in front.
                EXPECT_EQ(type->GetName().substr(0, 6) == L"FLOWER" ? L"FLOWER_1" : L"SEASON_1",
                          matching[0]->GetName());
            }
        }
        EXPECT_EQ(selfOnly, 34u) << "27 suit tiles and 7 honours pair with themselves, flowers and seasons by group";
        for (const auto& overlay : {set->GetShadowTexture(), set->GetMarkTexture(), set->GetHoverTexture(),
                                    set->GetTipTexture(), set->GetNeutralTexture()})
            EXPECT_FALSE(overlay.expired());
        for (const int kind : {SteinKind::NORMAL, SteinKind::BONUS, SteinKind::GOAL})
        {
            EXPECT_FALSE(set->GetSliceTexture(kind, false, 0.1f).expired());
            // A low and a high fraction must select different pictures, which fails if a kind has
            // just one slice or the fraction is ignored.
            EXPECT_NE(set->GetSliceTexture(kind, false, 0.1f).lock(), set->GetSliceTexture(kind, false, 0.9f).lock());
        }
        EXPECT_EQ(set->GetSlices(SteinKind::NORMAL, true).size(), 2u);
    }
}

TEST_F(TileSetContent, EveryPartLiesInsideItsPictureAndNoTwoFacesOfASetAreAlike)
{
    for (const auto& [name, set] : settings->GetSteinSets())
    {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        // Equal texel strings collapse into one element, so the set ends up smaller than the count
        // as soon as two faces are alike. Two failed reads, both empty, would show in the same
        // way.
        std::set<std::string> faces;
        size_t count = 0;
        for (const auto& type : set->GetTypes())
            for (const int kind : {SteinKind::NORMAL, SteinKind::BONUS, SteinKind::GOAL})
            {
                const std::shared_ptr<Engine::Texture2D> face = type->GetTexture(kind).lock();
                ASSERT_TRUE(face);
                const std::shared_ptr<Engine::Texture2D> atlas = face->GetParent();
                ASSERT_TRUE(atlas);
                const Engine::RECTANGLE<int>& rect = face->GetImageRect();
                EXPECT_GE(rect.left, 0);
                EXPECT_GE(rect.top, 0);
                // The right and bottom edges are exclusive, so a part that touches the border of
                // the atlas has right equal to the width.
                EXPECT_LE(rect.right, atlas->GetImageWidth());
                EXPECT_LE(rect.bottom, atlas->GetImageHeight());
                EXPECT_EQ(rect.GetWidth(), 88);
                EXPECT_EQ(rect.GetHeight(), 120);
                faces.insert(Texels(face));
                ++count;
            }
        // 42 types with 3 kinds each give 126 faces.
        EXPECT_EQ(count, 126u);
        EXPECT_EQ(faces.size(), count) << "every face differs from every other in some texel";

        // The other pictures share one atlas.
        const auto parts = set->GetNeutralTexture().lock()->GetParent();
        // The list holds locked pointers, which keep the pictures alive during the loop. The slice
        // is asked for at 1.0, the top of the range, where a picture must still come back.
        for (const auto& picture :
             {set->GetShadowTexture().lock(), set->GetMarkTexture().lock(), set->GetTipTexture().lock(),
              set->GetTypAt(0)->GetPrecapTexture(SteinKind::NORMAL).lock(),
              set->GetSliceTexture(SteinKind::NORMAL, false, 1.0f).lock()})
        {
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->GetParent(), parts);
            EXPECT_LE(picture->GetImageRect().right, parts->GetImageWidth());
            EXPECT_LE(picture->GetImageRect().bottom, parts->GetImageHeight());
        }
    }
}
