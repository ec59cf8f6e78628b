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
    // The jigsaw: pieces are dragged from their start places and snap onto their end places when
    // dropped close enough; the picture is won when every moveable piece is in place.
    // Rectangles are window-relative: (0, 0) the game window's top left, (1, 1) its bottom right.
    class PuzzleMinigame : public Minigame
    {
    public:
        struct PuzzleTeil
        {
            PuzzleTeil();

            void Reset();
            void MoveTo(const Engine::RECTANGLE<float>& rectangle, const float& speed);
            void RotateTo(const float& angle, const float& speed);
            void ColorTo(const Engine::ColorRGBA& goal, const float& speed);
            // The current rectangle, or the one it moves to.
            Engine::RECTANGLE<float> GetRect(const bool& current) const;
            // Steps what moves; a piece that has come to rest is not stepped again until woken.
            void Update(const float& delta);
            void Wake()
            {
                awake = stale = true;
                if (kindAwake)
                    *kindAwake = true;
            }
            bool IsDone() const { return !moveable || inPlace; }

            std::shared_ptr<Engine::Animation2D> animation;
            Engine::SpriteDrawParams drawParams;
            Engine::RECTANGLE<float> startRect{0.0f, 0.0f, 0.0f, 0.0f};
            Engine::RECTANGLE<float> endRect{0.0f, 0.0f, 0.0f, 0.0f};
            float startRotation = 0.0f;
            float endRotation = 0.0f;
            Engine::ColorRGBA startColor{1.0f, 1.0f, 1.0f, 1.0f};
            Engine::ColorRGBA endColor{1.0f, 1.0f, 1.0f, 1.0f};
            Engine::ColorRGBA winColor{1.0f, 1.0f, 1.0f, 1.0f};
            Engine::LinearInterpolation<Engine::RECTANGLE<float>, float> position;
            Engine::LinearInterpolation<float, float> rotation;
            Engine::LinearInterpolation<Engine::ColorRGBA, float> colour;
            bool moveable = true;
            bool inPlace = false;
            uint32_t id = 0;
            uint32_t layer = 0;
            bool grabbed = false;
            bool pixelSelect = true;
            std::vector<uint32_t> waitFor;
            std::wstring placeParticles;
            std::wstring winParticles;
            std::wstring placeSound;
            std::wstring winSound;
            // Its quads as last drawn, which particles also spawn on.
            std::shared_ptr<Misc::PartikelSpawnSpriteTrisQuads> spawnShape;
            bool awake = true;
            // The drawn quads no longer show the piece.
            bool stale = true;
            // The kind's flag that some piece is awake; its owner sets it.
            bool* kindAwake = nullptr;
        };

        explicit PuzzleMinigame(Minigamemanager& owner);

        // The grabbed piece last, done pieces before loose ones, then by layer.
        static bool DrawOrderLess(const std::shared_ptr<PuzzleTeil>& a, const std::shared_ptr<PuzzleTeil>& b);
        void SortPieces();
        void CheckProgress();
        // The piece's screen quads as drawn; false without an animation or game window.
        bool Geometry(PuzzleTeil& piece, std::vector<Engine::SpriteQuad>& quads) const;
        // The game window's bounding rectangle on the screen.
        Engine::RECTANGLE<float> WindowBounds() const;
        // A screen point as a fraction of the game window's bounding rectangle.
        cml::vector2f Relative(const cml::vector2f& screen) const;

        // Pick-up, drag and drop as the cursor does them, at a screen point.
        void PickUp(const cml::vector2f& cursor);
        void Drag(const cml::vector2f& cursor);
        void Drop();

        std::vector<std::shared_ptr<PuzzleTeil>> pieces;
        std::shared_ptr<PuzzleTeil> grabbedPiece;
        uint32_t minDistance = 10;
        float moveSpeed = 0.0f;
        float rotationSpeed = 1.0f;
        float alignSpeed = 1.0f;
        float alignRotationSpeed = 1.0f;
        float winColorChangeSpeed = 1.0f;
        float colorChangeSpeed = 0.0f;
        bool rotateByDistanceToGoal = false;
        bool moveToEndPos = true;
        bool lockIn = true;
        std::vector<std::wstring> doneCounters;
        std::vector<std::wstring> todoCounters;
        cml::vector2f grabOffset{0.0f, 0.0f};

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
        void loadPiece(const Engine::XML::Node& element);
        // The piece's own quads, rebuilt; false without an animation or game window.
        bool BuildQuads(PuzzleTeil& piece) const;

        WindowDrawKey drawKey;
        // Some piece may still move; a jigsaw at rest skips its pieces.
        bool piecesAwake = true;
    };
}
