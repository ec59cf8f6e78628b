#include "engine/anim/mesh/AnimatedMesh.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/math/VectorMath.h"
#include "engine/engine/time/Timer.h"

#include <algorithm>

namespace Engine::AnimatedMesh2D
{
    using MyMath::Matrix33;

    namespace
    {
        // After every other slot of the signals it listens to.
        constexpr uint32_t kLastPriority = 0x7FFFFFFF;
    }

    std::shared_ptr<AnimationInstance> AnimatedMesh::AddInstance(const std::wstring& name)
    {
        std::shared_ptr<Animation> animation = GetAnimation(name);
        if (!animation)
            return nullptr;
        auto instance = std::make_shared<AnimationInstance>();
        instance->animation = std::move(animation);
        instance->animationName = name;
        instances.insert(instances.begin(), instance);
        updateAutoConnection(instance, true);
        return instance;
    }

    void AnimatedMesh::RemoveInstance(const std::shared_ptr<AnimationInstance>& instance)
    {
        // Held here: the caller's reference may be the entry being erased.
        const std::shared_ptr<AnimationInstance> removed = instance;
        for (auto entry = std::find(instances.begin(), instances.end(), removed); entry != instances.end();
             entry = std::find(instances.begin(), instances.end(), removed))
        {
            instances.erase(entry);
            updateAutoConnection(removed, false);
        }
    }

    void AnimatedMesh::updateAutoConnection(const std::shared_ptr<AnimationInstance>& instance, const bool& connect)
    {
        if (!autoUpdateOnPlay)
            return;
        if (instance)
        {
            if (connect)
                instance->signalPlayStateChanged.connect(this, &AnimatedMesh::OnInstancePlayStateChanged,
                                                         kLastPriority);
            else
                instance->signalPlayStateChanged.disconnect(this);
        }

        auto& updateSignal = MyEngine::GetInstance()->updateSignal;
        // Exactly one connection while anything plays, none otherwise.
        updateSignal.disconnect(this);
        const bool anyPlaying =
            std::any_of(instances.begin(), instances.end(),
                        [](const std::shared_ptr<AnimationInstance>& each) { return each->playing; });
        if (anyPlaying)
            updateSignal.connect(this, &AnimatedMesh::OnUpdate, kLastPriority);
    }

    int32_t AnimatedMesh::OnInstancePlayStateChanged(AnimationInstance&, bool const&)
    {
        updateAutoConnection(nullptr, false);
        return 0;
    }

    int32_t AnimatedMesh::OnUpdate(Timer& timer)
    {
        if (!autoUpdateOnPlay)
            return 0;
        const float elapsed = static_cast<float>(timer.GetDelta(false));
        // A copy: an instance's signals may make the rule sets add or remove instances.
        const std::vector<std::shared_ptr<AnimationInstance>> stepping = instances;
        for (const std::shared_ptr<AnimationInstance>& instance : stepping)
            instance->Update(elapsed);
        signalUpdated.emit(*this, elapsed);
        return 0;
    }

    void AnimatedMesh::ComputePose(const Transform& meshTransform, const bool& animate, const bool& allVertices)
    {
        for (const std::shared_ptr<Bone>& bone : bones)
        {
            Matrix33 m = Matrix33::Identity();
            if (animate)
                for (const std::shared_ptr<AnimationInstance>& instance : instances)
                    instance->ApplyToBone(m, bone);
            bone->localMatrix = m;
            bone->worldMatrix = m;
            bone->parentWorldMatrix = Matrix33::Identity();
            bone->worldPending = bone->parent != nullptr;
        }

        const Matrix33 meshMatrix = meshTransform.GetMatrix();
        for (const std::shared_ptr<Bone>& bone : bones)
        {
            computeBoneWorld(*bone);
            const Matrix33 placed = bone->bindMatrix * bone->worldMatrix * meshMatrix;
            bone->current.set(placed(2, 0), placed(2, 1));
        }

        const bool bindPose = !animate;
        for (const std::shared_ptr<Vertex>& vertex : vertices)
        {
            vertex->dirty = true;
            vertex->blend.zero();
        }
        // Bone by bone, so that a vertex meets only the bones that weigh it, in the order of
        // the bones, instead of looking itself up in every bone.
        if (!bindPose)
            for (const std::shared_ptr<Bone>& bone : bones)
                for (const auto& [vertex, w] : bone->weights)
                {
                    const cml::vector2f q = MyMath::TransformPoint(bone->worldMatrix, vertex->position);
                    vertex->blend += cml::vector3f(w * q[0], w * q[1], w);
                }
        if (allVertices)
            for (const std::shared_ptr<Vertex>& vertex : vertices)
                skinVertex(vertex, meshMatrix, bindPose);
        if (allVertices)
            return;
        for (const std::shared_ptr<Face>& face : faces)
        {
            if (!face->IsComplete())
                continue;
            for (const std::shared_ptr<Vertex>& corner : face->vertices)
                skinVertex(corner, meshMatrix, bindPose);
        }
    }

    void AnimatedMesh::computeBoneWorld(Bone& bone)
    {
        if (!bone.worldPending)
            return;
        // Cleared before the parent is visited, so that even a parent chain changed into a loop
        // after reading ends instead of recursing for ever.
        bone.worldPending = false;
        if (!bone.parent)
            return;
        computeBoneWorld(*bone.parent);
        bone.parentWorldMatrix = bone.parent->worldMatrix;
        bone.worldMatrix = bone.localMatrix * bone.parent->worldMatrix;
    }

    void AnimatedMesh::skinVertex(const std::shared_ptr<Vertex>& vertex, const Matrix33& meshMatrix,
                                  const bool& bindPose) const
    {
        if (!vertex->dirty)
            return;
        vertex->dirty = false;

        cml::vector2f skinned = vertex->position;
        // A vertex that no bone weighs, or whose weights cancel out, has no blend: it keeps its
        // bind position rather than the 0 / 0 of one.
        if (!bindPose && vertex->blend[2] != 0.0f)
            skinned.set(vertex->blend[0] / vertex->blend[2], vertex->blend[1] / vertex->blend[2]);
        vertex->current = MyMath::TransformPoint(meshMatrix, skinned);
    }
}
