/*
 * Builds the settings of a table style from its XML element. Defaults are put in place first, then
 * read() goes through the child elements and overwrites what they supply, using tables that pair a
 * key with a setting and small helpers that spread short number lists over several values. Some
 * settings are ranges, whose minimum and maximum come from the file while the value in use is
 * computed from the style parameter. That computation therefore has to follow the reading of both
 * the ranges and the parameter.
 */
#include "game/solitaire/table/Style.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/table/TableFileValues.h"

#include <algorithm>
#include <vector>

namespace Solitaire
{
    namespace
    {
        // Pairs a key with a pointer to the member it fills, so that one loop serves a whole table
        // and a further float setting needs only a further row.
        struct StyleFloatKey
        {
            const wchar_t* key;
            float StyleSettings::*member;
        };

        // The type of the setting is part of a member pointer's type, so the switches need a row
        // type of their own.
        struct StyleBoolKey
        {
            const wchar_t* key;
            bool StyleSettings::*member;
        };

        // Read from the KARTEN element; a row moved to another table would be looked up in another
        // element.
        constexpr StyleFloatKey kCardFloats[] = {
            {L"MARK_MIN", &StyleSettings::markMinimum},
            {L"BONUS_FOUND_SCALE_MULTIPLIER", &StyleSettings::bonusFoundScale},
            {L"SCALE_ON_MOVING", &StyleSettings::movingScale},
            {L"SCALE_ON_HAND", &StyleSettings::handScale},
            {L"SCALE_MINMOVEDIST", &StyleSettings::scaleMinMoveDistance},
            {L"SCALE_FADEINOUT", &StyleSettings::scaleFadeTime},
            {L"CHECK_WIN_TIME", &StyleSettings::checkWinTime},
            {L"MOVE_EXTRACARDS_AWAY_TIMER", &StyleSettings::extraCardsAwayTimer},
            {L"MOVE_BONUS_WILDCARDS_JOKER_AWAY_TIMER", &StyleSettings::bonusAwayTimer},
            {L"SAVE_POSITION_EVERY_N_SECOUNDS", &StyleSettings::positionSaveInterval},
            {L"MAX_POSITION_SAVE_SECOUNDS", &StyleSettings::positionSaveSpan},
            {L"ROT_MINMOVEDIST", &StyleSettings::rotationMinMoveDistance},
        };

        constexpr StyleBoolKey kCardBools[] = {
            {L"USE_BONUS_FOUND_POSITION", &StyleSettings::useBonusFoundPosition},
            {L"USE_NEW_SHADOW_MODE", &StyleSettings::newShadowMode},
            {L"USE_STYLE_BACKGROUND", &StyleSettings::useStyleBackground},
            {L"USE_SCALE_ON_MOVING", &StyleSettings::scaleOnMoving},
            {L"USE_ROTATION_ON_MOVING", &StyleSettings::rotateOnMoving},
        };

        // Read from STAPEL, although the settings land in the same structure as those of the
        // cards.
        constexpr StyleBoolKey kPileBools[] = {
            {L"HIDE_EXTRA_CARDS", &StyleSettings::hideExtraCards},
            {L"USE_AUTOCHECKAUTOFINISH", &StyleSettings::autoCheckAutoFinish},
        };

        // Read from SPEEDS, the last child element that read() visits.
        constexpr StyleFloatKey kSpeedFloats[] = {
            {L"ANORDNENSPEED_ADDCARD", &StyleSettings::layoutSpeedAddCards},
            {L"ANORDNENSPEED_BONUS", &StyleSettings::layoutSpeedBonus},
            {L"ANORDNENSPEED_WILDCARD_JOKER", &StyleSettings::layoutSpeedWildcardJoker},
            {L"ANORDNENSPEED_AUFDECKEN", &StyleSettings::layoutSpeedTurnUp},
            {L"ANORDNENSPEED", &StyleSettings::layoutSpeed},
            {L"ANORDNENSPEED_MOVE", &StyleSettings::layoutSpeedMove},
            {L"ANORDNENSPEED_AUTO", &StyleSettings::layoutSpeedAuto},
            {L"ANORDNENSPEED_UNDO", &StyleSettings::layoutSpeedUndo},
            {L"AUFDECKEN_WAITTIMER", &StyleSettings::turnUpWait},
            {L"AUFDECKEN_WAITTIMER2", &StyleSettings::turnUpWait2},
            {L"ANORDNENSPEED_SPEED_MULT", &StyleSettings::layoutSpeedMultiplier},
            {L"ANORDNENSPEED_MAX_LIN_DIST", &StyleSettings::layoutLinearDistanceLimit},
            {L"MAKE_INVISIBLE_SPEED", &StyleSettings::hideSpeed},
            {L"MAKE_VISIBLE_SPEED", &StyleSettings::showSpeed},
            {L"UNDO_VISIBILITY_SPEED", &StyleSettings::undoVisibilitySpeed},
            {L"MAKE_ALPHA0_SPEED", &StyleSettings::fadeToAlpha0Speed},
            {L"MAKE_ALPHA1_SPEED", &StyleSettings::fadeToAlpha1Speed},
            {L"UNDO_ALPHA_SPEED", &StyleSettings::undoAlphaSpeed},
            {L"FADEOUT_ROTATION", &StyleSettings::fadeOutRotation},
            {L"FADEOUT_SCALE", &StyleSettings::fadeOutScale},
            {L"FADEOUT_SPEED", &StyleSettings::fadeOutSpeed},
        };

