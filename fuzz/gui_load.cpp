// GUI files ("GUI\*.gui"): settings, texture, animation and mesh files, included GUI files, the
// two prefab sections and the windows, read by a GUI system of the headless engine. The input is
// cut at its first two zero bytes into "input.gui" and the files "a.gui" and "b.gui" of a mounted
// folder, which any of them may include, themselves included. Every window is then sent every
// goal it knows, the system runs a few steps and the windows are searched.
#include "FuzzSupport.h"

#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/io/File.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/gui/window/SearchWindowParams.h"
#include "engine/input/Cursor.h"
#include "engine/render/display/Display.h"
#include "engine/text/FontManager.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include <functional>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::InstallManagers<Engine::Cursor, Engine::LanguageManager, Engine::TextManager, Engine::FontManager,
                                 Engine::Display, Engine::AnimationManager, Engine::AnimatedMesh2D::AnimatedMeshManager,
                                 Engine::GUISystem>();
    FuzzSupport::GlobalSettingsGuard settings;
    const FuzzSupport::ScratchFolder& folder = FuzzSupport::ScratchFolder::Get();
    std::string_view rest = FuzzSupport::Bytes(data, size);
    const char* const names[3] = {"input.gui", "a.gui", "b.gui"};
    for (int i = 0; i < 3; ++i)
    {
        const size_t end = i < 2 ? rest.find('\0') : std::string_view::npos;
        folder.Write(names[i], rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }

    using namespace Engine;
    XML::Node root;
    if (!root.Load(std::wstring(L"input.gui")))
        return 0;
    {
        GUISystem system;
        // Managers the file does not have the system create live here; the system holds them weakly.
        const auto meshes = std::make_shared<AnimatedMesh2D::AnimatedMeshManager>();
        const auto animations = std::make_shared<AnimationManager>();
        system.SetAnimatedMeshManager(meshes);
        system.SetAnimationManager(animations);
        system.Load(root);

        std::vector<std::shared_ptr<GUIWindow>> windows;
        const std::function<void(const std::shared_ptr<GUIWindow>&)> collect =
            [&](const std::shared_ptr<GUIWindow>& window) {
                windows.push_back(window);
                for (const std::shared_ptr<GUIWindow>& child : window->GetSubWindows())
                    collect(child);
            };
        for (const std::shared_ptr<GUIWindow>& window : system.GetTopLevelWindows())
            collect(window);
        // A bounded share of them, so that a large tree is read, not blended for long.
        if (windows.size() > 64)
            windows.resize(64);
        for (const std::shared_ptr<GUIWindow>& window : windows)
        {
            std::vector<std::wstring> goals;
            for (const auto& [name, goal] : window->GetAnimGoals())
                goals.push_back(name);
            float delay = 0.0f;
            for (const std::wstring& goal : goals)
            {
                GUIWindow::BlendToAnimGoalParams request(goal, 1.0f, delay, GUIDelayDelType::NONE, false);
                window->BlendToAnimGoal(request);
                delay += 0.05f;
            }
        }
        TimeMeasure time{0.0, 0.0};
        for (const double step : {0.0, 0.1, 0.25, 1.0, 5.0})
        {
            time.delta = step;
            system.Update(time);
        }
        std::vector<std::shared_ptr<GUIWindow>> found;
        system.FindWindows(
            found, SearchWindowParams(root.FindChild(L"SEARCH_PARAM") ? *root.FindChild(L"SEARCH_PARAM") : root));
        std::shared_ptr<GUIWindow> window;
        system.GetWindow(window, L"A|B");
    }
    return 0;
}
