#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "game/solitaire/game/KartenmanagerParams.h"
#include "game/solitaire/game/MoveableMemo.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/KartenWunsch.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/SolitaireTableEnums.h"
#include "game/solitaire/table/UndoObjekt.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Misc
{
    class AchivementManager;
    class BaseStatistik;
    class PartikelManager;
}

namespace Engine
{
    class Cursor;
    class IFileSystem;
    class ISoundCue;
    namespace XML
    {
        class Node;
    }
}

namespace Solitaire
{
    class Camera;
    class Drawer;
    class Karte;
    class KartenObjekt;
    struct DrawParams;
    struct HitTestParams;
    struct RenderQueue;
    struct StackEntry;
    class Kartenset;
    class Kartenstapel;
    class StyleManager;

    // The card game itself: it owns every card, pile and pile template of one table and reports what
    // happens on it through its signals, of which the host listens to the end of the game.
    // One legal move; the move search fills the list.
    struct Zug
    {
        // Turn a face-down card up.
        Zug(std::shared_ptr<Misc::PartikelManager> partikelManager, std::shared_ptr<Kartenstapel> quellStapel,
            std::shared_ptr<Karte> karte, const float& weight, const int& direction,
            std::shared_ptr<StyleManager> styleManager);
        // Click an empty pile.
        Zug(std::shared_ptr<Misc::PartikelManager> partikelManager, std::shared_ptr<Kartenstapel> quellStapel,
            const float& weight, const int& direction, std::shared_ptr<StyleManager> styleManager);
        // Move a stack onto another pile, onto zielKarte or, without it, into the empty pile.
        Zug(std::shared_ptr<Misc::PartikelManager> partikelManager, std::shared_ptr<Kartenstapel> quellStapel,
            std::shared_ptr<Kartenstapel> zielStapel, std::shared_ptr<Karte> karte, std::shared_ptr<Karte> zielKarte,
            const std::vector<StackEntry>& stack, const float& weight, const int& direction,
            std::shared_ptr<StyleManager> styleManager);

        // Greater weight first.
        bool operator<(const Zug& other) const { return weight > other.weight; }
        // Marks the move as a hint, with the card set's hint effect where effects are on.
        void Show();

        bool isAufdecken = false;
        bool isClick = false;
        bool isMove = false;
        std::shared_ptr<Kartenstapel> quellStapel;
        std::shared_ptr<Kartenstapel> zielStapel;
        std::shared_ptr<Karte> karte;
        std::shared_ptr<Karte> zielKarte;
        std::vector<StackEntry> stack;
        float weight = 0.0f;
        // +1 towards a goal pile (or onto a pairs pile), -1 away from one, 0 otherwise.
        int32_t direction = 0;
        std::shared_ptr<Misc::PartikelManager> partikelManager;
        std::shared_ptr<StyleManager> styleManager;
    };

    // The colours and values of the cards that may lie on card (KartenAufKarte), or on which card
    // may lie (KartenUnterKarte), under a pile's colour and value rules; colours ascending, values
    // ascending within a colour.
    using KartenPartner = std::pair<int, int>;
    std::vector<KartenPartner> KartenAufKarte(const Karte& card, const AcceptFarbe::Enumeration& colourRule,
                                              const AcceptWert::Enumeration& valueRule, const WrapAround& wrap,
                                              const bool& pairs);
    std::vector<KartenPartner> KartenUnterKarte(const Karte& card, const AcceptFarbe::Enumeration& colourRule,
                                                const AcceptWert::Enumeration& valueRule, const WrapAround& wrap,
                                                const bool& pairs);

    class Kartenmanager : public UndoObjekt, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using Signals = SigSlot::multi_threaded_local;
        using Vector4 = cml::vector<float, cml::fixed<4, -1>>;
        static constexpr int kScores = ScoreEvent::ENDE;

        explicit Kartenmanager(std::shared_ptr<StyleManager> styleManager = nullptr);
        ~Kartenmanager() override;
        Kartenmanager(const Kartenmanager&) = delete;
        Kartenmanager& operator=(const Kartenmanager&) = delete;

