#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "engine/engine/xml/XMLNode.h"

#include <memory>
#include <string>

namespace Engine
{
    class Animation2D;
    class GUIWindow;
}

namespace Tutorial
{
    class TutorialManager;

    // A place on the screen and an area around it, each given relative to a window (or to the
    // display when there is none) and in pixels.
    class TutorialPoint : public Engine::NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using ChangedSignal = SigSlot::signal0<SigSlot::multi_threaded_local>;
        using RectSignal =
            SigSlot::signal2<const TutorialPoint&, Engine::RECTANGLE<float>&, SigSlot::multi_threaded_local>;
        using PositionSignal = SigSlot::signal2<const TutorialPoint&, cml::vector2f&, SigSlot::multi_threaded_local>;

        explicit TutorialPoint(TutorialManager* manager);
        // Reads a START, GOAL or POINT element; the window is looked up at once.
        TutorialPoint(TutorialManager* manager, const Engine::XML::Node& element);
        TutorialPoint(const TutorialPoint& other);
        TutorialPoint& operator=(const TutorialPoint&) = delete;
        ~TutorialPoint() override;

        TutorialPoint* Clone() const override { return new TutorialPoint(*this); }
        // The window and every coordinate pair; no connections.
        void CopyFrom(const TutorialPoint& other);

        // The screen position, as the position signal's slots leave it.
        cml::vector2f GetPosition();
        // The screen rectangle of the area, as the rectangle signal's slots leave it.
        Engine::RECTANGLE<float> GetRect();
        // Joins or leaves the window's quad-changed signal; joining looks the window up again by name.
        void ConnectWindow(const bool& connect);
        int32_t onWindowQuadChanged(Engine::GUIWindow& window);

        const std::shared_ptr<Engine::GUIWindow>& GetWindow() const { return window; }

        ChangedSignal Changed;
        RectSignal RectComputed;
        PositionSignal PositionComputed;

    private:
        void read(const Engine::XML::Node& element);

        TutorialManager* manager;
        std::shared_ptr<Engine::GUIWindow> window;
        std::wstring windowName;
        float relative[2] = {0.0f, 0.0f};
        float absolute[2] = {0.0f, 0.0f};
        float areaRelative[2] = {1.0f, 1.0f};
        float areaRelativeCentre[2] = {0.0f, 0.0f};
        float areaAbsolute[2] = {0.0f, 0.0f};
        float areaAbsoluteCentre[2] = {0.0f, 0.0f};
        // The window whose signal the point joined, left even when the window was replaced.
        Engine::GUIWindow* connected = nullptr;
    };

    // An arrow drawn with an animation from a start point to a goal point; it may slide back and
    // forth along its direction and pulse in length and width. Its goal area is what a page
    // highlights.
    class TutorialPointTo : public Engine::NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using ChangedSignal = SigSlot::signal0<SigSlot::multi_threaded_local>;

        explicit TutorialPointTo(TutorialManager* manager);
        // Reads a POINT_TO element.
        TutorialPointTo(TutorialManager* manager, const Engine::XML::Node& element);
        TutorialPointTo(const TutorialPointTo& other);
        TutorialPointTo& operator=(const TutorialPointTo&) = delete;
        ~TutorialPointTo() override;

        TutorialPointTo* Clone() const override { return new TutorialPointTo(*this); }
        // The settings and copies of the points; the animation is shared.
        void CopyFrom(const TutorialPointTo& other);

        void Update(const float& dt);
        // Draws the arrow with the GUI system's sprite drawer, in the window's alpha.
        void Draw(Engine::GUIWindow& window);
        // The goal's area; all 0 without a goal.
        Engine::RECTANGLE<float> GetGoalRect();
        void ConnectWindows(const bool& connect);
        int32_t onGoalChanged();

        // Whether the arrow moves from frame to frame (slides or pulses).
        bool IsMoving() const { return show && (move || wobble); }
        const std::shared_ptr<TutorialPoint>& GetStart() const { return start; }
        const std::shared_ptr<TutorialPoint>& GetGoal() const { return goal; }
        float GetMovePosition() const { return movePosition; }
        float GetMoveSpeed() const { return moveSpeed; }
        float GetWobblePhase() const { return wobblePhase; }

        // Where the arrow's frame is drawn: its placement and its rotation about its left-middle point.
        struct Placement
        {
            Engine::RECTANGLE<float> rect;
            float angle = 0.0f;
        };
        // The placement for the current state; false when nothing is to be drawn.
        bool GetPlacement(Placement& out);

        ChangedSignal Changed;

    private:
        void read(const Engine::XML::Node& element);
        void connectGoal();

        TutorialManager* manager;
        std::shared_ptr<TutorialPoint> start;
        std::shared_ptr<TutorialPoint> goal;
        bool show = true;
        std::shared_ptr<Engine::Animation2D> animation;
        float sizeRel = 0.0f;
        float sizeAbs = 0.0f;
        bool wobble = false;
        float wobblePhase = 0.0f;
        float wobbleSpeed = 1.0f;
        // Length at phase 1 and 0, width at phase 1 and 0.
        float wobbleFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        bool move = false;
        float movePosition = 0.0f;
        float moveSpeed = 1.0f;
        float moveMaxRel = 0.0f;
        float moveMaxAbs = 0.0f;
    };
}
