#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/math/LinearInterpolationUser.h"
#include "engine/engine/math/Quad.h"
#include "game/mahjongg/MahjonggEnums.h"
#include "game/mahjongg/board/PosRotEbene.h"
#include "game/mahjongg/draw/DrawItem.h"
#include "engine/engine/math/ColorRGBA.h"
#include "game/misc/profile/Snapshot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Mahjongg
{
    class MahjonggPropertys;
    class MahjonggTyp;

    // One tile of a board: its place, kind and type, the neighbour lists the board computes, a few
    // flags and its pose, animated along a track of key frames. Animations only replace the key
    // frames; the level's update advances the track. The tile keeps its own undo history.
    class Stein : public Misc::SnapshotObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using Track = Engine::LinearMultiInterpolationUser<PosRotEbene, float>;

        // At rest at (x, y) on layer, unturned, opaque, at full size. index names the tile
        // ("STEIN_" + index); facesHidden is the level's flag, read while the tile is drawn.
        Stein(const float& x, const float& y, const int& layer, const SteinKind::Enumeration& kind,
              const unsigned& index, const bool* facesHidden, std::shared_ptr<MahjonggPropertys> settings);
        ~Stein() override;

        Stein(const Stein&) = delete;
        Stein& operator=(const Stein&) = delete;

        // The active tile set's type of the type name; empty when the set has none.
        std::shared_ptr<MahjonggTyp> GetTyp() const;
        SteinKind::Enumeration& GetKind() { return kind; }
        const SteinKind::Enumeration& GetKind() const { return kind; }
        // Where the tile is drawn now, and where it rests once its track ends.
        const PosRotEbene& GetPose() const { return track.GetValue(); }
        const PosRotEbene& GetTargetPose() const { return track.GetLast(); }

        // Both types exist and each names the other.
        static bool IsMatching(const Stein* a, const Stein* b);
        // Nothing present on top, and nothing present on the left or nothing on the right; by the
        // lists of the target pose when atRest, else by those of the current pose.
        bool IsFree(const bool& atRest) const;
        // How few tiles stand between the tile and freedom on its cheaper side, plus a random
        // fraction below one half that breaks ties. boardTiles, the number of tiles whose keys
        // are computed together, bounds each walk so that the whole board costs a bounded work.
        void ComputeDealKey(size_t boardTiles = 0);

        // The animations. Each returns (where it returns anything) the length of the new track.
        float AnimateFlyIn(const float& speed, const float& extraDelay);
        float AnimateMoveTo(const PosRotEbene& destination, const float& speed, const float& extraDelay,
                            const float& lift, const bool& useDistance);
        // a flies to b's place and b to a's; with swapKinds they exchange their kinds at once. a's length.
        static float AnimateSwap(Stein* a, Stein* b, const float& speed, const float& extraDelay, const bool& swapKinds,
                                 const float& lift, const bool& useDistance);
        // A wobble about the target pose, count times to each side (at least once).
        void AnimateShake(const float& speed, const unsigned& count);
        // Holds the target pose for a tenth of a second.
        void SettlePose();
        // The pair leaves sideways, turning and fading; adds multiplier × the points of each
        // tile's kind to points.
        static void AnimateRemovePair(Stein* a, Stein* b, const float& speed, double& points, const float& multiplier,
                                      const MahjonggPropertys& settings);

        // The level's update: advances the track by elapsed × its speed while it runs; the
        // track's flags.
        int Update(const float& elapsed);
        // Whether Update with elapsed would do anything: false for a tile at rest, which the level
        // then passes over without a call.
        bool IsMoving(const float& elapsed) const { return track.running && !track.IsResting(elapsed * track.speed); }

        std::shared_ptr<Misc::Snapshot> CreateSnapshot() override;

        // Replaces the key frames by (pose, duration of the step reaching it) and starts at 0.
        void SetKeyFrames(std::initializer_list<std::pair<PosRotEbene, float>> frames) { setKeyFrames(frames); }

        // Appends the tile's quads (shadow, slices, cap and face, overlays) to items and keeps the
        // face quad as the screen quad.
        void BuildDrawItems(const cml::vector2f& zoom, const cml::vector2f& offset, const cml::vector2f& origin,
                            const Engine::ColorRGBA& boardColor, const cml::vector2f& layerShift,
                            std::vector<SteinDrawItem>& items, SteinDrawer* drawer);
        // The unturned rectangle of the tile's picture at its own layer.
        Engine::RECTANGLE<float> GetScreenRect(const cml::vector2f& zoom, const cml::vector2f& offset,
                                               const cml::vector2f& origin, const cml::vector2f& layerShift) const;
        // The inverse: the pose whose picture has its corner at (x, y) and the given width, held
        // for a second; layer, rotation and alpha stay.
        void SetPoseFromScreenRect(const float& x, const float& y, const float& width, const cml::vector2f& zoom,
                                   const cml::vector2f& offset, const cml::vector2f& origin,
                                   const cml::vector2f& layerShift);

        // The name, type name, kind, target pose, removed flag and reserved word of a moment.
        class SteinSnapshot : public Misc::Snapshot
        {
        public:
            explicit SteinSnapshot(Stein& stein);
            // A pose that differs from the tile's target is glided back to in half a second.
            void Restore() override;

        private:
            Stein& stein;
            std::wstring name;
            std::wstring typeName;
            SteinKind::Enumeration kind;
            PosRotEbene pose;
            bool removed;
            int reserved;
        };

        // By the current pose, then by the target pose; filled by the board's recount.
        std::vector<Stein*> left;
        std::vector<Stein*> right;
        std::vector<Stein*> onTop;
        std::vector<Stein*> leftAtRest;
        std::vector<Stein*> rightAtRest;
        std::vector<Stein*> onTopAtRest;
        float dealKey = 0.0f;
        bool removed = false;
        bool hover = false;
        bool selected = false;
        bool hint = false;
        // Shows its cap over the face; only the pharaoh level turns tiles over.
        bool covered = false;
        const bool* facesHidden;
        int reserved = 0;
        std::wstring name;
        std::wstring typeName;
        std::shared_ptr<MahjonggPropertys> settings;
        // Set whenever the pose changes; the level reads and clears it.
        bool poseChanged = false;
        Track track;
        // The face as last drawn, for effects placed on the tile.
        Engine::QUAD<float> screenQuad;

    private:
        // Replaces the key frames by (pose, duration of the step reaching it) and starts at 0.
        void setKeyFrames(std::initializer_list<std::pair<PosRotEbene, float>> frames);
        int32_t onInterpolate(Track& track, const PosRotEbene& from, const PosRotEbene& to, const float& weight,
                              PosRotEbene& value);

        SteinKind::Enumeration kind;
        // The walk of ComputeDealKey that last counted this tile.
        uint64_t visited = 0;
    };
}
