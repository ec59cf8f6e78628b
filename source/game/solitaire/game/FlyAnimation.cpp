/*
 * Sends cards along splines: it works out path, start delay and speed for each and stores them on
 * the card as a fly path. FlyKarten first builds a route and a time slot for each path, then
 * either lays the cards back into their piles in turns or takes the free cards off layer by layer,
 * and last spreads the start sounds over the total time. Both ways draw on one running card
 * counter, so the order in which cards are visited decides their path and delay. The registry
 * checks the values FlyKarten divides by before it accepts an animation under a name.
 */
#include "game/solitaire/game/FlyAnimation.h"

#include "engine/engine/math/Spline.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/StyleManager.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

namespace Solitaire
{
    namespace
    {
        std::map<std::wstring, std::shared_ptr<FlyAnimation>>& FlyRegistry()
        {
            // Created on the first call, so animations can be registered at any time, even while
            // other statics are being set up.
            static std::map<std::wstring, std::shared_ptr<FlyAnimation>> animations;
            return animations;
        }

        // Converts the points once with the camera as it stands now; without a camera they are
        // taken as world positions. The finished route is const because the cards of a path share
        // it.
        std::shared_ptr<const FlyRoute> BuildFlyRoute(const FlyAnimation::Path& path,
                                                      const std::shared_ptr<Camera>& camera)
        {
            auto spline = std::make_shared<Misc::Spline<float>>();
            spline->points.reserve(path.points.size());
            for (const std::array<float, 4>& values : path.points)
            {
                cml::vector2f at(values[0], values[1]);
                if (camera)
                    at = camera->ScreenToWorld(at, false);
                spline->points.push_back(FlyRoute::FlyPoint(at[0], at[1], values[2], values[3]));
            }
            spline->Update();
            return std::make_shared<const FlyRoute>(std::move(spline));
        }

        struct FlyPathTiming
        {
            // The path's part of all cards, plus a half; it is the divisor that turns count into a
            // fraction of the spread.
            float share = 0.0f;
            // Seconds until the path's first card starts when the paths run one after another.
            float start = 0.0f;
            // Cards given to the path so far.
            uint32_t count = 0;
        };

