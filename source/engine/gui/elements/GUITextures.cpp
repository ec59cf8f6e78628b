/*
 * Keeps the picture sets of GUI windows in two layers, each with a cache of the geometry built
 * from it. A plain set answers its getters from layer 0; a goal is filled from XML and passes the
 * same getters through inheritance rules, which may lead to another set of its owner. Blend reads
 * two sets through those virtual getters and stores them as the layers of a cross-fade. Blend and
 * SetAnimation mark the caches dirty, and IsChanged relies on that flag, so code that writes the
 * public fields directly has to call MarkDirty itself.
 */
#include "engine/gui/elements/GUITextures.h"

#include "engine/anim/mesh/AnimatedAnimations.h"
#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/anim/mesh/AnimatedMeshInstance.h"
#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/Environment.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIInheritResolve.h"

#include <string>
#include <utility>

namespace Engine
{
    namespace
    {
        // In window-relative units, so a set that loads no draw quad fills its window at whatever
        // size.
        const QUAD<float> kWholeWindow(RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f));

        // Neutral values: white and a scale of 1 leave a picture as it is.
        SpriteDrawParams defaultOptions()
        {
            SpriteDrawParams params;
            params.number = cml::vector2f(1.0f, 1.0f);
            params.color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
            params.userScale = cml::vector2f(1.0f, 1.0f);
            params.subdivide = cml::vector2u(1u, 1u);
            return params;
        }

        // The lookups ResolveInherited is given as a template argument. Each reads the NORMAL set
        // or a texture goal, so the same resolving code can serve other kinds of element with
        // other lookups.
        struct TexturesSources
        {
            static const GUITextures& Current(const IGUIElementOwner& window)
            {
                return window.GetTextures(GUITextureState::NORMAL);
            }
            static const GUITextures& InHistory(const IGUIElementOwner& window, const int32_t& offset)
            {
                return window.GetTexturesInHistory(offset, GUITextureState::NORMAL);
            }
            // Null when the owner has no goal of that name; the other two lookups return
            // references and have no such case.
            static const GUITextures* Named(const IGUIElementOwner& window, const std::wstring& name)
            {
                return window.FindTextureGoal(name);
            }
        };

        // The owner's answer is final: a null manager from it does not fall back to the engine's,
        // so callers check the result.
        AnimationManager* animations(const IGUIElementOwner* owner)
        {
            if (owner)
                return owner->GetAnimationManager();
            return MyEngine::GetInstance()->GetAnimationManager();
        }

        AnimatedMesh2D::AnimatedMeshManager* meshes(const IGUIElementOwner* owner)
        {
            if (owner)
                return owner->GetAnimatedMeshManager();
            return MyEngine::GetInstance()->GetAnimatedMeshManager();
        }

