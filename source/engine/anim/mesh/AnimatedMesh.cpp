/*
 * Builds a skinned 2D mesh from XML, writes it back, copies it deeply and answers look-ups by ID
 * or name. Load and the copy constructor first fill the collections and then call resolve, which
 * binds the references of faces, bones and animations to parts of this mesh and afterwards cuts
 * loops among the bone parents. While resolve runs, the ID look-ups read temporary tables; at
 * other times they scan the sets. Those sets are ordered by pointer address, so Save sorts
 * vertices, textures and bones by ID to write them in a repeatable order.
 */
#include "engine/anim/mesh/AnimatedMesh.h"

#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/mesh/AnimatedMeshXML.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "engine/render/texture/TextureManager.h"

#include <algorithm>

namespace Engine::AnimatedMesh2D
{
    namespace
    {
        const UnitLog& meshLog()
        {
            // Created on first use and never deleted, so code that runs during static destruction
            // can still write to it.
            static const UnitLog* const log = new UnitLog(L"ANIMATION", L"Logs\\AnimatedMesh.log");
            return *log;
        }

        // The part of a collection with that ID: the first one the scan meets.
        template <typename Part>
        std::shared_ptr<Part> FindById(const std::set<std::shared_ptr<Part>>& parts, const uint32_t& id)
        {
            // The set is ordered by pointer address, so when two parts share an ID, the one met
            // first depends on where they were allocated.
            for (const std::shared_ptr<Part>& part : parts)
                if (part->id == id)
                    return part;
            return nullptr;
        }

        // The same answers as FindById, as a table: the first part of each ID in scan order.
        template <typename Part>
        std::unordered_map<uint32_t, std::shared_ptr<Part>> IndexById(const std::set<std::shared_ptr<Part>>& parts)
        {
            std::unordered_map<uint32_t, std::shared_ptr<Part>> index;
            index.reserve(parts.size());
            // emplace leaves an existing entry alone, so a repeated ID keeps its first part.
            // Assigning through operator[] would keep the last one and disagree with FindById.
            for (const std::shared_ptr<Part>& part : parts)
                index.emplace(part->id, part);
            return index;
        }

        template <typename Part>
        std::shared_ptr<Part> Lookup(const std::unordered_map<uint32_t, std::shared_ptr<Part>>& index,
                                     const uint32_t& id)
        {
            const auto found = index.find(id);
            return found == index.end() ? nullptr : found->second;
        }

        template <typename Part>
        std::vector<std::shared_ptr<Part>> ById(const std::set<std::shared_ptr<Part>>& parts)
        {
            std::vector<std::shared_ptr<Part>> ordered(parts.begin(), parts.end());
            // Parts that share an ID stay in the set's address order among themselves, so the
            // sequence is fully determined by the IDs only while these are unique.
            std::stable_sort(
                ordered.begin(), ordered.end(),
                [](const std::shared_ptr<Part>& a, const std::shared_ptr<Part>& b) { return a->id < b->id; });
            return ordered;
        }

        template <typename Part>
        void ReadParts(const XML::Node& mesh, const std::wstring& section, const std::wstring& item,
                       std::set<std::shared_ptr<Part>>& into)
        {
            // A section may be absent; the collection then stays as it was.
            const XML::Node* holder = mesh.GetChild(section, 0, false);
            if (!holder)
                return;
            for (const XML::Node* element : holder->GetChildren(item, false))
            {
                // The set compares pointers, not IDs, so two elements with the same ID are both
                // kept.
                auto part = std::make_shared<Part>();
                part->Load(*element);
                into.insert(std::move(part));
            }
        }

        template <typename Items, typename Write>
        void WriteSection(XML::Node& mesh, const std::wstring& section, const std::wstring& item, const Items& items,
                          Write write)
        {
            // The section is written even when there are no items. Each element is filled before
            // it is moved into its parent; a write to the local after the move would not reach the
            // tree.
            XML::Node holder(section);
            for (const auto& part : items)
            {
                XML::Node element(item);
                write(*part, element);
                holder.AddChild(std::move(element));
            }
            mesh.AddChild(std::move(holder));
        }
    }

