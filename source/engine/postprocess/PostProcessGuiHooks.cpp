/*
 * Ties post-process runs to the draw steps of GUI windows. One hook waits for a single step,
 * flushes the sprites and runs its named post-processes on the renderer's original target. The
 * other redirects drawing into a render-to-texture at a start step, then at an end step stops the
 * capture, processes it and draws the texture as a sprite. Both read their settings from XML in
 * the constructor and do their work in signal handlers. The end handler depends on the start
 * handler having begun the capture, and on the sprite settings saved there.
 */
#include "engine/postprocess/PostProcessGuiHooks.h"

#include "engine/render/display/Display.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/postprocess/PostprocessManager.h"
#include "engine/render/IRenderer.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/target/RenderToTexture.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/SpriteGeometry.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/sprite/Transform2D.h"

namespace Engine
{
    namespace
    {
        constexpr uint32_t kHookPriority = 0x7FFFFFFF;

        // The window of path in the manager's GUI system; empty without a system or a window.
        std::shared_ptr<GUIWindow> FindWindow(PostprocessManager* manager, const XML::Node& node, const wchar_t* key)
        {
            // A missing attribute, GUI system or window all end in an empty pointer. The
            // constructors then connect nothing for that window, so its handler is not called
            // through it.
            std::wstring path;
            std::shared_ptr<GUIWindow> window;
            if (!node.GetAttributeValue(path, key))
                return window;
            if (const std::shared_ptr<GUISystem> gui = manager->GetGUISystem())
                gui->GetWindow(window, path);
            return window;
        }

        // Without the attribute, step keeps the value it came in with, which here is the default
        // set in the class.
        void ReadStep(GUIDrawStep::Enumeration& step, const XML::Node& node, const wchar_t* key)
        {
            std::wstring text;
            if (node.GetAttributeValue(text, key))
                step = GUIDrawStep::FromString(text);
        }

        // Names are appended in the order the list gives them. Without a POST_PROCESSES child the
        // vector stays as it was, and the handlers then pass an empty list to the manager.
        void ReadNames(std::vector<std::wstring>& names, const XML::Node& node)
        {
            if (const XML::Node* list = node.GetChild(L"POST_PROCESSES", 0, false))
            {
                std::vector<std::wstring> values;
                list->GetPropertyValues(values);
                names.insert(names.end(), values.begin(), values.end());
            }
        }

        ISprite* SpriteOf(GUIWindow& window)
        {
            GUISystem* const system = window.GetGUISystem();
            return system ? system->GetSprite() : nullptr;
        }

        // Sprites are queued, so they must be sent out before the target or the sprite state
        // changes. Otherwise earlier sprites would be drawn under the later settings.
        void Flush(GUIWindow& window)
        {
            if (ISprite* sprite = SpriteOf(window))
                sprite->Flush();
        }
    }

    // The manager is kept as a raw pointer and used at each matching step, so it has to outlive
    // the hook. The window is held weakly and is not kept alive by it.
    PostProcessOnGuiDraw::PostProcessOnGuiDraw(PostprocessManager* manager, const XML::Node& node) : manager(manager)
    {
        SetName(std::to_wstring(GetObjectId()));
        if (const std::shared_ptr<GUIWindow> found = FindWindow(manager, node, L"GUI"))
        {
            window = found;
            found->DrawStep.connect(this, &PostProcessOnGuiDraw::onDrawStep, kHookPriority);
        }
        ReadStep(drawStep, node, L"ON_DRAW_STEP");
        ReadNames(postProcessNames, node);
    }

    // has_slots ends the connection.
    PostProcessOnGuiDraw::~PostProcessOnGuiDraw() = default;

    int32_t PostProcessOnGuiDraw::onDrawStep(GUIWindow& source, const GUIDrawStep::Enumeration& step, bool& /*handled*/)
    {
        // The signal reports the window's other steps too, so anything but the configured one is
        // passed over before any work is done.
        if (step != drawStep)
            return 0;
        ++FrameStatistics::guiDrawHookRuns;
        // The post-processes read the frame, so sprites still waiting in the queue have to be in
        // it first.
        Flush(source);
        IRenderer* const renderer = MyEngine::GetInstance()->GetRenderer();
        PostProcessContext context = manager->MakeContext(PostProcessParams{}, renderer->GetOriginalRenderTarget(),
                                                          renderer->GetOriginalDepthStencil());
        manager->ProcessNamed(postProcessNames, context);
        return 0;
    }

