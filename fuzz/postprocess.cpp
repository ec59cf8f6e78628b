// Post-process files ("postprocess.pp") as a post-process manager reads them: shared inputs and
// outputs, post-processes with their passes, render-target descriptions and the GUI hooks. Every
// post-process that loads is then activated and the list is run, on a renderer whose render
// targets live in memory and whose post-process renderer draws nothing.
#include "FuzzSupport.h"

#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/input/Cursor.h"
#include "engine/text/FontManager.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/postprocess/PostProcess.h"
#include "engine/postprocess/PostprocessManager.h"
#include "engine/render/IPostProcessRenderer.h"
#include "engine/render/RenderTargetFakes.h"
#include "support/FakeRenderer.h"

namespace
{
    // Ready, so that the manager reads and runs; every draw succeeds and leaves nothing behind.
    class ReadyPostProcessRenderer : public Engine::IPostProcessRenderer
    {
    public:
        ReadyPostProcessRenderer() : IPostProcessRenderer(L"FUZZ") {}
        bool IsReady() override { return true; }
        std::wstring SetEffect(const std::wstring& name) override { return name; }
        bool Draw(const Engine::QUAD<float>&, const Engine::QUAD<float>&, const Engine::QUAD<float>&) override
        {
            return true;
        }
    };

    class PostProcessingRenderer : public Fakes::Renderer
    {
    public:
        PostProcessingRenderer(Engine::DisplayBaseParams* params, Engine::MyEngine* engine) : Renderer(params, engine)
        {
            InstallTextureManager();
            postProcessRenderer = std::make_shared<ReadyPostProcessRenderer>();
            renderTargetManager = Fakes::RenderTargetManager::MakeShared(this);
        }
    };

    struct PostProcessSurroundings
    {
        PostProcessSurroundings() { engine->GetDisplay()->InstallRenderer(renderer); }

        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        Engine::DisplayBaseParams params;
        std::shared_ptr<PostProcessingRenderer> renderer = std::make_shared<PostProcessingRenderer>(&params, engine);
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::InstallManagers<Engine::Cursor, Engine::LanguageManager, Engine::TextManager, Engine::FontManager,
                                 Engine::Display, Engine::AnimationManager, Engine::AnimatedMesh2D::AnimatedMeshManager,
                                 Engine::GUISystem>();
    static PostProcessSurroundings surroundings;
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    Engine::PostprocessManager manager{std::weak_ptr<Engine::GUISystem>()};
    manager.Load(root);
    for (const std::shared_ptr<Engine::PostProcess>& postProcess : manager.GetAll())
        manager.Activate(postProcess->GetName());
    Engine::PostProcessParams params;
    manager.Process(params);
    return 0;
}
