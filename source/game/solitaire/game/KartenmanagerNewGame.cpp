/*
 * Starts a game: turns the game number into a seed, creates and deals the cards, adds the special
 * ones, fits the camera and fills the statistics with their opening values. NewGame drives the
 * deal, and its order matters because the generator must be seeded before cards are made and the
 * table must be complete before it is measured. CountTable reads the piles and WriteTableStatistik
 * turns the counts into named values, so InitStartStatistik is useful only once the cards lie on
 * the table. Seed and number convert both ways, so a number shown to the player brings back the
 * same seed.
 */
#include "engine/gui/window/GUIWindow.h"
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "platform/win32/system/Clock.h"

#include <algorithm>
#include <cwctype>

namespace Solitaire
{
    // Skips leading blanks, takes one sign and then digits up to the first other character, so
    // "12ab" gives 12. Text that yields no usable number is hashed from its characters, so words
    // work as game numbers too.
    int32_t Kartenmanager::SpielNummerToSeed(const std::wstring& text)
    {
        size_t at = 0;
        while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at])))
            ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == L'-' || text[at] == L'+'))
            negative = text[at++] == L'-';
        // Read in 32 bits that wrap, as a seed is; a number of more digits keeps its low bits.
        uint32_t number = 0;
        for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at)
            number = number * 10u + static_cast<uint32_t>(text[at] - L'0');
        // Unsigned negation wraps, so "-1" becomes 4294967295 here and -1 again after the cast.
        if (negative)
            number = 0u - number;
        // Zero is ambiguous: it can mean no digits at all, or a number such as 4294967296 that
        // wrapped. Only the exact text "0" stands for seed 0; " 0" goes on to the character sum
        // and gives 32 * 1 + 48 * 2 = 128.
        if (number != 0 || text == L"0")
            return static_cast<int32_t>(number);
        uint32_t sum = 0;
        // Weighting by position keeps texts with the same letters apart: "ab" gives 97 + 2 * 98 =
        // 293, "ba" gives 98 + 2 * 97 = 292. Empty text gives 0.
        for (size_t i = 0; i < text.size(); ++i)
            sum += static_cast<uint32_t>(text[i]) * static_cast<uint32_t>(i + 1);
        return static_cast<int32_t>(sum);
    }

    // Prints the seed as a signed number, the form SpielNummerToSeed reads back to the same 32
    // bits: 4294967295 becomes "-1". Seed 0 becomes "0", the one zero text accepted there as a
    // number.
    std::wstring Kartenmanager::SeedToSpielNummer(const unsigned& seed)
    {
        return std::to_wstring(static_cast<int32_t>(seed));
    }

    // Creates the cards in list order, all wildcards before the first joker. Empty lists create
    // nothing.
    void Kartenmanager::AddStartSpecialKarten(const StartKartenList& wildcards, const StartKartenList& jokers)
    {
        for (const auto& [colour, value] : wildcards)
            CreateWildcardKarte(colour, value);
        for (const auto& [colour, value] : jokers)
            CreateJokerKarte(colour, value);
    }

    // An empty number asks for a new deal: the seed then comes from the tick count, and its text
    // is stored in spielNummer so that the deal can be named later. The card lists are taken by
    // value, so sorting them here leaves the caller's lists alone.
    void Kartenmanager::NewGame(const std::wstring& number, const bool& instant, StartKartenList wildcards,
                                StartKartenList jokers, float startScore, std::shared_ptr<Camera> newCamera,
                                std::shared_ptr<Misc::BaseStatistik> newStatistik,
                                std::shared_ptr<Misc::PartikelManager> newPartikelManager,
                                std::shared_ptr<Misc::AchivementManager> newAchivementManager,
                                std::weak_ptr<Drawer> newDrawer)
    {
        camera = std::move(newCamera);
        statistik = std::move(newStatistik);
        partikelManager = std::move(newPartikelManager);
        achivementManager = std::move(newAchivementManager);
        drawer = std::move(newDrawer);
        // Both end markers must be cleared together. A leftover result makes UpdateStatistik and
        // CheckLost return at once, and a leftover endSignalled keeps the end of the new game from
        // being announced.
        result = 0;
        endSignalled = false;
        spielNummer = number;
        scores[ScoreEvent::ACCUM] = startScore;
        displayScores[ScoreEvent::ACCUM] = startScore;

        const unsigned now = static_cast<unsigned>(GetTickCount());
        uint32_t seed = now;
        if (!spielNummer.empty())
            seed = static_cast<uint32_t>(SpielNummerToSeed(spielNummer));
        else
            spielNummer = SeedToSpielNummer(now);
        // Seeding comes before the cards are created and dealt, so that what those steps draw from
        // this shared generator follows from the game number.
        DealRandom::Get().Seed(seed);

        CreateKarten();
        DealKarten(static_cast<unsigned>(wildcards.size()), static_cast<unsigned>(jokers.size()), instant);
        // The stable sort keeps wildcards of equal value in their given order: values 5, 3, 5
        // become 3, first 5, second 5. The deal above needed only the list sizes, so sorting after
        // it changes nothing there.
        std::stable_sort(wildcards.begin(), wildcards.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        AddStartSpecialKarten(wildcards, jokers);
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            pile->MakeKartenVisible(params.globalMakeKartenVisibleVerh);
        ApplyDynamicStapelPoses();

        if (camera)
        {
            Engine::RECTANGLE<float> cards;
            GetTableRect(cards);
            const float width = cards.GetWidth();
            const float height = cards.GetHeight();
            const std::array<float, 4>& margin = params.extraSpace;
            // Each margin is a share of the ungrown size, in the order left, top, right, bottom.
            // Cards from x = 100 to 900 with 0.05 on both sides grow by 40 each way, to 60 and
            // 940.
            const float grown[4] = {cards.left - width * margin[0], cards.top - height * margin[1],
                                    cards.right + width * margin[2], cards.bottom + height * margin[3]};
            camera->SetCardsRect(grown);
            tableRect = Engine::RECTANGLE<float>(grown[0], grown[1], grown[2], grown[3]);
            camera->active = true;
            // Asked for again now that the camera and tableRect hold the grown rectangle; ShowArea
            // gets this second answer, not the first.
            GetTableRect(cards);
            if (const std::shared_ptr<Engine::GUIWindow>& window = camera->GetWindow())
            {
                const Engine::RECTANGLE<float> area = window->GetQuad().GetBoundingRect();
                // The casts cut off fractions, so an edge at 799.9 becomes 799.
                const Engine::RECTANGLE<int> screen(static_cast<int>(area.left), static_cast<int>(area.top),
                                                    static_cast<int>(area.right), static_cast<int>(area.bottom));
                camera->ShowArea(cml::vector2f(cards.left, cards.top), cml::vector2f(cards.right, cards.bottom), screen,
                                 0.0f, true);
            }
            camera->alignTop = cameraAlignCardsTop;
        }

        if (gameStyle)
        {
            gameStyle->ClearCombos();
            gameStyle->ResetMultiplier();
        }
        CheckSpecialStapel(false);
        // Every dealt card learns whether it lies on a goal pile, so that only later arrivals score.
        UpdateZielKarten(false);
        // The first step of the history; its deferred check counts the moves and ends a deal that
        // offers none.
        checkPending = true;
        checkTimer = -1.0f;
        // Taken after the special cards, the special pile check and the goal marks, so the first
        // step records the finished deal.
        TakeSnapshot();
        refitPending = true;
    }

    // Sorts the cards into those on goal piles and those off them, each split into normal, extra
    // and bonus. The empty counters look only at piles off the goal: one holding three normal
    // cards raises emptyOff.extra, emptyOff.bonus and emptyExtraBonus, but not emptyOff.normal or
    // emptyAll.
    Kartenmanager::TableCounts Kartenmanager::CountTable() const
    {
        using Engine::TriState;
        TableCounts counts;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
        {
            // Piles with another goal mode count on neither side, so on and off together can be
            // fewer than the cards in the game.
            if (pile->goalMode != ZielStapel::NEIN && pile->goalMode != ZielStapel::ZIEL)
                continue;
            TableCounts::Kinds count;
            if (const std::shared_ptr<Anordnung> root = pile->GetRootAnordnung())
            {
                // The three flag pairs exclude one another, so no card is counted twice in the
                // sums.
                count.normal = static_cast<uint32_t>(root->CountKarten(TriState::T_FALSE, TriState::T_FALSE));
                count.extra = static_cast<uint32_t>(root->CountKarten(TriState::T_TRUE, TriState::T_FALSE));
                count.bonus = static_cast<uint32_t>(root->CountKarten(TriState::T_FALSE, TriState::T_TRUE));
            }
            TableCounts::Kinds& sum = pile->goalMode == ZielStapel::ZIEL ? counts.on : counts.off;
            sum.normal += count.normal;
            sum.extra += count.extra;
            sum.bonus += count.bonus;
            if (pile->goalMode == ZielStapel::NEIN)
            {
                counts.emptyOff.normal += count.normal == 0;
                counts.emptyOff.extra += count.extra == 0;
                counts.emptyOff.bonus += count.bonus == 0;
                // This cannot be worked out from the two counters above. With one pile holding
                // only an extra card and another only a bonus card, each of them counts 1, yet no
                // pile lacks both.
                counts.emptyExtraBonus += count.extra == 0 && count.bonus == 0;
                counts.emptyAll += count.All() == 0;
            }
        }
        return counts;
    }

    namespace
    {
        struct StartValue
        {
            const wchar_t* name;
            double value;
            // The "to move" values stay with the game: a parent adding them up would count nonsense.
            bool forward = true;
        };

        // SET replaces the old figure, so the same table can be written again after a move without
        // adding up.
        void writeValues(Misc::BaseStatistik& statistik, const StartValue* values, size_t count)
        {
            for (size_t i = 0; i < count; ++i)
                statistik.ChangeValue(values[i].name, values[i].value, Misc::StatistikChangeType::SET,
                                      values[i].forward, false);
        }
    }

    // Writes the current state only; UpdateStatistik calls it again during the game, while the
    // names ending in _START are written by InitStartStatistik alone.
    void Kartenmanager::WriteTableStatistik(const TableCounts& c)
    {
        if (!statistik)
            return;
        // Converting to double before subtracting avoids unsigned wrap-around: 52 cards with 4
        // allowed to stay give 48, and 2 cards give -2. The value is not held at zero.
        const double toMoveNormal = double(c.off.normal) - params.anzNotInGoal;
        const double toMove = double(c.off.All()) - params.anzNotInGoal;
        const StartValue values[] = {
            {L"CARDS_NOT_ON_GOAL_NORMAL", double(c.off.normal)},
            {L"CARDS_ON_GOAL_NORMAL", double(c.on.normal)},
            {L"CARDS_TO_MOVE_TO_GOAL_NORMAL", toMoveNormal, false},
            {L"STAPEL_EMPTY_NORMAL", double(c.emptyOff.normal)},
            {L"CARDS_NOT_ON_GOAL_EXTRA", double(c.off.extra)},
            {L"CARDS_ON_GOAL_EXTRA", double(c.on.extra)},
            {L"STAPEL_EMPTY_EXTRA", double(c.emptyOff.extra)},
            {L"CARDS_NOT_ON_GOAL_BONUS", double(c.off.bonus)},
            {L"CARDS_ON_GOAL_BONUS", double(c.on.bonus)},
            {L"STAPEL_EMPTY_BONUS", double(c.emptyOff.bonus)},
            {L"CARDS_NOT_ON_GOAL_EXTRA_BONUS", double(c.off.extra + c.off.bonus)},
            {L"CARDS_ON_GOAL_EXTRA_BONUS", double(c.on.extra + c.on.bonus)},
            {L"STAPEL_EMPTY_EXTRA_BONUS", double(c.emptyExtraBonus)},
            {L"CARDS_NOT_ON_GOAL", double(c.off.All())},
            {L"CARDS_ON_GOAL", double(c.on.All())},
            {L"CARDS_TO_MOVE_TO_GOAL", toMove, false},
            {L"STAPEL_EMPTY", double(c.emptyAll)},
        };
        writeValues(*statistik, values, std::size(values));
    }

    // Collects the locks of all cards, writes the same counts once as current and once as starting
    // values, then sets up the counters of the game. Without a statistics object the locks are
    // still reported.
    void Kartenmanager::InitStartStatistik()
    {
        Vector4 locks(0.0f, 0.0f, 0.0f, 0.0f);
        bool anyLock = false;
        for (const std::shared_ptr<Karte>& card : karten)
        {
            const cml::vector4f lock = card->GetComingLock();
            if (lock[0] == 0.0f && lock[1] == 0.0f && lock[2] == 0.0f && lock[3] == 0.0f)
                continue;
            anyLock = true;
            // Each component keeps its largest value over all cards: (1, 0, 0, 0) and (0, 0, 2, 0)
            // give (1, 0, 2, 0).
            for (int i = 0; i < 4; ++i)
                locks[i] = std::max(locks[i], lock[i]);
        }

        if (statistik)
        {
            const TableCounts c = CountTable();
            WriteTableStatistik(c);
            const double toMoveNormal = double(c.off.normal) - params.anzNotInGoal;
            const double toMove = double(c.off.All()) - params.anzNotInGoal;
            const StartValue start[] = {
                {L"CARDS_NOT_ON_GOAL_NORMAL_START", double(c.off.normal)},
                {L"CARDS_ON_GOAL_NORMAL_START", double(c.on.normal)},
                {L"CARDS_TO_MOVE_TO_GOAL_NORMAL_START", toMoveNormal, false},
                {L"STAPEL_EMPTY_NORMAL_START", double(c.emptyOff.normal)},
                {L"CARDS_NORMAL_START", double(c.on.normal + c.off.normal)},
                {L"CARDS_NOT_ON_GOAL_EXTRA_START", double(c.off.extra)},
                {L"CARDS_ON_GOAL_EXTRA_START", double(c.on.extra)},
                {L"STAPEL_EMPTY_EXTRA_START", double(c.emptyOff.extra)},
                {L"CARDS_EXTRA_START", double(c.off.extra + c.on.extra)},
                {L"CARDS_NOT_ON_GOAL_BONUS_START", double(c.off.bonus)},
                {L"CARDS_ON_GOAL_BONUS_START", double(c.on.bonus)},
                {L"STAPEL_EMPTY_BONUS_START", double(c.emptyOff.bonus)},
                {L"CARDS_BONUS_START", double(c.off.bonus + c.on.bonus)},
                {L"CARDS_NOT_ON_GOAL_EXTRA_BONUS_START", double(c.off.extra + c.off.bonus)},
                {L"CARDS_ON_GOAL_EXTRA_BONUS_START", double(c.on.extra + c.on.bonus)},
                {L"STAPEL_EMPTY_EXTRA_BONUS_START", double(c.emptyExtraBonus)},
                {L"CARDS_EXTRA_BONUS_START", double(c.off.extra + c.off.bonus + c.on.extra + c.on.bonus)},
                {L"CARDS_NOT_ON_GOAL_START", double(c.off.All())},
                {L"CARDS_ON_GOAL_START", double(c.on.All())},
                {L"CARDS_TO_MOVE_TO_GOAL_START", toMove, false},
                {L"STAPEL_EMPTY_START", double(c.emptyAll)},
                {L"CARDS_START", double(c.off.All() + c.on.All())},
            };
            writeValues(*statistik, start, std::size(start));

            using Type = Misc::StatistikChangeType;
            struct Counter
            {
                const wchar_t* name;
                Type::Enumeration type;
                double value;
                bool forward;
            };
            // These rows differ in how they change a value, so each carries its own type, unlike
            // the pure SET rows above. POINTS is not forwarded, just as in scoreChanged.
            const Counter counters[] = {
                {L"TIME", Type::INCREMENT, 0.0, true},
                {L"CARDS_MOVED", Type::INCREMENT, 0.0, true},
                {L"UNDO", Type::INCREMENT, 0.0, true},
                {L"POINTS", Type::INCREMENT, double(GetTotalScore()), false},
                {L"MIX", Type::INCREMENT, 0.0, true},
                {L"TIPP", Type::INCREMENT, 0.0, true},
                {L"DBL_CLICK", Type::INCREMENT, 0.0, true},
                {L"CLICK", Type::INCREMENT, 0.0, true},
                {L"FAIL_CLICK", Type::INCREMENT, 0.0, true},
                {L"MOUSE_ODO", Type::INCREMENT, 0.0, true},
                {L"EXTRACARDS_FOUND", Type::SET, double(extraKartenFound), true},
                {L"EXTRACARDS_GES", Type::SET, double(c.off.extra + c.on.extra), true},
                {L"MAX_MULTIPLIKATOR", Type::MAXIMIZE, 0.0, true},
                {L"MAX_COMBO_LENGTH", Type::MAXIMIZE, 0.0, true},
                {L"COMBO_MOVES", Type::INCREMENT, 0.0, true},
                {L"COMBOS_STARTED", Type::INCREMENT, 0.0, true},
            };
            for (const Counter& counter : counters)
                statistik->ChangeValue(counter.name, counter.value, counter.type, counter.forward, true);
        }

        // Sent last and only once for the whole deal, and not at all when no card carries a lock.
        if (anyLock)
            LockKindsInGame.emit(locks);
    }
}
