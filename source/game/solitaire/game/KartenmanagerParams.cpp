/*
 * Holds the rules of one game and answers which cards its deck admits. SetDefaults fills the
 * fields and Load lays the attributes of a level over them, so loading a second level into the
 * same object without new defaults would mix the two. IsDeckFarbe and IsDeckWert then test single
 * cards against the loaded rules. DynamicStapelPos reads the placement of a pile from its own node
 * in the same manner, with its defaults in the header.
 */
#include "game/solitaire/game/KartenmanagerParams.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/table/TableFileValues.h"

namespace Solitaire
{
    void KartenmanagerParams::SetDefaults()
    {
        deckFarbe = AcceptFarbe::ALLES;
        deckWertLow = AcceptWert::ALLES;
        deckWertHigh = AcceptWert::ALLES;
        anzahlKarten = 52;
        sternTyp = 0;
        anzNotInGoal = 0;
        anzNotInGoal2 = 0;
        globalMakeKartenVisibleVerh = 0.0f;
        globalMakeWildcardVerh = 0.0f;
        globalMakeJokerVerh = 0.0f;
        useRightMouse = true;
        useDoubleClick = true;
        autoCheckEnd = true;
        removeZielStapelName = L"STAPEL_ABLAGE";
        shuffleStapelName = L"STAPEL_ABLAGE";
        specialStapelName.clear();
        dblClickZielOnly = false;
        alternateCardCreation = false;
        extraSpace = {0.05f, 0.05f, 0.05f, 0.05f};
        newBorderCalc = false;
        showStapelTyp = StapelTyp::TABLEAU;
        removeQuellStapelTyp = StapelTyp::TABLEAU;
        addCardsStapelName = L"STAPEL_ABLAGE";
        checkAddCardsShuffleStapel = {L"STAPEL_ARBEIT"};
        scaleParam = 0.5f;
    }

    namespace
    {
        std::vector<std::wstring> words(const std::wstring& text)
        {
            return Engine::XML::Property(text).GetValueList(L' ').GetValues();
        }
    }

    // Order matters for two pairs: ANZ_NOT_IN_GOAL is read before ANZ_NOT_IN_GOAL2 and EXTRA_SPACE
    // before NEW_BORDER_CALC, so that the more specific attribute has the last word.
    void KartenmanagerParams::Load(const Engine::XML::Node& node)
    {
        using namespace TableFile;
        ReadUnsigned(node, L"STERNETYP", sternTyp);
        ReadEnum<AcceptFarbe>(node, L"KARTEN_FARBE", deckFarbe);
        std::wstring text;
        if (ReadText(node, L"KARTEN_WERT", text))
        {
            const std::vector<std::wstring> names = words(text);
            // A single word sets both rules, so a card simply passes the same test twice. A second
            // word replaces only the high rule, and further words are ignored.
            if (!names.empty())
                deckWertLow = deckWertHigh = AcceptWert::Enumeration(AcceptWert::Tables().FromString(names[0]));
            if (names.size() > 1)
                deckWertHigh = AcceptWert::Enumeration(AcceptWert::Tables().FromString(names[1]));
        }
        ReadUnsigned(node, L"ANZAHL_KARTEN", anzahlKarten);
        // One attribute serves for both limits: 4 alone gives 4 and 4, and a second attribute of 8
        // gives 4 and 8. UpdateStatistik takes the first as the exact count that wins and the
        // second as the most that may remain once zuege is empty.
        if (ReadInt(node, L"ANZ_NOT_IN_GOAL", anzNotInGoal))
            anzNotInGoal2 = anzNotInGoal;
        ReadInt(node, L"ANZ_NOT_IN_GOAL2", anzNotInGoal2);
        ReadText(node, L"NAME", name);
        ReadText(node, L"GAMESTYLE", gameStyleName);
        ReadFloat(node, L"GLOBAL_MAKE_KARTEN_VISIBLE_VERH", globalMakeKartenVisibleVerh);
        ReadFloat(node, L"GLOBAL_MAKE_WILDCARD_VERH", globalMakeWildcardVerh);
        ReadFloat(node, L"GLOBAL_MAKE_JOKER_VERH", globalMakeJokerVerh);
        ReadBool(node, L"USE_RIGHT_MOUSE", useRightMouse);
        ReadBool(node, L"USE_DOUBLE_CLICK", useDoubleClick);
        ReadText(node, L"REMOVE_ZIELSTAPEL_NAME", removeZielStapelName);
        ReadEnum<StapelTyp>(node, L"REMOVE_QUELLSTAPEL_TYP", removeQuellStapelTyp);
        ReadEnum<StapelTyp>(node, L"SHOW_STAPEL_TYP", showStapelTyp);
        ReadText(node, L"SHUFFLE_STAPEL_NAME", shuffleStapelName);
        ReadText(node, L"ADDCARDS_STAPEL_NAME", addCardsStapelName);
        ReadBool(node, L"ADDCARDS_RANDOM", addCardsRandom);
        if (ReadText(node, L"CHECK_ADDCARDS_SHUFFLE_STAPEL", text))
        {
            const std::vector<std::wstring> names = words(text);
            // The listed names replace the default set instead of joining it, and a repeated name
            // is kept once.
            checkAddCardsShuffleStapel = std::set<std::wstring>(names.begin(), names.end());
        }
        ReadBool(node, L"AUTO_CHECK_END", autoCheckEnd);
        ReadText(node, L"SPECIAL_STAPEL", specialStapelName);
        ReadBool(node, L"DBL_CLICK_ZIEL_ONLY", dblClickZielOnly);
        ReadBool(node, L"ALTERNATE_CARD_CREATION", alternateCardCreation);
        const std::vector<float> space = ReadFloatList(node, L"EXTRA_SPACE");
        // Each of the first four items sets its own side and every side after it.
        for (size_t item = 0; item < space.size() && item < 4; ++item)
            for (size_t side = item; side < 4; ++side)
                extraSpace[side] = space[item];
        // A fifth item is a switch, not a margin: any value but 0 turns the setting on.
        // NEW_BORDER_CALC is read afterwards and overrides it.
        if (space.size() > 4)
            newBorderCalc = space[4] != 0.0f;
        ReadBool(node, L"NEW_BORDER_CALC", newBorderCalc);
        ReadFloat(node, L"SCALE_PARAM", scaleParam);
    }

