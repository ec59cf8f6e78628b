#include "game/solitaire/rules/RulesFixture.h"

#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using namespace RulesTest;

namespace
{
    // The texts a tooltip asks for, each standing for itself, put into the engine for the test.
    class Texts
    {
    public:
        Texts()
        {
            std::wstring text = L"<TEXTE>";
            for (const wchar_t* id :
                 {L"TABLEAU", L"AKZEPTIERT", L"VERSCHIEBBAR", L"NICHT_VERSCHIEBBAR", L"F_ALLES", L"F_SCHWARZ",
                  L"F_HERZ", L"F_ROT", L"W_BUBE", L"W_ASS", L"W_NICHTS", L"W_DREI", L"W_DAME", L"W_KOENIG", L"W_ALLES"})
                text += std::wstring(L"<TEXT NAME=\"") + id + L"\" LANG=\"GER\">\"|" + id + L"|\"</TEXT>";
            for (const wchar_t* id :
                 {L"KARTENSTAPELSIZE", L"KARTENSTAPELSIZE_EZ", L"KARTENSTAPELRESTSIZE", L"KARTENSTAPELRESTSIZE_EZ"})
                text += std::wstring(L"<TEXT NAME=\"") + id + L"\" LANG=\"GER\">\"|" + id + L" {}|\"</TEXT>";
            Engine::XML::Node root;
            EXPECT_TRUE(root.Deserialize(text + L"</TEXTE>", false, true));
            texts->Load(root);
            Engine::MyEngine::GetInstance()->Install(texts);
        }
        ~Texts() { Engine::MyEngine::GetInstance()->Install(std::shared_ptr<Engine::TextManager>()); }
        Texts(const Texts&) = delete;
        Texts& operator=(const Texts&) = delete;

    private:
        Engine::LanguageManager languages;
        Engine::ApplicationParams application;
        std::shared_ptr<Engine::TextManager> texts = std::make_shared<Engine::TextManager>(languages, application);
    };

    std::wstring PileTip(const PilePtr& pile, bool withCards, bool withAccepts)
    {
        std::wstring text;
        bool room = false;
        pile->GetTooltip(text, withCards, withAccepts, room);
        return text;
    }

    std::wstring CardTip(const CardPtr& card)
    {
        std::wstring text;
        bool accept = true;
        card->GetTooltip(text, true, true, accept);
        return text;
    }
}

// A pile's tooltip names its kind, its size in the singular for one card, its room only below 14,
// what it takes when empty, and ends without a line break.
TEST(PileTooltip, LinesFollowTheCardCountTheRoomAndTheEmptyPileRules)
{
    Texts texts;
    Table table({{L"A", L"ACCEPT_KARTEN_WERT_LEER=\"ALLES\" ACCEPT_KARTEN_FARBE_LEER=\"ALLES\""},
                 {L"K", L"ACCEPT_KARTEN_WERT_LEER=\"KOENIG\" ACCEPT_KARTEN_FARBE_LEER=\"ROT\""}});
    const PilePtr a = table.Pile(L"A");
    EXPECT_EQ(PileTip(a, true, true), L"TABLEAU\nKARTENSTAPELSIZE 0\nAKZEPTIERTF_ALLES");
    EXPECT_EQ(PileTip(table.Pile(L"K"), true, true), L"TABLEAU\nKARTENSTAPELSIZE 0\nAKZEPTIERTF_ROT W_KOENIG");
    table.Put(L"A", KartenWert::DAME, KartenFarbe::HERZ, false);
    EXPECT_EQ(PileTip(a, false, false), L"TABLEAU\nKARTENSTAPELSIZE_EZ 1");
    // Room for 14 or more shows no rest line; 2 shows it in the plural, 1 in the singular.
    a->GetRootAnordnung()->maxCards = 15;
    EXPECT_EQ(PileTip(a, false, false), L"TABLEAU\nKARTENSTAPELSIZE_EZ 1");
    a->GetRootAnordnung()->maxCards = 3;
    EXPECT_EQ(PileTip(a, false, false), L"TABLEAU\nKARTENSTAPELSIZE_EZ 1\nKARTENSTAPELRESTSIZE 2");
    a->GetRootAnordnung()->maxCards = 2;
    EXPECT_EQ(PileTip(a, false, false), L"TABLEAU\nKARTENSTAPELSIZE_EZ 1\nKARTENSTAPELRESTSIZE_EZ 1");
    // A full pile takes nothing, said only when the style asks for it.
    a->GetRootAnordnung()->maxCards = 1;
    EXPECT_EQ(PileTip(a, false, true), L"TABLEAU\nKARTENSTAPELSIZE_EZ 1\nKARTENSTAPELRESTSIZE 0\nAKZEPTIERTW_NICHTS");
}

// A card names its colour and value, whether it moves and what its pile takes on it; a face-down
// card shows its pile alone.
TEST(PileTooltip, ACardTellsItsNameWhetherItMovesAndWhatLiesOnIt)
{
    Texts texts;
    TestSupport::DebugLines lines;
    Table table({{L"A", L"ACCEPT_KARTEN_FARBE=\"ALLE_WECHSEL_FARBE\" ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\""},
                 {L"P", L"PAIRS=\"1\" ACCEPT_KARTEN_WERT=\"KOENIG\""},
                 {L"W", L"ACCEPT_KARTEN_WERT=\"WERT_TOP_PLUS\""}});
    const CardPtr down = table.Put(L"A", KartenWert::ASS, KartenFarbe::KREUZ, false);
    EXPECT_EQ(CardTip(down), L"TABLEAU\nKARTENSTAPELSIZE_EZ 1");
    const CardPtr queen = table.Put(L"A", KartenWert::DAME, KartenFarbe::HERZ);
    EXPECT_EQ(CardTip(queen), L"TABLEAU\nKARTENSTAPELSIZE 2\nF_HERZ W_DAME\nVERSCHIEBBAR\nAKZEPTIERTF_SCHWARZ W_BUBE");
    // Pairs to thirteen: a ten asks for a three.
    const CardPtr ten = table.Put(L"P", KartenWert::ZEHN, KartenFarbe::HERZ);
    const std::wstring pair = CardTip(ten);
    EXPECT_EQ(pair.substr(pair.rfind(L'\n') + 1), L"AKZEPTIERTW_DREI");
    // A king asks for nothing above it without a wrap-around: the line is left out.
    const CardPtr king = table.Put(L"W", KartenWert::KOENIG, KartenFarbe::HERZ);
    EXPECT_EQ(CardTip(king).find(L"AKZEPTIERT"), std::wstring::npos);
}

// The play state names each layout once; a child naming no layout is skipped.
TEST(PileTooltip, TheSavedStateNamesEachLayoutAndAStrangeLayoutIsSkipped)
{
    Table table({{L"A", L""}});
    const CardPtr ace = table.Put(L"A", KartenWert::ASS, KartenFarbe::KREUZ);
    Engine::XML::Node saved(L"STAPEL");
    table.Pile(L"A")->SaveState(saved);
    ASSERT_EQ(saved.GetChildCount(L"ANNORDNUNG", false), 1u);
    Engine::XML::Node strange(L"ANNORDNUNG");
    strange.AddAttribute(Engine::XML::Attribute(L"NAME", L"NOT_THERE"));
    saved.AddChild(strange);
    ace->SetStapel(nullptr);
    table.Pile(L"A")->LoadState(saved);
    EXPECT_EQ(ace->GetStapel(), table.Pile(L"A"));
    EXPECT_EQ(table.Chain(L"A"), L"0 ");
}
