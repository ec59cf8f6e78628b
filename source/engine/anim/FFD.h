#pragma once

#include <map>
#include <memory>
#include <string>

namespace Engine
{
    class SharedTexture;

    namespace XML
    {
        class Node;
    }

    // Free-form deformation: the process-wide settings the spring movers read at every step.
    class FFD
    {
    public:
        // Simulation step of spring movers, seconds.
        static inline double TimeStep = 1.0 / 60.0;
        // Bounds of a mass point's acceleration (px/s²) and speed (px/s).
        static inline float MaxAcceleration = 100000.0f;
        static inline float MaxVelocity = 10000.0f;
        // Damping of a spring mover whose own damping is negative, 1/s.
        static inline float Damping = 5.0f;
        // While off the renderer draws deformed sprites undeformed.
        static inline bool UseFFD = true;

        // The FFD_PARAMS section of "Init.ini"; absent attributes keep their values.
        static void LoadSettings(const XML::Node& node);
        // The command-line options FFD_TIMESTEPS, FFD_MAX_ACC, FFD_MAX_VEL, FFD_DAMPING, USE_FFD.
        static void ApplyCommandLine(const std::map<std::wstring, std::wstring>& options);

        // Whether deformation is on and the shared matrix texture exists; no matrix texture is
        // made before the texture atlas can hold it.
        static bool HasSharedMatrixTexture();
        // The texture every deformed window writes its control-point grid into; empty until the
        // atlas makes it.
        static std::shared_ptr<SharedTexture> GetSharedMatrixTexture();
    };
}
