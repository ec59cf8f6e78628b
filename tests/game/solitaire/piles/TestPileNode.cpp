/*
 * Checks how a pile is read from its node, takes over a template and is written back. Settings
 * arrive in layers, first the template named by VORLAGE and then the node's own keys, and the
 * writer leaves out settings that still equal the template's. The tests therefore look at both
 * ends, the fields after a read and the keys after Save, and two of them read the written node
 * again to see that it comes out the same. Bad names and values have to be logged while the read
 * goes on.
 */
#include "PileFixture.h"
#include "support/BuildPaths.h"
#include "support/DebugLines.h"
#include "support/MountList.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using PileTest::Attribute;
using PileTest::Game;

namespace
{
    const wchar_t* const kLayouts = L"<ANORDNUNG NAME=\"B\"/><ANORDNUNG NAME=\"A\"/>";

    std::wstring PileNodeLevel(const std::wstring& body)
    {
        return L"<LEVEL>" + body + L"</LEVEL>";
    }
}

TEST(PileNode, LayoutsAndTheRootFollowTheNodeAndItsFallbacks)
{
    struct Case
    {
        const wchar_t* pile;
        const wchar_t* root; // empty: no root
        size_t layouts;
    };
    // Two different fallbacks pick the root: with no ROOT_ANORDNUNG it is the first layout in the
    // node, here B, but with a name that matches none it is the one that sorts first, here A. The
    // layouts stand as B and then A in the text so that the two rules give different answers.
    const Case cases[] = {
        {L"<STAPEL NAME=\"P\"/>", L"", 0},
        {L"<STAPEL NAME=\"P\">"
         L"<ANORDNUNG NAME=\"B\"/><ANORDNUNG NAME=\"A\"/></STAPEL>",
         L"B", 2},
        {L"<STAPEL NAME=\"P\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"B\"/><ANORDNUNG NAME=\"A\"/></STAPEL>", L"A", 2},
        // A root naming nothing: the layout whose name sorts first.
        {L"<STAPEL NAME=\"P\" ROOT_ANORDNUNG=\"X\"><ANORDNUNG NAME=\"B\"/><ANORDNUNG NAME=\"A\"/></STAPEL>", L"A", 2},
        {L"<STAPEL NAME=\"P\"><ANORDNUNG NAME=\"A\" MAX_CARDS=\"3\"/><ANORDNUNG NAME=\"A\" POSITION=\"2\"/></STAPEL>",
         L"A", 1},
    };
    for (const Case& c : cases)
    {
        Game game;
        game.Read(PileNodeLevel(c.pile));
        const auto pile = game.Pile(L"P");
        ASSERT_TRUE(pile);
        EXPECT_EQ(pile->GetAnordnungen().size(), c.layouts) << c.pile;
        const auto root = pile->GetRootAnordnung();
        EXPECT_EQ(root ? root->GetName() : std::wstring(), c.root) << c.pile;
    }
    // The repeated layout read into the first one: both keys hold.
    Game game;
    // Index 4 is the row with the repeated layout; a row put in before it moves it.
    game.Read(PileNodeLevel(cases[4].pile));
    const auto layout = game.Pile(L"P")->GetAnordnung(L"A");
    EXPECT_EQ(layout->maxCards, 3u);
    EXPECT_EQ(layout->position, cml::vector3f(2.0f, 2.0f, 0.0f));
}