    // A single colour is compared by its number, so the caller must use the numbering of
    // AcceptFarbe. ROT and SCHWARZ take two colours each, and every other rule admits all.
    bool KartenmanagerParams::IsDeckFarbe(const int& colour) const
    {
        switch (deckFarbe)
        {
        case AcceptFarbe::KREUZ:
        case AcceptFarbe::KARO:
        case AcceptFarbe::PIK:
        case AcceptFarbe::HERZ:
            return colour == deckFarbe;
        case AcceptFarbe::ROT:
            return colour == AcceptFarbe::KARO || colour == AcceptFarbe::HERZ;
        case AcceptFarbe::SCHWARZ:
            return colour == AcceptFarbe::KREUZ || colour == AcceptFarbe::PIK;
        default:
            return true;
        }
    }

    namespace
    {
        // Tests a value against one rule. The rules for single values, KLEINER and GROESSER are
        // recognised by their ranges in the enumeration, so each block must stay unbroken and in
        // order.
        bool admits(const AcceptWert::Enumeration rule, const int value)
        {
            if (rule >= AcceptWert::ASS && rule <= AcceptWert::KOENIG)
                return value == rule;
            // ZEHN divides the values without overlap, so a deck with ZAHLEN as one rule and
            // FIGUREN as the other admits nothing.
            if (rule == AcceptWert::ZAHLEN)
                return value <= AcceptWert::ZEHN;
            if (rule == AcceptWert::FIGUREN)
                return value > AcceptWert::ZEHN;
            // The distance from the start of the block is the limit, and the limit itself is
            // admitted: a rule five places after KLEINER_ASS takes values up to and including 5.
            // The GROESSER block works the same way upwards.
            if (rule >= AcceptWert::KLEINER_ASS && rule <= AcceptWert::KLEINER_KOENIG)
                return value <= rule - AcceptWert::KLEINER_ASS;
            if (rule >= AcceptWert::GROESSER_ASS && rule <= AcceptWert::GROESSER_KOENIG)
                return value >= rule - AcceptWert::GROESSER_ASS;
            return true;
        }
    }

    // Both rules must admit the value, whichever way round they are given. A GROESSER rule with
    // limit 3 and a KLEINER rule with limit 7 leave the values 3 to 7.
    bool KartenmanagerParams::IsDeckWert(const int& value) const
    {
        return admits(deckWertLow, value) && admits(deckWertHigh, value);
    }

    // POSITION_REL holds x, y and optional divisors, so thirds can be written exactly as
    // fractions. "3 1 4 2" gives (0.75, 0.5), "1 2 4" divides both by 4 and gives (0.25, 0.5), and
    // a single number serves for both axes.
    DynamicStapelPos::DynamicStapelPos(const Engine::XML::Node& node, const std::wstring& fileName)
        : sourceFile(fileName)
    {
        using namespace TableFile;
        ReadText(node, L"NAME", name);
        const std::vector<float> items = ReadFloatList(node, L"POSITION_REL");
        if (!items.empty())
        {
            position = cml::vector2f(items[0], items.size() > 1 ? items[1] : items[0]);
            if (items.size() > 2)
            {
                const float divisorX = items[2];
                const float divisorY = items.size() > 3 ? items[3] : items[2];
                // One zero divisor drops the division on both axes, not just its own: "1 2 0 4"
                // stays at (1, 2). The message names the attribute text and its place, and loading
                // goes on.
                if (divisorX == 0.0f || divisorY == 0.0f)
                    SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                         L"<STAPEL_POS> POSITION_REL \"",
                                         node.GetAttribute(L"POSITION_REL")->GetValue(),
                                         L"\" divides by 0, divisor ignored", Engine::XML::Location(node));
                else
                    position = cml::vector2f(position[0] / divisorX, position[1] / divisorY);
            }
        }
        ReadFloat(node, L"RENDER_INDEX", renderIndex);
        ReadFloat(node, L"SCALE", scale);
        ReadBool(node, L"IS_END_SIZE", isEndSize);
        ReadBool(node, L"DRAW_IF_LEER", drawIfLeer);
    }
}
