#pragma once

#include "engine/anim/mesh/AnimatedMeshParts.h"
#include "engine/engine/core/Object.h"

#include <map>
#include <memory>
#include <vector>

namespace Engine::AnimatedMesh2D
{
    // A 2D transform: scale about scaleCenter, then rotation (degrees) about rotationCenter,
    // then translation.
    struct Transform
    {
        // POSITION, CENTER (both centres), ROTATION_CENTER, SCALE_CENTER, SCALE, ROTATION; the
        // specific centres therefore win over CENTER.
        void Load(const XML::Node& node);
        // Only what differs from the defaults; CENTER is never written.
        void Save(XML::Node& node) const;

        // Every field a * (1 - f) + b * f; the angle as a plain number.
        static Transform Lerp(const Transform& a, const Transform& b, const float& f);

        // Scaled and rotated about centre, whatever the transform's own centres say.
        MyMath::Matrix33 GetMatrix(const cml::vector2f& centre) const;
        // With the transform's own centres.
        MyMath::Matrix33 GetMatrix() const;

        cml::vector2f position;
        cml::vector2f rotationCenter;
        float rotation = 0.0f;
        cml::vector2f scale{1.0f, 1.0f};
        cml::vector2f scaleCenter;
    };

    // The time and carry at which an instance evaluates its animation.
    struct InstanceState
    {
        float time = 0.0f;
        int32_t carry = 0;
    };

    class AnimatedBoneKey : public Object
    {
    public:
        AnimatedBoneKey() = default;
        AnimatedBoneKey(const AnimatedBoneKey& other) = default;

        void Save(XML::Node& node) const override;
        void Load(const XML::Node& node) override;

        float time = 0.0f;
        Transform transform;
    };

    // One bone's track in one animation: keys in ascending time.
    class AnimatedBone
    {
    public:
        AnimatedBone() = default;
        // Copies the keys; the bone waits under its ID until the copy is resolved.
        AnimatedBone(const AnimatedBone& other);
        AnimatedBone& operator=(const AnimatedBone&) = delete;

        // Keys sorted stably by time, so keys of equal time keep their document order.
        void Load(const XML::Node& node);
        void Save(XML::Node& node) const;

        // The track's matrix at state, keys scaled and rotated about centre. With accumulate,
        // the last key's matrix is added once per carried period (inverted when running
        // backwards); with identity, times outside the keys give the identity.
        MyMath::Matrix33 GetTransform(const InstanceState& state, const cml::vector2f& centre, const bool& accumulate,
                                      const bool& identity) const;

        // The bone's ID, or the pending one.
        uint32_t GetBoneId() const;

        std::vector<std::shared_ptr<AnimatedBoneKey>> keys;
        std::shared_ptr<Bone> bone;
        uint32_t boneId = NoneID;
    };

    class Animation : public NamedObject
    {
    public:
        Animation() = default;
        // Name, length and USE_IDENTITY; every track, bound or not, waits unbound in unresolved.
        Animation(const Animation& other);
        Animation& operator=(const Animation&) = delete;

        // Tracks in ascending bone ID (a track without a bone first), then the unresolved ones.
        void Save(XML::Node& node) const override;
        void Load(const XML::Node& node) override;

        // Binds the unresolved tracks in order; of two tracks for one bone the later stays.
        void Resolve(const AnimatedMesh& mesh);
        void UpdateLength();

        // The track of a bone, or null.
        const AnimatedBone* GetTrack(const std::shared_ptr<Bone>& bone) const;

        std::map<std::shared_ptr<Bone>, std::shared_ptr<AnimatedBone>> bones;
        float length = 0.0f;
        std::vector<std::shared_ptr<AnimatedBone>> unresolved;
        bool useIdentity = false;
    };
}
