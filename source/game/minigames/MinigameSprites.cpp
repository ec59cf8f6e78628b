/*
 * Reads float, colour and id settings from XML nodes and does the geometry for pictures built from
 * textured quads. HitQuads tests a point against each quad's area and, when asked, hands it to
 * Opaque, which follows the point through the texture coordinates to a texel. WindowDrawKey is the
 * one part with state: it holds a window's last seen place and colour, so a caller can tell
 * whether its quads need rebuilding. ShowPlaced passes a game's progress on to its counters.
 */
#include "game/minigames/MinigameSprites.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/texture/Texture2D.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/MinigameLog.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace Minigames
{
    void ReadFiniteAttribute(const Engine::XML::Node& node, float& value, const wchar_t* key)
    {
        // Reads into a copy, so a missing attribute, a NaN or an infinity leaves the caller's
        // value as it was.
        float read = value;
        if (!node.GetAttributeValue(read, key))
            return;
        if (std::isfinite(read))
            value = read;
        else
            MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Minigames::ReadFiniteAttribute",
                                L" ", key, L" is not a finite number and keeps ", value, Engine::XML::Location(node));
    }

    void ReadColours(const Engine::XML::Node& node, Engine::ColorRGBA& start, Engine::ColorRGBA& end,
                     Engine::ColorRGBA& win)
    {
        std::wstring text;
        if (node.GetAttributeValue(text, L"START_COLOR"))
        {
            start.FromString(text);
            end = win = start;
        }
        // The order of the keys matters, as each one overwrites what an earlier one spread. With
        // START_COLOR and WIN_COLOR alone, end stays equal to start and win gets its own colour.
        if (node.GetAttributeValue(text, L"END_COLOR"))
        {
            end.FromString(text);
            win = end;
        }
        if (node.GetAttributeValue(text, L"WIN_COLOR"))
            win.FromString(text);
    }

    std::vector<uint32_t> ReadIds(const Engine::XML::Node& node, const wchar_t* child)
    {
        std::vector<uint32_t> ids;
        const Engine::XML::Node* list = node.FindChild(child);
        if (!list)
            return ids;
        std::vector<std::wstring> texts;
        list->GetPropertyValues(texts);
        for (const std::wstring& text : texts)
        {
            wchar_t* end = nullptr;
            const unsigned long value = std::wcstoul(text.c_str(), &end, 10);
            // Parsing stops at the first character that is no digit: "12a" gives 12, while "abc"
            // leaves end at the start of the text and adds nothing.
            if (end != text.c_str())
                ids.push_back(static_cast<uint32_t>(value));
        }
        return ids;
    }

    Engine::RECTANGLE<float> QuadBounds(const std::vector<Engine::SpriteQuad>& quads)
    {
        if (quads.empty())
            return {0.0f, 0.0f, 0.0f, 0.0f};
        const cml::vector2f& first = quads[0].vertices[0].position;
        // Starts from a real corner instead of 0, which would pull the bounds to the origin: quads
        // from x 100 to 200 give left 100.
        Engine::RECTANGLE<float> bounds{first[0], first[1], first[0], first[1]};
        for (const Engine::SpriteQuad& quad : quads)
            for (const Engine::SpriteVertex& vertex : quad.vertices)
            {
                bounds.left = std::min(bounds.left, vertex.position[0]);
                bounds.right = std::max(bounds.right, vertex.position[0]);
                bounds.top = std::min(bounds.top, vertex.position[1]);
                bounds.bottom = std::max(bounds.bottom, vertex.position[1]);
            }
        return bounds;
    }

    bool WindowDrawKey::Changed(Engine::GUIWindow& window)
    {
        Engine::ColorRGBA now;
        window.GetDrawState().GetColor(now, static_cast<Engine::GUIColorFlags::Enumeration>(99));
        const Engine::QUAD<float>& place = window.GetQuad();
        const Engine::QUAD<float>& drawn = window.GetDrawState().quad;
        // A window under a deforming grid counts as changed on each call, even with equal quads
        // and colour.
        const bool same = known && place == quad && drawn == drawQuad && now == colour && !window.GetFFDWindow();
        // Stored on every call, so the answer is relative to the last call: a second caller in the
        // same frame would be told nothing changed.
        quad = place;
        drawQuad = drawn;
        colour = now;
        known = true;
        return !same;
    }

    Engine::ISprite* SpriteOf(Engine::GUIWindow& window)
    {
        Engine::GUISystem* system = window.GetGUISystem();
        return system ? system->GetSprite() : nullptr;
    }

    namespace
    {
        bool Opaque(const Engine::SpriteQuad& quad, const Engine::QUAD<float>& area, const cml::vector2f& point)
        {
            const cml::vector2f uv = area.GetUV(point);
            // Written as a negated range test so that a NaN coordinate fails too.
            if (!(uv[0] >= 0.0f && uv[0] < 1.0f && uv[1] >= 0.0f && uv[1] < 1.0f) || !quad.texture)
                return false;
            // Same corner order as the area in HitQuads, so one uv means the same spot in both
            // quads.
            const Engine::QUAD<float> texels(quad.vertices[0].texCoord, quad.vertices[1].texCoord,
                                             quad.vertices[3].texCoord, quad.vertices[2].texCoord);
            const cml::vector2f at = texels.GetPoint(uv);
            const Engine::RECTANGLE<int> storage = quad.texture->GetStorageRect();
            // Scales the 0 to 1 coordinate into the texture's storage: left 64, right 128 and 0.5
            // give texel 96.
            const float x = static_cast<float>(storage.left) + static_cast<float>(storage.right - storage.left) * at[0];
            const float y = static_cast<float>(storage.top) + static_cast<float>(storage.bottom - storage.top) * at[1];
            // Keeps the casts below within the range of int32_t; NaN fails here as well.
            if (!(x >= 0.0f && y >= 0.0f && x < 2147483648.0f && y < 2147483648.0f))
                return false;
            Engine::ColorRGBA texel;
            return quad.texture->GetTexel(texel, static_cast<int32_t>(static_cast<uint32_t>(x)),
                                          static_cast<int32_t>(static_cast<uint32_t>(y))) &&
                   texel.a != 0.0f;
        }
    }

    bool HitQuads(const std::vector<Engine::SpriteQuad>& quads, const cml::vector2f& point, const bool& pixelExact)
    {
        return std::any_of(quads.begin(), quads.end(), [&point, pixelExact](const Engine::SpriteQuad& quad) {
            const Engine::QUAD<float> area(quad.vertices[0].position, quad.vertices[1].position,
                                           quad.vertices[3].position, quad.vertices[2].position);
            // The cheap area test comes first, so a texel is read just for quads under the point.
            return area.Contains(point) && (!pixelExact || Opaque(quad, area, point));
        });
    }

    void ShowPlaced(Minigame& minigame, const std::vector<std::wstring>& done, const std::vector<std::wstring>& todo,
                    const size_t& placed, const size_t& total)
    {
        for (const std::wstring& name : done)
            for (const std::shared_ptr<UserCounter>& counter : minigame.GetUserCounters(name))
                counter->SetValue(static_cast<float>(placed));
        for (const std::wstring& name : todo)
            for (const std::shared_ptr<UserCounter>& counter : minigame.GetUserCounters(name))
                counter->SetValue(static_cast<float>(total - placed));
    }
}