        // An empty table with the defaults; the included files, the result and the services stay.
        void Clear();

        // Every card's and pile's history is cut with the manager's.
        void Truncate(const int& from) override;

        // The first pile (or template) of that name in list order; empty when there is none.
        std::shared_ptr<Kartenstapel> GetStapel(const std::wstring& name) const;
        std::shared_ptr<Kartenstapel> GetStapelVorlage(const std::wstring& name) const;
        // The card whose id is that number; empty when there is none.
        std::shared_ptr<Karte> GetKarteById(const int& id) const;
        // The piles whose root layout asks for an extra card by itself: the extra cards a game reveals.
        uint32_t CountAutoExtraCardWishStapel() const;
        // Every pile of that kind, of that name, or of one of those names, in list order.
        std::vector<std::shared_ptr<Kartenstapel>> GetStapelByTyp(const StapelTyp::Enumeration& kind) const;
        std::vector<std::shared_ptr<Kartenstapel>> GetStapelList(const std::wstring& name) const;
        std::vector<std::shared_ptr<Kartenstapel>> GetStapelListByNames(const std::set<std::wstring>& names) const;
        // Tells whether the SPECIAL_STAPEL pile is missing (always), or with report has just run empty or
        // been filled again.
        void CheckSpecialStapel(const bool& report);
        // The end-of-game flight of the cards of that name; its time in seconds, 0 when none played.
        float PlayFlyAnimation(const std::wstring& name);
        // Creating a cue plays it; callers drop the handle. A name no cue has plays nothing.
        std::shared_ptr<Engine::ISoundCue> CreateCue(const std::wstring& name) const;

        // Reads a game definition: included files, templates, piles, dynamic pile positions, the rules
        // and the start score. fileName is empty for the level file itself; without files an
        // included file is looked up through every mounted file system.
        void LoadLevel(const Engine::XML::Node& node, const std::wstring& fileName,
                       std::shared_ptr<Engine::IFileSystem> files = nullptr);
        bool IsDeckFarbe(const int& colour) const { return params.IsDeckFarbe(colour); }
        bool IsDeckWert(const int& value) const { return params.IsDeckWert(value); }

        // Score: points per score event, their sum the total, never below 0.
        void AddScore(const int& event, const float& points);
        void SetScore(const int& event, const float& points);
        float GetTotalScore() const;
        // Writes the table's card counts into the statistics and runs the win test; whether the
        // game is decided.
        bool UpdateStatistik();
        // The win test, then the lost test: no legal move left.
        bool CheckLost();
        // Ends the game from outside: 1 won, -1 lost, 0 as the table stands. The game stops as
        // when the rules end it, and the end is announced once.
        void CheckGameEnd(const int& outcome);

        // The templates, then the piles of one level node (their star type its STERNETYP), each
        // remembering the file it came from; then the piles in the stable order of REIHENFOLGE.
        void ReadStapel(const Engine::XML::Node& level, const std::wstring& fileName);

        // Slots of the style manager's signals; they answer 0 and let later slots run.
        int32_t OnKartensetChanged(std::shared_ptr<Kartenset> set);
        int32_t OnGameStyleChanged(std::shared_ptr<GameStyle> style);
        int32_t OnBackgroundChanged(int number);

        // Slots of the game style's signals; the multiplier and the combo statistics come with the combos.
        int32_t OnMultiplierIncreased(const float& multiplier);
        int32_t OnMultiplierDecreased(const float& multiplier);
        int32_t OnComboLengthChanged(const uint32_t& length);
        int32_t OnComboBroken(const uint32_t& length);
        int32_t OnMaxComboChanged(const uint32_t& length);

        // Moves and scales the piles the level pins to the window; nothing without a camera.
        void ApplyDynamicStapelPoses();

        // The drawing pass: with flag 4 every pile and card, else the ones no dynamic position names.
        void QueueRender(const DrawParams& params, RenderQueue& queue);
        // The topmost card under the area, else the last pile in queue order: 0 nothing, 1 a card on
        // no pile, 2 a pile, 3 a card and its pile. The outputs are written only on a find.
        int PickObjekt(const HitTestParams& params, std::shared_ptr<Karte>& karte,
                       std::shared_ptr<Kartenstapel>& stapel, const std::vector<StackEntry>& exclude);
        // The union of the piles without a dynamic position, grown by their cards' targets.
        void GetTableRect(Engine::RECTANGLE<float>& rect) const;