        void RefuseFlyAnimation(const std::wstring& name, const wchar_t* why)
        {
            SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Solitaire: the fly animation ",
                                 name, L" is not registered: ", why);
        }
    }

    float FlyAnimation::FlyKarten(std::vector<std::shared_ptr<Kartenstapel>> piles,
                                  std::vector<Kartenmanager::DelayedSound>& sounds,
                                  std::vector<std::shared_ptr<Kartenstapel>> bonusPiles, std::shared_ptr<Camera> camera,
                                  std::shared_ptr<StyleManager> styleManager) const
    {
        if (paths.empty())
            return 0.0f;
        std::vector<std::shared_ptr<const FlyRoute>> routes;
        routes.reserve(paths.size());
        for (const std::shared_ptr<Path>& path : paths)
            routes.push_back(BuildFlyRoute(*path, camera));
        const size_t pathCount = paths.size();

        std::vector<std::shared_ptr<Karte>> cards;
        size_t cardCount = 0;
        // All cards are counted before the first one flies, because the delays and the choice of
        // path both need the full number.
        for (const std::shared_ptr<Kartenstapel>& pile : piles)
        {
            cards.clear();
            pile->GetKarten(cards, true, true);
            cardCount += cards.size();
        }

        std::vector<FlyPathTiming> timings(pathCount);
        float total = 0.0f;
        for (size_t k = 0; k < pathCount; ++k)
        {
            const Path& path = *paths[k];
            // With 10 cards on 4 paths the share is 2.5 + 0.5 = 3, so the first three cards of a
            // path start after 0, 1/3 and 2/3 of its spread. The half also keeps the divisor above
            // 0 when there are no cards.
            timings[k].share = static_cast<float>(cardCount) / static_cast<float>(pathCount) + 0.5f;
            timings[k].start = total;
            // Cards that arrive together make up for a late start by flying faster, so the spread
            // adds no time. With speed 0.5 and spread 1 the path takes 2 seconds, or 3 if they do
            // not arrive together, times the factor.
            const float time = (1.0f / path.speed + (path.arriveTogether ? 0.0f : path.spread)) * durationFactor;
            total = parallel ? std::max(total, time) : total + time;
        }
        if (parallel)
            total /= static_cast<float>(pathCount);

        size_t running = 0;
        // The path of the next card and a fly path along it.
        auto nextFlight = [&](size_t& k) {
            // Parallel paths get cards in turn. Otherwise they get consecutive blocks: of 10 cards
            // on 2 paths, cards 0 to 4 take path 0 and cards 5 to 9 take path 1.
            k = parallel ? running % pathCount
                         : static_cast<size_t>(static_cast<float>(pathCount) *
                                               (static_cast<float>(running) / static_cast<float>(cardCount)));
            // Once as many cards have been handed out as were counted, the quotient reaches
            // pathCount, which is past the last path.
            k = std::min(k, pathCount - 1);
            const Path& path = *paths[k];
            auto flight = std::make_unique<Karte::FlyPath>();
            flight->path = routes[k];
            flight->speed = path.speed;
            flight->blend = path.blend;
            flight->use = path.use;
            flight->delay = static_cast<float>(timings[k].count) / timings[k].share * path.spread;
            const float flightTime = 1.0f / path.speed;
            // A card starting as late as the flight lasts would get no speed: it flies at the
            // path's own and arrives late.
            if (path.arriveTogether && flight->delay < flightTime)
                flight->speed = 1.0f / (flightTime - flight->delay);
            // Added only after the speed is worked out, since the wait for earlier paths must not
            // shorten the flight.
            if (!parallel)
                flight->delay += timings[k].start;
            ++timings[k].count;
            ++running;
            return flight;
        };

        if (layoutSpeed >= 0.0f)
        {
            float latestEnd = total;
            // Laying in moves no card between piles: each pile's list is taken once.
            std::vector<std::vector<std::shared_ptr<Karte>>> cardsOf(piles.size());
            // Holds a pile's index and the cards it still has to send. Each pile sends one card
            // per turn and goes to the back, so the piles fill side by side.
            std::deque<std::pair<size_t, int>> queue;
            for (size_t q = 0; q < piles.size(); ++q)
            {
                piles[q]->GetKarten(cardsOf[q], true, true);
                const std::shared_ptr<Anordnung> root = piles[q]->GetRootAnordnung();
                queue.emplace_back(q, root ? root->CountKarten(Engine::TriState::T_NONE, Engine::TriState::T_NONE) : 0);
            }
            while (!queue.empty())
            {
                const auto [q, left] = queue.front();
                queue.pop_front();
                const std::shared_ptr<Kartenstapel>& pile = piles[q];
                if (left > 0)
                {
                    queue.emplace_back(q, left - 1);
                    const std::vector<std::shared_ptr<Karte>>& ofPile = cardsOf[q];
                    // For 3 cards, left runs 3, 2, 1 and the index 0, 1, 2. If the layout counts
                    // more cards than the list holds, the subtraction wraps to a huge number and
                    // the test below skips that turn.
                    const size_t index = ofPile.size() - static_cast<size_t>(left);
                    if (index < ofPile.size())
                    {
                        const std::shared_ptr<Karte>& card = ofPile[index];
                        size_t k = 0;
                        std::unique_ptr<Karte::FlyPath> flight = nextFlight(k);
                        // Each card flies the path on to where the card belongs.
                        flight->path->EndAt(flight->end, card->GetPosition(false));
                        // Must be read before the next line moves the flight into the card.
                        latestEnd = std::max(latestEnd, flight->delay + 1.0f / flight->speed);
                        card->SetFlyPath(std::move(flight));
                    }
                }
                // A pile counted with n cards comes here n + 1 times; at the last, with none left,
                // latestEnd covers all the flights of its cards.
                pile->Anordnen(layoutSpeed, {}, latestEnd + 0.3f);
            }
        }
        else
        {
            // Taking the free cards off can free those beneath, so a pile goes back into the queue
            // until it yields no more.
            std::deque<std::shared_ptr<Kartenstapel>> queue(piles.begin(), piles.end());
            while (!queue.empty())
            {
                const std::shared_ptr<Kartenstapel> pile = queue.front();
                queue.pop_front();
                cards.clear();
                pile->GetFreeKarten(cards);
                bool taken = false;
                for (const std::shared_ptr<Karte>& card : cards)
                {
                    size_t k = 0;
                    std::unique_ptr<Karte::FlyPath> flight = nextFlight(k);
                    // RemoveKarte stands on the left of the || so that it is called for each card,
                    // even after one was taken.
                    taken = pile->RemoveKarte(true, card) || taken;
                    card->SetStapel(nullptr);
                    card->SetFlyPath(std::move(flight));
                }
                // A pile that lets no free card go would hand out the same cards for ever.
                if (taken)
                    queue.push_back(pile);
            }
            // These cards are only taken off their piles; they get no fly path and do not advance
            // the counter.
            for (const std::shared_ptr<Kartenstapel>& pile : bonusPiles)
            {
                cards.clear();
                pile->GetKarten(cards, true, true);
                for (const std::shared_ptr<Karte>& card : cards)
                {
                    pile->RemoveKarte(true, card);
                    card->SetStapel(nullptr);
                }
            }
        }

        // One sound for every seven full cards: 52 cards give 7 sounds, fewer than seven give
        // none. Over 3.5 seconds those 7 start half a second apart, from 0 to 3.
        const size_t soundCount = cardCount / 7;
        const std::shared_ptr<GameStyle> gameStyle = styleManager ? styleManager->GetActualGameStyle() : nullptr;
        if (gameStyle)
        {
            const std::wstring& cue = gameStyle->GetSoundCues(SoundEvent::KARTEN_FLY_START).first;
            for (size_t j = 0; j < soundCount; ++j)
                sounds.push_back({static_cast<float>(j) / static_cast<float>(soundCount) * total, cue});
        }
        return total;
    }

    // Everything is checked before the registry is touched, so a refused animation leaves an
    // earlier one of that name in place, while an accepted one replaces it.
    bool FlyAnimation::Register(const std::wstring& name, std::shared_ptr<FlyAnimation> animation)
    {
        if (!animation || animation->paths.empty())
        {
            RefuseFlyAnimation(name, L"it has no path");
            return false;
        }
        for (const std::shared_ptr<Path>& path : animation->paths)
        {
            if (!path || path->points.empty())
            {
                RefuseFlyAnimation(name, L"a path has no point");
                return false;
            }
            // Written as a negation so that NaN, which fails every comparison, is refused too.
            // FlyKarten divides by the speed.
            if (!(path->speed > 0.0f) || !std::isfinite(path->speed))
            {
                RefuseFlyAnimation(name, L"a path's speed is not above 0");
                return false;
            }
            if (!(path->spread >= 0.0f) || !std::isfinite(path->spread))
            {
                RefuseFlyAnimation(name, L"a path's spread is below 0");
                return false;
            }
        }
        FlyRegistry()[name] = std::move(animation);
        return true;
    }

    void FlyAnimation::Unregister(const std::wstring& name)
    {
        // An unknown name is ignored. Whoever still holds the shared pointer keeps the animation.
        FlyRegistry().erase(name);
    }

    std::shared_ptr<FlyAnimation> FlyAnimation::Find(const std::wstring& name)
    {
        const auto found = FlyRegistry().find(name);
        return found != FlyRegistry().end() ? found->second : nullptr;
    }
}
