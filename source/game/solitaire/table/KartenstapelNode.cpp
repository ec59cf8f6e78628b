/*
 * Reads a pile from its XML node and writes it back as the difference from a template. Load first
 * copies the template named by VORLAGE through CopyFrom and then lays the node's layouts,
 * attributes and name lists over that copy. Save compares the settings with the same template, or
 * with default settings where there is none, and writes what differs. The two have to stay in
 * step: a key added to one needs its counterpart in the other, and since Load appends to the
 * lists, Save writes only the names that were added to the template's.
 */
#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/TableFileValues.h"

#include <locale>
#include <sstream>

// The pile node: reading over a template, the template merge, and writing what differs.
namespace Solitaire
{
    namespace
    {
        // These keys and the members in kLists belong together by position. Load and Save both
        // walk them with a fixed count of 5, so a new list needs an entry in both arrays and a
        // change in both loops.
        const wchar_t* const kListKeys[] = {L"QUELLSTAPEL", L"ZIELSTAPEL", L"VERKNÜPFT", L"AUTO_FILL", L"PAIR_GOAL"};

        std::vector<std::wstring> StapelSettings::*const kLists[] = {
            &StapelSettings::sourcePiles, &StapelSettings::targetPiles, &StapelSettings::linkedPiles,
            &StapelSettings::autoFillPiles, &StapelSettings::pairGoalPiles};

        // The classic locale keeps the decimal point: under a global locale with a decimal comma,
        // 0.75 would otherwise be written as 0,75. The stream's default precision applies, which
        // is six significant digits.
        std::wstring floatText(const float& value)
        {
            std::wostringstream stream;
            stream.imbue(std::locale::classic());
            stream << value;
            return stream.str();
        }

        std::wstring pairText(const cml::vector2f& value)
        {
            return floatText(value[0]) + L" " + floatText(value[1]);
        }

        // E cannot be deduced from its nested Enumeration, so each call has to name the enum.
        template <typename E>
        bool readEnum(const Engine::XML::Node& node, const wchar_t* key, typename E::Enumeration& out)
        {
            return TableFile::ReadEnum<E>(node, key, out);
        }

        void readUint16(const Engine::XML::Node& node, const wchar_t* key, uint16_t& out)
        {
            // The reader works on 32 bits, so the value takes a detour. out changes only when the
            // read reports success.
            uint32_t value = out;
            if (TableFile::ReadUnsigned(node, key, value))
                out = static_cast<uint16_t>(value);
        }

        void readWrapMode(const Engine::XML::Node& node, WrapAround& wrap)
        {
            std::wstring text;
            if (!node.GetAttributeValue(text, L"WRAP_MODE"))
                return;
            std::wistringstream stream(text);
            std::wstring word;
            // One word sets both ends of the wrap, and a second one then replaces the highest. An
            // empty text leaves both as they were, and the on switch is not touched here.
            if (stream >> word)
            {
                wrap.lowest = WrapWert::FromString(word);
                wrap.highest = wrap.lowest;
            }
            if (stream >> word)
                wrap.highest = WrapWert::FromString(word);
        }
    }

