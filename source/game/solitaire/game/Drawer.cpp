/*
 * Paints the card table during a window's draw step, either live or from a texture that holds an
 * earlier live picture. A change to the window or the table sets the dirty flag, and the next draw
 * step turns that into a new start of the caching delay. Until the delay has passed the table is
 * drawn live; then one live draw is redirected into a render target, whose texture is shown from
 * then on. Sprites are flushed before and after the redirected part, so that queued quads land in
 * the right target.
 */
#include "game/solitaire/game/Drawer.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/IRenderer.h"
#include "engine/render/display/Display.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteGeometry.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/target/RenderToTexture.h"
#include "engine/render/texture/Texture2D.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/RenderObjekt.h"
#include "game/solitaire/table/RenderQueue.h"
#include "game/solitaire/table/StyleManager.h"
#include "platform/win32/system/Clock.h"

namespace Solitaire
{
    namespace
    {
        const Engine::QUAD<float> kUnitQuad(Engine::RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f));
        constexpr int kConnectPriority = 0x7FFFFFFF;

        // The GUI system's clock, which tests and recordings drive; else the system's.
        uint32_t now(const Engine::GUIWindow& window)
        {
            const Engine::GUISystem* system = window.GetGUISystem();
            return system ? system->GetTickNow() : static_cast<uint32_t>(GetTickCount());
        }

