/*
 * Deals seven shipped games from their level files and compares each pile with what GetInitKarten
 * reports for it. The data folder is mounted and the game styles are registered first, then each
 * round loads the level into a fresh manager, seeds the shared random source, creates the deck and
 * deals. Rounds 1 to 20 deal at once, and round 21 lets the cards fly and checks their poses after
 * the flight.
 */
#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/cards/CardFixture.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "support/BuildPaths.h"
#include "support/MountList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Widens char by char without decoding, which fits plain ASCII text.
    std::wstring ShippedDealsWide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    // False as soon as one component is infinite or not a number.
    bool Finite(const cml::vector2f& v)
    {
        return std::isfinite(v[0]) && std::isfinite(v[1]);
    }
}

// Every shipped game deals completely for 20 game numbers: each pile holds what its INIT_ keys
// ask, every card of the deck lies on a pile, and a deal that flies settles with finite poses.
TEST(ShippedDeals, EveryGameDealsItsWholeDeckOntoItsPilesForTwentyNumbers)
{
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(ShippedDealsWide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)), 2,
                                        true);
    Engine::XML::Node styleFile;
    ASSERT_TRUE(styleFile.Load(std::wstring(L"Solitaire\\style.xml")));
    CardTest::Table table;
    for (const Engine::XML::Node* element : styleFile.GetChildren(L"GAMESTYLE", false))
        table.manager->AddGameStyle(std::make_shared<Solitaire::GameStyle>(*element));

    for (const wchar_t* file : {L"klondike", L"freecell", L"spider", L"pyramid", L"golf", L"tripeaks", L"yukon"})
    {
        const std::string what(file, file + wcslen(file));
        Engine::XML::Node level;
        ASSERT_TRUE(level.Load(std::wstring(L"Solitaire\\Games\\") + file + L".xml")) << what;
        // The twenty-first round is the flying deal, and its pile counts are checked before a
        // single frame has run.
        for (uint32_t number = 1; number <= 21; ++number)
        {
            const bool instant = number <= 20;
            Solitaire::Kartenmanager manager(table.manager);
            manager.LoadLevel(level, L"");
            // Seeding comes before the deck is created and dealt, so a number named in a failure
            // gives the same deal again, for example 2 * 7919 = 15838.
            Solitaire::DealRandom::Get().Seed(number * 7919u);
            manager.CreateKarten();
            manager.DealKarten(0, 0, instant);
            size_t onPiles = 0;
            for (const auto& pile : manager.stapel)
            {
                std::vector<std::shared_ptr<Solitaire::Karte>> cards;
                pile->GetKarten(cards, true, true);
                onPiles += cards.size();
                uint32_t up = 0;
                uint32_t down = 0;
                // GetInitKarten fills these two as well, but only the counts are compared here.
                Solitaire::AcceptFarbe::Enumeration colour;
                Solitaire::AcceptWert::Enumeration value;
                pile->GetInitKarten(up, down, colour, value);
                // Compared before down is adjusted below, because a wished extra card still counts
                // towards the size of the pile.
                ASSERT_EQ(cards.size(), up + down)
                    << what << " " << number << " " << std::string(pile->GetName().begin(), pile->GetName().end());
                std::vector<std::shared_ptr<Solitaire::Karte>> faceDown;
                pile->GetKarten(faceDown, true, false);
                // An extra card wished at the bottom counts as face down but shows its face.
                if (pile->HasAutoExtraCardWish() && pile->extraCardWishPosition == 0)
                    --down;
                // A pile asking for 3 face down with a wished card at its bottom must therefore
                // show only 2.
                EXPECT_EQ(faceDown.size(), down) << what << " " << number;
            }
            // The checks per pile cannot notice a card that lies on no pile, but this sum can.
            EXPECT_EQ(onPiles, manager.karten.size()) << what << " " << number;
            if (!instant)
            {
                // 120 frames of 1/60 second give the flight two seconds.
                for (int frame = 0; frame < 120; ++frame)
                    manager.UpdateTable(1.0f / 60.0f);
                for (const auto& card : manager.karten)
                {
                    EXPECT_TRUE(Finite(card->GetPosition(true))) << what;
                    EXPECT_TRUE(std::isfinite(card->GetRotation(true))) << what;
                }
            }
            // Clears links and piles while the manager of this round still exists, before the next
            // round builds a new one.
            for (const auto& card : manager.karten)
            {
                card->RemoveAllLinks(false, true, true);
                card->SetStapel(nullptr);
            }
        }
    }
}
