/*
 * Carries one particle from its start through its fixed steps to its death. Start picks the
 * picture, resets the change records, draws the random start values and only then adds the
 * spawner's offsets, so a particle has to be started before it is updated. Each Update turns
 * forces into speed and speed into position, advances the age and the two emission timers, and
 * then lets an emitter create children. A child is cloned from a prefab of the manager, started
 * with its spawn point and velocity and handed back to the manager, which ties the spawners and
 * the live particles together.
 */
#include "game/misc/particles/Partikel.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/text/FontManager.h"
#include "engine/text/FontStyle.h"
#include "game/misc/particles/ParticleEnums.h"
#include "game/misc/particles/ParticleRandom.h"
#include "game/misc/particles/PartikelChanges.h"
#include "game/misc/particles/PartikelForceField.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSounds.h"
#include "game/misc/particles/PartikelSpawnObject.h"
#include "game/misc/particles/PartikelSpawnParams.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Misc
{
    namespace
    {
        // Multiplying by it turns degrees into radians, dividing by it turns radians into degrees;
        // MovementAngle does the latter, the circle of children the former.
        constexpr float kPartikelLifeRadiansPerDegree = 0.017453292f;

        bool IsZero(const cml::vector2f& v)
        {
            // An exact comparison, because it guards divisions by Length: a very short vector
            // still has a direction, while the zero vector has none.
            return v[0] == 0.0f && v[1] == 0.0f;
        }

        float Length(const cml::vector2f& v)
        {
            return std::sqrt(v[0] * v[0] + v[1] * v[1]);
        }

        // children left <= -1 is unlimited.
        bool HasChildrenLeft(const float& childrenLeft)
        {
            // A positive count falls by one per attempt, so a drawn 2.5 goes 1.5, 0.5, -0.5 and
            // allows three attempts. Values between -1 and 0 therefore mean used up, not
            // unlimited.
            return childrenLeft <= -1.0f || childrenLeft > 0.0f;
        }

        // The prefab of params' name at index, looked up again only after the registry changed.
        const std::shared_ptr<Partikel>& ResolvedPrefab(PartikelSpawnParams& params, PartikelManager& manager,
                                                        size_t index)
        {
            // Read before the lookups and stored after them, so a registry that changes in between
            // causes a fresh lookup at the next call.
            const uint64_t generation = manager.GetPrefabGeneration();
            // The size is compared as well, so a name list that grew or shrank is resolved anew
            // even within one generation. That keeps index valid for any position in prefabNames.
            if (params.resolvedGeneration != generation || params.resolvedPrefabs.size() != params.prefabNames.size())
            {
                params.resolvedPrefabs.clear();
                for (const std::wstring& name : params.prefabNames)
                    params.resolvedPrefabs.push_back(manager.Get(name));
                params.resolvedGeneration = generation;
            }
            return params.resolvedPrefabs[index];
        }

        Engine::FontManager* FontManagerOrNone()
        {
            // An engine that reports an error instead of giving a font manager counts as having
            // none, which leaves the caller a single null to test.
            try
            {
                return Engine::MyEngine::GetInstance()->GetFontManager();
            }
            catch (const Engine::error&)
            {
                return nullptr;
            }
        }

        std::shared_ptr<Engine::Animation2D> CloneNamedAnimation(const std::wstring& name)
        {
            try
            {
                // Without an animation manager, or after an error, the result is null; Update
                // tests for that and the particle goes on without an animation.
                if (Engine::AnimationManager* animations = Engine::MyEngine::GetInstance()->GetAnimationManager())
                    return animations->CloneAnimation2D(name);
            }
            catch (const Engine::error&)
            {
            }
            return nullptr;
        }
    }

    bool Partikel::UsesRelativeCoords() const
    {
        // The particle's own setting wins in both directions; the manager's is asked for the
        // undecided state alone, and without a manager the answer is false.
        if (relativeCoords == Engine::TriState::T_TRUE)
            return true;
        if (relativeCoords == Engine::TriState::T_FALSE)
            return false;
        return manager && manager->UsesRelativeCoords();
    }

    bool Partikel::CompareLayer(const std::shared_ptr<Partikel>& a, const std::shared_ptr<Partikel>& b)
    {
        // Strictly less, as the standard sorts demand of a comparison: two particles of one layer
        // count as equal, neither coming before the other.
        return a->layer < b->layer;
    }

    float Partikel::MovementAngle(const cml::vector2f& delta, const float& previous)
    {
        // A particle that did not move has no direction, so it keeps its previous angle, which is
        // in degrees like the result. This also keeps the division by the length below from being
        // one by zero.
        if (IsZero(delta))
            return previous;
        const float length = Length(delta);
        const float cx = delta[0] / length;
        const float cy = delta[1] / length;
        float radians = 0.0f;
        // The arc tangent covers the right half plane only, so the left half adds half a turn:
        // (-1, -1) gives 45 + 180 = 225 degrees. Straight up or down would divide by zero and has
        // fixed values. Results run from above -90 up to 270 degrees.
        if (cx > 0.0f)
            radians = std::atan(cy / cx);
        else if (cx < 0.0f)
            radians = std::atan(cy / cx) + 3.14159265f;
        else
            radians = cy < 0.0f ? 4.712389f : 1.5707964f;
        return radians / kPartikelLifeRadiansPerDegree;
    }

    void Partikel::PlaySound(const int& event) const
    {
        // An event without a sound is silent. The event is used directly as an index, so it must
        // be one of the slots that sounds has.
        if (sounds[event])
            sounds[event]->Play();
    }

    void Partikel::LoadGlyph()
    {
        // Dropped first, so that a missing font, glyph or bitmap leaves no picture of an earlier
        // character behind.
        glyphTexture.reset();
        Engine::FontManager* fonts = FontManagerOrNone();
        if (!fonts)
            return;
        if (const std::shared_ptr<Engine::IFont> font = fonts->GetFont(fontName).lock())
            if (const std::shared_ptr<Engine::IFontGlyphEntry> glyph = font->GetGlyph(static_cast<uint16_t>(character)))
                if (glyph->hasBitmap && glyph->texture)
                {
                    glyphTexture = glyph->texture;
                    glyphRect = glyph->textureRect;
                }
        // Filled as a separate object and taken over only when the copy succeeds: an unknown style
        // name leaves the present fontStyle in place, unlike the glyph above.
        auto style = std::make_shared<Engine::FontStyle>();
        if (fonts->CopyFontStyle(*style, fontStyleName))
            fontStyle = std::move(style);
    }

    void Partikel::DrawStartValues()
    {
        // Every channel gets a draw of its own here. Start calls this before the shared draws,
        // which overwrite the channels they tie together.
        force = forceSource.Draw();
        acceleration = accelerationSource.Draw();
        speed = speedSource.Draw();
        color = colorSource.Draw();
        mass = massSource.Draw();
        restitution = restitutionSource.Draw();
        damping = dampingSource.Draw();
        splineForce = splineForceSource.Draw();
        rotationCenter = rotationCenterSource.Draw();
        rotationSpeed = rotationSpeedSource.Draw();
        lifetime = lifetimeSource.Draw();
        particlesPerSecond = ppsSource.Draw();
        childrenLeft = childrenSource.Draw();
        maxSpeed = maxSpeedSource.Draw();
        position = positionSource.Draw();
        size = sizeSource.Draw();
        rotation = rotationSource.Draw();
    }

    void Partikel::DrawSameRandomValues(const uint32_t& mask)
    {
        // One random number serves all channels of the mask, so that, for example, size and speed
        // vary together instead of independently. Channels outside the mask keep what they had.
        const float u = PartikelUnitRaw();
        const auto has = [mask](PartikelChannel::Enumeration channel) { return (mask & uint32_t(channel)) != 0; };
        if (has(PartikelChannel::FORCE))
            force = forceSource.DrawAt(u);
        if (has(PartikelChannel::ACCELERATION))
            acceleration = accelerationSource.DrawAt(u);
        if (has(PartikelChannel::SPEED))
            speed = speedSource.DrawAt(u);
        if (has(PartikelChannel::POSITION))
            position = positionSource.DrawAt(u);
        if (has(PartikelChannel::SIZE))
            size = sizeSource.DrawAt(u);
        if (has(PartikelChannel::ROTATION_CENTER))
            rotationCenter = rotationCenterSource.DrawAt(u);
        if (has(PartikelChannel::ROTATION))
            rotation = rotationSource.DrawAt(u);
        if (has(PartikelChannel::ROTATION_SPEED))
            rotationSpeed = rotationSpeedSource.DrawAt(u);
        if (has(PartikelChannel::MASS))
            mass = massSource.DrawAt(u);
        if (has(PartikelChannel::RESTITUTION))
            restitution = restitutionSource.DrawAt(u);
        if (has(PartikelChannel::SPLINE_FORCE))
            splineForce = splineForceSource.DrawAt(u);
        if (has(PartikelChannel::LIFETIME))
            lifetime = lifetimeSource.DrawAt(u);
        if (has(PartikelChannel::PPS))
            particlesPerSecond = ppsSource.DrawAt(u);
        if (has(PartikelChannel::PARTICELS))
            childrenLeft = childrenSource.DrawAt(u);
        if (has(PartikelChannel::MAXSPEED))
            maxSpeed = maxSpeedSource.DrawAt(u);
        if (has(PartikelChannel::COLOR))
            color = colorSource.DrawAt(u);
        // Damping keeps a value of its own, whatever else the mask ties together.
        if (has(PartikelChannel::DAMPING))
            damping = dampingSource.Draw();
    }

    void Partikel::Start(const PartikelSpawnInfo& info)
    {
        // A character goes before a given animation, and that before a random pick from the
        // particle's own names. Empty font or style names leave those of the prefab standing.
        if (info.useCharacter)
        {
            isCharacter = true;
            character = static_cast<wchar_t>(info.character);
            if (!info.fontName.empty())
                fontName = info.fontName;
            if (!info.fontStyleName.empty())
                fontStyleName = info.fontStyleName;
        }
        else if (info.animation)
        {
            animation = info.animation;
        }
        else if (!animationNames.empty())
        {
            // The modulo needs a list with at least one entry, which the condition of this branch
            // ensures.
            const size_t pick = static_cast<size_t>(std::rand()) % animationNames.size();
            animation = CloneNamedAnimation(animationNames[pick]);
        }
        if (isCharacter)
            LoadGlyph();

        forceChange.Reset();
        accelerationChange.Reset();
        speedChange.Reset();
        sizeChange.Reset();
        positionChange.Reset();
        colorChange.Reset();
        rotationChange.Reset();
        rotationSpeedChange.Reset();
        // Cleared first, because the walk below only sets bits. Update skips AdvanceChanges
        // altogether while no bit is set.
        movingChanges = 0;
        // A record with a constant source keeps the value it shows from its start: advancing it
        // would only draw keys nobody sees.
        ForEachPartikelChange(*this, [this](const auto& change, PartikelChannel::Enumeration channel) {
            if (!change.IsFrozen() && !change.source.IsConstant())
                movingChanges |= uint32_t(channel);
        });
        // Taken after the resets, so these hold the values the records start with. Update hands
        // them to ChangeValue together with the record and its channel.
        keptForceChange = forceChange.GetValue();
        keptAccelerationChange = accelerationChange.GetValue();
        keptSpeedChange = speedChange.GetValue();
        keptPositionChange = positionChange.GetValue();
        keptRotationChange = rotationChange.GetValue();
        keptRotationSpeedChange = rotationSpeedChange.GetValue();

        DrawStartValues();
        // A channel named by several masks ends with the draw of the last one, since each pass
        // overwrites the one before it.
        for (const uint32_t mask : sameRandomMasks)
            if (mask != 0)
                DrawSameRandomValues(mask);

        // Turns the speed to point along the start position and keeps its length: position (3, 4)
        // and speed (0, 10) give (6, 8). It has to come before the offsets, or the spawn point
        // would decide the direction instead of the drawn position.
        if (syncStartSpeedWithPosition && !IsZero(position))
            speed = position * (Length(speed) / Length(position));

        speed += info.speedOffset;
        position += info.positionOffset;
        size += info.sizeOffset;
        rotation += info.rotationOffset;

        if (forceField)
            forceField->Reset();

        activeSpawnParams.clear();
        if (manager)
            for (const std::wstring& name : spawnParamNames)
                if (const std::shared_ptr<PartikelSpawnParams> prefab = manager->GetSpawnParams(name))
                {
                    // A copy of its own for each particle, because spawnedCount and the resolved
                    // prefabs change while it emits; counting in the shared prefab would use up
                    // the limit for every other spawner. Names the manager does not know are left
                    // out.
                    auto params = std::make_shared<PartikelSpawnParams>(*prefab);
                    params->Reset();
                    activeSpawnParams.push_back(std::move(params));
                }

        currentSpawnParam = -1;
        emissionTimer = 0.0f;
        rateTimer = 0.0f;
        dead = false;
        // Kept squared so that the limit test of each step needs no square root. It must follow
        // the shared draws, which can still replace maxSpeed.
        maxSpeedSquared = maxSpeed * maxSpeed;
        muteOnStart = info.muteStartSound;
        muteOnSpawn = info.muteSpawnSound;
        muteOnKill = info.muteKillSound;

        if (!muteOnStart)
            PlaySound(PartikelSoundEvent::ON_INIT);

        // A negative spline force means the particle rides on the curve itself. It begins at the
        // curve's start, and drawPosition goes along because Update measures the first step's
        // speed from there.
        if (splineToFollow && splineForce < 0.0f)
        {
            position = splineToFollow->GetValue(0.0f).data;
            drawPosition = position;
        }
        UpdateDrawPose();
        UpdateDrawPose();
    }

    void Partikel::Update(const Engine::TimeMeasure& measure)
    {
        Update(measure, measure.GetDeltaF(false));
    }

    // The measure reaches nothing but the force field; animation, movement and timers all run on
    // dt, so a caller may pass a step that differs from the measure's own.
    void Partikel::Update(const Engine::TimeMeasure& measure, float dt)
    {
        if (IsDead())
            return;
        // Written as a negation so that a NaN is turned away too. Everything below may rely on a
        // positive dt, such as the division by it when riding a spline.
        if (!(dt > 0.0f))
            return;

        if (animation)
        {
            // A synchronised animation follows the particle's age, so it runs through once per
            // life whatever its own length. Without a positive lifetime it stays at its beginning.
            if (syncAnimation)
                animation->SetPositionRelative(lifetime > 0.0f ? age / lifetime : 0.0f);
            else
                animation->Update(dt);
        }
        if (forceField)
            forceField->Update(measure);

        if (movingChanges != 0)
            AdvanceChanges(dt);

        // A particle without mass ignores its own force, the change record's and all pushes; the
        // test also guards the division.
        if (mass != 0.0f)
            forceAcceleration =
                (force + externalForce + ChangeValue(forceChange, keptForceChange, PartikelChannel::FORCE)) *
                (dt / mass);
        else
            forceAcceleration = cml::vector2f(0.0f, 0.0f);
        // Used up by this step, with or without mass. The pull of a spline is added further down,
        // after this line, and so takes effect in the next step.
        externalForce = cml::vector2f(0.0f, 0.0f);

        speed += (acceleration + forceAcceleration +
                  ChangeValue(accelerationChange, keptAccelerationChange, PartikelChannel::ACCELERATION)) *
                 dt;
        // Damping 2 with a step of 0.1 leaves 0.8 of the speed. Damping 20 would give -1 and
        // reverse the motion, so the clamp stops the particle instead; a negative value switches
        // damping off.
        if (damping >= 0.0f)
            speed *= std::clamp(1.0f - damping * dt, 0.0f, 1.0f);
        // Zero or less means no limit. Above it the direction stays and the length is cut: speed
        // (6, 8) with a limit of 5 has the square 100 against 25 and becomes (3, 4).
        if (maxSpeed > 0.0f)
        {
            const float squared = speed[0] * speed[0] + speed[1] * speed[1];
            if (squared > maxSpeedSquared)
                speed *= maxSpeed / std::sqrt(squared);
        }

        // Advanced before the spline is read, so the curve point belongs to the end of this step.
        age += dt;

        if (splineToFollow && lifetime > 0.0f)
        {
            // The share of the life gone by is taken as the share of the curve's length: at age 2
            // of 4 on a curve of length 200 the particle is measured against the point at 100.
            const cml::vector2f p = splineToFollow->GetValue((age / lifetime) * splineToFollow->length).data;
            if (splineForce >= 0.0f)
            {
                position += GetVelocity() * dt;
                const cml::vector2f towards = p - position;
                const float distance = Length(towards);
                // The vector is multiplied by its own length, so the pull grows with the square of
                // the distance: (3, 4) away with a spline force of 2 gives (30, 40), a force of
                // 50.
                if (distance != 0.0f)
                    externalForce += towards * (distance * splineForce);
            }
            else
            {
                // The position is dictated by the curve here, so the speed is worked out backwards
                // from the way covered since the last drawn position.
                speed = (p - drawPosition) / dt;
                position = p;
            }
        }
        else
        {
            position += GetVelocity() * dt;
        }

        rotation += (ChangeValue(rotationSpeedChange, keptRotationSpeedChange, PartikelChannel::ROTATION_SPEED) +
                     rotationSpeed) *
                    dt;
        emissionTimer += dt;
        rateTimer += dt;

        // One budget for the whole step, shared by all its emissions, so it is refilled here and
        // not in EmitChildren.
        childBudget = kMaxChildrenPerStep;
        // Most particles emit nothing: only emitters pay for the call.
        if (particlesPerSecond > 0.0f)
            EmitOverTime();

        // Tested after the emission, which can end the spawner itself. A particle dead before the
        // step has left at the top, so this sound is not repeated in later steps.
        if (IsDead() && !muteOnKill)
            PlaySound(PartikelSoundEvent::ON_KILL);
        UpdateDrawPose();
    }

    void Partikel::AdvanceChanges(const float& dt)
    {
        // In the order of their draws: a record that starts a new segment draws its next key.
        ForEachPartikelChange(*this, [this, &dt](auto& change, PartikelChannel::Enumeration channel) {
            if ((movingChanges & uint32_t(channel)) != 0)
                change.Advance(dt);
        });
    }

    void Partikel::EmitOverTime()
    {
        // A negative rate is damaged content: it emits nothing.
        if (!(particlesPerSecond > 0.0f))
            return;
        const float managerRate = manager ? manager->GetSpawnRate() : 1.0f;
        // The particle's own rate and the manager's multiply, and the clamp means they can thin
        // out emissions but not raise them above particlesPerSecond.
        const float rate = std::clamp(managerRate * spawnRate, 0.0f, 1.0f);
        const float interval = 1.0f / particlesPerSecond;
        uint32_t emissions = 0;
        // Time not used stays in the timer: with an interval of 0.1, a timer at 0.25 emits twice
        // and carries 0.05 into the next step. Death is tested each round because an emission can
        // kill the spawner.
        while (emissionTimer > interval && !IsDead())
        {
            if (emissions == kMaxEmissionsPerStep)
            {
                // The backlog is thrown away, or the next step would begin with it and run into
                // the limit again.
                emissionTimer = 0.0f;
                if (manager)
                    manager->ReportRunaway(L"emissions", GetName(),
                                           L"emits more than " + std::to_wstring(kMaxEmissionsPerStep) +
                                               L" times in one step; the rest is dropped");
                return;
            }
            ++emissions;
            emissionTimer -= interval;
            bool real = false;
            // Below full rate an emission is real once the second timer covers the longer
            // interval: 10 per second at rate 0.25 tick every 0.1 but spawn every 0.4. A rate of 0
            // is tested first and so does not reach the division.
            if (rate >= 1.0f || (rate > 0.0f && rateTimer > 1.0f / (particlesPerSecond * rate)))
            {
                rateTimer -= 1.0f / (particlesPerSecond * rate);
                real = true;
            }
            EmitChildren(!real);
        }
    }

    void Partikel::EmitChildren(const bool& skipped)
    {
        if (!canSpawn || !HasChildrenLeft(childrenLeft) || !manager)
            return;
        // Chosen before skipped is looked at, so a thinned-out emission still goes through the
        // choice of parameters, though it spawns nothing and takes nothing off childrenLeft.
        const std::shared_ptr<PartikelSpawnParams> params = PickSpawnParams(lifetime > 0.0f ? age / lifetime : 0.0f);
        if (!params || skipped || params->prefabNames.empty())
            return;
        const uint32_t names = static_cast<uint32_t>(params->prefabNames.size());
        // Not copied: an emission must not pay for a count kept for other threads.
        const std::shared_ptr<Engine::GUIWindow>& mainWindow = manager->GetMainWindow();
        const bool toMainWindow = manager->UsesRelativeCoords() && mainWindow;
        for (uint32_t attempt = 0; attempt < params->spawnCount && HasChildrenLeft(childrenLeft); ++attempt)
        {
            if (childBudget == 0)
            {
                manager->ReportRunaway(L"children", GetName(),
                                       L"tries more than " + std::to_wstring(kMaxChildrenPerStep) +
                                           L" children in one step; the rest is dropped");
                // Leaves the loop rather than the method, so the test for killing the spawner at
                // the end still runs.
                break;
            }
            --childBudget;
            const uint32_t pick = PartikelRandom().GetUInt(0, names);
            const std::shared_ptr<Partikel> child = manager->ClonePrefab(ResolvedPrefab(*params, *manager, pick).get());
            // Stops at the largest value instead of wrapping to 0, which would open the limit
            // again. Attempts count even when no prefab could be cloned.
            if (params->spawnedCount < 0xFFFFFFFFu)
                ++params->spawnedCount;
            const uint32_t count = params->spawnedCount;
            if (child && count < params->maxCount)
            {
                cml::vector2f velocity(0.0f, 0.0f);
                if (params->setSpeed)
                {
                    velocity = GetVelocity();
                    if (params->circle && params->maxCount != 0 && params->maxCount != 0xFFFFFFFFu)
                    {
                        const float length = Length(velocity);
                        // Spreads the children evenly around the circle by their number: count 2
                        // of 8 gives 90 degrees, so a velocity of length 10 points along (0, 10).
                        // The quotient is taken in double because a float cannot hold every large
                        // count exactly.
                        const float degrees = float(double(count) / double(params->maxCount) * 360.0);
                        velocity = cml::vector2f(std::cos(degrees * kPartikelLifeRadiansPerDegree),
                                                 std::sin(degrees * kPartikelLifeRadiansPerDegree)) *
                                   length;
                    }
                }
                // A negative speed keeps the inherited length. Otherwise the direction stays and
                // the length is replaced: (3, 4) with speed 10 becomes (6, 8). Without setSpeed
                // the velocity is zero here and remains so.
                if (params->speed >= 0.0f && !IsZero(velocity))
                    velocity *= params->speed / Length(velocity);

                cml::vector2f start = GetSpawnPosition();
                if (spawnWindow)
                {
                    cml::vector2f screen;
                    cml::vector2f relative;
                    // When the window offers no point, the child starts at the spawner's own spawn
                    // position.
                    if (spawnWindow->GetRandomVisiblePoint(screen, relative, Engine::GUITextureState::Enumeration(2)))
                    {
                        start = screen;
                        if (toMainWindow)
                        {
                            start = mainWindow->GetQuad().GetUV(screen);
                            const cml::vector2f outward = relative - cml::vector2f(0.5f, 0.5f);
                            // The child flies away from the point (0.5, 0.5) at the length it
                            // already had: relative (0.5, 1) and a length of 10 give (0, 10).
                            // Exactly on that point there is no direction, and the velocity stays.
                            if (!IsZero(outward))
                                velocity = outward * (Length(velocity) / Length(outward));
                        }
                    }
                }
                // Comes after the window, so a spawn object that yields a point overrides the
                // window's start position.
                if (spawnObject)
                {
                    cml::vector2f point;
                    cml::vector2f direction;
                    const int index = params->circle ? int(std::min<uint32_t>(count, INT_MAX)) : 0;
                    // Capped because an unsigned value above INT_MAX would not fit the int.
                    // Without the circle, index 0 and total -1 are passed.
                    const int total = params->circle ? int(std::min<uint32_t>(params->maxCount, INT_MAX)) : -1;
                    if (spawnObject->GetSpawnPoint(point, direction, index, total))
                    {
                        start = toMainWindow ? mainWindow->GetQuad().GetUV(point) : point;
                        if (params->setSpeed && params->speed >= 0.0f && !IsZero(direction))
                            velocity = direction * (params->speed / Length(direction));
                    }
                }

                child->Start(PartikelSpawnInfo(start, velocity, cml::vector2f(0.0f, 0.0f), 0.0f));
                // After Start and before the child joins the manager. The rates multiply down the
                // generations: a spawner at 0.5 with a child prefab at 0.5 gives a child that
                // emits at 0.25.
                child->spawnRate *= spawnRate;
                child->canSpawn = params->canSpawn;
                manager->AddPartikel(child);
                if (!muteOnSpawn)
                    PlaySound(PartikelSoundEvent::ON_SPAWN);
            }
            // Paid per attempt, including those that brought no child, so a limited spawner comes
            // to its end even if its prefabs cannot be cloned.
            childrenLeft -= 1.0f;
        }
        if (params->killSpawnerOnMaxCount && params->spawnedCount >= params->maxCount)
            dead = true;
    }
}
