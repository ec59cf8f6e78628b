/*
 * Reads, writes and links the parts of a skeletal mesh. References are stored in XML as IDs: Load
 * keeps them as pending, and Resolve, called once the mesh holds its parts, exchanges them for
 * shared pointers through the mesh's lookups. Copying goes the other way, taking the ID from a
 * bound part or else the pending one, and Save does the same for corners, textures and parents.
 * New IDs come from one atomic counter, which loading can push forward.
 */
#include "engine/anim/mesh/AnimatedMeshParts.h"

#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/anim/mesh/AnimatedMeshXML.h"
#include "engine/engine/math/VectorMath.h"
#include "engine/render/texture/Texture2D.h"

namespace Engine::AnimatedMesh2D
{
    using namespace MeshXML;

    namespace
    {
        // The ID of the part a reference leads to, else the pending ID.
        template <typename Part>
        uint32_t IdOf(const std::shared_ptr<Part>& part, const uint32_t& pending)
        {
            return part ? part->id : pending;
        }

        void WriteReference(XML::Node& node, const std::wstring& name, const uint32_t& id)
        {
            // An empty reference leaves no attribute behind, rather than writing NoneID.
            if (id != NoneID)
                WriteId(node, name, id);
        }

        // Looks a pending ID up and marks it done; an ID that no part has leaves the reference empty.
        template <typename Part, typename Lookup>
        void Bind(std::shared_ptr<Part>& reference, uint32_t& pending, Lookup lookup)
        {
            // With nothing pending the present reference stays, so resolving again does not undo
            // an earlier binding.
            if (pending == NoneID)
                return;
            reference = lookup(pending);
            pending = NoneID;
        }

        const wchar_t* const kVertexKeys[3] = {L"VERTEX_0", L"VERTEX_1", L"VERTEX_2"};
        const wchar_t* const kUVKeys[3] = {L"UV_0", L"UV_1", L"UV_2"};
    }

    std::atomic<uint32_t> AnimPartBaseClass::nextID{0};

    // fetch_add returns the value before the increment, so threads constructing parts at the same
    // time get different IDs.
    AnimPartBaseClass::AnimPartBaseClass() : id(nextID.fetch_add(1))
    {
    }

    AnimPartBaseClass::~AnimPartBaseClass() = default;

    void AnimPartBaseClass::Load(const XML::Node& node)
    {
        if (!ReadId(id, node, L"ID"))
            return;
        // Raise the counter to id + 1 unless it stands there already (unsigned comparison).
        const uint32_t following = id + 1u;
        // On failure compare_exchange_weak puts the current value into counter, so the loop tests
        // again and stops if another thread has gone further. Reading ID 7 with the counter at 3
        // sets it to 8; at 12 it stays. For an ID equal to NoneID, following wraps to 0 and the
        // counter is left alone.
        uint32_t counter = nextID.load();
        while (counter < following && !nextID.compare_exchange_weak(counter, following))
        {
        }
    }

    void AnimPartBaseClass::Save(XML::Node& node) const
    {
        WriteId(node, L"ID", id);
    }

    void Vertex::Load(const XML::Node& node)
    {
        AnimPartBaseClass::Load(node);
        ReadVector(position, node, L"POSITION");
    }

    void Vertex::Save(XML::Node& node) const
    {
        AnimPartBaseClass::Save(node);
        WriteVector(node, L"POSITION", position);
    }

    void Texture::Load(const XML::Node& node)
    {
        AnimPartBaseClass::Load(node);
        // Only the name is read; the weak reference to the engine texture is not set here.
        node.GetAttributeValue(name, L"TEXTURE");
    }

    void Texture::Save(XML::Node& node) const
    {
        AnimPartBaseClass::Save(node);
        const std::shared_ptr<Texture2D> live = texture.lock();
        node.AddAttribute(XML::Attribute(L"TEXTURE", live ? live->GetName() : name));
    }

    Face::Face()
        : uv{cml::vector2f(0.0f, 0.0f), cml::vector2f(1.0f, 0.0f), cml::vector2f(0.0f, 1.0f)}, vertexIds{NoneID, NoneID,
                                                                                                         NoneID}
    {
    }

