#pragma once

#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/LinearInterpolation.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/MinigameSprites.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class Animation2D;
}

namespace Misc
{
    class PartikelSpawnSpriteTrisQuads;
}

namespace Minigames
{
    // Discs at fixed places, turned away from upright at the start: the player grabs one and
    // turns it by circling the cursor about its centre; released near upright it locks in. The
    // picture is won when every moveable disc is in place.
    class ScheibenPuzzleMinigame : public Minigame
    {
    public:
        struct Scheibe
        {
            Scheibe();

            // Upright in its start colour; discs that cannot move count as in place.
            void Reset();
            // The shortest way to angle (through 360 where that is shorter); speed 0 at once.
            void TurnTo(const float& angle, const float& speed);
            void ColorTo(const Engine::ColorRGBA& colour, const float& speed);
            // The current (or target) rotation in [0, 360].
            float GetRotation(const bool& current) const;
            // Steps what moves; a disc that has come to rest is not stepped again until woken.
            void Update(const float& delta);
            void Wake() { awake = stale = true; }

            std::shared_ptr<Engine::Animation2D> animation;
            Engine::SpriteDrawParams drawParams;
            Engine::RECTANGLE<float> position{0.0f, 0.0f, 0.0f, 0.0f};
            cml::vector2f centreRel{0.5f, 0.5f};
            float granularity = -1.0f;
            Engine::ColorRGBA startColor{1.0f, 1.0f, 1.0f, 1.0f};
            Engine::ColorRGBA endColor{1.0f, 1.0f, 1.0f, 1.0f};
            Engine::ColorRGBA winColor{1.0f, 1.0f, 1.0f, 1.0f};
            Engine::LinearInterpolation<float, float> rotation;
            Engine::LinearInterpolation<Engine::ColorRGBA, float> colour;
            bool moveable = true;
            bool inPlace = false;
            uint32_t id = 0;
            bool grabbed = false;
            std::vector<uint32_t> waitFor;
            std::wstring placeParticles;
            std::wstring winParticles;
            std::wstring turnSound;
            std::wstring placeSound;
            float soundCountdown = -1.0f;
            float timeBetweenSounds = -1.0f;
            // Its quads as last drawn, which particles also spawn on.
            std::shared_ptr<Misc::PartikelSpawnSpriteTrisQuads> spawnShape;
            bool awake = true;
            // The drawn quads no longer show the disc.
            bool stale = true;
        };

        explicit ScheibenPuzzleMinigame(Minigamemanager& owner);

        // Brought into [0, 360]; 360 stays.
        static float Normalized(float angle);
        // The direction of (dx, dy) in radians; a zero vector has none (false).
        static bool Direction(const cml::vector2f& vector, float& radians);

        // The disc's screen quads, turned about its centre; false without an animation or window.
        bool Geometry(Scheibe& disc, std::vector<Engine::SpriteQuad>& quads) const;
        // The screen point the grabbed disc turns about; (0, 0) without one.
        cml::vector2f GetTurningCentre() const;
        void CheckProgress();

        // Grab, turn and release as the cursor does them, at a screen point.
        void Grab(const cml::vector2f& cursor);
        void Turn(const cml::vector2f& cursor);
        void Release();

        std::vector<std::shared_ptr<Scheibe>> discs;
        std::shared_ptr<Scheibe> grabbedDisc;
        float grabRotation = 0.0f;
        float grabAngle = 0.0f;
        float minRotationDistance = 10.0f;
        float rotSpeed = 0.0f;
        float alignSpeed = 1.0f;
        float winColorChangeSpeed = 1.0f;
        float colorChangeSpeed = 0.0f;
        std::vector<std::wstring> doneCounters;
        std::vector<std::wstring> todoCounters;

    protected:
        void startImpl() override;
        void endImpl() override;
        void updateImpl(const Engine::TimeMeasure& time) override;
        void loadGameParamsImpl(const Engine::XML::Node& params) override;
        void onDrawImpl(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step, bool& flag) override;
        void onActionStartImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                               const Engine::CursorAction::Enumeration& action) override;
        void onActionStopImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                              const Engine::CursorAction::Enumeration& action) override;
        void onCursorMoveImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                              const cml::vector2f& movement) override;

    private:
        void loadDisc(const Engine::XML::Node& element);
        // The disc's own quads, rebuilt; false without an animation or game window.
        bool BuildQuads(Scheibe& disc) const;

        WindowDrawKey drawKey;
    };
}
