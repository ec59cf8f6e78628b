#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Vector.h"
#include "game/solitaire/table/SolitaireTableEnums.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Solitaire
{
    // The two cues played for one sound event; a name the sound system has no cue for sounds
    // nothing.
    struct SoundCues
    {
        std::wstring first;
        std::wstring second;
    };

    // The scoring rules of a card game (element GAMESTYLE): the points of every score event, the
    // multiplier that raises them while a combo lasts, the sound cues of the game's events and the
    // limits of the dealing.
    class GameStyle : public Engine::NamedObject
    {
    public:
        static constexpr int kScoreEvents = ScoreEvent::ENDE;
        static constexpr int kSoundEvents = SoundEvent::NONE;

        explicit GameStyle(const Engine::XML::Node& element);
        explicit GameStyle(const std::wstring& name);
        ~GameStyle() override;

        void SetDefaults();
        // Keys missing from the element keep their values.
        void Load(const Engine::XML::Node& element) override;

        // The points of a score event times the current factor. With apply (and the automatic
        // multiplier on) a raising event raises the multiplier after its points are taken, and a
        // resetting event resets it and scores its bare points. An event outside the score events
        // scores 0 and changes nothing.
        float GetScore(const int& event, const bool& apply);
        void IncreaseMultiplier();
        void ResetMultiplier();
        // 1 plus the bonus the multiplier count earns.
        float GetFactor() const;

        // A new game starts its combo record afresh.
        void ClearCombos();

        float GetPoints(int event) const;
        const SoundCues& GetSoundCues(int event) const;
        // Each (a, b, c, d) in document order.
        const std::vector<cml::vector4f>& GetStartPositions() const { return startPositions; }
        bool GetBonusResetsMultiplier() const { return bonusResetsMultiplier; }
        bool GetTopCardsOnly() const { return topCardsOnly; }
        bool GetAutoMultiplier() const { return autoMultiplier; }
        float GetMultiplierBonus() const { return multiplierBonus; }
        uint32_t GetMultiplierCount() const { return multiplierCount; }
        uint32_t GetMinMultipliersForBonus() const { return minMultipliersForBonus; }
        uint32_t GetMaxMultipliersForBonus() const { return maxMultipliersForBonus; }
        // All bits set: no limit.
        uint32_t GetMaxWildcards() const { return maxWildcards; }
        uint32_t GetMaxJokers() const { return maxJokers; }
        uint32_t GetMaxWildcardsJokers() const { return maxWildcardsJokers; }
        uint32_t GetComboLength() const { return comboLength; }
        uint32_t GetLongestCombo() const { return longestCombo; }
        uint32_t GetComboSoundsStart() const { return comboSoundsStart; }

        SigSlot::signal1<const float&> MultiplierIncreased;
        SigSlot::signal1<const float&> MultiplierDecreased;
        // Old and new factor.
        SigSlot::signal2<const float&, const float&> MultiplierChanged;
        SigSlot::signal1<const uint32_t&> ComboBroken;
        SigSlot::signal1<const uint32_t&> ComboLengthChanged;
        SigSlot::signal1<const uint32_t&> MaxComboChanged;

    private:
        float factorOf(uint32_t count) const;
        void announceFactor(float oldFactor, float newFactor);

        std::array<SoundCues, kSoundEvents> soundCues;
        std::vector<cml::vector4f> startPositions;
        bool bonusResetsMultiplier = false;
        bool topCardsOnly = false;
        std::array<float, kScoreEvents> points{};
        bool autoMultiplier = true;
        float multiplierBonus = 0.1f;
        uint32_t multiplierCount = 0;
        uint32_t minMultipliersForBonus = 0;
        uint32_t maxMultipliersForBonus = 10;
        uint32_t maxWildcards = 0xFFFFFFFFu;
        uint32_t maxJokers = 0xFFFFFFFFu;
        uint32_t maxWildcardsJokers = 0xFFFFFFFFu;
        uint32_t comboLength = 0;
        uint32_t longestCombo = 0;
        uint32_t comboSoundsStart = 1;
    };
}
