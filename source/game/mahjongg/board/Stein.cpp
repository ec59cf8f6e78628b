/*
 * Gives a tile its behaviour: its pose over time, whether it can be taken, what it pairs with, and
 * how it is saved and restored. Movement goes through the key-frame track: the Animate methods
 * replace its frames and rewind it, Update advances it, and onInterpolate blends two frames and
 * marks the pose as changed. Freedom and the deal key come from neighbour lists, which exist in a
 * current and an at-rest form. In the animations speed is a factor on durations, so a larger value
 * makes them slower.
 */
#include "game/mahjongg/board/Stein.h"

#include "game/mahjongg/LevelRandom.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/MahjonggTyp.h"
#include "game/mahjongg/board/SteinSet.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Mahjongg
{
    namespace
    {
        // The random start delay of every animation.
        float StartDelay(const float& extraDelay)
        {
            return LevelRandom().GetFloat(0.1f, 0.5f) + extraDelay;
        }

        // Layers are left out, so a move straight up or down has distance 0.
        float PlaneDistance(const PosRotEbene& a, const PosRotEbene& b)
        {
            return std::hypot(b.x - a.x, b.y - a.y);
        }

        bool AnyPresent(const std::vector<Stein*>& tiles)
        {
            // Removed tiles may remain in the lists, so the flag decides and not the list's size.
            // An empty list gives false.
            return std::any_of(tiles.begin(), tiles.end(), [](const Stein* tile) { return !tile->removed; });
        }

        // How many tiles are reached from start through the two lists, start included. Each walk
        // marks the tiles it counted with a number of its own, so no tile is counted twice.
        uint64_t& WalkNumber()
        {
            // Shared by all tiles and raised before each walk, so the first walk has number 1 and
            // old marks need no clearing.
            static uint64_t number = 0;
            return number;
        }
    }

    // The tile keeps the pointer facesHidden and not a copy of the flag, so the flag has to live
    // as long as the tile may read it. The track starts with two equal frames, which makes the
    // tile stand still at its layout position.
    Stein::Stein(const float& x, const float& y, const int& layer, const SteinKind::Enumeration& kind,
                 const unsigned& index, const bool* facesHidden, std::shared_ptr<MahjonggPropertys> settings)
        : facesHidden(facesHidden), name(L"STEIN_" + std::to_wstring(index)), settings(std::move(settings)), kind(kind)
    {
        track.interpolate.connect(this, &Stein::onInterpolate, 0x7FFFFFFF);
        const PosRotEbene rest(x, y, static_cast<float>(layer), 0.0f, 1.0f, 1.0f);
        track.AddKeyFrame(rest, 0.0f, true);
        track.AddKeyFrame(rest, 0.0f, true);
        track.SetTime(1.0f);
        track.running = true;
    }

    Stein::~Stein() = default;

    int32_t Stein::onInterpolate(Track&, const PosRotEbene& from, const PosRotEbene& to, const float& weight,
                                 PosRotEbene& value)
    {
        value = PosRotEbene::Lerp(from, to, weight);
        poseChanged = true;
        return 0;
    }

    // The type is looked up by name on each call, so a new typeName takes effect at once. The
    // settings and their tile set must be present, as neither is tested for null.
    std::shared_ptr<MahjonggTyp> Stein::GetTyp() const
    {
        return settings->GetSteinSet()->GetTyp(typeName);
    }

    // Both names are looked up in the set of a's settings, and an unknown type on either side
    // gives false. Kind, removal and freedom play no part, nor is a tile compared with itself
    // turned away; callers must check these where they matter.
    bool Stein::IsMatching(const Stein* a, const Stein* b)
    {
        const SteinSet* const set = a->settings->GetSteinSet();
        const std::shared_ptr<MahjonggTyp> typeA = set->GetTyp(a->typeName);
        const std::shared_ptr<MahjonggTyp> typeB = set->GetTyp(b->typeName);
        return typeA && typeB && typeA->IsMatching(b->typeName) && typeB->IsMatching(a->typeName);
    }

    // A tile is free when nothing present lies on it and at least one side is open. With one tile
    // on its left and none on its right it is free; with one on each side it is not.
    bool Stein::IsFree(const bool& atRest) const
    {
        const std::vector<Stein*>& above = atRest ? onTopAtRest : onTop;
        const std::vector<Stein*>& toLeft = atRest ? leftAtRest : left;
        const std::vector<Stein*>& toRight = atRest ? rightAtRest : right;
        return !AnyPresent(above) && (!AnyPresent(toLeft) || !AnyPresent(toRight));
    }

    void Stein::ComputeDealKey(size_t boardTiles)
    {
        // A walk counts at most 1,024 tiles, and fewer on a board so large that walks from all of
        // its tiles would take more than about 260,000 steps together: every board the game
        // ships has far fewer tiles, and a damaged layout of tens of thousands of tiles would
        // otherwise be walked from every tile.
        static constexpr size_t kBoardWalkSteps = size_t(1) << 18;
        // 144 tiles give 262144 / 144 = 1820, cut to 1024; 1,000 tiles give 262; 50,000 give 5,
        // raised to 16. The inner max keeps an empty board from dividing by zero.
        const size_t mostCounted = std::clamp<size_t>(kBoardWalkSteps / std::max<size_t>(boardTiles, 1), 16, 1024);
        thread_local std::vector<Stein*> queue;
        const auto reach = [this, mostCounted](std::vector<Stein*> Stein::*side) {
            const uint64_t walk = ++WalkNumber();
            queue.clear();
            queue.push_back(this);
            visited = walk;
            // The queue is both the work list and the count. It is walked by index because
            // push_back may move its storage, which would invalidate iterators.
            for (size_t next = 0; next < queue.size() && queue.size() < mostCounted; ++next)
            {
                const Stein* const at = queue[next];
                // Both walks also climb to the tiles on top, so a tile's count includes what lies
                // over it and over its neighbours on that side. Removed tiles are counted as well.
                for (const std::vector<Stein*>* list : {&(at->*side), &at->onTopAtRest})
                    for (Stein* neighbour : *list)
                        if (neighbour->visited != walk)
                        {
                            neighbour->visited = walk;
                            queue.push_back(neighbour);
                        }
            }
            // The last tile expanded can push the queue past the limit, so the result is cut back.
            return std::min(queue.size(), mostCounted);
        };
        const size_t toRight = reach(&Stein::rightAtRest);
        const size_t toLeft = reach(&Stein::leftAtRest);
        // The shorter way out decides: counts of 5 and 3 give a key from 3 to 3.5. The random part
        // stays below 1, so it only mixes tiles with equal counts and never lifts one past the
        // next count.
        dealKey = static_cast<float>(std::min(toRight, toLeft)) + LevelRandom().GetFloat(0.0f, 0.5f);
    }

    // The first pair is the starting pose with duration 0; each later duration is the time of the
    // leg that ends at its pose. A repeated pose is therefore a wait. The old frames are lost, so
    // callers read the poses they need beforehand.
    void Stein::setKeyFrames(std::initializer_list<std::pair<PosRotEbene, float>> frames)
    {
        track.ClearKeyFrames();
        for (const auto& [pose, duration] : frames)
            track.AddKeyFrame(pose, duration, true);
        track.SetTime(0.0f);
    }

    // The tile starts 25 units away in a random direction and 10 layers up, glides over its place
    // while unwinding a full turn, then drops. With speed 1 and a delay of 0.3 the legs add up to
    // 0.3 + 2 + 0.2 = 2.5. The returned total includes the delay.
    float Stein::AnimateFlyIn(const float& speed, const float& extraDelay)
    {
        const PosRotEbene target = GetTargetPose();
        const float delay = StartDelay(extraDelay);
        const float angle = LevelRandom().GetFloat(0.0f, 2.0f * std::numbers::pi_v<float>);
        const float offsetX = 25.0f * std::cos(angle);
        const float offsetY = 25.0f * std::sin(angle);
        const PosRotEbene away(target.x + offsetX, target.y + offsetY, target.ebene + 10.0f, 360.0f, target.alpha,
                               target.scale);
        const PosRotEbene above(target.x, target.y, target.ebene + 10.0f, 0.0f, target.alpha, 1.0f);
        setKeyFrames({{away, 0.0f}, {away, speed * delay}, {above, speed * 2.0f}, {target, speed * 0.2f}});
        return track.total;
    }

    float Stein::AnimateMoveTo(const PosRotEbene& destination, const float& speed, const float& extraDelay,
                               const float& lift, const bool& useDistance)
    {
        const PosRotEbene current = GetPose();
        const PosRotEbene target = GetTargetPose();
        // Without useDistance the fixed 5 makes the crossing last exactly speed, however far it
        // goes. With it, 10 units at speed 1 take 2.
        const float distance = useDistance ? PlaneDistance(current, destination) : 5.0f;
        const float delay = StartDelay(extraDelay);
        const PosRotEbene start(current.x, current.y, current.ebene, 0.0f, current.alpha, current.scale);
        const PosRotEbene raised(current.x, current.y, current.ebene + lift, 0.0f, current.alpha, current.scale);
        const PosRotEbene over(destination.x, destination.y, current.ebene + lift, -360.0f, current.alpha, 1.0f);
        const PosRotEbene down(destination.x, destination.y, destination.ebene, -360.0f, target.alpha, 1.0f);
        // Turning from -360 to 0 in no time looks the same on screen, but leaves the resting pose
        // with rotation 0, so later animations do not unwind a turn.
        const PosRotEbene settled(destination.x, destination.y, destination.ebene, 0.0f, target.alpha, 1.0f);
        setKeyFrames({{start, 0.0f},
                      {start, speed * delay},
                      {raised, speed * lift / 50.0f},
                      {over, speed * distance / 5.0f},
                      {down, speed * lift / 50.0f},
                      {settled, 0.0f}});
        return track.total;
    }

    float Stein::AnimateSwap(Stein* a, Stein* b, const float& speed, const float& extraDelay, const bool& swapKinds,
                             const float& lift, const bool& useDistance)
    {
        // Both targets are read before either track is replaced, so each tile flies to where the
        // other belonged.
        const PosRotEbene targetA = a->GetTargetPose();
        const PosRotEbene targetB = b->GetTargetPose();
        const auto fly = [&](Stein* tile, const PosRotEbene& ownTarget, const PosRotEbene& destination, float turn,
                             float endScale) {
            const PosRotEbene current = tile->GetPose();
            const float distance = useDistance ? PlaneDistance(current, destination) : 5.0f;
            const float delay = StartDelay(extraDelay);
            const PosRotEbene start(current.x, current.y, current.ebene, 0.0f, current.alpha, current.scale);
            const PosRotEbene raised(current.x, current.y, current.ebene + lift, 0.0f, current.alpha, current.scale);
            const PosRotEbene over(destination.x, destination.y, current.ebene + lift, turn, current.alpha, endScale);
            const PosRotEbene down(destination.x, destination.y, destination.ebene, turn, ownTarget.alpha, endScale);
            const PosRotEbene settled(destination.x, destination.y, destination.ebene, 0.0f, ownTarget.alpha, endScale);
            tile->setKeyFrames({{start, 0.0f},
                                {start, speed * delay},
                                {raised, speed * 0.2f},
                                {over, speed * distance / 5.0f},
                                {down, speed * 0.2f},
                                {settled, 0.0f}});
        };
        // The tiles turn in opposite directions. Tile a ends at scale 1, while b keeps the scale
        // of its own target.
        fly(a, targetA, targetB, -360.0f, 1.0f);
        fly(b, targetB, targetA, 360.0f, targetB.scale);
        // The kinds change hands as the flight begins, not on landing; the type names stay with
        // their tiles.
        if (swapKinds)
            std::swap(a->kind, b->kind);
        // Only a's total is returned; b draws its own delay and can finish at another time.
        return a->track.total;
    }

    // Swings 5 degrees either way around the target pose, quarter legs at the ends and half legs
    // between. A count of 3 at speed 1 lasts 0.25 + 2 * (0.5 + 0.5) + 0.25 = 2.5; counts 0 and 1
    // both give a single swing. The number of frames varies, so they are added here and not
    // through setKeyFrames.
    void Stein::AnimateShake(const float& speed, const unsigned& count)
    {
        const PosRotEbene rest = GetTargetPose();
        PosRotEbene plus = rest;
        plus.rotation += 5.0f;
        PosRotEbene minus = rest;
        minus.rotation -= 5.0f;
        track.ClearKeyFrames();
        track.AddKeyFrame(rest, 0.0f, true);
        track.AddKeyFrame(minus, speed * 0.25f, true);
        for (unsigned swing = 1; swing < count; ++swing)
        {
            track.AddKeyFrame(plus, speed * 0.5f, true);
            track.AddKeyFrame(minus, speed * 0.5f, true);
        }
        track.AddKeyFrame(rest, speed * 0.25f, true);
        track.SetTime(0.0f);
    }

    // Drops a running animation and puts the tile straight at its target pose.
    void Stein::SettlePose()
    {
        const PosRotEbene rest = GetTargetPose();
        setKeyFrames({{rest, 0.0f}, {rest, 0.1f}});
    }

    void Stein::AnimateRemovePair(Stein* a, Stein* b, const float& speed, double& points, const float& multiplier,
                                  const MahjonggPropertys& settings)
    {
        float sideA = a->left.empty() ? -10.0f : 10.0f;
        float sideB = b->right.empty() ? 10.0f : -10.0f;
        if (a->left.empty() && b->right.empty())
        {
            sideA = -10.0f;
            sideB = 10.0f;
        }
        else if (a->right.empty() && b->left.empty())
        {
            // Sends the tiles apart where the first choice would not: if a is open on both sides
            // and b only on its left, both would go left, but here a goes right and b left.
            sideA = 10.0f;
            sideB = -10.0f;
        }
        const auto leave = [&speed](Stein* tile, float side, float turn) {
            const PosRotEbene c = tile->GetPose();
            const PosRotEbene start(c.x, c.y, c.ebene, 0.0f, c.alpha, c.scale);
            const PosRotEbene raised(c.x, c.y, c.ebene + 10.0f, turn, c.alpha, 1.0f);
            const PosRotEbene gone(c.x + side, c.y, c.ebene + 10.0f, 3.0f * turn, 0.0f, 1.0f);
            tile->setKeyFrames(
                {{start, 0.0f}, {start, speed * StartDelay(0.0f)}, {raised, speed * 0.3f}, {gone, speed * 0.5f}});
        };
        leave(a, sideA, -90.0f);
        leave(b, sideB, 90.0f);
        // The points are added to what the caller passed in, and a kind outside the table adds
        // nothing. With multiplier 2 and 50 points for each tile's kind, the pair adds 200. The
        // removed flags are left for the caller to set.
        for (const Stein* tile : {a, b})
        {
            const int kind = tile->kind;
            if (kind >= 0 && kind < static_cast<int>(settings.points.size()))
                points += multiplier * settings.points[static_cast<size_t>(kind)];
        }
    }

    int Stein::Update(const float& elapsed)
    {
        // Here track.speed multiplies the elapsed time, so a larger value runs faster, unlike the
        // speed arguments above.
        return track.running ? track.Advance(elapsed * track.speed) : 0;
    }

    std::shared_ptr<Misc::Snapshot> Stein::CreateSnapshot()
    {
        return std::make_shared<SteinSnapshot>(*this);
    }

    // Holds a reference to the tile, so it must not outlive it. The target pose is saved and not
    // the current one, so a snapshot taken in mid-flight remembers where the tile was heading.
    Stein::SteinSnapshot::SteinSnapshot(Stein& stein)
        : stein(stein), name(stein.name), typeName(stein.typeName), kind(stein.kind), pose(stein.GetTargetPose()),
          removed(stein.removed), reserved(stein.reserved)
    {
    }

    void Stein::SteinSnapshot::Restore()
    {
        stein.name = name;
        stein.typeName = typeName;
        stein.kind = kind;
        // An unchanged target leaves the track alone, so a running animation goes on. Otherwise
        // the tile glides for half a second from its present target, not from where it is
        // currently drawn. The neighbour lists are not part of the snapshot.
        if (!(pose == stein.GetTargetPose()))
        {
            const PosRotEbene from = stein.GetTargetPose();
            stein.setKeyFrames({{from, 0.0f}, {pose, 0.5f}});
            stein.poseChanged = true;
        }
        stein.removed = removed;
        stein.reserved = reserved;
    }
}