    // The order of the steps matters: the template comes first, then the layouts, then the choice
    // of the root, then the extra card wish that hangs on the root, and the plain attributes after
    // that.
    void Kartenstapel::Load(const Engine::XML::Node& node, const uint32_t& starType)
    {
        Engine::Object::Load(node);
        bool templateWish = false;
        std::wstring text;
        if (node.GetAttributeValue(text, L"VORLAGE"))
        {
            const std::shared_ptr<Kartenstapel> templ = manager ? manager->GetStapelVorlage(text) : nullptr;
            // A template that finds itself under its own name is not copied, since CopyFrom
            // replaces the very layouts it reads from.
            if (templ && templ.get() != this)
            {
                CopyFrom(*templ);
                // CopyFrom has just set the template's own templateName, so the name from the node
                // has to be stored after it.
                templateName = text;
                // Remembered before the node is read, because the wish can then still be told
                // apart from one that the node's layouts bring along.
                templateWish = templ->rootLayout && templ->rootLayout->HasAutoExtraCardWish();
            }
            else
                ValueWarning(node, L"VORLAGE", text, L"names no pile template: not copied");
        }
        for (const Engine::XML::Node* child : node.GetChildren(L"ANORDNUNG", false))
        {
            std::wstring name;
            child->GetAttributeValue(name, L"NAME");
            // A layout that came with the template is read over in place, so what its node leaves
            // out stays. A child without NAME never matches and becomes a new layout.
            const std::shared_ptr<Anordnung> existing = child->GetAttribute(L"NAME") ? GetAnordnung(name) : nullptr;
            if (existing)
            {
                // The automatic wish is taken out of the root layout while the node is read and
                // put back afterwards, but only if there was one.
                const bool removed = rootLayout && rootLayout->RemoveAutoExtraCardWish();
                existing->Load(*child, starType);
                if (removed)
                    rootLayout->AddAutoExtraCardWish(extraCardWishPosition, starType);
                continue;
            }
            auto layout = std::make_shared<Anordnung>(*child, this, manager, starType, styleManager);
            // Init hands the layout the shared pointer to itself, which its constructor cannot do
            // because the pointer does not exist until make_shared returns.
            layout->Init(layout);
            const auto stored = layouts.find(layout->GetName());
            // If the new layout replaces the root under the same name, the root is cleared so that
            // the new one takes its place below. Otherwise rootLayout would go on pointing at a
            // layout that is no longer in the map.
            if (stored != layouts.end() && stored->second == rootLayout)
                rootLayout.reset();
            layouts[layout->GetName()] = layout;
            if (!rootLayout)
                rootLayout = layout;
        }
        LinkAnordnungen();
        if (node.GetAttributeValue(text, L"ROOT_ANORDNUNG"))
        {
            // An unknown name clears the root and is reported; the fallback below then takes the
            // first layout in the map, so a pile with layouts always ends up with a root.
            rootLayout = GetAnordnung(text);
            if (!rootLayout)
                ValueWarning(node, L"ROOT_ANORDNUNG", text, L"names no layout of the pile");
        }
        if (!rootLayout && !layouts.empty())
            rootLayout = layouts.begin()->second;

        // The template's answer is the default, and the attribute can overrule it in both
        // directions.
        bool wish = templateWish;
        TableFile::ReadBool(node, L"AUTO_CREATE_EXTRACARD_WISH", wish);
        TableFile::ReadUnsigned(node, L"AUTO_CREATE_EXTRACARD_WISH_POSITION", extraCardWishPosition);
        const bool holds = rootLayout && rootLayout->HasAutoExtraCardWish();
        // A wish is made if it is asked for, or kept if the layouts brought one and the template
        // had none. With a template that has the wish and an attribute of 0, both parts are false
        // and the wish is removed.
        const bool create = wish || (!templateWish && holds);
        // True only for a wish that came from the layouts alone, without the attribute or the
        // template. It is worked out before the root layout is changed, because the calls below
        // can alter what holds was read from.
        const bool correct = !wish && !templateWish && holds;
        if (rootLayout)
        {
            if (create)
                rootLayout->AddAutoExtraCardWish(extraCardWishPosition, starType);
            else
                rootLayout->RemoveAutoExtraCardWish();
        }

        TableFile::ReadText(node, L"USERNAME", userName);
        readEnum<StapelTyp>(node, L"STAPELTYP", kind);
        TableFile::ReadFloat(node, L"RENDER_INDEX", renderIndex);
        TableFile::ReadFloat(node, L"WILDCARD_PROP", wildcardChance);
        TableFile::ReadFloat(node, L"JOKER_PROP", jokerChance);
        readUint16(node, L"ABSCHATTUNG", abschattung);
        // The warning is tied to the node's own attribute, so a value taken over from the template
        // is not reported again for each pile.
        if (abschattung > 1 && node.GetAttribute(L"ABSCHATTUNG"))
            ValueWarning(node, L"ABSCHATTUNG", node.GetAttribute(L"ABSCHATTUNG")->GetValue(),
                         L"is no shading colour (0 or 1): the cards take colour 0");
        cml::vector2f read = position;
        // The place is kept twice, absolute and in card sizes. With cards of 80 by 120, a POSITION
        // of 160 60 gives the relative place 2 and 0.5.
        if (TableFile::ReadFloat2(node, L"POSITION", read, false))
        {
            position = read;
            // Without a card size the relative place stays, rather than dividing by 0.
            if (cardSize[0] != 0.0f && cardSize[1] != 0.0f)
                relativePosition = cml::vector2f(position[0] / cardSize[0], position[1] / cardSize[1]);
        }
        read = relativePosition;
        // Read after POSITION and therefore stronger when a node has both: with the same card
        // size, a POSITION_REL of 3 1 moves the pile to 240 and 120.
        if (TableFile::ReadFloat2(node, L"POSITION_REL", read, false))
        {
            relativePosition = read;
            position = cml::vector2f(relativePosition[0] * cardSize[0], relativePosition[1] * cardSize[1]);
        }
        readEnum<AcceptFarbe>(node, L"INIT_KARTEN_FARBE", initColour);
        readEnum<AcceptWert>(node, L"INIT_KARTEN_WERT", initValue);
        TableFile::ReadUnsigned(node, L"INIT_KARTEN_SICHTBAR", initFaceUp);
        TableFile::ReadUnsigned(node, L"INIT_KARTEN_VERDECKT", initFaceDown);
        TableFile::ReadUnsigned(node, L"MAX_ANZ_FILL_KARTEN", fillCount);
        // The wish found in the layouts takes the place of one starting card, a face-down one if
        // there is any: 3 face-down cards become 2. This has to follow the reading of both counts,
        // and the tests for 0 keep the unsigned numbers from wrapping round.
        if (correct)
        {
            if (initFaceDown != 0)
                --initFaceDown;
            else if (initFaceUp != 0)
                --initFaceUp;
        }
        TableFile::ReadInt(node, L"REIHENFOLGE", order);
        for (int list = 0; list < 5; ++list)
            if (const Engine::XML::Node* child = node.GetChild(kListKeys[list], 0, false))
            {
                std::vector<std::wstring> names;
                child->GetPropertyValues(names);
                std::vector<std::wstring>& target = this->*kLists[list];
                // The names are appended, not replaced, so those of the template stay in front.
                // Save relies on that order.
                target.insert(target.end(), names.begin(), names.end());
            }
        readAttributes(node);
        takeSpawnShape();
    }

