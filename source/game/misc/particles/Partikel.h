#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Interpol.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "game/misc/particles/ParticleEnums.h"
#include "game/misc/particles/PartikelSpawnInfo.h"
#include "game/misc/particles/RandomValues.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine
{
    class Animation2D;
    class FontStyle;
    class GUIWindow;
    class Texture2D;
    class TimeMeasure;
}

namespace Misc
{
    class PartikelForceField;
    class PartikelManager;
    class PartikelSounds;
    class PartikelSpawnObject;
    class PartikelSpawnParams;

    // At once a particle prefab, read from a particle file, and a live particle, which is a clone
    // of a prefab. A prefab describes everything by value records; each started clone draws its
    // own values from them. Any particle with a rate of children per second is also an emitter.
    //
    // The settings and the state are open to the manager, the force fields and the spawn recipes
    // that drive a particle, as the value records they are.
    class Partikel : public Engine::NamedObject
    {
    public:
        using Spline = Engine::Interpol<2, float>;
        using ColorCurve = Engine::Interpol<4, float>;

        explicit Partikel(PartikelManager* manager);
        // A particle of the same manager with every setting and current value of other, and no
        // active spawn parameters.
        Partikel(const Partikel& other);
        Partikel& operator=(const Partikel&) = delete;
        ~Partikel() override;

        Partikel* Clone() const override { return new Partikel(*this); }
        using NamedObject::Save;
        // The prefab reader: NAME, PREFAB, then every key of the particle node in a fixed order;
        // an absent key keeps the value there is.
        void Load(const Engine::XML::Node& node) override;

        // Takes over source's settings and current values: its animation and its force field
        // as clones of their own (the field then belongs to this particle), its spline, spawn
        // window, spawn object and sounds shared.
        void CopyFrom(const Partikel& source);
        // A dead particle taken again: it becomes what a clone of prefab is.
        void Reuse(const Partikel& prefab);
        // Lets go of what a dead particle still holds (animation, field, spline, windows, sounds,
        // glyph, spawn parameters) while it waits to be reused.
        void Release();

        void SetSplineToFollow(std::shared_ptr<Spline> spline);
        void SetSpawnWindow(std::shared_ptr<Engine::GUIWindow> window);
        void SetSpawnObject(std::shared_ptr<PartikelSpawnObject> object);

        // The spawn parameters to emit with now, at the life fraction given, or none: the
        // parameters act in windows of the life; overlapping windows are taken in random order.
        std::shared_ptr<PartikelSpawnParams> PickSpawnParams(const float& lifeFraction);

        // Dead, or a lifetime that is used up.
        bool IsDead() const { return dead || (lifetime > 0.0f && age >= lifetime); }
        // speed + the current value of the speed change. Forced inline, as the draw pose below:
        // a step asks it of every particle.
        [[gnu::always_inline]] cml::vector2f GetVelocity() const
        {
            return speed + ChangeValue(speedChange, keptSpeedChange, PartikelChannel::SPEED);
        }
        // size + the current value of the size change.
        cml::vector2f GetCurrentSize() const;

        PartikelManager* GetManager() const { return manager; }

        // ---- life ----

        // Once, on a fresh clone, before it is handed to a manager: the look, new draws of every
        // start value, the record's offsets, the spawn parameters, the start sound.
        void Start(const PartikelSpawnInfo& info);
        // One fixed step: changes, forces, movement, the spline, children, and the kill sound in
        // the step the particle dies by itself.
        void Update(const Engine::TimeMeasure& measure);
        // The same with the step's length in seconds (measure's) taken once for all particles.
        void Update(const Engine::TimeMeasure& measure, float dt);
        // The draw position and rotation from the current state; the movement angle follows the
        // move since the last refresh.
        [[gnu::always_inline]] void UpdateDrawPose()
        {
            const cml::vector2f next = GetSpawnPosition();
            const cml::vector2f delta = next - drawPosition;
            drawPosition = next;
            if (moveDirectionAsRotation)
                movementAngle = MovementAngle(delta, movementAngle);
            drawRotation = rotation + ChangeValue(rotationChange, keptRotationChange, PartikelChannel::ROTATION);
            if (moveDirectionAsRotation)
                drawRotation += movementAngle;
        }
        // Appends the particle's quads, in screen coordinates, for the window of that name.
        void Draw(std::vector<Engine::SpriteQuad>& target, const Engine::ColorRGBA& modulation,
                  const std::wstring& windowName, const Engine::QUAD<float>& windowQuad) const;
        // position + the current value of the position change.
        [[gnu::always_inline]] cml::vector2f GetSpawnPosition() const
        {
            return position + ChangeValue(positionChange, keptPositionChange, PartikelChannel::POSITION);
        }
        // The particle's own setting, else the manager's.
        bool UsesRelativeCoords() const;
        // Ascending layer: the manager's draw and update order.
        static bool CompareLayer(const std::shared_ptr<Partikel>& a, const std::shared_ptr<Partikel>& b);
        // The direction of delta in degrees, between -90 and 270; previous for a zero delta.
        static float MovementAngle(const cml::vector2f& delta, const float& previous);

