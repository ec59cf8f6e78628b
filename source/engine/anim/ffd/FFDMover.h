#pragma once

#include "engine/anim/ffd/FFD.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/enums/AnimationEnums.h"
#include "engine/engine/math/LinearInterpolation.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Vector.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace Engine
{
    // Moves the control points of one grid towards a goal quad, the quad of the window that owns
    // the grid.
    class FFD_Mover : public Object
    {
    public:
        explicit FFD_Mover(std::shared_ptr<FFD> grid) : grid(std::move(grid)) {}

        // TYPE "LINEAR" gives a linear mover, anything else (case counts) a spring mover; the new
        // mover then reads the node.
        static std::shared_ptr<FFD_Mover> Create(std::shared_ptr<FFD> grid, const XML::Node& node);

        void Load(const XML::Node& node) override;
        // A new mover of the same kind with the same settings for another grid.
        virtual std::shared_ptr<FFD_Mover> CloneFor(std::shared_ptr<FFD> grid) const = 0;
        virtual void Update(const double& elapsed) = 0;
        virtual void SetGoal(const QUAD<float>& goal, const bool& immediate) = 0;
        virtual QUAD<float> GetQuad() const = 0;
        virtual bool IsMoving() const = 0;
        // The cursor grabs the points near position; the base ignores it.
        virtual void PickPoints(const cml::vector2f& position, const float& massMultiplier);
        virtual void ReleasePoints();
        void SetFFD(std::shared_ptr<FFD> value) { grid = std::move(value); }
        // Whether Update or SetGoal moved the grid since the last call; clears the answer.
        bool TakeMoved()
        {
            const bool was = moved;
            moved = false;
            return was;
        }
        std::shared_ptr<FFD> GetFFD() const { return grid; }

    protected:
        // The quad of the rest positions of the grid's corner points, top-left clockwise.
        QUAD<float> restCornerQuad() const;

        std::shared_ptr<FFD> grid;
        // Set whenever the grid's points were moved.
        bool moved = false;
    };

    // A control point as a point mass; an inverse mass of 0 pins it to its rest position.
    struct FFD_PointMass
    {
        float invMass = 1.0f;
        float mass = 1.0f;
        cml::vector2f velocity{0.0f, 0.0f};
        cml::vector2f force{0.0f, 0.0f};
        int edgeFlags = 0;
        FFD::ControlPoint* controlPoint = nullptr;

        void SetMass(const float& value);
        // Semi-implicit Euler: the velocity first, then the position with the new velocity.
        void IntegrateForce(const double& dt, const float& maxAcceleration, const float& maxVelocity,
                            const float& damping);
    };

    // Ties massA to massB, or without massB to massA's own rest position. Springs only pull.
    struct FFD_PointSpring
    {
        FFD_PointMass* massA = nullptr;
        FFD_PointMass* massB = nullptr;
        float restLength = 0.0f;
        float stiffness = 1.0f;
        float damping = 0.1f;
        int type = 0;

        void ApplyForce();
        // The distance of the two rest positions, 0 without massB.
        float RestDistance() const;
    };

    // Every control point a mass, tied by springs to its rest position and its neighbours: a new
    // goal makes the picture wobble and settle.
    class FFD_Spring : public FFD_Mover
    {
    public:
        using SpringType = FFDMoveMode;

        // Position bits of FFD_PointMass::edgeFlags.
        static constexpr int kFirstColumn = 1;
        static constexpr int kLastColumn = 2;
        static constexpr int kInnerColumn = 4;
        static constexpr int kFirstRow = 8;
        static constexpr int kLastRow = 16;
        static constexpr int kInnerRow = 32;

        // The masses are built by Load.
        explicit FFD_Spring(std::shared_ptr<FFD> grid);
        // Corner, edge and inner mass; the masses are built at once.
        FFD_Spring(std::shared_ptr<FFD> grid, const float& corner, const float& edge, const float& inner);
        FFD_Spring(const FFD_Spring& source, std::shared_ptr<FFD> grid);
        FFD_Spring(const FFD_Spring&) = delete;
        FFD_Spring& operator=(const FFD_Spring&) = delete;

        void Load(const XML::Node& node) override;
        std::shared_ptr<FFD_Mover> CloneFor(std::shared_ptr<FFD> grid) const override;
        void Update(const double& elapsed) override;
        void SetGoal(const QUAD<float>& goal, const bool& immediate) override;
        QUAD<float> GetQuad() const override { return quad; }
        bool IsMoving() const override { return energy > 1.0f; }
        void PickPoints(const cml::vector2f& position, const float& massMultiplier) override;
        void ReleasePoints() override;

        void BuildMasses();
        void SetSpringTypes(const int& mask);
        void SetSpringParams(const float& stiffness, const float& damping, const int& mask);
        // The masses closer than radius to position, in mass order, with their distances.
        std::vector<std::pair<FFD_PointMass*, float>> FindNearestMasses(const cml::vector2f& position,
                                                                        const float& radius, float& nearest,
                                                                        float& farthest);

        const std::vector<FFD_PointSpring>& GetSprings() const { return springs; }
        FFD_PointMass& GetMass(const int& i, const int& j) { return masses[i][j]; }
        int GetSpringTypes() const { return springTypes; }
        float GetEnergy() const { return energy; }
        double GetTimeAccu() const { return timeAccu; }

        // Steps one update takes at most; 64 steps of the default 1/60 s are over a second.
        static constexpr size_t kMaxStepsPerUpdate = 64;

    private:
        void addSprings(const int& added);
        void applySprings();

        std::vector<FFD_PointSpring> springs;
        std::vector<std::vector<FFD_PointMass>> masses;
        int massesX = 0;
        int massesY = 0;
        QUAD<float> quad;
        int springTypes = 0;
        float typeStiffness[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float typeDamping[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        float massMin[3] = {1.0f, 1.0f, 1.0f};
        float massMax[3] = {1.0f, 1.0f, 1.0f};
        float energy = std::numeric_limits<float>::max();
        double timeAccu = 0.0;
        std::vector<std::pair<FFD_PointMass*, float>> picked;
        float massMultiply = 1.0f;
        uint32_t maxNearestPoints = std::numeric_limits<uint32_t>::max();
        float maxSearchRadius = std::numeric_limits<float>::max();
        bool useFalloff = true;
        float falloffDists[2] = {-1.0f, -1.0f};
        float minMass = 0.01f;
        float maxAcceleration = std::numeric_limits<float>::max();
        float maxVelocity = std::numeric_limits<float>::max();
        float userDamping = -1.0f;
        double timeStep = -1.0;
        // A step of 0 or less, and one so small that an update drops time, are reported once.
        bool stepReported = false;
        bool backlogReported = false;
    };

    // Slides the whole grid from the old quad to the goal along a straight line; the grid stays
    // the undistorted image of the interpolated quad.
    class FFD_LinearMover : public FFD_Mover
    {
    public:
        FFD_LinearMover(const float& speed, const bool& speedByDistance, const float& timeStep,
                        std::shared_ptr<FFD> grid);
        FFD_LinearMover(const FFD_LinearMover& source, std::shared_ptr<FFD> grid);
        FFD_LinearMover(const FFD_LinearMover&) = delete;
        FFD_LinearMover& operator=(const FFD_LinearMover&) = delete;

        // SPEED, SPEED_BY_DISTANCE, TIMESTEP.
        void Load(const XML::Node& node) override;
        std::shared_ptr<FFD_Mover> CloneFor(std::shared_ptr<FFD> grid) const override;
        void Update(const double& elapsed) override;
        void SetGoal(const QUAD<float>& goal, const bool& immediate) override;
        QUAD<float> GetQuad() const override { return interpolation.GetValue(); }
        bool IsMoving() const override { return interpolation.t < 1.0f; }
        // At rest on the grid's own corner quad.
        void InitFromGrid();

        const LinearInterpolation<QUAD<float>, float>& GetInterpolation() const { return interpolation; }

    private:
        void placePoints(const QUAD<float>& on, const bool& rest);

        LinearInterpolation<QUAD<float>, float> interpolation;
        bool speedByDistance = false;
        float speed = 1.0f;
        float timeStep = -1.0f;
        float timeAccu = 0.0f;
    };
}
