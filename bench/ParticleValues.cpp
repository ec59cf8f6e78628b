// The values particles live on. Each benchmark times the particles' work and a bare form of the
// same arithmetic in the same run, and reports their ratio:
// - ratio_vs_catmull: Advance and GetValue of 10,000 random-vector change records (Catmull-Rom)
//   against a plain Catmull-Rom of four fixed keys per record at the same step (aim: at most 2).
// - ratio_vs_indexed_lerp: GetValue of a six-key two-component curve against linear interpolation
//   between the same keys, the segment found by index (aim: at most 3).
// - ratio_vs_distance_loop: Apply of one circle force field over 2,000 particles, read as a manager
//   keeps them for its fields (positions and accepted kinds in arrays beside the live list, noted
//   by each particle's step), against a plain loop over the same positions that tests squared
//   distances and adds the same push (aim: at most 2).
// - ratio_vs_xml_load: loading the game's particle file into a manager against Engine::XML::Node::Load
//   of it (aim: at most 2). The file's texture and animation files are left out: they are the
//   texture and animation managers' work, timed by their own benchmarks.
#include "TimeAgainst.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/math/CurveMath.h"
#include "engine/engine/math/Interpol.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelForceField.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/RandomValues.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    using Bench::TimeAgainst;
    using Bench::ParseElement;

    void BM_RandomChangeVector(benchmark::State& state)
    {
        constexpr int kRecords = 10000;
        constexpr float kStep = 1.0f / 60.0f;
        std::vector<Misc::RandomChange<Misc::RandomVector>> records(kRecords);
        const Engine::XML::Node node =
            ParseElement(L"<SIZE_CHANGE LENGTH=\"0 2\" ROTATION=\"0 360\" MIN_TIME_FAKTOR=\"0.5\" "
                         L"MAX_TIME_FAKTOR=\"2\"/>");
        for (auto& record : records)
            record.Load(node);

        // The bare form: four keys and a position per record, the position moved as the record's is.
        struct Bare
        {
            cml::vector2f p[4];
            float t;
            float timeFactor;
        };
        std::vector<Bare> bare;
        for (const auto& record : records)
            bare.push_back({{record.p[0], record.p[1], record.p[2], record.p[3]}, record.t, record.timeFactor});
        cml::vector2f sum;
        TimeAgainst(
            state, "ratio_vs_catmull", kRecords,
            [&] {
                for (auto& record : records)
                {
                    record.Advance(kStep);
                    sum += record.GetValue();
                }
                benchmark::DoNotOptimize(sum);
            },
            [&] {
                for (Bare& keys : bare)
                {
                    keys.t += kStep * keys.timeFactor;
                    if (keys.t >= 1.0f)
                        keys.t = 0.0f;
                    sum += Engine::CurveMath::CatmullRom(keys.p[0], keys.p[1], keys.p[2], keys.p[3], keys.t);
                }
                benchmark::DoNotOptimize(sum);
            });
    }

    void BM_InterpolValue(benchmark::State& state)
    {
        constexpr int kValues = 10000;
        const float keys[6][2] = {{0, 0}, {1, 2}, {3, 1}, {4, 4}, {6, 3}, {7, 5}};
        std::wstring text = L"<SPLINE>";
        for (int i = 0; i < 6; ++i)
            text += L"<CONTROLPOINT DATA=\"" + std::to_wstring(keys[i][0]) + L" " + std::to_wstring(keys[i][1]) +
                    L"\" POSITION=\"" + std::to_wstring(i) + L"\"/>";
        const Engine::Interpol<2, float> curve(ParseElement(text + L"</SPLINE>"));
        cml::vector2f sum;
        TimeAgainst(
            state, "ratio_vs_indexed_lerp", kValues,
            [&] {
                for (int i = 0; i < kValues; ++i)
                    sum += curve.GetValue(5.0f * static_cast<float>(i) / kValues).data;
                benchmark::DoNotOptimize(sum);
            },
            [&] {
                for (int i = 0; i < kValues; ++i)
                {
                    const float t = 5.0f * static_cast<float>(i) / kValues;
                    const int k = std::min(static_cast<int>(t), 4);
                    const float s = t - static_cast<float>(k);
                    sum += cml::vector2f((1.0f - s) * keys[k][0] + s * keys[k + 1][0],
                                         (1.0f - s) * keys[k][1] + s * keys[k + 1][1]);
                }
                benchmark::DoNotOptimize(sum);
            });
    }

    void BM_ForceFieldApply(benchmark::State& state)
    {
        constexpr int kParticles = 2000;
        constexpr float kReach = 0.2f;
        constexpr float kForce = 3.0f;
        auto owner = std::make_shared<Misc::Partikel>(nullptr);
        owner->drawPosition = cml::vector2f(0.5f, 0.5f);
        owner->forceField =
            Misc::PartikelForceField::Create(ParseElement(L"<FORCEFIELD><DISTANCE MIN=\"0.2\" MAX=\"0.2\"/>"
                                                          L"<FORCE MIN=\"3\" MAX=\"3\"/></FORCEFIELD>"),
                                             nullptr);
        owner->forceField->owner = owner.get();
        owner->forceField->Reset();
        std::vector<std::shared_ptr<Misc::Partikel>> live{owner};
        std::vector<cml::vector2f> positions;
        for (int i = 0; i < kParticles; ++i)
        {
            auto particle = std::make_shared<Misc::Partikel>(nullptr);
            // A spiral over the unit square: some inside the reach, most outside.
            const float angle = 0.37f * static_cast<float>(i);
            const float radius = 0.5f * static_cast<float>(i) / kParticles;
            particle->drawPosition = cml::vector2f(0.5f + radius * std::cos(angle), 0.5f + radius * std::sin(angle));
            positions.push_back(particle->drawPosition);
            live.push_back(particle);
        }
        std::vector<cml::vector2f> pushes(positions.size());
        Misc::PartikelFieldTargets targets;
        targets.Assign(live);
        TimeAgainst(
            state, "ratio_vs_distance_loop", kParticles,
            [&] {
                owner->forceField->Apply(targets);
                benchmark::DoNotOptimize(targets.pushes.data());
            },
            [&] {
                const cml::vector2f centre = owner->drawPosition;
                for (size_t i = 0; i < positions.size(); ++i)
                {
                    const cml::vector2f v = positions[i] - centre;
                    const float squared = v[0] * v[0] + v[1] * v[1];
                    if (!(squared < kReach * kReach) || squared == 0.0f)
                        continue;
                    const float d = std::sqrt(squared);
                    pushes[i] += (1.0f / d) * v * (kForce * (1.0f - d / kReach));
                }
                benchmark::DoNotOptimize(pushes.data());
            });
    }

    // The game's particle file without its texture and animation files, in a mounted folder.
    struct ParticleFile
    {
        ParticleFile()
        {
            folder = std::filesystem::temp_directory_path() / ("mahjongg_particle_bench_" + std::to_string(::getpid()));
            std::filesystem::create_directories(folder);
            std::ifstream in(std::string(MAHJONGG_DATA_DIR) + "partikel/partikel.par", std::ios::binary);
            std::ostringstream kept;
            for (std::string line; std::getline(in, line);)
                if (line.find("<TEXTURE_FILE") == std::string::npos &&
                    line.find("<ANIMATIONS_FILE") == std::string::npos)
                    kept << line << '\n';
            std::ofstream(folder / "partikel.par", std::ios::binary) << kept.str();
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            const std::string root = folder.string() + "/";
            Engine::FileSystems::Mount(Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0,
                                                                std::wstring(root.begin(), root.end()), true));
        }

        ~ParticleFile()
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }

        std::filesystem::path folder;
    };

    void BM_LoadParticleFile(benchmark::State& state)
    {
        static ParticleFile file;
        // A GUI system of its own: the file's window is looked up without the engine.
        const auto gui = std::make_shared<Engine::GUISystem>();
        TimeAgainst(
            state, "ratio_vs_xml_load", 1,
            [&] {
                Misc::PartikelManager manager(gui);
                if (!manager.LoadFile(L"partikel.par") || manager.GetAll().empty())
                    state.SkipWithError("the particle file did not load");
                benchmark::DoNotOptimize(manager);
            },
            [&] {
                Engine::XML::Node document;
                if (!document.Load(std::wstring(L"partikel.par")))
                    state.SkipWithError("the particle file did not load");
                benchmark::DoNotOptimize(document);
            });
    }
}

BENCHMARK(BM_RandomChangeVector);
BENCHMARK(BM_InterpolValue);
BENCHMARK(BM_ForceFieldApply);
BENCHMARK(BM_LoadParticleFile);
BENCHMARK_MAIN();
