// The style of play ("gamestyle.sty"): mana gains by tile kind, bonus costs, the casual mode's
// time multiplier and the tile-set rules with their needed unlocks, read twice into one style (a
// second file overrides what it names).
#include "FuzzSupport.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/mahjongg/GameStyle.h"
#include "game/misc/CasualTime.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    const float casual = Misc::CasualTimeMultiplier;
    Mahjongg::GameStyle style;
    style.Load(root);
    style.Load(root);
    for (const float value : style.manaAdd)
        FuzzSupport::Check(std::isfinite(value), "every mana gain is a finite number");
    for (const float value : style.manaNeededBonus)
        FuzzSupport::Check(std::isfinite(value), "every bonus cost is a finite number");
    FuzzSupport::Check(std::isfinite(Misc::CasualTimeMultiplier), "the casual multiplier is a finite number");
    // The multiplier is process-wide: the next input starts from the same one.
    Misc::CasualTimeMultiplier = casual;
    return 0;
}
