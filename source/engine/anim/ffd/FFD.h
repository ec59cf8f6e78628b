#pragma once

#include "engine/engine/enums/AnimationEnums.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Vector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class SharedTexture;
    class SharedTexturePart;

    namespace XML
    {
        class Node;
    }

    // Free-form deformation: a grid of control points that bends a window's picture. The grid
    // maps (u, v) in [0, 1]² through the current control-point positions, on the CPU by MapPoint
    // and on the GPU by the FFD sprite effect, which reads every grid from its part of the one
    // shared matrix texture.
    //
    // A grid's part of the matrix texture, texel (x, y) counted from the part's top left:
    //   (0, 0)      (cellsX, cellsY, cellsX, cellsY)
    //   (1, 0)      (1 / cellsX, 1 / cellsY, 1 / cellsX, 1 / cellsY)
    //   (m, k + 1)  (x, y, 0, 1) of control point (m - 1, k - 1), m = 0 .. countX + 2, k = 0 .. countY + 2;
    //               the points outside the grid continue its outermost cells in a straight line.
    //
    // What a deformed sprite vertex carries (sprite_ffd.fx reads it so):
    //   position          the undeformed position in pixels, drawn as it is when the renderer
    //                     falls back to the undeformed shader
    //   ffdParams         x, y: the left and top texel of the grid's part in the matrix texture;
    //                     z, w: (u, v) of the vertex in the grid
    class FFD
    {
    public:
        using InterpolMode = FFDInterpolMode;

        struct ControlPoint
        {
            float restX = 0.0f;
            float restY = 0.0f;
            float x = 0.0f;
            float y = 0.0f;
            float u = 0.0f;
            float v = 0.0f;
        };

        // Simulation step of spring movers, seconds.
        static inline double TimeStep = 1.0 / 60.0;
        // Bounds of a mass point's acceleration (px/s²) and speed (px/s).
        static inline float MaxAcceleration = 100000.0f;
        static inline float MaxVelocity = 10000.0f;
        // Damping of a spring mover whose own damping is negative, 1/s.
        static inline float Damping = 5.0f;
        // While off the renderer draws deformed sprites undeformed.
        static inline bool UseFFD = true;

        // The defaults, then Load.
        explicit FFD(const XML::Node& node);
        // The points, counts and mode; the copy is dirty and gets a part of its own in the
        // texture the source is bound to.
        FFD(const FFD& other);
        FFD& operator=(const FFD&) = delete;
        // Gives the part back to the matrix texture.
        ~FFD();

        // INIT_QUAD (zero quad without it), CONTROL_PTS ("x y" or one number; 3 × 3 without it),
        // INTERPOL_MODE (CATMULL without it), then InitGrid.
        void Load(const XML::Node& node);
        // Every control point at rest on the bilinear image of the quad.
        void InitGrid(const QUAD<float>& quad);
        // The deformed position of (u, v); DEFAULT takes the grid's own mode, and only CATMULL
        // is bicubic. Outside the grid the outermost control points repeat.
        cml::vector2f MapPoint(const cml::vector2f& uv, const InterpolMode::Enumeration& mode) const;
        ControlPoint& GetControlPoint(const cml::vector2f& uv, const int& di, const int& dj);
        const ControlPoint& GetControlPoint(const cml::vector2f& uv, const int& di, const int& dj) const;
        // Control point (i, j), 0 <= i < countX, 0 <= j < countY.
        ControlPoint& GetPoint(const int& i, const int& j) { return points[i + 2][j + 2]; }
        const ControlPoint& GetPoint(const int& i, const int& j) const { return points[i + 2][j + 2]; }

        // A part of the texture for this grid; the texture already bound (an empty one for a
        // fresh grid) changes nothing.
        void SetMatrixTexture(const std::shared_ptr<SharedTexture>& texture);
        // Writes the grid into its part when dirty, with one lock; a grid that could not be
        // written stays dirty.
        void WriteMatrixTexture();

        int GetCountX() const { return countX; }
        int GetCountY() const { return countY; }
        int GetCellsX() const { return cellsX; }
        int GetCellsY() const { return cellsY; }
        float GetCellSizeX() const { return cellSizeX; }
        float GetCellSizeY() const { return cellSizeY; }
        InterpolMode::Enumeration GetMode() const { return mode; }
        bool IsDirty() const { return dirty; }
        void SetDirty() { dirty = true; }
        std::shared_ptr<SharedTexture> GetMatrixTexture() const { return matrixTexture.lock(); }
        std::shared_ptr<SharedTexturePart> GetMatrixPart() const { return matrixPart; }
        // Texels of this grid's part: max(countX + 3, 2) × (countY + 4).
        uint32_t GetPartWidth() const;
        uint32_t GetPartHeight() const;

        // The FFD_PARAMS section of "Init.ini"; absent attributes keep their values.
        static void LoadSettings(const XML::Node& node);
        // The command-line options FFD_TIMESTEPS, FFD_MAX_ACC, FFD_MAX_VEL, FFD_DAMPING, USE_FFD.
        static void ApplyCommandLine(const std::map<std::wstring, std::wstring>& options);
        // The GUI system's FFD_PARAMS element: MAX_ACCELERATION, MAX_VELOCITY, TIMESTEP ("a" or
        // "a b" meaning a / b) and USER_DAMPING (the global damping); absent keys keep their values.
        static void LoadGUISettings(const XML::Node& node);
        // "a" or "a b" meaning a / b; false, with value unchanged, for anything else.
        static bool ReadTimeStep(const std::wstring& text, double& value);

        // The process-wide matrix texture, empty until created and again once the renderer whose
        // textures hold its pages is gone.
        static std::shared_ptr<SharedTexture>& GetSharedMatrixTexture();
        // Deformation is on and the matrix texture has a page.
        static bool HasSharedMatrixTexture();
        // Makes the matrix texture (first page 16 × 16, then 32, 64, 128, 256 and the size given)
        // in the format the engine's renderer samples in vertex shaders. False, leaving an
        // existing texture alone, when it offers neither RG16_F nor ARGB32_D and none exists.
        static bool CreateSharedMatrixTexture(const uint32_t& width, const uint32_t& height);
        // The same from a SHARED_FFD_MATRIX element; its FORMAT never overrides the choice.
        static bool CreateSharedMatrixTexture(const XML::Node& node);

    private:
        cml::vector2f mapLinear(const cml::vector2f& uv) const;
        cml::vector2f mapCatmull(const cml::vector2f& uv) const;
        void extrapolateBorder();
        void releasePart();

        std::vector<std::vector<ControlPoint>> points;
        int countX = 3;
        int countY = 3;
        int cellsX = 2;
        int cellsY = 2;
        float cellSizeX = 0.5f;
        float cellSizeY = 0.5f;
        InterpolMode::Enumeration mode = InterpolMode::CATMULL;
        bool dirty = false;
        std::weak_ptr<SharedTexture> matrixTexture;
        std::shared_ptr<SharedTexturePart> matrixPart;
    };

    // Catmull-Rom through q1 (s = 0) and q2 (s = 1), with q0 and q3 as the neighbours.
    inline float CatmullRom(const float& q0, const float& q1, const float& q2, const float& q3, const float& s)
    {
        return 0.5f * (2.0f * q1 + (q2 - q0) * s + (2.0f * q0 - 5.0f * q1 + 4.0f * q2 - q3) * s * s +
                       (3.0f * q1 - q0 - 3.0f * q2 + q3) * s * s * s);
    }
}
