/*
 * Reads the settings for emitting children and draws their values anew for each use. Most numbers
 * exist twice, as a current value and as the range it is drawn from. The constructor fills both
 * from attributes, then lets child nodes of the same name replace the range. Reset turns the
 * ranges into current values, so a range read from a child node takes effect only after a Reset.
 */
#include "game/misc/particles/PartikelSpawnParams.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/misc/particles/ParticleContent.h"

namespace Misc
{
    namespace
    {
        const wchar_t* const kPartikelSpawnParamsMethod = L"Misc::PartikelSpawnParams";

        // A float attribute that fixes both the value and its range.
        void ReadFixedFloat(const Engine::XML::Node& node, const wchar_t* key, float& value, RandomRange& range)
        {
            if (!ReadFloat(kPartikelSpawnParamsMethod, node, key, value))
                return;
            range = RandomRange(value, value);
        }

        void ReadFixedCount(const Engine::XML::Node& node, const wchar_t* key, uint32_t& value, RandomRange& range)
        {
            if (!node.GetAttributeValue(value, key))
                return;
            // Both ends are set to the value, so that a later Reset does not fall back to the
            // default range.
            range = RandomRange(static_cast<float>(value), static_cast<float>(value));
        }

        bool ReadRangeChild(const Engine::XML::Node& node, const wchar_t* name, RandomRange& range)
        {
            const Engine::XML::Node* child = node.GetChild(name, -1, false);
            if (!child)
                return false;
            range.Load(*child);
            return true;
        }
    }

    PartikelSpawnParams::PartikelSpawnParams() = default;

    PartikelSpawnParams::PartikelSpawnParams(const Engine::XML::Node& node)
    {
        NamedObject::Load(node);
        for (const Engine::XML::Attribute& attribute : node.GetAttributes())
            prefabNames.push_back(attribute.GetValue());

        ReadFixedFloat(node, L"START_AT", startAt, startAtRange);
        ReadFixedFloat(node, L"END_AT", endAt, endAtRange);
        ReadFixedCount(node, L"MAX_ANZ", maxCount, maxCountRange);
        ReadFixedFloat(node, L"SPEED", speed, speedRange);
        ReadFixedCount(node, L"SPAWN_COUNT", spawnCount, spawnCountRange);

        ReadRangeChild(node, L"START_AT", startAtRange);
        ReadRangeChild(node, L"END_AT", endAtRange);
        // Only a child node makes the maximum count a drawn one. A count given as an attribute is
        // left alone by Reset and so stays exact, while a trip through float would turn 16777217
        // into 16777216.
        if (ReadRangeChild(node, L"MAX_ANZ", maxCountRange))
            maxCountDrawn = true;
        ReadRangeChild(node, L"SPEED", speedRange);
        ReadRangeChild(node, L"SPAWN_COUNT", spawnCountRange);

        node.GetAttributeValue(circle, L"CIRCLE");
        node.GetAttributeValue(cancelRest, L"CANCEL_REST");
        node.GetAttributeValue(setSpeed, L"SET_SPEED");
        node.GetAttributeValue(canSpawn, L"CAN_SPAWN");
        node.GetAttributeValue(killSpawnerOnMaxCount, L"KILL_SPAWNER_ON_MAX_ANZ");
    }

    // The limits are tested before the cast, because converting a float outside the target's range
    // is undefined in C++. The negated comparison also catches NaN, for which every ordering test
    // is false. A draw of 2.9 is cut to 2.
    uint32_t PartikelSpawnParams::ClampCount(float drawn)
    {
        // 4294967295 is no float: the nearest one above it is 2^32 itself, the one below it
        // 4294967040, which converts as it is.
        if (!(drawn > 0.0f))
            return 0;
        if (drawn >= 4294967296.0f)
            return 0xFFFFFFFFu;
        return static_cast<uint32_t>(drawn);
    }

    void PartikelSpawnParams::Reset()
    {
        startAt = startAtRange.Draw();
        endAt = endAtRange.Draw();
        if (maxCountDrawn)
            maxCount = ClampCount(maxCountRange.Draw());
        speed = speedRange.Draw();
        spawnCount = ClampCount(spawnCountRange.Draw());
    }
}
