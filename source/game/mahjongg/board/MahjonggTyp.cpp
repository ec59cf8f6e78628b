/*
 * Builds a tile type from its XML node and answers questions about its pictures and partners. The
 * constructor looks texture names up in the manager and keeps only weak pointers, so the textures'
 * lifetime stays with others and a picture can be gone when it is asked for. The getters index
 * those tables by kind after a range check, and SetActive passes a suspend mask to the faces that
 * still exist.
 */
#include "game/mahjongg/board/MahjonggTyp.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"

namespace Mahjongg
{
    namespace
    {
        // The same bit as StoryMahjonggGame::kKeptTextureSlot, which the game clears from the
        // active auto-suspend slots; the two must stay equal for active faces to be kept.
        constexpr uint32_t kActiveSlots = 0x40000000u;
        constexpr uint32_t kInactiveSlots = 1u;

        bool IsTileKind(const int& kind)
        {
            return kind >= SteinKind::NORMAL && kind <= SteinKind::LEER;
        }
    }

    MahjonggTyp::MahjonggTyp(const Engine::XML::Node& node, std::weak_ptr<Engine::TextureManager> textures,
                             const unsigned& index)
        : Engine::Object(node)
    {
        // The name must exist before it is put into matches below. An unnamed type at index 0 is
        // called "1".
        if (!HasComponent<Engine::Name>())
            AttachName(std::to_wstring(index + 1));
        if (const std::shared_ptr<Engine::TextureManager> manager = textures.lock())
        {
            // The general picture comes first so that the special ones can replace it: with only
            // TEXTUR_NORMAL and TEXTUR_BONUS, GOAL shows the normal face. A special name that is
            // not found still overwrites, leaving that kind empty.
            if (node.GetAttribute(L"TEXTUR_NORMAL"))
                faces[SteinKind::NORMAL] = faces[SteinKind::BONUS] = faces[SteinKind::GOAL] =
                    resolve(node, L"TEXTUR_NORMAL", manager);
            if (node.GetAttribute(L"TEXTUR_BONUS"))
                faces[SteinKind::BONUS] = resolve(node, L"TEXTUR_BONUS", manager);
            if (node.GetAttribute(L"TEXTUR_GOAL"))
                faces[SteinKind::GOAL] = resolve(node, L"TEXTUR_GOAL", manager);
            if (node.GetAttribute(L"TEXTUR_PRECAP_NORMAL"))
                caps[SteinKind::NORMAL] = caps[SteinKind::BONUS] = caps[SteinKind::GOAL] =
                    resolve(node, L"TEXTUR_PRECAP_NORMAL", manager);
            if (node.GetAttribute(L"TEXTUR_PRECAP_BONUS"))
                caps[SteinKind::BONUS] = resolve(node, L"TEXTUR_PRECAP_BONUS", manager);
            if (node.GetAttribute(L"TEXTUR_PRECAP_GOAL"))
                caps[SteinKind::GOAL] = resolve(node, L"TEXTUR_PRECAP_GOAL", manager);
        }
        matches.insert(GetName());
        if (const Engine::XML::Node* same = node.GetChild(L"SAME", -1, false))
            same->GetPropertyValues(matches);
    }

    std::weak_ptr<Engine::Texture2D> MahjonggTyp::resolve(const Engine::XML::Node& node, const wchar_t* key,
                                                          const std::shared_ptr<Engine::TextureManager>& textures)
    {
        std::wstring name;
        node.GetAttributeValue(name, key);
        std::weak_ptr<Engine::Texture2D> found = textures->GetTexture2D(name);
        // A name that fails under two attributes is listed twice.
        if (found.expired())
            missing.push_back(name);
        return found;
    }

    std::weak_ptr<Engine::Texture2D> MahjonggTyp::GetTexture(const int& kind) const
    {
        return IsTileKind(kind) ? faces[static_cast<size_t>(kind)] : std::weak_ptr<Engine::Texture2D>();
    }

    std::weak_ptr<Engine::Texture2D> MahjonggTyp::GetPrecapTexture(const int& kind) const
    {
        return IsTileKind(kind) ? caps[static_cast<size_t>(kind)] : std::weak_ptr<Engine::Texture2D>();
    }

    void MahjonggTyp::SetActive(const bool& active)
    {
        // A face shared by three kinds gets the same mask three times; empty or expired entries
        // are skipped.
        for (const std::weak_ptr<Engine::Texture2D>& face : faces)
            if (const std::shared_ptr<Engine::Texture2D> texture = face.lock())
                texture->AutoSuspendSlots(active ? kActiveSlots : kInactiveSlots);
    }
}
