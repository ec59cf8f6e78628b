#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/math/Vector.h"
#include "game/mahjongg/board/MahjonggTyp.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class Texture2D;
    class TextureManager;
}

namespace Mahjongg
{
    // One picture of a tile's side, for the part of the side parameter from start to endAt.
    struct DepthSlice
    {
        float start = 0.0f;
        float endAt = 1.0f;
        std::weak_ptr<Engine::Texture2D> texture;
    };

    // A tile set: the size of a tile's picture and the step between board positions, the
    // overlays, the side pictures of each kind and the tile types with their pairing rules. The
    // textures belong to the texture manager; the set only refers to them.
    class SteinSet : public Engine::NamedObject
    {
    public:
        using TypPtr = std::shared_ptr<MahjonggTyp>;

        // file names the set's file in the lines about what it could not use.
        SteinSet(const Engine::XML::Node& node, std::weak_ptr<Engine::TextureManager> textures,
                 const std::wstring& file = {});

        TypPtr GetTyp(const std::wstring& name) const;
        TypPtr GetTypAt(const size_t& index) const;
        // The types named in the type's match set that this set has, in name order; a type that
        // pairs only with itself comes twice, and evenOnly drops the last of an odd count.
        void GetMatchingTypes(std::vector<TypPtr>& out, const TypPtr& type, const bool& evenOnly) const;
        // A type the given one pairs with, chosen with the C library's rand; empty when none.
        TypPtr GetRandomMatchingTyp(const TypPtr& type) const;
        // The side picture for parameter t of a kind's list (its reversed list for covered
        // tiles), with the fallbacks to the lists of kind 0.
        std::weak_ptr<Engine::Texture2D> GetSliceTexture(const int& kind, const bool& reversed, const float& t) const;
        // Empty for a kind outside the table.
        const std::vector<DepthSlice>& GetSlices(const int& kind, const bool& reversed) const;

        const cml::vector2f& GetSize() const { return size; }
        const cml::vector2f& GetShift() const { return shift; }
        std::weak_ptr<Engine::Texture2D> GetShadowTexture() const { return shadow; }
        std::weak_ptr<Engine::Texture2D> GetMarkTexture() const { return mark; }
        std::weak_ptr<Engine::Texture2D> GetHoverTexture() const { return hover; }
        std::weak_ptr<Engine::Texture2D> GetTipTexture() const { return tip; }
        std::weak_ptr<Engine::Texture2D> GetNeutralTexture() const { return neutral; }
        const std::vector<TypPtr>& GetTypes() const { return types; }
        const std::map<std::wstring, TypPtr>& GetTypesByName() const { return typesByName; }

        // The textures of the active set stay loaded; an inactive set's may be suspended. The
        // neutral face and the caps keep their masks.
        void SetActive(const bool& active);

    private:
        void readSlices(const Engine::XML::Node& node, const std::shared_ptr<Engine::TextureManager>& textures,
                        std::vector<std::wstring>& missing);

        // [kind][0 normal, 1 reversed]
        std::array<std::array<std::vector<DepthSlice>, 2>, 4> slices;
        std::weak_ptr<Engine::Texture2D> shadow;
        std::weak_ptr<Engine::Texture2D> mark;
        std::weak_ptr<Engine::Texture2D> hover;
        std::weak_ptr<Engine::Texture2D> tip;
        std::weak_ptr<Engine::Texture2D> neutral;
        cml::vector2f size{53.0f, 74.0f};
        cml::vector2f shift{36.0f, 59.0f};
        std::map<std::wstring, TypPtr> typesByName;
        std::vector<TypPtr> types;
    };
}
