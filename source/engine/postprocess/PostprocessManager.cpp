/*
 * Holds the shared inputs and outputs, the post-processes and the list of active ones, and runs
 * that list over a frame. Load fills them in an order where each step can refer to the earlier
 * ones; Process then passes a single context from one post-process to the next, which carries the
 * frame from target to target. The manager is also the holder where PREFAB lookups for shared
 * definitions are answered.
 */
#include "engine/postprocess/PostprocessManager.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/postprocess/PostProcessGuiHooks.h"
#include "engine/render/IPostProcessRenderer.h"
#include "engine/render/IRenderer.h"
#include "engine/render/ProfilerEventScope.h"
#include "engine/render/target/RenderTarget.h"

#include <algorithm>

namespace Engine
{
    // Takes the post-process renderer from the engine's renderer, so the engine and its renderer
    // must exist before the manager does.
    PostprocessManager::PostprocessManager(std::weak_ptr<GUISystem> gui)
        : postProcessRenderer(MyEngine::GetInstance()->GetRenderer()->GetPostProcessRenderer()), gui(std::move(gui))
    {
    }

    PostprocessManager::~PostprocessManager()
    {
        // The hooks reach back into the manager while they let go of their windows.
        onGuiHooks.Clear();
        betweenGuiHooks.Clear();
    }

    void PostprocessManager::Load(const XML::Node& node)
    {
        // Without a ready renderer nothing is loaded at all, which leaves the active list empty.
        if (!postProcessRenderer->IsReady())
            return;
        // Shared outputs and inputs come before the post-processes, which get this manager as
        // holder and may name them as PREFAB.
        LoadOutputs(node.GetChild(L"OUTPUTS", 0, false), sharedOutputs, this);
        LoadInputs(node.GetChild(L"INPUTS", 0, false), sharedInputs, this);
        for (const XML::Node* child : node.GetChildren(L"POSTPROCESS", false))
        {
            auto postProcess = std::make_shared<PostProcess>();
            postProcess->Load(*child, this);
            // A second definition of a name is refused; the first stays.
            Add(postProcess);
        }
        // Has to follow the post-processes, as Activate silently ignores a name it can't find.
        if (const XML::Node* activeNode = node.GetChild(L"ACTIVE", 0, false))
        {
            std::vector<std::wstring> names;
            activeNode->GetPropertyValues(names);
            for (const std::wstring& name : names)
                Activate(name);
        }
        for (const XML::Node* child : node.GetChildren(L"PROCESS_ON_GUI", false))
            onGuiHooks.Add(std::make_shared<PostProcessOnGuiDraw>(this, *child));
        for (const XML::Node* child : node.GetChildren(L"PROCESS_BETWEEN_GUI", false))
            betweenGuiHooks.Add(std::make_shared<PostProcessBetweenGuiDraw>(this, *child));
    }

    void PostprocessManager::Activate(const std::wstring& name)
    {
        // Unknown names and post-processes already in the list are ignored, so activating one
        // twice doesn't run it twice.
        const std::shared_ptr<PostProcess> postProcess = Get(name);
        if (!postProcess || std::find(active.begin(), active.end(), postProcess) != active.end())
            return;
        // The newcomer goes last until the next activation sorts the list again.
        SortByPriority(active);
        active.push_back(postProcess);
    }

    PostProcessContext PostprocessManager::MakeContext(const PostProcessParams& params,
                                                       std::shared_ptr<RenderTarget> originalBackBuffer,
                                                       std::shared_ptr<RenderTarget> originalDepthStencil) const
    {
        return PostProcessContext(params, postProcessRenderer, sharedOutputs, sharedInputs,
                                  std::move(originalBackBuffer), std::move(originalDepthStencil));
    }

