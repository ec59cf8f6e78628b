/*
 * Builds tile sets from XML text and checks what they make of it: the list of types, the partners
 * of a type, sizes, side textures and texture slots. A set looks its textures up by name in the
 * texture manager, so the fixture writes the texture files first and gives each set the same
 * manager the tests ask. The tests compare a set's weak texture references with the pointers that
 * manager returns. SetActive changes state in these shared textures, not in the set alone.
 */
#include "game/mahjongg/board/SteinSet.h"

#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"

#include "../MahjonggFixture.h"

#include <gtest/gtest.h>

namespace
{
    using Mahjongg::SteinKind;
    using MahjonggTest::Parse;

    class SteinSetTest : public MahjonggTest::ContentFolder
    {
    protected:
        SteinSetTest()
        {
            WriteFixtureTextures();
            // The renderer hands out a weak pointer; this strong one is kept for the sets and
            // given back by the destructor.
            textures = renderer->CreateTextureManager().lock();
        }
        ~SteinSetTest() override { renderer->ReleaseTextureManager(textures); }

        // The last argument is the file name that the set puts into its log messages.
        std::shared_ptr<Mahjongg::SteinSet> Read(const std::wstring& text)
        {
            return std::make_shared<Mahjongg::SteinSet>(Parse(text), textures, L"fixture.tset");
        }

        std::shared_ptr<Engine::Texture2D> Texture(const wchar_t* name) { return textures->GetTexture2D(name).lock(); }

        std::vector<std::wstring> Names(const std::vector<Mahjongg::SteinSet::TypPtr>& types)
        {
            std::vector<std::wstring> names;
            for (const auto& type : types)
                names.push_back(type->GetName());
            return names;
        }

        std::shared_ptr<Engine::TextureManager> textures;

        // Types A (all three faces, a cap), B (pairs one-sidedly with A), an unnamed third, a
        // second A, the pairing group F1 F2 F3, and side pictures for kinds 0 and 1.
        const std::wstring fixture =
            L"<STEINSET NAME=\"FIXTURE\" SIZE=\"44 60\" SHIFT_IN_EBENE=\"40 56\" TEXTUR_SHADOW=\"shadow\" TEXTUR_MARK=\"mark\""
            L" TEXTUR_HOVER=\"hover\" TEXTUR_TIP=\"tip\" TEXTUR_NEUTRAL=\"neutral\">"
            L"<TEXTURE_FILE FILE_NAME=\"fixture.tex\"/>"
            L"<TYP NAME=\"A\" TEXTUR_NORMAL=\"face_a\" TEXTUR_BONUS=\"bonus_a\" TEXTUR_GOAL=\"goal_a\" TEXTUR_PRECAP_NORMAL=\"cap\"/>"
            L"<TYP NAME=\"B\" TEXTUR_NORMAL=\"face_b\"><SAME>\"|A|\"</SAME></TYP>"
            L"<TYP TEXTUR_NORMAL=\"face_c\"/>"
            L"<TYP NAME=\"A\" TEXTUR_NORMAL=\"face_b\"/>"
            L"<TYP NAME=\"F2\"><SAME>\"|F1|\"\"|F3|\"</SAME></TYP>"
            L"<TYP NAME=\"F1\"><SAME>\"|F2|\"\"|F3|\"</SAME></TYP>"
            L"<TYP NAME=\"F3\"><SAME>\"|F1|\"\"|F2|\"</SAME></TYP>"
            L"<TEXTUREN_0><TIEFENTEXTUR END_AT=\"1.0\" TEXTUR_SLICE=\"side_body\"/>"
            L"<TIEFENTEXTUR END_AT=\"0.25\" TEXTUR_SLICE=\"side_back\"/><TIEFENTEXTUR END_AT=\"0.5\"/></TEXTUREN_0>"
            L"<TEXTUREN_REV_0><TIEFENTEXTUR END_AT=\"1.0\" TEXTUR_SLICE=\"side_back\"/></TEXTUREN_REV_0>"
            L"<TEXTUREN_1><TIEFENTEXTUR END_AT=\"1.0\" TEXTUR_SLICE=\"side_body\"/>"
            L"<TIEFENTEXTUR END_AT=\"0.5\" TEXTUR_SLICE=\"side_low\"/></TEXTUREN_1>"
            L"</STEINSET>";
    };
}

