// The GUI system's per-frame update and its file loading. Each benchmark times the engine's way
// and the unavoidable work in the same run, and reports their ratio:
// - ratio_vs_parts: GUISystem::Update of a screen of 500 windows (ten top-level windows of 49
//   children each; a fifth blending, a tenth with an animator) against GUIAnim::Interpolate of the
//   same blends and Update of the same animators. Aim: at most 1.5.
// - ratio_vs_xml: GUISystem::Load of the start screen's GUI files (the files they include read by
//   Load itself; no renderer, so the texture file goes no further than its document) against
//   XML::Node::Load of the same documents, the animation file the start screen names among them.
//   Aim: at most 3.
// The heap is set up as the program sets it up.
#include "RetainedHeapMain.h"
#include "TimeAgainst.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/display/Display.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using Bench::TimeAgainst;
    using namespace Engine;

    constexpr int kTopLevel = 10;
    constexpr int kChildren = 49;
    constexpr double kStep = 1.0 / 60.0;

    void Prepare()
    {
        static const bool kPrepared = [] {
            for (int level = 0; level < 4; ++level)
            {
                Log::ReportingLevel(level) = LogThreshold::OFF;
                Log::ConsoleLevel(level) = LogThreshold::OFF;
            }
            Log::ToConsole() = false;
            Log::ToOutput() = false;
            try
            {
                MyEngine::GetInstance()->GetDisplay();
            }
            catch (const error&)
            {
                MyEngine::GetInstance()->Install(std::make_shared<Display>());
            }
            FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            const std::string root = MAHJONGG_DATA_DIR;
            FileSystems::Add(FileSystems::Create(
                FileSystemParams(FileSystemType::NATIVE, 0, std::wstring(root.begin(), root.end()), true)));
            return true;
        }();
        (void)kPrepared;
    }

    // A window whose goals A (its place) and B (moved and faded) a blend runs between, very slowly,
    // so that it still blends after every iteration of the benchmark.
    std::wstring WindowText(int index)
    {
        std::wstring text =
            L"<WINDOW NAME=\"W" + std::to_wstring(index) +
            L"\"><WINDOW_PARAMS>"
            L"<SHAPE_GOALS><SHAPE_GOAL NAME=\"A\"><RELATIV L=\"0.1\" T=\"0.1\" R=\"0.5\" B=\"0.5\"/></SHAPE_GOAL>"
            L"<SHAPE_GOAL NAME=\"B\"><RELATIV L=\"0.4\" T=\"0.3\" R=\"0.9\" B=\"0.8\"/></SHAPE_GOAL></SHAPE_GOALS>"
            L"<OPTION_GOALS><OPTION_GOAL NAME=\"A\" ALPHA=\"1\"/><OPTION_GOAL NAME=\"B\" ALPHA=\"0.5\"/></OPTION_GOALS>"
            L"<ANIM_GOALS><ANIM_GOAL NAME=\"A\" SHAPE=\"A\" OPTIONS=\"A\"/>"
            L"<ANIM_GOAL NAME=\"B\" SHAPE=\"B\" OPTIONS=\"B\" SPEED=\"0.0001\"/></ANIM_GOALS>";
        if (index % 10 == 1)
            text += L"<ANIMATORS><ANIMATOR TYPE=\"ROTATOR_LINEAR\" ROTATION=\"-4 4\" TIME=\"0.8\"/></ANIMATORS>";
        text += L"</WINDOW_PARAMS>";
        return text;
    }

    void BM_SystemUpdate(benchmark::State& state)
    {
        Prepare();
        std::wstring text = L"<GUI>";
        int index = 0;
        for (int top = 0; top < kTopLevel; ++top)
        {
            text += WindowText(index++);
            for (int child = 0; child < kChildren; ++child)
                text += WindowText(index++) + L"</WINDOW>";
            text += L"</WINDOW>";
        }
        text += L"</GUI>";
        XML::Node document;
        document.Deserialize(text, false, true);
        GUISystem system;
        system.Load(document);

        std::vector<std::shared_ptr<GUIWindow>> windows;
        for (const std::shared_ptr<GUIWindow>& top : system.GetTopLevelWindows())
        {
            windows.push_back(top);
            for (const std::shared_ptr<GUIWindow>& child : top->GetSubWindows())
                windows.push_back(child);
        }
        // The same work, done by hand: the blends as interpolations, the animators as clones.
        std::vector<const GUIAnimGoal*> from;
        std::vector<const GUIAnimGoal*> to;
        std::vector<std::shared_ptr<GUIWindowAnimator>> animators;
        for (size_t i = 0; i < windows.size(); ++i)
        {
            GUIWindow& window = *windows[i];
            if (i % 5 == 0)
            {
                GUIWindow::BlendToAnimGoalParams request(L"B", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
                window.BlendToAnimGoal(request);
                from.push_back(window.FindAnimGoal(L"A"));
                to.push_back(window.FindAnimGoal(L"B"));
            }
            for (const std::shared_ptr<GUIWindowAnimator>& animator : window.GetAnimators())
                animators.push_back(std::shared_ptr<GUIWindowAnimator>(animator->Clone()));
        }
        TimeMeasure time{kStep, 0.0};
        std::vector<GUIAnim> states(from.size());
        float progress = 0.0f;
        TimeAgainst(
            state, "ratio_vs_parts", int(windows.size()),
            [&] {
                time.delta = kStep;
                system.Update(time);
            },
            [&] {
                progress = progress > 0.9f ? 0.0f : progress + 0.001f;
                for (size_t i = 0; i < states.size(); ++i)
                    if (from[i] && to[i])
                        states[i].Interpolate(*from[i], progress, *to[i], nullptr);
                for (const std::shared_ptr<GUIWindowAnimator>& animator : animators)
                    animator->Update(float(kStep));
                benchmark::DoNotOptimize(states.data());
            });
        state.counters["blending"] = double(states.size());
        state.counters["animators"] = double(animators.size());
    }

    void BM_LoadStartScreen(benchmark::State& state)
    {
        Prepare();
        const wchar_t* const documents[] = {
            L"GUI\\start.gui",     L"GUI\\gui.tex",       L"GUI\\prefabs.gui",    L"GUI\\elements.xml",
            L"GUI\\animgoals.xml", L"GUI\\animators.xml", L"GUI\\FFDRecords.xml", L"Animations\\tutorial.anim"};
        TimeAgainst(
            state, "ratio_vs_xml", 1,
            [&] {
                XML::Node start;
                start.Load(std::wstring(L"GUI\\start.gui"));
                GUISystem system;
                system.Load(start);
                benchmark::DoNotOptimize(&system);
            },
            [&] {
                for (const wchar_t* name : documents)
                {
                    XML::Node document;
                    document.Load(std::wstring(name));
                    benchmark::DoNotOptimize(&document);
                }
            });
    }
}

BENCHMARK(BM_SystemUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadStartScreen)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
