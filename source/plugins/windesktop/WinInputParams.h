#pragma once

#include "engine/input/IInput.h"

#include <string>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Input
{
    // The settings the Windows key and mouse inputs share: whether each window message becomes
    // events at once, inside the window's message handling (the default), or waits for the next
    // input step. Kept under INPUT as the element named like the object, key SIGNAL_ON_MSG (0 or 1).
    class WinInputParams : public Engine::IInputParams
    {
    public:
        explicit WinInputParams(const std::wstring& name) : IInputParams(name) {}

        void Load(const Engine::XML::Node& node) override;
        void Save(Engine::XML::Node& node) const override;

        bool signalOnMessage = true;
    };

    class WinKeyInputParams : public WinInputParams
    {
    public:
        WinKeyInputParams() : WinInputParams(L"WinKeyInputParams") {}
    };

    class WinMouseInputParams : public WinInputParams
    {
    public:
        WinMouseInputParams() : WinInputParams(L"WinMouseInputParams") {}
    };
}