        Engine::ISprite* spriteOf(const Engine::GUIWindow& window)
        {
            Engine::GUISystem* system = window.GetGUISystem();
            return system ? system->GetSprite() : nullptr;
        }
    }

    Drawer::Drawer(const int& drawFlags, std::shared_ptr<Camera> camera, std::shared_ptr<Kartenmanager> manager,
                   std::shared_ptr<StyleManager> styleManager)
        : camera(std::move(camera)), manager(std::move(manager)), renderer(nullptr),
          styleManager(std::move(styleManager)), engine(Engine::MyEngine::GetInstance())
    {
        // Set here and not in the initializer list, because engine is declared after renderer and
        // has no value yet when renderer gets its own. Without an engine the renderer stays null
        // and OnGuiDraw can only draw live.
        renderer = engine ? engine->GetRenderer() : nullptr;
        // The member is named explicitly, since the parameter of the same name has already been
        // moved from and is empty.
        drawParams = std::make_shared<DrawParams>(this->camera);
        drawParams->drawFlags = drawFlags;
    }

    Drawer::~Drawer()
    {
        SetWindow(nullptr);
    }

    void Drawer::SetWindow(std::shared_ptr<Engine::GUIWindow> newWindow)
    {
        // The old window must be disconnected before its pointer is replaced, as the drawer has no
        // other way to reach it.
        if (window)
        {
            window->DrawStep.disconnect(this);
            window->Changed.disconnect(this);
            window->QuadChanged.disconnect(this);
        }
        window = std::move(newWindow);
        if (!window)
            return;
        window->DrawStep.connect(this, &Drawer::OnGuiDraw, kConnectPriority);
        window->Changed.connect(this, &Drawer::OnWindowChanged, kConnectPriority);
        window->QuadChanged.connect(this, &Drawer::OnWindowChanged, kConnectPriority);
    }

    int32_t Drawer::OnWindowChanged(Engine::GUIWindow&)
    {
        // Unlike SetDirty this drops the texture at once, without waiting for the next draw step.
        dirty = true;
        cachedTexture.reset();
        return 0;
    }

    void Drawer::SetDirty()
    {
        // The texture itself stays until OnGuiDraw sees the flag; IsCached already answers false
        // in between.
        dirty = true;
        if (window && window->GetGUISystem())
            window->GetGUISystem()->SetRedraw(true);
    }

    void Drawer::Draw(Engine::GUIWindow& target)
    {
        // Without a window the last rectangle stays in use, at first 1024 by 768. The casts cut
        // off fractions.
        if (window)
        {
            const Engine::RECTANGLE<float> bounds = window->GetQuad().GetBoundingRect();
            tableRect = Engine::RECTANGLE<int>(static_cast<int>(bounds.left), static_cast<int>(bounds.top),
                                               static_cast<int>(bounds.right), static_cast<int>(bounds.bottom));
        }
        const float top = static_cast<float>(tableRect.top);
        const float bottom = static_cast<float>(tableRect.bottom);
        if (camera)
            camera->SetWindow(target.GetSharedPtr());
        if (styleManager)
        {
            // The scale is 1 for a table 1024 high; a height of 768 gives 0.75.
            styleManager->globalScale = (bottom - top) / 1024.0f;
            styleManager->SetScaleParam(manager ? manager->params.scaleParam : styleManager->scaleParam);
        }
        Engine::ISprite* sprite = spriteOf(target);
        drawParams->sprite = sprite;
        if (!manager)
            return;
        RenderQueue queue;
        manager->QueueRender(*drawParams, queue);
        if (!queue.entries.empty())
            SortRenderQueue(queue.entries.begin(), queue.entries.end());
        std::vector<Engine::SpriteQuad> quads;
        // Each object appends its quads to one list, so the order of the sorted queue becomes the
        // order in which they are drawn.
        for (const RenderEntry* entry : queue.entries)
            entry->object->Render(*drawParams, quads);
        target.TransformSpriteVertices(quads, kUnitQuad, false);
        if (sprite && !quads.empty())
            sprite->DrawQuads(quads, 0);
        // The loop above reads the entries through raw pointers, so the queue may be cleared only
        // after it.
        ClearRenderQueue(queue);
    }

    int32_t Drawer::OnGuiDraw(Engine::GUIWindow& target, const Engine::GUIDrawStep::Enumeration& step, bool&)
    {
        if (step != Engine::GUIDrawStep::PRE_SUBWINDOWS || !camera || !manager)
            return 0;
        if (!styleManager || !styleManager->useCaching)
        {
            Draw(target);
            return 0;
        }
        Engine::ISprite* sprite = spriteOf(target);
        // This branch runs in every such draw step while there is no texture, thus all through the
        // caching delay and after each failed try.
        if (!(cachedTexture && !dirty))
        {
            const uint32_t tick = now(target);
            // A texture still held here is out of date: the condition above lets one through only
            // when dirty is set.
            if (cachedTexture)
            {
                cachedTexture.reset();
                changeTime = tick;
            }
            // The flag is cleared before the drawing, not after it. If something calls SetDirty
            // while the table is drawn, the flag is set again, the new picture is not shown below,
            // and the next draw step starts the delay anew.
            if (dirty)
            {
                dirty = false;
                changeTime = tick;
            }
            // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to
            // 0x10 it gives 32.
            const bool ready = tick - changeTime >= styleManager->cachingAfter;
            // Sprites queued before this point belong to the current target and must go out before
            // Begin switches to the texture.
            if (sprite)
                sprite->Flush();
            std::shared_ptr<Engine::RenderToTexture> target_;
            Engine::RenderTargetManager* targets = renderer ? renderer->GetRenderTargetManager() : nullptr;
            if (ready && targets)
            {
                target_ = targets->CreateRenderToTexture().lock();
                if (target_)
                {
                    // An empty target description means a single target made from the cache
                    // formats; otherwise the targets are loaded from the description.
                    const bool created = styleManager->renderToTexture.IsEmpty(true)
                                             ? target_->Create(true, styleManager->cacheFormat, cml::vector2i(-1, -1),
                                                               styleManager->cacheDepthStencilFormat)
                                             : target_->LoadTargets(styleManager->renderToTexture);
                    if (created && target_->Begin())
                    {
                        if (styleManager->cacheClear)
                            renderer->Clear(*styleManager->cacheClear);
                    }
                    else
                    {
                        // The target is given back and the pointer emptied, so the code below
                        // draws to the window and does not call End.
                        targets->ReleaseRenderToTexture(target_);
                        target_.reset();
                    }
                }
                if (!target_ && !cacheFailureLogged)
                {
                    cacheFailureLogged = true;
                    SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                         L"The card table's picture can not be kept in a texture; it is drawn live");
                }
            }
            // This one call serves both cases: it fills the texture if a target was begun and
            // draws to the window if not.
            Draw(target);
            // The quads must be sent before End, or they would miss the texture and be drawn to
            // the target that follows.
            if (sprite)
                sprite->Flush();
            if (target_)
            {
                target_->End();
                // The texture is fetched before its target is released, and the shared pointer
                // keeps hold of it from then on.
                cachedTexture = target_->GetRenderTargetTexture(0).lock();
                targets->ReleaseRenderToTexture(target_);
            }
        }
        // This also runs in the step that has just filled the texture. Its live draw went into the
        // texture, so without this the window would show no table in that step.
        if (cachedTexture && !dirty)
            drawCached(target);
        return 0;
    }

    void Drawer::drawCached(Engine::GUIWindow& target)
    {
        Engine::ISprite* sprite = spriteOf(target);
        if (!sprite || !engine || !engine->GetDisplay())
            return;
        // The whole storage area of the texture is laid over the display's render rectangle, not
        // over the window's bounds.
        const Engine::RECTANGLE<uint32_t> area = engine->GetDisplay()->GetRenderRectangle();
        const Engine::RECTANGLE<int> storage = cachedTexture->GetStorageRect();
        Engine::SpriteDrawParams params;
        params.color = Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        std::vector<Engine::SpriteQuad> quads;
        Engine::BuildSpriteVertexQuads(Engine::Transform2D(Engine::RECTANGLE<float>(
                                           float(area.left), float(area.top), float(area.right), float(area.bottom))),
                                       params,
                                       Engine::RECTANGLE<float>(float(storage.left), float(storage.top),
                                                                float(storage.right), float(storage.bottom)),
                                       cachedTexture, quads);
        target.TransformSpriteVertices(quads, kUnitQuad, false);
        sprite->DrawQuads(quads, 0);
        sprite->Flush();
    }
}
