/*
 * Drives the control points of an FFD grid over time, either as masses on springs or by a linear
 * blend from one quad to the next. Create picks the mover from the node and loads it; after that
 * SetGoal names the quad to reach and Update advances the points, marking the grid dirty when they
 * change. A spring step first lets the springs gather forces in the masses, then integrates each
 * mass into its control point. Masses point into the grid, springs and picks point at masses, so a
 * rebuild must release the picks and drop the springs before it touches the masses.
 */
#include "engine/anim/ffd/FFDMover.h"

#include "engine/engine/debug/Log.h"
#include "engine/engine/math/Randomizer.h"
#include "engine/engine/xml/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Engine
{
    namespace
    {
        const wchar_t* const kCategory = L"GUI";
        constexpr float kBounds = 99999.0f;

        // Never seeded, so the masses come out the same in every run.
        MyMath::RandomizerKISS& massRandom()
        {
            // One generator serves all spring movers, so the masses a grid receives can depend on
            // how many were drawn before it, not just on its own range.
            static MyMath::RandomizerKISS random;
            return random;
        }

        template <typename... Pieces>
        void warn(int verbosity, const Pieces&... pieces)
        {
            // Asked before the line is built, so that an unwanted message costs no formatting; the
            // callers sit inside the per-mass simulation loop.
            if (!Log::IsWanted(LogLevel::WARN, verbosity, kCategory))
                return;
            Log line(LogLevel::WARN, verbosity, kCategory);
            line.Begin(nullptr);
            (line << ... << pieces);
        }

        // Up to three floats; missing trailing values repeat the last one read.
        void readTriple(const XML::Node& node, const wchar_t* key, float (&values)[3])
        {
            std::wstring text;
            if (!node.GetAttributeValue(text, key))
                return;
            std::wistringstream in(text);
            float read[3];
            int count = 0;
            while (count < 3 && in >> read[count])
                ++count;
            // For "1 2" count is 2 and the values become 1, 2, 2. Text without a readable number
            // leaves count at 0, and the caller's values stay as they were.
            for (int i = 0; i < 3 && count > 0; ++i)
                values[i] = read[std::min(i, count - 1)];
        }

        float length(const cml::vector2f& v)
        {
            return std::sqrt(v[0] * v[0] + v[1] * v[1]);
        }

        float lengthSquared(const cml::vector2f& v)
        {
            return v[0] * v[0] + v[1] * v[1];
        }

        cml::vector2f restOf(const FFD::ControlPoint& p)
        {
            return cml::vector2f(p.restX, p.restY);
        }

        cml::vector2f currentOf(const FFD::ControlPoint& p)
        {
            return cml::vector2f(p.x, p.y);
        }

        int edgeFlags(int index, int count, int first, int last, int inner)
        {
            // The last index is tested before the first: in a row of a single point, index 0 is
            // both ends and gets the last flag.
            if (index == count - 1)
                return last;
            return index == 0 ? first : inner;
        }

        // The index of a single spring-type bit in the per-type tables.
        int typeIndex(int bit)
        {
            // Expects one bit at a time. A combined mask would fall into the default and share the
            // slot of DIAGONAL, which is why callers walk kTypeBits.
            switch (bit)
            {
            case FFDMoveMode::POINT:
                return 0;
            case FFDMoveMode::NEXT_X:
                return 1;
            case FFDMoveMode::NEXT_Y:
                return 2;
            default:
                return 3;
            }
        }

        constexpr int kTypeBits[] = {FFDMoveMode::POINT, FFDMoveMode::NEXT_X, FFDMoveMode::NEXT_Y,
                                     FFDMoveMode::DIAGONAL};
    }

    // ---- the base and the factory ----

    std::shared_ptr<FFD_Mover> FFD_Mover::Create(std::shared_ptr<FFD> grid, const XML::Node& node)
    {
        std::wstring type;
        node.GetAttributeValue(type, L"TYPE");
        std::shared_ptr<FFD_Mover> mover;
        // Any TYPE but the exact text LINEAR, a missing one included, gives springs. The linear
        // mover starts with a time step of -1, which makes its Update use the elapsed time as it
        // comes unless TIMESTEP sets a step.
        if (type == L"LINEAR")
            mover = std::make_shared<FFD_LinearMover>(1.0f, false, -1.0f, grid);
        else
            mover = std::make_shared<FFD_Spring>(grid);
        // Loading comes after construction, so the node's attributes override the values the
        // constructor set.
        mover->Load(node);
        return mover;
    }

    void FFD_Mover::Load(const XML::Node& node)
    {
        Object::Load(node);
    }

    // Does nothing, so a mover without masses, such as the linear one, can take the call.
    void FFD_Mover::PickPoints(const cml::vector2f& /*position*/, const float& /*massMultiplier*/)
    {
    }

    void FFD_Mover::ReleasePoints()
    {
    }

    QUAD<float> FFD_Mover::restCornerQuad() const
    {
        const int lastX = grid->GetCountX() - 1;
        const int lastY = grid->GetCountY() - 1;
        // The corners run round the border, not row by row: in a 3 × 3 grid they are points (0,
        // 0), (2, 0), (2, 2) and (0, 2). Rest positions are read, so a grid that is bent at the
        // moment still yields its undeformed quad.
        return QUAD<float>(restOf(grid->GetPoint(0, 0)), restOf(grid->GetPoint(lastX, 0)),
                           restOf(grid->GetPoint(lastX, lastY)), restOf(grid->GetPoint(0, lastY)));
    }

    // ---- masses and springs ----

    void FFD_PointMass::SetMass(const float& value)
    {
        mass = value;
        // A mass of zero gets an inverse of zero instead of a division by zero, and IntegrateForce
        // takes that inverse as the mark of a pinned point.
        invMass = value == 0.0f ? 0.0f : 1.0f / value;
    }

    void FFD_PointMass::IntegrateForce(const double& dt, const float& maxAcc, const float& maxVel, const float& damping)
    {
        // A pinned mass ignores the springs and sits on its rest position after a single step. The
        // gathered force is dropped, or it would pile up and hit the mass once it is given weight
        // again.
        if (invMass == 0.0f)
        {
            controlPoint->x = controlPoint->restX;
            controlPoint->y = controlPoint->restY;
            force = cml::vector2f(0.0f, 0.0f);
            return;
        }
        const float h = static_cast<float>(dt);
        cml::vector2f acceleration = force * invMass;
        // The tighter of the mover's own limit and the global one applies. Scaling the whole
        // vector keeps its direction: with a limit of 100, an acceleration of (300, 400) has
        // length 500 and becomes (60, 80).
        const float accLimit = std::min(maxAcc, FFD::MaxAcceleration);
        if (const float a = length(acceleration); a > accLimit)
        {
            acceleration *= accLimit / a;
            warn(LogThreshold::L1, L"Engine::FFD_PointMass::IntegrateForce", L" Acceleration ", a,
                 L"px/s\u00b2 out of Bounds! -> clamping to ", accLimit, L" px / s\u00b2 ");
        }
        velocity += acceleration * h;
        const float velLimit = std::min(maxVel, FFD::MaxVelocity);
        if (const float v = length(velocity); v > velLimit)
        {
            velocity *= velLimit / v;
            warn(LogThreshold::L1, L"Engine::FFD_PointMass::IntegrateForce", L" Velocity ", v,
                 L"px/s out of Bounds! -> clamping to ", velLimit, L" px / s ");
        }
        const float c = damping >= 0.0f ? damping : FFD::Damping;
        // Velocity is updated and damped before it moves the point. With damping 5 and a step of
        // 1/60 s the factor is about 0.917; where h * c exceeds 1 the clamp stops the mass, as a
        // negative factor would turn it round.
        velocity *= std::clamp(1.0f - h * c, 0.0f, 1.0f);
        controlPoint->x += velocity[0] * h;
        controlPoint->y += velocity[1] * h;
        // Springs add to the force, so it has to be empty again before the next step gathers its
        // own.
        force = cml::vector2f(0.0f, 0.0f);
    }

    float FFD_PointSpring::RestDistance() const
    {
        // A spring without a second mass ties its mass to that mass's own rest position, so its
        // natural length is zero.
        if (!massB)
            return 0.0f;
        return length(restOf(*massA->controlPoint) - restOf(*massB->controlPoint));
    }

    void FFD_PointSpring::ApplyForce()
    {
        // Points from the other end towards massA. Without massB the other end is the rest
        // position of massA, which moves when SetGoal sets a new quad.
        const cml::vector2f delta =
            currentOf(*massA->controlPoint) - (massB ? currentOf(*massB->controlPoint) : restOf(*massA->controlPoint));
        float l = length(delta);
        cml::vector2f n(0.0f, 0.0f);
        // Ends that nearly coincide give no usable direction. The normal then stays zero, so the
        // spring exerts no force and nothing is divided by a tiny length.
        if (l > 0.0001f)
            n = delta / l;
        else
            l = 0.0f;
        const cml::vector2f w = massB ? massA->velocity - massB->velocity : massA->velocity;
        // With stiffness 2, rest length 10, length 14 and no relative speed this gives 2 * (10 -
        // 14) = -8, which draws massA towards the other end. Damping strengthens the pull while
        // the ends part and weakens it while they close.
        float f = stiffness * (restLength - l) - (w[0] * n[0] + w[1] * n[1]) * damping;
        // Springs only pull: a compressed spring does not push its masses apart.
        f = std::min(f, 0.0f);
        massA->force += n * f;
        if (massB)
            massB->force -= n * f;
    }

    // ---- the spring mover ----

    FFD_Spring::FFD_Spring(std::shared_ptr<FFD> grid) : FFD_Mover(std::move(grid))
    {
    }

    // The same three values fill both bounds, so the range each mass is drawn from has no width.
    FFD_Spring::FFD_Spring(std::shared_ptr<FFD> grid, const float& corner, const float& edge, const float& inner)
        : FFD_Mover(std::move(grid)), massMin{corner, edge, inner}, massMax{corner, edge, inner}
    {
        BuildMasses();
    }

    FFD_Spring::FFD_Spring(const FFD_Spring& source, std::shared_ptr<FFD> grid)
        : FFD_Mover(std::move(grid)),
          quad(source.quad), massMin{source.massMin[0], source.massMin[1], source.massMin[2]},
          massMax{source.massMax[0], source.massMax[1], source.massMax[2]}, massMultiply(source.massMultiply),
          maxNearestPoints(source.maxNearestPoints), maxSearchRadius(source.maxSearchRadius),
          useFalloff(source.useFalloff), falloffDists{source.falloffDists[0], source.falloffDists[1]},
          minMass(source.minMass), maxAcceleration(source.maxAcceleration), maxVelocity(source.maxVelocity),
          userDamping(source.userDamping), timeStep(source.timeStep)
    {
        // Settings are copied but not the motion: the source's masses point into the source's
        // grid, so new ones are drawn here, start with zero velocity and may differ in weight
        // where the range is wide. The copied quad is replaced by the rest corners of the new
        // grid.
        BuildMasses();
        // Types come before parameters, because SetSpringParams can only reach springs that exist.
        // The values of unused types are copied too and stay in the per-type tables.
        SetSpringTypes(source.springTypes);
        for (const int bit : kTypeBits)
            SetSpringParams(source.typeStiffness[typeIndex(bit)], source.typeDamping[typeIndex(bit)], bit);
    }

    std::shared_ptr<FFD_Mover> FFD_Spring::CloneFor(std::shared_ptr<FFD> newGrid) const
    {
        return std::make_shared<FFD_Spring>(*this, std::move(newGrid));
    }

    void FFD_Spring::Load(const XML::Node& node)
    {
        FFD_Mover::Load(node);
        float masses3[3] = {massMin[0], massMin[1], massMin[2]};
        std::wstring text;
        if (node.GetAttributeValue(text, L"MASSES"))
        {
            readTriple(node, L"MASSES", masses3);
            std::copy(std::begin(masses3), std::end(masses3), massMin);
            std::copy(std::begin(masses3), std::end(masses3), massMax);
        }
        // Read after MASSES so that either bound can override it: MASSES "2" with MASSES_MAX "3"
        // draws every mass between 2 and 3. The three numbers stand for corner, edge and inner
        // points.
        readTriple(node, L"MASSES_MAX", massMax);
        readTriple(node, L"MASSES_MIN", massMin);
        node.GetAttributeValue(maxAcceleration, L"MAX_ACCELERATION");
        node.GetAttributeValue(maxVelocity, L"MAX_VELOCITY");
        if (node.GetAttributeValue(text, L"TIMESTEP"))
            FFD::ReadTimeStep(text, timeStep);
        node.GetAttributeValue(userDamping, L"USER_DAMPING");
        node.GetAttributeValue(massMultiply, L"MASS_MULTIPLY");
        node.GetAttributeValue(maxNearestPoints, L"MAX_NEAREST_PTS");
        node.GetAttributeValue(maxSearchRadius, L"MAX_SEARCH_RADIUS");
        node.GetAttributeValue(useFalloff, L"USE_FALLOFF");
        if (node.GetAttributeValue(text, L"FALLOFF_DISTS"))
        {
            std::wistringstream in(text);
            float near = 0.0f;
            if (in >> near)
            {
                // One number sets both distances, and equal distances switch the falloff off in
                // PickPoints. A failed read may have overwritten far, so near is assigned again.
                float far = near;
                if (!(in >> far))
                    far = near;
                falloffDists[0] = near;
                falloffDists[1] = far;
            }
        }
        node.GetAttributeValue(minMass, L"MIN_MASS");
        // The masses must exist, with the ranges just read, before the SPRING_TYPE children attach
        // springs to them.
        BuildMasses();
        for (const XML::Node* child : node.GetChildren(L"SPRING_TYPE", false))
        {
            std::wstring types;
            child->GetAttributeValue(types, L"TYPE");
            const int flags = SpringType::FlagsFromString(types);
            float k = 1.0f;
            float d = 0.1f;
            child->GetAttributeValue(k, L"K");
            child->GetAttributeValue(d, L"DAMPING");
            // Each child adds its types to those already present. A type named twice does not get
            // a second set of springs; the later K and DAMPING simply replace the earlier ones.
            SetSpringTypes(springTypes | flags);
            SetSpringParams(k, d, flags);
        }
    }

    void FFD_Spring::BuildMasses()
    {
        // Springs and picks point at the masses: they go with them and the springs come back
        // for the new masses, with the stiffness and damping of their type.
        ReleasePoints();
        // The mask is set aside and cleared because SetSpringTypes builds only types that are not
        // yet set; with the old mask still in place it would create no springs at all.
        const int types = springTypes;
        springs.clear();
        springTypes = 0;

        masses.clear();
        massesX = grid->GetCountX();
        massesY = grid->GetCountY();
        quad = restCornerQuad();
        // Columns and rows get their full size before springs take the addresses of masses, since
        // a vector that grows later would move its elements and leave those pointers dangling.
        masses.resize(static_cast<size_t>(massesX));
        for (int i = 0; i < massesX; ++i)
        {
            masses[i].resize(static_cast<size_t>(massesY));
            for (int j = 0; j < massesY; ++j)
            {
                FFD_PointMass& m = masses[i][j];
                // This pointer leads into the grid's own storage, so the masses have to be built
                // again whenever that storage is replaced.
                m.controlPoint = &grid->GetPoint(i, j);
                m.edgeFlags = edgeFlags(i, massesX, kFirstColumn, kLastColumn, kInnerColumn) |
                              edgeFlags(j, massesY, kFirstRow, kLastRow, kInnerRow);
                const bool borderX = i == 0 || i == massesX - 1;
                const bool borderY = j == 0 || j == massesY - 1;
                // Selects the mass range: in a 3 × 3 grid, point (0, 0) is a corner with 0, (1, 0)
                // an edge with 1 and (1, 1) an inner point with 2.
                const int kind = borderX && borderY ? 0 : (borderX || borderY ? 1 : 2);
                m.SetMass(massRandom().GetFloat(massMin[kind], massMax[kind]));
                m.velocity = cml::vector2f(0.0f, 0.0f);
                m.force = cml::vector2f(0.0f, 0.0f);
            }
        }
        if (types == 0)
            return;
        SetSpringTypes(types);
        for (const int bit : kTypeBits)
            if (types & bit)
                SetSpringParams(typeStiffness[typeIndex(bit)], typeDamping[typeIndex(bit)], bit);
    }

    void FFD_Spring::SetSpringTypes(const int& mask)
    {
        const int old = springTypes;
        springTypes = mask;
        // Springs whose type remains in the mask are left alone and keep their rest length and
        // parameters; a mask of 0 removes them all.
        springs.erase(std::remove_if(springs.begin(), springs.end(),
                                     [mask](const FFD_PointSpring& spring) { return (spring.type & mask) == 0; }),
                      springs.end());
        // Only types that were not set before are built, so repeated calls make no duplicates. The
        // new springs do not pick up the per-type tables here; SetSpringParams has to follow.
        addSprings(mask & ~old);
    }

    void FFD_Spring::addSprings(const int& added)
    {
        if (added == 0)
            return;
        const auto add = [this](FFD_PointMass* a, FFD_PointMass* b, int type) {
            FFD_PointSpring spring;
            spring.massA = a;
            spring.massB = b;
            spring.type = type;
            // Measured between rest positions, not current ones, so springs added while the grid
            // is bent still pull towards its undeformed shape.
            spring.restLength = spring.RestDistance();
            springs.push_back(spring);
        };
        // Each point links only to its right and lower neighbours, so no pair is joined twice. A 3
        // × 3 grid with all types gets 9 POINT, 6 NEXT_X, 6 NEXT_Y and 8 DIAGONAL springs, two
        // crossing in each cell.
        for (int i = 0; i < massesX; ++i)
            for (int j = 0; j < massesY; ++j)
            {
                const bool nextX = i < massesX - 1;
                const bool nextY = j < massesY - 1;
                if (added & SpringType::POINT)
                    add(&masses[i][j], nullptr, SpringType::POINT);
                if ((added & SpringType::NEXT_X) && nextX)
                    add(&masses[i][j], &masses[i + 1][j], SpringType::NEXT_X);
                if ((added & SpringType::NEXT_Y) && nextY)
                    add(&masses[i][j], &masses[i][j + 1], SpringType::NEXT_Y);
                if ((added & SpringType::DIAGONAL) && nextX && nextY)
                {
                    add(&masses[i][j], &masses[i + 1][j + 1], SpringType::DIAGONAL);
                    add(&masses[i][j + 1], &masses[i + 1][j], SpringType::DIAGONAL);
                }
            }
    }

    void FFD_Spring::SetSpringParams(const float& stiffness, const float& damping, const int& mask)
    {
        for (FFD_PointSpring& spring : springs)
            if (spring.type & mask)
            {
                spring.stiffness = stiffness;
                spring.damping = damping;
            }
        // The tables remember the values per type because BuildMasses discards the springs and
        // needs them to set up the new ones.
        for (const int bit : kTypeBits)
            if (mask & bit)
            {
                typeStiffness[typeIndex(bit)] = stiffness;
                typeDamping[typeIndex(bit)] = damping;
            }
    }

    void FFD_Spring::applySprings()
    {
        for (FFD_PointSpring& spring : springs)
            spring.ApplyForce();
    }

    void FFD_Spring::Update(const double& elapsed)
    {
        // Taken before the steps, so that the update in which the motion dies down can be told
        // from one that was already at rest.
        const bool wasMoving = IsMoving();
        // A mover's own step can only refine the global one: 1/30 against a global 1/60 still runs
        // at 1/60. Zero or a negative value means the global step.
        const double h = timeStep > 0.0 ? std::min(FFD::TimeStep, timeStep) : FFD::TimeStep;
        // A step of nothing would never use up the elapsed time.
        if (!(h > 0.0))
        {
            if (!stepReported)
                warn(LogThreshold::L0, L"Engine::FFD_Spring::Update", L" time step ", h,
                     L" s: the springs stand still");
            stepReported = true;
            return;
        }
        // Time that does not fill a step is carried over. With a step of 1/60 s, an update of 0.02
        // s runs one step and leaves about 0.0033 s for the next.
        timeAccu += elapsed;
        bool movedInStep = false;
        // A document may ask for any step: one far below a frame would take the frame's time in
        // steps for ever. Past kMaxStepsPerUpdate the rest of the time is dropped.
        size_t steps = 0;
        while (timeAccu >= h)
        {
            // Counted before the work, so exactly kMaxStepsPerUpdate steps run before the backlog
            // is dropped.
            if (++steps > kMaxStepsPerUpdate)
            {
                if (!backlogReported)
                    warn(LogThreshold::L0, L"Engine::FFD_Spring::Update", L" time step ", h, L" s: more than ",
                         kMaxStepsPerUpdate, L" steps in one update, the rest of the time is dropped");
                backlogReported = true;
                timeAccu = 0.0;
                break;
            }
            // All springs act before any mass moves, so every force in a step comes from the same
            // set of positions, whatever the order of the springs.
            applySprings();
            energy = 0.0f;
            for (auto& column : masses)
                for (FFD_PointMass& mass : column)
                {
                    // Has to be read before IntegrateForce, which clears the force. The sum mixes
                    // squared speeds and forces; it measures how far the grid is from standing
                    // still rather than a physical energy.
                    energy += lengthSquared(mass.velocity) + lengthSquared(mass.force);
                    mass.IntegrateForce(h, maxAcceleration, maxVelocity, userDamping);
                    const FFD::ControlPoint& p = *mass.controlPoint;
                    if (p.x > kBounds || p.x < -kBounds || p.y > kBounds || p.y < -kBounds)
                        warn(LogThreshold::L0, L"Engine::FFD_Spring::Update",
                             L" FFD Spring seems to be out of Bounds! ", energy);
                }
            movedInStep = movedInStep || IsMoving();
            timeAccu -= h;
        }
        // When the motion has died down during this update, the points are put exactly on their
        // rest positions, which removes the small offset the simulation leaves. That call marks
        // the grid dirty itself.
        if (wasMoving && !IsMoving())
            SetGoal(quad, true);
        else if (movedInStep)
        {
            moved = true;
            grid->SetDirty();
        }
    }

    void FFD_Spring::SetGoal(const QUAD<float>& goal, const bool& immediate)
    {
        quad = goal;
        // Limited to the smaller count of the two, in case the grid's size no longer matches that
        // of the masses. Only rest positions change here; the visible points stay where they are.
        for (int i = 0; i < std::min(massesX, grid->GetCountX()); ++i)
            for (int j = 0; j < std::min(massesY, grid->GetCountY()); ++j)
            {
                FFD::ControlPoint& p = grid->GetPoint(i, j);
                const cml::vector2f rest = goal.GetPoint(cml::vector2f(p.u, p.v));
                p.restX = rest[0];
                p.restY = rest[1];
            }
        for (FFD_PointSpring& spring : springs)
        {
            // Forces are applied here just to be measured: energy then tells how strongly the new
            // goal pulls. They are cleared below, or the next step would count them twice.
            spring.restLength = spring.RestDistance();
            spring.ApplyForce();
        }
        energy = 0.0f;
        for (auto& column : masses)
            for (FFD_PointMass& mass : column)
            {
                energy += lengthSquared(mass.velocity) + lengthSquared(mass.force);
                mass.force = cml::vector2f(0.0f, 0.0f);
            }
        if (!immediate)
            return;
        // The points are placed on the goal directly, so the pull measured above no longer
        // applies.
        energy = 0.0f;
        for (int i = 0; i < grid->GetCountX(); ++i)
            for (int j = 0; j < grid->GetCountY(); ++j)
            {
                FFD::ControlPoint& p = grid->GetPoint(i, j);
                p.x = p.restX;
                p.y = p.restY;
            }
        moved = true;
        grid->SetDirty();
    }

    std::vector<std::pair<FFD_PointMass*, float>> FFD_Spring::FindNearestMasses(const cml::vector2f& position,
                                                                                const float& radius, float& nearest,
                                                                                float& farthest)
    {
        std::vector<std::pair<FFD_PointMass*, float>> found;
        // With no mass in reach, nearest keeps the largest float and farthest 0. The list is then
        // empty, so PickPoints uses neither.
        nearest = std::numeric_limits<float>::max();
        farthest = 0.0f;
        for (auto& column : masses)
            for (FFD_PointMass& mass : column)
            {
                const float d = length(currentOf(*mass.controlPoint) - position);
                // A mass exactly at the radius is left out, and the negated test also rejects a
                // distance that is not a number.
                if (!(d < radius))
                    continue;
                found.emplace_back(&mass, d);
                nearest = std::min(nearest, d);
                farthest = std::max(farthest, d);
            }
        return found;
    }

    void FFD_Spring::PickPoints(const cml::vector2f& position, const float& massMultiplier)
    {
        // Earlier picks get their masses back first; otherwise an already changed mass would be
        // saved below as the original.
        ReleasePoints();
        float smallest = 0.0f;
        float largest = 0.0f;
        picked = FindNearestMasses(position, maxSearchRadius, smallest, largest);
        // Nearest first, so that the cut at maxNearestPoints keeps the closest masses. The stable
        // sort leaves equally distant ones in grid order, which makes the choice repeatable.
        std::stable_sort(picked.begin(), picked.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        // A negative falloff distance stands for the measured one: the nearest picked mass for the
        // near end, the farthest for the far end.
        const float near = falloffDists[0] >= 0.0f ? falloffDists[0] : smallest;
        const float far = falloffDists[1] >= 0.0f ? falloffDists[1] : largest;
        for (size_t k = 0; k < picked.size(); ++k)
        {
            FFD_PointMass& mass = *picked[k].first;
            const float d = picked[k].second;
            // With no falloff range every picked mass takes the nearest point's mass.
            const float w = useFalloff && far != near ? std::clamp((d - near) / (far - near), 0.0f, 1.0f) : 0.0f;
            // From here on the second value holds the original mass instead of the distance, ready
            // for ReleasePoints, so d must be read before. Masses past maxNearestPoints are saved
            // too but keep their weight.
            picked[k].second = mass.mass;
            if (k >= maxNearestPoints)
                continue;
            const float b = massMultiply * massMultiplier;
            // Blends from b at the near distance to the mass's own weight at the far one: mass 4,
            // b 0 and w 0.25 give 1. A result below minMass becomes 0, which pins the point to its
            // rest position.
            float changed = (mass.mass - b) * w + b;
            if (changed < minMass)
                changed = 0.0f;
            mass.SetMass(changed);
        }
    }

    void FFD_Spring::ReleasePoints()
    {
        // Goes through SetMass so that the inverse is restored along with the mass. Clearing the
        // list makes a second release do nothing.
        for (const auto& [mass, saved] : picked)
            mass->SetMass(saved);
        picked.clear();
    }

    // ---- the linear mover ----

    namespace
    {
        QUAD<float> zeroQuad()
        {
            const cml::vector2f zero(0.0f, 0.0f);
            return QUAD<float>(zero, zero, zero, zero);
        }
    }

    FFD_LinearMover::FFD_LinearMover(const float& speed, const bool& speedByDistance, const float& timeStep,
                                     std::shared_ptr<FFD> grid)
        : FFD_Mover(std::move(grid)), interpolation(zeroQuad()), speedByDistance(speedByDistance), speed(speed),
          timeStep(timeStep)
    {
        interpolation.running = true;
        interpolation.speed = 1.0f;
        // Replaces the zero quad, which only served to construct the interpolation, with the rest
        // corners of the grid.
        InitFromGrid();
    }

    FFD_LinearMover::FFD_LinearMover(const FFD_LinearMover& source, std::shared_ptr<FFD> grid)
        : FFD_Mover(std::move(grid)), interpolation(source.interpolation), speedByDistance(source.speedByDistance),
          speed(source.speed), timeStep(source.timeStep)
    {
        // The clone starts on the rest quad of its own grid and does not carry on the source's
        // movement.
        InitFromGrid();
    }

    std::shared_ptr<FFD_Mover> FFD_LinearMover::CloneFor(std::shared_ptr<FFD> newGrid) const
    {
        return std::make_shared<FFD_LinearMover>(*this, std::move(newGrid));
    }

    void FFD_LinearMover::Load(const XML::Node& node)
    {
        FFD_Mover::Load(node);
        node.GetAttributeValue(speed, L"SPEED");
        node.GetAttributeValue(speedByDistance, L"SPEED_BY_DISTANCE");
        std::wstring text;
        // ReadTimeStep works on a double while the member is a float, hence the detour; unreadable
        // text leaves the member unchanged.
        double step = timeStep;
        if (node.GetAttributeValue(text, L"TIMESTEP") && FFD::ReadTimeStep(text, step))
            timeStep = static_cast<float>(step);
    }

    void FFD_LinearMover::InitFromGrid()
    {
        SetGoal(restCornerQuad(), true);
    }

    void FFD_LinearMover::placePoints(const QUAD<float>& on, const bool& rest)
    {
        for (int i = 0; i < grid->GetCountX(); ++i)
            for (int j = 0; j < grid->GetCountY(); ++j)
            {
                FFD::ControlPoint& p = grid->GetPoint(i, j);
                const cml::vector2f at = on.GetPoint(cml::vector2f(p.u, p.v));
                p.x = at[0];
                p.y = at[1];
                // Rest positions follow only when a goal is placed outright. During a movement
                // Update passes false, and they stay put while the visible points travel.
                if (rest)
                {
                    p.restX = at[0];
                    p.restY = at[1];
                }
            }
        moved = true;
        grid->SetDirty();
    }

    void FFD_LinearMover::SetGoal(const QUAD<float>& goal, const bool& immediate)
    {
        if (!immediate)
        {
            // A caller may pass the same goal again and again; returning here keeps the running
            // movement from starting over each time.
            if (goal == interpolation.to)
                return;
            float rate = speed;
            if (speedByDistance)
            {
                const cml::vector2f centre(0.5f, 0.5f);
                // The way is measured between the centres of the goal and of the quad as it stands
                // now. Speed 200 over a distance of 50 gives a rate of 4. Quads that share a
                // centre but differ in shape have distance 0 and use the plain speed, which avoids
                // a division by zero.
                const float distance = length(goal.GetPoint(centre) - interpolation.GetValue().GetPoint(centre));
                rate = distance > 0.0f ? speed / distance : speed;
            }
            // A rate of zero would never reach the goal, so that case falls through and places the
            // points at once.
            if (rate != 0.0f)
            {
                interpolation.speed = rate;
                interpolation.RestartFromValue();
                interpolation.SetTo(goal);
                interpolation.SetPosition(0.0f);
                return;
            }
        }
        interpolation.Set(goal, goal, goal, 1.0f, true);
        placePoints(goal, true);
    }

    void FFD_LinearMover::Update(const double& elapsed)
    {
        float effective = static_cast<float>(elapsed);
        if (timeStep > 0.0f)
        {
            // Whole steps only, counted at once: a step far below the time that has passed
            // would never be used up one by one (nor at all, once it falls below the rounding).
            timeAccu += static_cast<float>(elapsed);
            // With a step of 0.25 and 0.6 gathered, the remainder is 0.1 and the interpolation
            // advances by 0.5. Less than one step gathered gives an advance of 0.
            const float rest = std::fmod(timeAccu, timeStep);
            effective = timeAccu - rest;
            timeAccu = rest;
        }
        // The grid is touched only when the value has changed, so a mover that has arrived does
        // not keep marking it dirty.
        if (interpolation.Update(effective) & LinearInterpolation<QUAD<float>, float>::Changed)
            placePoints(interpolation.GetValue(), false);
    }
}
