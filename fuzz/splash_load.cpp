// Splash files ("splash.spl") with the GUI files they name: the input is cut at its first zero byte
// into "splash.spl" and "splash.gui" of a mounted folder. The splash is built over an in-memory
// renderer (from the tests) and its bars are stepped through ten loading steps, each drawn.
#include "FuzzSupport.h"

#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUIProgressbar.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/input/Cursor.h"
#include "engine/render/display/Display.h"
#include "engine/text/FontManager.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "game/misc/SplashScreen.h"

#include "support/FakeRenderer.h"

#include <memory>
#include <string_view>

// The result is 0 on both ways out; a broken rule shows only through Check. A splash file that
// does not load ends the run before a splash is built.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::InstallManagers<Engine::Cursor, Engine::LanguageManager, Engine::TextManager, Engine::FontManager,
                                 Engine::Display, Engine::AnimationManager, Engine::AnimatedMesh2D::AnimatedMeshManager,
                                 Engine::GUISystem>();
    // The initialiser runs in the first call only, so later inputs share one renderer. The
    // renderer is built from the address of params, which is why both are static and outlast the
    // call. The display has to be installed first, as the renderer goes into it.
    static const bool rendering = [] {
        static Engine::DisplayBaseParams params;
        static const auto renderer = std::make_shared<Fakes::Renderer>(&params, Engine::MyEngine::GetInstance());
        return Engine::MyEngine::GetInstance()->GetDisplay()->InstallRenderer(renderer);
    }();
    (void)rendering;
    const FuzzSupport::GlobalSettingsGuard settings;
    const FuzzSupport::ScratchFolder& folder = FuzzSupport::ScratchFolder::Get();
    const std::string_view bytes = FuzzSupport::Bytes(data, size);
    const size_t cut = bytes.find('\0');
    // Both files are written on each run, so nothing of the previous input is left in them. For
    // the bytes "ab", zero, "cd" the cut is 2: the splash gets "ab" and the GUI file "cd".
    folder.Write("splash.spl", bytes.substr(0, cut));
    // Without a zero byte the splash file takes the whole input and the GUI file is empty. That
    // case needs its own branch, because npos + 1 wraps to 0 and would hand the whole input over a
    // second time.
    folder.Write("splash.gui", cut == std::string_view::npos ? std::string_view() : bytes.substr(cut + 1));

    Engine::XML::Node file;
    if (!file.Load(std::wstring(L"splash.spl")))
        return 0;
    Misc::SplashScreen splash(file, true);
    const std::shared_ptr<Engine::GUISystem> gui = splash.GetGUI().lock();
    // Both ends count, so there are eleven passes, with progress going from 0.0 to 1.0.
    for (int step = 0; step <= 10; ++step)
    {
        const float progress = static_cast<float>(step) / 10.0f;
        splash.Step(progress, true);
        for (const Misc::SplashScreen::ProgressBar& bar : splash.GetProgressBars())
        {
            const float shown = Misc::SplashScreen::BarFraction(bar, progress);
            FuzzSupport::Check(shown >= 0.0f && shown <= 1.0f, "a bar shows a fraction from 0 to 1");
            // Without a GUI system, or a progress bar window of that name, only the computed
            // fraction is checked.
            if (const auto window = gui ? gui->GetWindow<Engine::GUIProgressbar>(bar.BarWindow) : nullptr)
                FuzzSupport::Check(window->GetShownFraction() >= 0.0f && window->GetShownFraction() <= 1.0f,
                                   "a bar window shows a fraction from 0 to 1");
        }
    }
    return 0;
}
