/*
 * Files card sets, styles and game styles from an XML tree, tracks a current entry of each kind
 * and announces changes through signals. Load reads the plain settings first, then files the
 * entries, and only then applies the names of the current ones, because a lookup by name finds
 * only what has been filed. Card sets are reached through families: a family is chosen first, and
 * a name is then searched inside it. The current card size is computed from the set's small and
 * large sizes, scaleParam and globalScale when a set becomes current and when the scale is set.
 */
#include "game/solitaire/table/StyleManager.h"

#include "engine/render/display/DisplayParams.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/TableFileValues.h"

#include <algorithm>

namespace Solitaire
{
    StyleManager::StyleManager() = default;

    StyleManager::~StyleManager()
    {
        // Everything goes before the signals, which disconnect their slots as they go.
        families.clear();
        actualFamily.reset();
        actualKartenset.reset();
        styles.clear();
        actualStyle.reset();
        gameStyles.clear();
        actualGameStyle.reset();
        cacheClear.reset();
        renderToTexture.Clear();
    }

    void StyleManager::Load(const Engine::XML::Node& root)
    {
        // An attribute that is missing leaves its member untouched, so the initial values in the
        // class serve as the defaults.
        TableFile::ReadFloat(root, L"STYLE_PARAM", styleParam);
        TableFile::ReadFloat(root, L"SCALE_PARAM", scaleParam);
        TableFile::ReadBool(root, L"USE_CACHING", useCaching);
        TableFile::ReadUnsigned(root, L"CACHING_AFTER", cachingAfter);
        TableFile::ReadEnum<Engine::DisplayFormat>(root, L"CACHING_DISPLAY_FORMAT", cacheFormat);
        TableFile::ReadEnum<Engine::DisplayFormat>(root, L"CACHING_DEPTH_STENCIL_FORMAT", cacheDepthStencilFormat);
        if (const Engine::XML::Node* clear = root.FindChild(L"CACHING_CLEAR"))
            cacheClear = std::make_shared<Engine::RTClearParams>(*clear);
        if (const Engine::XML::Node* description = root.FindChild(L"CACHING_RENDER2TEXTURE"))
            renderToTexture = *description;

        for (const Engine::XML::Node* entry : root.GetChildren(L"KARTENSET", false))
        {
            std::wstring file;
            // Without a FILE attribute the entry is skipped altogether, unlike a named file that
            // fails to load.
            if (!TableFile::ReadText(*entry, L"FILE", file))
                continue;
            Engine::XML::Node setRoot;
            if (!setRoot.Load(file))
            {
                // The loader has named the fault; the set still takes part, with every default.
                setRoot = Engine::XML::Node();
                ValueWarning(*entry, L"FILE", file, L"did not load, the card set has every default");
            }
            AddKartenset(std::make_shared<Kartenset>(setRoot));
        }

        for (const Engine::XML::Node* entry : root.GetChildren(L"STYLE", false))
            AddStyle(std::make_shared<Style>(*entry));
        // The first style filed becomes the current one, so a null pointer here means that there
        // is none at all.
        if (!actualStyle)
            AddStyle(std::make_shared<Style>(std::wstring(L"DEFAULT")));
        for (const Engine::XML::Node* entry : root.GetChildren(L"GAMESTYLE", false))
            AddGameStyle(std::make_shared<GameStyle>(*entry));
        if (!actualGameStyle)
            AddGameStyle(std::make_shared<GameStyle>(std::wstring(L"DEFAULT")));

        std::wstring name;
        // An unknown name changes nothing, and the first style filed stays current.
        if (TableFile::ReadText(root, L"ACTUAL_STYLE", name))
            SetActualStyleByName(name);
        if (TableFile::ReadText(root, L"ACTUAL_GAMESTYLE", name))
            SetActualGameStyleByName(name);
        int32_t background = 0;
        // Only the low byte is kept: 256 becomes 0 and -1 becomes 255.
        if (TableFile::ReadInt(root, L"CARDS_BG", background))
            cardsBackgroundSwitch = background & 0xFF;
        if (TableFile::ReadInt(root, L"CARDS_BG_NR", background))
            cardsBackgroundNumber = background & 0xFF;
        if (TableFile::ReadText(root, L"ACTUAL_CARDSET_SET", name))
            SetActualKartenSetSet(name);
        // The map is sorted, so the fallback is the family with the smallest name, not the first
        // one in the file.
        if (!actualFamily && !families.empty())
            SetActualKartenSetSet(families.begin()->first);
        // Needs the family chosen above, because the name is searched only among that family's
        // entries.
        if (TableFile::ReadText(root, L"ACTUAL_CARDSET", name))
            SetActualKartensetByName(name);
        if (!actualKartenset && actualFamily && !actualFamily->entries.empty())
            SetActualKartenset(actualFamily->entries.front().set);

        // The setter takes a reference, so a local copy keeps its parameter from aliasing the
        // member it writes.
        const float style = styleParam;
        SetStyleParam(style);
        const float scale = scaleParam;
        // The set chosen above already has its size for this scale, so this is announced only if
        // the size comes out different now.
        SetScaleParam(scale);
    }

    void StyleManager::AddKartenset(std::shared_ptr<Kartenset> set)
    {
        if (!set)
            return;
        // A set without a family would be unreachable, so it goes into DEFAULT under its own name.
        if (set->families.empty())
            set->families.emplace_back(L"DEFAULT", set->GetName());
        // The families share one set object, so its current size is the same in all of them. Equal
        // names are not filtered out here.
        for (const auto& [family, name] : set->families)
            getOrCreateKartenSetSet(family)->entries.push_back({set, name});
    }

