/*
 * Builds particles with neutral defaults, fills them from XML nodes, copies them and chooses the
 * spawn parameters of an emission. Load first takes over a named prefab and then lets the node's
 * own keys replace or extend what came from it. The copy constructor, the prefab step of Load and
 * Reuse all go through CopyFrom, which clones what runs per particle and shares the rest. Release
 * empties a dead particle, and Reuse makes it equal to a fresh clone again. PickSpawnParams keeps
 * its choice between calls in activeSpawnParams and currentSpawnParam.
 */
#include "game/misc/particles/Partikel.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/particles/ParticleContent.h"
#include "game/misc/particles/ParticleEnums.h"
#include "game/misc/particles/ParticleRandom.h"
#include "game/misc/particles/PartikelForceField.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSounds.h"
#include "game/misc/particles/PartikelSpawnParams.h"

#include <cwctype>

namespace Misc
{
    namespace
    {
        // The load helpers below share this name, so their warnings name Load whichever helper
        // found the value.
        const wchar_t* const kMethod = L"Misc::Partikel::Load";

        const cml::vector4f kWhite(1.0f, 1.0f, 1.0f, 1.0f);

        // A curve of two linear keys at 0 and 1 that both hold value.
        template <typename Curve>
        void MakeConstantCurve(Curve& curve, const typename Curve::Data& value)
        {
            curve.controlPoints = {typename Curve::ControlPoint(value, 0.0f),
                                   typename Curve::ControlPoint(value, 1.0f)};
            // The keys were assigned directly, so the curve is rebuilt from them before it is
            // read.
            curve.Recompute();
        }

        // The value of every attribute of the first child of that name, in attribute order.
        template <typename Add>
        void ForEachAttributeValue(const Engine::XML::Node& node, const wchar_t* child, Add add)
        {
            // Only the values count, the attribute keys are ignored: a child with A="x" and B="y"
            // adds x, then y. A missing child adds nothing.
            if (const Engine::XML::Node* found = node.GetChild(child, -1, false))
                for (const Engine::XML::Attribute& attribute : found->GetAttributes())
                    add(attribute.GetValue());
        }

        // Returns whether the child exists, not whether its content was good. Without the child
        // the record keeps its default or the value taken from a prefab.
        template <typename Record>
        bool LoadChild(const Engine::XML::Node& node, const wchar_t* child, Record& record)
        {
            const Engine::XML::Node* found = node.GetChild(child, -1, false);
            if (!found)
                return false;
            record.Load(*found);
            return true;
        }
    }

    // Both bounds of each source set here are equal, so a node without keys describes a fixed
    // particle: 1 by 1 in size, turning about its middle, white, with no force or speed. The two
    // curves hold the factor 1 for the whole life.
    Partikel::Partikel(PartikelManager* manager)
        : colorChange(RandomColor(kWhite, kWhite, true), 0.0f, 0.0f), forceSource(RandomVector::Box({}, {}, true)),
          accelerationSource(RandomVector::Box({}, {}, true)), speedSource(RandomVector::Box({}, {}, true)),
          sizeSource(RandomVector::Box({1.0f, 1.0f}, {1.0f, 1.0f}, true)),
          rotationCenterSource(RandomVector::Box({0.5f, 0.5f}, {0.5f, 0.5f}, true)),
          positionSource(RandomVector::Box({}, {}, true)), colorSource(kWhite, kWhite, true), manager(manager)
    {
        MakeConstantCurve(scaleAtLifeTime, cml::vector2f(1.0f, 1.0f));
        MakeConstantCurve(colorAtLifeTime, kWhite);
    }

    // CopyFrom covers neither the name nor the manager, so both are set in the initializer list.
    // The active spawn parameters and the child budget start from the defaults in the class.
    Partikel::Partikel(const Partikel& other) : NamedObject(other), manager(other.manager)
    {
        CopyFrom(other);
    }

    Partikel::~Partikel() = default;

