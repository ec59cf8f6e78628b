#pragma once

#include "engine/engine/math/Interpol.h"
#include "engine/engine/math/Vector.h"
#include "engine/render/sprite/SpriteVertex.h"

#include <array>
#include <memory>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    // A shape children start on: points along a curve, or on the visible pixels of a sprite.
    class PartikelSpawnObject
    {
    public:
        PartikelSpawnObject() = default;
        PartikelSpawnObject(const PartikelSpawnObject&) = default;
        PartikelSpawnObject& operator=(const PartikelSpawnObject&) = delete;
        virtual ~PartikelSpawnObject() = default;

        // The start point of child index of count (count < 1: a random one) and its direction
        // outward; false when the shape gives none.
        virtual bool GetSpawnPoint(cml::vector2f& point, cml::vector2f& direction, const int& index,
                                   const int& count) = 0;
        virtual PartikelSpawnObject* Clone() const = 0;

        // TYPE "SPLINE": a curve read from the node; anything else an empty sprite shape.
        static std::shared_ptr<PartikelSpawnObject> Create(const Engine::XML::Node& node);
    };

    // Points along a curve, moved by a 3x3 transform: x' = m0 x + m3 y + m6, y' = m1 x + m4 y + m7.
    class PartikelSpawnSpline : public PartikelSpawnObject
    {
    public:
        using Spline = Engine::Interpol<2, float>;

        PartikelSpawnSpline() = default;
        explicit PartikelSpawnSpline(const Engine::XML::Node& node);
        // The copy follows a curve of its own.
        PartikelSpawnSpline(const PartikelSpawnSpline& other);

        bool GetSpawnPoint(cml::vector2f& point, cml::vector2f& direction, const int& index, const int& count) override;
        PartikelSpawnSpline* Clone() const override { return new PartikelSpawnSpline(*this); }

        std::shared_ptr<Spline> spline;
        std::array<float, 9> transform{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    };

    // Points on the opaque texels of a list of sprite quads, which the owner of the shape fills.
    class PartikelSpawnSpriteTrisQuads : public PartikelSpawnObject
    {
    public:
        PartikelSpawnSpriteTrisQuads() = default;
        PartikelSpawnSpriteTrisQuads(const PartikelSpawnSpriteTrisQuads&) = default;

        bool GetSpawnPoint(cml::vector2f& point, cml::vector2f& direction, const int& index, const int& count) override;
        PartikelSpawnSpriteTrisQuads* Clone() const override { return new PartikelSpawnSpriteTrisQuads(*this); }

        std::vector<Engine::SpriteQuad> quads;
    };
}
