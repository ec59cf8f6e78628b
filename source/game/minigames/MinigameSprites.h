#pragma once

#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/LinearInterpolation.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "engine/render/sprite/SpriteVertex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine
{
    class GUIWindow;
    class ISprite;
    namespace XML
    {
        class Node;
    }
}

namespace Minigames
{
    class Minigame;

    // What the kinds that draw their own pictures (jigsaw pieces, discs) share: reading, moving
    // and hitting their quads.

    // A float attribute; one that is not a finite number keeps the value with a WAR line.
    void ReadFiniteAttribute(const Engine::XML::Node& node, float& value, const wchar_t* key);
    // START_COLOR sets all three, END_COLOR the end and win colours, WIN_COLOR the win colour.
    void ReadColours(const Engine::XML::Node& node, Engine::ColorRGBA& start, Engine::ColorRGBA& end,
                     Engine::ColorRGBA& win);
    // The numbers of the child's text values (WAIT_FOR); texts that are no number are skipped.
    std::vector<uint32_t> ReadIds(const Engine::XML::Node& node, const wchar_t* child);

    // The bounding rectangle of the quads' corners; all 0 without quads.
    Engine::RECTANGLE<float> QuadBounds(const std::vector<Engine::SpriteQuad>& quads);
    // The sprite drawer of the window's GUI system, if any.
    Engine::ISprite* SpriteOf(Engine::GUIWindow& window);
    // Whether the screen point lies in a quad, and with pixelExact on a texel that is not clear.
    bool HitQuads(const std::vector<Engine::SpriteQuad>& quads, const cml::vector2f& point, const bool& pixelExact);

    // The counters named in done and todo given placed and total - placed.
    void ShowPlaced(Minigame& minigame, const std::vector<std::wstring>& done, const std::vector<std::wstring>& todo,
                    const size_t& placed, const size_t& total);

    // What a window's own pictures depend on besides themselves: its place on the screen and its
    // colour. Pictures keep their quads while it stays; under a deforming grid it never stays.
    class WindowDrawKey
    {
    public:
        // Whether the window changed since the last call; true on the first.
        bool Changed(Engine::GUIWindow& window);
        void Forget() { known = false; }

    private:
        Engine::QUAD<float> quad;
        Engine::QUAD<float> drawQuad;
        Engine::ColorRGBA colour{1.0f, 1.0f, 1.0f, 1.0f};
        bool known = false;
    };

    // From where the value stands to goal at speed (per second); 0 jumps there.
    template <typename T>
    void InterpolateTo(Engine::LinearInterpolation<T, float>& value, const T& goal, const float& speed)
    {
        value.Set(value.GetValue(), goal, value.GetValue(), true);
        value.t = 0.0f;
        if (speed == 0.0f)
        {
            value.SetPosition(1.0f);
            value.running = false;
            return;
        }
        value.speed = speed;
        value.running = true;
    }
}
