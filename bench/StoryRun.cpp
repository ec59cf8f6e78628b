// The story manager beside the work it stands on, both in the same run:
// - a story switch of three parts with four windows each, beside BlendToAnimGoal of the same twelve
//   requests on the same windows (aim: at most 1.3);
// - loading "story.str" with its menu file into a fresh story manager, beside reading the same two
//   files with the XML reader and loading the menu file into a fresh menu manager (aim: at most 1.3).
#include "BenchMenus.h"
#include "TimeAgainst.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "game/menues/MenuManager.h"
#include "game/misc/BaseMenuManager.h"
#include "game/misc/progress/Unlock.h"
#include "game/stories/StoryManager.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    // Three parts of four windows make twelve blend requests for one switch; both sides of the
    // comparison and the item count take their size from these two constants.
    constexpr int kParts = 3;
    constexpr int kWindowsPerPart = 4;

    // Both goals use the one shape P, which fills the parent, so a blend between them has the same
    // rectangle at either end. The text of inner goes in after WINDOW_PARAMS, which makes those
    // windows children of this one. The name is not escaped, so it must hold no XML special
    // characters.
    std::wstring Window(const std::wstring& name, const std::wstring& inner = L"")
    {
        return L"<WINDOW NAME=\"" + name +
               L"\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" R=\"1\" B=\"1\"/>"
               L"</SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"ANI_ON\" SHAPE=\"P\"/><ANIM_GOAL "
               L"NAME=\"ANI_OFF\" SHAPE=\"P\"/></ANIM_GOALS></WINDOW_PARAMS>" +
               inner + L"</WINDOW>";
    }

    // Part 1, window 2 gives "W1_2". The scene, the story's window lists and the lookup of the
    // targets all build their names here, so they cannot drift apart.
    std::wstring Name(int part, int window)
    {
        return L"W" + std::to_wstring(part) + L"_" + std::to_wstring(window);
    }

    // The member initialisers run before the constructor's body, so gui already exists when it is
    // installed and loaded. The story managers get gui as a raw pointer, so this object must
    // outlive them.
    struct Engines
    {
        Engines()
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            engine->Install(std::make_shared<Engine::LanguageManager>());
            engine->Install(std::make_shared<Engine::TextManager>());
            engine->Install(gui);
            gui->Load(Bench::ParseElement(L"<GUI>" + Window(L"STORY_FENSTER") + L"</GUI>"));
        }
        std::shared_ptr<Engine::GUISystem> gui = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<BenchSupport::BenchMenus> menus = std::make_shared<BenchSupport::BenchMenus>();
        std::shared_ptr<Misc::UnlockManager> unlocks = std::make_shared<Misc::UnlockManager>(true);
    };

    // Built on the first call and kept until the program ends. The benchmark library may call a
    // benchmark function several times, and the engine's parts are still installed just once.
    Engines& TheEngines()
    {
        static Engines engines;
        return engines;
    }

    void SwitchAgainstBlends(benchmark::State& state)
    {
        Engines& engines = TheEngines();
        Stories::StoryManager manager(engines.gui.get(), engines.menus, engines.unlocks);
        std::wstring windows;
        std::wstring parts;
        std::wstring names;
        for (int part = 0; part < kParts; ++part)
        {
            std::wstring list;
            for (int window = 0; window < kWindowsPerPart; ++window)
            {
                windows += Window(Name(part, window));
                // Each name carries its own quotes and bars and nothing stands between two
                // entries: part 0 begins "|W0_0|""|W0_1|".
                list += L"\"|" + Name(part, window) + L"|\"";
            }
            parts += L"<PART NAME=\"P" + std::to_wstring(part) + L"\"><WINDOWS>" + list +
                     L"</WINDOWS><ACTIVATE GOAL=\"ANI_ON\" DELAY=\"0.5\" DELAY_DEL_TYPE=\"DEL_ALL\"/>"
                     L"<DEACTIVATE GOAL=\"ANI_OFF\"/></PART>";
            names += L"\"|P" + std::to_wstring(part) + L"|\"";
        }
        // The scene is loaded ahead of the story, whose WINDOW and WINDOWS entries refer to these
        // windows by name.
        manager.GetGUISystem()->Load(Bench::ParseElement(L"<GUI>" + Window(L"SCENE", windows) + L"</GUI>"));
        manager.Load(Bench::ParseElement(L"<STORIES><STORY NAME=\"A\" WINDOW=\"SCENE\">" + parts +
                                         L"<SWITCH SPEED=\"2\"><PART_TO_CHANGE>" + names +
                                         L"</PART_TO_CHANGE></SWITCH></STORY></STORIES>"));
        if (!manager.StartStory(L"A"))
        {
            state.SkipWithError("the story did not start");
            return;
        }
        const std::shared_ptr<Stories::Story> story = manager.GetCurrent();
        // The windows are looked up before the timing starts, so the plain side pays for the
        // blends alone and not for twelve searches by name.
        std::vector<std::shared_ptr<Engine::GUIWindow>> targets;
        for (int part = 0; part < kParts; ++part)
            for (int window = 0; window < kWindowsPerPart; ++window)
            {
                std::shared_ptr<Engine::GUIWindow> found;
                story->GetWindow()->GetSubWindow(found, Name(part, window));
                targets.push_back(found);
            }
        // The story has a single SWITCH, hence index 0; it names all three parts.
        Bench::TimeAgainst(
            state, "switch_per_blends", kParts * kWindowsPerPart, [&] { story->SetSwitch(0); },
            [&] {
                for (const std::shared_ptr<Engine::GUIWindow>& window : targets)
                {
                    // The numbers mirror the story's XML: speed 2 from the SWITCH, and the part's
                    // delay of 0.5 divided by that speed, 0.25. Change them together, or the two
                    // sides no longer ask for the same thing. The request is built anew for each
                    // window, so that cost counts too.
                    Engine::GUIWindow::BlendToAnimGoalParams request(L"ANI_ON", 2.0f, 0.25f,
                                                                     Engine::GUIDelayDelType::DEL_ALL, false);
                    window->BlendToAnimGoal(request);
                }
            });
    }
    BENCHMARK(SwitchAgainstBlends);

    void LoadAgainstXMLAndMenus(benchmark::State& state)
    {
        Engines& engines = TheEngines();
        Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
        const std::string data = MAHJONGG_DATA_DIR;
        // The path is widened char by char without decoding, which is right for plain ASCII paths.
        Engine::FileSystems::Add(Engine::FileSystems::Create(
            Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, std::wstring(data.begin(), data.end()), true)));
        // Written by every timed load and read after the timing, so the check below sees the last
        // load.
        size_t stories = 0;
        Bench::TimeAgainst(
            state, "load_per_xml_and_menus", 1,
            [&] {
                // Making and destroying the manager falls inside the timing, as making and
                // releasing the GUI system and the menu manager does on the other side.
                Stories::StoryManager manager(engines.gui.get(), engines.menus, engines.unlocks);
                manager.LoadFromFiles(L"story.str", Engine::FileSearchFlags::DEFAULT);
                stories = manager.GetAll().size();
            },
            [&] {
                Engine::XML::Node storyFile;
                storyFile.Load(std::wstring(L"story.str"));
                benchmark::DoNotOptimize(storyFile);
                std::shared_ptr<Engine::GUISystem> gui = Engine::MyEngine::GetInstance()->CreateGUISystem().lock();
                {
                    // The inner block ends the menu manager's life before its GUI system is
                    // released, since it was given only a raw pointer to it.
                    Menues::MenuManager menus(gui.get());
                    Engine::XML::Node menuFile;
                    if (menuFile.Load(std::wstring(L"Stories\\stories.mnu")))
                        menus.Load(menuFile);
                }
                Engine::MyEngine::GetInstance()->ReleaseGUISystem(gui);
            });
        // A load that finds nothing would be quick and look like a good figure, so any count other
        // than four marks the run as failed.
        if (stories != 4)
            state.SkipWithError("the shipped stories did not load");
    }
    BENCHMARK(LoadAgainstXMLAndMenus);
}

BENCHMARK_MAIN();
