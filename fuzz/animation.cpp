// Animation files ("*.anim") as an animation manager reads them: their TEXTURES sections (texture
// descriptions whose files are two small sheets in a mounted folder, "Animations/cells.png" and
// "Animations/strip.png", or the input itself as "input.anim"), texture files, and every
// ANIMATION_2D with its frames, sheets and play orders. Each animation is then played for a few
// steps and its draws are made, on a renderer that keeps its textures in memory.
#include "FuzzSupport.h"

#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/ImageCodec.h"
#include "engine/render/sprite/SpriteDraw.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/Transform2D.h"
#include "support/FakeRenderer.h"

#include <vector>

namespace
{
    std::string sheet(int32_t width, int32_t height)
    {
        auto pixels = std::make_shared<Engine::FileBuffer>(static_cast<unsigned>(width * height * 4));
        for (unsigned i = 0; i < pixels->GetSize(); ++i)
            pixels->GetData()[i] = static_cast<uint8_t>(i * 7);
        const int32_t size[2] = {width, height};
        const Engine::EncodedImage image = Engine::EncodeImage(pixels, size, Engine::ImageFileFormat::PNG, false);
        return std::string(reinterpret_cast<const char*>(image.file->GetData()), image.file->GetSize());
    }

    struct AnimationSurroundings
    {
        AnimationSurroundings()
        {
            renderer->InstallTextureManager();
            engine->GetDisplay()->InstallRenderer(renderer);
            // Sheets that fit the largest texture of a small device, as the image target's do.
            Engine::SetLargestImageSize(2048, 2048);
            FuzzSupport::ScratchFolder::Get().Write("Animations/cells.png", sheet(100, 90));
            FuzzSupport::ScratchFolder::Get().Write("Animations/strip.png", sheet(128, 32));
        }

        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        Engine::DisplayBaseParams params;
        std::shared_ptr<Fakes::Renderer> renderer = std::make_shared<Fakes::Renderer>(&params, engine);
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::InstallManagers<Engine::Display, Engine::AnimationManager,
                                 Engine::AnimatedMesh2D::AnimatedMeshManager>();
    FuzzSupport::ScratchFolder::Get();
    static AnimationSurroundings surroundings;
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    FuzzSupport::ScratchFolder::Get().Write("input.anim", FuzzSupport::Bytes(data, size));

    Engine::AnimationManager manager;
    manager.Load(root);
    Engine::Timer timer(L"fuzz", false);
    timer.Update(0.05, true);
    for (const Engine::XML::Node* element : root.GetChildren(L"ANIMATION_2D", false))
    {
        std::wstring name;
        element->GetAttributeValue(name, L"NAME");
        const std::shared_ptr<Engine::Animation2D> animation = manager.CloneAnimation2D(name);
        if (!animation)
            continue;
        FuzzSupport::Check(animation->frames.size() <= Engine::Animation2D::kMaxFrames,
                           "an animation has at most the most frames");
        FuzzSupport::Check(animation->order.size() <= Engine::Animation2D::kMaxOrderLength,
                           "a play order has at most the most steps");
        for (const uint32_t frame : animation->order)
            FuzzSupport::Check(frame < animation->frames.size() || animation->frames.empty(),
                               "the play order names frames");
        animation->Pause(false);
        std::vector<Engine::SpriteDraw> draws;
        for (int step = 0; step < 4; ++step)
        {
            animation->onUpdateTimer(timer);
            draws.clear();
            animation->GetDrawParts(draws, Engine::Transform2D(), Engine::SpriteDrawParams(),
                                    Engine::Animation2D::kCurrentStep);
        }
    }
    return 0;
}
