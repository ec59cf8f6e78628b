/*
 * Lets a field carried by an owner particle push, kill or bounce the particles within its reach.
 * Apply checks the owner, has UpdateShape prepare the geometry and then runs ApplyShape, which
 * finds the particles in reach and hands them to Act. Pushes are gathered in the targets' arrays
 * and reach a particle only when they are added to its external force, while kills and bounces
 * change the particle at once. Load copies a prefab first and then reads the node's own values.
 * Reset takes the circle's current distance and force from their curves, and Update refreshes them
 * as time passes.
 */
#include "game/misc/particles/PartikelForceField.h"

#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Misc
{
    namespace
    {
        constexpr float kDegToRad = 0.017453292f;

        float Dot(const cml::vector2f& a, const cml::vector2f& b)
        {
            return a[0] * b[0] + a[1] * b[1];
        }

        float LargerComponent(const cml::vector2f& v)
        {
            return std::max(v[0], v[1]);
        }

        // A mass of zero or less gives 0, which Bounce treats as immovable; mass 4 gives 0.25.
        float InverseMass(float mass)
        {
            return mass > 0.0f ? 1.0f / mass : 0.0f;
        }

        // The factor that brings an extent to a wanted one. An extent of nothing (a flat polygon)
        // is not scaled: there is no factor that would give it a size.
        float ScaleTo(float wanted, float extent)
        {
            // Written as a negated comparison so that a NaN extent is caught as well.
            if (!(extent > 0.0f))
                return 1.0f;
            // Wanted 30 over extent 2 gives 15. A tiny extent can overflow the division to
            // infinity, which would ruin the polygon's points, so it also falls back to 1.
            const float factor = wanted / extent;
            return std::isfinite(factor) ? factor : 1.0f;
        }
    }

    std::shared_ptr<PartikelForceField> PartikelForceField::Create(const Engine::XML::Node& node,
                                                                   PartikelManager* manager)
    {
        std::wstring type;
        node.GetAttributeValue(type, L"TYPE");
        std::shared_ptr<PartikelForceField> field;
        // Every type other than the exact text POLY, a missing one included, becomes a circle.
        if (type == L"POLY")
            field = std::make_shared<PartikelForceFieldPolygon>(manager);
        else
            field = std::make_shared<PartikelForceFieldCircle>(manager);
        field->Load(node);
        return field;
    }

    // Null when there is no manager or the node names no prefab; otherwise the manager's answer is
    // passed on. Load therefore has to ask for the attribute again to tell an unknown name from no
    // name.
    std::shared_ptr<PartikelForceField> PartikelForceField::FindPrefab(const Engine::XML::Node& node) const
    {
        std::wstring name;
        if (!manager || !node.GetAttributeValue(name, L"PREFAB"))
            return nullptr;
        return manager->GetForceField(name);
    }

    void PartikelForceField::Load(const Engine::XML::Node& node)
    {
        NamedObject::Load(node);
        // The prefab is copied before the attributes are read, so that what the node states itself
        // wins.
        if (const std::shared_ptr<PartikelForceField> prefab = FindPrefab(node))
        {
            setTo = prefab->setTo;
            killer = prefab->killer;
            usePhysics = prefab->usePhysics;
        }
        else if (std::wstring name; manager && node.GetAttributeValue(name, L"PREFAB"))
        {
            // Only reported: loading goes on with the values the field already has.
            manager->ReportUnknownName(L"Misc::PartikelForceField::Load", node, L"force field", name);
        }
        node.GetAttributeValue(setTo, L"SETTO");
        node.GetAttributeValue(killer, L"KILLER");
        node.GetAttributeValue(usePhysics, L"USE_PHYSIC");
    }

    void PartikelForceField::Update(const Engine::TimeMeasure& /*measure*/)
    {
    }

    void PartikelForceField::Reset()
    {
    }

    void PartikelForceField::UpdateShape()
    {
    }

    // The arrays run in parallel: index i means the same particle in each, so they are always
    // resized together.
    void PartikelFieldTargets::Resize(size_t count)
    {
        particles.resize(count);
        positions.resize(count);
        accepted.resize(count);
        pushes.resize(count);
    }

    void PartikelFieldTargets::Assign(const std::vector<std::shared_ptr<Partikel>>& live)
    {
        Refill(live, 0);
    }

    // Entries before first keep their particle, mask and gathered push, so the front of the live
    // list must still be in the same order. Starting at 0 rebuilds everything.
    void PartikelFieldTargets::Refill(const std::vector<std::shared_ptr<Partikel>>& live, size_t first)
    {
        Resize(live.size());
        for (size_t i = first; i < live.size(); ++i)
        {
            // Plain pointers without ownership: the particles must outlive the use of these
            // targets.
            particles[i] = live[i].get();
            pushes[i] = cml::vector2f();
            // An empty slot keeps its index so that the arrays still match the live list. Its zero
            // mask makes the fields skip it before the pointer is used.
            if (live[i])
                Note(i, *live[i]);
            else
                accepted[i] = 0;
        }
    }

    void PartikelForceField::Apply(PartikelFieldTargets& targets)
    {
        if (!owner || owner->IsDead() || setTo == 0)
            return;
        // Has to come before ApplyShape, because the polygon measures against the outline prepared
        // here from the owner's present size and rotation.
        UpdateShape();
        ApplyShape(targets);
    }

    // Runs the field on a temporary set of targets and adds the pushes to the particles itself.
    // The overload above leaves them in the targets for its caller to collect.
    void PartikelForceField::Apply(const std::vector<std::shared_ptr<Partikel>>& live)
    {
        PartikelFieldTargets targets;
        targets.Assign(live);
        Apply(targets);
        // Added rather than assigned, so the forces of several fields sum up.
        for (size_t i = 0; i < live.size(); ++i)
            if (live[i])
                live[i]->externalForce += targets.pushes[i];
    }

    bool PartikelForceField::Touches(const Partikel& target) const
    {
        // The masks need one common bit: setTo 6 reaches a particle accepting 2 but not one
        // accepting 1. A field never touches its own owner.
        return (target.acceptedForceFields & setTo) != 0 && &target != owner && !target.IsDead();
    }

    // Handles one particle already found within reach. Killing takes precedence over physics, and
    // physics over the push, so only one of the three happens.
    void PartikelForceField::Act(PartikelFieldTargets& targets, size_t index, const cml::vector2f& direction,
                                 float squaredDistance, float reach, float strength) const
    {
        if (killer)
        {
            targets.particles[index]->dead = true;
            // The fields after this one pass it by.
            targets.accepted[index] = 0;
            return;
        }
        // The circle's quick loop looks only at the copied mask, so the particle's own state is
        // asked once more before the bounce.
        if (usePhysics)
        {
            // A bounce moves the owner too: only for a particle that is still there.
            if (Touches(*targets.particles[index]))
                Bounce(*targets.particles[index], direction, squaredDistance);
            return;
        }
        // Exactly at the centre there is no direction to push in, and the division below would be
        // by zero.
        if (squaredDistance == 0.0f)
            return;
        // Falls from the full force at the centre to nothing at the reach.
        const float distance = std::sqrt(squaredDistance);
        // Direction (3, 4) with reach 10 and strength 8: the distance is 5, half the strength
        // remains, and the push is (2.4, 3.2). A negative strength pulls. The reach cannot be zero
        // here, since a distance above zero was found to be smaller.
        targets.pushes[index] += (1.0f / distance) * direction * (strength * (1.0f - distance / reach));
    }

    // The general loop, which asks GetForce for every particle because reach and distance may
    // differ with each target.
    void PartikelForceField::ApplyShape(PartikelFieldTargets& targets)
    {
        const size_t count = targets.Size();
        for (size_t i = 0; i < count; ++i)
        {
            const Partikel* target = targets.particles[i];
            // The copied mask is tested first: it is zero for empty slots and for particles killed
            // by an earlier field.
            if ((targets.accepted[i] & setTo) == 0 || !target || !Touches(*target))
                continue;
            float squaredDistance = 0.0f;
            cml::vector2f direction;
            float reach = 0.0f;
            float strength = 0.0f;
            GetForce(*target, squaredDistance, direction, reach, strength);
            // Strictly smaller, so a particle exactly at the reach is left alone and a reach of
            // zero affects nothing.
            if (squaredDistance < reach * reach)
                Act(targets, i, direction, squaredDistance, reach, strength);
        }
    }

    // Exchanges an impulse along the line between both particles, changing the speed of the owner
    // as well as that of the target.
    void PartikelForceField::Bounce(Partikel& target, const cml::vector2f& direction, float squaredDistance) const
    {
        const float ownerInverse = InverseMass(owner->mass);
        const float targetInverse = InverseMass(target.mass);
        // Two immovable particles cannot bounce, and their inverse masses would sum to a divisor
        // of zero.
        if (ownerInverse == 0.0f && targetInverse == 0.0f)
            return;
        // At distance zero the direction is taken unscaled to avoid dividing by zero. The polygon
        // reports distance zero for a particle inside it, with the direction from the owner.
        const cml::vector2f normal =
            squaredDistance == 0.0f ? direction : (1.0f / std::sqrt(squaredDistance)) * direction;
        // Negative while the two close in on each other. If they already part, an impulse would
        // pull them back together.
        const float approach = Dot(target.GetVelocity() - owner->GetVelocity(), normal);
        if (approach > 0.0f)
            return;
        // The smaller restitution counts. Masses 1 and 1, restitutions 0.5 and 1 and approach -4
        // give 1.5 * 4 / 2 = 3; each speed changes by 3, and the pair parts at 2, half the closing
        // speed.
        const float impulse =
            -(std::min(owner->restitution, target.restitution) + 1.0f) * approach / (targetInverse + ownerInverse);
        owner->speed -= normal * (impulse * ownerInverse);
        target.speed += normal * (impulse * targetInverse);
    }

    void PartikelForceFieldCircle::Load(const Engine::XML::Node& node)
    {
        PartikelForceField::Load(node);
        // A prefab that is no circle fails the cast and passes on only the base values. A polygon
        // prefab is also a circle and passes on its curves.
        if (const auto* prefab = dynamic_cast<const PartikelForceFieldCircle*>(FindPrefab(node).get()))
        {
            distanceCurve = prefab->distanceCurve;
            forceCurve = prefab->forceCurve;
            currentDistance = prefab->currentDistance;
            currentForce = prefab->currentForce;
            useParticleSize = prefab->useParticleSize;
        }
        if (const Engine::XML::Node* child = node.GetChild(L"FORCE", -1, false))
            forceCurve.Load(*child);
        if (const Engine::XML::Node* child = node.GetChild(L"DISTANCE", -1, false))
            distanceCurve.Load(*child);
        node.GetAttributeValue(useParticleSize, L"USE_PARTIKEL_SIZE");
    }

    // Load fills the curves but does not evaluate them, so the current values follow a newly
    // loaded curve only after this call.
    void PartikelForceFieldCircle::Reset()
    {
        distanceCurve.Reset();
        forceCurve.Reset();
        currentDistance = distanceCurve.GetValue();
        currentForce = forceCurve.GetValue();
    }

    void PartikelForceFieldCircle::Update(const Engine::TimeMeasure& measure)
    {
        const float dt = measure.GetDeltaF(false);
        forceCurve.Advance(dt);
        if (!useParticleSize)
        {
            distanceCurve.Advance(dt);
            // A constant or stopped curve keeps the value taken at Reset.
            if (!distanceCurve.source.IsConstant() && distanceCurve.timeFactor != 0.0f)
                currentDistance = distanceCurve.GetValue();
        }
        // With physics the force is not refreshed, because a bounce follows from masses and speeds
        // alone.
        if (!usePhysics && !forceCurve.source.IsConstant() && forceCurve.timeFactor != 0.0f)
            currentForce = forceCurve.GetValue();
    }

    // Owner size (10, 6) and target size (4, 8) touch at 5 + 4 = 9, as the larger side counts as
    // the diameter.
    bool PartikelForceFieldCircle::GetForce(const Partikel& target, float& squaredDistance, cml::vector2f& direction,
                                            float& reach, float& force) const
    {
        // With use particle size the reach is where two round particles touch.
        reach = useParticleSize
                    ? 0.5f * LargerComponent(owner->GetCurrentSize()) + 0.5f * LargerComponent(target.GetCurrentSize())
                    : currentDistance;
        // Points from the owner to the target, which makes a positive force repel.
        direction = target.drawPosition - owner->drawPosition;
        squaredDistance = Dot(direction, direction);
        force = currentForce;
        return true;
    }

    void PartikelForceFieldCircle::ApplyShape(PartikelFieldTargets& targets)
    {
        // A reach depending on the target's size needs the general loop. Otherwise one reach holds
        // for all, and the copied positions and masks are enough to sort out most work without
        // opening each particle.
        if (useParticleSize)
        {
            PartikelForceField::ApplyShape(targets);
            return;
        }
        const cml::vector2f centre = owner->drawPosition;
        const float reach = currentDistance;
        const float squaredReach = reach * reach;
        const float strength = currentForce;
        const uint32_t kinds = setTo;
        const size_t count = targets.Size();
        const cml::vector2f* const positions = targets.positions.data();
        const uint32_t* const accepted = targets.accepted.data();
        for (size_t i = 0; i < count; ++i)
        {
            const cml::vector2f direction = positions[i] - centre;
            const float squaredDistance = Dot(direction, direction);
            // The mask test also keeps empty slots and killed particles out, so Act is not given a
            // null pointer.
            if (squaredDistance < squaredReach && (accepted[i] & kinds) != 0 && targets.particles[i] != owner)
                Act(targets, i, direction, squaredDistance, reach, strength);
        }
    }

    // Goes back to the general loop, as the circle's shortcut would measure to the owner's centre
    // and ignore the outline.
    void PartikelForceFieldPolygon::ApplyShape(PartikelFieldTargets& targets)
    {
        PartikelForceField::ApplyShape(targets);
    }

    void PartikelForceFieldPolygon::Load(const Engine::XML::Node& node)
    {
        PartikelForceFieldCircle::Load(node);
        if (const auto* prefab = dynamic_cast<const PartikelForceFieldPolygon*>(FindPrefab(node).get()))
        {
            polygon = prefab->polygon;
            workingPolygon = prefab->workingPolygon;
            filled = prefab->filled;
        }
        if (const Engine::XML::Node* child = node.GetChild(L"POLYGON", -1, false))
        {
            // Emptied first, so that nothing of a prefab's outline stays in the node's own.
            polygon = Engine::POLYGON<float>();
            polygon.Load(*child);
        }
        node.GetAttributeValue(filled, L"FILLED");
    }

    void PartikelForceFieldPolygon::UpdateShape()
    {
        // Starts from the loaded outline each time; transforming the previous result again would
        // pile up scale and rotation.
        workingPolygon = polygon;
        if (!owner)
            return;
        const Engine::RECTANGLE<float> bounds = polygon.GetBoundingRect();
        const cml::vector2f size = owner->GetCurrentSize();
        // Each axis is fitted on its own: an outline 2 wide and 4 high on an owner of 10 by 10 is
        // scaled by 5 and 2.5.
        const cml::vector2f scale(ScaleTo(size[0], bounds.right - bounds.left),
                                  ScaleTo(size[1], bounds.bottom - bounds.top));
        // No position is applied, so the outline stays relative to the owner and GetForce must
        // subtract the owner's position before comparing.
        workingPolygon.Transform(&scale, owner->drawRotation * kDegToRad);
        // Containment asks the triangles: made once here, not for every particle.
        if (filled)
            workingPolygon.GetTriangles();
    }

    bool PartikelForceFieldPolygon::GetForce(const Partikel& target, float& squaredDistance, cml::vector2f& direction,
                                             float& reach, float& force) const
    {
        // Only the target's half size is added, because the outline itself already has the owner's
        // size.
        reach = useParticleSize ? 0.5f * LargerComponent(target.GetCurrentSize()) : currentDistance;
        force = currentForce;
        const cml::vector2f relative = target.drawPosition - owner->drawPosition;
        // Inside a filled outline the distance counts as zero. That is enough to kill or bounce
        // given a reach other than zero, but Act adds no push at distance zero.
        if (filled && workingPolygon.Contains(relative))
        {
            direction = relative;
            squaredDistance = 0.0f;
            return true;
        }
        cml::vector2f offset = relative;
        cml::vector2f edgeStart;
        cml::vector2f edgeEnd;
        float t = 0.0f;
        // Without filling only the edge counts: in the middle of a square 100 wide the nearest
        // edge is 50 away, so a reach of 10 misses the particle.
        const bool hasEdge = !workingPolygon.contour.empty();
        const float nearest = workingPolygon.GetClosestEdgePoint(relative, offset, edgeStart, edgeEnd, t);
        // A field without an outline reaches nothing.
        squaredDistance = hasEdge ? nearest : std::numeric_limits<float>::max();
        direction = offset;
        return true;
    }
}
