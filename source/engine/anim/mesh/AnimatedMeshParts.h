#pragma once

#include "engine/engine/math/Matrix.h"
#include "engine/engine/math/Vector.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Engine
{
    class Texture2D;

    namespace XML
    {
        class Node;
    }

    namespace AnimatedMesh2D
    {
        class AnimatedMesh;

        // A pending part ID that names no part.
        constexpr uint32_t NoneID = 0xFFFFFFFFu;

        // The numbered parts of a skeletal mesh: vertices, textures and bones. Constructing one
        // takes the next process-wide ID; copying one keeps its ID, so that a copied mesh can bind
        // its references again among its own parts.
        class AnimPartBaseClass
        {
        public:
            AnimPartBaseClass();
            AnimPartBaseClass(const AnimPartBaseClass& other) = default;
            AnimPartBaseClass& operator=(const AnimPartBaseClass& other) = default;
            virtual ~AnimPartBaseClass();

            // ID; the counter then moves past it, so parts made later never take an ID read before.
            virtual void Load(const XML::Node& node);
            virtual void Save(XML::Node& node) const;

            uint32_t id;

            static std::atomic<uint32_t> nextID;
        };

        class Vertex : public AnimPartBaseClass
        {
        public:
            void Load(const XML::Node& node) override;
            void Save(XML::Node& node) const override;

            // Bind position in mesh coordinates.
            cml::vector2f position;
            // After skinning and the mesh transform: what is drawn.
            cml::vector2f current;
            // Still to be skinned in the pose under way.
            bool dirty = false;
            // The pose under way gathers here what the vertex's bones make of it: the weighted
            // points and the sum of the weights.
            cml::vector3f blend;
        };

        class Texture : public AnimPartBaseClass
        {
        public:
            void Load(const XML::Node& node) override;
            // TEXTURE is the live engine texture's current name, else the name read.
            void Save(XML::Node& node) const override;

            // Owned by the texture manager the mesh was read with.
            std::weak_ptr<Texture2D> texture;
            std::wstring name;
        };

        // One triangle. It is skinned and drawn only when all three corners are bound.
        class Face
        {
        public:
            Face();
            // An unbound copy: the pending IDs name the parts the source refers to, so that the
            // copy binds to the parts of the mesh it is resolved against.
            Face(const Face& other);
            Face& operator=(const Face&) = delete;

            void Load(const XML::Node& node);
            void Save(XML::Node& node) const;
            void Resolve(const AnimatedMesh& mesh);
            bool IsComplete() const { return vertices[0] && vertices[1] && vertices[2]; }

            std::array<std::shared_ptr<Vertex>, 3> vertices;
            // Texture coordinates in 0..1 of the face's texture.
            std::array<cml::vector2f, 3> uv;
            std::shared_ptr<Texture> texture;
            std::array<uint32_t, 3> vertexIds;
            uint32_t textureId = NoneID;
        };

        class Bone : public AnimPartBaseClass
        {
        public:
            Bone();
            // An unbound copy, like Face's: the parent and the weights wait under their IDs.
            Bone(const Bone& other);
            Bone& operator=(const Bone&) = delete;

            void Load(const XML::Node& node) override;
            // VERTEXWEIGHT children in ascending vertex ID; pending weights are not written.
            void Save(XML::Node& node) const override;
            void Resolve(const AnimatedMesh& mesh);
            void SetPosition(const cml::vector2f& value);

            std::map<std::shared_ptr<Vertex>, float> weights;
            std::shared_ptr<Bone> parent;
            // Bind position; the centre about which the bone's keys scale and rotate.
            cml::vector2f position;
            // After the last pose.
            cml::vector2f current;
            // Translation by position.
            MyMath::Matrix33 bindMatrix = MyMath::Matrix33::Identity();
            MyMath::Matrix33 localMatrix = MyMath::Matrix33::Identity();
            MyMath::Matrix33 worldMatrix = MyMath::Matrix33::Identity();
            MyMath::Matrix33 parentWorldMatrix = MyMath::Matrix33::Identity();
            bool worldPending = false;
            uint32_t parentId = NoneID;
            std::map<uint32_t, float> weightIds;
        };
    }
}