        // The deck of the game definition, then one extra card per automatic extra-card wish and
        // one bonus card per bonus wish; the number of piles.
        int CreateKarten();
        // Where a card starts its flight to its pile: outside the screen towards the pile, or above.
        void PlaceAtDealStart(const Engine::RECTANGLE<float>& table, std::shared_ptr<Karte> card,
                              std::shared_ptr<Kartenstapel> pile);
        // Shuffles by the game number's generator and deals pile by pile; instant lays out at once.
        void DealKarten(const unsigned& wildcards, const unsigned& jokers, const bool& instant);
        // The piles the last deal filled.
        uint32_t GetFilledStapelCount() const { return filledStapel; }
        // The table's part of a frame: the due deal sounds, the piles and the cards that are not at
        // rest, the pinned piles; a change marks the drawer dirty and asks its GUI for a redraw.
        // Whether anything changed.
        bool UpdateTable(const float& animDt);

        // Rebuilds the list of legal moves, best first, and tells its size; the number of moves.
        uint32_t FindMoves();
        // MOVEABLE, HAS_LEGAL_MOVE or HAS_GOAL_MOVE for a card its pile lets go, by the move list.
        int32_t GetMoveMarkFlags(std::shared_ptr<Karte> card) const;
        // The stack (taken out of from, which may be empty) goes to the first other pile that takes it.
        bool MoveToAcceptingStapel(std::vector<StackEntry> stack, std::shared_ptr<Karte> karte,
                                   std::shared_ptr<Kartenstapel> from);
        // The same onto goal piles only, and onto pairs piles unless goalOnly; index delays the move
        // in a chain of automatic moves.
        bool MoveToZielStapel(std::vector<StackEntry> stack, const unsigned& index, const bool& goalOnly,
                              std::shared_ptr<Karte> karte, std::shared_ptr<Kartenstapel> from);
        // Sends free face-up cards of only (or of every ordinary pile) to the goal piles until none
        // moves, each card at most once; whether any moved.
        bool MoveAllToZiel(std::shared_ptr<Kartenstapel> only);
        // Goal piles, special cards, hints and combos.
        // The special piles: the first WILDCARD pile, else the first WILDCARD_JOKER one; the first
        // JOKER pile, else the first WILDCARD_JOKER one; the first BONUS pile. Empty when missing.
        std::shared_ptr<Kartenstapel> GetWildcardStapel() const;
        std::shared_ptr<Kartenstapel> GetJokerStapel() const;
        std::shared_ptr<Kartenstapel> GetBonusStapel() const;
        // Collects freed extra cards, uses up keys on goal piles and opens locks, and sends freed
        // wildcards, jokers and bonus cards to their piles, pass after pass until one changes
        // nothing; the number of passes.
        uint32_t CheckSpecialKarten();
        // CheckSpecialKarten, then counts the cards on the goal piles; with report the cards that
        // came onto them score, one booking each, and cards taken off cost points.
        void UpdateZielKarten(const bool& report);
        // A free EXTRA card a pile reports leaves the table and is counted; other cards stay.
        void OnExtraKarteFound(std::shared_ptr<Kartenstapel> pile, std::shared_ptr<Karte> card);
        // A start wildcard or joker, face up on its special pile; empty without that pile. The
        // deck count grows either way.
        std::shared_ptr<Karte> CreateWildcardKarte(const int& colour, const int& value);
        std::shared_ptr<Karte> CreateJokerKarte(const int& colour, const int& value);
        // Shows one possible move: the first towards a goal pile for free, or the next of the
        // cycle, counted and, unless free, paid for. Whether a move was shown.
        bool ShowTipp(const bool& goalOnly, const bool& free);
        // Plays both cues of the current game style's sound event.
        void PlaySoundEvent(const int& event) const;
        // Starts the card set's emitter (a `Kartenset` emitter index) at a card or pile; nothing without a
        // card set or for an index it has no name for.
        void StartCardEffect(const int& emitter, const KartenObjekt& at) const;
        // The particle system the hint effects start in; may be empty.
        std::shared_ptr<Misc::PartikelManager> GetPartikelManager() const { return partikelManager; }

