#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/math/LinearInterpolation.h"
#include "engine/engine/math/Vector.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUIWindow;
}

namespace Mahjongg
{
    class BaseLevel;
    class MahjonggPropertys;
    class SteinDrawer;

    // Fits a level's board into a GUI window and lets the game zoom, scroll and turn the side
    // higher layers lean to. Whenever the view or the board changes it sets the drawers' zoom,
    // offset, origin and layer shift anew, and it renders its drawers in the window's draw pass.
    class CameraGUISlot : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using Vector = cml::vector2f;

        CameraGUISlot(BaseLevel* level, const Vector& scroll, const Vector& shiftDirection,
                      std::shared_ptr<MahjonggPropertys> settings, std::shared_ptr<Engine::GUIWindow> fitWindow,
                      std::shared_ptr<Engine::GUIWindow> drawWindow, const float& zoom);
        ~CameraGUISlot() override;

        CameraGUISlot(const CameraGUISlot&) = delete;
        CameraGUISlot& operator=(const CameraGUISlot&) = delete;

        void AddDrawer(const bool& fit, const bool& render, std::shared_ptr<SteinDrawer> drawer);
        void RemoveDrawer(const std::shared_ptr<SteinDrawer>& drawer);

        void Update(const double& dt);
        void SetZoom(const float& zoom, const float& speed);
        void SetScroll(const Vector& scroll, const float& speed);
        void SetShiftDirection(const Vector& direction, const float& speed);
        void GetScroll(Vector& out, const bool& goal) const;
        void GetShiftDirection(Vector& out, const bool& goal) const;
        float GetZoom(const bool& goal) const { return goal ? zoom.to : zoom.GetValue(); }

        void Render();
        void FitBoard();

        // The player aims at the board: a refit after a move waits while a tile is selected, or
        // while the cursor is over the fit window and the last click is younger than kAimWait.
        // The refit that waited then glides, so that no tile jumps under the cursor.
        void NoteClick() { sinceClick = 0.0f; }
        void NoteCursor(const Vector& position) { cursor = position; }
        bool IsRefitHeld() const;
        // FitBoard, unless the refit is held.
        void FitUnlessHeld();
        // No refit pending and no drawer gliding: the tiles stand where they are drawn.
        bool IsSettled() const;
        static constexpr float kAimWait = 1.0f;

        bool IsRefitPending() const { return refitPending; }
        float GetRefitSpeed() const { return refitSpeed; }
        bool IsZoomedIn() const { return zoomedIn; }
        // minimum x, minimum y, maximum x, maximum y.
        const float* GetScrollBounds() const { return scrollBounds; }

        // Refit speed factors: window change, immediate zoom, scroll and shift-direction change.
        float windowChangeFactor = 1.0f;
        float zoomFactor = 0.0f;
        float scrollFactor = 0.0f;
        float shiftFactor = 0.0f;
        bool zoomAllowed = true;
        bool scrollAllowed = true;
        bool shiftAllowed = true;
        bool limitFromSettings = false;
        bool minZoomFromSettings = true;
        bool maxZoomFromSettings = false;
        bool useMargins = true;
        float minZoom = 0.5f;
        float maxZoom = 1.0f;
        float scaleLimit = 1.0f;
        bool originFromWindow = false;
        bool customOrigin = false;
        Vector originFractions{0.5f, 0.5f};
        std::shared_ptr<Engine::GUIWindow> originWindow;
        std::wstring name;

    private:
        struct DrawerEntry
        {
            std::shared_ptr<SteinDrawer> drawer;
            bool fit;
            bool render;
        };
        using VectorInterpolation = Engine::LinearInterpolation<Vector, float>;

        int32_t onWindowChanged(Engine::GUIWindow& window);
        int32_t onDrawStep(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step, bool& handled);
        int32_t onMoveDone();
        // A refit becomes pending; it glides only when both speeds are non-zero.
        void requestRefit(const float& speed);
        float clampZoom(const float& value) const;
        template <typename T>
        void startChange(Engine::LinearInterpolation<T, float>& value, const T& goal, const float& speed,
                         const float& factor);

        std::shared_ptr<MahjonggPropertys> settings;
        bool refitPending = true;
        float refitSpeed = 0.0f;
        // The pending refit comes from a move; it was held at least once.
        bool moveRefit = false;
        bool moveRefitHeld = false;
        float sinceClick = kAimWait;
        Vector cursor{-1.0e9f, -1.0e9f};
        float scrollBounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        bool zoomedIn = false;
        VectorInterpolation shiftDirection;
        Engine::LinearInterpolation<float, float> zoom;
        VectorInterpolation scroll;
        std::shared_ptr<Engine::GUIWindow> fitWindow;
        std::shared_ptr<Engine::GUIWindow> drawWindow;
        BaseLevel* level;
        std::vector<DrawerEntry> drawers;
    };
}
