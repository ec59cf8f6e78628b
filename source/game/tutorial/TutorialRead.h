#pragma once

#include "engine/engine/xml/XMLNode.h"

#include <memory>
#include <string>

namespace Engine
{
    class Animation2D;
    class GUIWindow;
}

// What the tutorial's readers share: windows and animations by name, and numbers that keep
// their defaults when they are no finite numbers.
namespace Tutorial
{
    // A window by name or "|"-separated path in the engine's GUI system; empty, with one WARN
    // line naming who asked, the file and the line, when none has it.
    std::shared_ptr<Engine::GUIWindow> FindWindow(const Engine::XML::Node& element, const std::wstring& path,
                                                  const wchar_t* who);
    // The same without the log line, for names whose windows may come with a later screen.
    std::shared_ptr<Engine::GUIWindow> LookUpWindow(const std::wstring& path);
    // The same for the window named by an attribute; empty without the attribute.
    std::shared_ptr<Engine::GUIWindow> ReadWindow(const Engine::XML::Node& element, const wchar_t* key,
                                                  const wchar_t* who);
    // A copy of the animation of that name from the GUI's animations, else the engine's; empty
    // when there is none.
    std::shared_ptr<Engine::Animation2D> CloneAnimation(const std::wstring& name);
    // Up to max (at most four) blank-separated numbers into values, count of them read; a value
    // that is no finite number, or none at all, leaves values alone with one WARN line.
    bool ReadFinites(const Engine::XML::Node& element, const wchar_t* key, float* values, const size_t& max,
                     size_t& count, const wchar_t* who);
    // One number; a value that is no finite number leaves it alone with one WARN line.
    bool ReadFinite(const Engine::XML::Node& element, const wchar_t* key, float& value, const wchar_t* who);
    // One or two numbers; a single one is used for both (repeat) or for the first, the second
    // becoming 0. Values that are no finite numbers leave the pair alone with one WARN line.
    bool ReadPair(const Engine::XML::Node& element, const wchar_t* key, float (&pair)[2], const bool& repeat,
                  const wchar_t* who);
}
