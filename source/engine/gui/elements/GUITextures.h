#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/math/Quad.h"
#include "engine/gui/elements/GUIInherit.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/SpriteVertex.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine
{
    class Animation2D;
    class IGUIElementOwner;

    namespace AnimatedMesh2D
    {
        class AnimatedMesh;
        class AnimatedAnimations;
    }

    // One picture set of a window state: a sprite animation and/or a rule-driven mesh with their
    // draw parameters and the part of the window they fill. Layer 1 holds a second picture only
    // while a blend cross-fades from one set to another.
    class GUITextures : public NamedObject
    {
    public:
        // What the window built to draw a layer, and what it built it for.
        struct DrawCache
        {
            std::vector<SpriteQuad> quads;
            std::vector<SpriteTriangle> triangles;
            // The quads and triangles of a mesh, kept apart so the window can redraw them alone.
            std::vector<SpriteTriangle> meshTriangles;
            ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
            static constexpr uint32_t kNoFrame = 0xFFFFFFFFu;
            uint32_t frame = kNoFrame;
            bool dirty = true;
        };

        // The caches of both layers, made when first written: only a window's current state is
        // drawn, while its goals and its blend's start state carry sets that never are. A cache
        // not made reads as a fresh one, dirty.
        class DrawCaches
        {
        public:
            DrawCaches() = default;
            DrawCaches(const DrawCaches& other);
            DrawCaches& operator=(const DrawCaches& other);
            DrawCaches(DrawCaches&&) noexcept = default;
            DrawCaches& operator=(DrawCaches&&) noexcept = default;

            DrawCache& operator[](const size_t& layer) { return made()[layer]; }
            const DrawCache& operator[](const size_t& layer) const { return caches ? (*caches)[layer] : Fresh(); }
            DrawCache* begin() { return made().data(); }
            DrawCache* end() { return made().data() + 2; }
            // Raises both dirty flags without making the caches.
            void MarkDirty();
            bool IsMade() const { return caches != nullptr; }

        private:
            std::array<DrawCache, 2>& made();
            static const DrawCache& Fresh();

            std::unique_ptr<std::array<DrawCache, 2>> caches;
        };

        GUITextures();
        // Every animation, mesh and rule set becomes a private copy; a copied rule set is bound
        // to (and so started on) the copied mesh of its layer.
        GUITextures(const GUITextures& other);
        // Shares the animations, meshes and rule sets of other.
        GUITextures& operator=(const GUITextures& other);
        ~GUITextures() override;

        GUITextures* Clone() const override { return new GUITextures(*this); }

        // Layer 0's values; a goal resolves them through its inheritance rules, depth counting history steps.
        virtual const QUAD<float>& GetDrawQuad(const uint8_t& depth) const;
        virtual const SpriteDrawParams& GetOptions(const uint8_t& depth) const;
        virtual const std::shared_ptr<Animation2D>& GetAnimation(const uint8_t& depth) const;
        virtual const uint32_t& GetSubdivide(const uint8_t& depth) const;
        virtual const std::shared_ptr<AnimatedMesh2D::AnimatedMesh>& GetAnimesh(const uint8_t& depth) const;
        virtual const std::shared_ptr<AnimatedMesh2D::AnimatedAnimations>& GetAnimatedAnimesh(
            const uint8_t& depth) const;

        // Puts the animation into both layers.
        void SetAnimation(const std::shared_ptr<Animation2D>& value);

        // The cross-fade from from towards to at t; the objects are shared, not copied.
        void Blend(const GUITextures& from, const GUITextures& to, const float& t);

        // True when the layer's draw cache must be rebuilt.
        bool IsChanged(const uint8_t& layer) const;
        // True when the layer shows motion, so the window must be drawn again.
        bool IsAnimating(const uint8_t& layer) const;

        std::array<SpriteDrawParams, 2> options;
        std::array<std::shared_ptr<Animation2D>, 2> animation;
        std::array<float, 2> layerAlpha{1.0f, 0.0f};
        std::array<uint32_t, 2> subdivide{0u, 0u};
        bool secondLayerActive = false;
        std::array<QUAD<float>, 2> drawQuad;
        std::array<std::shared_ptr<AnimatedMesh2D::AnimatedMesh>, 2> animesh;
        std::array<std::shared_ptr<AnimatedMesh2D::AnimatedAnimations>, 2> animatedAnimesh;
        DrawCaches drawCache;
    };

    // A picture set read from XML as a named goal of a window, whose values may come from the
    // window's current NORMAL set, its history or its other texture goals.
    class GUITexturesGoal : public GUITextures
    {
    public:
        // Each level of subdivision quadruples a quad's triangles: deeper ones are read as this.
        static constexpr uint32_t kMaxSubdivide = 6;

        enum Value
        {
            OPTIONS,
            ANIMATION,
            SUBDIVIDE,
            DRAW_QUAD,
            ANIMESH,
            ANIMATED_ANIMESH,
            VALUE_COUNT
        };

        // A goal without an owner takes its animations and meshes from the engine's managers.
        GUITexturesGoal(const XML::Node& node, IGUIElementOwner* owner);
        // The draw quad is always the copy's own.
        GUITexturesGoal(const GUITexturesGoal& other);
        GUITexturesGoal* Clone() const override { return new GUITexturesGoal(*this); }

        void Load(const XML::Node& node) override;

        const QUAD<float>& GetDrawQuad(const uint8_t& depth) const override;
        const SpriteDrawParams& GetOptions(const uint8_t& depth) const override;
        const std::shared_ptr<Animation2D>& GetAnimation(const uint8_t& depth) const override;
        const uint32_t& GetSubdivide(const uint8_t& depth) const override;
        const std::shared_ptr<AnimatedMesh2D::AnimatedMesh>& GetAnimesh(const uint8_t& depth) const override;
        const std::shared_ptr<AnimatedMesh2D::AnimatedAnimations>& GetAnimatedAnimesh(
            const uint8_t& depth) const override;

        GUIInheritSpec& GetSpec(const Value& value) { return specs[value]; }
        const GUIInheritSpec& GetSpec(const Value& value) const { return specs[value]; }
        IGUIElementOwner* GetOwner() const { return owner; }
        void SetOwner(IGUIElementOwner* window) { owner = window; }

    private:
        template <typename T>
        const T& resolve(const Value& value, const uint8_t& depth, const T& own,
                         const T& (GUITextures::*getter)(const uint8_t&) const) const;

        IGUIElementOwner* owner;
        std::array<GUIInheritSpec, VALUE_COUNT> specs;
    };
}
