/*
 * Starts particle effects from prefabs chosen by emitter name. Both StartTableEffect overloads
 * share one helper and differ only in whether the effect gets a spawn object, while
 * StartPlainTableEffect asks for a clone fitted between two points. Either way the clone is
 * started first and then handed to the manager, whose answer is returned.
 */
#include "game/solitaire/table/TableEffect.h"

#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSpawnInfo.h"
#include "game/solitaire/table/RenderObjekt.h"

namespace Solitaire
{
    namespace
    {
        bool startEffect(const std::shared_ptr<Misc::PartikelManager>& particles, const std::wstring& emitter,
                         const KartenObjekt* at)
        {
            // Written as a negated comparison so that a rate that is not a number also counts as
            // off.
            if (!particles || !(particles->GetSpawnRate() > 0.0f) || emitter.empty())
                return false;
            const std::shared_ptr<Misc::Partikel> effect = particles->ClonePrefab(emitter);
            if (!effect)
                return false;
            // The spawn object is set before Start, so the effect has it from the beginning.
            if (at)
                effect->SetSpawnObject(at->GetPartikelSpawn());
            effect->Start(Misc::PartikelSpawnInfo());
            return particles->AddPartikel(effect);
        }
    }

    bool StartTableEffect(const std::shared_ptr<Misc::PartikelManager>& particles, const std::wstring& emitter,
                          const KartenObjekt& at)
    {
        return startEffect(particles, emitter, &at);
    }

    bool StartTableEffect(const std::shared_ptr<Misc::PartikelManager>& particles, const std::wstring& emitter)
    {
        return startEffect(particles, emitter, nullptr);
    }

    bool StartPlainTableEffect(const std::shared_ptr<Misc::PartikelManager>& particles, const std::wstring& emitter,
                               const cml::vector2f& start, const cml::vector2f& goal)
    {
        // The same conditions as in startEffect, repeated because the clone is made differently
        // here.
        if (!particles || !(particles->GetSpawnRate() > 0.0f) || emitter.empty())
            return false;
        const std::shared_ptr<Misc::Partikel> effect =
            particles->ClonePrefabWithFittedSpline(emitter, L"DEFAULT", start, goal);
        if (!effect)
            return false;
        effect->Start(Misc::PartikelSpawnInfo());
        return particles->AddPartikel(effect);
    }
}