    // Leaves out the name, the manager, the active spawn parameters with their selection, and the
    // child budget; a prefab that extends another thereby keeps its own name. A new member has to
    // be added here as well, or clones lose its value and reused particles keep the one from their
    // previous life.
    void Partikel::CopyFrom(const Partikel& source)
    {
        if (&source == this)
            return;
        // The animation runs per particle: never shared.
        animation.reset(source.animation ? source.animation->Clone() : nullptr);
        animationNames = source.animationNames;

        externalForce = source.externalForce;
        forceAcceleration = source.forceAcceleration;
        speed = source.speed;
        position = source.position;
        size = source.size;
        rotationCenter = source.rotationCenter;
        force = source.force;
        acceleration = source.acceleration;
        color = source.color;
        rotation = source.rotation;
        rotationSpeed = source.rotationSpeed;
        age = source.age;
        particlesPerSecond = source.particlesPerSecond;
        childrenLeft = source.childrenLeft;
        mass = source.mass;
        restitution = source.restitution;
        // The mask and the kept values belong together: ChangeValue reads a kept value wherever
        // the mask's bit is clear, so copying one without the other would show values of another
        // particle.
        movingChanges = source.movingChanges;
        keptForceChange = source.keptForceChange;
        keptAccelerationChange = source.keptAccelerationChange;
        keptSpeedChange = source.keptSpeedChange;
        keptPositionChange = source.keptPositionChange;
        keptRotationChange = source.keptRotationChange;
        keptRotationSpeedChange = source.keptRotationSpeedChange;
        lifetime = source.lifetime;
        damping = source.damping;
        splineForce = source.splineForce;
        movementAngle = source.movementAngle;
        maxSpeed = source.maxSpeed;
        maxSpeedSquared = source.maxSpeedSquared;

        forceChange = source.forceChange;
        accelerationChange = source.accelerationChange;
        speedChange = source.speedChange;
        sizeChange = source.sizeChange;
        positionChange = source.positionChange;
        rotationChange = source.rotationChange;
        rotationSpeedChange = source.rotationSpeedChange;
        colorChange = source.colorChange;

        forceSource = source.forceSource;
        accelerationSource = source.accelerationSource;
        speedSource = source.speedSource;
        sizeSource = source.sizeSource;
        rotationCenterSource = source.rotationCenterSource;
        positionSource = source.positionSource;
        colorSource = source.colorSource;
        rotationSource = source.rotationSource;
        rotationSpeedSource = source.rotationSpeedSource;
        lifetimeSource = source.lifetimeSource;
        ppsSource = source.ppsSource;
        massSource = source.massSource;
        restitutionSource = source.restitutionSource;
        dampingSource = source.dampingSource;
        splineForceSource = source.splineForceSource;
        childrenSource = source.childrenSource;
        maxSpeedSource = source.maxSpeedSource;

        scaleAtLifeTime = source.scaleAtLifeTime;
        colorAtLifeTime = source.colorAtLifeTime;
        drawParams = source.drawParams;

        syncAnimation = source.syncAnimation;
        moveDirectionAsRotation = source.moveDirectionAsRotation;
        syncStartSpeedWithPosition = source.syncStartSpeedWithPosition;
        sameRandomMasks = source.sameRandomMasks;
        layer = source.layer;
        acceptedForceFields = source.acceptedForceFields;
        // The field acts around its owner: the copy carries a field of its own.
        forceField.reset(source.forceField ? source.forceField->Clone() : nullptr);
        if (forceField)
            forceField->owner = this;

        spawnParamNames = source.spawnParamNames;
        emissionTimer = source.emissionTimer;
        rateTimer = source.rateTimer;

        // These are shared objects: a setter on one particle swaps just its own pointer, but a
        // change made to the object itself shows in each particle that holds it.
        splineToFollow = source.splineToFollow;
        spawnWindow = source.spawnWindow;
        spawnObject = source.spawnObject;
        // The bound is the size of the sounds array, one slot per event before END; a new event
        // needs both enlarged.
        for (int event = 0; event < 3; ++event)
            sounds[event] = source.sounds[event];
        muteOnStart = source.muteOnStart;
        muteOnSpawn = source.muteOnSpawn;
        muteOnKill = source.muteOnKill;
        // Coming from a prefab that is not dead, this is what brings a reused particle back to
        // life.
        dead = source.dead;
        canSpawn = source.canSpawn;

        drawPosition = source.drawPosition;
        drawRotation = source.drawRotation;
        windowNames = source.windowNames;
        spawnRate = source.spawnRate;

        isCharacter = source.isCharacter;
        character = source.character;
        fontName = source.fontName;
        fontStyleName = source.fontStyleName;
        glyphTexture = source.glyphTexture;
        glyphRect = source.glyphRect;
        fontStyle = source.fontStyle;
        relativeCoords = source.relativeCoords;
    }

    void Partikel::Reuse(const Partikel& prefab)
    {
        if (&prefab == this)
            return;
        // The name and the manager are outside CopyFrom, so they are taken over separately.
        NamedObject::operator=(prefab);
        manager = prefab.manager;
        CopyFrom(prefab);
        // CopyFrom does not touch these three members. A new clone has them at their initial
        // values, so here they are put back by hand; otherwise the previous life's selection would
        // carry on.
        activeSpawnParams.clear();
        currentSpawnParam = -1;
        childBudget = kMaxChildrenPerStep;
    }

