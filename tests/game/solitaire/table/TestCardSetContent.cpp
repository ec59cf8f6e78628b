/*
 * Loads the shipped style file through a StyleManager and checks that the card sets it names are
 * complete, distinct and cut within their pages. The fixture adds the data and content folders to
 * the test's own folder, loads the style once per test and keeps the log lines of that load. The
 * tests then compare what the manager holds with the texture files and with the texels themselves.
 * The last test needs pointer animations that must exist before the style is read, so it loads a
 * second manager of its own.
 */
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/StyleManager.h"

#include "CardSetFixture.h"
#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "game/solitaire/table/BonusRecords.h"
#include "engine/render/display/DisplayParams.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Style.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"
#include "support/BuildPaths.h"
#include "cardgen/CardPages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

// The shipped style file with both card sets over the pages the build drew.
namespace
{
    // Widens one character at a time without decoding, so the paths passed in have to be plain
    // ASCII.
    std::wstring CardSetContentWide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    // Every ERR and WARN line of any verbosity while it lives.
    class AllLines : public TestSupport::DebugLines
    {
    public:
        AllLines()
            : savedErr(Engine::Log::ReportingLevel(Engine::LogLevel::ERR)),
              savedWarn(Engine::Log::ReportingLevel(Engine::LogLevel::WARN))
        {
            // ReportingLevel hands out a reference, so the assignment changes the log's own
            // setting.
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = Engine::LogThreshold::L4;
            Engine::Log::ReportingLevel(Engine::LogLevel::WARN) = Engine::LogThreshold::L4;
        }
        ~AllLines()
        {
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = savedErr;
            Engine::Log::ReportingLevel(Engine::LogLevel::WARN) = savedWarn;
        }

    private:
        int savedErr;
        int savedWarn;
    };

    class CardSetContent : public CardSetTest::CardFolder
    {
    protected:
        CardSetContent()
        {
            // The base class has already mounted its temporary folder and installed the renderer,
            // and the load below needs that renderer to create the textures.
            TestSupport::MountList::MountFolder(
                CardSetContentWide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)), 2, true);
            TestSupport::MountList::MountFolder(
                CardSetContentWide(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR)), 3, true);
            // Collects just the lines of this load. The object ends with the constructor, so its
            // text is copied to loadLines for the tests to read.
            AllLines lines;
            Engine::XML::Node root;
            EXPECT_TRUE(root.Load(std::wstring(L"Solitaire\\style.xml")));
            manager.Load(root);
            loadLines = lines.text;
        }

        // The page an image of a set lies on, and with texels its texels, row after row.
        std::string Texels(const Solitaire::Kartenset& set, const std::wstring& name, std::wstring& page,
                           bool texels = true)
        {
            // The set holds its texture manager weakly. If the manager is gone or the name is
            // unknown, the result is empty and page keeps the caller's value, so callers pass an
            // empty string and their comparison then fails.
            const std::shared_ptr<Engine::TextureManager> textures = set.textures.lock();
            const std::shared_ptr<Engine::Texture2D> part =
                textures ? textures->GetTexture2D(name).lock() : std::shared_ptr<Engine::Texture2D>();
            if (!part || !part->GetParent())
                return {};
            page = part->GetParent()->GetName();
            if (!texels)
                return {};
            std::shared_ptr<Engine::FileBuffer> bytes;
            // The texels are read from the page but limited to the part's own rectangle, so two
            // parts of the same page can be compared with each other.
            EXPECT_TRUE(part->GetParent()->GetTexels(bytes, part->GetImageRect()));
            return bytes ? std::string(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetSize())
                         : std::string();
        }

        // Destroyed before the base class takes the renderer down, so the sets and their images
        // are released while the renderer is still installed.
        Solitaire::StyleManager manager;
        std::string loadLines;
    };

    // Joined with an underscore these give the 52 card names, for example HERZ_DAME.
    const wchar_t* const kSuits[] = {L"KREUZ", L"KARO", L"PIK", L"HERZ"};
    const wchar_t* const kValues[] = {L"ASS",  L"ZWEI", L"DREI", L"VIER", L"FUENF", L"SECHS", L"SIEBEN",
                                      L"ACHT", L"NEUN", L"ZEHN", L"BUBE", L"DAME",  L"KOENIG"};
}

