#pragma once

#include "engine/engine/math/LinearInterpolation.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "game/solitaire/table/CardTrail.h"
#include "game/solitaire/table/FlyRoute.h"
#include "game/solitaire/table/RenderObjekt.h"
#include "game/solitaire/table/SolitaireTableEnums.h"
#include "game/solitaire/table/UndoObjekt.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Misc
{
    template <typename T>
    class Spline;
}

namespace Engine
{
    class TextManager;
}

namespace Solitaire
{
    // The engine's text manager; null without one.
    Engine::TextManager* TableTexts();
    // The language text of that id. An id the texts lack gives the text manager's error text and
    // one WAR line per id.
    std::wstring TableText(const std::wstring& id);

    class BusyCards;
    struct PickBox;
    class Camera;
    class Karte;
    class Kartenset;
    class Kartenstapel;
    class Style;
    struct HitTestParams;
    class KartenDrawParams;

    // A card with its level in a walk over linked cards: the number of links from the card the
    // walk started at.
    struct StackEntry
    {
        StackEntry(std::shared_ptr<Karte> card, const int& level) : card(std::move(card)), level(level) {}

        std::shared_ptr<Karte> card;
        int level;
    };
    using StackList = std::vector<StackEntry>;

    // One card on the table: suit and value, an animated pose whose every part may wait for the
    // card's one wait timer, the pile that holds it, the cards it lies on and that lie on it, an
    // undo history and a play state. A card that nothing moves rests: its Update does nothing.
    class Karte : public KartenObjekt
    {
    public:
        using Interp1 = Engine::LinearInterpolation<float, float>;
        using Interp2 = Engine::LinearInterpolation<cml::vector2f, float>;
        using Interp4 = Engine::LinearInterpolation<cml::vector4f, float>;

        // A flight along a path whose points carry a position, a rotation (USERDATA_X) and a
        // scale (USERDATA_Y).
        struct FlyPath
        {
            // Shared by the cards that fly it.
            std::shared_ptr<const FlyRoute> path;
            // Where this card's flight ends, when not at the path's last point.
            FlyRoute::End end;
            float delay = 0.0f;
            // Progress per second.
            float speed = 1.0f;
            // How far the card follows the path point each frame; 1 puts it on the point.
            float blend = 1.0f;
            cml::vector2f startPosition{0.0f, 0.0f};
            float startRotation = 0.0f;
            float startScale = 1.0f;
            float progress = 0.0f;
            int use = AnordnungUse::USE_POS;
        };

        // One saved screen pose for the motion-blur trail.
        using TrailRecord = CardTrail::Record;

        // The saved state of a card for the table's undo.
        class KartenUndoData : public UndoData
        {
        public:
            explicit KartenUndoData(Karte& card);
            void Restore() override;
            // The card's state now, into this record's storage.
            void Fill(Karte& source);

        private:
            Karte* card = nullptr;
            std::vector<std::weak_ptr<Karte>> below;
            std::vector<std::weak_ptr<Karte>> above;
            cml::vector2f position{0.0f, 0.0f};
            float rotation = 0.0f;
            KartenFarbe::Enumeration colour = KartenFarbe::HERZ;
            KartenWert::Enumeration value = KartenWert::ASS;
            int number = 0;
            int looseDepth = 0;
            std::weak_ptr<Kartenstapel> pile;
            std::wstring pileName;
            bool faceUp = false;
            float alpha = 1.0f;
            float scale = 1.0f;
            bool enabled = true;
            ZielStapel::Enumeration zielStatus = ZielStapel::NEIN;
            bool wildcard = false;
            bool joker = false;
            cml::vector4f lock{0.0f, 0.0f, 0.0f, 0.0f};
            cml::vector4f key{0.0f, 0.0f, 0.0f, 0.0f};
            bool noShading = false;
            std::shared_ptr<StyleManager> styleManager;
        };