    // ---------------------------------------------------------------------------------------------

    PostProcessBetweenGuiDraw::PostProcessBetweenGuiDraw(PostprocessManager* manager, const XML::Node& node)
        : manager(manager)
    {
        SetName(std::to_wstring(GetObjectId()));
        if (const std::shared_ptr<GUIWindow> found = FindWindow(manager, node, L"GUI_START"))
        {
            startWindow = found;
            found->DrawStep.connect(this, &PostProcessBetweenGuiDraw::onDrawStepStart, kHookPriority);
        }
        ReadStep(startStep, node, L"ON_DRAW_STEP_START");
        // The end window may be the same as the start window. Both handlers are then connected to
        // one signal, and the step comparison in each tells them apart.
        if (const std::shared_ptr<GUIWindow> found = FindWindow(manager, node, L"GUI_END"))
        {
            endWindow = found;
            found->DrawStep.connect(this, &PostProcessBetweenGuiDraw::onDrawStepEnd, kHookPriority);
        }
        ReadStep(endStep, node, L"ON_DRAW_STEP_END");
        std::wstring text;
        if (node.GetAttributeValue(text, L"DISPLAY_FORMAT"))
            displayFormat = DisplayFormat::FromString(text);
        if (node.GetAttributeValue(text, L"DEPTH_STENCIL_FORMAT"))
            depthStencilFormat = DisplayFormat::FromString(text);
        ReadNames(postProcessNames, node);
        if (const XML::Node* child = node.GetChild(L"CLEAR", 0, false))
            clear = std::make_shared<RTClearParams>(*child);
        if (const XML::Node* child = node.GetChild(L"RENDER2TEXTURE", 0, false))
            renderToTextureDescription = *child;
        if (const XML::Node* child = node.GetChild(L"DEFAULT_SPRITE_PARAMS", 0, false))
        {
            defaultSpriteParams.Load(*child);
            hasDefaultSpriteParams = true;
        }
        node.GetAttributeValue(passName, L"SET_PASS_NAME");

        MyEngine* const engine = MyEngine::GetInstance();
        // Only the object is made here; its targets wait for the first start step. The hook holds
        // it weakly, so both step handlers lock it and give up when it is gone.
        if (RenderTargetManager* targets = engine->GetRenderer()->GetRenderTargetManager())
            renderToTexture = targets->CreateRenderToTexture();
        // Every mode change, full screen or not, may change the size and format of the display.
        engine->GetDisplay()->modeChangedSignal.connect(this, &PostProcessBetweenGuiDraw::onFullscreenChanged,
                                                        kHookPriority);
    }

    PostProcessBetweenGuiDraw::~PostProcessBetweenGuiDraw()
    {
        // Disconnecting comes first, so that no signal calls a handler while the capture is being
        // released.
        disconnect_all();
        if (renderToTexture.expired())
            return;
        // An exception that leaves a destructor ends the program, so engine errors are stopped
        // here.
        try
        {
            if (RenderTargetManager* targets = MyEngine::GetInstance()->GetRenderer()->GetRenderTargetManager())
                targets->ReleaseRenderToTexture(renderToTexture);
        }
        catch (const Engine::error&)
        {
            // The renderer went first and took its render-to-texture objects with it.
        }
    }

    int32_t PostProcessBetweenGuiDraw::onDrawStepStart(GUIWindow& window, const GUIDrawStep::Enumeration& step,
                                                       bool& /*handled*/)
    {
        const std::shared_ptr<RenderToTexture> capture = renderToTexture.lock();
        if (step != startStep || !capture)
            return 0;
        // True on the first start step and again after a mode change has released the targets.
        if (!capture->IsCreated())
        {
            // With no description in the XML, a colour target in slot 0 and a depth stencil are
            // made from the two formats. Slot 0 is also the one the end step processes and draws.
            if (renderToTextureDescription.IsEmpty(true))
            {
                capture->CreateRenderTarget(0, true, displayFormat, cml::vector2i(-1, -1), false);
                capture->CreateDepthStencil(depthStencilFormat, cml::vector2i(-1, -1), false);
            }
            else
                capture->Load(renderToTextureDescription);
            // Leaving before Begin keeps the capture unbegun, so the end step does nothing and the
            // GUI draws as it would without the hook.
            if (!capture->IsCreated())
                return 0;
        }
        ++FrameStatistics::guiDrawHookRuns;
        // Sprites queued before this step belong to the previous target, so they go out before the
        // capture begins.
        Flush(window);
        capture->Begin();
        ISprite* const sprite = SpriteOf(window);
        if (sprite && !passName.empty())
        {
            // The old pass name is kept for the end step, which puts it back under the same
            // condition.
            savedPassName = sprite->GetPassName();
            sprite->SetPassName(passName);
        }
        if (sprite && hasDefaultSpriteParams)
        {
            savedSpriteParams = sprite->GetDefaultSpriteParam();
            sprite->SetDefaultSpriteParam(defaultSpriteParams);
        }
        // This has to follow Begin, so that the clear reaches the capture and not the target in
        // use before it.
        if (clear)
            MyEngine::GetInstance()->GetRenderer()->Clear(*clear);
        return 0;
    }

