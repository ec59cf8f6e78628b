#pragma once

#include "engine/engine/core/Object.h"
#include "game/mahjongg/MahjonggEnums.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine
{
    class Texture2D;
    class TextureManager;
}

namespace Mahjongg
{
    // One tile type of a tile set: its face and cap pictures for the kinds NORMAL, BONUS and GOAL
    // and the names of the types it pairs with (its own among them). Two tiles match only when
    // each type names the other, so a one-sided SAME pairs nothing.
    class MahjonggTyp : public Engine::Object
    {
    public:
        // index: how many types the set holds already; an unnamed type is called index + 1.
        MahjonggTyp(const Engine::XML::Node& node, std::weak_ptr<Engine::TextureManager> textures,
                    const unsigned& index);

        bool IsMatching(const std::wstring& name) const { return matches.count(name) != 0; }
        // Empty for LEER, a kind outside the table, or a name the texture manager lacked.
        std::weak_ptr<Engine::Texture2D> GetTexture(const int& kind) const;
        std::weak_ptr<Engine::Texture2D> GetPrecapTexture(const int& kind) const;
        // In name order.
        std::vector<std::wstring> GetMatchNames() const { return {matches.begin(), matches.end()}; }
        const std::set<std::wstring>& GetMatchSet() const { return matches; }

        // The faces of an active type stay loaded; an inactive type's may be suspended. The caps
        // keep their mask.
        void SetActive(const bool& active);

        // The texture names of the node that the texture manager did not know, in reading order.
        const std::vector<std::wstring>& GetMissingTextures() const { return missing; }

    private:
        std::weak_ptr<Engine::Texture2D> resolve(const Engine::XML::Node& node, const wchar_t* key,
                                                 const std::shared_ptr<Engine::TextureManager>& textures);

        std::array<std::weak_ptr<Engine::Texture2D>, 4> faces;
        std::array<std::weak_ptr<Engine::Texture2D>, 4> caps;
        std::set<std::wstring> matches;
        std::vector<std::wstring> missing;
    };
}
