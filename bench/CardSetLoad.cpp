// The card table's style manager loading the shipped style file with both card sets (their files
// read, their pages loaded into their own managers, every drawing entry built), beside reading the
// three files and loading the two card-set elements into fresh animation managers on the Direct3D 9
// stand-in, in the same iterations: load/plain (aim: at most 1.5).
// The card table's camera on the drawer's per-frame call: SetWindow on an active camera whose
// window did not move, beside reading the window's cached quad alone; aim: at most 2 (the
// camera compares what a refit would read before doing any work).
#include "RetainedHeapMain.h"
#include "SmallDisplay.h"
#include "TimeAgainst.h"

#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/TextureSettings.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/StyleManager.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/solitaire/table/Camera.h"

#include <memory>

namespace
{
    void Mount(const std::string& folder, int32_t priority)
    {
        Engine::FileSystems::Add(Engine::FileSystems::Create(Engine::FileSystemParams(
            Engine::FileSystemType::NATIVE, priority, std::wstring(folder.begin(), folder.end()), true)));
    }

    void BM_StyleManagerLoad(benchmark::State& state)
    {
        Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
        Mount(MAHJONGG_CONTENT_DIR, 1);
        Bench::SmallDisplay small;
        if (!small.Started())
        {
            state.SkipWithError("no device");
            return;
        }
        Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = false;
        const auto load = [&] {
            Engine::XML::Node root;
            root.Load(std::wstring(L"Solitaire\\style.xml"));
            Solitaire::StyleManager manager;
            manager.Load(root);
            if (!manager.GetActualKartenset() || manager.GetActualKartenset()->cardParams.size() != 57)
                state.SkipWithError("the card sets did not load");
        };
        const auto plain = [&] {
            Engine::XML::Node root;
            root.Load(std::wstring(L"Solitaire\\style.xml"));
            for (const wchar_t* file : {L"Solitaire\\Cards\\classic.xml", L"Solitaire\\Cards\\fourcolour.xml"})
            {
                Engine::XML::Node set;
                set.Load(std::wstring(file));
                Engine::AnimationManager animations;
                animations.SetTextureManager(small.Renderer()->CreateTextureManager());
                animations.Load(set);
            }
        };
        // A first round untimed pays what only the first load of the process pays (the image
        // decoder's start, the first pages' memory).
        load();
        plain();
        Bench::TimeAgainst(state, "load/plain", 1, load, plain);
    }
    BENCHMARK(BM_StyleManagerLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

    void BM_CameraSetWindowAtRest(benchmark::State& state)
    {
        auto window = std::make_shared<Engine::GUIWindow>();
        window->SetSharedPtr(window);
        Engine::GUIShape& shape = window->GetCurrentState().shape;
        shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f)));
        shape.SetAbsolut(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 1024.0f, 768.0f)));
        window->InvalidateFromState();

        Solitaire::Camera camera(10.0f, 1.0f);
        camera.active = false;
        camera.SetWindow(window);
        camera.active = true;
        const float cards[4] = {0.0f, 0.0f, 1400.0f, 900.0f};
        camera.SetCardsRect(cards);
        camera.SetWindow(window);

        constexpr int kFrames = 1000;
        Bench::TimeAgainst(
            state, "setwindow/quad", kFrames,
            [&] {
                for (int i = 0; i < kFrames; ++i)
                    camera.SetWindow(window);
                benchmark::DoNotOptimize(camera.offsetX.value);
            },
            [&] {
                float sum = 0.0f;
                for (int i = 0; i < kFrames; ++i)
                    sum += window->GetQuad().GetBoundingRect().left;
                benchmark::DoNotOptimize(sum);
            });
    }
    BENCHMARK(BM_CameraSetWindowAtRest);
}

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