    int32_t PostProcessBetweenGuiDraw::onDrawStepEnd(GUIWindow& window, const GUIDrawStep::Enumeration& step,
                                                     bool& /*handled*/)
    {
        const std::shared_ptr<RenderToTexture> capture = renderToTexture.lock();
        // An end step without a begun capture is ignored, for example when the start window was
        // not drawn or its targets could not be made.
        if (step != endStep || !capture || !capture->IsCreated() || !capture->IsBegun())
            return 0;
        // The last captured sprites must go out while the capture is still bound and the replaced
        // pass name and parameters still apply.
        Flush(window);
        capture->End();
        ISprite* const sprite = SpriteOf(window);
        if (sprite && !passName.empty())
            sprite->SetPassName(savedPassName);
        if (sprite && hasDefaultSpriteParams)
            sprite->SetDefaultSpriteParam(savedSpriteParams);

        // The render-to-texture keeps a target object for every slot; only those with a surface
        // are targets of the run, so an unused slot can not hide a used one of the same name.
        PostProcessParams params;
        for (unsigned slot = 0; slot < RenderToTexture::SlotCount; ++slot)
            if (const std::shared_ptr<RenderTarget> target = capture->GetRenderTarget(slot);
                target && target->IsCreated())
                params.extraRenderTargets.emplace(target->GetName(), target);
        // The capture's own target and depth stencil stand in for the original ones, so the
        // post-processes work on the captured GUI and not on the frame.
        PostProcessContext context =
            manager->MakeContext(params, capture->GetRenderTarget(0), capture->GetDepthStencil());
        manager->ProcessNamed(postProcessNames, context);

        // Looked up after the run, so it is the texture slot 0 has once the passes are done.
        // Without a texture or sprite nothing is drawn, but the capture has already ended and the
        // sprite settings are back.
        const std::shared_ptr<Texture2D> texture = capture->GetRenderTargetTexture(0).lock();
        if (!texture || !sprite)
            return 0;
        const RECTANGLE<int> storage = texture->GetStorageRect();
        const RECTANGLE<float> source(static_cast<float>(storage.left), static_cast<float>(storage.top),
                                      static_cast<float>(storage.right), static_cast<float>(storage.bottom));
        const DisplayModeFullscreen& mode = MyEngine::GetInstance()->GetDisplay()->GetCurrentMode();
        // The size comes from the display mode, not from the texture. In a 1920 by 1080 mode the
        // placement gets (1920.0, 1080.0) even if the capture is smaller, while source still names
        // the whole texture.
        const Transform2D placement(cml::vector2f(0.0f, 0.0f),
                                    cml::vector2f(static_cast<float>(mode.width), static_cast<float>(mode.height)),
                                    0.0f, cml::vector2f(), SpriteTransformFlags::RELATIV_TO_SIZE);
        SpriteDrawParams drawParams;
        drawParams.color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        std::vector<SpriteQuad> quads;
        BuildSpriteVertexQuads(placement, drawParams, source, texture, quads);
        const bool flag = false;
        // The quads go through the end window's transform before they are drawn. The sprite
        // already has its earlier pass name and parameters back, so the result is not drawn with
        // the capture's settings.
        window.TransformSpriteVertices(quads, UnitQuad(), flag);
        sprite->DrawQuads(quads);
        return 0;
    }

    // Only the targets are released. The render-to-texture object stays, so the weak pointer
    // remains valid for the next start step.
    int32_t PostProcessBetweenGuiDraw::onFullscreenChanged(const DisplayModeFullscreen& /*mode*/)
    {
        if (const std::shared_ptr<RenderToTexture> capture = renderToTexture.lock())
            capture->ReleaseTargets();
        return 0;
    }
}
