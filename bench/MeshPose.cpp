/*
 * Measures how fast an animated mesh is posed, at three vertex counts. A mesh is generated as XML
 * text, loaded, and given two playing animations that both move every bone. One pose is made first
 * to count its allocations, then the benchmark loop repeats the same pose under a clock of its
 * own. Afterwards the mesh's bind positions go through a single matrix made from the same
 * placement, and the two rates are reported with their ratio.
 */
#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/engine/math/VectorMath.h"
#include "engine/engine/xml/XMLNode.h"
#include "platform/heap/HeapSetup.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
    using Engine::AnimatedMesh2D::AnimatedMesh;
    using Engine::AnimatedMesh2D::PlayType;
    using Engine::AnimatedMesh2D::Transform;

    constexpr int kBones = 30;

    // A strip of vertices along a chain of bones, each vertex weighed by its two nearest bones,
    // with a swinging and a travelling animation over every bone.
    std::unique_ptr<AnimatedMesh> MakeMesh(int vertexCount)
    {
        std::wstring text = L"<ANIMATED_MESH NAME=\"bench\"><VERTICES>";
        // The integer division comes before the factor 10, so vertices gather in rows at the
        // bones' heights: of 100 vertices, number 50 gets 50 * 30 / 100 = 15 and so y = 150, where
        // bone 15 lies.
        for (int v = 0; v < vertexCount; ++v)
            text += L"<VERTEX ID=\"" + std::to_wstring(v) + L"\" POSITION=\"" + std::to_wstring(v % 7) + L" " +
                    std::to_wstring(v * kBones / vertexCount * 10) + L"\"/>";
        text += L"</VERTICES><BONES>";
        for (int b = 0; b < kBones; ++b)
        {
            text += L"<BONE ID=\"" + std::to_wstring(b) + L"\" POSITION=\"0 " + std::to_wstring(b * 10) + L"\"";
            if (b > 0)
                text += L" PARENT_BONE=\"" + std::to_wstring(b - 1) + L"\"";
            text += L">";
            for (int v = 0; v < vertexCount; ++v)
            {
                // Every vertex ends up with two weights of 0.5, which add up to 1. Nearest bone 15
                // gives bones 15 and 16; the last bone, 29, has no successor, so its vertices take
                // 28 instead.
                const int nearest = v * kBones / vertexCount;
                if (nearest == b || nearest + 1 == b || (nearest == kBones - 1 && b == kBones - 2))
                    text += L"<VERTEXWEIGHT VERTEX=\"" + std::to_wstring(v) + L"\" WEIGHT=\"0.5\"/>";
            }
            text += L"</BONE>";
        }
        text += L"</BONES><ANIMATIONS><ANIMATION NAME=\"swing\">";
        for (int b = 0; b < kBones; ++b)
            text += L"<ANIMATED_BONE BONE=\"" + std::to_wstring(b) +
                    L"\"><KEY TIME=\"0\" ROTATION=\"-5\"/><KEY TIME=\"1\" ROTATION=\"5\"/></ANIMATED_BONE>";
        text += L"</ANIMATION><ANIMATION NAME=\"travel\">";
        for (int b = 0; b < kBones; ++b)
            text += L"<ANIMATED_BONE BONE=\"" + std::to_wstring(b) +
                    L"\"><KEY TIME=\"0\"/><KEY TIME=\"1\" POSITION=\"3 1\" SCALE=\"1.1\"/></ANIMATED_BONE>";
        text += L"</ANIMATION></ANIMATIONS></ANIMATED_MESH>";

        Engine::XML::Node node;
        node.Deserialize(text, false, true);
        auto mesh = std::make_unique<AnimatedMesh>(nullptr);
        mesh->Load(node);
        // Both animations play at once, and the time 0.4 lies between their keys at 0 and 1, so a
        // pose has to work between keys instead of landing on one.
        for (const wchar_t* name : {L"swing", L"travel"})
        {
            const auto instance = mesh->AddInstance(name);
            instance->playType = PlayType::LOOP | PlayType::WITH_CARRY_OVER;
            instance->time = 0.4f;
            instance->carry = 2;
            instance->Play();
        }
        return mesh;
    }

    // Skinned vertices per second; beside them, the same points through one matrix in the same
    // run, and the allocations of one pose.
    void SkinnedPose(benchmark::State& state)
    {
        const int vertexCount = static_cast<int>(state.range(0));
        const std::unique_ptr<AnimatedMesh> mesh = MakeMesh(vertexCount);
        Transform placement;
        placement.position.set(100.0f, 50.0f);
        placement.scale.set(2.0f, 2.0f);

        // This is the first pose of a new mesh, so anything allocated once and then kept is
        // counted too. It has to stay ahead of the timed loop.
        const int64_t before = Platform::ThreadAllocations();
        mesh->ComputePose(placement, true, true);
        const int64_t perPose = Platform::ThreadAllocations() - before;

        using Clock = std::chrono::steady_clock;
        const auto posing = Clock::now();
        for (auto _ : state)
        {
            mesh->ComputePose(placement, true, true);
            // Makes the compiler treat the pose's writes to memory as seen, so that it cannot drop
            // them.
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> posed = Clock::now() - posing;
        const double skinnedPerSecond = static_cast<double>(state.iterations()) * vertexCount / posed.count();
        state.SetItemsProcessed(state.iterations() * vertexCount);

        // The baseline: every bind position through one 3 x 3 matrix.
        std::vector<cml::vector2f> points;
        // The positions are copied into a flat array and the output is sized beforehand, so the
        // baseline loop neither follows vertex pointers nor allocates.
        for (const auto& vertex : mesh->GetVertices())
            points.push_back(vertex->position);
        std::vector<cml::vector2f> out(points.size());
        const Engine::MyMath::Matrix33 m = placement.GetMatrix();
        const auto start = Clock::now();
        int64_t rounds = 0;
        std::chrono::duration<double> spent{};
        // The body runs at least once and ends only after 0.1 s or more, so the division by the
        // time spent below cannot be by zero.
        do
        {
            for (size_t i = 0; i < points.size(); ++i)
                out[i] = Engine::MyMath::TransformPoint(m, points[i]);
            benchmark::DoNotOptimize(out.data());
            ++rounds;
            spent = Clock::now() - start;
        } while (spent.count() < 0.1);
        const double plainPerSecond = static_cast<double>(rounds) * static_cast<double>(points.size()) / spent.count();

        // The program heap counts the calls of operator new; under the sanitizers it reads -1.
        state.counters["allocs_per_pose"] = before < 0 ? -1.0 : static_cast<double>(perPose);
        state.counters["plain_points_per_s"] = plainPerSecond;
        state.counters["skinned_per_s"] = skinnedPerSecond;
        // How many times longer a skinned vertex takes than a point through one matrix.
        state.counters["plain_over_skinned"] = plainPerSecond / skinnedPerSecond;
    }
}

BENCHMARK(SkinnedPose)->Arg(100)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