    // The attributes are read in an order that counts in two places: IS_ZIELSTAPEL before
    // MISCHEN_MODE, and WRAP_AROUND before WRAP_MODE.
    void Kartenstapel::readAttributes(const Engine::XML::Node& node)
    {
        readEnum<AcceptFarbe>(node, L"ACCEPT_KARTEN_FARBE", acceptColour);
        readEnum<AcceptWert>(node, L"ACCEPT_KARTEN_WERT", acceptValue);
        readEnum<AcceptFarbe>(node, L"ACCEPT_KARTEN_FARBE_LEER", acceptColourEmpty);
        readEnum<AcceptWert>(node, L"ACCEPT_KARTEN_WERT_LEER", acceptValueEmpty);
        TableFile::ReadUnsigned(node, L"ACCEPT_STAPEL_SIZE", acceptStackSize);
        TableFile::ReadUnsigned(node, L"MIN_ACCEPT_STAPEL_SIZE", minAcceptStackSize);
        TableFile::ReadFloat(node, L"SCALE", scale);
        readUint16(node, L"MOVE_STAPEL", moveStack);
        TableFile::ReadBool(node, L"CAN_MOVE_STAPEL", canMoveStack);
        TableFile::ReadBool(node, L"USE_SELECT_CARDS_OFFSET", useSelectCardsOffset);
        TableFile::ReadBool(node, L"MOVE_STAPEL_CHECK", moveStackCheck);
        TableFile::ReadBool(node, L"ACCEPT_STAPEL_CHECK", acceptStackCheck);
        readEnum<AcceptFarbe>(node, L"MOVE_STAPEL_FARBE", moveColour);
        readEnum<AcceptWert>(node, L"MOVE_STAPEL_WERT", moveValue);
        TableFile::ReadUnsigned(node, L"MOVE_STAPEL_MAX_SIZE", moveStackMax);
        TableFile::ReadBool(node, L"MOVE_STAPEL_MAX_SIZE_ANZ_VERKN_LEER", moveStackMaxByEmptyLinked);
        TableFile::ReadBool(node, L"ONLY_ACTIVE_IF_VERK_LEER", onlyActiveIfLinkedEmpty);
        // A node that makes the pile a ZIEL clears the shuffle mode it took from its template.
        // MISCHEN_MODE is read further down and can set it again; the other way round its value
        // would be lost.
        if (readEnum<ZielStapel>(node, L"IS_ZIELSTAPEL", goalMode) && goalMode == ZielStapel::ZIEL)
            shuffleMode = KartenStatus::Enumeration(0);
        TableFile::ReadBool(node, L"USE_SINGLE_DBL_CLICK", singleDoubleClick);
        bool wrapOn = wrapAround.on;
        // When the attribute is there, the wrap starts again from the full range of ASS to KOENIG,
        // whatever the template had. WRAP_MODE then narrows it.
        if (TableFile::ReadBool(node, L"WRAP_AROUND", wrapOn))
            wrapAround = WrapAround{WrapWert::ASS, WrapWert::KOENIG, wrapOn};
        readWrapMode(node, wrapAround);
        TableFile::ReadBool(node, L"AUTO_FILL", autoFill);
        TableFile::ReadBool(node, L"AUTO_FILL_MAKE_VISIBLE", autoFillMakeVisible);
        TableFile::ReadBool(node, L"PAIRS", pairs);
        TableFile::ReadUnsigned(node, L"ANZAHL_AUFDECKEN", turnCount);
        TableFile::ReadFlags<ClickFlags>(node, L"CLICK_ON_VERDECKT", clickOnFaceDown);
        TableFile::ReadFlags<RestHolen>(node, L"CLICK_ON_LEER", clickOnEmpty);
        TableFile::ReadUnsigned(node, L"REST_COUNT_HOLEN", restCount);
        TableFile::ReadFlags<KartenStatus>(node, L"MISCHEN_MODE", shuffleMode);
        TableFile::ReadBool(node, L"DRAW_STAPEL", drawStapel);
        TableFile::ReadBool(node, L"DECKE_TOPKARTE_AUF", turnUpTopCard);
        TableFile::ReadFloat(node, L"MAKE_KARTEN_VISIBLE_VERH", makeVisibleRatio);
        TableFile::ReadText(node, L"EDITOR_RENAME", editorName);
        TableFile::ReadBool(node, L"EDITOR_SHOW_IN_LIST", editorShowInList);
    }

