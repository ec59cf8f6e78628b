#pragma once

#include "engine/engine/math/Vector.h"

#include <memory>
#include <string>

namespace Misc
{
    class PartikelManager;
}

namespace Solitaire
{
    class KartenObjekt;

    // Starts the card set's emitter of that name at the object, bound to its spawn shape. Effects
    // are off without a particle manager, with a spawn rate not above 0, or when no prefab has the
    // name; whether one started.
    bool StartTableEffect(const std::shared_ptr<Misc::PartikelManager>& particles, const std::wstring& emitter,
                          const KartenObjekt& at);
    // The same bound to no object: the effect places itself.
    bool StartTableEffect(const std::shared_ptr<Misc::PartikelManager>& particles, const std::wstring& emitter);
    // The same with no spawn object, along the spline of the spawn parameters "DEFAULT" fitted from
    // start to goal (a plain clone when there is no such spline).
    bool StartPlainTableEffect(const std::shared_ptr<Misc::PartikelManager>& particles, const std::wstring& emitter,
                               const cml::vector2f& start, const cml::vector2f& goal);
}