        // Children SELECT_* in the order of the highlights.
        constexpr const wchar_t* kHighlightElements[Style::kHighlights] = {
            L"SELECT_ERROR",   L"SELECT_MOVEABLE",     L"SELECT_ACCEPT",
            L"SELECT_NACCEPT", L"SELECT_HASLEGALMOVE", L"SELECT_HASGOALMOVE"};

        // The position in the list is the number of stars and also the index into
        // endFlyAnimations, so the order must stay. These keys are read from the style element
        // itself, not from a child.
        constexpr const wchar_t* kEndFlyKeys[4] = {
            L"KARTEN_FLY_0_STARS_WON_ANIMATION", L"KARTEN_FLY_1_STARS_WON_ANIMATION",
            L"KARTEN_FLY_2_STARS_WON_ANIMATION", L"KARTEN_FLY_3_STARS_WON_ANIMATION"};

        // Walks the half-open range from begin to end. The member pointers belong to StyleSettings
        // and apply to a Style because it derives from it.
        void readFloats(const Engine::XML::Node& element, Style& style, const StyleFloatKey* begin,
                        const StyleFloatKey* end)
        {
            for (; begin != end; ++begin)
                TableFile::ReadFloat(element, begin->key, style.*(begin->member));
        }

        void readBools(const Engine::XML::Node& element, Style& style, const StyleBoolKey* begin,
                       const StyleBoolKey* end)
        {
            for (; begin != end; ++begin)
                TableFile::ReadBool(element, begin->key, style.*(begin->member));
        }

        // The base key fills minimum and maximum, the _MAX key then the maximum alone; in both the
        // first number sets x and y and the second y.
        void readPairRange(const Engine::XML::Node& element, const wchar_t* key, const wchar_t* maxKey,
                           StyleRange<cml::vector2f>& range)
        {
            // An empty list changes nothing, so the value that was there before stays. Numbers
            // after the second are ignored.
            const auto fill = [](const std::vector<float>& numbers, cml::vector2f& value) {
                if (numbers.size() > 0)
                    value[0] = value[1] = numbers[0];
                if (numbers.size() > 1)
                    value[1] = numbers[1];
            };
            // The same list goes into both ends, so without a _MAX key the range collapses to one
            // value and the style parameter has no effect on it. A base of 3, 5 with a _MAX of 7
            // gives the minimum (3, 5) and the maximum (7, 7).
            const std::vector<float> base = TableFile::ReadFloatList(element, key);
            fill(base, range.minimum);
            fill(base, range.maximum);
            // Has to come after the base list, which would otherwise overwrite the maximum again.
            fill(TableFile::ReadFloatList(element, maxKey), range.maximum);
        }

        void readFloatRange(const Engine::XML::Node& element, const wchar_t* key, const wchar_t* maxKey,
                            StyleRange<float>& range)
        {
            // The maximum follows the minimum only if the base key was read; otherwise it keeps
            // its earlier value. The _MAX key comes second so that it can still replace the copy.
            if (TableFile::ReadFloat(element, key, range.minimum))
                range.maximum = range.minimum;
            TableFile::ReadFloat(element, maxKey, range.maximum);
        }

        // The first number sets both values, the second the lifted card's.
        template <typename T>
        void fillTwo(const std::vector<T>& numbers, std::array<T, 2>& values)
        {
            // The list 2 gives 2 and 2, the list 2, 5 gives 2 and 5, and an empty list leaves both
            // as they were.
            if (numbers.size() > 0)
                values[0] = values[1] = numbers[0];
            if (numbers.size() > 1)
                values[1] = numbers[1];
        }