        // One emission's worth of children by the spawn parameters picked now; a skipped
        // emission picks (and may retire) parameters but makes nothing.
        void EmitChildren(const bool& skipped);

        // More emissions than this in one step are runaway content: the rest is dropped.
        static constexpr uint32_t kMaxEmissionsPerStep = 256;
        // Likewise for the children one particle tries to make in one step (a spawn count of
        // billions would otherwise hold the step for minutes).
        static constexpr uint32_t kMaxChildrenPerStep = 1024;
        // What is left of kMaxChildrenPerStep in this step.
        uint32_t childBudget = kMaxChildrenPerStep;

        // What a step reads of every particle, together at the front of the object and ahead of
        // what only drawing, emitting or bouncing reads: a step over thousands of particles is
        // bound by the lines it fetches.
        cml::vector2f drawPosition;
        // Forces of this step (force fields, the pull of the spline); cleared after use.
        cml::vector2f externalForce;
        cml::vector2f speed;
        // The force-field kinds (SETTO bits) that act on this particle.
        uint32_t acceptedForceFields = 0xFFFFFFFFu;
        bool dead = false;
        float age = 0.0f;
        // 0 or less: lives until killed.
        float lifetime = -1.0f;
        // 0: forces have no effect.
        float mass = 1.0f;
        // The change records (PartikelChannel bits) that a start found moving: a step advances
        // only these, the others keep their value for the whole life. All of them until a start.
        uint32_t movingChanges = 0xFFFFFFFFu;
        // What the records that do not move show, taken at the start: a step reads these, kept
        // with the values above, instead of the records.
        cml::vector2f keptForceChange;
        cml::vector2f keptAccelerationChange;
        cml::vector2f keptSpeedChange;
        cml::vector2f keptPositionChange;
        float keptRotationChange = 0.0f;
        float keptRotationSpeedChange = 0.0f;
        std::shared_ptr<PartikelForceField> forceField;
        float emissionTimer = 0.0f;
        float rateTimer = 0.0f;
        float drawRotation = 0.0f;
        std::shared_ptr<Spline> splineToFollow;
        bool syncAnimation = false;
        bool moveDirectionAsRotation = false;
        bool muteOnKill = false;
        // The running animation of a live particle.
        std::shared_ptr<Engine::Animation2D> animation;
        cml::vector2f forceAcceleration;
        cml::vector2f position;
        cml::vector2f force;
        cml::vector2f acceleration;
        float rotation = 0.0f;
        float rotationSpeed = 0.0f;
        // Children per second; 0 emits nothing.
        float particlesPerSecond = 0.0f;
        // Negative: none.
        float damping = 0.0f;
        float movementAngle = 0.0f;
        // 0 or less: unlimited.
        float maxSpeed = -1.0f;
        float maxSpeedSquared = 1.0f;
        // The record the game's particles move most (a wandering size), right behind the values
        // above: the lines a step fetches run on without a gap.
        RandomChange<RandomVector> sizeChange{RandomVector(), 0.0f, 0.0f};
        // The end of what a step reads of every particle (the other moving records aside).

