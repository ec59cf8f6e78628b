#pragma once

// A dealt card table of the shipped content ("CLASSIC" card set, game number 4711) drawn at
// 1024 x 768 by the card table's drawer into a window over the whole display, through the Direct3D
// 9 renderer on the OpenGL stand-in with the single-texture shader as the program sets it: the
// scene of the card table's drawing benchmarks. Run under a display (Xvfb is fine).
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Bench
{
    constexpr int kTableWidth = 1024;
    constexpr int kTableHeight = 768;

    // The tick count of the scene's GUI system and card manager.
    inline uint32_t tableTick = 100000;
    inline uint32_t TableTicks()
    {
        return tableTick;
    }

    enum class TableMode
    {
        LIVE,
        RAW,
        CACHED,
        EMPTY
    };

    // (LIVE) the drawer dirty every frame, so the table is queued, sorted and rendered; (RAW) the same
    // sprite quads, made once, handed to DrawQuads without queue, sort and Render; (CACHED) the table
    // at rest past the caching delay, one textured quad; (EMPTY) the render step alone.
    class CardTableScene
    {
    public:
        // The level file under "Solitaire\\Games\\", dealt and laid out, left to settle.
        explicit CardTableScene(const std::wstring& levelFile)
        {
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            Engine::SpriteParam::SetSingleTextureShader(true);
            display = std::make_unique<Bench::SmallDisplay>(kTableWidth, kTableHeight);
            if (!display->Started())
                return;
            Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = false;
            renderer = display->Renderer().get();
            sprite = renderer->GetSprite();
            gui = Engine::MyEngine::GetInstance()->GetGUISystem();
            gui->SetSprite(sprite);
            gui->SetTickSource(TableTicks);
            Solitaire::Kartenmanager::tickCount = TableTicks;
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
            level.Load(L"Solitaire\\Games\\" + levelFile);
            manager->LoadLevel(level, L"");

            table = std::make_shared<Engine::GUIWindow>();
            table->SetSharedPtr(table);
            Engine::GUIShape& shape = table->GetCurrentState().shape;
            shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f)));
            shape.SetAbsolut(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, kTableWidth, kTableHeight)));
            table->InvalidateFromState();
            table->SetGUISystem(gui);

            // As the card screen shows a game: the camera fitted to the table grown by its space.
            camera = std::make_shared<Solitaire::Camera>(10.0f, 1.0f);
            camera->active = false;
            camera->maxZoom = 1.0f;
            drawer = std::make_shared<Solitaire::Drawer>(7, camera, manager, styles);
            drawer->SetWindow(table);
            styles->globalScale = float(kTableHeight) / 1024.0f;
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
                             Engine::RECTANGLE<int>(0, 0, kTableWidth, kTableHeight), 0.0f, false);
            for (int frame = 0; frame < 600; ++frame)
                manager->UpdateTable(1.0f / 60.0f);

            // (b)'s quads: the drawer's own pass once, as it hands them over.
            Frame(TableMode::LIVE);
            Solitaire::RenderQueue queue;
            manager->QueueRender(drawer->GetDrawParams(), queue);
            Solitaire::SortRenderQueue(queue.entries.begin(), queue.entries.end());
            for (const Solitaire::RenderEntry* entry : queue.entries)
                entry->object->Render(drawer->GetDrawParams(), quads);
            Solitaire::ClearRenderQueue(queue);
            table->TransformSpriteVertices(quads, Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f)),
                                           false);
        }

        ~CardTableScene()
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

        CardTableScene(const CardTableScene&) = delete;
        CardTableScene& operator=(const CardTableScene&) = delete;

        bool Ready() const { return renderer && manager && !manager->karten.empty() && !quads.empty(); }
        Solitaire::Kartenmanager& Manager() { return *manager; }
        const std::shared_ptr<Solitaire::Camera>& View() const { return camera; }
        size_t Quads() const { return quads.size(); }
        bool Cached() const { return drawer->IsCached(); }

        // The table at rest until the drawer keeps its picture.
        void Settle()
        {
            tableTick += styles->cachingAfter + 1000;
            Frame(TableMode::CACHED);
            Frame(TableMode::CACHED);
        }

        // One frame of 16 ms; step runs before the drawing.
        void Frame(TableMode mode, const std::function<void()>& step = {})
        {
            tableTick += 16;
            if (step)
                step();
            Bench::BeginFeltFrame(*renderer);
            bool handled = false;
            switch (mode)
            {
            case TableMode::LIVE:
                drawer->SetDirty();
                drawer->OnGuiDraw(*table, Engine::GUIDrawStep::PRE_SUBWINDOWS, handled);
                break;
            case TableMode::CACHED:
                drawer->OnGuiDraw(*table, Engine::GUIDrawStep::PRE_SUBWINDOWS, handled);
                break;
            case TableMode::RAW:
                sprite->DrawQuads(quads, 0);
                break;
            case TableMode::EMPTY:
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
        std::shared_ptr<Solitaire::StyleManager> styles;
        std::shared_ptr<Solitaire::Kartenmanager> manager;
        std::shared_ptr<Engine::GUIWindow> table;
        std::shared_ptr<Solitaire::Camera> camera;
        std::shared_ptr<Solitaire::Drawer> drawer;
        std::vector<Engine::SpriteQuad> quads;
    };
}