        // The most trail records a card keeps, whatever the style's intervals.
        static constexpr size_t kMaxTrail = 64;

        // For EXTRA and BONUS the first argument is the card's number and the value is ASS.
        Karte(const int& valueOrNumber, const int& colour, const unsigned char& background, const int& id,
              std::shared_ptr<StyleManager> styleManager);
        ~Karte() override;
        Karte(const Karte&) = delete;
        Karte& operator=(const Karte&) = delete;

        // Right after creation: the weak self, the current style and card set.
        void Init(std::shared_ptr<Karte> self);
        int32_t OnStyleChanged(std::shared_ptr<Style> newStyle);
        int32_t OnKartensetChanged(std::shared_ptr<Kartenset> set);

        // Pose: a delay above 0 makes the part wait for the shared wait timer; a speed of 0 jumps.
        void SetPosition(const cml::vector2f& position, const float& speed, const float& delay);
        void SetRotation(const float& angle, const float& speed, const float& delay, const bool& normalize);
        void SetScale(const float& scale, const float& speed, const float& delay);
        void SetAlpha(const float& alpha, const float& speed, const float& delay);
        void SetVisible(const bool& faceUp, const float& speed, const float& delay);
        void SetLock(const cml::vector4f& lock, const float& speed, const float& delay);
        void SetKey(const cml::vector4f& key, const float& speed, const float& delay);
        void SetWaitTimer(const float& time, const int& changes);
        void SetEnabled(const bool& value, const float& delay);
        void SetFlyPath(std::unique_ptr<FlyPath> path);
        void SetMark(const int& flags, const float& time) override;
        void SetStapel(std::shared_ptr<Kartenstapel> pile);
        void SetNoAbschattung(const bool& value) { noShading = value; }
        bool GetNoAbschattung() const { return noShading; }
        // Keeps the card's depth for that long, however it moves.
        void SetDepthHoldTime(const float& time);
        // Shifts the card's target, its pending target and its running move by the difference,
        // keeping the move's progress: the card moves with its pile.
        void MoveBy(const cml::vector2f& difference);

        cml::vector2f GetPosition(const bool& current) const;
        // The current value or the target of one part of the pose.
        float GetRotation(const bool& current) const { return current ? rotation.value : rotation.to; }
        float GetScale(const bool& current) const { return current ? scale.value : scale.to; }
        float GetAlpha(const bool& current) const { return current ? alpha.value : alpha.to; }
        float GetFace(const bool& current) const { return current ? face.value : face.to; }
        float GetMarkAngle() const { return markAngle.value; }
        cml::vector2f GetMarkOffset() const { return markOffset.value; }
        bool IsVisible() const;
        bool IsLocked() const;
        // Whether a key is held: the waiting key while a key change waits, else the target.
        bool HasKey() const;
        cml::vector4f GetLock() const { return lock.to; }
        // The lock the card will have: a lock change waiting for its timer decides before the current one.
        cml::vector4f GetComingLock() const
        {
            return waitTimer > 0.0f && (pendingFlags & KartenChange::LOCK) ? pendingLock : lock.to;
        }
        cml::vector4f GetKey() const { return key.to; }
        std::shared_ptr<Kartenstapel> GetStapel() const { return pile; }
        // The pile without a share of it, for walks over every card.
        Kartenstapel* GetStapelPointer() const { return pile.get(); }
        const std::wstring& GetStapelName() const { return pileName; }
        KartenFarbe::Enumeration GetFarbe() const { return colour; }
        KartenWert::Enumeration GetWert() const { return value; }
        int GetNumber() const { return number; }
        const FlyPath* GetFlyPath() const { return flyPath.get(); }
        const CardTrail& GetTrail() const { return trail; }
        bool IsTrailMoving() const { return trailMoving; }
        int GetLiftedLevel() const { return liftedLevel; }
        std::shared_ptr<Karte> GetSelf() const { return self.lock(); }

