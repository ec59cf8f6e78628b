#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/render/sprite/Transform2D.h"
#include "game/solitaire/table/SolitaireTableEnums.h"
#include "game/solitaire/table/UndoObjekt.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class Animation2D;
    struct SpriteQuad;
    namespace MyMath
    {
        class RandomizerKISS;
    }
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    class PartikelSpawnObject;
}

namespace Solitaire
{
    struct DrawParams;
    struct RenderQueue;
    class StyleManager;

    // The generator of the table objects' random values and of the shake's corners: created on
    // first use and never seeded.
    Engine::MyMath::RandomizerKISS& TableRandom();
    // Back to the unseeded state, for runs that must repeat.
    void ResetTableRandom();

    // Anything drawn on the table: queued with a depth, drawn into the frame's quads, with a
    // shape and an area that the table's particles spawn from.
    class RenderObjekt : public Engine::NamedObject
    {
    public:
        RenderObjekt();
        explicit RenderObjekt(const Engine::XML::Node& node);
        // A new id and a spawn shape of its own.
        RenderObjekt(const RenderObjekt& other);
        RenderObjekt& operator=(const RenderObjekt&) = delete;
        ~RenderObjekt() override;

        virtual void QueueRender(const DrawParams& params, RenderQueue& queue) = 0;
        virtual void Render(const DrawParams& params, std::vector<Engine::SpriteQuad>& quads) = 0;
        virtual Engine::Transform2D GetShape() = 0;
        virtual std::shared_ptr<Misc::PartikelSpawnObject> GetPartikelSpawn() const { return particleSpawn; }
        // Deeper than anything an object computes for itself: the largest float below 2^126.
        virtual float GetDepth() const;

    protected:
        // Fits the particle spawn shape to a drawn transform: a quad shape takes the picture's
        // quads (none without a picture), a path shape the transform.
        void FitPartikelSpawn(const std::shared_ptr<Engine::Animation2D>& shape, const Engine::Transform2D& transform);

        std::shared_ptr<Misc::PartikelSpawnObject> particleSpawn;
    };

    // What cards and piles share: an undo history, a highlight mark, a tooltip, a play state in
    // save files, and the style manager that gives the current look.
    class KartenObjekt : public RenderObjekt,
                         public UndoObjekt,
                         public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        KartenObjekt(const int& id, std::shared_ptr<StyleManager> styleManager);
        ~KartenObjekt() override;

        virtual void GetTooltip(std::wstring& text, const bool& a, const bool& b, bool& c) = 0;
        virtual bool IsTooltipDirty() const { return tooltipDirty; }
        virtual void SaveState(Engine::XML::Node& node) = 0;
        virtual void LoadState(const Engine::XML::Node& node) = 0;
        virtual int GetMark() const { return mark; }
        // Only the hint marks exactly (not a combination holding them) take a highlight colour.
        virtual void SetMark(const int& flags, const float& time);
        virtual bool IsEnabled() const { return enabled; }
        virtual int GetId() const { return id; }

        const Engine::ColorRGBA& GetMarkColour() const { return markColour; }
        uint32_t GetRandomValue() const { return randomValue; }
        const std::shared_ptr<StyleManager>& GetStyleManager() const { return styleManager; }

        std::wstring userName;

    protected:
        bool tooltipDirty = true;
        int mark = MarkFlags::NONE;
        // -10 or below: the mark stays until it is set again.
        float markTime = -11.0f;
        Engine::ColorRGBA markColour{0.0f, 0.0f, 0.0f, 0.0f};
        bool enabled = true;
        int id;
        std::shared_ptr<StyleManager> styleManager;
        // Unsigned, so that it indexes a list of variants by its remainder.
        uint32_t randomValue;
    };
}
