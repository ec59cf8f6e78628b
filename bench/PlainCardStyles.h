#pragma once

// A style manager with one style and a card set without pictures: what the card benchmarks that
// read piles and games, but draw nothing, put them on.
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <filesystem>

#include <memory>

namespace Bench
{
    // The data folder, once per process: the benchmark runs in its build folder, to which the data
    // folder's path is relative.
    inline void MountCardData()
    {
        static const bool mounted = [] {
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            const std::string data = std::filesystem::absolute(MAHJONGG_DATA_DIR).string();
            Engine::FileSystems::Add(Engine::FileSystems::Create(Engine::FileSystemParams(
                Engine::FileSystemType::NATIVE, 1, std::wstring(data.begin(), data.end()), true)));
            return true;
        }();
        (void)mounted;
    }

    inline std::shared_ptr<Solitaire::StyleManager> PlainCardStyles()
    {
        auto styles = std::make_shared<Solitaire::StyleManager>();
        auto style = std::make_shared<Solitaire::Style>(std::wstring(L"BENCH"));
        styles->AddStyle(style);
        styles->SetActualStyle(style);
        auto set = std::make_shared<Solitaire::Kartenset>(Engine::XML::Node(L"KARTENSET"));
        styles->AddKartenset(set);
        styles->SetActualKartenset(set);
        return styles;
    }
}