TEST_F(SteinSetTest, ReadsTypesInFileOrderWithTheFirstOfANameAndNumbersForUnnamedOnes)
{
    const auto set = Read(fixture);
    EXPECT_EQ(set->GetName(), L"FIXTURE");
    // The unnamed type is called 3 after its place in the file, and the second A is dropped. The
    // order is that of the file, not of the names: F2 stays before F1.
    EXPECT_EQ(Names(set->GetTypes()), (std::vector<std::wstring>{L"A", L"B", L"3", L"F2", L"F1", L"F3"}));
    EXPECT_EQ(set->GetTyp(L"A"), set->GetTypAt(0));
    // Six types have the indices 0 to 5, so 6 is the first one past the end and gives null.
    EXPECT_EQ(set->GetTypAt(6), nullptr);
    EXPECT_EQ(set->GetTyp(L"C"), nullptr);

    const auto a = set->GetTyp(L"A");
    EXPECT_EQ(a->GetTexture(SteinKind::NORMAL).lock(), Texture(L"face_a")) << "the first A's faces";
    EXPECT_EQ(a->GetTexture(SteinKind::BONUS).lock(), Texture(L"bonus_a"));
    EXPECT_EQ(a->GetTexture(SteinKind::GOAL).lock(), Texture(L"goal_a"));
    EXPECT_TRUE(a->GetTexture(SteinKind::LEER).expired());
    EXPECT_TRUE(a->GetTexture(SteinKind::END).expired());
    // Only TEXTUR_PRECAP_NORMAL is given, and it serves the bonus kind too.
    EXPECT_EQ(a->GetPrecapTexture(SteinKind::BONUS).lock(), Texture(L"cap"));
    EXPECT_EQ(set->GetTyp(L"B")->GetTexture(SteinKind::GOAL).lock(), Texture(L"face_b"))
        << "TEXTUR_NORMAL serves every kind";
    EXPECT_TRUE(set->GetTyp(L"B")->GetPrecapTexture(SteinKind::NORMAL).expired());
    EXPECT_EQ(set->GetNeutralTexture().lock(), Texture(L"neutral"));
    EXPECT_FLOAT_EQ(set->GetSize()[1], 60.0f);
    EXPECT_FLOAT_EQ(set->GetShift()[0], 40.0f);
}

TEST_F(SteinSetTest, PairsOnlyWhereBothTypesNameEachOther)
{
    const auto set = Read(fixture);
    const auto a = set->GetTyp(L"A");
    const auto b = set->GetTyp(L"B");
    EXPECT_TRUE(b->IsMatching(L"A"));
    EXPECT_FALSE(a->IsMatching(L"B")) << "B's SAME is one-sided";
    EXPECT_TRUE(a->IsMatching(L"A"));

    std::vector<Mahjongg::SteinSet::TypPtr> matching;
    // With true the list is filled up or cut to two entries. Each call replaces what the vector
    // held.
    set->GetMatchingTypes(matching, a, true);
    EXPECT_EQ(Names(matching), (std::vector<std::wstring>{L"A", L"A"})) << "a type matching only itself comes twice";
    set->GetMatchingTypes(matching, b, false);
    // The list follows B's own SAME entry and does not ask whether A names B.
    EXPECT_EQ(Names(matching), (std::vector<std::wstring>{L"A", L"B"}));
    set->GetMatchingTypes(matching, set->GetTyp(L"F2"), false);
    EXPECT_EQ(Names(matching), (std::vector<std::wstring>{L"F1", L"F2", L"F3"}));
    set->GetMatchingTypes(matching, set->GetTyp(L"F2"), true);
    EXPECT_EQ(Names(matching), (std::vector<std::wstring>{L"F1", L"F2"})) << "the first two in name order";
    set->GetMatchingTypes(matching, nullptr, true);
    EXPECT_TRUE(matching.empty());

    // The partner can differ from call to call, so several draws are checked, and by the matching
    // rule instead of by name.
    for (int draw = 0; draw < 8; ++draw)
        EXPECT_TRUE(set->GetTyp(L"F1")->IsMatching(set->GetRandomMatchingTyp(set->GetTyp(L"F1"))->GetName()));
    EXPECT_EQ(set->GetRandomMatchingTyp(nullptr), nullptr);
}

TEST_F(SteinSetTest, SizeAndShiftReadTwoNumbersAndScaleMultipliesBoth)
{
    const auto single = Read(L"<STEINSET SIZE=\"60\"/>");
    EXPECT_FLOAT_EQ(single->GetSize()[0], 60.0f);
    // Here one number is not copied to both components, unlike in the scale pairs of
    // MahjonggPropertys. SHIFT_IN_EBENE is absent and keeps its default of 36 and 59.
    EXPECT_FLOAT_EQ(single->GetSize()[1], 0.0f) << "a missing second value reads 0";
    EXPECT_FLOAT_EQ(single->GetShift()[0], 36.0f);
    EXPECT_FLOAT_EQ(single->GetShift()[1], 59.0f);

    // SCALE multiplies size and shift alike: 44 * 2 = 88 and 56 * 2 = 112.
    const auto scaled = Read(L"<STEINSET SIZE=\"44 60\" SHIFT_IN_EBENE=\"40 56\" SCALE=\"2\"/>");
    EXPECT_FLOAT_EQ(scaled->GetSize()[0], 88.0f);
    EXPECT_FLOAT_EQ(scaled->GetSize()[1], 120.0f);
    EXPECT_FLOAT_EQ(scaled->GetShift()[0], 80.0f);
    EXPECT_FLOAT_EQ(scaled->GetShift()[1], 112.0f);

    const auto defaults = Read(L"<STEINSET/>");
    EXPECT_FLOAT_EQ(defaults->GetSize()[0], 53.0f);
    EXPECT_FLOAT_EQ(defaults->GetSize()[1], 74.0f);
    EXPECT_FALSE(defaults->GetName().empty()) << "named by its object id";
}

