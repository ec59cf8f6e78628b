#pragma once

#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "game/solitaire/table/KartenWunsch.h"
#include "game/solitaire/table/RenderObjekt.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Solitaire
{
    class Anordnung;
    class Camera;
    class Karte;
    class KartenStapelDrawParams;
    struct HitTestParams;
    class Kartenmanager;
    class Kartenset;
    class Style;
    struct StackEntry;
    struct Zug;

    // The settings of a pile that its node reads and writes, at their initial values.
    struct StapelSettings
    {
        static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

        cml::vector2f position{0.0f, 0.0f};
        cml::vector2f relativePosition{0.0f, 0.0f};
        cml::vector2f cardOffset{0.0f, 0.25f};
        cml::vector2f randomOffset{4.0f, 4.0f};
        float randomRotation = 5.0f;
        cml::vector2f cardSize{0.0f, 0.0f};
        float scale = 1.0f;
        uint32_t initFaceUp = 0;
        uint32_t initFaceDown = 0;
        AcceptFarbe::Enumeration initColour = AcceptFarbe::ALLES;
        AcceptWert::Enumeration initValue = AcceptWert::ALLES;
        AcceptFarbe::Enumeration acceptColour = AcceptFarbe::ALLES;
        AcceptFarbe::Enumeration acceptColourEmpty = AcceptFarbe::ALLES;
        AcceptFarbe::Enumeration moveColour = AcceptFarbe::ALLES;
        AcceptWert::Enumeration acceptValue = AcceptWert::ALLES;
        AcceptWert::Enumeration acceptValueEmpty = AcceptWert::ALLES;
        AcceptWert::Enumeration moveValue = AcceptWert::ALLES;
        ClickFlags::Enumeration clickOnFaceDown = ClickFlags::AUFDECKEN;
        RestHolen::Enumeration clickOnEmpty = RestHolen::NICHTS;
        uint32_t restCount = kNoLimit;
        WrapAround wrapAround;
        std::vector<std::wstring> sourcePiles;
        std::vector<std::wstring> targetPiles;
        std::vector<std::wstring> linkedPiles;
        std::vector<std::wstring> autoFillPiles;
        std::vector<std::wstring> pairGoalPiles;
        uint32_t moveStackMax = kNoLimit;
        uint16_t moveStack = 1;
        bool canMoveStack = true;
        bool moveStackMaxByEmptyLinked = false;
        uint32_t fillCount = kNoLimit;
        bool moveStackCheck = true;
        bool acceptStackCheck = true;
        uint32_t acceptStackSize = kNoLimit;
        uint32_t minAcceptStackSize = 0;
        bool autoFill = false;
        bool autoFillMakeVisible = false;
        bool onlyActiveIfLinkedEmpty = false;
        ZielStapel::Enumeration goalMode = ZielStapel::NEIN;
        uint32_t turnCount = 1;
        bool singleDoubleClick = false;
        bool pairs = false;
        StapelTyp::Enumeration kind = StapelTyp::TABLEAU;
        KartenStatus::Enumeration shuffleMode = KartenStatus::VERDECKT;
        bool drawStapel = true;
        bool turnUpTopCard = true;
        float makeVisibleRatio = 0.0f;
        // RENDER_INDEX: the depth base of the cards on the pile.
        float renderIndex = 0.5f;
        float wildcardChance = 0.0f;
        float jokerChance = 0.0f;
        // ABSCHATTUNG: which of the style's two shading colours the face-up cards take.
        uint16_t abschattung = 0;
        std::wstring templateName;
        int32_t order = 0;
        std::wstring sourceFile;
        // Where its node stands, for lines about what it names.
        std::wstring nodeLocation;
        std::wstring editorName;
        bool editorShowInList = true;
        float offsetFactor = 1.0f;
        uint32_t extraCardWishPosition = 0;
        float pendingLayoutSpeed = 0.0f;
        std::vector<std::shared_ptr<Karte>> pendingLayoutExcluded;
        float pendingLayoutDelay = -1.0f;
        bool useSelectCardsOffset = true;
    };

    // One pile on the table (element STAPEL, or STAPEL_VORLAGE for a template): its place, its
    // layouts, and the rules by which it deals, accepts, gives away and fetches cards.
    class Kartenstapel : public KartenObjekt, public StapelSettings
    {
    public:
        Kartenstapel(const int& id, Kartenmanager* manager, std::shared_ptr<StyleManager> styleManager);
        // A pile of no card manager: templates are not found and saved cards not looked up.
        Kartenstapel(const int& id, std::shared_ptr<StyleManager> styleManager);
        ~Kartenstapel() override;

        void Init(std::shared_ptr<Kartenstapel> self);
        std::shared_ptr<Kartenstapel> GetSharedThis() const { return self.lock(); }

        // Reads a pile node over what a template gave; the star type goes on to layouts and wishes.
        void Load(const Engine::XML::Node& node, const uint32_t& starType);
        using Engine::Object::Load;
        void Save(Engine::XML::Node& node) const override;
        void CopyFrom(const Kartenstapel& templ);

        std::shared_ptr<Anordnung> GetAnordnung(const std::wstring& name) const;
        const std::map<std::wstring, std::shared_ptr<Anordnung>>& GetAnordnungen() const { return layouts; }
        std::shared_ptr<Anordnung> GetRootAnordnung() const { return rootLayout; }
        void LinkAnordnungen();
        // Drops the links between the layouts, which hold each other.
        void ReleaseAnordnungen();
        void GetInitKarten(uint32_t& faceUp, uint32_t& faceDown, AcceptFarbe::Enumeration& colour,
                           AcceptWert::Enumeration& value) const;
        std::shared_ptr<Anordnung> FindAnordnung(const std::shared_ptr<Karte>& card) const;
        static bool SwapKarten(const std::shared_ptr<Karte>& card1, const std::shared_ptr<Karte>& card2);
        void GetKartenWuensche(std::vector<KartenWunsch>& out) const;
        // The mark on the pile and on every card of its root layout's chain.
        void SetMark(const int& flags, const float& time) override;

        int32_t SetStyle(std::shared_ptr<Style> style);
        int32_t SetKartenset(std::shared_ptr<Kartenset> set);

        // The cards of the root layout's chain, each once, in chain order: face down, face up or
        // both; the uncovered ones; the first uncovered one.
        void GetKarten(std::vector<std::shared_ptr<Karte>>& out, const bool& faceDown, const bool& faceUp) const;
        void GetFreeKarten(std::vector<std::shared_ptr<Karte>>& out) const;
        // As many as GetKarten gives with both faces, without a list.
        uint32_t CountKarten() const;
        std::shared_ptr<Karte> GetFirstKarte() const;
        // Puts the card on the pile, onto the given card of the pile when there is one; a pairs pile
        // moves a card laid on an uncovered card to a pair-goal pile with it. False when the card
        // went nowhere: then nothing changed.
        bool AddKarte(const bool& relink, const bool& noPairHandling, const bool& noPairMove,
                      std::shared_ptr<Karte> card, std::shared_ptr<Karte> onto);
        bool RemoveKarte(const bool& relink, std::shared_ptr<Karte> card);
        // Takes the card off this pile and puts it on target; when target refuses it, the card
        // goes back where it lay (onto the card below it, else into the root chain) with one WAR
        // line naming both piles. Whether target took it.
        bool MoveKarte(const std::shared_ptr<Karte>& card, Kartenstapel& target);
        void SetPosition(const cml::vector2f& newPosition);
        void SetScale(const float& newScale);
        void SetOffsetFactor(const float& factor);
        // Turns face-down cards up at random, the more the larger the pile's ratio times factor.
        void MakeKartenVisible(const float& factor);
        void SetAllKartenVisible(const bool& faceUp, const float& speed);
        bool CheckExtraKarten(const bool& report);
        bool HasAutoExtraCardWish() const;
        void GetAcceptRules(AcceptFarbe::Enumeration& colour, AcceptWert::Enumeration& value) const;
        const cml::vector2f& GetKartenSize() const { return cardSize; }
        // The mark timer, turning up uncovered cards, filling empty piles and a pending layout.
        bool Update(const float& elapsed);
        // Set by the table for a frame when nothing on it has stirred since the last look: Update
        // then spares the walk over the uncovered cards, which on a table at rest finds nothing.
        bool freeCardsSettled = false;

        // The rules of the pile. A stack is a card with the cards lying on it, each on the one before.
        // CheckRule compares two cards under one colour and one value rule; second may be empty.
        bool CheckRule(const std::shared_ptr<Karte>& first, const std::shared_ptr<Karte>& second,
                       const AcceptFarbe::Enumeration& colourRule, const AcceptWert::Enumeration& valueRule,
                       const std::vector<StackEntry>& stack) const;
        // Whether the stack may go onto target, or with no target onto any uncovered card of the pile.
        bool Accepts(const std::vector<StackEntry>& stack, const std::shared_ptr<Karte>& target) const;
        // Whether the card may be taken with every card lying on it.
        bool IsMoveable(const std::shared_ptr<Karte>& card) const;
        // The pile's part of that answer, which depends on no card of its own: the largest stack
        // and whether a card on a linked pile blocks the pile. A walk asking many cards of a table
        // that does not change takes it once per pile.
        struct MoveLimits
        {
            uint32_t maxSize = 0;
            bool linkedFull = false;
        };
        MoveLimits GetMoveLimits() const;
        // IsMoveable with the limits taken before; taken is scratch space for the stack.
        bool IsMoveable(const std::shared_ptr<Karte>& card, const MoveLimits& limits,
                        std::vector<StackEntry>& taken) const;
        // How many cards may lie on a taken card; 0 with MOVE_STAPEL 0, where any stack may go.
        uint32_t GetMoveStapelMaxSize() const;
        // Appends the moves a player could start on this pile now, onto the given piles. 1 for
        // turn-ups, 2 for the click of an empty pile, k + 2 for k stack moves, 0 for none.
        uint32_t CollectMoves(const std::vector<std::shared_ptr<Kartenstapel>>& piles, std::vector<Zug>& moves,
                              const float& turnUp, const float& turnUpTableau, const float& toGoal,
                              const float& fromGoal, const float& goalToGoal, const float& other,
                              const float& settled) const;
        // The same with the uncovered cards of each candidate pile, in the candidates' order, taken
        // once by a search that asks every pile.
        uint32_t CollectMoves(const std::vector<std::shared_ptr<Kartenstapel>>& piles,
                              const std::vector<std::vector<std::shared_ptr<Karte>>>& uncoveredOfPiles,
                              std::vector<Zug>& moves, const float& turnUp, const float& turnUpTableau,
                              const float& toGoal, const float& fromGoal, const float& goalToGoal, const float& other,
                              const float& settled) const;
        // The same with open[j] telling whether piles[j] takes cards from this pile by the two
        // piles' name lists, which a search resolves once for its set of piles.
        uint32_t CollectMoves(const std::vector<std::shared_ptr<Kartenstapel>>& piles,
                              const std::vector<std::vector<std::shared_ptr<Karte>>>& uncoveredOfPiles,
                              const std::vector<char>& open, std::vector<Zug>& moves, const float& turnUp,
                              const float& turnUpTableau, const float& toGoal, const float& fromGoal,
                              const float& goalToGoal, const float& other, const float& settled) const;
        // Whether piles' name lists let a stack go from this pile to target at all.
        bool GivesTo(const Kartenstapel& target) const;
        // Whether a click on the empty pile would fetch a card: a fetch bit, a fetch left, and a
        // linked pile holding a card.
        bool ClickFetches() const;
        // Puts a stack, already taken off its pile, onto onto (or into the root chain) in its order,
        // each card on the one before; whether every card was placed.
        bool AddKarten(const std::vector<StackEntry>& stack, const std::shared_ptr<Karte>& onto);

        // Lays all cards of the pile out again, leaving out the excluded ones.
        virtual void Anordnen(const float& speed, const std::vector<std::shared_ptr<Karte>>& excluded,
                              const float& delay);

        void QueueRender(const DrawParams& params, RenderQueue& queue) override;
        void Render(const DrawParams& params, std::vector<Engine::SpriteQuad>& quads) override;
        Engine::Transform2D GetShape() override;
        // withCards lists the uncovered cards' tooltips, withAccepts what the empty pile takes;
        // hasRoom tells whether the pile can take cards.
        void GetTooltip(std::wstring& text, const bool& withCards, const bool& withAccepts, bool& hasRoom) override;
        // One ANNORDNUNG child per layout, in name order: which cards lie where.
        void SaveState(Engine::XML::Node& node) override;
        void LoadState(const Engine::XML::Node& node) override;

        // The saved state of the pile itself; its cards and layouts keep their own.
        class KartenstapelUndoData : public UndoData
        {
        public:
            explicit KartenstapelUndoData(Kartenstapel& pile);
            void Restore() override;
            // The pile's state now, into this record.
            void Fill(Kartenstapel& source);

        private:
            Kartenstapel* pile = nullptr;
            cml::vector2f relativePosition;
            float scale = 1.0f;
            // A fetch the pile counts down comes back with the cards it fetched.
            uint32_t restCount = 0;
        };
        // The pile's history and those of its layouts, in name order, step together.
        void TakeSnapshot() override;
        void UpdateSnapshot();
        void Truncate(const int& from) override;
        int Step(const int& delta) override;

        // A click on a face-down card of the pile (CLICK_ON_VERDECKT) and on the empty pile
        // (CLICK_ON_LEER); whether it acted.
        bool DoClickAction(std::shared_ptr<Karte> card);
        bool OnClickLeer();

        // Geometry: the rectangle is centred on the position, the card size narrowed to the
        // picture's proportions; in screen units with a camera.
        const KartenStapelDrawParams* GetDrawParams() const;
        cml::vector2f GetDrawSize() const;
        void GetRect(Engine::RECTANGLE<float>& rect, const std::shared_ptr<Camera>& camera) const;
        // 1 for a centre inside (edges included), or the squared width of the common part; 0 for a miss.
        float GetOverlap(const HitTestParams& params) const;
        // The rectangle grown by every card, at their targets or where they are now.
        void GetBoundingRect(Engine::RECTANGLE<float>& rect, const bool& target) const;

        Kartenmanager* GetManager() const { return manager; }
        const std::shared_ptr<Style>& GetStyle() const { return style; }
        const std::shared_ptr<Kartenset>& GetKartenset() const { return cardSet; }

    private:
        // Accepts over the pile's uncovered cards as the caller took them; namesChecked when the
        // caller has matched the source and target lists.
        bool accepts(const std::vector<StackEntry>& stack, const std::shared_ptr<Karte>& target,
                     const std::vector<std::shared_ptr<Karte>>& uncovered, const bool& namesChecked) const;
        // IsMoveable with the largest stack size and the linked piles' verdict taken once; the taken
        // stack is left in taken.
        bool isMoveable(const std::shared_ptr<Karte>& card, const uint32_t& maxSize, const bool& linkedFull,
                        std::vector<StackEntry>& taken) const;
        bool linkedPileHoldsCard() const;
        void takeSpawnShape();
        // The style's pile offset times the card set's multiplier; both must be present.
        void takeCardOffset();
        void readAttributes(const Engine::XML::Node& node);

        std::map<std::wstring, std::shared_ptr<Anordnung>> layouts;
        std::shared_ptr<Anordnung> rootLayout;
        std::shared_ptr<Kartenset> cardSet;
        std::shared_ptr<Style> style;
        std::weak_ptr<Kartenstapel> self;
        Kartenmanager* manager;
        // Auto-fill targets that refused a card: not tried again, so a level fault is told once.
        std::vector<std::weak_ptr<Kartenstapel>> refusedFillTargets;
        SpareRecords<KartenstapelUndoData> spareRecords;

        void recordDropped(std::unique_ptr<UndoData> record) override;
    };
}
