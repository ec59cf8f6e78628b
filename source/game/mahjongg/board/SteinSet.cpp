/*
 * Reads a tile set from its XML node and then answers look-ups of types, matches and slice
 * textures. The order in the constructor matters: texture files are loaded first, so that
 * overlays, types and slices can find their textures by name. Names that lead nowhere are gathered
 * into warnings and do not stop the load. Types are shared between a list in file order and an
 * index by name. Textures are held weakly, so they can expire and are locked before use.
 */
#include "game/mahjongg/board/SteinSet.h"

#include "engine/engine/debug/Log.h"
#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"
#include "game/mahjongg/MahjonggLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Mahjongg
{
    namespace
    {
        constexpr uint32_t kSteinSetActiveSlots = 0x40000000u;
        constexpr uint32_t kSteinSetInactiveSlots = 1u;
        constexpr size_t kKinds = 4;

        // Two numbers of an attribute; false, out untouched, without the attribute.
        bool SteinSetReadPair(const Engine::XML::Node& node, const wchar_t* key, float out[2], bool noRepeat)
        {
            const Engine::XML::Attribute* attribute = node.GetAttribute(key);
            if (!attribute)
                return false;
            attribute->GetValueList(L' ').GetFloat2(out, noRepeat);
            return true;
        }

        // The names a and b become 'a', 'b'. The quotes make even an empty name visible and keep
        // the text non-empty, so the next name still gets its comma.
        std::wstring Joined(const std::vector<std::wstring>& names)
        {
            std::wstring text;
            for (const std::wstring& name : names)
                text += (text.empty() ? L"'" : L", '") + name + L"'";
            return text;
        }

        void SetSlots(const std::weak_ptr<Engine::Texture2D>& texture, const uint32_t& mask)
        {
            // A name that was not found left an empty pointer, which is passed over; otherwise the
            // lock keeps the texture alive during the call.
            if (const std::shared_ptr<Engine::Texture2D> held = texture.lock())
                held->AutoSuspendSlots(mask);
        }
    }

    SteinSet::SteinSet(const Engine::XML::Node& node, std::weak_ptr<Engine::TextureManager> textures,
                       const std::wstring& file)
        : Engine::NamedObject(node)
    {
        float pair[2] = {shift[0], shift[1]};
        if (SteinSetReadPair(node, L"SHIFT_IN_EBENE", pair, true))
            shift.set(pair[0], pair[1]);
        pair[0] = size[0];
        pair[1] = size[1];
        if (SteinSetReadPair(node, L"SIZE", pair, true))
            size.set(pair[0], pair[1]);
        // Comes after SHIFT_IN_EBENE and SIZE because it multiplies both, read or default: a size
        // of 80 by 100 with a SCALE of 0.5 0.5 becomes 40 by 50.
        if (SteinSetReadPair(node, L"SCALE", pair, false))
        {
            const cml::vector2f scaledSize(size[0] * pair[0], size[1] * pair[1]);
            const cml::vector2f scaledShift(shift[0] * pair[0], shift[1] * pair[1]);
            // Tested together before either is assigned, so size and shift are scaled both or not
            // at all. A size of 1e30 times 1e10 overflows a float to infinity and is refused.
            if (std::isfinite(scaledSize[0]) && std::isfinite(scaledSize[1]) && std::isfinite(scaledShift[0]) &&
                std::isfinite(scaledShift[1]))
            {
                size = scaledSize;
                shift = scaledShift;
            }
            else
            {
                ContentLine(Engine::LogLevel::WARN, file, node, L"SCALE takes the sizes out of range: not applied");
            }
        }

        // Held to the end of the constructor. Without a manager sizes, types and slices are still
        // read, but the overlays stay empty and neither they nor the slices are reported as
        // missing.
        const std::shared_ptr<Engine::TextureManager> manager = textures.lock();
        if (manager)
            for (const Engine::XML::Node* fileNode : node.GetChildren(L"TEXTURE_FILE", false))
            {
                // The XML reader reports a file it can not read; the set goes on with the textures there are.
                const Engine::File definitionFile(*fileNode);
                Engine::XML::Node definitions;
                if (definitions.Load(definitionFile))
                    manager->Load(definitions, nullptr, Engine::TextureManager::GetBaseLoadParams());
            }

        std::vector<std::wstring> missing;
        // An absent attribute is no error and leaves the member as it is; only a name the manager
        // can not resolve is reported.
        const auto overlay = [&](const wchar_t* key, std::weak_ptr<Engine::Texture2D>& out) {
            std::wstring name;
            if (!manager || !node.GetAttributeValue(name, key))
                return;
            out = manager->GetTexture2D(name);
            if (out.expired())
                missing.push_back(name);
        };
        overlay(L"TEXTUR_SHADOW", shadow);
        overlay(L"TEXTUR_MARK", mark);
        overlay(L"TEXTUR_HOVER", hover);
        overlay(L"TEXTUR_TIP", tip);
        overlay(L"TEXTUR_NEUTRAL", neutral);

        for (const Engine::XML::Node* typNode : node.GetChildren(L"TYP", false))
        {
            // The index is the place the type will take in types. A duplicate is dropped before
            // the push, so the next type gets the same index and the numbering has no gaps.
            auto typ = std::make_shared<MahjonggTyp>(*typNode, textures, static_cast<unsigned>(types.size()));
            // The first type of a name wins.
            if (!typesByName.emplace(typ->GetName(), typ).second)
                continue;
            types.push_back(typ);
            if (!typ->GetMissingTextures().empty())
                ContentLine(Engine::LogLevel::WARN, file, *typNode,
                            L"type '" + typ->GetName() + L"' names textures that do not exist: " +
                                Joined(typ->GetMissingTextures()));
        }

        // Adds to the same list as the overlays, so it must run before the list is tested and one
        // warning names them all.
        readSlices(node, manager, missing);
        if (!missing.empty())
            ContentLine(Engine::LogLevel::WARN, file, node,
                        L"tile set '" + GetName() + L"' names textures that do not exist: " + Joined(missing));
    }

    void SteinSet::readSlices(const Engine::XML::Node& node, const std::shared_ptr<Engine::TextureManager>& textures,
                              std::vector<std::wstring>& missing)
    {
        // An entry without a texture name is dropped. One whose texture is not found stays,
        // because its endAt still marks where the next stretch begins.
        const auto read = [&](const Engine::XML::Node& list, std::vector<DepthSlice>& out) {
            for (const Engine::XML::Node* entry : list.GetChildren(L"TIEFENTEXTUR", false))
            {
                std::wstring name;
                if (!entry->GetAttributeValue(name, L"TEXTUR_SLICE"))
                    continue;
                DepthSlice slice;
                entry->GetAttributeValue(slice.endAt, L"END_AT");
                if (textures)
                {
                    slice.texture = textures->GetTexture2D(name);
                    if (slice.texture.expired())
                        missing.push_back(name);
                }
                out.push_back(slice);
            }
        };
        for (size_t kind = 0; kind < kKinds; ++kind)
        {
            std::vector<DepthSlice>& normal = slices[kind][0];
            std::vector<DepthSlice>& reversed = slices[kind][1];
            if (const Engine::XML::Node* list = node.GetChild(L"TEXTUREN_" + std::to_wstring(kind), -1, false))
            {
                normal.clear();
                read(*list, normal);
                // The copy serves a kind without its own TEXTUREN_REV_ list; such a list replaces
                // it below, so the normal list has to be read first.
                reversed = normal;
            }
            if (const Engine::XML::Node* list = node.GetChild(L"TEXTUREN_REV_" + std::to_wstring(kind), -1, false))
            {
                reversed.clear();
                read(*list, reversed);
            }
            for (std::vector<DepthSlice>* sorted : {&normal, &reversed})
            {
                // The starts below and the first-match search of GetSliceTexture both need this
                // order. Entries with the same endAt keep their order in the file.
                std::stable_sort(sorted->begin(), sorted->end(),
                                 [](const DepthSlice& a, const DepthSlice& b) { return a.endAt < b.endAt; });
                // Each stretch begins where the one before it ends: endAt 0.2, 0.6 and 1 give the
                // starts 0, 0.2 and 0.6.
                float start = 0.0f;
                for (DepthSlice& slice : *sorted)
                {
                    slice.start = start;
                    start = slice.endAt;
                }
            }
        }
    }

    SteinSet::TypPtr SteinSet::GetTyp(const std::wstring& name) const
    {
        const auto found = typesByName.find(name);
        return found == typesByName.end() ? nullptr : found->second;
    }

    SteinSet::TypPtr SteinSet::GetTypAt(const size_t& index) const
    {
        return index < types.size() ? types[index] : nullptr;
    }

    void SteinSet::GetMatchingTypes(std::vector<TypPtr>& out, const TypPtr& type, const bool& evenOnly) const
    {
        out.clear();
        if (!type)
            return;
        for (const std::wstring& name : type->GetMatchSet())
            if (TypPtr found = GetTyp(name))
                out.push_back(std::move(found));
        // A type that matches only itself is listed twice, so that a pair can be taken from the
        // list. This must come before the even test, which would otherwise empty it.
        if (out.size() == 1 && out.front() == type)
            out.push_back(type);
        // Three matches become two, and a single match of another type leaves nothing.
        if (evenOnly && out.size() % 2 == 1)
            out.pop_back();
    }

    SteinSet::TypPtr SteinSet::GetRandomMatchingTyp(const TypPtr& type) const
    {
        if (!type)
            return nullptr;
        // Shuffles a copy, so the type's own order stays. Each step swaps the last open place with
        // a random one up to and including itself.
        std::vector<std::wstring> names = type->GetMatchNames();
        for (size_t i = names.size(); i > 1; --i)
            std::swap(names[i - 1], names[static_cast<size_t>(std::rand()) % i]);
        // The set may lack some of the names, so they are tried in turn; null comes back only when
        // it has none of them.
        for (const std::wstring& name : names)
            if (TypPtr found = GetTyp(name))
                return found;
        return nullptr;
    }

    const std::vector<DepthSlice>& SteinSet::GetSlices(const int& kind, const bool& reversed) const
    {
        // The result is a reference, so the empty list must outlive the call.
        static const std::vector<DepthSlice> kNone;
        if (kind < 0 || static_cast<size_t>(kind) >= kKinds)
            return kNone;
        return slices[static_cast<size_t>(kind)][reversed ? 1 : 0];
    }

    std::weak_ptr<Engine::Texture2D> SteinSet::GetSliceTexture(const int& kind, const bool& reversed,
                                                               const float& t) const
    {
        const size_t direction = reversed ? 1 : 0;
        // The list is sorted, so the first end at or above t belongs to the stretch holding t:
        // with ends 0.2, 0.6 and 1, t = 0.5 finds the second.
        for (const DepthSlice& slice : GetSlices(kind, reversed))
            if (slice.endAt >= t)
                return slice.texture;
        // A kind whose list is empty or ends below t borrows from kind 0 in the same direction. If
        // that ends too early as well, its first texture serves, and without any entry the result
        // is empty.
        const std::vector<DepthSlice>& fallback = slices[0][direction];
        if (kind != 0)
            for (const DepthSlice& slice : fallback)
                if (slice.endAt >= t)
                    return slice.texture;
        return fallback.empty() ? std::weak_ptr<Engine::Texture2D>() : fallback.front().texture;
    }

    void SteinSet::SetActive(const bool& active)
    {
        const uint32_t mask = active ? kSteinSetActiveSlots : kSteinSetInactiveSlots;
        // A texture used by several slices gets the same mask more than once.
        for (const auto& kind : slices)
            for (const auto& list : kind)
                for (const DepthSlice& slice : list)
                    SetSlots(slice.texture, mask);
        SetSlots(shadow, mask);
        SetSlots(mark, mask);
        SetSlots(hover, mask);
        SetSlots(tip, mask);
        for (const TypPtr& typ : types)
            typ->SetActive(active);
    }
}
