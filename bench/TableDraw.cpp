// The dealt Spider table (104 cards of the "CLASSIC" set, the shipped rule file, game number 4711)
// drawn at 1024 x 768 by the card table's drawer into a window over the whole display, through the
// Direct3D 9 renderer on the OpenGL stand-in with the single-texture shader as the program sets it;
// frames per second and process CPU per frame:
//   (a) a live frame: the drawer dirty every frame, so the table is queued, sorted and rendered;
//   (b) the same sprite quads, made once, handed to DrawQuads without queue, sort and Render;
//   (c) a cached frame: the table at rest past the caching delay, one textured quad;
//   (d) the empty render step of bench/FrameCost.
// Prints the figures, (a)/(b) (aim at most 1.3), (c)/(d) (aim at most 1.2) and the table's own draw
// calls a frame, (a) - (d) (aim at most the card set's pages plus two), and the frames a second of
// (a). Run it under a display (Xvfb is fine).
//   TableDraw [frames]      (default 300 a case and round)
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteParam.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "engine/render/texture/TextureSettings.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/game/Drawer.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/RenderObjekt.h"
#include "game/solitaire/table/RenderQueue.h"
#include "game/solitaire/table/StyleManager.h"
#include "platform/win32/window/Window.h"

#include "DrawnFrames.h"
#include "SmallDisplay.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    // The card set's two pages: the cards, and the piles with their symbols.
    constexpr size_t kPages = 2;

    using Bench::Figures;
    using Bench::Measure;
    using Bench::Median;
    using Bench::Print;

    enum class Mode
    {
        LIVE,
        RAW,
        CACHED,
        EMPTY
    };

    class Scene
    {
    public:
        Scene()
        {
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            Engine::SpriteParam::SetSingleTextureShader(true);
            display = std::make_unique<Bench::SmallDisplay>(kWidth, kHeight);
            if (!display->Started())
                return;
            Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = false;
            renderer = display->Renderer().get();
            sprite = renderer->GetSprite();
            gui = Engine::MyEngine::GetInstance()->GetGUISystem();
            gui->SetSprite(sprite);
            gui->SetTickSource([this] { return tick; });
            Bench::AlphaBlending(*renderer);

            Engine::XML::Node root;
            root.Load(std::wstring(L"Solitaire\\style.xml"));
            styles = std::make_shared<Solitaire::StyleManager>();
            styles->Load(root);
            styles->SetActualKartensetByName(L"CLASSIC");
            if (!styles->GetActualKartenset())
                return;
            manager = std::make_shared<Solitaire::Kartenmanager>(styles);
            Engine::XML::Node level;
            level.Load(std::wstring(L"Solitaire\\Games\\spider.xml"));
            manager->LoadLevel(level, L"");

            table = std::make_shared<Engine::GUIWindow>();
            table->SetSharedPtr(table);
            Engine::GUIShape& shape = table->GetCurrentState().shape;
            shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f)));
            shape.SetAbsolut(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, kWidth, kHeight)));
            table->InvalidateFromState();
            table->SetGUISystem(gui);

            // As the card screen shows a game: the camera fitted to the table grown by its space.
            camera = std::make_shared<Solitaire::Camera>(10.0f, 1.0f);
            camera->active = false;
            camera->maxZoom = 1.0f;
            drawer = std::make_shared<Solitaire::Drawer>(7, camera, manager, styles);
            drawer->SetWindow(table);
            styles->globalScale = float(kHeight) / 1024.0f;
            styles->SetScaleParam(manager->params.scaleParam);
            manager->camera = camera;
            manager->drawer = drawer;
            Solitaire::DealRandom::Get().Seed(4711);
            manager->CreateKarten();
            manager->DealKarten(0, 0, true);
            manager->ApplyDynamicStapelPoses();
            Engine::RECTANGLE<float> cards;
            manager->GetTableRect(cards);
            const std::array<float, 4>& extra = manager->params.extraSpace;
            const float grown[4] = {cards.left - cards.GetWidth() * extra[0], cards.top - cards.GetHeight() * extra[1],
                                    cards.right + cards.GetWidth() * extra[2],
                                    cards.bottom + cards.GetHeight() * extra[3]};
            camera->SetCardsRect(grown);
            camera->active = true;
            camera->ShowArea(cml::vector2f(grown[0], grown[1]), cml::vector2f(grown[2], grown[3]),
                             Engine::RECTANGLE<int>(0, 0, kWidth, kHeight), 0.0f, false);
            for (int frame = 0; frame < 600; ++frame)
                manager->UpdateTable(1.0f / 60.0f);

            // (b)'s quads: the drawer's own pass once, as it hands them over.
            Frame(Mode::LIVE);
            Solitaire::RenderQueue queue;
            manager->QueueRender(drawer->GetDrawParams(), queue);
            Solitaire::SortRenderQueue(queue.entries.begin(), queue.entries.end());
            for (const Solitaire::RenderEntry* entry : queue.entries)
                entry->object->Render(drawer->GetDrawParams(), quads);
            Solitaire::ClearRenderQueue(queue);
            table->TransformSpriteVertices(quads, Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f)),
                                           false);
        }

        ~Scene()
        {
            if (drawer)
                drawer->SetWindow(nullptr);
            drawer.reset();
            if (manager)
                manager->Clear();
            manager.reset();
            if (table)
                table->DetachGUISystem(gui);
            table.reset();
            styles.reset();
            if (gui)
            {
                gui->SetTickSource({});
                gui->SetSprite(nullptr);
            }
            display.reset();
            Platform::ResetWindowSystem();
        }

        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        bool Ready() const { return renderer && manager && manager->karten.size() == 104 && !quads.empty(); }
        size_t Quads() const { return quads.size(); }
        bool Cached() const { return drawer->IsCached(); }

        // The table at rest until the drawer keeps its picture.
        void Settle()
        {
            tick += styles->cachingAfter + 1000;
            Frame(Mode::CACHED);
            Frame(Mode::CACHED);
        }

        void Frame(Mode mode)
        {
            tick += 16;
            Bench::BeginFeltFrame(*renderer);
            bool handled = false;
            switch (mode)
            {
            case Mode::LIVE:
                drawer->SetDirty();
                drawer->OnGuiDraw(*table, Engine::GUIDrawStep::PRE_SUBWINDOWS, handled);
                break;
            case Mode::CACHED:
                drawer->OnGuiDraw(*table, Engine::GUIDrawStep::PRE_SUBWINDOWS, handled);
                break;
            case Mode::RAW:
                sprite->DrawQuads(quads, 0);
                break;
            case Mode::EMPTY:
                break;
            }
            Bench::EndFrame(*renderer, *sprite);
        }

    private:
        Bench::ContentMounts mounts;
        std::unique_ptr<Bench::SmallDisplay> display;
        D3D9::D3D9Renderer* renderer = nullptr;
        Engine::ISprite* sprite = nullptr;
        Engine::GUISystem* gui = nullptr;
        uint32_t tick = 100000;
        std::shared_ptr<Solitaire::StyleManager> styles;
        std::shared_ptr<Solitaire::Kartenmanager> manager;
        std::shared_ptr<Engine::GUIWindow> table;
        std::shared_ptr<Solitaire::Camera> camera;
        std::shared_ptr<Solitaire::Drawer> drawer;
        std::vector<Engine::SpriteQuad> quads;
    };
}