    // Takes over the template's settings, card set, style and layouts. Layouts of this pile whose
    // names the template does not use are left alone.
    void Kartenstapel::CopyFrom(const Kartenstapel& templ)
    {
        // Everything of the settings but what belongs to this pile alone.
        const std::wstring ownSource = sourceFile;
        const float ownFactor = offsetFactor;
        const float ownDelay = pendingLayoutDelay;
        const float ownSpeed = pendingLayoutSpeed;
        // Moved out because the assignment below overwrites the member anyway; it is moved back
        // afterwards.
        std::vector<std::shared_ptr<Karte>> ownExcluded = std::move(pendingLayoutExcluded);
        // The casts limit the assignment to the settings part, so the pile's layouts, manager and
        // pointer to itself are not copied along. A new setting is copied without further work,
        // but one that belongs to a single pile has to be saved and restored here like those
        // around this line.
        static_cast<StapelSettings&>(*this) = static_cast<const StapelSettings&>(templ);
        sourceFile = ownSource;
        offsetFactor = ownFactor;
        pendingLayoutDelay = ownDelay;
        pendingLayoutSpeed = ownSpeed;
        pendingLayoutExcluded = std::move(ownExcluded);
        templateName = templ.templateName;
        cardSet = templ.cardSet;
        style = templ.style;

        for (const auto& [name, layout] : templ.layouts)
        {
            // Each layout is copied with this pile as its owner. Sharing the template's layouts
            // would let a change in one pile reach the template and all other piles made from it.
            auto copy = std::make_shared<Anordnung>(*layout, this, manager, styleManager);
            copy->Init(copy);
            const auto stored = layouts.find(name);
            if (stored != layouts.end())
            {
                // The layout about to be replaced gives up its chain first, and the root is
                // cleared if it was this one.
                stored->second->ClearChain();
                if (stored->second == rootLayout)
                    rootLayout.reset();
            }
            layouts[name] = copy;
            // The root is found by comparing pointers in the template, and its copy becomes the
            // root here.
            if (layout == templ.rootLayout)
                rootLayout = copy;
        }
    }

