#pragma once

#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "game/solitaire/table/KartenWunsch.h"
#include "game/solitaire/table/RenderObjekt.h"
#include "game/solitaire/table/UndoObjekt.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine::MyMath
{
    class RandomizerKISS;
}

namespace Misc
{
    template <typename T>
    class Spline;
}

namespace Solitaire
{
    class Camera;
    class Karte;
    class Kartenmanager;
    class Kartenstapel;
    class StyleManager;

    // The generator of the layouts' place values, shared by every layout and pile: created on first
    // use and never seeded, so every run deals the same jitter.
    Engine::MyMath::RandomizerKISS& LayoutRandom();
    // Back to the unseeded state, for runs that must repeat.
    void ResetLayoutRandom();

    // One run of a pile's cards, bottom card first (element ANORDNUNG). Layouts of a pile are
    // chained by NEXT: a card goes into the first layout of the chain that has room, and the first
    // card of a continuing layout lies on the last card of every layout it continues.
    class Anordnung : public UndoObjekt, public RenderObjekt
    {
    public:
        static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
        // The chain walks go path by path, so a pile keeps at most this many paths from any layout,
        // forward or back (a pyramid of seven rows has 127).
        static constexpr uint32_t kMaxPaths = 4096;

        class AnordnungUndoData : public UndoData
        {
        public:
            explicit AnordnungUndoData(Anordnung& layout);
            void Restore() override;
            // The layout's cards now, into this record's storage.
            void Fill(Anordnung& source);

        private:
            Anordnung* layout = nullptr;
            std::vector<std::weak_ptr<Karte>> cards;
            float fillRatio = 0.0f;
        };

        Anordnung(const Engine::XML::Node& node, Kartenstapel* pile, Kartenmanager* manager,
                  const unsigned& defaultExtraNumber, std::shared_ptr<StyleManager> styleManager);
        // A copy of a template's layout for another pile: settings and wishes, no cards or chain.
        Anordnung(const Anordnung& templ, Kartenstapel* pile, Kartenmanager* manager,
                  std::shared_ptr<StyleManager> styleManager);
        ~Anordnung() override;

        void Init(std::shared_ptr<Anordnung> self);
        std::shared_ptr<Anordnung> GetSelf() const { return self.lock(); }

        void Load(const Engine::XML::Node& node, const unsigned& defaultExtraNumber);
        // Leaves out what equals the template (or the defaults without one).
        void Save(Engine::XML::Node& node, const Anordnung* templ) const;
        bool operator==(const Anordnung& other) const;

        // Chain.
        void ClearChain();
        // Links the layouts the NEXT names find; a link that would close a circle, or give some layout
        // more than kMaxPaths paths, is refused.
        void ResolveNext();
        void GetFreeAnordnung(std::shared_ptr<Anordnung>& out, unsigned& count);
        bool AddKarteToChain(std::shared_ptr<Karte> card);
        void AddKarte(std::shared_ptr<Karte> card);
        bool RemoveKarte(std::shared_ptr<Karte> card);
        bool ContainsKarte(const std::shared_ptr<Karte>& card) const;
        unsigned CountKartenBefore(const bool& onlyBefore) const;
        unsigned GetCapacity(const bool& remaining) const;
        unsigned CountChainKarten() const;
        void GetKarten(const bool& faceDown, const bool& faceUp, std::vector<std::shared_ptr<Karte>>& out) const;
        void GetFreeKarten(std::vector<std::shared_ptr<Karte>>& out) const;
        int CountKarten(const Engine::TriState::Enumeration& extra, const Engine::TriState::Enumeration& bonus) const;
        void GetTopKarte(std::shared_ptr<Karte>& out) const;
        void SetKartenVisible(const bool& faceUp, const float& speed);
        void LinkKarten();
        static bool SwapKarten(const std::shared_ptr<Karte>& card1, Anordnung& layout1,
                               const std::shared_ptr<Karte>& card2, Anordnung& layout2);

        // Undo and saved state.
        void TakeSnapshot() override;
        void UpdateSnapshot();
        void SaveState(Engine::XML::Node& node) const;
        void LoadState(const Engine::XML::Node& node);

        // Wishes.
        int GetNextKartenWunsch(KartenWunsch& first, KartenWunsch& second);
        void GetKartenWuensche(std::vector<KartenWunsch>& out) const;
        void AddAutoExtraCardWish(const unsigned& position, const unsigned& extraNumber);
        bool RemoveAutoExtraCardWish();
        bool HasAutoExtraCardWish() const;

