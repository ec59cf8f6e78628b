#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/math/Polygon.h"
#include "engine/engine/math/Vector.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/RandomValues.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine
{
    class TimeMeasure;
}

namespace Misc
{
    class Partikel;
    class PartikelManager;

    // What the fields read of the live particles, in arrays of their own beside a live list and
    // in its order: a field's walk reads positions in a row instead of reaching every particle on
    // the heap, and leaves its pushes here until the particle's own step takes them.
    struct PartikelFieldTargets
    {
        // Fills every slot from live.
        void Assign(const std::vector<std::shared_ptr<Partikel>>& live);
        // Slots [first, live.size()) from live, after the list changed from first on.
        void Refill(const std::vector<std::shared_ptr<Partikel>>& live, size_t first);
        // What a field reads of particle, into its slot.
        void Note(size_t index, const Partikel& particle)
        {
            positions[index] = particle.drawPosition;
            accepted[index] = particle.IsDead() ? 0 : particle.acceptedForceFields;
        }
        // Moves slot from to slot to, as a live list moves its entries when the dead leave.
        void Move(size_t from, size_t to)
        {
            particles[to] = particles[from];
            positions[to] = positions[from];
            accepted[to] = accepted[from];
            pushes[to] = pushes[from];
        }
        void Resize(size_t count);
        size_t Size() const { return particles.size(); }

        // Not owned: the live list holds them.
        std::vector<Partikel*> particles;
        // Draw positions.
        std::vector<cml::vector2f> positions;
        // The field kinds the particle accepts; 0 for a dead particle (or none).
        std::vector<uint32_t> accepted;
        // The pushes of the fields since the particle last took them.
        std::vector<cml::vector2f> pushes;
    };

    // A field that rides on a particle (its owner) and, once per fixed step, pushes, bounces or
    // kills the other live particles within its reach. The set-to mask says which particles it
    // touches: those whose accepted force fields share a bit with it.
    class PartikelForceField : public Engine::NamedObject
    {
    public:
        explicit PartikelForceField(PartikelManager* manager) : manager(manager) {}
        PartikelForceField(const PartikelForceField& other) = default;
        PartikelForceField& operator=(const PartikelForceField&) = delete;
        ~PartikelForceField() override = default;

        PartikelForceField* Clone() const override = 0;
        using NamedObject::Save;
        // NAME, PREFAB (a field prefab of the manager: its set-to mask, killer and physics
        // switch), SETTO, KILLER, USE_PHYSIC.
        void Load(const Engine::XML::Node& node) override;
        // Called by the owner: every step, and at its start.
        virtual void Update(const Engine::TimeMeasure& measure);
        virtual void Reset();
        // Fits the field to its owner's current pose, at the start of every Apply.
        virtual void UpdateShape();
        // For one target: the squared distance, the direction from the field to the target, the
        // reach and the force.
        virtual bool GetForce(const Partikel& target, float& squaredDistance, cml::vector2f& direction, float& reach,
                              float& force) const = 0;

        // TYPE "POLY" makes a polygon, anything else a circle; the new field reads the node.
        static std::shared_ptr<PartikelForceField> Create(const Engine::XML::Node& node, PartikelManager* manager);

        // Acts on every accepted live particle within reach but the owner: one call per field and
        // step, the shape's constants taken once for all particles. Pushes are left in the
        // targets' slots; kills and bounces reach the particles at once.
        void Apply(PartikelFieldTargets& targets);
        // The same over a list of its own, the pushes added to the particles' external force.
        void Apply(const std::vector<std::shared_ptr<Partikel>>& live);

        uint32_t setTo = 0xFFFFFFFFu;
        bool killer = false;
        bool usePhysics = false;
        // The particle carrying the field; not owned.
        Partikel* owner = nullptr;
        PartikelManager* manager;

    protected:
        // The field prefab that PREFAB names, or none.
        std::shared_ptr<PartikelForceField> FindPrefab(const Engine::XML::Node& node) const;
        // Apply's walk over the particles once the shape is fitted; the base asks GetForce for
        // each one.
        virtual void ApplyShape(PartikelFieldTargets& targets);
        // Whether the field acts on target at all: accepted, alive and not the owner.
        bool Touches(const Partikel& target) const;
        // What the field does to the particle of that slot within its reach.
        void Act(PartikelFieldTargets& targets, size_t index, const cml::vector2f& direction, float squaredDistance,
                 float reach, float strength) const;

    private:
        // The impulse between the owner and target along the direction, when they approach.
        void Bounce(Partikel& target, const cml::vector2f& direction, float squaredDistance) const;
    };

    // A round field: its reach and force wander by their change records, or with use particle
    // size the reach is where the owner and the target touch.
    class PartikelForceFieldCircle : public PartikelForceField
    {
    public:
        explicit PartikelForceFieldCircle(PartikelManager* manager) : PartikelForceField(manager) {}
        PartikelForceFieldCircle(const PartikelForceFieldCircle& other) = default;

        PartikelForceFieldCircle* Clone() const override { return new PartikelForceFieldCircle(*this); }
        // The base's keys; a circle or polygon PREFAB's circle values; FORCE, DISTANCE,
        // USE_PARTIKEL_SIZE.
        void Load(const Engine::XML::Node& node) override;
        void Update(const Engine::TimeMeasure& measure) override;
        void Reset() override;
        bool GetForce(const Partikel& target, float& squaredDistance, cml::vector2f& direction, float& reach,
                      float& force) const override;

        RandomChange<RandomRange> distanceCurve;
        RandomChange<RandomRange> forceCurve;
        float currentDistance = 0.0f;
        float currentForce = 0.0f;
        bool useParticleSize = false;

    protected:
        // A fixed reach around the owner: the distance test first, with the centre, reach and
        // force taken once.
        void ApplyShape(PartikelFieldTargets& targets) override;
    };

    // A field shaped by a polygon in the owner's coordinates, scaled to the owner's size and
    // turned with it. Filled, it holds everything inside it at distance 0.
    class PartikelForceFieldPolygon : public PartikelForceFieldCircle
    {
    public:
        explicit PartikelForceFieldPolygon(PartikelManager* manager) : PartikelForceFieldCircle(manager) {}
        PartikelForceFieldPolygon(const PartikelForceFieldPolygon& other) = default;

        PartikelForceFieldPolygon* Clone() const override { return new PartikelForceFieldPolygon(*this); }
        // The circle's keys; a polygon PREFAB's polygon and filled switch; POLYGON, FILLED.
        void Load(const Engine::XML::Node& node) override;
        void UpdateShape() override;
        bool GetForce(const Partikel& target, float& squaredDistance, cml::vector2f& direction, float& reach,
                      float& force) const override;

        Engine::POLYGON<float> polygon;
        Engine::POLYGON<float> workingPolygon;
        bool filled = false;

    protected:
        // The outline is measured per particle, as the base does.
        void ApplyShape(PartikelFieldTargets& targets) override;
    };
}