    // Writes the pile so that Load, given the same template, can build it again. What equals the
    // template or the default is left out.
    void Kartenstapel::Save(Engine::XML::Node& node) const
    {
        Engine::Object::Save(node);
        // The template can be unknown although a name is stored. The name is still written then,
        // but the settings are compared with the defaults.
        const std::shared_ptr<Kartenstapel> templ =
            manager && !templateName.empty() ? manager->GetStapelVorlage(templateName) : nullptr;
        // Built once and never changed: it stands for the values a pile has before anything is
        // read.
        static const StapelSettings initial;
        const StapelSettings& base = templ ? static_cast<const StapelSettings&>(*templ) : initial;
        auto add = [&](const wchar_t* key, const std::wstring& text) {
            node.AddAttribute(Engine::XML::Attribute(key, text));
        };
        if (!templateName.empty())
            add(L"VORLAGE", templateName);
        for (const auto& [name, layout] : layouts)
        {
            const std::shared_ptr<Anordnung> other = templ ? templ->GetAnordnung(name) : nullptr;
            // A layout equal to the template's of the same name is left out, as CopyFrom will
            // bring it. One that differs is saved against the template's, and one that the
            // template lacks gets a null pointer.
            if (other && *other == *layout)
                continue;
            Engine::XML::Node child(L"ANORDNUNG");
            layout->Save(child, other.get());
            node.AddChild(std::move(child));
        }
        // Written even when it matches the template, so the choice of the root does not rest on
        // the fallback in Load.
        if (rootLayout)
            add(L"ROOT_ANORDNUNG", rootLayout->GetName());

        auto text = [&](const wchar_t* key, const std::wstring& value, const std::wstring& other) {
            // With a template an empty text has to be written, because the template's would come
            // back otherwise. Without one, empty is what Load starts from.
            if (value != other && (templ || !value.empty()))
                add(key, value);
        };
        auto number = [&](const wchar_t* key, const auto& value, const auto& other) {
            if (value != other)
                add(key, std::to_wstring(value));
        };
        auto real = [&](const wchar_t* key, const float& value, const float& other) {
            // The comparison is exact, so the smallest difference from the template is enough to
            // write the value.
            if (value != other)
                add(key, floatText(value));
        };
        auto flag = [&](const wchar_t* key, const bool& value, const bool& other) {
            // A false is written as 0 when the base has true; leaving it out would bring the
            // template's true back.
            if (value != other)
                add(key, value ? L"1" : L"0");
        };
        auto name = [&](const wchar_t* key, const auto& value, const auto& other, const Engine::EnumTables& tables) {
            if (value != other)
                add(key, tables.ToString(value));
        };
        auto flags = [&](const wchar_t* key, const auto& value, const auto& other, const Engine::EnumTables& tables) {
            // Unlike the lambda for names, this one takes a value made of several flags and writes
            // them all in one text.
            if (value != other)
                add(key, tables.FlagsToString(value));
        };

        text(L"USERNAME", userName, templ ? templ->userName : std::wstring());
        name(L"STAPELTYP", kind, base.kind, StapelTyp::Tables());
        real(L"RENDER_INDEX", renderIndex, base.renderIndex);
        real(L"WILDCARD_PROP", wildcardChance, base.wildcardChance);
        real(L"JOKER_PROP", jokerChance, base.jokerChance);
        number(L"ABSCHATTUNG", abschattung, base.abschattung);
        // Without a template the relative place is always written, even if it equals the default.
        // Load reads it after POSITION, so it decides where the pile lies for the card size in use
        // at that time.
        if (!templ || relativePosition != base.relativePosition)
            add(L"POSITION_REL", pairText(relativePosition));
        if (position != base.position)
            add(L"POSITION", pairText(position));
        name(L"INIT_KARTEN_FARBE", initColour, base.initColour, AcceptFarbe::Tables());
        name(L"INIT_KARTEN_WERT", initValue, base.initValue, AcceptWert::Tables());
        number(L"INIT_KARTEN_SICHTBAR", initFaceUp, base.initFaceUp);
        number(L"INIT_KARTEN_VERDECKT", initFaceDown, base.initFaceDown);
        number(L"MAX_ANZ_FILL_KARTEN", fillCount, base.fillCount);
        for (int list = 0; list < 5; ++list)
        {
            const std::vector<std::wstring>& names = this->*kLists[list];
            const std::vector<std::wstring>& other = base.*kLists[list];
            // Load only appends to the template's names, so a list of the same length has gained
            // nothing and is left out. An empty list has nothing to write.
            if (names.empty() || (templ && names.size() == other.size()))
                continue;
            Engine::XML::Node child(kListKeys[list]);
            // A list that grew from the template's writes only its own names, so that reading it
            // over the same template gives the same list again.
            const bool extendsTemplate =
                templ && names.size() > other.size() && std::equal(other.begin(), other.end(), names.begin());
            // With the names A, B in the template and A, B, C here, the loop starts at index 2 and
            // writes only C.
            for (size_t i = extendsTemplate ? other.size() : 0; i < names.size(); ++i)
                child.AddProperty(Engine::XML::Property(names[i]));
            node.AddChild(std::move(child));
        }
        name(L"ACCEPT_KARTEN_FARBE", acceptColour, base.acceptColour, AcceptFarbe::Tables());
        name(L"ACCEPT_KARTEN_WERT", acceptValue, base.acceptValue, AcceptWert::Tables());
        name(L"ACCEPT_KARTEN_FARBE_LEER", acceptColourEmpty, base.acceptColourEmpty, AcceptFarbe::Tables());
        name(L"ACCEPT_KARTEN_WERT_LEER", acceptValueEmpty, base.acceptValueEmpty, AcceptWert::Tables());
        number(L"ACCEPT_STAPEL_SIZE", acceptStackSize, base.acceptStackSize);
        number(L"MIN_ACCEPT_STAPEL_SIZE", minAcceptStackSize, base.minAcceptStackSize);
        real(L"SCALE", scale, base.scale);
        number(L"MOVE_STAPEL", moveStack, base.moveStack);
        flag(L"CAN_MOVE_STAPEL", canMoveStack, base.canMoveStack);
        flag(L"USE_SELECT_CARDS_OFFSET", useSelectCardsOffset, base.useSelectCardsOffset);
        flag(L"MOVE_STAPEL_CHECK", moveStackCheck, base.moveStackCheck);
        flag(L"ACCEPT_STAPEL_CHECK", acceptStackCheck, base.acceptStackCheck);
        name(L"MOVE_STAPEL_FARBE", moveColour, base.moveColour, AcceptFarbe::Tables());
        name(L"MOVE_STAPEL_WERT", moveValue, base.moveValue, AcceptWert::Tables());
        number(L"MOVE_STAPEL_MAX_SIZE", moveStackMax, base.moveStackMax);
        flag(L"MOVE_STAPEL_MAX_SIZE_ANZ_VERKN_LEER", moveStackMaxByEmptyLinked, base.moveStackMaxByEmptyLinked);
        flag(L"ONLY_ACTIVE_IF_VERK_LEER", onlyActiveIfLinkedEmpty, base.onlyActiveIfLinkedEmpty);
        name(L"IS_ZIELSTAPEL", goalMode, base.goalMode, ZielStapel::Tables());
        flag(L"USE_SINGLE_DBL_CLICK", singleDoubleClick, base.singleDoubleClick);
        flag(L"WRAP_AROUND", wrapAround.on, base.wrapAround.on);
        // The two ends are always written as a pair, even if only one differs, since a single word
        // would set both on reading.
        if (wrapAround.lowest != base.wrapAround.lowest || wrapAround.highest != base.wrapAround.highest)
            add(L"WRAP_MODE", WrapWert::ToString(wrapAround.lowest) + L" " + WrapWert::ToString(wrapAround.highest));
        flag(L"AUTO_FILL", autoFill, base.autoFill);
        flag(L"AUTO_FILL_MAKE_VISIBLE", autoFillMakeVisible, base.autoFillMakeVisible);
        flag(L"PAIRS", pairs, base.pairs);
        number(L"ANZAHL_AUFDECKEN", turnCount, base.turnCount);
        flags(L"CLICK_ON_VERDECKT", clickOnFaceDown, base.clickOnFaceDown, ClickFlags::Tables());
        flags(L"CLICK_ON_LEER", clickOnEmpty, base.clickOnEmpty, RestHolen::Tables());
        // This is the count as it stands now. OnClickLeer lowers the same field, so a pile saved
        // after such a fetch carries what is left.
        number(L"REST_COUNT_HOLEN", restCount, base.restCount);
        flags(L"MISCHEN_MODE", shuffleMode, base.shuffleMode, KartenStatus::Tables());
        flag(L"DRAW_STAPEL", drawStapel, base.drawStapel);
        flag(L"DECKE_TOPKARTE_AUF", turnUpTopCard, base.turnUpTopCard);
        real(L"MAKE_KARTEN_VISIBLE_VERH", makeVisibleRatio, base.makeVisibleRatio);
        // The wish is no setting of its own but is read off the root layouts of both piles.
        // Written as 1, it makes Load create the wish without taking a starting card away; written
        // as 0, it removes the one that came with the template.
        const bool holds = rootLayout && rootLayout->HasAutoExtraCardWish();
        const bool templHolds = templ && templ->rootLayout && templ->rootLayout->HasAutoExtraCardWish();
        flag(L"AUTO_CREATE_EXTRACARD_WISH", holds, templHolds);
        number(L"AUTO_CREATE_EXTRACARD_WISH_POSITION", extraCardWishPosition, base.extraCardWishPosition);
        number(L"REIHENFOLGE", order, base.order);
        text(L"EDITOR_RENAME", editorName, templ ? templ->editorName : std::wstring());
        flag(L"EDITOR_SHOW_IN_LIST", editorShowInList, base.editorShowInList);
    }
}
