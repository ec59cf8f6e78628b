/*
 * Loads, saves, copies and evaluates key-framed bone animations. Tracks are first collected in
 * unresolved under a pending bone ID; Resolve looks the bones up in a mesh and moves the tracks
 * into the map keyed by bone object, and only tracks in that map count towards the length. To
 * evaluate a track, GetTransform finds the keys around the time, blends them and builds a matrix
 * about a centre given by the caller, then multiplies in the carried periods if asked. It relies
 * on keys in ascending time, an order that AnimatedBone::Load establishes.
 */
#include "engine/anim/mesh/AnimatedMeshAnimation.h"

#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/anim/mesh/AnimatedMeshXML.h"
#include "engine/engine/math/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Engine::AnimatedMesh2D
{
    using namespace MeshXML;
    using MyMath::Matrix33;

    namespace
    {
        const cml::vector2f kZero(0.0f, 0.0f);
        const cml::vector2f kOne(1.0f, 1.0f);

        // With both weights written out, f = 1 gives exactly b for finite values, while a + (b -
        // a) * f could be off by rounding. For example (0, 10) and (4, 20) at f = 0.25 give (1,
        // 12.5).
        cml::vector2f Mix(const cml::vector2f& a, const cml::vector2f& b, float f)
        {
            return cml::vector2f(a[0] * (1.0f - f) + b[0] * f, a[1] * (1.0f - f) + b[1] * f);
        }

        // Angles stay in degrees in the keys and in the XML; they become radians here.
        Matrix33 Build(const cml::vector2f& scaleCentre, const cml::vector2f& scale,
                       const cml::vector2f& rotationCentre, const float& degrees, const cml::vector2f& position)
        {
            Matrix33 m;
            return MyMath::BuildTransform(m, &scaleCentre, &scale, &rotationCentre, MyMath::DegToRad(degrees),
                                          &position);
        }

        // The inverse of an affine matrix; false when it has none that is finite.
        bool InvertAffine(Matrix33& out, const Matrix33& m)
        {
            // The inverse works on the 2x2 part and on the translation, which sits in row 2; the
            // last column is taken to be 0, 0, 1. A scale of 2 with a translation of (10, 0) has
            // det = 4 and inverts to a scale of 0.5 with a translation of (-5, 0).
            const float det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
            if (det == 0.0f || !std::isfinite(det))
                return false;
            const float f = 1.0f / det;
            out = Matrix33::Identity();
            out(0, 0) = m(1, 1) * f;
            out(0, 1) = -m(0, 1) * f;
            out(1, 0) = -m(1, 0) * f;
            out(1, 1) = m(0, 0) * f;
            out(2, 0) = -(m(2, 0) * out(0, 0) + m(2, 1) * out(1, 0));
            out(2, 1) = -(m(2, 0) * out(0, 1) + m(2, 1) * out(1, 1));
            // A det that is tiny but not 0 can still overflow the division, so the result is
            // checked too. On this failure out has already been overwritten, and the caller must
            // not use it.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    if (!std::isfinite(out(r, c)))
                        return false;
            return true;
        }

        // m to the power n by squaring: the same product as n multiplications, in log n steps.
        Matrix33 Power(Matrix33 m, uint32_t n)
        {
            // For n = 5, binary 101, the loop multiplies in m, skips m squared and multiplies in m
            // to the fourth. The order of the factors does not matter because powers of one matrix
            // commute, and n = 0 leaves the identity.
            Matrix33 result = Matrix33::Identity();
            while (n > 0)
            {
                if (n & 1u)
                    result = result * m;
                m = m * m;
                n >>= 1;
            }
            return result;
        }
    }

    void Transform::Load(const XML::Node& node)
    {
        ReadVector(position, node, L"POSITION");
        cml::vector2f centre;
        // Read before the specific centres, which then overwrite one or both: CENTER (5, 5) with
        // SCALE_CENTER (0, 0) rotates about (5, 5) and scales about (0, 0).
        if (ReadVector(centre, node, L"CENTER"))
        {
            rotationCenter = centre;
            scaleCenter = centre;
        }
        ReadVector(rotationCenter, node, L"ROTATION_CENTER");
        ReadVector(scaleCenter, node, L"SCALE_CENTER");
        ReadVector(scale, node, L"SCALE");
        node.GetAttributeValue(rotation, L"ROTATION");
    }

    void Transform::Save(XML::Node& node) const
    {
        if (!(position == kZero))
            WriteVector(node, L"POSITION", position);
        // Leaving out a zero centre loses nothing: as CENTER is not written either, no other
        // attribute can fill that field when the file is read back.
        if (!(rotationCenter == kZero))
            WriteVector(node, L"ROTATION_CENTER", rotationCenter);
        if (!(scaleCenter == kZero))
            WriteVector(node, L"SCALE_CENTER", scaleCenter);
        if (!(scale == kOne))
            WriteVector(node, L"SCALE", scale);
        if (rotation != 0.0f)
            WriteValue(node, L"ROTATION", rotation);
    }

    Transform Transform::Lerp(const Transform& a, const Transform& b, const float& f)
    {
        Transform result;
        result.position = Mix(a.position, b.position, f);
        result.rotationCenter = Mix(a.rotationCenter, b.rotationCenter, f);
        // The angle does not take the shorter way round: 350 and 10 degrees give 180 at f = 0.5,
        // not 0.
        result.rotation = a.rotation * (1.0f - f) + b.rotation * f;
        result.scale = Mix(a.scale, b.scale, f);
        result.scaleCenter = Mix(a.scaleCenter, b.scaleCenter, f);
        return result;
    }

    Matrix33 Transform::GetMatrix(const cml::vector2f& centre) const
    {
        // Tracks are evaluated through this overload, so centres stored in a key are loaded and
        // saved but do not affect the matrix of its track.
        return Build(centre, scale, centre, rotation, position);
    }

    Matrix33 Transform::GetMatrix() const
    {
        return Build(scaleCenter, scale, rotationCenter, rotation, position);
    }

    void AnimatedBoneKey::Save(XML::Node& node) const
    {
        WriteValue(node, L"TIME", time);
        transform.Save(node);
    }

    void AnimatedBoneKey::Load(const XML::Node& node)
    {
        node.GetAttributeValue(time, L"TIME");
        transform.Load(node);
    }

    // The ID comes from GetBoneId because Resolve sets boneId to NoneID once it has looked the
    // bone up; copying the field alone would lose the bone of such a track.
    AnimatedBone::AnimatedBone(const AnimatedBone& other) : boneId(other.GetBoneId())
    {
        keys.reserve(other.keys.size());
        for (const std::shared_ptr<AnimatedBoneKey>& key : other.keys)
            keys.push_back(std::make_shared<AnimatedBoneKey>(*key));
    }

    uint32_t AnimatedBone::GetBoneId() const
    {
        return bone ? bone->id : boneId;
    }

    void AnimatedBone::Load(const XML::Node& node)
    {
        ReadId(boneId, node, L"BONE");
        for (const XML::Node* element : node.GetChildren(L"KEY", false))
        {
            auto key = std::make_shared<AnimatedBoneKey>();
            key->Load(*element);
            keys.push_back(std::move(key));
        }
        // GetTransform and UpdateLength take the first and last key as the earliest and latest, so
        // they depend on this order.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const std::shared_ptr<AnimatedBoneKey>& a, const std::shared_ptr<AnimatedBoneKey>& b) {
                             return a->time < b->time;
                         });
    }

    void AnimatedBone::Save(XML::Node& node) const
    {
        const uint32_t id = GetBoneId();
        // A track without a bone is written without BONE, so the reserved NoneID does not appear
        // in the file as if it were a real ID.
        if (id != NoneID)
            WriteId(node, L"BONE", id);
        for (const std::shared_ptr<AnimatedBoneKey>& key : keys)
        {
            XML::Node element(L"KEY");
            key->Save(element);
            node.AddChild(std::move(element));
        }
    }

    Matrix33 AnimatedBone::GetTransform(const InstanceState& state, const cml::vector2f& centre, const bool& accumulate,
                                        const bool& identity) const
    {
        if (keys.empty())
            return Matrix33::Identity();

        const float t = state.time;
        Matrix33 found;
        // With identity set, the first key's own time still counts as outside. The early return
        // also skips the accumulation below, so a carry has no effect there.
        if (t <= keys.front()->time)
        {
            if (identity)
                return Matrix33::Identity();
            found = keys.front()->transform.GetMatrix(centre);
        }
        else
        {
            // The first key at or after t; every key before it is strictly earlier than t, so the
            // two times differ and the division below cannot be by zero. With keys at 0, 10, 10
            // and 20, t = 10 ends on the first key at 10, while t = 10.5 starts from the second,
            // which makes a jump.
            const auto next = std::find_if(keys.begin() + 1, keys.end(),
                                           [t](const std::shared_ptr<AnimatedBoneKey>& key) { return key->time >= t; });
            if (next == keys.end())
            {
                if (identity)
                    return Matrix33::Identity();
                found = keys.back()->transform.GetMatrix(centre);
            }
            else
            {
                const AnimatedBoneKey& p = **(next - 1);
                const AnimatedBoneKey& k = **next;
                // Between keys at 2 and 6, t = 3 gives f = 0.25. At the last key's time f is 1,
                // which is that key exactly.
                const float f = (t - p.time) / (k.time - p.time);
                found = Transform::Lerp(p.transform, k.transform, f).GetMatrix(centre);
            }
        }

        if (!accumulate || state.carry == 0)
            return found;
        // The last key's matrix stands for the movement of one whole period. If it moves by (100,
        // 0) and the current key by (30, 0), a carry of 2 gives (230, 0) and a carry of -1 gives
        // (-70, 0).
        Matrix33 end = keys.back()->transform.GetMatrix(centre);
        if (state.carry < 0)
        {
            Matrix33 inverse;
            // A last key that scales by 0 has no inverse: running backwards then accumulates
            // nothing rather than filling the pose with NaN.
            if (!InvertAffine(inverse, end))
                return found;
            end = inverse;
        }
        // Widened to 64 bits before abs, because the magnitude of the smallest int32_t does not
        // fit in an int32_t; it does fit in the uint32_t that Power takes.
        return found * Power(end, static_cast<uint32_t>(std::abs(static_cast<int64_t>(state.carry))));
    }

    Animation::Animation(const Animation& other)
        : NamedObject(other), length(other.length), useIdentity(other.useIdentity)
    {
        unresolved.reserve(other.bones.size() + other.unresolved.size());
        // Bound tracks go first, so that when the copy is resolved a pending track still replaces
        // a bound one for the same bone, as it would in the original.
        for (const auto& [bone, track] : other.bones)
            unresolved.push_back(std::make_shared<AnimatedBone>(*track));
        for (const std::shared_ptr<AnimatedBone>& track : other.unresolved)
            unresolved.push_back(std::make_shared<AnimatedBone>(*track));
    }

    void Animation::Save(XML::Node& node) const
    {
        Object::Save(node);
        // By bone ID rather than by the map's object order, so that a saved file stays the same.
        std::vector<const AnimatedBone*> ordered;
        ordered.reserve(bones.size());
        for (const auto& [bone, track] : bones)
            ordered.push_back(track.get());
        std::stable_sort(ordered.begin(), ordered.end(), [](const AnimatedBone* a, const AnimatedBone* b) {
            // A track without a bone first: NoneID would sort it last otherwise.
            const bool aBound = a->bone != nullptr;
            const bool bBound = b->bone != nullptr;
            if (aBound != bBound)
                return !aBound;
            return a->GetBoneId() < b->GetBoneId();
        });
        for (const AnimatedBone* track : ordered)
        {
            XML::Node element(L"ANIMATED_BONE");
            track->Save(element);
            node.AddChild(std::move(element));
        }
        // After Resolve this list is empty. Before it, the tracks are written under their pending
        // IDs.
        for (const std::shared_ptr<AnimatedBone>& track : unresolved)
        {
            XML::Node element(L"ANIMATED_BONE");
            track->Save(element);
            node.AddChild(std::move(element));
        }
        WriteValue(node, L"USE_IDENTITY", useIdentity);
    }

    void Animation::Load(const XML::Node& node)
    {
        Object::Load(node);
        for (const XML::Node* element : node.GetChildren(L"ANIMATED_BONE", false))
        {
            auto track = std::make_shared<AnimatedBone>();
            track->Load(*element);
            unresolved.push_back(std::move(track));
        }
        node.GetAttributeValue(useIdentity, L"USE_IDENTITY");
        // The tracks just read are still in unresolved, which UpdateLength does not look at; their
        // times enter the length in Resolve.
        UpdateLength();
    }

    void Animation::Resolve(const AnimatedMesh& mesh)
    {
        for (const std::shared_ptr<AnimatedBone>& track : unresolved)
        {
            // An ID that the mesh does not know gives a null bone, and the ID is then dropped.
            // Such tracks, and those that had no ID, share the null key of the map, where the last
            // one stays.
            if (track->boneId != NoneID)
            {
                track->bone = mesh.GetBoneById(track->boneId);
                track->boneId = NoneID;
            }
            bones[track->bone] = track;
        }
        unresolved.clear();
        // Recomputed after binding, because a track that was replaced no longer counts.
        UpdateLength();
    }

    void Animation::UpdateLength()
    {
        // Starting from 0 keeps the length from going negative when all keys lie before 0. Tracks
        // that end at 2.5 and 4 give 4.
        length = 0.0f;
        for (const auto& [bone, track] : bones)
            if (!track->keys.empty())
                length = std::max(length, track->keys.back()->time);
    }

    const AnimatedBone* Animation::GetTrack(const std::shared_ptr<Bone>& bone) const
    {
        // The search goes by bone object, not by ID, so a bone of another mesh finds nothing, even
        // if that mesh is a copy. The track stays owned by the animation.
        const auto found = bones.find(bone);
        return found == bones.end() ? nullptr : found->second.get();
    }
}