    // Plain values, names and the dead flag stay as they are, so the particle still counts as dead
    // until Reuse overwrites them.
    void Partikel::Release()
    {
        animation.reset();
        forceField.reset();
        splineToFollow.reset();
        spawnWindow.reset();
        spawnObject.reset();
        for (std::shared_ptr<PartikelSounds>& sound : sounds)
            sound.reset();
        glyphTexture.reset();
        fontStyle.reset();
        // currentSpawnParam may still hold an index. PickSpawnParams checks it against the list
        // and returns none for an empty one, and Reuse sets it to -1.
        activeSpawnParams.clear();
    }

    // A null pointer takes the spline away from this particle; others that share the old one keep
    // it.
    void Partikel::SetSplineToFollow(std::shared_ptr<Spline> spline)
    {
        splineToFollow = std::move(spline);
    }

    void Partikel::SetSpawnWindow(std::shared_ptr<Engine::GUIWindow> window)
    {
        spawnWindow = std::move(window);
    }

    void Partikel::SetSpawnObject(std::shared_ptr<PartikelSpawnObject> object)
    {
        spawnObject = std::move(object);
    }

    // There is no kept value for the size change, so the record is read directly, whether or not
    // it moves.
    cml::vector2f Partikel::GetCurrentSize() const
    {
        return size + sizeChange.GetValue();
    }

    void Partikel::Load(const Engine::XML::Node& node)
    {
        NamedObject::Load(node);
        std::wstring prefab;
        // This has to come before the other keys: CopyFrom overwrites the settings, so anything
        // read earlier would be lost. A prefab's size, for instance, stays unless this node has a
        // SIZE child of its own.
        if (node.GetAttributeValue(prefab, L"PREFAB"))
        {
            // Only prefabs read before this one are there to extend.
            const std::shared_ptr<Partikel> found = manager ? manager->Get(prefab) : nullptr;
            // An unknown prefab does not stop the load; the particle goes on from the values it
            // has. Without a manager nothing is looked up or reported.
            if (found)
                CopyFrom(*found);
            else if (manager)
                manager->ReportUnknownName(kMethod, node, L"particle prefab", prefab);
        }
        LoadLook(node);
        LoadValueRecords(node);
        LoadParts(node);
        LoadFlags(node);
    }

    void Partikel::LoadLook(const Engine::XML::Node& node)
    {
        std::wstring text;
        // Names are added to those of the prefab, not put in their place: a prefab with "a" and
        // ANIMATION="b" here give a, b. The values of an ANIMATION child follow, and duplicates
        // stay in the list.
        if (node.GetAttributeValue(text, L"ANIMATION"))
            animationNames.push_back(text);
        ForEachAttributeValue(node, L"ANIMATION", [this](const std::wstring& name) { animationNames.push_back(name); });

        if (const Engine::XML::Node* glyph = node.GetChild(L"CHAR", -1, false))
        {
            glyph->GetAttributeValue(isCharacter, L"IS_CHAR");
            // Takes the first character that is not blank, so " A b" gives A. A text of blanks
            // alone leaves the character as it was.
            if (glyph->GetAttributeValue(text, L"CHAR"))
                for (const wchar_t unit : text)
                    if (!std::iswspace(static_cast<wint_t>(unit)))
                    {
                        character = unit;
                        break;
                    }
            glyph->GetAttributeValue(fontName, L"FONT");
            glyph->GetAttributeValue(fontStyleName, L"FONTSTYLE");
        }
        if (node.GetAttributeValue(text, L"USE_RELATIV_COORDS"))
            relativeCoords = Engine::TriState::FromString(text);
        // Also added to the prefab's windows, but in a set, so a name given twice counts once. A
        // node cannot narrow an inherited choice this way, only widen it.
        if (node.GetAttributeValue(text, L"WINDOW"))
            windowNames.insert(text);
        ForEachAttributeValue(node, L"WINDOWS", [this](const std::wstring& name) { windowNames.insert(name); });
        ReadFloat(kMethod, node, L"SPAWN_RATE", spawnRate);
    }