        // Play by mouse: the frame update, the press, drag and drop, and the undo of the whole table.
        // The saved state of the manager itself: scores, goal counts and the card order.
        class KartenmanagerUndoData : public UndoData
        {
        public:
            explicit KartenmanagerUndoData(Kartenmanager& manager);
            void Restore() override;
            // The manager's state now, into this record's storage.
            void Fill(Kartenmanager& source);

        private:
            friend class Kartenmanager;

            Kartenmanager* manager;
            std::array<float, kScores> scores;
            std::array<float, kScores> displayScores;
            uint32_t extraKartenFound;
            uint32_t zielPlaced;
            uint32_t zielPending;
            uint32_t zielCount;
            std::vector<std::shared_ptr<Karte>> karten;
        };
        // One history step of the manager, every card and every pile, after due work is done.
        void TakeSnapshot() override;
        // The current step of every history replaced by the present table.
        void UpdateSnapshot();
        // Moves every history by steps (negative: back); the steps the manager's own history took.
        // Nothing on a decided game. asBonus books nothing and keeps the multiplier unless
        // countAnyway.
        virtual int Undo(const int& steps, const bool& asBonus, const bool& countAnyway);
        // One frame: sounds, piles and cards, score display, time, hover marks, refit and the
        // deferred check. dt 0 without force leaves the hover pass out.
        void Update(const double& dt, const double& animDt, const cml::vector2f& cursor, const bool& force);
        // Grows the camera's view to the table; never narrows it.
        void FitTable();
        // action 0 the left button, 1 the right; others only count as input.
        void OnActionStart(Engine::Cursor& cursor, const int& action, const unsigned long& doubleClickTime);
        void OnCursorMove(Engine::Cursor& cursor);
        void OnActionStop(Engine::Cursor& cursor, const int& action);
        // The same at a screen point; held tells whether the left button is down.
        void PressAt(const cml::vector2f& at, const int& action, const unsigned long& doubleClickTime);
        void MoveBy(const cml::vector2f& delta, const bool& held);
        void ReleaseAt(const cml::vector2f& at, const int& action);
        // Screen points of the best move: where to press and where to let go; false without one.
        bool GetTestMovePoints(cml::vector2f& from, cml::vector2f& to) const;
        // Bit 1 a card, bit 2 a pile; with exclude, the object most overlapped by those cards.
        int FindDropTarget(const HitTestParams& pick, std::shared_ptr<Karte>& karte,
                           std::shared_ptr<Kartenstapel>& stapel, std::vector<StackEntry> exclude);
        void ClearAcceptMarks();
        // Arms the deferred check of the frame update after a change.
        void ScheduleCheck();
        // The tick count of the last hover pass, press or release; one per process.
        static uint32_t lastInputTime;
        // The tick count source, replaceable by tests.
        static uint32_t (*tickCount)();
        std::shared_ptr<Karte> dragKarte;
        std::vector<StackEntry> dragStack;
        std::shared_ptr<Kartenstapel> dragQuellStapel;
        std::shared_ptr<Karte> lastKarte;
        uint32_t lastClickTime = 0;
        uint32_t lastRightClickTime = 0;
        std::shared_ptr<Karte> acceptKarte;
        std::shared_ptr<Kartenstapel> acceptStapel;
        std::shared_ptr<Karte> hoverKarte;
        bool checkPending = false;
        float checkTimer = -1.0f;
        bool inSnapshot = false;
        Engine::RECTANGLE<float> tableRect{0.0f, 0.0f, 0.0f, 0.0f};
        // Where the last hover pass looked, and whether the table moved since.
        cml::vector2f hoverCursor{-1e30f, -1e30f};
        bool tableChangedSinceHover = true;
        // ---- A new game from its game number, and the statistics the level goals start from ----
        using StartKartenList = std::vector<std::pair<int32_t, int32_t>>;
        // Deals a new game on the loaded table: an empty spielNummer takes the clock and stores it as
        // the game number. The services replace the ones held; any of them may be empty.
        void NewGame(const std::wstring& spielNummer, const bool& instant, StartKartenList wildcards,
                     StartKartenList jokers, float startScore, std::shared_ptr<Camera> camera,
                     std::shared_ptr<Misc::BaseStatistik> statistik,
                     std::shared_ptr<Misc::PartikelManager> partikelManager,
                     std::shared_ptr<Misc::AchivementManager> achivementManager, std::weak_ptr<Drawer> drawer);
        // The number a game number deals: its leading decimal number, or for a text without one (that
        // is not "0") the sum of its character codes weighted by position, wrapping in 32 bits.
        static int32_t SpielNummerToSeed(const std::wstring& text);
        // A seed as a game number, signed so that it reads back to the same 32 bits.
        static std::wstring SeedToSpielNummer(const unsigned& seed);
        // One wildcard per pair of the first list, then one joker per pair of the second.
        void AddStartSpecialKarten(const StartKartenList& wildcards, const StartKartenList& jokers);
        // The card and pile counts of the dealt table, the start values and the per-game counters
        // into the statistics; then the lock kinds the cards use, also without statistics.
        void InitStartStatistik();
        // Cards on the counted piles, by kind: goal piles (ZIEL) and the others (NEIN); END piles count
        // nowhere. The empty-pile counts are over the not-on-goal piles.
        struct TableCounts
        {
            struct Kinds
            {
                uint32_t normal = 0;
                uint32_t extra = 0;
                uint32_t bonus = 0;
                uint32_t All() const { return normal + extra + bonus; }
            };
            Kinds on;
            Kinds off;
            Kinds emptyOff;
            uint32_t emptyExtraBonus = 0;
            uint32_t emptyAll = 0;
        };
        TableCounts CountTable() const;
        // The counts as the statistics the goals read (nothing without statistics).
        void WriteTableStatistik(const TableCounts& counts);
        // The game number of the running game.
        std::wstring spielNummer;
        // Bonus tools and card flights.
        // Arms AUFDECKEN (when a face-down card can be turned), REMOVE and the other plain modes
        // for the next press, or carries SHUFFLE, UNDO, TIPP and ADD_CARDS out at once and returns
        // to NORMAL. Whether the tool had its effect; true for a mode that is only set.
        bool SetClickMode(const ClickMode::Enumeration& mode);
        ClickMode::Enumeration GetClickMode() const { return clickMode; }
        // One more than the largest id of the card list, 0 for an empty list.
        int NextKartenId() const;

