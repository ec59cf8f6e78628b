#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/postprocess/PostProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUISystem;
    class PostProcessBetweenGuiDraw;
    class PostProcessOnGuiDraw;

    // Owns post-processing: the post-processes by name, the shared inputs and outputs, the list
    // that runs every frame and the GUI-draw hooks, all read from one definitions file.
    class PostprocessManager : public BaseManagerSharedPtr<PostProcess>, public PostProcessInputOutputHolder
    {
    public:
        // Takes the post-process renderer of the engine's renderer; gui may be empty.
        explicit PostprocessManager(std::weak_ptr<GUISystem> gui);
        ~PostprocessManager() override;

        // The root of a definitions file; nothing is read while the post-process renderer is not ready.
        void Load(const XML::Node& node);
        // Puts a registered post-process on the active list once.
        void Activate(const std::wstring& name);
        // Runs the active list with the renderer's original targets.
        void Process(const PostProcessParams& params);
        // Whether an input of the active list (at the given quality) that follows the clock, the
        // display or a program has another value than when this was last asked.
        bool InputsChanged(uint32_t quality = 0xFFFFFFFF);
        // Whether every post-process of the active list that runs at the quality works per pixel
        // (true for an empty list).
        bool WorksPerPixel(uint32_t quality = 0xFFFFFFFF) const;

        std::shared_ptr<PostProcessInput> GetInput(const std::wstring& name) override;
        std::shared_ptr<PostProcessOutput> GetOutput(const std::wstring& name) override;

        // A context with the manager's renderer and shared maps.
        PostProcessContext MakeContext(const PostProcessParams& params,
                                       std::shared_ptr<RenderTarget> originalBackBuffer,
                                       std::shared_ptr<RenderTarget> originalDepthStencil) const;
        // Runs the named post-processes, found in the registry, in the given order.
        void ProcessNamed(const std::vector<std::wstring>& names, PostProcessContext& context);

        const std::vector<std::shared_ptr<PostProcess>>& GetActive() const { return active; }
        IPostProcessRenderer* GetPostProcessRenderer() const { return postProcessRenderer; }
        std::shared_ptr<GUISystem> GetGUISystem() const { return gui.lock(); }
        std::vector<std::shared_ptr<PostProcessOnGuiDraw>> GetOnGuiHooks() const { return onGuiHooks.GetAll(); }
        std::vector<std::shared_ptr<PostProcessBetweenGuiDraw>> GetBetweenGuiHooks() const
        {
            return betweenGuiHooks.GetAll();
        }

    private:
        // Copies the frame from the chain's target over the original back buffer.
        static void bringFrameBack(PostProcessContext& context);

        std::vector<std::shared_ptr<PostProcess>> active;
        PostProcessOutputMap sharedOutputs;
        PostProcessInputMap sharedInputs;
        IPostProcessRenderer* postProcessRenderer;
        std::weak_ptr<GUISystem> gui;
        BaseManagerSharedPtrMember<PostProcessOnGuiDraw> onGuiHooks;
        BaseManagerSharedPtrMember<PostProcessBetweenGuiDraw> betweenGuiHooks;
    };
}