int main(int argc, char** argv)
{
    constexpr int kRounds = 3;
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    Scene scene;
    if (!scene.Ready())
    {
        std::fprintf(stderr, "no display, no device, no card set or no dealt Spider\n");
        return 1;
    }
    std::vector<Figures> live, raw, cached, empty;
    bool keptEveryRound = true;
    for (int round = 0; round < kRounds; ++round)
    {
        live.push_back(Measure(frames, [&] { scene.Frame(Mode::LIVE); }));
        raw.push_back(Measure(frames, [&] { scene.Frame(Mode::RAW); }));
        scene.Settle();
        keptEveryRound = keptEveryRound && scene.Cached();
        cached.push_back(Measure(frames, [&] { scene.Frame(Mode::CACHED); }));
        keptEveryRound = keptEveryRound && scene.Cached();
        empty.push_back(Measure(frames, [&] { scene.Frame(Mode::EMPTY); }));
    }
    const Figures a = Median(live), b = Median(raw), c = Median(cached), d = Median(empty);
    const char* driver = SDL_GetCurrentVideoDriver();
    std::printf("TableDraw: %d x %d, dealt Spider, %zu quads, %d frames a case and round, %d rounds, video driver %s\n",
                kWidth, kHeight, scene.Quads(), frames, kRounds, driver ? driver : "?");
    Print("(a) live frame, drawer dirty", a);
    Print("(b) the same quads to DrawQuads", b);
    Print("(c) cached frame", c);
    Print("(d) empty render step", d);
    std::printf("(a)/(b) CPU %.2f (aim at most 1.3); (c)/(d) CPU %.2f (aim at most 1.2)\n", a.cpuMs / b.cpuMs,
                c.cpuMs / d.cpuMs);
    std::printf("the table's draw calls a frame, (a) - (d): %.1f (aim at most %zu, the pages plus two); cached "
                "%s\n",
                a.drawCalls - d.drawCalls, kPages + 2, keptEveryRound ? "in every round" : "NOT in every round");
    std::printf("frames a second of (a): %.1f\n", a.fps);
    return 0;
}