    // The manager is a plain pointer that the mesh does not delete. It may be null: Load then
    // leaves the textures of its parts unset.
    AnimatedMesh::AnimatedMesh(AnimatedMeshManager* manager) : manager(manager)
    {
    }

    AnimatedMesh::AnimatedMesh(const AnimatedMesh& other)
        : NamedObject(other), has_slots(), manager(other.manager), bindBounds(other.bindBounds),
          currentBounds(other.currentBounds), autoUpdateOnPlay(other.autoUpdateOnPlay)
    {
        for (const std::shared_ptr<Vertex>& vertex : other.vertices)
            vertices.insert(std::make_shared<Vertex>(*vertex));
        faces.reserve(other.faces.size());
        for (const std::shared_ptr<Face>& face : other.faces)
            faces.push_back(std::make_shared<Face>(*face));
        for (const std::shared_ptr<Texture>& texture : other.textures)
            textures.insert(std::make_shared<Texture>(*texture));
        for (const std::shared_ptr<Bone>& bone : other.bones)
            bones.insert(std::make_shared<Bone>(*bone));
        // Copied animations hold all their tracks unbound, so resolve ties them to the bones
        // copied above and not to those of the other mesh.
        for (const auto& [name, animation] : other.animations)
            animations.emplace(name, std::make_shared<Animation>(*animation));
        // Comes last because the look-ups must find every copied part already in its collection.
        resolve();
    }

    AnimatedMesh::~AnimatedMesh() = default;

    std::shared_ptr<Vertex> AnimatedMesh::GetVertexById(const uint32_t& id) const
    {
        // Both branches give the same part even for a repeated ID, because the table keeps the one
        // that the scan would meet first.
        return resolving ? Lookup(resolving->vertices, id) : FindById(vertices, id);
    }

    std::shared_ptr<Texture> AnimatedMesh::GetTextureById(const uint32_t& id) const
    {
        return resolving ? Lookup(resolving->textures, id) : FindById(textures, id);
    }

    std::shared_ptr<Bone> AnimatedMesh::GetBoneById(const uint32_t& id) const
    {
        return resolving ? Lookup(resolving->bones, id) : FindById(bones, id);
    }

    std::shared_ptr<Animation> AnimatedMesh::GetAnimation(const std::wstring& name) const
    {
        const auto found = animations.find(name);
        return found == animations.end() ? nullptr : found->second;
    }

    void AnimatedMesh::Load(const XML::Node& node)
    {
        Object::Load(node);
        // References stay unbound while the sections are read, so a part may name another one that
        // comes later in the document.
        ReadParts(node, L"VERTICES", L"VERTEX", vertices);

        if (const XML::Node* holder = node.GetChild(L"FACES", 0, false))
            for (const XML::Node* element : holder->GetChildren(L"FACE", false))
            {
                auto face = std::make_shared<Face>();
                face->Load(*element);
                faces.push_back(std::move(face));
            }

        std::set<std::shared_ptr<Texture>> read;
        ReadParts(node, L"TEXTURES", L"TEXTUR", read);
        // A mesh without textures needs no texture manager, nor a renderer to ask for one.
        if (!read.empty())
        {
            TextureManager* textureManager = manager ? manager->GetTextureManager() : nullptr;
            for (const std::shared_ptr<Texture>& texture : read)
            {
                if (textureManager)
                    texture->texture = textureManager->GetTexture2D(texture->name);
                // The part is kept even without a texture manager, so it can still be found by its
                // ID and Save still writes it.
                textures.insert(texture);
            }
        }

        ReadParts(node, L"BONES", L"BONE", bones);

        if (const XML::Node* holder = node.GetChild(L"ANIMATIONS", 0, false))
            for (const XML::Node* element : holder->GetChildren(L"ANIMATION", false))
            {
                auto animation = std::make_shared<Animation>();
                animation->Load(*element);
                // A later animation of the same name replaces the earlier one. std::move is only a
                // cast here: the pointer is taken by the assignment itself, after GetName has been
                // read through it.
                animations[animation->GetName()] = std::move(animation);
            }

        // Needs all collections filled. The node is passed along only to give the warning about a
        // parent cycle a place in the document.
        resolve(&node);
        UpdateBounds(true, true);
        node.GetAttributeValue(autoUpdateOnPlay, L"AUTO_UPDATE_ON_PLAY");
    }

