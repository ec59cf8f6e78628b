// Loading the game's menu files with the menu manager, beside reading the same files with the XML
// reader and loading the GUI files they name into the GUI system directly. The start screen and
// the window prefabs the menus' windows use are loaded once beforehand, as the game has them.
#include "TimeAgainst.h"

#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/menues/MenuManager.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    const wchar_t* const kMenuFiles = L"menu*.mnu";

    struct Content
    {
        Content()
        {
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            const std::string root = MAHJONGG_DATA_DIR;
            Engine::FileSystems::Add(Engine::FileSystems::Create(Engine::FileSystemParams(
                Engine::FileSystemType::NATIVE, 0, std::wstring(root.begin(), root.end()), true)));
            for (const wchar_t* file : {L"GUI\\prefabs.gui", L"GUI\\start.gui"})
            {
                Engine::XML::Node document;
                if (document.Load(std::wstring(file)))
                    system.Load(document);
            }
            kept = system.GetTopLevelWindows();
        }

        // The windows a load brought along go again, so that every round loads into the same system.
        void DropLoadedWindows()
        {
            for (const std::shared_ptr<Engine::GUIWindow>& window : system.GetTopLevelWindows())
                if (std::find(kept.begin(), kept.end(), window) == kept.end())
                    system.RemoveTopLevelWindow(window);
        }

        Engine::GUISystem system;
        std::vector<std::shared_ptr<Engine::GUIWindow>> kept;
    };

    void MenuLoadAgainstXMLAndGUI(benchmark::State& state)
    {
        Content content;
        const std::vector<Engine::FileEntry> files =
            Engine::FileSystems::FindFiles(kMenuFiles, Engine::FileSearchFlags::DEFAULT);
        if (files.empty())
        {
            state.SkipWithError("no menu file found");
            return;
        }
        size_t menus = 0;
        Bench::TimeAgainst(
            state, "load_per_xml_and_gui", int64_t(files.size()),
            [&] {
                auto manager = std::make_shared<Menues::MenuManager>(&content.system);
                manager->LoadFromFiles(kMenuFiles, Engine::FileSearchFlags::DEFAULT);
                menus = manager->GetAll().size();
                content.DropLoadedWindows();
            },
            [&] {
                for (const Engine::FileEntry& entry :
                     Engine::FileSystems::FindFiles(kMenuFiles, Engine::FileSearchFlags::DEFAULT))
                {
                    Engine::XML::Node menuFile;
                    if (!menuFile.Load(entry))
                        continue;
                    for (const Engine::XML::Node* child : std::as_const(menuFile).GetChildren(L"GUI_FILE", false))
                    {
                        std::wstring name;
                        Engine::XML::Node gui;
                        if (child->GetAttributeValue(name, L"FILE_NAME") && gui.Load(name))
                            content.system.Load(gui);
                    }
                }
                content.DropLoadedWindows();
            });
        state.counters["menus"] = double(menus);
    }
    BENCHMARK(MenuLoadAgainstXMLAndGUI)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
