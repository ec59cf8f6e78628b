/*
 * Runs seven solitaire rule files through a real Kartenmanager and compares what comes out with a
 * fixed table. The data folder is mounted first, because the style file and the rule files are
 * opened by paths relative to it; the styles are read once and shared by all the managers. Each
 * game then gets a manager of its own, loads its level and is asked for its piles, templates, name
 * and style. Last, the cards the piles ask for are added up and must match the deck.
 */
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/StyleManager.h"
#include "support/BuildPaths.h"
#include "support/DebugLines.h"
#include "support/MountList.h"

#include "engine/engine/xml/XMLNode.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    // Copies each char into one wchar_t without decoding, which keeps ASCII paths as they are.
    std::wstring ShippedGamesWide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }
}

// Every shipped game reads with no line: its templates, piles and rules as written, and the
// piles ask for exactly the cards of the deck.
TEST(ShippedGames, EveryRuleFileLoadsWithoutALineAndDealsItsWholeDeck)
{
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(ShippedGamesWide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)), 2,
                                        true);
    Engine::XML::Node styleFile;
    ASSERT_TRUE(styleFile.Load(std::wstring(L"Solitaire\\style.xml")));
    auto styles = std::make_shared<Solitaire::StyleManager>();
    for (const Engine::XML::Node* element : styleFile.GetChildren(L"GAMESTYLE", false))
        styles->AddGameStyle(std::make_shared<Solitaire::GameStyle>(*element));

    const struct
    {
        const wchar_t* file;
        size_t piles;
        uint32_t cards;
        const wchar_t* name;
    } cases[] = {
        {L"klondike", 13, 52, L"Klondike"}, {L"freecell", 16, 52, L"FreeCell"}, {L"spider", 19, 104, L"Spider"},
        {L"pyramid", 4, 52, L"Pyramid"},    {L"golf", 3, 52, L"Golf"},          {L"tripeaks", 3, 52, L"TriPeaks"},
        {L"yukon", 11, 52, L"Yukon"},
    };
    for (const auto& c : cases)
    {
        const std::string what(c.file, c.file + wcslen(c.file));
        const std::wstring path = std::wstring(L"Solitaire\\Games\\") + c.file + L".xml";
        Engine::XML::Node level;
        ASSERT_TRUE(level.Load(path)) << what;
        // Collecting begins after the XML is read, so the empty text expected below covers the
        // manager's construction and LoadLevel, for this game alone.
        TestSupport::DebugLines lines;
        Solitaire::Kartenmanager manager(styles);
        manager.LoadLevel(level, L"");
        EXPECT_EQ(lines.text, "") << what;
        EXPECT_EQ(manager.stapel.size(), c.piles) << what;
        EXPECT_EQ(manager.stapelVorlagen.size(), 6u) << what;
        EXPECT_EQ(manager.params.name, c.name) << what;
        EXPECT_EQ(manager.params.anzahlKarten, c.cards) << what;
        ASSERT_TRUE(manager.gameStyle) << what;
        EXPECT_EQ(manager.gameStyle->GetName(), L"STANDARD") << what;
        uint32_t dealt = 0;
        for (const auto& pile : manager.stapel)
        {
            uint32_t up = 0;
            uint32_t down = 0;
            Solitaire::AcceptFarbe::Enumeration colour;
            Solitaire::AcceptWert::Enumeration value;
            pile->GetInitKarten(up, down, colour, value);
            // Face-up and face-down cards both count: if no pile wishes for extra cards, the 19
            // piles of spider must add up to 104.
            dealt += up + down;
            EXPECT_TRUE(pile->GetRootAnordnung())
                << what << " " << std::string(pile->GetName().begin(), pile->GetName().end());
        }
        // Besides the deck, the extra cards the piles wish for by themselves.
        EXPECT_EQ(dealt, c.cards + manager.CountAutoExtraCardWishStapel()) << what;
        // The foundations (or what the game plays onto) come first.
        EXPECT_NE(manager.stapel.front()->goalMode, Solitaire::ZielStapel::NEIN) << what;
    }
}