        // Placement on the table builds on these.
        void QueueRender(const DrawParams& params, RenderQueue& queue) override;
        void Render(const DrawParams& params, std::vector<Engine::SpriteQuad>& quads) override;
        Engine::Transform2D GetShape() override;

        // Placement. Layout coordinates are card sizes around the layout's anchor; the x and y of an
        // offset are in the pile's step units. The places below upTo by kind; a hidden extra card
        // counts in none, and places past the cards count as face down.
        void CountKartenByState(unsigned& visible, unsigned& invisible, unsigned& selected, const unsigned& upTo) const;
        cml::vector3f& GetKartenOffset(cml::vector3f& out, const unsigned& index, const unsigned& count) const;
        // The pile's position, or a point of where the layouts this one continues end.
        void GetCenter(cml::vector2f& out) const;
        // The table points of the next free place and of the first place.
        void GetEndPoint(cml::vector2f& out) const;
        void GetStartPoint(cml::vector2f& out) const;
        // Sends every card but the excluded ones to its place; the places are spaced for the card
        // limit, not for the cards present.
        void Anordnen(const float& speed, const std::vector<std::shared_ptr<Karte>>& excluded);
        // The guide's marker around the anchor; in screen units with a camera.
        void GetRect(Engine::RECTANGLE<float>& out, const std::shared_ptr<Camera>& camera) const;
        // The most segments one path of the guide draws, whatever length a file gives it.
        static constexpr unsigned kMaxGuideSegments = 1000;

        Kartenstapel* GetStapel() const { return pile; }
        const std::vector<std::shared_ptr<Karte>>& GetKartenList() const { return cards; }
        const std::vector<std::shared_ptr<Anordnung>>& GetNext() const { return next; }
        const std::vector<std::shared_ptr<Anordnung>>& GetPrevious() const { return previous; }
        // Creation order, which is the order of their numbers.
        const std::vector<std::shared_ptr<KartenWunschVorlage>>& GetWuensche() const { return wishes; }

        std::shared_ptr<Misc::Spline<float>> spline;
        bool startAtZero = true;
        bool endAtEnd = true;
        bool useSplineDirection = false;
        float splineRotationOffset = 0.0f;
        float splineRotationFactor = 1.0f;
        cml::vector3f deltaVisible{0.0f, 0.1f, 0.0f};
        cml::vector3f deltaInvisible{0.0f, 0.1f, 0.0f};
        cml::vector3f deltaSelect{0.0f, 0.2f, 0.0f};
        // Visible, invisible, selected.
        cml::vector3f weights{0.0f, 0.0f, 0.0f};
        cml::vector3f position{0.0f, 0.0f, 0.0f};
        uint32_t maxCards = 1024;
        float splinePow = 1.0f;
        std::vector<cml::vector2f> slotOffsets;
        std::vector<float> slotRotations;
        std::set<std::wstring> nextNames;
        // 0 MIN, 1 MEDIAN, 2 MAX, 3 VERH.
        int32_t centerModeX = 3;
        int32_t centerModeY = 2;
        cml::vector2f centerRatio{0.5f, 0.5f};
        float fillRatio = 0.0f;
        int32_t extraMark = -1;

    private:
        friend class AnordnungUndoData;

        // Object's Load and Save read and write a plain object; a layout is read with its extra
        // number and written against its template, so the one-argument forms stay out of reach.
        using RenderObjekt::Load;
        using RenderObjekt::Save;

        void computeWeights();
        bool reaches(const Anordnung* target) const;
        static bool pathsWithinBound(const Anordnung& from, const Anordnung& to);
        bool anyPreviousHasRoom() const;

        Kartenstapel* pile;
        std::shared_ptr<StyleManager> styleManager;
        Kartenmanager* manager;
        std::vector<std::shared_ptr<Karte>> cards;
        std::vector<std::shared_ptr<Anordnung>> next;
        std::vector<std::shared_ptr<Anordnung>> previous;
        std::vector<std::shared_ptr<KartenWunschVorlage>> wishes;
        std::weak_ptr<Anordnung> self;
        // Where the NEXT element stood, for the line about a refused link.
        std::wstring nextLocation;
        SpareRecords<AnordnungUndoData> spareRecords;

        void recordDropped(std::unique_ptr<UndoData> record) override;
    };
}