TEST(PileNode, KeysReadAsTheirRulesSay)
{
    Game game;
    game.Read(PileNodeLevel(
        L"<STAPEL_VORLAGE NAME=\"T\" WRAP_MODE=\"ZWEI DAME\" WRAP_AROUND=\"0\">"
        L"<QUELLSTAPEL>\"|A|\"</QUELLSTAPEL></STAPEL_VORLAGE>"
        L"<STAPEL NAME=\"POS\" POSITION=\"3\"/>"
        L"<STAPEL NAME=\"BOTH\" POSITION=\"3\" POSITION_REL=\"0.5 2\"/>"
        L"<STAPEL NAME=\"CLICK\" CLICK_ON_VERDECKT=\"AUFDECKEN xMULT !AUFDECKEN\"/>"
        L"<STAPEL NAME=\"GOAL\" IS_ZIELSTAPEL=\"ZIEL\"/>"
        L"<STAPEL NAME=\"GOAL2\" IS_ZIELSTAPEL=\"ZIEL\" MISCHEN_MODE=\"SICHTBAR\"/>"
        L"<STAPEL NAME=\"WRAP\" VORLAGE=\"T\" WRAP_AROUND=\"1\"><QUELLSTAPEL>\"|B|\"</QUELLSTAPEL></STAPEL>"
        L"<STAPEL NAME=\"OFF\" WRAP_AROUND=\"1\" WRAP_MODE=\"NICHT\"/>"));
    // A single number counts for both x and y. The relative place follows from it by dividing by
    // 88 and 128.
    EXPECT_EQ(game.Pile(L"POS")->position, cml::vector2f(3.0f, 3.0f));
    EXPECT_EQ(game.Pile(L"POS")->relativePosition, cml::vector2f(3.0f / 88.0f, 3.0f / 128.0f));
    // POSITION_REL wins over POSITION: 0.5 * 88 = 44 and 2 * 128 = 256, and the 3 is dropped.
    EXPECT_EQ(game.Pile(L"BOTH")->position, cml::vector2f(44.0f, 256.0f));
    // Flags are worked through from left to right: AUFDECKEN and xMULT are set, then !AUFDECKEN
    // takes the first one away again.
    EXPECT_EQ(game.Pile(L"CLICK")->clickOnFaceDown, ClickFlags::xMULT);
    // ZIEL without a MISCHEN_MODE gives a shuffle mode of 0; a mode named in the same node, as in
    // GOAL2, is kept.
    EXPECT_EQ(game.Pile(L"GOAL")->shuffleMode, 0);
    EXPECT_EQ(game.Pile(L"GOAL2")->shuffleMode, KartenStatus::SICHTBAR);
    const auto wrap = game.Pile(L"WRAP");
    // WRAP_AROUND set to 1 in the node, without a WRAP_MODE beside it, gives the full range ASS to
    // KOENIG and not the template's ZWEI DAME.
    EXPECT_EQ(wrap->wrapAround, (WrapAround{WrapWert::ASS, WrapWert::KOENIG, true}));
    // Lists add up where single values replace: the template's names come first, the node's own
    // after them.
    EXPECT_EQ(wrap->sourcePiles, (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(wrap->templateName, L"T");
    EXPECT_FALSE(game.Pile(L"OFF")->wrapAround.IsActive());
}

TEST(PileNode, TheAutomaticExtraCardWishFollowsTemplateAndNodeAndCountsInTheDeal)
{
    Game game;
    game.Read(PileNodeLevel(L"<STAPEL_VORLAGE NAME=\"T\" AUTO_CREATE_EXTRACARD_WISH=\"1\" INIT_KARTEN_VERDECKT=\"3\">"
                            L"<ANORDNUNG NAME=\"A\"/></STAPEL_VORLAGE>"
                            L"<STAPEL NAME=\"OFF\" VORLAGE=\"T\" AUTO_CREATE_EXTRACARD_WISH=\"0\"/>"
                            L"<STAPEL NAME=\"KEPT\" VORLAGE=\"T\"/>"
                            L"<STAPEL NAME=\"AT0\" INIT_KARTEN_SICHTBAR=\"2\" INIT_KARTEN_VERDECKT=\"3\" "
                            L"AUTO_CREATE_EXTRACARD_WISH=\"1\"><ANORDNUNG NAME=\"A\"/></STAPEL>"
                            L"<STAPEL NAME=\"AT3\" INIT_KARTEN_SICHTBAR=\"2\" INIT_KARTEN_VERDECKT=\"3\" "
                            L"AUTO_CREATE_EXTRACARD_WISH=\"1\" AUTO_CREATE_EXTRACARD_WISH_POSITION=\"3\">"
                            L"<ANORDNUNG NAME=\"A\"/></STAPEL>"
                            // A layout's own EXTRA wish counts as automatic: the deal count makes room for it.
                            L"<STAPEL NAME=\"OWN\" INIT_KARTEN_VERDECKT=\"3\"><ANORDNUNG NAME=\"A\"><WUENSCHE>"
                            L"<WUNSCH FARBE=\"EXTRA\" POSITION=\"1\"/></WUENSCHE></ANORDNUNG></STAPEL>"));
    struct Case
    {
        const wchar_t* pile;
        bool wish;
        uint32_t up;
        uint32_t down;
    };
    // AT0 and AT3 deal the same 3 down and 2 up but differ in the wish's place. The face-down
    // cards take places 0 to 2, so a wish at 0 raises the down count to 4, while a wish at 3 falls
    // on the first face-up place and raises the up count to 3. OFF takes the template's 3 cards
    // but switches its wish off, so its count stays 3.
    const Case cases[] = {
        {L"OFF", false, 0, 3}, {L"KEPT", true, 0, 4}, {L"AT0", true, 2, 4}, {L"AT3", true, 3, 3}, {L"OWN", true, 0, 3}};
    for (const Case& c : cases)
    {
        const auto pile = game.Pile(c.pile);
        EXPECT_EQ(pile->GetRootAnordnung()->HasAutoExtraCardWish(), c.wish) << c.pile;
        uint32_t up = 0;
        uint32_t down = 0;
        AcceptFarbe::Enumeration colour;
        AcceptWert::Enumeration value;
        pile->GetInitKarten(up, down, colour, value);
        EXPECT_EQ(up, c.up) << c.pile;
        EXPECT_EQ(down, c.down) << c.pile;
    }
    // The wish raised the limit of the layout by one, and a reread of the root layout keeps one.
    EXPECT_EQ(game.Pile(L"KEPT")->GetRootAnordnung()->maxCards, 1025u);
    // OFF stays at 1024, the limit of a layout without MAX_CARDS, although its template asks for
    // the wish.
    EXPECT_EQ(game.Pile(L"OFF")->GetRootAnordnung()->maxCards, 1024u);
}

TEST(PileNode, EveryKeyIsWrittenBackAsRead)
{
    // The values stand in exactly the form the writer uses, since they are compared as text: the
    // flag lists, for example, end with a space. POSITION and POSITION_REL have to agree, 1.5 * 88
    // = 132 and 2 * 128 = 256, because the relative place wins on reading and a different POSITION
    // would come back changed.
    const std::wstring pileText =
        L"<STAPEL NAME=\"P\" USERNAME=\"Column\" STAPELTYP=\"RESERVE\" RENDER_INDEX=\"2.5\" WILDCARD_PROP=\"0.25\" "
        L"JOKER_PROP=\"0.5\" ABSCHATTUNG=\"1\" POSITION_REL=\"1.5 2\" POSITION=\"132 256\" "
        L"INIT_KARTEN_FARBE=\"ROT\" INIT_KARTEN_WERT=\"ZAHLEN\" INIT_KARTEN_SICHTBAR=\"2\" INIT_KARTEN_VERDECKT=\"5\" "
        L"MAX_ANZ_FILL_KARTEN=\"13\" ACCEPT_KARTEN_FARBE=\"ALLE_WECHSEL_FARBE\" ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\" "
        L"ACCEPT_KARTEN_FARBE_LEER=\"HERZ\" ACCEPT_KARTEN_WERT_LEER=\"KOENIG\" ACCEPT_STAPEL_SIZE=\"4\" "
        L"MIN_ACCEPT_STAPEL_SIZE=\"2\" SCALE=\"0.75\" MOVE_STAPEL=\"2\" CAN_MOVE_STAPEL=\"0\" "
        L"USE_SELECT_CARDS_OFFSET=\"0\" MOVE_STAPEL_CHECK=\"0\" ACCEPT_STAPEL_CHECK=\"0\" MOVE_STAPEL_FARBE=\"ROT\" "
        L"MOVE_STAPEL_WERT=\"WERT_TOP_PLUS\" MOVE_STAPEL_MAX_SIZE=\"6\" MOVE_STAPEL_MAX_SIZE_ANZ_VERKN_LEER=\"1\" "
        L"ONLY_ACTIVE_IF_VERK_LEER=\"1\" IS_ZIELSTAPEL=\"END\" USE_SINGLE_DBL_CLICK=\"1\" WRAP_AROUND=\"1\" "
        L"WRAP_MODE=\"ZWEI DAME\" AUTO_FILL=\"1\" AUTO_FILL_MAKE_VISIBLE=\"1\" PAIRS=\"1\" ANZAHL_AUFDECKEN=\"3\" "
        L"CLICK_ON_VERDECKT=\"NICHTS AUFDECKEN xMULT \" CLICK_ON_LEER=\"NICHTS STAPEL_MISCHEN \" "
        L"REST_COUNT_HOLEN=\"2\" MISCHEN_MODE=\"NONE SICHTBAR \" DRAW_STAPEL=\"0\" DECKE_TOPKARTE_AUF=\"0\" "
        L"MAKE_KARTEN_VISIBLE_VERH=\"0.5\" AUTO_CREATE_EXTRACARD_WISH=\"1\" AUTO_CREATE_EXTRACARD_WISH_POSITION=\"1\" "
        L"REIHENFOLGE=\"-2\" EDITOR_RENAME=\"Col\" EDITOR_SHOW_IN_LIST=\"0\">"
        L"<ANORDNUNG NAME=\"A\"/>"
        L"<QUELLSTAPEL>\"|S1|\" \"|S2|\"</QUELLSTAPEL><ZIELSTAPEL>\"|Z|\"</ZIELSTAPEL><VERKNÜPFT>\"|V|\"</VERKNÜPFT>"
        L"<AUTO_FILL>\"|F|\"</AUTO_FILL><PAIR_GOAL>\"|G|\"</PAIR_GOAL></STAPEL>";
    Game game;
    game.Read(PileNodeLevel(pileText));
    const auto pile = game.Pile(L"P");
    Engine::XML::Node written(L"STAPEL");
    pile->Save(written);
    const Engine::XML::Node original = CardTest::Node(pileText);
    for (const Engine::XML::Attribute& attribute : original.GetAttributes())
        EXPECT_EQ(Attribute(written, attribute.GetName().c_str()), attribute.GetValue()) << attribute.GetName();
    // Counting also catches keys that the writer adds on its own, which the loop above cannot see;
    // the one allowed is ROOT_ANORDNUNG.
    EXPECT_EQ(written.GetAttributes().size(), original.GetAttributes().size() + 1) << Game::Text(written); // root
    for (const wchar_t* list : {L"QUELLSTAPEL", L"ZIELSTAPEL", L"VERKNÜPFT", L"AUTO_FILL", L"PAIR_GOAL"})
    {
        std::vector<std::wstring> a, b;
        ASSERT_TRUE(written.GetChild(list, 0, false)) << list;
        written.GetChild(list, 0, false)->GetPropertyValues(a);
        original.GetChild(list, 0, false)->GetPropertyValues(b);
        EXPECT_EQ(a, b) << list;
    }
    // Read again, the written node writes itself the same.
    Game again;
    Engine::XML::Node level(L"LEVEL");
    level.AddChild(written);
    again.manager.ReadStapel(level, L"");
    EXPECT_EQ(Game::Saved(*again.manager.stapel[0]), Game::Text(written));
}

TEST(PileNode, AnUnchangedPileWritesItsNameRootLayoutsAndRelativePlace)
{
    Game game;
    game.Read(
        PileNodeLevel(L"<STAPEL NAME=\"P\"><ANORDNUNG NAME=\"A\"/></STAPEL><STAPEL NAME=\"Q\" POSITION=\"88 0\"/>"));
    Engine::XML::Node written(L"STAPEL");
    game.Pile(L"P")->Save(written);
    std::vector<std::wstring> keys;
    for (const auto& attribute : written.GetAttributes())
        keys.push_back(attribute.GetName());
    // Compared as a list, so the order of the keys is fixed too. POSITION is missing because the
    // pile stands at its default place, while POSITION_REL is written regardless.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"NAME", L"ROOT_ANORDNUNG", L"POSITION_REL"}));
    EXPECT_EQ(written.GetChildCount(L"ANORDNUNG", true), 1u);
    const auto layout = written.GetChild(L"ANORDNUNG", 0, true);
    EXPECT_EQ(layout->GetAttributes().size(), 1u) << Game::Text(*layout);
    Engine::XML::Node placed(L"STAPEL");
    game.Pile(L"Q")->Save(placed);
    EXPECT_EQ(Attribute(placed, L"POSITION"), L"88 0");
    // A pile away from the default place gets both forms, and they match: 88 / 88 = 1.
    EXPECT_EQ(Attribute(placed, L"POSITION_REL"), L"1 0");
}

TEST(PileNode, ATemplateGivesItsSettingsButNotWhatBelongsToThePileAlone)
{
    Game game;
    game.Read(
        PileNodeLevel(L"<STAPEL_VORLAGE NAME=\"T\" USERNAME=\"Template\" STAPELTYP=\"BASIS\" SCALE=\"2\" "
                      L"REIHENFOLGE=\"4\" ABSCHATTUNG=\"1\" EDITOR_RENAME=\"E\" ROOT_ANORDNUNG=\"B\">"
                      L"<ANORDNUNG NAME=\"A\" MAX_CARDS=\"2\"><NEXT>\"|B|\"</NEXT></ANORDNUNG><ANORDNUNG NAME=\"B\"/>"
                      L"<ZIELSTAPEL>\"|X|\"</ZIELSTAPEL></STAPEL_VORLAGE>"));
    const auto templ = game.manager.stapelVorlagen[0];
    // The template gets a factor and a mark other than the defaults, so that a copy taking them
    // over would show in the checks for 1 and NONE below.
    templ->offsetFactor = 3.0f;
    templ->SetMark(MarkFlags::ERROR_, -11.0f);
    auto pile = std::make_shared<Kartenstapel>(7, &game.manager, game.table.manager);
    pile->Init(pile);
    pile->SetName(L"P");
    pile->sourceFile = L"mine.xml";
    pile->CopyFrom(*templ);
    EXPECT_EQ(pile->kind, StapelTyp::BASIS);
    EXPECT_EQ(pile->scale, 2.0f);
    EXPECT_EQ(pile->order, 4);
    EXPECT_EQ(pile->abschattung, 1);
    EXPECT_EQ(pile->editorName, L"E");
    EXPECT_EQ(pile->targetPiles, std::vector<std::wstring>{L"X"});
    // The layouts are this pile's own copies, the root among them.
    ASSERT_EQ(pile->GetAnordnungen().size(), 2u);
    // With shared layouts, cards laid on this pile would turn up in the template as well, so each
    // copy must be a new object with its owner set to this pile.
    EXPECT_NE(pile->GetAnordnung(L"A"), templ->GetAnordnung(L"A"));
    EXPECT_EQ(pile->GetRootAnordnung(), pile->GetAnordnung(L"B"));
    EXPECT_EQ(pile->GetAnordnung(L"A")->GetStapel(), pile.get());
    // Not taken over.
    EXPECT_EQ(pile->GetName(), L"P");
    EXPECT_EQ(pile->userName, L"");
    EXPECT_EQ(pile->GetId(), 7);
    EXPECT_EQ(pile->sourceFile, L"mine.xml");
    EXPECT_EQ(pile->offsetFactor, 1.0f);
    EXPECT_EQ(pile->GetMark(), MarkFlags::NONE);
    EXPECT_EQ(pile->GetSharedThis(), pile);
    pile->ReleaseAnordnungen();
}

TEST(PileNode, APileWithATemplateListGoesRoundUnchanged)
{
    const std::wstring templ = L"<STAPEL_VORLAGE NAME=\"T\" SCALE=\"2\"><ANORDNUNG NAME=\"A\" MAX_CARDS=\"4\"/>"
                               L"<QUELLSTAPEL>\"|A|\" \"|B|\"</QUELLSTAPEL></STAPEL_VORLAGE>";
    Game game;
    game.Read(PileNodeLevel(templ + L"<STAPEL NAME=\"P\" VORLAGE=\"T\"><QUELLSTAPEL>\"|C|\"</QUELLSTAPEL></STAPEL>"));
    const auto pile = game.Pile(L"P");
    ASSERT_EQ(pile->sourcePiles, (std::vector<std::wstring>{L"A", L"B", L"C"}));
    Engine::XML::Node written(L"STAPEL");
    pile->Save(written);
    EXPECT_EQ(Attribute(written, L"VORLAGE"), L"T");
    // SCALE comes from the template and was not changed. Writing it would fix it in the pile, and
    // a later change to the template would no longer reach it.
    EXPECT_EQ(Attribute(written, L"SCALE"), L"<none>");
    EXPECT_EQ(written.GetChildCount(L"ANORDNUNG", true), 0u) << "a layout equal to the template's is left out";

    Game again;
    Engine::XML::Node level = CardTest::Node(PileNodeLevel(templ));
    level.AddChild(written);
    again.manager.ReadStapel(level, L"");
    // The list comes back as A, B, C without repeats. Reading appends the node's names to the
    // template's, so what was written has to fit that rule.
    EXPECT_EQ(again.Pile(L"P")->sourcePiles, pile->sourcePiles);
    EXPECT_EQ(again.Pile(L"P")->scale, 2.0f);
    EXPECT_EQ(Game::Saved(*again.Pile(L"P")), Game::Text(written));
}

TEST(PileNode, BadNamesAndValuesAreLoggedWithFileAndLineAndTheReadGoesOn)
{
    TestSupport::DebugLines lines;
    Game game;
    game.Read(PileNodeLevel(
        L"<STAPEL NAME=\"P\" VORLAGE=\"NONE\" ROOT_ANORDNUNG=\"X\" ABSCHATTUNG=\"2\">"
        L"<ANORDNUNG NAME=\"A\" POSITION=\"nan 1\" DELTA_VISIBLE=\"1 inf\"><NEXT>\"|Y|\"</NEXT></ANORDNUNG>"
        L"</STAPEL>"));
    const auto pile = game.Pile(L"P");
    ASSERT_TRUE(pile);
    EXPECT_EQ(pile->templateName, L"");
    EXPECT_EQ(pile->GetRootAnordnung(), pile->GetAnordnung(L"A"));
    // This value is logged but still kept as read, unlike the broken vectors below, which fall
    // back to their defaults.
    EXPECT_EQ(pile->abschattung, 2);
    const auto layout = pile->GetAnordnung(L"A");
    // One bad component spoils the whole vector: the 1 beside nan is dropped as well. It is the
    // same for inf, where DELTA_VISIBLE stays at 0, 0.1, 0.
    EXPECT_EQ(layout->position, cml::vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(layout->deltaVisible, cml::vector3f(0.0f, 0.1f, 0.0f));
    EXPECT_TRUE(layout->GetNext().empty());
    EXPECT_EQ(lines.Count("NEXT \"Y\" names no layout"), 1u) << lines.text;
    for (const char* piece : {"VORLAGE \"NONE\"", "ROOT_ANORDNUNG \"X\"", "ABSCHATTUNG \"2\"", "POSITION \"nan 1\"",
                              "DELTA_VISIBLE \"1 inf\""})
        EXPECT_EQ(lines.Count(piece), 1u) << piece << "\n" << lines.text;
}

TEST(PileNode, TheShippedTemplatesReadCleanAndGiveAGameItsPiles)
{
    TestSupport::MountList mounts;
    const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
    // Has to come before the load, which finds the file through the mounted folder. The path is
    // widened char by char, so it has to be plain ASCII.
    TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 2, true);
    Engine::XML::Node templates;
    ASSERT_TRUE(templates.Load(L"Solitaire\\Games\\templates.xml"));
    // Started after the file is loaded, so the text holds only what reading the templates and
    // piles logs.
    TestSupport::DebugLines lines;
    Game game;
    game.manager.ReadStapel(templates, L"Solitaire\\Games\\templates.xml");
    game.Read(PileNodeLevel(
        L"<STAPEL NAME=\"T1\" VORLAGE=\"TABLEAU_ALTERNATE\" POSITION_REL=\"1 2\" INIT_KARTEN_VERDECKT=\"3\" "
        L"INIT_KARTEN_SICHTBAR=\"1\"/><STAPEL NAME=\"F1\" VORLAGE=\"FOUNDATION_UP\"/>"
        L"<STAPEL NAME=\"S\" VORLAGE=\"STOCK\"/><STAPEL NAME=\"C\" VORLAGE=\"CELL\"/>"));
    EXPECT_TRUE(lines.text.empty()) << lines.text;
    ASSERT_EQ(game.manager.stapelVorlagen.size(), 6u);
    // Sorted by the templates' orders: stock, foundation, tableau, cell.
    std::vector<std::wstring> order;
    for (const auto& pile : game.manager.stapel)
        order.push_back(pile->GetName());
    // The level lists the piles as T1, F1, S, C, so this order cannot come from their place in the
    // text.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"S", L"F1", L"T1", L"C"}));
    const auto tableau = game.Pile(L"T1");
    EXPECT_EQ(tableau->acceptColour, AcceptFarbe::ALLE_WECHSEL_FARBE);
    EXPECT_EQ(tableau->acceptValueEmpty, AcceptWert::KOENIG);
    // Index 1 is the vertical distance: face-down cards lie closer together than face-up ones.
    EXPECT_LT(tableau->GetRootAnordnung()->deltaInvisible[1], tableau->GetRootAnordnung()->deltaVisible[1]);
    // 1 * 88 and 2 * 128, worked out from POSITION_REL.
    EXPECT_EQ(tableau->position, cml::vector2f(88.0f, 256.0f));
    EXPECT_EQ(game.Pile(L"F1")->goalMode, ZielStapel::ZIEL);
    EXPECT_EQ(game.Pile(L"F1")->shuffleMode, 0);
    EXPECT_EQ(game.Pile(L"F1")->acceptValueEmpty, AcceptWert::ASS);
    // A cell takes one card and no more.
    const auto cell = game.Pile(L"C");
    EXPECT_TRUE(cell->GetRootAnordnung()->AddKarteToChain(game.Card()));
    EXPECT_FALSE(cell->GetRootAnordnung()->AddKarteToChain(game.Card()));
    // What a game file writes of a pile: its template, place and own settings only.
    Engine::XML::Node written(L"STAPEL");
    tableau->Save(written);
    std::vector<std::wstring> keys;
    for (const auto& attribute : written.GetAttributes())
        keys.push_back(attribute.GetName());
    // ROOT_ANORDNUNG and POSITION do not stand in the level's node, yet they are written: the root
    // is named as well, and the place is put out in both forms.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"NAME", L"VORLAGE", L"ROOT_ANORDNUNG", L"POSITION_REL", L"POSITION",
                                               L"INIT_KARTEN_SICHTBAR", L"INIT_KARTEN_VERDECKT"}));
    EXPECT_EQ(written.GetChildCount(L"ANORDNUNG", true), 0u);
}
