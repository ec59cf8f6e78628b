#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Vector.h"
#include "game/solitaire/table/BonusRecords.h"
#include "game/solitaire/table/SolitaireTableEnums.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Solitaire
{
    // A setting read as a minimum and a maximum, whose current value follows the style parameter.
    template <typename T>
    struct StyleRange
    {
        T current;
        T minimum;
        T maximum;

        explicit StyleRange(const T& value) : current(value), minimum(value), maximum(value) {}
        void Apply(float param) { current = minimum + (maximum - minimum) * param; }
    };

    // How a card with one highlight mark wobbles: an offset, a rotation and the speed of the swing.
    struct StyleHighlight
    {
        cml::vector2f offset{0.0f, 0.0f};
        float rotation = 0.0f;
        float speed = 0.0f;
    };

    // Every setting of a style with its default. Two-element arrays hold the value for a card
    // lying on a pile, then for a lifted card.
    struct StyleSettings
    {
        StyleRange<cml::vector2f> pileOffset{cml::vector2f(1.0f, 1.0f)};
        StyleRange<cml::vector2f> randomOffset{cml::vector2f(0.0f, 0.0f)};
        StyleRange<float> randomRotation{0.0f};
        int32_t markFalloff = 3;
        float markMinimum = 0.2f;
        StyleRange<cml::vector2f> hintOffset{cml::vector2f(2.0f, 2.0f)};
        StyleRange<float> hintRotation{0.0f};
        float hintDuration = 1.25f;
        float bonusFoundScale = 1.25f;
        bool useBonusFoundPosition = false;
        cml::vector2f bonusFoundPosition{0.5f, 0.5f};

        float layoutSpeedAddCards = 1.0f;
        float layoutSpeedBonus = 1.0f;
        float layoutSpeedWildcardJoker = 1.0f;
        float layoutSpeedTurnUp = 1.0f;
        float layoutSpeed = 1.0f;
        float layoutSpeedMove = 0.0f;
        float layoutSpeedAuto = 2.0f;
        float layoutSpeedUndo = 2.0f;
        float turnUpWait = 0.75f;
        float turnUpWait2 = 0.0f;
        float layoutSpeedMultiplier = 100.0f;
        float layoutLinearDistanceLimit = 100.0f;
        float hideSpeed = 4.0f;
        float showSpeed = 2.0f;
        float undoVisibilitySpeed = 4.0f;
        float fadeToAlpha0Speed = 1.0f;
        float fadeToAlpha1Speed = 1.0f;
        float undoAlphaSpeed = 4.0f;
        float fadeOutRotation = 450.0f;
        float fadeOutScale = 10.0f;
        float fadeOutSpeed = 1.0f;

        bool hideExtraCards = true;
        bool newShadowMode = false;
        std::array<cml::vector2f, 2> shadowOffset{cml::vector2f(3.0f, 3.0f), cml::vector2f(3.0f, 3.0f)};
        std::array<Engine::ColorRGBA, 2> shadowColor{Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 64.0f / 255.0f),
                                                     Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 64.0f / 255.0f)};
        std::array<float, 2> shadowBlur{2.0f, 2.0f};
        std::array<uint32_t, 2> shadowRings{1, 1};
        std::array<uint32_t, 2> shadowSamples{8, 8};
        // Picks the image SHADOW_<index> of a card's drawing entry, 0 to 4.
        std::array<int32_t, 2> shadowImage{0, 0};
        std::array<float, 2> shadowImageScale{1.0f, 1.0f};
        std::array<StyleHighlight, 6> highlights;
        // Picked by a pile's ABSCHATTUNG, 0 or 1.
        std::array<Engine::ColorRGBA, 2> shading{Engine::ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f),
                                                 Engine::ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f)};
        // By the stars won, 0 to 3.
        std::array<std::wstring, 4> endFlyAnimations{L"KARTEN_FLY_LOSE", L"KARTEN_FLY_STAR1", L"KARTEN_FLY_STAR2",
                                                     L"KARTEN_FLY_STAR3"};
        std::array<std::wstring, ClickMode::END> clickModeFlyAnimations;
        bool useStyleBackground = false;
        bool autoCheckAutoFinish = false;
        bool scaleOnMoving = false;
        float movingScale = 1.5f;
        float handScale = 1.5f;
        float scaleMinMoveDistance = 0.5f;
        float scaleFadeTime = 0.33f;
        float checkWinTime = 2.0f;
        float extraCardsAwayTimer = 1.0f;
        float bonusAwayTimer = 1.0f;
        float positionSaveInterval = 0.1f;
        float positionSaveSpan = 1.0f;
        bool rotateOnMoving = false;
        float rotationMinMoveDistance = 0.5f;
        std::map<uint32_t, std::shared_ptr<BonusTypeEntry>> bonusEntries;
        std::map<std::wstring, std::shared_ptr<BonusClickMode>> bonusClickModes;
        cml::vector2f addCardsStartPosition{0.5f, 0.5f};
        TooltipStyle::Enumeration tooltipStyle = TooltipStyle::Enumeration(-1);
        float param = 0.0f;
    };

    // The look and timing of the card table (element STYLE): card offsets on piles and their
    // jitter, hint and highlight movements, shadows and shading, the speeds of every card
    // animation, fly animations and a few switches of the card manager.
    class Style : public Engine::NamedObject, public StyleSettings
    {
    public:
        // The highlights of the mark flags ERROR_ to HAS_GOAL_MOVE, in that order.
        static constexpr int kHighlights = 6;

        explicit Style(const Engine::XML::Node& element);
        explicit Style(const std::wstring& name);
        ~Style() override;

        void SetDefaults();
        // Moves every range to minimum + (maximum - minimum) * param; the style's own param stays.
        void ApplyStyleParam(const float& param);

        // The highlight of one mark flag (ERROR_ ... HAS_GOAL_MOVE); null for any other.
        const StyleHighlight* GetHighlight(MarkFlags::Enumeration mark) const;

    private:
        void read(const Engine::XML::Node& element);
    };
}