        SigSlot::signal0<Signals> SnapshotTaken;
        SigSlot::signal1<int, Signals> HistoryTruncated;
        SigSlot::signal0<Signals> SnapshotReplaced;
        SigSlot::signal1<int, Signals> UndoDone;
        // Won, total score, playing time, extra cards found, cards not on the goal piles, share on them.
        SigSlot::signal6<const bool&, const float&, const float&, const unsigned long&, const unsigned long&,
                         const float&, Signals>
            GameEnded;
        SigSlot::signal2<const std::wstring&, const bool&, Signals> TooltipChanged;
        SigSlot::signal1<const Vector4&, Signals> LockKindsInGame;
        SigSlot::signal1<const Vector4&, Signals> LocksOpened;
        SigSlot::signal1<Karte&, Signals> SpecialKarteFound;
        SigSlot::signal1<Karte&, Signals> WildcardFound;
        SigSlot::signal1<Karte&, Signals> JokerFound;
        SigSlot::signal1<Karte&, Signals> BonusKarteFound;
        SigSlot::signal1<Karte&, Signals> SpecialKarteReleased;
        SigSlot::signal1<Karte&, Signals> WildcardLost;
        SigSlot::signal1<Karte&, Signals> JokerDropped;
        SigSlot::signal3<Karte&, unsigned long, unsigned long, Signals> ExtraKarteFound;
        SigSlot::signal1<const unsigned long&, Signals> KartenToZiel;
        SigSlot::signal1<Karte&, Signals> KarteToZiel;
        SigSlot::signal2<KartenObjekt&, bool, Signals> ObjektClicked;
        SigSlot::signal3<Karte&, std::shared_ptr<Kartenstapel>, std::shared_ptr<Kartenstapel>, Signals> KartenMoved;
        SigSlot::signal1<const unsigned long&, Signals> ComboChanged;
        SigSlot::signal1<const unsigned long&, Signals> ComboEnded;
        SigSlot::signal0<Signals> NoSpecialStapel;
        SigSlot::signal1<Kartenstapel&, Signals> SpecialStapelEmpty;
        SigSlot::signal1<Kartenstapel&, Signals> SpecialStapelFilled;
        SigSlot::signal2<const ClickMode::Enumeration&, const bool&, Signals> ClickModeDone;
        SigSlot::signal1<const unsigned long&, Signals> MoveCountChanged;
        SigSlot::signal1<const bool&, Signals> MovesLeftChanged;

