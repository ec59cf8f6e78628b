/*
 * Keeps the cards of a pile: lists them, puts them on, takes them off, moves them between piles
 * and does the upkeep over time. The lists come from walking the layouts from rootLayout along
 * GetNext, and a card counts as uncovered when nothing lies above it. MoveKarte takes a card off
 * with RemoveKarte and hands it to the target's AddKarte, while AddKarte on a pairs pile calls
 * MoveKarte in turn; noPairHandling ends that circle. Changing which pile holds a card does not
 * lay it out: callers run Anordnen afterwards, and a delayed Anordnen waits until Update has
 * counted its time down.
 */
#include "engine/engine/math/Randomizer.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace Solitaire
{
    namespace
    {
        // A pile may have no style yet, so the speeds here and in showSpeed fall back to fixed
        // values.
        float layoutSpeed(const std::shared_ptr<Style>& style)
        {
            return style ? style->layoutSpeed : 1.0f;
        }

        float showSpeed(const std::shared_ptr<Style>& style)
        {
            return style ? style->showSpeed : 2.0f;
        }

        // Each layout once, though layouts that continue two others (a pyramid) are reached by
        // several paths: a walk path by path would cost the number of paths, not of layouts. The
        // order is that of the layouts' own walk, so the cards come in chain order.
        void collect(const Anordnung& layout, std::unordered_set<const Anordnung*>& seen, const bool& faceDown,
                     const bool& faceUp, std::vector<std::shared_ptr<Karte>>& out)
        {
            if (!seen.insert(&layout).second)
                return;
            for (const std::shared_ptr<Karte>& card : layout.GetKartenList())
                if (card->IsVisible() ? faceUp : faceDown)
                    out.push_back(card);
            for (const std::shared_ptr<Anordnung>& next : layout.GetNext())
                collect(*next, seen, faceDown, faceUp, out);
        }

        // Drops covered cards in place and keeps the order of the rest, so the front stays the
        // first uncovered card in chain order.
        void freeOf(std::vector<std::shared_ptr<Karte>>& cards)
        {
            std::erase_if(cards, [](const std::shared_ptr<Karte>& card) { return !card->GetAbove().empty(); });
        }
    }

    // Shifts start, target and current value of the position alike, so a movement under way keeps
    // its course. A card at (1, 0) on its way from (0, 0) to (2, 0), moved by (1, 0), goes on from
    // (2, 0) to (3, 0).
    void Karte::MoveBy(const cml::vector2f& difference)
    {
        wake();
        position.from += difference;
        position.to += difference;
        position.value += difference;
        pendingPosition += difference;
        changed = true;
    }

    // Appends to out without clearing it; a pile with no root layout adds nothing.
    void Kartenstapel::GetKarten(std::vector<std::shared_ptr<Karte>>& out, const bool& faceDown,
                                 const bool& faceUp) const
    {
        if (!rootLayout)
            return;
        std::unordered_set<const Anordnung*> seen;
        collect(*rootLayout, seen, faceDown, faceUp, out);
    }

    uint32_t Kartenstapel::CountKarten() const
    {
        if (!rootLayout)
            return 0;
        // With a single layout no card can be reached twice, so the bookkeeping below is skipped.
        if (rootLayout->GetNext().empty())
            return static_cast<uint32_t>(rootLayout->GetKartenList().size());
        // Layouts are few; those already counted are kept on the stack unless there are many.
        constexpr size_t kInline = 16;
        std::array<const Anordnung*, kInline> inlineSeen{};
        std::vector<const Anordnung*> moreSeen;
        size_t seenCount = 0;
        const auto seen = [&](const Anordnung* layout) {
            // The search end stops at 16, because seenCount goes on counting past the array: the
            // 17th layout goes into moreSeen and makes seenCount 17.
            const auto end = inlineSeen.begin() + static_cast<std::ptrdiff_t>(std::min(seenCount, kInline));
            if (std::find(inlineSeen.begin(), end, layout) != end ||
                std::find(moreSeen.begin(), moreSeen.end(), layout) != moreSeen.end())
                return true;
            if (seenCount < kInline)
                inlineSeen[seenCount] = layout;
            else
                moreSeen.push_back(layout);
            ++seenCount;
            return false;
        };
        uint32_t count = 0;
        // A lambda cannot name itself, so it receives itself as its first argument to recurse.
        const auto walk = [&](const auto& self, const Anordnung& layout) -> void {
            if (seen(&layout))
                return;
            count += static_cast<uint32_t>(layout.GetKartenList().size());
            for (const std::shared_ptr<Anordnung>& next : layout.GetNext())
                self(self, *next);
        };
        walk(walk, *rootLayout);
        return count;
    }

    void Kartenstapel::GetFreeKarten(std::vector<std::shared_ptr<Karte>>& out) const
    {
        // Filtering a list of its own leaves entries the caller already had in out untouched.
        std::vector<std::shared_ptr<Karte>> cards;
        GetKarten(cards, true, true);
        freeOf(cards);
        out.insert(out.end(), cards.begin(), cards.end());
    }

    std::shared_ptr<Karte> Kartenstapel::GetFirstKarte() const
    {
        std::vector<std::shared_ptr<Karte>> cards;
        GetFreeKarten(cards);
        return cards.empty() ? nullptr : cards.front();
    }

    bool Kartenstapel::AddKarte(const bool& relink, const bool& noPairHandling, const bool& noPairMove,
                                std::shared_ptr<Karte> card, std::shared_ptr<Karte> onto)
    {
        if (!card)
            return false;
        // An onto card that lies in no layout of this pile gives no layout, and the card is then
        // not taken.
        const std::shared_ptr<Anordnung> layout = onto ? FindAnordnung(onto) : rootLayout;
        std::vector<std::shared_ptr<Karte>> uncovered;
        if (layout)
        {
            // Taken before the card joins the chain; afterwards the card itself could turn up as
            // its own partner, and the card it covers would no longer count as uncovered.
            std::unordered_set<const Anordnung*> seen;
            collect(*layout, seen, true, true, uncovered);
            freeOf(uncovered);
        }
        const bool taken = layout && layout->AddKarteToChain(card);
        const bool pairing = !noPairHandling && pairs;
        if (!taken && !pairing)
            return false;

        std::shared_ptr<Kartenstapel> goal;
        // The first card on an empty pairs pile finds no uncovered partner and stays; a later one
        // can leave together with its partner.
        if (pairing && !noPairMove && !uncovered.empty() && !pairGoalPiles.empty() && manager)
        {
            // Shuffling a copy keeps the configured order. The first name the manager knows wins,
            // so names without a pile are passed over.
            std::vector<std::wstring> names = pairGoalPiles;
            DealRandom::Get().Shuffle(names);
            for (const std::wstring& name : names)
                if ((goal = manager->GetStapel(name)))
                    break;
        }
        // A card no layout took goes nowhere unless its pair move finds a goal: it is never lost.
        if (!taken && !goal)
            return false;
        if (taken)
        {
            card->SetScale(scale, layoutSpeed(style), 0.0f);
            if (relink && rootLayout)
                rootLayout->LinkKarten();
        }
        if (!goal)
            return true;

        const std::shared_ptr<Karte> partner = uncovered.front();
        // A taken card lies on this pile and has to come off it first, while an untaken one goes
        // straight to the goal. Both ways pass noPairHandling, so a goal that is itself a pairs
        // pile does not start another pair move.
        const bool placed = taken ? MoveKarte(card, *goal) : goal->AddKarte(true, true, false, card, nullptr);
        // Only the direct way needs a line here, since MoveKarte writes its own when the goal
        // refuses.
        if (!placed && !taken)
            SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<STAPEL> \"", GetName(),
                                 L"\": card \"", card->GetName(), L"\" has no place on the pair goal \"",
                                 goal->GetName(), L"\": the pair stays");
        // The partner has not been touched yet, so a refused card leaves it lying where it was.
        if (!placed)
            return taken;
        MoveKarte(partner, *goal);
        card->StoreLinkOffsets();
        partner->StoreLinkOffsets();
        // Both piles have changed: the goal gained cards and this pile lost its partner card.
        goal->Anordnen(layoutSpeed(style), {}, 0.0f);
        Anordnen(layoutSpeed(style), {}, 0.0f);
        return true;
    }

    // The card is looked for along the root layout's chain. Without relink the links between the
    // cards are left as they are, for a caller that relinks later.
    bool Kartenstapel::RemoveKarte(const bool& relink, std::shared_ptr<Karte> card)
    {
        if (!card || !rootLayout || !rootLayout->RemoveKarte(card))
            return false;
        if (relink)
            rootLayout->LinkKarten();
        return true;
    }

    bool Kartenstapel::MoveKarte(const std::shared_ptr<Karte>& card, Kartenstapel& target)
    {
        if (!card)
            return false;
        // Asked before the removal, because relinking changes what lies below the card.
        std::shared_ptr<Karte> below = card->GetKarteBelow(0);
        if (!RemoveKarte(true, card))
            return false;
        if (target.AddKarte(true, true, false, card, nullptr))
            return true;
        // The card below may belong to another pile, and FindAnordnung here could not place
        // anything onto it; the root chain is then tried instead.
        if (below && below->GetStapel().get() != this)
            below.reset();
        // Both attempts switch pair handling off, so putting the card back cannot send it to a
        // pair goal.
        const bool back =
            (below && AddKarte(true, true, true, card, below)) || AddKarte(true, true, true, card, nullptr);
        // The removal succeeded and no layout has the card, so it must not go on naming a pile.
        if (!back)
            card->SetStapel(nullptr);
        SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<STAPEL> \"", target.GetName(),
                             L"\" refused card \"", card->GetName(), L"\" from <STAPEL> \"", GetName(),
                             back ? L"\": the card went back" : L"\": the card has no place there either");
        return false;
    }

    void Kartenstapel::Anordnen(const float& speed, const std::vector<std::shared_ptr<Karte>>& excluded,
                                const float& delay)
    {
        // There is one pending layout per pile: a second delayed call replaces the speed, delay
        // and excluded cards of the first.
        if (delay > 0.0f)
        {
            pendingLayoutDelay = delay;
            pendingLayoutSpeed = speed;
            pendingLayoutExcluded = excluded;
            return;
        }
        // An immediate layout also cancels one still pending, which would otherwise run later with
        // older settings.
        pendingLayoutDelay = 0.0f;
        std::vector<std::shared_ptr<Karte>> cards;
        // The ratio counts the whole pile, not the single layout: 13 cards with a fillCount of 52
        // give 0.25 to each layout. All layouts have it before the first one is laid out.
        GetKarten(cards, true, true);
        // The default count of all bits set gives a ratio of about 0.
        const float ratio = static_cast<float>(cards.size()) / static_cast<float>(fillCount);
        for (const auto& [name, layout] : layouts)
            layout->fillRatio = ratio;
        for (const auto& [name, layout] : layouts)
            layout->Anordnen(speed, excluded);
    }

    // Cards are shifted by the difference and not laid out anew, so their random offsets and
    // running movements survive. A move by nothing leaves them alone.
    void Kartenstapel::SetPosition(const cml::vector2f& newPosition)
    {
        const cml::vector2f difference = newPosition - position;
        position = newPosition;
        if (difference[0] == 0.0f && difference[1] == 0.0f)
            return;
        std::vector<std::shared_ptr<Karte>> cards;
        GetKarten(cards, true, true);
        for (const std::shared_ptr<Karte>& card : cards)
            card->MoveBy(difference);
    }

    void Kartenstapel::SetScale(const float& newScale)
    {
        if (newScale == scale)
            return;
        scale = newScale;
        std::vector<std::shared_ptr<Karte>> cards;
        GetKarten(cards, true, true);
        for (const std::shared_ptr<Karte>& card : cards)
            card->SetScale(scale, 0.0f, 0.0f);
    }

    // Offsets between cards depend on the factor, so the pile is laid out again, with speed 0;
    // this also drops a pending layout.
    void Kartenstapel::SetOffsetFactor(const float& factor)
    {
        if (factor == offsetFactor)
            return;
        offsetFactor = factor;
        Anordnen(0.0f, {}, 0.0f);
    }

    // Draws one number for each face-down card, so each is decided by itself. A ratio of 0.5 with
    // a factor of 0.5 gives x = 0.25, which turns up about one card in four.
    void Kartenstapel::MakeKartenVisible(const float& factor)
    {
        const float x = makeVisibleRatio * factor;
        std::vector<std::shared_ptr<Karte>> cards;
        GetKarten(cards, true, false);
        // Leaves before the generator is touched, so a pile with nothing to turn up does not shift
        // the random numbers others get.
        if (cards.empty() || x == 0.0f)
            return;
        Engine::MyMath::RandomizerKISS& random = LayoutRandom();
        for (const std::shared_ptr<Karte>& card : cards)
        {
            const float r = static_cast<float>(static_cast<double>(random.Next()) / 4294967295.0);
            if (x > r)
                card->SetVisible(true, showSpeed(style), 0.0f);
        }
    }

    // Goes over the map of layouts and not the chain, so a layout the root does not lead to is
    // included.
    void Kartenstapel::SetAllKartenVisible(const bool& faceUp, const float& speed)
    {
        for (const auto& [name, layout] : layouts)
            layout->SetKartenVisible(faceUp, speed);
    }

    // Looks at uncovered cards only. Without report it merely answers; with it, each extra card
    // found is passed to the manager. The loop runs over its own list, so it does not depend on
    // the pile staying unchanged during those calls.
    bool Kartenstapel::CheckExtraKarten(const bool& report)
    {
        std::vector<std::shared_ptr<Karte>> free;
        GetFreeKarten(free);
        bool found = false;
        for (const std::shared_ptr<Karte>& card : free)
        {
            if (card->GetFarbe() != KartenFarbe::EXTRA)
                continue;
            found = true;
            if (report && manager)
                manager->OnExtraKarteFound(GetSharedThis(), card);
        }
        return found;
    }

    bool Kartenstapel::HasAutoExtraCardWish() const
    {
        return rootLayout && rootLayout->HasAutoExtraCardWish();
    }

    // Gives the rules for a pile with cards on it; those for an empty one are acceptColourEmpty
    // and acceptValueEmpty.
    void Kartenstapel::GetAcceptRules(AcceptFarbe::Enumeration& colour, AcceptWert::Enumeration& value) const
    {
        colour = acceptColour;
        value = acceptValue;
    }

    bool Kartenstapel::Update(const float& elapsed)
    {
        // A mark time of -10 or less means no time limit, and the mark stays. Otherwise 0.5 with
        // two steps of 0.3 goes to 0.2, then -0.1, and the mark is cleared.
        if (mark != 0 && markTime > -10.0f)
        {
            markTime -= elapsed;
            if (markTime < 0.0f)
            {
                markTime = -11.0f;
                mark = 0;
            }
        }

        const bool turnUp = turnUpTopCard && clickOnFaceDown == ClickFlags::AUFDECKEN;
        if ((autoFill || turnUp) && rootLayout && !freeCardsSettled)
        {
            std::vector<std::shared_ptr<Karte>> uncovered;
            GetFreeKarten(uncovered);
            // Runs before the filling below, so a card bared by a fill is turned up in a later
            // call, not in this one.
            if (turnUp)
                for (const std::shared_ptr<Karte>& card : uncovered)
                    if (!card->IsVisible() && !card->IsLocked())
                        card->SetVisible(true, showSpeed(style), 0.0f);
            if (autoFill && manager)
                for (const std::wstring& name : autoFillPiles)
                    for (const std::shared_ptr<Kartenstapel>& target : manager->GetStapelList(name))
                    {
                        // Leaves the inner loop only; for the remaining names the list is still
                        // empty and each stops here at once.
                        if (uncovered.empty())
                            break;
                        std::vector<std::shared_ptr<Karte>> there;
                        target->GetKarten(there, true, true);
                        const bool refused = std::any_of(refusedFillTargets.begin(), refusedFillTargets.end(),
                                                         [&](const auto& weak) { return weak.lock() == target; });
                        // Only empty piles are filled. This also passes over a pile that names
                        // itself, since an uncovered card means it is not empty.
                        if (!there.empty() || refused)
                            continue;
                        const std::shared_ptr<Karte> card = uncovered.front();
                        if (!MoveKarte(card, *target))
                        {
                            refusedFillTargets.push_back(target);
                            continue;
                        }
                        card->StoreLinkOffsets();
                        if (autoFillMakeVisible)
                            card->SetVisible(true, showSpeed(style), 0.0f);
                        target->Anordnen(layoutSpeed(style), {}, 0.0f);
                        Anordnen(layoutSpeed(style), {}, 0.0f);
                        // The move may have bared the card underneath, so the list is taken again
                        // before the next target.
                        uncovered.clear();
                        GetFreeKarten(uncovered);
                    }
        }

        // Zero and below mean that no layout is pending, which covers the initial -1 as well.
        if (pendingLayoutDelay > 0.0f)
        {
            pendingLayoutDelay -= elapsed;
            if (pendingLayoutDelay <= 0.0f)
            {
                // Moved into a local so that the pile no longer holds these cards, while the list
                // lives until the layout is done.
                const std::vector<std::shared_ptr<Karte>> excluded = std::move(pendingLayoutExcluded);
                pendingLayoutExcluded.clear();
                Anordnen(pendingLayoutSpeed, excluded, 0.0f);
            }
        }
        return false;
    }
}