        // One frame; true when anything of the card moved or changed. A resting card costs one test.
        bool Update(const float& dt) { return atRest ? false : step(dt); }
        // Nothing pending: no change of pose waiting or running, no timer, no timed mark, no
        // wobble or shake, no visible trail, no flight. Update then does nothing.
        bool IsAtRest() const { return atRest; }

        void SaveState(Engine::XML::Node& node) override;
        void LoadState(const Engine::XML::Node& node) override;
        void TakeSnapshot() override;
        void UpdateSnapshot();
        // The card's name, whether it moves and what its pile takes on it; withPile puts the pile's
        // text first, roomFlag and acceptFlag allow the accepts line.
        void GetTooltip(std::wstring& text, const bool& withPile, const bool& roomFlag, bool& acceptFlag) override;
        // The texts "W_" and "F_" followed by the rule's name.
        static std::wstring ValueText(const int& value);
        static std::wstring ColourText(const int& colour);

        // Links.
        void AddBelowLink(const std::shared_ptr<Karte>& card);
        void AddAboveLink(const std::shared_ptr<Karte>& card);
        void RemoveBelowAt(const unsigned& index);
        void RemoveAboveAt(const unsigned& index);
        void RemoveBelowLink(const std::shared_ptr<Karte>& card);
        void RemoveAboveLink(const std::shared_ptr<Karte>& card);
        void RemoveLinks(const StackList& cards, const bool& keepOnly);
        void RemoveAllLinks(const bool& bridge, const bool& belowToo, const bool& aboveToo);
        void StoreLinkOffsets();
        std::shared_ptr<Karte> GetKarteBelow(const unsigned& index) const;
        const std::vector<std::shared_ptr<Karte>>& GetBelow() const { return below; }
        const std::vector<std::shared_ptr<Karte>>& GetAbove() const { return above; }

        // Stacks.
        void GetStack(StackList& out, const bool& breadthFirst, const int& belowLimit, const int& aboveLimit);
        void GetBaseCards(StackList& out);
        void Anordnen(const float& speed);
        static void AnordnenStack(const float& speed, const StackList& stack);
        void SetOnTop(const int& level, const bool& withStack);
        void SetOnTopStack(const int& level, const StackList& stack);
        static bool SwapCards(const std::shared_ptr<Karte>& a, const std::shared_ptr<Karte>& b);
        // Sends the linked cards to their offsets from this card's target; with a stack, only the
        // cards in it, by the stored offsets.
        void PlaceLinked(const float& speed, const StackList* only);

        // Drawing and geometry.
        void GetRect(Engine::RECTANGLE<float>& rect, const bool& current, const std::shared_ptr<Camera>& camera) const;
        Engine::Transform2D GetShape() override;
        float GetOverlap(const HitTestParams& params) const;
        float ComputeDepth(const int& pass);
        float GetDepth() const override { return depth; }
        void QueueRender(const DrawParams& params, RenderQueue& queue) override;
        // What queueing the card does, without an entry: takes the view and finds the depth of
        // that pass. False for a card that draws nothing.
        bool PickDepth(const std::shared_ptr<Camera>& view, const uint32_t& pass, float& at)
        {
            // The same view again costs no count on the pointer.
            if (camera != view)
                takeView(view);
            if (alpha.value == 0.0f)
                return false;
            at = pass == static_cast<uint32_t>(depthPass) || depthHoldTime > 0.0f
                     ? depth
                     : ComputeDepth(static_cast<int>(pass));
            return true;
        }
        void Render(const DrawParams& params, std::vector<Engine::SpriteQuad>& quads) override;

        ZielStapel::Enumeration zielStatus = ZielStapel::NEIN;
        int looseDepth = 0;
        bool wildcard = false;
        bool joker = false;
        bool dealtForWish = false;
        unsigned char background;

    private:
        friend class KartenUndoData;
        friend class BusyCards;