        std::vector<std::shared_ptr<Karte>> karten;
        std::vector<std::shared_ptr<Kartenstapel>> stapel;
        std::vector<std::shared_ptr<Kartenstapel>> stapelVorlagen;
        KartenmanagerParams defaultParams;
        KartenmanagerParams params;
        std::array<float, kScores> scores{};
        std::array<float, kScores> displayScores{};
        uint32_t extraKartenFound = 0;
        float playTime = 0.0f;
        std::shared_ptr<KartenObjekt> tooltipObjekt;
        std::wstring tooltipText;
        std::shared_ptr<StyleManager> styleManager;
        int32_t result = 0;
        bool endSignalled = false;
        bool snapshotPending = false;
        bool refitPending = false;
        std::vector<Zug> zuege;
        // The move the next cycling hint shows, taken modulo the list's length.
        uint32_t tippIndex = 0;
        uint32_t zielPlaced = 0;
        uint32_t zielPending = 0;
        uint32_t zielCount = 0;
        std::shared_ptr<GameStyle> gameStyle;
        ClickMode::Enumeration clickMode = ClickMode::NORMAL;
        bool specialStapelEmpty = false;
        struct DelayedSound
        {
            float delay;
            std::wstring cue;
        };
        std::vector<DelayedSound> delayedSounds;
        int32_t autoMoveCount = -1;
        std::vector<std::wstring> includedFiles;
        std::vector<std::wstring> includedPostFiles;
        bool anyPairsStapel = false;
        std::vector<DynamicStapelPos> dynamicStapelPoses;
        bool cameraAlignCardsTop = false;
        std::shared_ptr<Misc::BaseStatistik> statistik;
        std::shared_ptr<Misc::AchivementManager> achivementManager;
        std::shared_ptr<Misc::PartikelManager> partikelManager;
        // The tick count of the last drawing pass, read by the objects as they queue.
        uint32_t renderStamp = 0;
        // Cards sent to their deal start.
        uint32_t dealCounter = 0;
        // The level file, for the lines about the game as a whole; set by the host.
        std::wstring levelFile;
        std::shared_ptr<Camera> camera;
        // Marked dirty when the table changes.
        std::weak_ptr<Drawer> drawer;
        // The table at rest: whether a card was at work in the last frame, which asks
        // the piles to look at their uncovered cards.
        bool tableStirred = true;
        // The move search's links: moveLinks[i][j] whether pile i gives cards to pile j by their
        // name lists, for the piles in moveLinkPiles; resolved again when the piles change.
        std::vector<const Kartenstapel*> moveLinkPiles;
        std::vector<std::vector<char>> moveLinks;

