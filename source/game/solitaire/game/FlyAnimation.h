#pragma once

#include "game/solitaire/game/Kartenmanager.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Solitaire
{
    class Camera;
    class Kartenstapel;
    class StyleManager;

    // Cards flying along spline paths over the table: either laid back into their piles (a
    // layout speed of 0 or above) or taken off their piles layer by layer and flown off the table
    // (below 0). The flights live in the cards' fly paths; the animation keeps no state.
    class FlyAnimation
    {
    public:
        struct Path
        {
            // The starts of the path's cards are spread over this many seconds.
            float spread = 0.0f;
            bool arriveTogether = false;
            // Progress per second: one flight takes 1 / speed seconds.
            float speed = 1.0f;
            float blend = 1.0f;
            int use = AnordnungUse::USE_POS;
            // Screen x and y as the camera's ScreenToWorld takes them, rotation, scale.
            std::vector<std::array<float, 4>> points;
        };

        std::vector<std::shared_ptr<Path>> paths;
        bool parallel = false;
        float durationFactor = 1.0f;
        float layoutSpeed = 0.0f;

        // Hands every card of the piles a fly path and queues the flight sounds; the bonus piles
        // are emptied by a fly-away only. The total time of the animation in seconds.
        float FlyKarten(std::vector<std::shared_ptr<Kartenstapel>> piles,
                        std::vector<Kartenmanager::DelayedSound>& sounds,
                        std::vector<std::shared_ptr<Kartenstapel>> bonusPiles, std::shared_ptr<Camera> camera,
                        std::shared_ptr<StyleManager> styleManager) const;

        // The program's animations by name. An animation without a path, a path without a point,
        // a speed not above 0 or a spread below 0 is refused with a WAR line.
        static bool Register(const std::wstring& name, std::shared_ptr<FlyAnimation> animation);
        static void Unregister(const std::wstring& name);
        // Empty when the name is not registered.
        static std::shared_ptr<FlyAnimation> Find(const std::wstring& name);
    };
}
