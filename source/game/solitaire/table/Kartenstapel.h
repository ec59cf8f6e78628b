#pragma once

#include "game/solitaire/table/RenderObjekt.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Solitaire
{
    class Karte;

    // One pile on the table, as far as its cards read it: its name, its place in the drawing
    // order, its shading colour and the laying out of its cards.
    class Kartenstapel : public KartenObjekt
    {
    public:
        Kartenstapel(const int& id, std::shared_ptr<StyleManager> styleManager);
        ~Kartenstapel() override;

        // Lays all cards of the pile out again, leaving out the excluded ones.
        virtual void Anordnen(const float& speed, const std::vector<std::shared_ptr<Karte>>& excluded,
                              const float& delay);

        void QueueRender(const DrawParams& params, RenderQueue& queue) override;
        void Render(const DrawParams& params, std::vector<Engine::SpriteQuad>& quads) override;
        Engine::Transform2D GetShape() override;
        void GetTooltip(std::wstring& text, const bool& a, const bool& b, bool& c) override;
        void SaveState(Engine::XML::Node& node) override;
        void LoadState(const Engine::XML::Node& node) override;

        // RENDER_INDEX: the depth base of the cards on the pile.
        int renderIndex = 0;
        // ABSCHATTUNG: which of the style's two shading colours the face-up cards take.
        uint16_t abschattung = 0;
    };
}