    void StyleManager::AddStyle(std::shared_ptr<Style> style)
    {
        if (!style)
            return;
        // Filed before it is made current, so that a slot of StyleChanged already finds it in the
        // list.
        styles.push_back(style);
        if (!actualStyle)
            SetActualStyle(std::move(style));
    }

    void StyleManager::AddGameStyle(std::shared_ptr<GameStyle> gameStyle)
    {
        if (!gameStyle)
            return;
        // Runs backwards so that erasing shifts only entries already checked. The test comes
        // before the decrement, which keeps the unsigned index from wrapping: with two entries, at
        // takes the values 1 and 0.
        for (size_t at = gameStyles.size(); at-- > 0;)
            if (gameStyles[at]->GetName() == gameStyle->GetName())
            {
                // Clearing the current pointer lets the replacement take over below, with its
                // signal.
                if (gameStyles[at] == actualGameStyle)
                    actualGameStyle.reset();
                gameStyles.erase(gameStyles.begin() + static_cast<std::ptrdiff_t>(at));
            }
        gameStyles.push_back(gameStyle);
        if (!actualGameStyle)
            SetActualGameStyle(std::move(gameStyle));
    }

    void StyleManager::SetActualStyle(std::shared_ptr<Style> style)
    {
        if (!style)
            return;
        // The style need not be in the list, and setting the same one again is announced again.
        actualStyle = style;
        StyleChanged.emit(std::move(style));
    }

    void StyleManager::SetActualStyleByName(const std::wstring& name)
    {
        const auto found = std::find_if(styles.begin(), styles.end(),
                                        [&](const std::shared_ptr<Style>& style) { return style->GetName() == name; });
        // With several styles of the same name, the first one filed is taken.
        if (found != styles.end())
            SetActualStyle(*found);
    }

    void StyleManager::SetActualGameStyle(std::shared_ptr<GameStyle> gameStyle)
    {
        if (!gameStyle)
            return;
        actualGameStyle = gameStyle;
        GameStyleChanged.emit(std::move(gameStyle));
    }

    void StyleManager::SetActualGameStyleByName(const std::wstring& name)
    {
        const auto found =
            std::find_if(gameStyles.begin(), gameStyles.end(),
                         [&](const std::shared_ptr<GameStyle>& gameStyle) { return gameStyle->GetName() == name; });
        if (found != gameStyles.end())
            SetActualGameStyle(*found);
    }

    void StyleManager::SetActualKartenSetSet(const std::wstring& family)
    {
        std::shared_ptr<KartenSetSet> found = FindKartenSetSet(family);
        if (!found)
            return;
        actualFamily = std::move(found);
        // If the new family has no such name, the old card set stays current although the family
        // has changed. Without a current set only the family is switched.
        if (actualKartenset)
        {
            // SetActualKartenset overwrites rememberedName while the name is still being compared.
            // If the entry is called "Blue" and its set "Deck7", a reference to the member would
            // make the rest of the loop search for "Deck7".
            const std::wstring remembered = rememberedName;
            SetActualKartensetByName(remembered);
        }
    }

    void StyleManager::SetActualKartensetByName(const std::wstring& name)
    {
        if (!actualFamily)
            return;
        // Copied: a slot may file further card sets into the family.
        const std::vector<KartenSetSet::Entry> entries = actualFamily->entries;
        for (const KartenSetSet::Entry& entry : entries)
            if (entry.name == name)
            {
                SetActualKartenset(entry.set);
                // Must follow the call, which stores the set's own name. The name within the
                // family is the one to search for when the family changes; slots called meanwhile
                // still see the set's own name.
                rememberedName = name;
            }
    }

    void StyleManager::SetActualKartenset(std::shared_ptr<Kartenset> set)
    {
        if (!set)
            return;
        actualKartenset = set;
        // The size is computed before the signal, so slots read the final one.
        applySize(*set);
        rememberedName = set->GetName();
        KartensetChanged.emit(std::move(set));
    }

    void StyleManager::SetStyleParam(const float& param)
    {
        styleParam = param;
        // Without a current style the value is only stored.
        if (!actualStyle)
            return;
        actualStyle->ApplyStyleParam(param);
        StyleChanged.emit(actualStyle);
    }

    void StyleManager::SetScaleParam(const float& param)
    {
        scaleParam = param;
        if (!actualKartenset)
            return;
        // Comparing the sizes rather than the parameter also catches a changed globalScale when
        // the parameter stays the same.
        const cml::vector2f before = actualKartenset->currentSize;
        applySize(*actualKartenset);
        if (actualKartenset->currentSize[0] != before[0] || actualKartenset->currentSize[1] != before[1])
            KartensetChanged.emit(actualKartenset);
    }

    std::shared_ptr<KartenSetSet> StyleManager::FindKartenSetSet(const std::wstring& name) const
    {
        const auto found = families.find(name);
        return found == families.end() ? nullptr : found->second;
    }

    std::shared_ptr<KartenSetSet> StyleManager::getOrCreateKartenSetSet(const std::wstring& name)
    {
        // For a new name the map inserts a null pointer, and the reference lets it be filled in
        // place.
        std::shared_ptr<KartenSetSet>& family = families[name];
        if (!family)
        {
            family = std::make_shared<KartenSetSet>();
            family->name = name;
        }
        return family;
    }

    void StyleManager::applySize(Kartenset& set) const
    {
        // Blends linearly from smallSize at 0 to largeSize at 1. With 60 and 100, a scale of 0.5
        // and a globalScale of 0.75, the result is 80 * 0.75 = 60. The scale is not clamped, so
        // values outside 0 to 1 extrapolate.
        const float s = scaleParam;
        for (int axis = 0; axis < 2; ++axis)
            set.currentSize[axis] = ((1.0f - s) * set.smallSize[axis] + s * set.largeSize[axis]) * globalScale;
    }
}