    void AnimatedMesh::Save(XML::Node& node) const
    {
        Object::Save(node);
        WriteSection(node, L"VERTICES", L"VERTEX", ById(vertices),
                     [](const Vertex& part, XML::Node& element) { part.Save(element); });
        // Faces keep their own order instead of being sorted, because BuildTriangles emits the
        // triangles in that order.
        WriteSection(node, L"FACES", L"FACE", faces, [](const Face& part, XML::Node& element) { part.Save(element); });
        WriteSection(node, L"TEXTURES", L"TEXTUR", ById(textures),
                     [](const Texture& part, XML::Node& element) { part.Save(element); });
        WriteSection(node, L"BONES", L"BONE", ById(bones),
                     [](const Bone& part, XML::Node& element) { part.Save(element); });
        // The map already yields the animations in name order; the vector only gives WriteSection
        // items that it can dereference to a part.
        std::vector<const Animation*> ordered;
        for (const auto& [name, animation] : animations)
            ordered.push_back(animation.get());
        WriteSection(node, L"ANIMATIONS", L"ANIMATION", ordered,
                     [](const Animation& part, XML::Node& element) { part.Save(element); });
    }

    void AnimatedMesh::resolve(const XML::Node* source)
    {
        // The tables are snapshots holding shared pointers, so they last just for these three
        // loops. Kept longer, they would miss later changes to the sets and keep removed parts
        // alive.
        resolving = std::make_unique<IdIndex>(IdIndex{IndexById(vertices), IndexById(textures), IndexById(bones)});
        for (const std::shared_ptr<Face>& face : faces)
            face->Resolve(*this);
        for (const std::shared_ptr<Bone>& bone : bones)
            bone->Resolve(*this);
        for (const auto& [name, animation] : animations)
            animation->Resolve(*this);
        resolving.reset();
        // Walks along the parent pointers, so it has to follow the loop that resolves the bones.
        cutParentCycles(source);
    }

    void AnimatedMesh::cutParentCycles(const XML::Node* source)
    {
        // Every pose follows the parents up to a root, so a chain that returns to itself would
        // never end: the bone whose parent closes the loop becomes a root instead.
        std::set<const Bone*> checked;
        // Starting in ID order makes the cut repeatable. With parent links 1 to 2, 2 to 3 and 3 to
        // 1, the walk from bone 1 arrives at 3, finds its parent in path and makes 3 a root; a
        // walk that began at 2 would make 1 the root.
        for (const std::shared_ptr<Bone>& start : ById(bones))
        {
            std::set<const Bone*> path;
            // Bones in checked already lead to a root, so a walk that meets one can stop there
            // instead of following shared ancestors again.
            for (Bone* bone = start.get(); bone && !checked.count(bone); bone = bone->parent.get())
            {
                path.insert(bone);
                // The parent is tested before the step to it, while the bone that closes the loop
                // is still at hand. A bone that is its own parent is caught as well, being in path
                // already.
                if (bone->parent && path.count(bone->parent.get()))
                {
                    meshLog().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::AnimatedMesh2D::AnimatedMesh::Load",
                                    L" ", GetName(), L": PARENT_BONE ", static_cast<unsigned long>(bone->parent->id),
                                    L" of BONE ", static_cast<unsigned long>(bone->id),
                                    L" closes a cycle, the bone becomes a root!", XML::Location(source));
                    bone->parent.reset();
                    break;
                }
            }
            checked.insert(path.begin(), path.end());
        }
    }
}