    Face::Face(const Face& other) : uv(other.uv), textureId(IdOf(other.texture, other.textureId))
    {
        // Corners are taken one by one, so a half-bound face passes on the IDs of its bound
        // corners and the pending IDs of the others.
        for (int corner = 0; corner < 3; ++corner)
            vertexIds[corner] = IdOf(other.vertices[corner], other.vertexIds[corner]);
    }

    void Face::Load(const XML::Node& node)
    {
        for (int corner = 0; corner < 3; ++corner)
            ReadId(vertexIds[corner], node, kVertexKeys[corner]);
        for (int corner = 0; corner < 3; ++corner)
            ReadVector(uv[corner], node, kUVKeys[corner]);
        ReadId(textureId, node, L"TEXTUR");
    }

    void Face::Save(XML::Node& node) const
    {
        for (int corner = 0; corner < 3; ++corner)
            WriteReference(node, kVertexKeys[corner], IdOf(vertices[corner], vertexIds[corner]));
        for (int corner = 0; corner < 3; ++corner)
            WriteVector(node, kUVKeys[corner], uv[corner]);
        WriteReference(node, L"TEXTUR", IdOf(texture, textureId));
    }

    void Face::Resolve(const AnimatedMesh& mesh)
    {
        for (int corner = 0; corner < 3; ++corner)
            Bind(vertices[corner], vertexIds[corner], [&](uint32_t id) { return mesh.GetVertexById(id); });
        Bind(texture, textureId, [&](uint32_t id) { return mesh.GetTextureById(id); });
    }

    Bone::Bone() = default;

    Bone::Bone(const Bone& other)
        : AnimPartBaseClass(other), current(other.current), parentId(IdOf(other.parent, other.parentId)),
          weightIds(other.weightIds)
    {
        // Goes through SetPosition because bindMatrix is not copied and has to be built from the
        // position.
        SetPosition(other.position);
        // The pending weights were copied first; a live weight replaces a pending one for the same
        // vertex ID.
        for (const auto& [vertex, weight] : other.weights)
            weightIds[vertex->id] = weight;
    }

    void Bone::SetPosition(const cml::vector2f& value)
    {
        position = value;
        // Assigning position directly would leave bindMatrix at the old place.
        MyMath::MakeTranslation(bindMatrix, position);
    }

    void Bone::Load(const XML::Node& node)
    {
        AnimPartBaseClass::Load(node);
        ReadId(parentId, node, L"PARENT_BONE");
        for (const XML::Node* entry : node.GetChildren(L"VERTEXWEIGHT", false))
        {
            uint32_t vertexId = NoneID;
            float weight = 1.0f;
            ReadId(vertexId, *entry, L"VERTEX");
            entry->GetAttributeValue(weight, L"WEIGHT");
            // The last entry for a vertex wins, an entry without WEIGHT counts 1, and one without
            // VERTEX lands under NoneID, which Resolve skips.
            weightIds[vertexId] = weight;
        }
        cml::vector2f read = position;
        ReadVector(read, node, L"POSITION");
        SetPosition(read);
    }

    void Bone::Save(XML::Node& node) const
    {
        AnimPartBaseClass::Save(node);
        WriteReference(node, L"PARENT_BONE", IdOf(parent, parentId));
        WriteVector(node, L"POSITION", position);

        // The weights map is ordered by pointer, which can differ from run to run; regrouping by
        // ID gives a stable order in the output.
        std::map<uint32_t, float> byId;
        for (const auto& [vertex, weight] : weights)
            byId.emplace(vertex->id, weight);
        for (const auto& [vertexId, weight] : byId)
        {
            XML::Node entry(L"VERTEXWEIGHT");
            WriteId(entry, L"VERTEX", vertexId);
            WriteValue(entry, L"WEIGHT", weight);
            node.AddChild(std::move(entry));
        }
    }

    void Bone::Resolve(const AnimatedMesh& mesh)
    {
        Bind(parent, parentId, [&](uint32_t id) { return mesh.GetBoneById(id); });
        for (const auto& [vertexId, weight] : weightIds)
        {
            if (vertexId == NoneID)
                continue;
            // A weight whose vertex is not in the mesh is lost here, since the pending map is
            // cleared below.
            if (std::shared_ptr<Vertex> vertex = mesh.GetVertexById(vertexId))
                weights[vertex] = weight;
        }
        weightIds.clear();
    }
}