        void readColours(const Engine::XML::Node& element, const wchar_t* key,
                         std::array<Engine::ColorRGBA, 2>& colours)
        {
            // Same spreading as fillTwo, written out because the numbers must first be converted
            // to colours. The first colour is copied to the lifted card before a second number can
            // replace it there.
            const std::vector<uint32_t> numbers = TableFile::ReadHexList(element, key);
            if (numbers.size() > 0)
                colours[1] = colours[0].SetARGB(numbers[0]);
            if (numbers.size() > 1)
                colours[1].SetARGB(numbers[1]);
        }

        // (a, b, c, d): the first number sets all four, the second b and d, the third c and d,
        // the fourth d.
        void readShadowOffset(const Engine::XML::Node& element, std::array<cml::vector2f, 2>& offset)
        {
            // The first index is the card's state and the second the axis: a and b are x and y on
            // a pile, c and d those of a lifted card. The list 3, 4 gives (3, 4) twice; 3, 4, 6
            // gives (3, 4) and (6, 6); 3, 4, 6, 8 gives (3, 4) and (6, 8). The steps must run in
            // this order, since each overwrites part of the one before.
            const std::vector<float> numbers = TableFile::ReadFloatList(element, L"SHADOW_DIST");
            float& a = offset[0][0];
            float& b = offset[0][1];
            float& c = offset[1][0];
            float& d = offset[1][1];
            if (numbers.size() > 0)
                a = b = c = d = numbers[0];
            if (numbers.size() > 1)
                b = d = numbers[1];
            if (numbers.size() > 2)
                c = d = numbers[2];
            if (numbers.size() > 3)
                d = numbers[3];
        }

        void readHighlight(const Engine::XML::Node& element, StyleHighlight& highlight)
        {
            // One number sets x and y alike, a second replaces y, and an empty list leaves the
            // offset as it was.
            const std::vector<float> offset = TableFile::ReadFloatList(element, L"VERSCHIEBUNG");
            if (offset.size() > 0)
                highlight.offset[0] = highlight.offset[1] = offset[0];
            if (offset.size() > 1)
                highlight.offset[1] = offset[1];
            TableFile::ReadFloat(element, L"ROTATION", highlight.rotation);
            TableFile::ReadFloat(element, L"SPEED", highlight.speed);
        }
    }

    // The defaults must precede read(), which skips child elements that are absent and so relies
    // on their settings already being filled.
    Style::Style(const Engine::XML::Node& element) : NamedObject(element)
    {
        SetDefaults();
        read(element);
    }

    Style::Style(const std::wstring& name) : NamedObject(name)
    {
        SetDefaults();
    }

    Style::~Style() = default;

    // Assigns only the StyleSettings part, so the object's name is untouched, while the bonus maps
    // are emptied and param returns to 0. At 0 each range's current value is its minimum.
    void Style::SetDefaults()
    {
        static_cast<StyleSettings&>(*this) = StyleSettings();
        ApplyStyleParam(param);
    }

    // Only the current values are written, so repeated calls do not add up. A minimum of 2 and a
    // maximum of 6 give 3 for p = 0.25. Nothing is clamped: p = 1.5 gives 8, beyond the maximum.
    void Style::ApplyStyleParam(const float& p)
    {
        pileOffset.Apply(p);
        randomOffset.Apply(p);
        randomRotation.Apply(p);
        hintOffset.Apply(p);
        hintRotation.Apply(p);
    }

    // The comparison is exact: the mark 4 gives index 2, while 5, a combination of two flags,
    // gives null. The pointer leads into this style's own array, so it must not outlive the style.
    const StyleHighlight* Style::GetHighlight(MarkFlags::Enumeration mark) const
    {
        for (int index = 0; index < kHighlights; ++index)
            if (mark == (1 << index))
                return &highlights[index];
        return nullptr;
    }

