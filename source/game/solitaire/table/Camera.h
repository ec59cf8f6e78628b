#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/math/LinearInterpolation.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"

#include <array>
#include <memory>

namespace Engine
{
    class GUIWindow;
}

namespace Solitaire
{
    // Maps table coordinates to screen pixels (p * zoom + offset) and back, and keeps the cards'
    // rectangle fitted into the GUI window that shows the table: while active and given a window,
    // every target it is handed is first fitted, so the cards fill the window without gaps or
    // stand centred in it.
    class Camera : public Engine::Object
    {
    public:
        Camera(const float& speed, const float& exponent);
        ~Camera() override;

        // With the targets, or with the current values.
        cml::vector2f WorldToScreen(const cml::vector2f& point, const bool& useTarget) const;
        // With a window the point is relative to it (0 to 1 across); without one it is in pixels.
        cml::vector2f ScreenToWorld(const cml::vector2f& point, const bool& useTarget);

        // Each sets one target, fitted while active; a positive time factor starts a move at
        // speed * timeFactor, else the value jumps. True when the target moved noticeably.
        bool SetOffsetX(const float& x, const float& timeFactor);
        bool SetOffsetY(const float& y, const float& timeFactor);
        // Clamped to the maximum zoom and kept above 0.
        bool SetZoom(const float& zoom, const float& timeFactor);

        // Called by the drawer every frame: an active camera refits its targets to the window at
        // once. A window whose place did not change since the last call costs one comparison.
        void SetWindow(const std::shared_ptr<Engine::GUIWindow>& window);
        const std::shared_ptr<Engine::GUIWindow>& GetWindow() const { return window; }

        // Left, top, right, bottom in table units; refits when the rectangle changed.
        void SetCardsRect(const float rect[4]);
        // The fitting rule applied to the given offset and zoom; true when they changed. Leaves
        // both alone while inactive, without a window, or when the cards or the window have no
        // width or height.
        bool FitToCards(cml::vector2f& offset, float& zoom);
        // Frames the table rectangle in a window rectangle: covering it, or fitting into it.
        void ShowArea(const cml::vector2f& topLeft, const cml::vector2f& bottomRight,
                      const Engine::RECTANGLE<int>& windowRect, const float& timeFactor, const bool& cover);

        // The display's render resolution; the window does not enter.
        unsigned long GetScreenWidth();
        unsigned long GetScreenHeight();

        Engine::LinearInterpolation<float, float> offsetX{0.0f};
        Engine::LinearInterpolation<float, float> offsetY{0.0f};
        Engine::LinearInterpolation<float, float> zoom{1.0f};
        bool active = true;
        float maxZoom = 1.0f;
        // After fitting, the cards' top edge is put on the window's top edge.
        bool alignTop = false;

    private:
        // What a refit of SetWindow depends on; equal state means the refit would change nothing.
        struct FitState
        {
            Engine::GUIWindow* window = nullptr;
            std::array<float, 8> quad{};
            std::array<float, 6> interpolators{};
            std::array<float, 4> cards{};
            float maxZoom = 0.0f;
            bool active = false;
            bool alignTop = false;
            bool operator==(const FitState& other) const;
        };

        FitState currentState();
        Engine::RECTANGLE<float> windowRect();
        float clampZoom(float value) const;
        bool moveTo(Engine::LinearInterpolation<float, float>& target, float value, float timeFactor, double threshold);

        float speed;
        float exponent;
        std::shared_ptr<Engine::GUIWindow> window;
        std::array<float, 4> cardsRect;
        FitState fitted;
        bool hasFitted = false;
    };
}
