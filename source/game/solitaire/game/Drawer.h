#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/math/Rectangle.h"

#include <cstdint>
#include <memory>

namespace Engine
{
    class GUIWindow;
    class IRenderer;
    class MyEngine;
    class Texture2D;
}

namespace Solitaire
{
    class Camera;
    class Kartenmanager;
    class StyleManager;
    struct DrawParams;

    // Shows the card table in one GUI window: before the window's subwindows it lets the card
    // manager queue the table, sorts it by depth and draws it, or, once the table has stood still
    // for the style manager's caching delay, draws the picture it kept of it in a texture.
    class Drawer : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        Drawer(const int& drawFlags, std::shared_ptr<Camera> camera, std::shared_ptr<Kartenmanager> manager,
               std::shared_ptr<StyleManager> styleManager);
        ~Drawer() override;
        Drawer(const Drawer&) = delete;
        Drawer& operator=(const Drawer&) = delete;

        // Moves the drawer's slots to the window; an empty pointer only disconnects.
        void SetWindow(std::shared_ptr<Engine::GUIWindow> window);
        const std::shared_ptr<Engine::GUIWindow>& GetWindow() const { return window; }

        // The draw-step slot; never reports the step handled.
        int32_t OnGuiDraw(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step, bool& handled);
        int32_t OnWindowChanged(Engine::GUIWindow& window);
        // The table once, live.
        void Draw(Engine::GUIWindow& window);

        // The table changed: the kept picture goes at the next draw, and the window's GUI system
        // draws again.
        void SetDirty();
        bool IsDirty() const { return dirty; }
        bool IsCached() const { return cachedTexture != nullptr && !dirty; }
        const Engine::RECTANGLE<int>& GetTableRect() const { return tableRect; }
        DrawParams& GetDrawParams() { return *drawParams; }

    private:
        void drawCached(Engine::GUIWindow& window);

        std::shared_ptr<Engine::GUIWindow> window;
        std::shared_ptr<Camera> camera;
        std::shared_ptr<Kartenmanager> manager;
        Engine::RECTANGLE<int> tableRect{0, 0, 1024, 768};
        Engine::IRenderer* renderer;
        std::shared_ptr<StyleManager> styleManager;
        std::shared_ptr<DrawParams> drawParams;
        std::shared_ptr<Engine::Texture2D> cachedTexture;
        uint32_t changeTime = 0;
        bool dirty = true;
        // One line for a picture that can not be kept, however often it is tried again.
        bool cacheFailureLogged = false;
        Engine::MyEngine* engine;
    };
}