    // Overlays the element's values on the present ones. Nothing is reset here, so bonus entries
    // from before stay unless the same key comes again.
    void Style::read(const Engine::XML::Node& element)
    {
        if (const Engine::XML::Node* pile = element.FindChild(L"STAPEL"))
        {
            readPairRange(*pile, L"VERSCHIEBUNG", L"VERSCHIEBUNG_MAX", pileOffset);
            readPairRange(*pile, L"RAND_VERSCHIEBUNG", L"RAND_VERSCHIEBUNG_MAX", randomOffset);
            readFloatRange(*pile, L"RAND_ROTATION", L"RAND_ROTATION_MAX", randomRotation);
            readBools(*pile, *this, std::begin(kPileBools), std::end(kPileBools));
        }
        if (const Engine::XML::Node* cards = element.FindChild(L"KARTEN"))
        {
            // Read by itself because the tables cover only floats and switches.
            TableFile::ReadInt(*cards, L"MARK_FALLOFF", markFalloff);
            readFloats(*cards, *this, std::begin(kCardFloats), std::end(kCardFloats));
            readBools(*cards, *this, std::begin(kCardBools), std::end(kCardBools));
            TableFile::ReadFloat2(*cards, L"BONUS_FOUND_POSITION", bonusFoundPosition, false);
            TableFile::ReadFloat2(*cards, L"ADDCARDS_START_POSITION_RELATIV", addCardsStartPosition, true);
            readShadowOffset(*cards, shadowOffset);
            readColours(*cards, L"SHADOW_COLOR", shadowColor);
            readColours(*cards, L"ABSCHATTUNG", shading);
            fillTwo(TableFile::ReadFloatList(*cards, L"SHADOW_BLUR"), shadowBlur);
            fillTwo(TableFile::ReadUnsignedList(*cards, L"SHADOW_RINGS"), shadowRings);
            fillTwo(TableFile::ReadUnsignedList(*cards, L"SHADOW_SAMPLES"), shadowSamples);
            // The numbers are capped at 4, the highest image index, before they are spread, so
            // that both card states get the capped number: a lone 7 ends up as 4 and 4.
            std::vector<int32_t> images = TableFile::ReadIntList(*cards, L"SHADOW_TEXTUR_TYP");
            for (int32_t& image : images)
                image = std::min(image, 4);
            fillTwo(images, shadowImage);
            fillTwo(TableFile::ReadFloatList(*cards, L"SHADOW_TEXTUR_SCALE"), shadowImageScale);
            TableFile::ReadFlags<TooltipStyle>(*cards, L"TOOLTIP_STYLE", tooltipStyle);
        }
        if (const Engine::XML::Node* tip = element.FindChild(L"TIP"))
        {
            readPairRange(*tip, L"VERSCHIEBUNG", L"VERSCHIEBUNG_MAX", hintOffset);
            readFloatRange(*tip, L"ROTATION", L"ROTATION_MAX", hintRotation);
            TableFile::ReadFloat(*tip, L"TIP_DAUER", hintDuration);
        }
        // The index ties three things together: the element name, the slot in highlights and the
        // flag 1 << index that GetHighlight compares with. Reordering one without the others would
        // give a mark the wrong movement.
        for (int index = 0; index < kHighlights; ++index)
            if (const Engine::XML::Node* select = element.FindChild(kHighlightElements[index]))
                readHighlight(*select, highlights[index]);
        if (const Engine::XML::Node* mapping = element.FindChild(L"BONUS_MAPPING"))
            for (const Engine::XML::Node* bonus : mapping->GetChildren(L"BONUS", false))
            {
                auto entry = std::make_shared<BonusTypeEntry>(*bonus);
                // std::move is only a cast here; the pointer is emptied by the assignment itself,
                // after entry->bonus has been read for the key. If a bonus is listed twice, the
                // later entry replaces the earlier one.
                bonusEntries[entry->bonus] = std::move(entry);
            }
        if (const Engine::XML::Node* mapping = element.FindChild(L"BONUS_CLICKMODE_MAPPING"))
            for (const Engine::XML::Node* clickMode : mapping->GetChildren(L"BONUS_CLICKMODE", false))
            {
                auto mode = std::make_shared<BonusClickMode>(*clickMode);
                // Keyed by name instead of number, and here too the last of several equal keys
                // wins.
                bonusClickModes[mode->name] = std::move(mode);
            }
        // Read directly into the member that the final ApplyStyleParam call uses, so it has to
        // stand before that call.
        TableFile::ReadFloat(element, L"PARAM", param);
        for (int stars = 0; stars < 4; ++stars)
            TableFile::ReadText(element, kEndFlyKeys[stars], endFlyAnimations[stars]);
        // The key is put together from the mode's name, so renaming a mode in ToString also
        // changes the key looked up in the file. The temporary string lives until the call ends,
        // which keeps the pointer from c_str() valid for it.
        for (int mode = 0; mode < ClickMode::END; ++mode)
            TableFile::ReadText(element,
                                (L"FLY_ANI_" + ClickMode::ToString(ClickMode::Enumeration(mode)) + L"_MODE").c_str(),
                                clickModeFlyAnimations[mode]);
        if (const Engine::XML::Node* speeds = element.FindChild(L"SPEEDS"))
            readFloats(*speeds, *this, std::begin(kSpeedFloats), std::end(kSpeedFloats));
        // The range readers fill only minimum and maximum, so without this call the current values
        // would still be the defaults. A pile offset read as 3 to 7 with a param of 0.5 becomes 5
        // here.
        ApplyStyleParam(param);
    }
}
