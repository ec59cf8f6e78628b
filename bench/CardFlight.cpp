// 52 cards on two piles in a laying-in flight of two paths of eight points. FlyKarten beside
// building the 52 splines of the same points directly (aim: at most 1.5), and one frame of the
// table with the 52 cards in flight beside evaluating the 52 splines and setting 52 positions in
// a plain loop (aim: at most 2): a flight costs only its own card.
#include "PlainCardStyles.h"
#include "TimeAgainst.h"

#include "engine/engine/math/Spline.h"
#include "game/solitaire/game/FlyAnimation.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <memory>
#include <vector>

namespace
{
    constexpr int kCards = 52;

    // The constructor brings two piles of cards to rest and fills in the flight but does not start
    // it. Fly starts it through FlyKarten, and BuildDirectly makes comparable splines from the
    // same paths as the baseline.
    struct FlightTable
    {
        FlightTable()
        {
            styles = Bench::PlainCardStyles();
            manager = std::make_unique<Solitaire::Kartenmanager>(styles);
            manager->ReadStapel(Bench::ParseElement(L"<LEVEL><STAPEL NAME=\"A\" ROOT_ANORDNUNG=\"R\"><ANORDNUNG "
                                                    L"NAME=\"R\"/></STAPEL><STAPEL NAME=\"B\" POSITION=\"300 0\" "
                                                    L"ROOT_ANORDNUNG=\"R\"><ANORDNUNG NAME=\"R\"/></STAPEL></LEVEL>"),
                                L"bench.xml");
            // Cards alternate between the piles, 26 on each, so the level above must yield at
            // least two piles. Card 17 is built from 17 % 13 = 4 and 17 / 13 = 1 and goes to pile
            // 1.
            for (int i = 0; i < kCards; ++i)
            {
                auto card = std::make_shared<Solitaire::Karte>(i % 13, i / 13, 0, i, styles);
                card->Init(card);
                manager->karten.push_back(card);
                manager->stapel[static_cast<size_t>(i % 2)]->AddKarte(true, true, true, card, nullptr);
            }
            for (const auto& pile : manager->stapel)
                pile->Anordnen(0.0f, {}, 0.0f);
            // Ten simulated seconds pass here, outside any timing, so that movement left over from
            // laying out the piles does not mix with the flight.
            for (int frame = 0; frame < 600; ++frame)
                manager->UpdateTable(1.0f / 60.0f);

            for (int k = 0; k < 2; ++k)
            {
                auto path = std::make_shared<Solitaire::FlyAnimation::Path>();
                // The default member initialiser has already run when the constructor body starts,
                // so this reads 0.5 although the member is declared further down.
                path->speed = speed;
                path->spread = 1.0f;
                path->use = Solitaire::AnordnungUse::USE_POS | Solitaire::AnordnungUse::USE_ROT |
                            Solitaire::AnordnungUse::ADD_ROT;
                // The second value zigzags through 0, 70 and 140. Point 4 of the second path is
                // 170, 70, 180, 1: the first value is 4 * 40 plus the 10 that sets the two paths
                // apart.
                for (int p = 0; p < 8; ++p)
                    path->points.push_back(
                        {float(p) * 40.0f + float(k) * 10.0f, float(p % 3) * 70.0f, float(p) * 45.0f, 1.0f});
                flight.paths.push_back(path);
            }
            flight.parallel = true;
            flight.layoutSpeed = 1.0f;
        }

        float Fly()
        {
            // The benchmark calls this over and over with the same list, so it is emptied to let
            // each call start alike.
            manager->delayedSounds.clear();
            return flight.FlyKarten(manager->stapel, manager->delayedSounds, {}, nullptr, styles);
        }