    // Fills the sources and change records, from which a start draws, and leaves current values
    // such as speed and size alone. Each record is independent: an absent child keeps what the
    // prefab or the constructor gave.
    void Partikel::LoadValueRecords(const Engine::XML::Node& node)
    {
        LoadChild(node, L"FORCE", forceSource);
        LoadChild(node, L"ACCELERATION", accelerationSource);
        LoadChild(node, L"SPEED", speedSource);
        LoadChild(node, L"SIZE", sizeSource);
        LoadChild(node, L"POSITION", positionSource);
        LoadChild(node, L"FORCE_CHANGE", forceChange);
        LoadChild(node, L"ACCELERATION_CHANGE", accelerationChange);
        LoadChild(node, L"SPEED_CHANGE", speedChange);
        LoadChild(node, L"SIZE_CHANGE", sizeChange);
        LoadChild(node, L"POSITION_CHANGE", positionChange);
        LoadChild(node, L"COLOR_CHANGE", colorChange);
        LoadChild(node, L"ROTATION_CENTER_REL", rotationCenterSource);
        LoadChild(node, L"ROTATION_DEG", rotationSource);
        LoadChild(node, L"ROTATION_SPEED", rotationSpeedSource);
        LoadChild(node, L"ROTATION_DEG_CHANGE", rotationChange);
        LoadChild(node, L"ROTATION_SPEED_CHANGE", rotationSpeedChange);
        LoadChild(node, L"MAX_SPEED", maxSpeedSource);
        LoadChild(node, L"LIFETIME", lifetimeSource);
        // The bounds are tested only if this node has a PPS child, so a negative bound inherited
        // from a prefab is not reported again here. That also guarantees the second lookup finds
        // the child. Bounds of -2 and 5 bring the warning, yet both are kept as read.
        if (LoadChild(node, L"PPS", ppsSource) && (ppsSource.min < 0.0f || ppsSource.max < 0.0f))
            WarnContent(kMethod, *node.GetChild(L"PPS", -1, false),
                        L"PPS has a negative bound; negative rates emit nothing");
        LoadChild(node, L"MAX_PARTIKELS", childrenSource);
        LoadChild(node, L"COLOR", colorSource);
        LoadChild(node, L"MASS", massSource);
        LoadChild(node, L"RESTITUTION", restitutionSource);
        LoadChild(node, L"DAMPING", dampingSource);
        LoadChild(node, L"SPLINE_SET_FORCE", splineForceSource);
    }

    void Partikel::LoadParts(const Engine::XML::Node& node)
    {
        if (const Engine::XML::Node* field = node.GetChild(L"FORCEFIELD", -1, false))
        {
            // Takes the place of a field cloned from the prefab. The new one knows no particle
            // yet, so its owner is set at once.
            forceField = PartikelForceField::Create(*field, manager);
            forceField->owner = this;
        }
        // The event values run from 0 to 2 without a gap and serve as indexes into sounds, while
        // their words name the child elements. An event without an element keeps the prefab's
        // sound.
        if (const Engine::XML::Node* soundNodes = node.GetChild(L"SOUNDS", -1, false))
            for (int event = PartikelSoundEvent::ON_INIT; event <= PartikelSoundEvent::ON_KILL; ++event)
            {
                const std::wstring name = PartikelSoundEvent::ToString(PartikelSoundEvent::Enumeration(event));
                if (const Engine::XML::Node* soundNode = soundNodes->GetChild(name, -1, false))
                {
                    // A new object, because the present one may be shared with the prefab: loading
                    // into it would change the prefab and its other clones.
                    auto sound = std::make_shared<PartikelSounds>(manager);
                    sound->Load(*soundNode);
                    sounds[event] = std::move(sound);
                }
            }
    }