TEST_F(CardSetContent, BothSetsLoadEveryEntryCompleteWithEveryImageFound)
{
    // An incomplete entry still loads and leaves nothing but a log line, so the log is searched
    // for missing images and for the elements that report themselves.
    EXPECT_EQ(loadLines.find(" not found!"), std::string::npos) << loadLines;
    for (const char* element : {"<KARTENSET>", "<KARTEN_TEXTUR", "<STAPEL_TEXTUR"})
        EXPECT_EQ(loadLines.find(element), std::string::npos) << loadLines;
    ASSERT_TRUE(manager.GetActualKartenset());
    EXPECT_EQ(manager.GetActualKartenset()->GetName(), L"CLASSIC");
    EXPECT_EQ(manager.GetActualStyle()->GetName(), L"CLASSIC");
    EXPECT_EQ(manager.GetActualGameStyle()->GetName(), L"STANDARD");
    EXPECT_TRUE(manager.useCaching);
    EXPECT_EQ(manager.cachingAfter, 300u);
    ASSERT_TRUE(manager.cacheClear);
    EXPECT_FLOAT_EQ(manager.cacheClear->color.a, 0.0f);
    // Halfway between 88 x 128 and 132 x 192.
    EXPECT_EQ(manager.GetActualKartenset()->currentSize, cml::vector2f(110, 160));

    const auto family = manager.FindKartenSetSet(L"STANDARD");
    ASSERT_TRUE(family);
    ASSERT_EQ(family->entries.size(), 2u);
    for (const auto& entry : family->entries)
    {
        const Solitaire::Kartenset& set = *entry.set;
        SCOPED_TRACE(std::string(entry.name.begin(), entry.name.end()));
        // The family lists each set under a name of its own, which has to be the set's name for
        // lookups by either to agree.
        EXPECT_EQ(entry.name, set.GetName());
        // The 52 cards of suit and value, and five more.
        EXPECT_EQ(set.cardParams.size(), 52u + 5u);
        for (const auto& [name, params] : set.cardParams)
        {
            SCOPED_TRACE(std::string(name.begin(), name.end()));
            EXPECT_TRUE(params->complete);
            ASSERT_TRUE(params->front && params->back && params->mark && params->shape && params->joker &&
                        params->wildcard && params->invalid);
            // A card's face image bears the card's own name; other tests here rely on this when
            // they fetch a face by its card name.
            EXPECT_EQ(params->front->GetName(), name);
            // No separate blur picture is named, so the face itself is used.
            EXPECT_EQ(params->motionBlur, params->front);
            EXPECT_EQ(params->locks.size(), 4u);
            EXPECT_EQ(params->keys.size(), 4u);
            EXPECT_EQ(params->shadows.size(), 2u);
            // This is 0.6875, the same as 88 / 128 and 110 / 160, so a card keeps its shape at
            // each of these sizes.
            EXPECT_FLOAT_EQ(params->aspectRatio, 165.0f / 240.0f);
        }
        // ST_NULL closes the enumeration, so a pile type added before it is tested without a
        // change here and needs an entry in both sets.
        for (int kind = 0; kind < Solitaire::StapelTyp::ST_NULL; ++kind)
        {
            const auto found = set.pileParams.find(Solitaire::StapelTyp::Enumeration(kind));
            ASSERT_NE(found, set.pileParams.end()) << kind;
            EXPECT_TRUE(found->second->pile);
            EXPECT_TRUE(found->second->colourSymbols[Solitaire::AcceptFarbe::ALLES]);
            EXPECT_TRUE(found->second->valueSymbols[Solitaire::AcceptWert::KOENIG]);
        }
    }
}