    private:
        // The card list as the busy list last took it: a change of any of these takes it again.
        struct BusySource
        {
            size_t size = 0;
            const void* data = nullptr;
            const Karte* first = nullptr;
            const Karte* last = nullptr;
            bool operator==(const BusySource&) const = default;
        };
        // The cards with work to do; a list whose cards were swapped for others of the same
        // count (a new deal, an undo) is marked stale by whoever swapped them.
        std::shared_ptr<BusyCards> busyCards;
        BusySource busySource;
        bool busyStale = true;
        // Takes the card list again when it changed; the busy list and the pick boxes follow it.
        void syncBusy();
        SpareRecords<KartenmanagerUndoData> spareRecords;
        void recordDropped(std::unique_ptr<UndoData> record) override;

        // Sounds, piles and cards of one frame; whether anything changed.
        bool stepTable(const float& animDt);
        void hoverPass(const double& dt, const cml::vector2f& cursor);
        void dragHoverPass(const cml::vector2f& cursor);
        void releaseTooltip();
        void growByMargins(Engine::RECTANGLE<float>& rect) const;
        // A press while a bonus tool is armed: the right button disarms it, the left one turns up or
        // removes the card under the cursor.
        void bonusPress(const HitTestParams& pick, const int& action);
        void cardPress(const std::shared_ptr<Karte>& card, const std::shared_ptr<Kartenstapel>& pile,
                       const uint32_t& now, const unsigned long& doubleClickTime);
        void countStatistic(const wchar_t* name, const double& value) const;
        void countAchievement(const wchar_t* name) const;
        void startEffect(const int& emitter, const KartenObjekt* at) const;
        // The tail of the deal: covered cards become wildcards and jokers by chance, and a pairs
        // game gets a twin of each on its special pile.
        void dealSpecialKarten(unsigned wildcards, unsigned jokers, const bool& instant,
                               const Engine::RECTANGLE<float>& table);
        std::shared_ptr<Karte> createStartKarte(const int& colour, const int& value,
                                                const std::shared_ptr<Kartenstapel>& pile, const wchar_t* what);
        // Moves a freed special card onto its pile; a refusing pile keeps nothing and the card
        // stays where it lay.
        bool sendToSpecialPile(const std::shared_ptr<Karte>& card, Kartenstapel& from, Kartenstapel& to);
        void settleOnSpecialPile(const std::shared_ptr<Karte>& card, Kartenstapel& pile, const float& speed);
        // Which cards move, kept from pass to pass while nothing they read changes.
        MoveableMemo moveableMemo;
        // The card set's emitter with no spawn object, running from start off the table.
        void startPlainEffect(const int& emitter, const cml::vector2f& start = cml::vector2f(-1000.0f, -1000.0f)) const;
        // Carries an automatic move out onto target; a put that fails lays the stack back on from.
        bool carryOut(const std::vector<StackEntry>& stack, const std::shared_ptr<Karte>& karte,
                      const std::shared_ptr<Kartenstapel>& from, const std::shared_ptr<Kartenstapel>& target,
                      const int& index);
        void putBack(const std::vector<StackEntry>& stack, const std::shared_ptr<Kartenstapel>& from,
                     const std::shared_ptr<Kartenstapel>& target, const std::shared_ptr<Karte>& under);
        // The search's lists of each pile's uncovered cards, kept for their capacity.
        std::vector<std::vector<std::shared_ptr<Karte>>> uncoveredOfPiles;
        void readPiles(const Engine::XML::Node& level, const wchar_t* element, const uint32_t& starType,
                       const std::wstring& fileName, std::vector<std::shared_ptr<Kartenstapel>>& into);
        void readIncludes(const Engine::XML::Node& level, const wchar_t* element, std::vector<std::wstring>& done,
                          const std::shared_ptr<Engine::IFileSystem>& files);
        // One WAR line for each pile name of the piles and of the level's rules that finds no pile.
        void checkNames(const Engine::XML::Node& level) const;
        void scoreChanged(const float& before);
        // Counts the outcome in the statistics and emits GameEnded with the goal counts.
        void announceEnd(const bool& won, const bool& allOnGoal);
        // Cuts the links, pile and history of every card that only the manager's entries from
        // position from on still list (cards added after the current step and then undone): once
        // those entries go, cards lying on each other would otherwise hold each other for ever.
        void releaseCardsOnlyFrom(const int& from);

        int levelDepth = 0;
        uint32_t filledStapel = 0;
    };
}
