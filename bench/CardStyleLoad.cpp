// The card table's style file: building its table styles and game styles from their parsed
// elements, beside reading every attribute of the same elements into plain floats; aim: at most 2
// (the difference is the list rules and the enumeration lookups). Then booking points through a
// game style with the multiplier applied and no slot connected, beside the factor times the points
// in a plain loop; aim: at most 3.
#include "TimeAgainst.h"

#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Style.h"

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
    Engine::XML::Node LoadStyleFile()
    {
        std::ifstream file(std::string(MAHJONGG_DATA_DIR) + "Solitaire/style.xml", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The file is written in ASCII.
        return Bench::ParseElement(std::wstring(bytes.begin(), bytes.end()));
    }

    void BM_StylesFromElements(benchmark::State& state)
    {
        const Engine::XML::Node root = LoadStyleFile();
        const std::vector<const Engine::XML::Node*> styles = root.GetChildren(L"STYLE", false);
        const std::vector<const Engine::XML::Node*> gameStyles = root.GetChildren(L"GAMESTYLE", false);
        Bench::TimeAgainst(
            state, "styles/plain", 4,
            [&] {
                for (const Engine::XML::Node* element : styles)
                    benchmark::DoNotOptimize(std::make_shared<Solitaire::Style>(*element));
                for (const Engine::XML::Node* element : gameStyles)
                    benchmark::DoNotOptimize(std::make_shared<Solitaire::GameStyle>(*element));
            },
            [&] {
                float sum = 0.0f;
                for (const Engine::XML::Node* element : styles)
                    sum += Bench::ReadEveryAttribute(*element);
                for (const Engine::XML::Node* element : gameStyles)
                    sum += Bench::ReadEveryAttribute(*element);
                benchmark::DoNotOptimize(sum);
            });
    }
    BENCHMARK(BM_StylesFromElements);

    void BM_ScoreWithMultiplier(benchmark::State& state)
    {
        const Engine::XML::Node root = LoadStyleFile();
        Solitaire::GameStyle style(*root.GetChild(L"GAMESTYLE", 0, false));
        std::array<float, Solitaire::GameStyle::kScoreEvents> points{};
        for (int event = 0; event < Solitaire::GameStyle::kScoreEvents; ++event)
            points[event] = style.GetPoints(event);
        constexpr int kBookings = 1000;
        Bench::TimeAgainst(
            state, "score/plain", kBookings,
            [&] {
                float sum = 0.0f;
                for (int i = 0; i < kBookings; ++i)
                    sum += style.GetScore(i % Solitaire::GameStyle::kScoreEvents, true);
                benchmark::DoNotOptimize(sum);
            },
            [&] {
                float sum = 0.0f;
                float factor = 1.0f;
                benchmark::DoNotOptimize(factor);
                for (int i = 0; i < kBookings; ++i)
                    sum += factor * points[i % Solitaire::GameStyle::kScoreEvents];
                benchmark::DoNotOptimize(sum);
            });
    }
    BENCHMARK(BM_ScoreWithMultiplier);
}

BENCHMARK_MAIN();