TEST_F(CardSetContent, TheFacesAreDistinctOnTheFirstPageAndTheSetsDifferOnlyByTheirPalettes)
{
    const auto family = manager.FindKartenSetSet(L"STANDARD");
    ASSERT_TRUE(family && family->entries.size() == 2u);
    // Filled while the CLASSIC entry is visited and read while the other one is, so CLASSIC has to
    // come first in the family. In the other order the comparison loop would run over an empty map
    // and check nothing.
    std::map<std::wstring, std::string> classic;
    for (const auto& entry : family->entries)
    {
        const Solitaire::Kartenset& set = *entry.set;
        const bool isClassic = set.GetName() == L"CLASSIC";
        const std::wstring cardsPage = isClassic ? L"classic_cards" : L"fourcolour_cards";
        std::set<std::string> faces;
        for (const auto& [name, params] : set.cardParams)
        {
            // Every image a card draws is on the first page.
            for (const Solitaire::CardImage& image :
                 {params->front, params->back, params->mark, params->shape, params->joker, params->wildcard,
                  params->locks.at(3), params->keys.at(3), params->shadows.at(1)})
            {
                // Declared anew for each image, so an image that is not found leaves it empty and
                // cannot pass with the page of the one before.
                std::wstring page;
                Texels(set, image->GetName(), page, false);
                EXPECT_EQ(page, cardsPage) << std::string(name.begin(), name.end());
            }
            std::wstring page;
            const std::string face = Texels(set, name, page);
            // Four bytes for each texel of a full face. A wrong size would also show that nothing
            // was read.
            EXPECT_EQ(face.size(), size_t(CardPages::kFaceWidth * CardPages::kFaceHeight * 4));
            // insert reports false for texels seen before, so two cards with the same picture fail
            // here. The set is new for each card set, as spades and hearts are meant to match
            // between them.
            EXPECT_TRUE(faces.insert(face).second) << std::string(name.begin(), name.end());
            if (isClassic)
                classic[name] = face;
        }
        if (isClassic)
            continue;
        // Spades and hearts are inked alike in both palettes, clubs and diamonds are not.
        for (const auto& [name, face] : classic)
        {
            std::wstring page;
            const bool same = Texels(set, name, page) == face;
            // rfind with position 0 matches at the start of the name only. KREUZ and KARO cards
            // must differ between the sets, and all others, including the five extra cards, must
            // be identical byte for byte.
            const bool recoloured = name.rfind(L"KREUZ_", 0) == 0 || name.rfind(L"KARO_", 0) == 0;
            EXPECT_EQ(same, !recoloured) << std::string(name.begin(), name.end());
        }
    }
    // Checks the names themselves, since the count of 57 alone would not show a misnamed card.
    for (const wchar_t* suit : kSuits)
        for (const wchar_t* value : kValues)
            EXPECT_TRUE(classic.count(std::wstring(suit) + L"_" + value));
}