        void wake()
        {
            atRest = false;
            if (busyList)
                noteWork();
        }
        // Joins the table's busy list and marks the card's pick box stale.
        void noteWork();
        PickBox* pickBox() const;
        void markPickStale();
        void fillPickBox(PickBox& box) const;
        void takeView(const std::shared_ptr<Camera>& view);
        bool step(const float& dt);
        bool computeRest() const;
        void recordDropped(std::unique_ptr<UndoData> record) override;
        // Whether the area lies clear of the box the card's picture stays in.
        bool outOfReach(const HitTestParams& params) const;
        void startPosition(const cml::vector2f& target, const float& speed);
        void startRotation(const float& angle, const float& speed);
        static void startFloat(Interp1& interp, const float& target, const float& speed);
        void startVisible(const bool& faceUp, const float& speed);
        void startVector(Interp4& interp, const cml::vector4f& target, const float& speed);
        void jump(Interp1& interp);
        void restartWobble();
        void restartShake();
        int32_t onMarkAngleEnd(Interp1& interp);
        int32_t onMarkOffsetEnd(Interp2& interp);
        void applyFlyPath(const float& dt, bool& result);
        void recordTrail(const float& dt);
        // The style's scale factor for a card lifted or on its way; 1 otherwise.
        float movingScale() const;
        bool rotatesOnMove() const;
        const KartenDrawParams* drawParams() const;
        void readVector(const Engine::XML::Node& node, const wchar_t* key, bool lockNotKey);

        std::vector<std::shared_ptr<Karte>> below;
        std::vector<std::shared_ptr<Karte>> above;
        std::vector<cml::vector2f> belowOffsets;
        std::vector<cml::vector2f> aboveOffsets;
        Interp2 position;
        Interp1 alpha;
        Interp1 rotation;
        Interp1 scale;
        float width = 0.0f;
        float height = 0.0f;
        int pendingFlags = 0;
        float waitTimer = -1.0f;
        cml::vector2f pendingPosition{0.0f, 0.0f};
        float pendingRotation = 0.0f;
        float pendingScale = 1.0f;
        float pendingAlpha = 1.0f;
        bool pendingFaceUp = false;
        cml::vector4f pendingLock{0.0f, 0.0f, 0.0f, 0.0f};
        cml::vector4f pendingKey{0.0f, 0.0f, 0.0f, 0.0f};
        // Position, rotation, face, lock, scale, alpha, key.
        std::array<float, 7> pendingSpeeds{};
        bool pendingNormalize = true;
        bool pendingEnabled = true;
        float enableTimer = -1.0f;
        Interp2 markOffset;
        Interp1 markAngle;
        KartenWert::Enumeration value;
        KartenFarbe::Enumeration colour;
        int number;
        float depthHoldTime = -1.0f;
        Interp1 face;
        Interp4 lock;
        Interp4 key;
        int liftedLevel = 0;
        bool liftingBusy = false;
        bool linkBusy = false;
        std::shared_ptr<Kartenstapel> pile;
        std::wstring pileName;
        int depthPass = -1;
        float depth = 0.0f;
        std::shared_ptr<Kartenset> cardSet;
        std::shared_ptr<Style> style;
        bool noShading = false;
        std::unique_ptr<FlyPath> flyPath;
        std::weak_ptr<Karte> self;
        CardTrail trail{kMaxTrail};
        float trailTimer = 0.0f;
        std::shared_ptr<Camera> camera;
        bool trailMoving = false;
        bool changed = false;
        bool atRest = false;
        // The busy list of the table whose card list holds the card, the adoption that found it
        // there and its place in that list.
        std::shared_ptr<BusyCards> busyList;
        // Records the history dropped, filled again before a new one is made; they hold no card or
        // pile alive, only weak links.
        SpareRecords<KartenUndoData> spareRecords;
        uint32_t busyStamp = 0;
        uint32_t busyOrder = 0;
        bool busyListed = false;
    };
}