        // What FlyKarten does without its bookkeeping: the splines of the path points with each
        // card's target appended.
        void BuildDirectly(std::vector<Misc::Spline<float>>& splines) const
        {
            // After the first call the size no longer changes, so a caller that keeps the vector
            // gets its spline objects reused.
            splines.resize(kCards);
            for (int i = 0; i < kCards; ++i)
            {
                const Solitaire::FlyAnimation::Path& path = *flight.paths[static_cast<size_t>(i % 2)];
                Misc::Spline<float>& spline = splines[static_cast<size_t>(i)];
                spline.points.clear();
                // The bound is inclusive: eight path points and one more round for the target give
                // nine control points.
                for (size_t p = 0; p <= path.points.size(); ++p)
                {
                    // The extra round would index past the end, so it repeats the last point. A
                    // path needs at least one point, because size() - 1 wraps around on an empty
                    // one.
                    const std::array<float, 4>& values = path.points[std::min(p, path.points.size() - 1)];
                    Misc::SplineControlPoint point;
                    // Only the first channel differs at the target. Card 5 takes path 1 and ends
                    // at 5, 70, 315, 1, where the last three values come from point 7.
                    point.channels[0] = p < path.points.size() ? values[0] : float(i);
                    point.channels[1] = values[1];
                    point.channels[Misc::SplineControlPoint::UserData] = values[2];
                    point.channels[Misc::SplineControlPoint::UserData + 1] = values[3];
                    point.routines[0] = &Misc::Spline<float>::InterpolCatmull;
                    point.masks[0] = 0x7007;
                    spline.points.push_back(point);
                }
                // Runs once all points are in place, since BM_FlightFrame goes on to read the
                // length and evaluate points.
                spline.Update();
            }
        }

        float speed = 0.5f;
        std::shared_ptr<Solitaire::StyleManager> styles;
        std::unique_ptr<Solitaire::Kartenmanager> manager;
        Solitaire::FlyAnimation flight;
    };

    void BM_FlyKarten(benchmark::State& state)
    {
        FlightTable table;
        std::vector<Misc::Spline<float>> splines;
        Bench::TimeAgainst(
            state, "fly/splines", kCards, [&] { benchmark::DoNotOptimize(table.Fly()); },
            [&] {
                table.BuildDirectly(splines);
                benchmark::DoNotOptimize(splines.data());
            });
    }
    BENCHMARK(BM_FlyKarten);

    void BM_FlightFrame(benchmark::State& state)
    {
        FlightTable table;
        // So slow that the cards stay in flight over every iteration.
        for (const auto& path : table.flight.paths)
            path->speed = 1e-6f;
        // Called once and outside the timed part, after the speeds are lowered, so the measured
        // frames advance a flight already under way.
        table.Fly();
        std::vector<Misc::Spline<float>> splines;
        table.BuildDirectly(splines);
        std::vector<cml::vector2f> positions(kCards);
        float progress = 0.0f;
        Bench::TimeAgainst(
            state, "frame/plain", kCards, [&] { benchmark::DoNotOptimize(table.manager->UpdateTable(1.0f / 60.0f)); },
            [&] {
                // Mirrors the lowered path speed at 60 frames a second. Even a million frames add
                // up to only about 0.017 of the spline's length.
                progress += 1e-6f / 60.0f;
                Misc::SplineControlPoint point;
                for (int i = 0; i < kCards; ++i)
                {
                    const Misc::Spline<float>& spline = splines[static_cast<size_t>(i)];
                    // Progress is a fraction of the length, so the distance travelled is first
                    // turned into a curve parameter and then into a point.
                    spline.GetPoint(spline.GetParam(spline.length * progress), point);
                    positions[static_cast<size_t>(i)] = cml::vector2f(point.channels[0], point.channels[1]);
                }
                benchmark::DoNotOptimize(positions.data());
            });
        // A card that had landed would make the frames cheaper and the ratio meaningless, so a
        // missing fly path turns the result into an error.
        for (const auto& card : table.manager->karten)
            if (!card->GetFlyPath())
                state.SkipWithError("a card left its flight during the frames");
    }
    BENCHMARK(BM_FlightFrame);
}

BENCHMARK_MAIN();
