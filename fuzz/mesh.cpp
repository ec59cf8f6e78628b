// Mesh files ("Meshes\*.xml") as an animated-mesh manager reads them: texture files (whose image
// is a small atlas in a mounted folder, "Meshes/mesh_atlas.png"), every ANIMATED_MESH with its
// vertices, faces, textures, bones and animations, and every ANIMATED_ANIMATION rule set. Each
// mesh is copied, driven by each rule set for a few steps and posed, and its triangles are made,
// on a renderer that keeps its textures in memory.
#include "FuzzSupport.h"

#include "engine/anim/sprite/AnimationManager.h"
#include "engine/anim/mesh/AnimatedAnimations.h"
#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/ImageCodec.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "support/FakeRenderer.h"

#include <vector>

namespace
{
    // Made once per process and shared by every input, so it should hold only what no input
    // changes: the renderer and two fixed scratch files.
    struct MeshSurroundings
    {
        MeshSurroundings()
        {
            renderer->InstallTextureManager();
            engine->GetDisplay()->InstallRenderer(renderer);
            Engine::SetLargestImageSize(2048, 2048);
            // The buffer holds four bytes for each pixel of the size below, 256 * 128 * 4 =
            // 131072, so the two must change together.
            auto pixels = std::make_shared<Engine::FileBuffer>(256u * 128u * 4u);
            const int32_t size[2] = {256, 128};
            const Engine::EncodedImage atlas = Engine::EncodeImage(pixels, size, Engine::ImageFileFormat::PNG, false);
            FuzzSupport::ScratchFolder::Get().Write(
                "Meshes/mesh_atlas.png",
                std::string(reinterpret_cast<const char*>(atlas.file->GetData()), atlas.file->GetSize()));
            // The texture file the game's mesh file names.
            FuzzSupport::ScratchFolder::Get().Write(
                "Meshes/FigureTextures.xml",
                "<TEXTURES><TEXTUR2D NAME=\"mesh_atlas\" FILE_NAME=\"Meshes\\mesh_atlas.png\">"
                "<TEX_PART NAME=\"figure\" L=\"128\" T=\"0\" R=\"192\" B=\"128\"/></TEXTUR2D></TEXTURES>");
        }

        // Members are initialised in the order they are declared: the renderer takes the engine
        // pointer and the address of params, so it has to stay last.
        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        Engine::DisplayBaseParams params;
        std::shared_ptr<Fakes::Renderer> renderer = std::make_shared<Fakes::Renderer>(&params, engine);
    };

    // Gives one entry per matching element, so a name used twice is listed twice and its mesh or
    // rule set runs twice.
    std::vector<std::wstring> namesOf(const Engine::XML::Node& root, const wchar_t* element)
    {
        std::vector<std::wstring> names;
        for (const Engine::XML::Node* child : root.GetChildren(element, false))
        {
            std::wstring name;
            child->GetAttributeValue(name, L"NAME");
            names.push_back(name);
        }
        return names;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::InstallManagers<Engine::Display, Engine::AnimationManager,
                                 Engine::AnimatedMesh2D::AnimatedMeshManager>();
    FuzzSupport::ScratchFolder::Get();
    // Built on the first call, even when that input is then refused. Its constructor asks the
    // engine for the display, so the managers must be installed above it.
    static MeshSurroundings surroundings;
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;

    using namespace Engine::AnimatedMesh2D;
    AnimatedMeshManager manager;
    manager.Load(root);
    Engine::Timer timer(L"fuzz", false);
    // The timer advances only here, so each OnUpdate call below sees the same quarter-second step,
    // the length the rule sets are also driven with.
    timer.Update(0.25, true);
    std::vector<Engine::SpriteTriangle> triangles;
    for (const std::wstring& meshName : namesOf(root, L"ANIMATED_MESH"))
    {
        const std::shared_ptr<AnimatedMesh> mesh = manager.CloneAnimatedMesh(meshName);
        // The names come from the document, not from the manager, so a name may have no mesh
        // behind it.
        if (!mesh)
            continue;
        for (const auto& [name, animation] : mesh->GetAnimations())
            mesh->AddInstance(name);
        // Every rule set is tried on every mesh: two meshes and three rule sets that all clone
        // make six pairings and 24 rule updates. The mesh is not cloned again in between, so each
        // rule set starts from the state the one before left.
        for (const std::wstring& rulesName : namesOf(root, L"ANIMATED_ANIMATION"))
        {
            const std::shared_ptr<AnimatedAnimations> rules = manager.CloneAnimatedAnimations(rulesName);
            if (!rules)
                continue;
            rules->SetMesh(mesh);
            for (int step = 0; step < 4; ++step)
                rules->Update(*mesh, 0.25f);
            // The rule set lets go of the mesh before its own clone is dropped at the end of this
            // pass.
            rules->SetMesh(nullptr);
        }
        for (int step = 0; step < 4; ++step)
            mesh->OnUpdate(timer);
        mesh->ComputePose(Transform(), true, true);
        // The list is shared by all meshes to reuse its memory, and emptied so that each mesh
        // starts with none of the previous one's triangles.
        triangles.clear();
        mesh->BuildTriangles(triangles, Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    }
    return 0;
}
