/*
 * Gives table objects their common ground: one shared random generator, a particle spawn area that
 * follows an object's shape, and a highlight colour for marked objects. The generator is made on
 * first use and lasts until it is reset. Each RenderObjekt starts with a spawn object of its own,
 * which FitPartikelSpawn refits to the shape or transform it is given.
 */
#include "game/solitaire/table/RenderObjekt.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/math/Randomizer.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "game/misc/particles/PartikelSpawnObject.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/StyleManager.h"

#include <cmath>

namespace Solitaire
{
    namespace
    {
        std::unique_ptr<Engine::MyMath::RandomizerKISS>& tableRandom()
        {
            static std::unique_ptr<Engine::MyMath::RandomizerKISS> generator;
            return generator;
        }
    }

    Engine::MyMath::RandomizerKISS& TableRandom()
    {
        std::unique_ptr<Engine::MyMath::RandomizerKISS>& generator = tableRandom();
        if (!generator)
            generator = std::make_unique<Engine::MyMath::RandomizerKISS>();
        return *generator;
    }

    // Destroys the generator, so a reference got earlier from TableRandom must not be used
    // afterwards; the next TableRandom call makes a new one.
    void ResetTableRandom()
    {
        tableRandom().reset();
    }

    void RenderObjekt::FitPartikelSpawn(const std::shared_ptr<Engine::Animation2D>& shape,
                                        const Engine::Transform2D& transform)
    {
        if (auto* quads = dynamic_cast<Misc::PartikelSpawnSpriteTrisQuads*>(particleSpawn.get()))
        {
            // Cleared first, so that old quads do not pile up and a null shape leaves the list
            // empty.
            quads->quads.clear();
            if (shape)
            {
                Engine::SpriteDrawParams params;
                params.color = Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
                shape->DrawInRect(quads->quads, transform, params, Engine::Animation2D::kCurrentStep);
            }
        }
        else if (auto* spline = dynamic_cast<Misc::PartikelSpawnSpline*>(particleSpawn.get()))
        {
            const Engine::MyMath::Matrix33 m = transform.GetMatrix();
            // Stored row by row: row 1, column 2 goes to index 5.
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    spline->transform[static_cast<size_t>(row * 3 + column)] = m(row, column);
        }
    }

    RenderObjekt::RenderObjekt() : particleSpawn(std::make_shared<Misc::PartikelSpawnSpriteTrisQuads>())
    {
    }

    RenderObjekt::RenderObjekt(const Engine::XML::Node& node)
        : Engine::NamedObject(node), particleSpawn(std::make_shared<Misc::PartikelSpawnSpriteTrisQuads>())
    {
    }

    // The copy gets a spawn object of its own; with a shared one, fitting one object would move
    // the particles of the other. A spline set on the source is not carried over.
    RenderObjekt::RenderObjekt(const RenderObjekt& other)
        : Engine::NamedObject(other), particleSpawn(std::make_shared<Misc::PartikelSpawnSpriteTrisQuads>())
    {
    }

    RenderObjekt::~RenderObjekt() = default;

    float RenderObjekt::GetDepth() const
    {
        // 2^126 - 2^102: the float just below 2^126.
        return std::nextafter(std::ldexp(1.0f, 126), 0.0f);
    }

    KartenObjekt::KartenObjekt(const int& id, std::shared_ptr<StyleManager> styleManager)
        : id(id), styleManager(std::move(styleManager)), randomValue(TableRandom().Next())
    {
    }

    KartenObjekt::~KartenObjekt() = default;

    void KartenObjekt::SetMark(const int& flags, const float& time)
    {
        mark = flags;
        markTime = time;
        markColour = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
        const std::shared_ptr<Kartenset> set = styleManager ? styleManager->GetActualKartenset() : nullptr;
        if (!set)
            return;
        // Flags are compared as a whole, so TIPP1 combined with another flag leaves the colour
        // fully transparent.
        if (flags == MarkFlags::TIPP1)
            markColour = set->tipColor1;
        else if (flags == MarkFlags::TIPP2)
            markColour = set->tipColor2;
    }
}