// A part cut beyond its page would read texels of no image, or of its neighbour.
TEST_F(CardSetContent, EveryCutPartLiesInsideItsPage)
{
    const auto family = manager.FindKartenSetSet(L"STANDARD");
    ASSERT_TRUE(family && family->entries.size() == 2u);
    for (const auto& entry : family->entries)
    {
        const std::shared_ptr<Engine::TextureManager> textures = entry.set->textures.lock();
        ASSERT_TRUE(textures);
        // The cuts are read from the texture file itself, while the page size comes from the
        // loaded texture, so the two sources are checked against each other.
        const std::wstring file =
            entry.set->GetName() == L"CLASSIC" ? L"Solitaire\\Cards\\classic.tex" : L"Solitaire\\Cards\\fourcolour.tex";
        Engine::XML::Node root;
        ASSERT_TRUE(root.Load(file));
        // Counted because the loops below would pass without a single check if the file had no
        // pages or no parts.
        size_t parts = 0;
        for (const Engine::XML::Node* page : root.GetChildren(L"TEXTUR2D", false))
        {
            std::wstring name;
            ASSERT_TRUE(page->GetAttributeValue(name, L"NAME"));
            const std::shared_ptr<Engine::Texture2D> texture = textures->GetTexture2D(name).lock();
            ASSERT_TRUE(texture) << std::string(name.begin(), name.end());
            const int width = texture->GetImageWidth();
            const int height = texture->GetImageHeight();
            EXPECT_GT(width, 0);
            for (const Engine::XML::Node* part : page->GetChildren(L"TEX_PART", false))
            {
                // Starts outside the valid range, and a part lacking one of its four edges ends
                // the test.
                int l = -1, t = -1, r = -1, b = -1;
                std::wstring partName;
                part->GetAttributeValue(partName, L"NAME");
                SCOPED_TRACE(std::string(partName.begin(), partName.end()));
                ASSERT_TRUE(part->GetAttributeValue(l, L"L") && part->GetAttributeValue(t, L"T") &&
                            part->GetAttributeValue(r, L"R") && part->GetAttributeValue(b, L"B"));
                // The right and bottom edges are exclusive: a part from 246 to 256 is ten texels
                // wide and fits a page of 256. Left below right also rules out empty and mirrored
                // parts.
                EXPECT_TRUE(0 <= l && l < r && r <= width) << l << " " << r << " of " << width;
                EXPECT_TRUE(0 <= t && t < b && b <= height) << t << " " << b << " of " << height;
                ++parts;
            }
        }
        // Every face, back, symbol and pile picture is cut from a page.
        EXPECT_GT(parts, 52u + 40u);
    }
}

// The shuffle tool names its pointer picture in the style file; the game's pointer file must give
// it one, or the armed tool would show nothing beside the pointer.
TEST_F(CardSetContent, TheShuffleToolFindsItsPointerPictureAmongTheGamesPointers)
{
    auto animations = std::make_shared<Engine::AnimationManager>();
    // Takes the animation manager out of the engine again when the test ends, even when a failed
    // ASSERT returns early. Otherwise later tests would find this one's pointers.
    struct Installed
    {
        explicit Installed(std::shared_ptr<Engine::AnimationManager> manager)
        {
            Engine::MyEngine::GetInstance()->Install(std::move(manager));
        }
        ~Installed() { Engine::MyEngine::GetInstance()->Install(std::shared_ptr<Engine::AnimationManager>()); }
    } installed(animations);
    Engine::XML::Node pointers;
    ASSERT_TRUE(pointers.Load(std::wstring(L"cursor.tex")));
    const std::shared_ptr<Engine::TextureManager> textures =
        Engine::MyEngine::GetInstance()->GetDisplay()->GetRenderer()->CreateTextureManager().lock();
    ASSERT_TRUE(textures);
    // Passing the animation manager lets the pointer file add its animations to it. This has to
    // come before the style is loaded, as the style looks its pointer pictures up by name.
    textures->Load(pointers, animations.get(), Engine::TextureManager::GetBaseLoadParams());

    AllLines lines;
    Engine::XML::Node root;
    ASSERT_TRUE(root.Load(std::wstring(L"Solitaire\\style.xml")));
    // The fixture's own manager was loaded when no pointer animations were installed, so it cannot
    // be used for this check.
    Solitaire::StyleManager styles;
    styles.Load(root);
    // A pointer name that is not found would be logged with this attribute's name, so this covers
    // every tool in the style, while the lines below look at the shuffle tool alone.
    EXPECT_EQ(lines.text.find("CURSOR_ANIMATION"), std::string::npos) << lines.text;
    ASSERT_TRUE(styles.GetActualStyle());
    const auto shuffle = styles.GetActualStyle()->bonusClickModes.find(L"SHUFFLE");
    // ASSERT and not EXPECT, because the iterator is dereferenced next.
    ASSERT_NE(shuffle, styles.GetActualStyle()->bonusClickModes.end());
    ASSERT_TRUE(shuffle->second->cursorAnimation);
    EXPECT_EQ(shuffle->second->cursorAnimation->GetName(), L"CURSOR_SHUFFLE");
}