TEST_F(SteinSetTest, SideTexturesAreFoundByTheirRangeWithFallbacksToKindZero)
{
    const auto set = Read(fixture);
    const auto side = [&](int kind, bool reversed, float t) { return set->GetSliceTexture(kind, reversed, t).lock(); };
    ASSERT_EQ(set->GetSlices(SteinKind::NORMAL, false).size(), 2u) << "an entry without a texture name is left out";
    // The entries are sorted by END_AT and each starts where the one before ends: side_back covers
    // 0 to 0.25 and side_body 0.25 to 1. The nameless entry at 0.5 has no part in this, or the
    // start would be 0.5.
    EXPECT_FLOAT_EQ(set->GetSlices(SteinKind::NORMAL, false)[1].start, 0.25f);

    // Kind 1 lists 0.5 after 1.0 in the file.
    EXPECT_EQ(side(SteinKind::BONUS, false, 0.3f), Texture(L"side_low"));
    EXPECT_EQ(side(SteinKind::BONUS, false, 0.7f), Texture(L"side_body"));
    EXPECT_EQ(side(SteinKind::BONUS, false, 1.2f), Texture(L"side_back")) << "beyond every range: kind 0's first";
    EXPECT_EQ(side(SteinKind::BONUS, true, 0.3f), Texture(L"side_low")) << "without TEXTUREN_REV_1 the normal list";
    // Kind 2 has no list of its own.
    EXPECT_EQ(side(SteinKind::GOAL, false, 0.1f), Texture(L"side_back"));
    EXPECT_EQ(side(SteinKind::GOAL, false, 0.6f), Texture(L"side_body"));
    EXPECT_EQ(side(SteinKind::GOAL, true, 0.6f), Texture(L"side_back")) << "kind 0's reversed list";
    EXPECT_EQ(side(SteinKind::END, false, 0.6f), Texture(L"side_body"));
    // Without lists even kind 0 has nothing to offer, and the result is empty instead of an error.
    EXPECT_EQ(Read(L"<STEINSET/>")->GetSliceTexture(SteinKind::BONUS, false, 0.5f).lock(), nullptr);
}

TEST_F(SteinSetTest, ActivationMasksFacesSidesAndOverlaysButNotCapsOrTheNeutralFace)
{
    const auto set = Read(fixture);
    set->SetActive(true);
    // 0x40000000 is bit 30, the slot that StoryMahjonggGame takes out of the active ones. The
    // streamed length is only a hint at the name, as a narrow stream does not print wide text.
    for (const wchar_t* name : {L"face_a", L"bonus_a", L"side_back", L"side_low", L"shadow", L"mark", L"hover", L"tip"})
        EXPECT_EQ(Texture(name)->GetAutoSuspendSlots(), 0x40000000u) << std::wstring(name).size();
    EXPECT_EQ(Texture(L"cap")->GetAutoSuspendSlots(), 1u);
    EXPECT_EQ(Texture(L"neutral")->GetAutoSuspendSlots(), 1u);

    // The cap gets a value of its own, 8, so that a reset to 1 by SetActive(false) would show.
    Texture(L"cap")->AutoSuspendSlots(8u);
    set->SetActive(false);
    EXPECT_EQ(Texture(L"face_a")->GetAutoSuspendSlots(), 1u);
    EXPECT_EQ(Texture(L"cap")->GetAutoSuspendSlots(), 8u);
}

TEST_F(SteinSetTest, TextureNamesTheManagerLacksLeaveEmptyReferencesAndOneWarningPerType)
{
    // Has to exist before the set is read, because the warnings are written during reading.
    MahjonggTest::LogLines log;
    const auto set =
        Read(L"<STEINSET NAME=\"GAPS\" TEXTUR_MARK=\"nothing\"><TEXTURE_FILE FILE_NAME=\"fixture.tex\"/>"
             L"<TYP NAME=\"A\" TEXTUR_NORMAL=\"lost\" TEXTUR_GOAL=\"goal_a\" TEXTUR_PRECAP_BONUS=\"lost_cap\"/>"
             L"<TYP NAME=\"B\" TEXTUR_NORMAL=\"face_b\"/></STEINSET>");
    const auto a = set->GetTyp(L"A");
    EXPECT_TRUE(a->GetTexture(SteinKind::NORMAL).expired());
    EXPECT_EQ(a->GetTexture(SteinKind::GOAL).lock(), Texture(L"goal_a"));
    EXPECT_TRUE(set->GetMarkTexture().expired());
    // Both missing names of a type are gathered into one line, and the set's own names are
    // reported on a line of their own.
    EXPECT_EQ(log.Count("fixture.tset: <TYP>: type 'A' names textures that do not exist: 'lost', 'lost_cap'"), 1u)
        << log.text;
    EXPECT_EQ(log.Count("type 'B'"), 0u);
    EXPECT_EQ(log.Count("fixture.tset: <STEINSET>: tile set 'GAPS' names textures that do not exist: 'nothing'"), 1u);
}
