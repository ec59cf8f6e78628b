#pragma once

// What the benchmarks of the mahjong levels share: the game's folders mounted and its settings
// read with the tile sets.
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

namespace Bench
{
    // The native file system, with the roots mounted in rising priority from 0.
    inline void MountNative(std::initializer_list<std::string> roots)
    {
        Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
        int priority = 0;
        for (const std::string& root : roots)
            Engine::FileSystems::Add(Engine::FileSystems::Create(Engine::FileSystemParams(
                Engine::FileSystemType::NATIVE, priority++, std::wstring(root.begin(), root.end()), true)));
    }

    // The game's "propertys.cfg" with the tile sets of "Stones\steinsets.xml" (their pictures stay
    // unread where the folders lack them). Mixes, hints and undo cost nothing, so that no step
    // of a benchmark is refused for points.
    inline std::shared_ptr<Mahjongg::MahjonggPropertys> LoadMahjonggSettings()
    {
        auto settings = std::make_shared<Mahjongg::MahjonggPropertys>();
        Engine::XML::Node values;
        values.Load(std::wstring(L"propertys.cfg"));
        settings->Load(values);
        Engine::XML::Node sets;
        sets.Load(std::wstring(L"Stones\\steinsets.xml"));
        settings->LoadSteinSets(sets);
        settings->mixTippUndoNeedPoints = false;
        return settings;
    }

    inline double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
    {
        return std::chrono::duration<double>(to - from).count();
    }
}
