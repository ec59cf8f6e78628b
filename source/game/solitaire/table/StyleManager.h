#pragma once

#include "engine/engine/enums/RenderingEnums.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/core/Signals.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    struct RTClearParams;
}

namespace Solitaire
{
    class GameStyle;
    class Kartenset;
    class Style;

    // A family of card sets, for example all that share one back; one card set may stand in
    // several families under a different name in each.
    struct KartenSetSet
    {
        struct Entry
        {
            std::shared_ptr<Kartenset> set;
            std::wstring name;
        };

        std::wstring name;
        std::vector<Entry> entries;
    };

    // Reads the style file once and keeps its card sets (by family), styles and game styles with
    // the current one of each kind. Cards, piles, the card manager and the drawer ask it for the
    // current ones and follow its signals; none of them reads the file.
    class StyleManager
    {
    public:
        using Signals = SigSlot::multi_threaded_local;

        StyleManager();
        ~StyleManager();
        StyleManager(const StyleManager&) = delete;
        StyleManager& operator=(const StyleManager&) = delete;

        // The current card set changed, or its size did.
        SigSlot::signal1<std::shared_ptr<Kartenset>, Signals> KartensetChanged;
        // The current style changed, or its parameter-driven values were recomputed.
        SigSlot::signal1<std::shared_ptr<Style>, Signals> StyleChanged;
        SigSlot::signal1<std::shared_ptr<GameStyle>, Signals> GameStyleChanged;
        // A new card background number; emitted by the owner.
        SigSlot::signal1<int, Signals> BackgroundChanged;

        // The root element of the style file.
        void Load(const Engine::XML::Node& root);

        void AddKartenset(std::shared_ptr<Kartenset> set);
        void AddStyle(std::shared_ptr<Style> style);
        // Replaces every game style of the same name.
        void AddGameStyle(std::shared_ptr<GameStyle> gameStyle);

        void SetActualStyle(std::shared_ptr<Style> style);
        void SetActualStyleByName(const std::wstring& name);
        void SetActualGameStyle(std::shared_ptr<GameStyle> gameStyle);
        void SetActualGameStyleByName(const std::wstring& name);
        // Keeps the card set of the remembered name when the new family has one.
        void SetActualKartenSetSet(const std::wstring& family);
        // The last entry of that name in the current family wins; each match is announced.
        void SetActualKartensetByName(const std::wstring& name);
        void SetActualKartenset(std::shared_ptr<Kartenset> set);

        // Recomputes the current style and announces it, changed or not.
        void SetStyleParam(const float& param);
        // Recomputes the current card size and announces it only when it changed.
        void SetScaleParam(const float& param);

        std::shared_ptr<Kartenset> GetActualKartenset() const { return actualKartenset; }
        std::shared_ptr<Style> GetActualStyle() const { return actualStyle; }
        std::shared_ptr<GameStyle> GetActualGameStyle() const { return actualGameStyle; }

        std::shared_ptr<KartenSetSet> FindKartenSetSet(const std::wstring& name) const;
        const std::map<std::wstring, std::shared_ptr<KartenSetSet>>& GetKartenSetSets() const { return families; }
        const std::vector<std::shared_ptr<Style>>& GetStyles() const { return styles; }
        const std::vector<std::shared_ptr<GameStyle>>& GetGameStyles() const { return gameStyles; }
        std::shared_ptr<KartenSetSet> GetActualKartenSetSet() const { return actualFamily; }
        const std::wstring& GetRememberedKartensetName() const { return rememberedName; }

        float styleParam = 0.0f;
        float scaleParam = 0.5f;
        // Written by the owner before SetScaleParam: the table window's height / 1024.
        float globalScale = 1.0f;
        bool useCaching = false;
        uint32_t cachingAfter = 500;
        Engine::DisplayFormat::Enumeration cacheFormat = Engine::DisplayFormat::DEFAULT;
        Engine::DisplayFormat::Enumeration cacheDepthStencilFormat = Engine::DisplayFormat::UNKNOWN;
        Engine::XML::Node renderToTexture;
        std::shared_ptr<Engine::RTClearParams> cacheClear;
        // CARDS_BG and CARDS_BG_NR, low 8 bits.
        int cardsBackgroundSwitch = 0;
        int cardsBackgroundNumber = 0;

    private:
        std::shared_ptr<KartenSetSet> getOrCreateKartenSetSet(const std::wstring& name);
        void applySize(Kartenset& set) const;

        std::map<std::wstring, std::shared_ptr<KartenSetSet>> families;
        std::shared_ptr<KartenSetSet> actualFamily;
        std::shared_ptr<Kartenset> actualKartenset;
        std::wstring rememberedName;
        std::vector<std::shared_ptr<Style>> styles;
        std::shared_ptr<Style> actualStyle;
        std::vector<std::shared_ptr<GameStyle>> gameStyles;
        std::shared_ptr<GameStyle> actualGameStyle;
    };
}