        // The variable alone decides: a missing one counts as false.
        bool tesselation()
        {
            bool value = false;
            MyEngine::GetInstance()->GetEnvironment()->GetBool(L"TESSELATION", value);
            return value;
        }
    }

    // Caches that were never made stay unmade in the copy, so cloning a goal allocates none.
    GUITextures::DrawCaches::DrawCaches(const DrawCaches& other)
        : caches(other.caches ? std::make_unique<std::array<DrawCache, 2>>(*other.caches) : nullptr)
    {
    }

    GUITextures::DrawCaches& GUITextures::DrawCaches::operator=(const DrawCaches& other)
    {
        if (this == &other)
            return *this;
        // Assigning element by element into the array already held lets its vectors reuse their
        // storage.
        if (other.caches)
            made() = *other.caches;
        else if (caches)
            // Into the vectors already held: their storage serves the next rebuild.
            (*caches)[0] = (*caches)[1] = Fresh();
        return *this;
    }

    // The non-const operator[], begin and end come through here, so even a read through a
    // non-const set allocates both caches. Const access does not.
    std::array<GUITextures::DrawCache, 2>& GUITextures::DrawCaches::made()
    {
        if (!caches)
            caches = std::make_unique<std::array<DrawCache, 2>>();
        return *caches;
    }

    const GUITextures::DrawCache& GUITextures::DrawCaches::Fresh()
    {
        static const DrawCache fresh;
        return fresh;
    }

    // Only the flags change: the old geometry and frame number stay until the next rebuild. Unmade
    // caches already read as dirty and need nothing.
    void GUITextures::DrawCaches::MarkDirty()
    {
        if (caches)
            (*caches)[0].dirty = (*caches)[1].dirty = true;
    }

    GUITextures::GUITextures() : options{defaultOptions(), defaultOptions()}, drawQuad{kWholeWindow, kWholeWindow}
    {
    }

    // The draw cache is copied as it stands, so a clean cache stays clean in the copy.
    GUITextures::GUITextures(const GUITextures& other)
        : NamedObject(other), options(other.options), layerAlpha(other.layerAlpha), subdivide(other.subdivide),
          secondLayerActive(other.secondLayerActive), drawQuad(other.drawQuad), drawCache(other.drawCache)
    {
        // Each layer is cloned by itself: an animation that both layers share, as after
        // SetAnimation, becomes two separate objects in the copy.
        for (size_t layer = 0; layer < 2; ++layer)
        {
            if (other.animation[layer])
                animation[layer].reset(other.animation[layer]->Clone());
            if (other.animesh[layer])
                animesh[layer] = std::make_shared<AnimatedMesh2D::AnimatedMesh>(*other.animesh[layer]);
            if (other.animatedAnimesh[layer])
                animatedAnimesh[layer].reset(other.animatedAnimesh[layer]->Clone());
            // Has to follow both copies, since it ties the new rule set to the new mesh and not to
            // the one other still uses.
            if (animesh[layer] && animatedAnimesh[layer])
                animatedAnimesh[layer]->SetMesh(animesh[layer]);
        }
    }

    // Copies the pointers, where the copy constructor clones: afterwards a change of an
    // animation's position through one set shows in the other too.
    GUITextures& GUITextures::operator=(const GUITextures& other)
    {
        if (this == &other)
            return *this;
        NamedObject::operator=(other);
        options = other.options;
        animation = other.animation;
        layerAlpha = other.layerAlpha;
        subdivide = other.subdivide;
        secondLayerActive = other.secondLayerActive;
        drawQuad = other.drawQuad;
        animesh = other.animesh;
        animatedAnimesh = other.animatedAnimesh;
        drawCache = other.drawCache;
        return *this;
    }

    GUITextures::~GUITextures() = default;

    // A plain set has no inheritance rules, so depth is ignored here and in the getters below.
    // During a cross-fade layer 0 is the start picture, so a set read in mid-fade answers with
    // that one alone.
    const QUAD<float>& GUITextures::GetDrawQuad(const uint8_t&) const
    {
        return drawQuad[0];
    }
    const SpriteDrawParams& GUITextures::GetOptions(const uint8_t&) const
    {
        return options[0];
    }
    const std::shared_ptr<Animation2D>& GUITextures::GetAnimation(const uint8_t&) const
    {
        return animation[0];
    }
    const uint32_t& GUITextures::GetSubdivide(const uint8_t&) const
    {
        return subdivide[0];
    }
    const std::shared_ptr<AnimatedMesh2D::AnimatedMesh>& GUITextures::GetAnimesh(const uint8_t&) const
    {
        return animesh[0];
    }
    const std::shared_ptr<AnimatedMesh2D::AnimatedAnimations>& GUITextures::GetAnimatedAnimesh(const uint8_t&) const
    {
        return animatedAnimesh[0];
    }

    void GUITextures::SetAnimation(const std::shared_ptr<Animation2D>& value)
    {
        animation = {value, value};
        // The cache records only a step number, and a new animation may stand at the same step as
        // the old one, so comparing frames would not notice the change.
        drawCache.MarkDirty();
    }

    void GUITextures::Blend(const GUITextures& from, const GUITextures& to, const float& t)
    {
        // Both ends are read before anything is written: either may be this set, as when a window
        // blends its current state towards a goal that names no picture of its own.
        struct Layer
        {
            std::shared_ptr<Animation2D> animation;
            SpriteDrawParams options;
            uint32_t subdivide;
            QUAD<float> drawQuad;
            std::shared_ptr<AnimatedMesh2D::AnimatedMesh> animesh;
            std::shared_ptr<AnimatedMesh2D::AnimatedAnimations> animatedAnimesh;
        };
        // Depth 0 starts the resolving afresh, so a goal delivers its inherited values here. The
        // getters return references; storing them in a Layer copies the values and keeps the
        // shared objects alive while the layers are overwritten.
        const auto read = [](const GUITextures& source) -> Layer {
            return {source.GetAnimation(0), source.GetOptions(0), source.GetSubdivide(0),
                    source.GetDrawQuad(0),  source.GetAnimesh(0), source.GetAnimatedAnimesh(0)};
        };
        const Layer ends[2] = {read(from), read(to)};
        // A reference: setting the name an object already holds copies nothing.
        const std::wstring& name = t > 0.5f ? to.GetName() : from.GetName();
        // Writes one layer whole, so no value of an earlier blend survives in it.
        const auto take = [this](const size_t& layer, const Layer& source) {
            animation[layer] = source.animation;
            options[layer] = source.options;
            subdivide[layer] = source.subdivide;
            drawQuad[layer] = source.drawQuad;
            animesh[layer] = source.animesh;
            animatedAnimesh[layer] = source.animatedAnimesh;
        };
        // Only the exact ends drop to a single layer. Layer 1 is not cleared then: it keeps its
        // last objects until a later blend replaces them.
        if (t == 0.0f || t == 1.0f)
        {
            secondLayerActive = false;
            take(0, ends[t == 0.0f ? 0 : 1]);
            layerAlpha[0] = 1.0f;
        }
        else
        {
            take(0, ends[0]);
            take(1, ends[1]);
            // The draw quads may differ: one picture shown in a moving place needs no cross-fade.
            const bool samePicture = animation[0] == animation[1] && subdivide[0] == subdivide[1] &&
                                     options[0] == options[1] && animatedAnimesh[0] == animatedAnimesh[1] &&
                                     animesh[0] == animesh[1];
            // Pointers are compared, not contents: two clones of one named animation count as
            // different pictures and are cross-faded.
            if (samePicture)
            {
                layerAlpha[0] = 1.0f;
                secondLayerActive = false;
            }
            else
            {
                // The two alphas add up to 1: t = 0.25 gives 0.75 and 0.25. Nothing clamps t, so
                // it must lie within 0 to 1.
                layerAlpha[0] = 1.0f - t;
                layerAlpha[1] = t;
                secondLayerActive = true;
            }
        }
        // New options, draw quads and alphas leave no trace that IsChanged could compare, so each
        // call asks for a rebuild.
        drawCache.MarkDirty();
        SetName(name);
    }

    // Does not look at secondLayerActive, so for layer 1 the answer may concern a picture left
    // over from an earlier blend.
    bool GUITextures::IsChanged(const uint8_t& layer) const
    {
        if (layer > 1)
            return false;
        // The method is const, so this takes the const operator[] and allocates nothing; an unmade
        // cache returns true at the next test.
        const DrawCache& cache = drawCache[layer];
        if (cache.dirty)
            return true;
        // Steps are compared, not positions: a position that moves on within one step keeps the
        // cached geometry.
        if (animation[layer] && cache.frame != animation[layer]->GetShownStep(animation[layer]->position))
            return true;
        // A mesh moves its bones every update, so its geometry is never known to be the same.
        return bool(animesh[layer]);
    }

    // Narrower than IsChanged: the dirty flag does not count, and a mesh counts only while one of
    // its instances plays. A mesh at rest is thus changed but not animating.
    bool GUITextures::IsAnimating(const uint8_t& layer) const
    {
        if (layer > 1)
            return false;
        if (animation[layer] && drawCache[layer].frame != animation[layer]->GetShownStep(animation[layer]->position))
            return true;
        if (animesh[layer])
            for (const auto& instance : animesh[layer]->GetInstances())
                if (instance && instance->playing)
                    return true;
        return false;
    }

    // The owner must be set before Load runs, because Load picks the managers through it. Called
    // from a constructor, Load is this class's version even when a derived object is being built.
    GUITexturesGoal::GUITexturesGoal(const XML::Node& node, IGUIElementOwner* owner) : owner(owner)
    {
        Load(node);
    }

    GUITexturesGoal::GUITexturesGoal(const GUITexturesGoal& other)
        : GUITextures(other), owner(other.owner), specs(other.specs)
    {
        // The base copy took the stored quad, not the one the source would resolve, and the fresh
        // spec drops the source's rule for it.
        specs[DRAW_QUAD] = GUIInheritSpec();
    }

    // The order sets the precedence: DEFAULT_INHERT first, then each value written in the node
    // becomes the goal's own, and the *_INHERT elements come last and override both.
    void GUITexturesGoal::Load(const XML::Node& node)
    {
        Object::Load(node);
        // Stored goals rely on the draw quad staying the goal's own whatever DEFAULT_INHERT says.
        if (const XML::Node* defaults = node.FindChild(L"DEFAULT_INHERT"))
            for (const Value value : {OPTIONS, ANIMATION, SUBDIVIDE, ANIMESH, ANIMATED_ANIMESH})
                specs[value].Load(*defaults);

        // Changes only the mode; whatever else DEFAULT_INHERT put into the spec stays.
        const auto own = [this](const Value& value) { specs[value].mode = GUIInheritMode::ORG; };
        std::wstring name;
        if (node.GetAttributeValue(name, L"ANIMATION"))
        {
            AnimationManager* manager = animations(owner);
            animation[0] = manager ? manager->CloneAnimation2D(name) : nullptr;
            // Marked as own even when there was no manager: the goal then has no animation instead
            // of an inherited one. The mesh and its rule set below work alike.
            own(ANIMATION);
        }
        if (node.GetAttributeValue(name, L"ANIMESH"))
        {
            AnimatedMesh2D::AnimatedMeshManager* manager = meshes(owner);
            animesh[0] = manager ? manager->CloneAnimatedMesh(name) : nullptr;
            own(ANIMESH);
        }
        if (node.GetAttributeValue(name, L"ANIMATED_ANIMESH"))
        {
            AnimatedMesh2D::AnimatedMeshManager* manager = meshes(owner);
            animatedAnimesh[0] = manager ? manager->CloneAnimatedAnimations(name) : nullptr;
            own(ANIMATED_ANIMESH);
            // Works because ANIMESH is read first. A rule set whose goal has no mesh of its own is
            // not bound here.
            if (animesh[0] && animatedAnimesh[0])
                animatedAnimesh[0]->SetMesh(animesh[0]);
        }
        if (const XML::Node* element = node.FindChild(L"OPTIONS"))
        {
            options[0].Load(*element);
            // The options are inherited or owned as a whole, so one OPTIONS element takes all of
            // them out of inheritance.
            own(OPTIONS);
        }
        // A level of 9 is logged and becomes 6, which already means 4^6 = 4096 times the triangles
        // of a quad. Levels up to 6 pass unchanged and unlogged.
        const auto capped = [&node](uint32_t& level, const wchar_t* key) {
            if (level <= kMaxSubdivide)
                return;
            // Created at the first level that is too deep and kept until the program ends.
            static const UnitLog* const log = new UnitLog(L"GUI", L"Logs\\GUI.log");
            std::wstring goal;
            node.GetAttributeValue(goal, L"NAME");
            log->Write(LogLevel::WARN, LogThreshold::L0, L"Engine::GUITexturesGoal::Load", L" ", key, L" ", level,
                       L" of goal \"", goal, L"\" read as ", kMaxSubdivide, XML::Location(node));
            level = kMaxSubdivide;
        };
        if (node.GetAttributeValue(subdivide[0], L"SUBDIVIDE"))
        {
            capped(subdivide[0], L"SUBDIVIDE");
            own(SUBDIVIDE);
        }
        uint32_t withoutTesselation = 0;
        if (node.GetAttributeValue(withoutTesselation, L"SUBDIVIDE_WO_TESSELATION"))
        {
            capped(withoutTesselation, L"SUBDIVIDE_WO_TESSELATION");
            // With SUBDIVIDE 1 and this attribute 4, the goal gets 1 when TESSELATION is on and 4
            // when it is off. The variable is read at load time, so a later change has no effect
            // on a goal already loaded.
            if (!tesselation())
                subdivide[0] = withoutTesselation;
            // Own in both cases: with TESSELATION on and no SUBDIVIDE given, the level already
            // stored is used, 0 in a new goal.
            own(SUBDIVIDE);
        }
        // Both keys fill the same quad in the same way; when a node has both, DRAW_QUAD_REL is
        // loaded last.
        for (const wchar_t* key : {L"DRAW_QUAD", L"DRAW_QUAD_REL"})
            if (const XML::Node* quad = node.FindChild(key))
            {
                drawQuad[0].Load(*quad);
                own(DRAW_QUAD);
            }

        // The mesh and its rule set have no entry, so in XML they get an inheritance rule from
        // DEFAULT_INHERT alone.
        static const std::pair<const wchar_t*, Value> inheritElements[] = {
            {L"OPTIONS_INHERT", OPTIONS},     {L"ANIMATION_INHERT", ANIMATION},     {L"SUBDIVIDE_INHERT", SUBDIVIDE},
            {L"DRAW_QUAD_INHERT", DRAW_QUAD}, {L"DRAW_QUAD_REL_INHERT", DRAW_QUAD},
        };
        for (const auto& [key, value] : inheritElements)
            if (const XML::Node* element = node.FindChild(key))
                specs[value].Load(*element);
    }

    // The getter points to a virtual member, so calling it on another goal applies that goal's own
    // rules in turn. The result is a reference that may lead into another set: copy it before that
    // set can change or go away.
    template <typename T>
    const T& GUITexturesGoal::resolve(const Value& value, const uint8_t& depth, const T& own,
                                      const T& (GUITextures::*getter)(const uint8_t&) const) const
    {
        return ResolveInherited<TexturesSources>(owner, specs[value], depth, own, *this, getter);
    }

    // This getter and those below pass layer 0 as the goal's own value, because Load fills no
    // other layer. Value and getter must name the same property, or the rule of one would be
    // applied to another.
    const QUAD<float>& GUITexturesGoal::GetDrawQuad(const uint8_t& depth) const
    {
        return resolve(DRAW_QUAD, depth, drawQuad[0], &GUITextures::GetDrawQuad);
    }
    const SpriteDrawParams& GUITexturesGoal::GetOptions(const uint8_t& depth) const
    {
        return resolve(OPTIONS, depth, options[0], &GUITextures::GetOptions);
    }
    const std::shared_ptr<Animation2D>& GUITexturesGoal::GetAnimation(const uint8_t& depth) const
    {
        return resolve(ANIMATION, depth, animation[0], &GUITextures::GetAnimation);
    }
    const uint32_t& GUITexturesGoal::GetSubdivide(const uint8_t& depth) const
    {
        return resolve(SUBDIVIDE, depth, subdivide[0], &GUITextures::GetSubdivide);
    }
    const std::shared_ptr<AnimatedMesh2D::AnimatedMesh>& GUITexturesGoal::GetAnimesh(const uint8_t& depth) const
    {
        return resolve(ANIMESH, depth, animesh[0], &GUITextures::GetAnimesh);
    }
    const std::shared_ptr<AnimatedMesh2D::AnimatedAnimations>& GUITexturesGoal::GetAnimatedAnimesh(
        const uint8_t& depth) const
    {
        return resolve(ANIMATED_ANIMESH, depth, animatedAnimesh[0], &GUITextures::GetAnimatedAnimesh);
    }
}