        // The names a start chooses an animation from.
        std::vector<std::wstring> animationNames;
        float restitution = 0.1f;
        cml::vector2f size;
        // Relative to the size: (0.5, 0.5) is the middle.
        cml::vector2f rotationCenter{0.5f, 0.5f};
        cml::vector4f color{1.0f, 1.0f, 1.0f, 1.0f};
        // -1 or less: unlimited.
        float childrenLeft = -1.0f;
        // Negative: the spline sets the position.
        float splineForce = -1.0f;

        RandomChange<RandomVector> forceChange{RandomVector(), 0.0f, 0.0f};
        RandomChange<RandomVector> accelerationChange{RandomVector(), 0.0f, 0.0f};
        RandomChange<RandomVector> speedChange{RandomVector(), 0.0f, 0.0f};
        RandomChange<RandomVector> positionChange{RandomVector(), 0.0f, 0.0f};
        RandomChange<RandomRange> rotationChange{RandomRange(), 1.0f, 1.0f};
        RandomChange<RandomRange> rotationSpeedChange{RandomRange(), 1.0f, 1.0f};
        RandomChange<RandomColor> colorChange;

        RandomVector forceSource;
        RandomVector accelerationSource;
        RandomVector speedSource;
        RandomVector sizeSource;
        RandomVector rotationCenterSource;
        RandomVector positionSource;
        RandomColor colorSource;
        RandomRange rotationSource;
        RandomRange rotationSpeedSource;
        RandomRange lifetimeSource{-1.0f, -1.0f};
        RandomRange ppsSource;
        RandomRange massSource{1.0f, 1.0f};
        RandomRange restitutionSource{0.1f, 0.1f};
        RandomRange dampingSource;
        RandomRange splineForceSource{-1.0f, -1.0f};
        RandomRange childrenSource{-1.0f, -1.0f};
        RandomRange maxSpeedSource{-1.0f, -1.0f};

        // Size and colour factors by life fraction.
        Spline scaleAtLifeTime;
        ColorCurve colorAtLifeTime;
        Engine::SpriteDrawParams drawParams;

        bool syncStartSpeedWithPosition = false;
        // Sets of PartikelChannel flags whose values a start draws with one shared unit value.
        std::vector<uint32_t> sameRandomMasks;
        // EBENE: the draw and update order.
        float layer = 0.0f;

        std::vector<std::wstring> spawnParamNames;
        std::vector<std::shared_ptr<PartikelSpawnParams>> activeSpawnParams;
        // -1: none selected.
        int32_t currentSpawnParam = -1;

        std::shared_ptr<Engine::GUIWindow> spawnWindow;
        std::shared_ptr<PartikelSpawnObject> spawnObject;
        // By PartikelSoundEvent: ON_INIT, ON_SPAWN, ON_KILL.
        std::shared_ptr<PartikelSounds> sounds[3];
        bool muteOnStart = false;
        bool muteOnSpawn = false;
        bool canSpawn = true;

        // The windows it is drawn in; empty: every window.
        std::set<std::wstring> windowNames;
        // A factor on the child emission rate.
        float spawnRate = 1.0f;

        // A glyph of a font in place of an animation.
        bool isCharacter = false;
        wchar_t character = 0;
        std::wstring fontName;
        std::wstring fontStyleName;
        std::shared_ptr<Engine::Texture2D> glyphTexture;
        Engine::RECTANGLE<float> glyphRect;
        std::shared_ptr<Engine::FontStyle> fontStyle;
        // T_NONE: the manager's setting.
        Engine::TriState::Enumeration relativeCoords = Engine::TriState::T_NONE;

    private:
        void DrawStartValues();
        void DrawSameRandomValues(const uint32_t& mask);
        void LoadGlyph();
        void PlaySound(const int& event) const;
        void EmitOverTime();
        void AdvanceChanges(const float& dt);
        // The record's value, or the one kept at the start while it does not move.
        template <typename Change>
        const typename Change::Value& ChangeValue(const Change& change, const typename Change::Value& kept,
                                                  uint32_t channel) const
        {
            return (movingChanges & channel) != 0 ? change.GetValue() : kept;
        }

        void LoadLook(const Engine::XML::Node& node);
        void LoadValueRecords(const Engine::XML::Node& node);
        void LoadParts(const Engine::XML::Node& node);
        void LoadFlags(const Engine::XML::Node& node);

        PartikelManager* manager;
    };
}
