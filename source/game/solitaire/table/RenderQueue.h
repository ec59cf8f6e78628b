#pragma once

#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Engine
{
    class ISprite;
}

namespace Solitaire
{
    class Anordnung;
    class Camera;
    class Karte;
    class Kartenstapel;
    class RenderObjekt;

    // A tree of tests on piles, cards and layouts that tints what matches. A card's or layout's
    // own test is combined with the test of its pile, and every node with its children.
    struct ColorCondition
    {
        std::shared_ptr<Kartenstapel> pile;
        std::shared_ptr<Karte> card;
        // Read by the layouts' tint, which tests a layout like a card, with the pile that owns it.
        std::shared_ptr<Anordnung> layout;
        bool noPile = false;
        bool noCard = false;
        bool noLayout = false;
        std::vector<std::shared_ptr<ColorCondition>> children;
        // Own test and owner's test by AND, else OR.
        bool andWithOwner = false;
        // Own result and children's by AND, else OR.
        bool andChildren = false;
        bool invert = false;
        Engine::ColorRGBA colorTrue{1.0f, 1.0f, 1.0f, 1.0f};
        Engine::ColorRGBA colorFalse{1.0f, 1.0f, 1.0f, 1.0f};

        bool Matches(const std::shared_ptr<Kartenstapel>& target) const;
        bool Matches(const std::shared_ptr<Karte>& target) const;
        bool Matches(const std::shared_ptr<Anordnung>& target) const;
        Engine::ColorRGBA GetColor(const std::shared_ptr<Kartenstapel>& target) const;
        Engine::ColorRGBA GetColor(const std::shared_ptr<Karte>& target) const;
        Engine::ColorRGBA GetColor(const std::shared_ptr<Anordnung>& target) const;

    private:
        // Children and inversion on top of the node's own result.
        template <typename T>
        bool finish(bool own, const T& target) const;
    };

    // What one queue or draw pass works with: the view, the kinds of object taking part, the
    // sprite drawer and the tints.
    struct DrawParams
    {
        explicit DrawParams(std::shared_ptr<Camera> camera) : camera(std::move(camera)) {}

        // White without a condition.
        Engine::ColorRGBA GetColor(const std::shared_ptr<Kartenstapel>& pile) const;
        Engine::ColorRGBA GetColor(const std::shared_ptr<Karte>& card) const;
        Engine::ColorRGBA GetColor(const std::shared_ptr<Anordnung>& layout) const;

        std::shared_ptr<Camera> camera;
        // 8 admits the layouts; 1, 2 and 4 are read by the card manager's pass.
        int drawFlags = -1;
        Engine::ISprite* sprite = nullptr;
        std::shared_ptr<ColorCondition> pileColor;
        std::shared_ptr<ColorCondition> cardColor;
        std::shared_ptr<ColorCondition> layoutColor;
        // Draws one line of the layout guides in screen units, its colour running from the first
        // to the second; without it the guides draw nothing.
        std::function<void(const cml::vector2f& from, const cml::vector2f& to, const float& width,
                           const Engine::ColorRGBA& fromColour, const Engine::ColorRGBA& toColour)>
            lineDrawer;
    };

    // One object queued with its depth; keeps the object alive until the queue is cleared.
    struct RenderEntry
    {
        RenderEntry(std::shared_ptr<RenderObjekt> object, const float& depth) : object(std::move(object)), depth(depth)
        {
        }

        std::shared_ptr<RenderObjekt> object;
        float depth;
    };

    // Entries in queue order, owned, and the time stamp of the pass that the objects read.
    struct RenderQueue
    {
        RenderQueue() = default;
        RenderQueue(const RenderQueue&) = delete;
        RenderQueue& operator=(const RenderQueue&) = delete;
        ~RenderQueue();

        std::vector<RenderEntry*> entries;
        uint32_t stamp = 0;
    };

    // Frees every entry and the storage; the stamp stays.
    void ClearRenderQueue(RenderQueue& queue);
    // Stable by ascending depth: equal depths keep their queued order.
    void SortRenderQueue(std::vector<RenderEntry*>::iterator first, std::vector<RenderEntry*>::iterator last);

    // A hit test at a point: a 1 x 1 area whose top-left corner is the point, tested by its centre.
    struct HitTestParams
    {
        HitTestParams(const cml::vector2f& point, std::shared_ptr<Camera> camera);

        std::shared_ptr<Camera> camera;
        Engine::RECTANGLE<float> area;
        bool byCentre = true;
    };
}
