#pragma once

#include "engine/anim/mesh/AnimatedMeshAnimation.h"
#include "engine/anim/mesh/AnimatedMeshInstance.h"
#include "engine/anim/mesh/AnimatedMeshParts.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/SpriteVertex.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine
{
    class Timer;

    namespace AnimatedMesh2D
    {
        class AnimatedMeshManager;

        // The texture coordinates of a face corner inside the face's texture, which may be a part
        // of a larger storage texture: a rectangle in 0..1 of the storage.
        struct FaceTextureRect
        {
            std::shared_ptr<Texture2D> texture;
            RECTANGLE<float> rect{0.0f, 0.0f, 1.0f, 1.0f};

            cml::vector2f Map(const cml::vector2f& uv) const
            {
                return cml::vector2f(rect.left + uv[0] * (rect.right - rect.left),
                                     rect.top + uv[1] * (rect.bottom - rect.top));
            }
        };

        // A textured 2D triangle mesh that a hierarchy of bones deforms, with key-framed
        // animations played by instances. Read from its ANIMATED_MESH element, written back the
        // same, copied deeply; posed, fitted into a rectangle and drawn as triangles.
        class AnimatedMesh : public NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
        {
        public:
            using UpdatedSignal = SigSlot::signal2<AnimatedMesh&, float const&, SigSlot::multi_threaded_local>;

            explicit AnimatedMesh(AnimatedMeshManager* manager);
            // A deep copy whose references all lead to its own parts; no instances, no connections.
            AnimatedMesh(const AnimatedMesh& other);
            AnimatedMesh& operator=(const AnimatedMesh&) = delete;
            ~AnimatedMesh() override;

            void Save(XML::Node& node) const override;
            // Called once, on a freshly constructed mesh.
            void Load(const XML::Node& node) override;

            std::shared_ptr<Vertex> GetVertexById(const uint32_t& id) const;
            std::shared_ptr<Texture> GetTextureById(const uint32_t& id) const;
            std::shared_ptr<Bone> GetBoneById(const uint32_t& id) const;

            const std::set<std::shared_ptr<Vertex>>& GetVertices() const { return vertices; }
            const std::vector<std::shared_ptr<Face>>& GetFaces() const { return faces; }
            const std::set<std::shared_ptr<Texture>>& GetTextures() const { return textures; }
            const std::set<std::shared_ptr<Bone>>& GetBones() const { return bones; }
            const std::map<std::wstring, std::shared_ptr<Animation>>& GetAnimations() const { return animations; }
            std::shared_ptr<Animation> GetAnimation(const std::wstring& name) const;
            const std::vector<std::shared_ptr<AnimationInstance>>& GetInstances() const { return instances; }
            AnimatedMeshManager* GetManager() const { return manager; }
            const RECTANGLE<float>& GetBindBounds() const { return bindBounds; }
            const RECTANGLE<float>& GetCurrentBounds() const { return currentBounds; }
            bool IsAutoUpdateOnPlay() const { return autoUpdateOnPlay; }
            void SetAutoUpdateOnPlay(const bool& on) { autoUpdateOnPlay = on; }

            // Playback.
            // A new instance of the named animation, applied before the older ones; empty when
            // the mesh has no animation of that name.
            std::shared_ptr<AnimationInstance> AddInstance(const std::wstring& name);
            void RemoveInstance(const std::shared_ptr<AnimationInstance>& instance);
            // Bone matrices and positions, then the skinned vertices under the mesh transform.
            // Without allVertices only the corners of complete faces are skinned.
            void ComputePose(const Transform& meshTransform, const bool& animate, const bool& allVertices);
            int32_t OnUpdate(Timer& timer);
            int32_t OnInstancePlayStateChanged(AnimationInstance& instance, bool const& playing);

            // Fitting and drawing.
            void UpdateBounds(const bool& bind, const bool& current);
            // The mesh transform that puts bounds into destination by the draw-type flags of the
            // two axes (USE_STRETCHFAKTOR, USE_STRETCHFAKTOR_INV, ALIGN_FRONT, ALIGN_BACK).
            static Transform GetFitTransform(const RECTANGLE<float>& bounds, const RECTANGLE<float>& destination,
                                             const uint32_t& drawTypeX, const uint32_t& drawTypeY);
            // Poses the mesh fitted into destination by the parameters' DRAWTYPE_X and DRAWTYPE_Y.
            void FitToRect(const RECTANGLE<float>& destination, const SpriteDrawParams& params, const bool& animate,
                           const bool& allVertices, const bool& useBindBounds);
            // FitToRect, then one triangle per complete face in the parameters' COLORKEY.
            std::vector<SpriteTriangle>& Draw(std::vector<SpriteTriangle>& out, const RECTANGLE<float>& destination,
                                              const SpriteDrawParams& params, const bool& animate,
                                              const bool& allVertices, const bool& useBindBounds);
            // Refills out from the current vertex positions: one triangle per complete face.
            void BuildTriangles(std::vector<SpriteTriangle>& out, const ColorRGBA& color) const;
            // Where a face's UVs land: its texture's own texels inside its storage texture.
            static FaceTextureRect GetTextureRect(const Face& face);

            UpdatedSignal signalUpdated;

        private:
            // source, when given, is the element the mesh was read from, for the log.
            void resolve(const XML::Node* source = nullptr);
            void cutParentCycles(const XML::Node* source);
            void updateAutoConnection(const std::shared_ptr<AnimationInstance>& instance, const bool& connect);
            void computeBoneWorld(Bone& bone);
            void skinVertex(const std::shared_ptr<Vertex>& vertex, const MyMath::Matrix33& meshMatrix,
                            const bool& bindPose) const;

            std::set<std::shared_ptr<Vertex>> vertices;
            std::vector<std::shared_ptr<Face>> faces;
            std::set<std::shared_ptr<Texture>> textures;
            std::set<std::shared_ptr<Bone>> bones;
            std::map<std::wstring, std::shared_ptr<Animation>> animations;
            std::vector<std::shared_ptr<AnimationInstance>> instances;
            AnimatedMeshManager* manager;
            RECTANGLE<float> bindBounds;
            RECTANGLE<float> currentBounds;
            bool autoUpdateOnPlay = false;

            // Only while the mesh resolves its references: the look-ups then find a part by its
            // ID at once instead of scanning a collection for every reference.
            struct IdIndex
            {
                std::unordered_map<uint32_t, std::shared_ptr<Vertex>> vertices;
                std::unordered_map<uint32_t, std::shared_ptr<Texture>> textures;
                std::unordered_map<uint32_t, std::shared_ptr<Bone>> bones;
            };
            std::unique_ptr<IdIndex> resolving;
        };
    }
}
