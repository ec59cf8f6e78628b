#include "game/solitaire/table/Kartenstapel.h"

namespace Solitaire
{
    Kartenstapel::Kartenstapel(const int& id, std::shared_ptr<StyleManager> styleManager)
        : KartenObjekt(id, std::move(styleManager))
    {
    }

    Kartenstapel::~Kartenstapel() = default;

    // The pile's layouts, drawing, tooltip and play state build on these.
    void Kartenstapel::Anordnen(const float&, const std::vector<std::shared_ptr<Karte>>&, const float&)
    {
    }
    void Kartenstapel::QueueRender(const DrawParams&, RenderQueue&)
    {
    }
    void Kartenstapel::Render(const DrawParams&, std::vector<Engine::SpriteQuad>&)
    {
    }
    Engine::Transform2D Kartenstapel::GetShape()
    {
        return Engine::Transform2D();
    }
    void Kartenstapel::GetTooltip(std::wstring& text, const bool&, const bool&, bool&)
    {
        text.clear();
        tooltipDirty = false;
    }
    void Kartenstapel::SaveState(Engine::XML::Node&)
    {
    }
    void Kartenstapel::LoadState(const Engine::XML::Node&)
    {
    }
}