    void Partikel::LoadFlags(const Engine::XML::Node& node)
    {
        node.GetAttributeValue(syncAnimation, L"SYNC_ANIMATION");
        ReadFloat(kMethod, node, L"EBENE", layer);
        node.GetAttributeValue(moveDirectionAsRotation, L"MOVE_DIR_AS_ROT");
        node.GetAttributeValue(syncStartSpeedWithPosition, L"SYNC_INIT_SPEED_WITH_POS");
        node.GetAttributeValue(acceptedForceFields, L"ACCEPT_FORCEFIELD");
        node.GetAttributeValue(canSpawn, L"CAN_SPAWN");
        bool flag = false;
        // Clearing comes before adding, so one node can drop the masks of its prefab and still
        // bring its own. Without it, the masks below are appended to the inherited ones.
        if (node.GetAttributeValue(flag, L"CLEAR_SAME_RANDOM_VALUE") && flag)
            sameRandomMasks.clear();
        flag = false;
        // All bits set: every channel belongs to the one group that shares a unit value.
        if (node.GetAttributeValue(flag, L"USE_SAME_RANDOM_VALUE") && flag)
            sameRandomMasks.push_back(0xFFFFFFFFu);
        // Each child adds one mask, so a particle can have several groups. SPEED and POSITION
        // together give 4 + 8 = 12.
        for (const Engine::XML::Node* mask : node.GetChildren(L"SAME_RANDOM_VALUE", false))
        {
            std::wstring names;
            mask->GetAttributeValue(names, L"PROPERTYS");
            sameRandomMasks.push_back(static_cast<uint32_t>(PartikelChannel::FlagsFromString(names)));
        }

        LoadChild(node, L"DRAW_OPTION", drawParams);
        LoadChild(node, L"SCALE_AT_LIFE_TIME", scaleAtLifeTime);
        LoadChild(node, L"COLOR_AT_LIFE_TIME", colorAtLifeTime);
        // Makes a new spline instead of loading into the present one, which may be shared with the
        // prefab.
        if (const Engine::XML::Node* path = node.GetChild(L"SPLINE_TO_FOLLOW", -1, false))
            splineToFollow = std::make_shared<Spline>(*path);
        // An unknown name is reported but stays in the list, and names from the prefab stay ahead
        // of it.
        ForEachAttributeValue(node, L"PARTIKEL_SPAWNS", [this, &node](const std::wstring& name) {
            spawnParamNames.push_back(name);
            if (manager && !manager->GetSpawnParams(name))
                manager->ReportUnknownName(kMethod, node, L"spawn parameters", name);
        });
    }

    // Works in two states. With nothing selected it shuffles the active entries and takes the
    // first that fits; with a selection it stays with that entry, call after call, until the entry
    // is retired. It reads spawnedCount but does not advance it.
    std::shared_ptr<PartikelSpawnParams> Partikel::PickSpawnParams(const float& lifeFraction)
    {
        const float f = lifeFraction;
        // Sums of counts in 64 bits: near the top of the 32-bit range they must not wrap.
        const auto reaches = [](uint64_t count, uint64_t limit) { return count >= limit; };

        if (currentSpawnParam == -1 && !activeSpawnParams.empty())
        {
            // Uses the C library's rand(), so ResetPartikelRandom does not bring the same order
            // back.
            ShuffleWithRand(activeSpawnParams);
            for (size_t i = 0; i < activeSpawnParams.size(); ++i)
            {
                // Its own reference, not one into the vector: the list may be replaced or
                // shortened below while the entry is still to be returned.
                const std::shared_ptr<PartikelSpawnParams> entry = activeSpawnParams[i];
                // Both ends of the window count: with startAt 0.2 and endAt 0.5 an entry still
                // fits at exactly 0.5. Entries that do not fit stay in the list, as their window
                // may open later.
                if (!(entry->startAt <= f && f <= entry->endAt && entry->spawnedCount < entry->maxCount))
                    continue;
                currentSpawnParam = static_cast<int32_t>(i);
                if (entry->cancelRest)
                {
                    // The other entries are gone for good, even those whose window has not opened
                    // yet. The selected one is now alone in the list, so its index becomes 0.
                    activeSpawnParams = {entry};
                    currentSpawnParam = 0;
                }
                // An entry that one more child would fill is retired at once but still returned
                // for this emission: maxCount 1 with nothing spawned gives 0 + 1 >= 1.
                if (reaches(uint64_t(entry->spawnedCount) + 1, entry->maxCount))
                {
                    activeSpawnParams.erase(activeSpawnParams.begin() + currentSpawnParam);
                    currentSpawnParam = -1;
                }
                return entry;
            }
            // The selection is still -1, so the next call shuffles and looks again.
            return nullptr;
        }
        // Reached with an empty list, or with an index that no longer fits it.
        if (currentSpawnParam < 0 || static_cast<size_t>(currentSpawnParam) >= activeSpawnParams.size())
            return nullptr;

        const std::shared_ptr<PartikelSpawnParams> entry = activeSpawnParams[static_cast<size_t>(currentSpawnParam)];
        // Retired now, but still used for this emission.
        if (reaches(uint64_t(entry->spawnedCount) + entry->spawnCount, entry->maxCount) || f >= entry->endAt)
        {
            // With maxCount 10 and spawnCount 3, an entry at 6 stays (9 < 10) and one at 7 is
            // retired (10 >= 10). The selection is cleared together with the removal, since the
            // index would otherwise point at the entry that moved up; the next call picks from the
            // rest.
            activeSpawnParams.erase(activeSpawnParams.begin() + currentSpawnParam);
            currentSpawnParam = -1;
        }
        return entry;
    }
}
