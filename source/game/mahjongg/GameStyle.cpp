/*
 * Fills the mana tables, the shared casual time multiplier and the list of tile set rules from one
 * XML node. Single numbers pass through ReadNumber, which writes its target only after the checks,
 * so a bad entry leaves the default or an earlier value standing. Rules are appended rather than
 * replaced, so a second Load adds its own behind those of the first.
 */
#include "game/mahjongg/GameStyle.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/mahjongg/MahjonggEnums.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/misc/CasualTime.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace Mahjongg
{
    namespace
    {
        // A present, finite number overrides the value; anything else (a word, an overflow, not a
        // number) keeps it with a line naming the place.
        void ReadNumber(const Engine::XML::Node& root, const std::wstring& key, float& value)
        {
            std::wstring text;
            if (!root.GetAttributeValue(text, key))
                return;
            std::wistringstream number(text);
            // The classic locale fixes the point as decimal mark, so "1.5" reads the same whatever
            // the global locale is.
            number.imbue(std::locale::classic());
            float read = 0.0f;
            // The whole text has to be one number: blanks may follow it, so "25 " passes, while
            // "25x" is refused.
            const bool parsed = static_cast<bool>(number >> read) && (number >> std::ws).eof();
            if (!parsed || !std::isfinite(read))
            {
                MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, key, L" is not a finite number",
                                    Engine::XML::Location(root), L": kept at ", std::to_wstring(value));
                return;
            }
            value = read;
        }
    }

    void GameStyle::Load(const Engine::XML::Node& root)
    {
        for (int kind = SteinKind::NORMAL; kind <= SteinKind::LEER; ++kind)
            ReadNumber(root, L"MANA_ADD_" + SteinKind::ToString(static_cast<SteinKind::Enumeration>(kind)),
                       manaAdd[kind]);
        // Keys count from 1 and the array from 0: MANA_NEEDED_BONUS_4 lands at index 3.
        for (int n = 1; n <= 4; ++n)
            ReadNumber(root, L"MANA_NEEDED_BONUS_" + std::to_wstring(n), manaNeededBonus[n - 1]);
        ReadNumber(root, L"CASUAL_TIME_MULTIPLIER", Misc::CasualTimeMultiplier);
        for (const Engine::XML::Node* entry : root.GetChildren(L"SET_STONESET_ON", false))
        {
            StoneSetRule rule;
            entry->GetAttributeValue(rule.StoneSet, L"STONE_SET");
            if (const Engine::XML::Node* needed = entry->FindChild(L"NEEDED_UNLOCKS"))
                rule.NeededUnlocks.Load(*needed);
            stoneSetRules.push_back(std::move(rule));
        }
    }
}