    void PostprocessManager::Process(const PostProcessParams& params)
    {
        if (!postProcessRenderer->IsReady() || active.empty())
            return;
        IRenderer* const renderer = MyEngine::GetInstance()->GetRenderer();
        PostProcessContext context =
            MakeContext(params, renderer->GetOriginalRenderTarget(), renderer->GetOriginalDepthStencil());
        // Those that don't run at this quality are left out beforehand, so that the loop's look at
        // the next entry finds one that really runs. The plain pointers stay valid because the
        // active list owns the objects.
        std::vector<PostProcess*> running;
        for (const auto& postProcess : active)
            if (postProcess->RunsAt(context.quality))
                running.push_back(postProcess.get());
        // The frame goes from one post-process's target to the next one's; only the last result
        // goes over the original back buffer, taking its place where it can instead of a copy.
        context.mayExchange = !params.keepFrame;
        for (size_t i = 0; i < running.size(); ++i)
        {
            PostProcess& current = *running[i];
            // A post-process that works on the frame in place expects it in the original back
            // buffer, so a frame still held by another target is copied back first.
            if (context.frame && current.UsesFrameInPlace(context))
                bringFrameBack(context);
            const PostProcess* next = i + 1 < running.size() ? running[i + 1] : nullptr;
            // With A, B and C running, none with children and only C working in place: A may hand
            // its result on to B, but B may not, since C wants the frame in the back buffer. The
            // last one has no successor and never hands on.
            context.handFrameOn = next && current.children.empty() && !next->UsesFrameInPlace(context);
            current.Process(context);
        }
        // Covers a frame that is still in a post-process's target after the loop, so the run ends
        // with it in the original back buffer.
        if (context.frame)
            bringFrameBack(context);
    }

    bool PostprocessManager::InputsChanged(uint32_t quality)
    {
        if (!postProcessRenderer->IsReady())
            return false;
        // No targets are needed, as inputs are only refreshed here and nothing is drawn.
        const PostProcessContext context = MakeContext(PostProcessParams{{}, quality}, nullptr, nullptr);
        bool changed = false;
        for (const auto& postProcess : active)
            if (postProcess->RunsAt(quality))
                changed = postProcess->RefreshInputs(context) || changed;
        return changed;
    }

    // One running post-process that doesn't work per pixel is enough for false. With none running
    // at this quality the answer is true.
    bool PostprocessManager::WorksPerPixel(uint32_t quality) const
    {
        for (const auto& postProcess : active)
            if (postProcess->RunsAt(quality) && !postProcess->WorksPerPixel())
                return false;
        return true;
    }

    // Requires context.frame to be set, as it is dereferenced. The reset makes later
    // ORG_BACKBUFFER inputs read the original back buffer again.
    void PostprocessManager::bringFrameBack(PostProcessContext& context)
    {
        const ProfilerEventScope step(L"COPY_TO_BACKBUFFER");
        if (context.originalBackBuffer)
            context.originalBackBuffer->CopyFrom(*context.frame);
        context.frame.reset();
    }

    // Runs the post-processes in the order of the names, whether active or not and without asking
    // RunsAt. Unknown names are skipped, a repeated one runs again, and bringing back a handed-on
    // frame is left to the caller.
    void PostprocessManager::ProcessNamed(const std::vector<std::wstring>& names, PostProcessContext& context)
    {
        for (const std::wstring& name : names)
            if (const std::shared_ptr<PostProcess> postProcess = Get(name))
                postProcess->Process(context);
    }

    // Looks in the shared map only; null tells the loading input that there is no such prefab.
    std::shared_ptr<PostProcessInput> PostprocessManager::GetInput(const std::wstring& name)
    {
        const auto found = sharedInputs.find(name);
        return found == sharedInputs.end() ? nullptr : found->second;
    }

    std::shared_ptr<PostProcessOutput> PostprocessManager::GetOutput(const std::wstring& name)
    {
        const auto found = sharedOutputs.find(name);
        return found == sharedOutputs.end() ? nullptr : found->second;
    }
}
