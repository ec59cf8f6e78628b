#include "game/tutorial/TutorialRead.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/tutorial/TutorialLog.h"

#include <cmath>
#include <sstream>

namespace Tutorial
{
    namespace
    {
        void WarnNotFinite(const Engine::XML::Node& element, const wchar_t* key, const std::wstring& text,
                           const wchar_t* who)
        {
            TutorialLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1, who, L" ", key, L" \"", text,
                                L"\" is no finite number and is ignored", Engine::XML::Location(element));
        }
    }

    std::shared_ptr<Engine::GUIWindow> LookUpWindow(const std::wstring& path)
    {
        std::shared_ptr<Engine::GUIWindow> window;
        if (path.empty())
            return window;
        if (const std::shared_ptr<Engine::GUISystem> gui = Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock())
            gui->GetWindow(window, path);
        return window;
    }

    std::shared_ptr<Engine::GUIWindow> FindWindow(const Engine::XML::Node& element, const std::wstring& path,
                                                  const wchar_t* who)
    {
        std::shared_ptr<Engine::GUIWindow> window = LookUpWindow(path);
        if (!window && !path.empty())
            TutorialLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1, who, L" \"", path,
                                L"\" names no window", Engine::XML::Location(element));
        return window;
    }

    std::shared_ptr<Engine::GUIWindow> ReadWindow(const Engine::XML::Node& element, const wchar_t* key,
                                                  const wchar_t* who)
    {
        std::wstring path;
        if (!element.GetAttributeValue(path, key))
            return nullptr;
        return FindWindow(element, path, (std::wstring(who) + L" " + key).c_str());
    }

    std::shared_ptr<Engine::Animation2D> CloneAnimation(const std::wstring& name)
    {
        try
        {
            // A GUI with an animation manager of its own keeps the tutorial's pictures there.
            if (const std::shared_ptr<Engine::GUISystem> gui =
                    Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock())
                if (Engine::AnimationManager* own = gui->GetAnimationManager())
                    if (std::shared_ptr<Engine::Animation2D> found = own->CloneAnimation2D(name))
                        return found;
            return Engine::MyEngine::GetInstance()->GetAnimationManager()->CloneAnimation2D(name);
        }
        catch (const Engine::error&)
        {
            // No animations in this engine: nothing to draw with.
            return nullptr;
        }
    }

    bool ReadFinite(const Engine::XML::Node& element, const wchar_t* key, float& value, const wchar_t* who)
    {
        std::wstring text;
        if (!element.GetAttributeValue(text, key))
            return false;
        std::wistringstream values(text);
        float read = 0.0f;
        if (!(values >> read) || !std::isfinite(read))
        {
            WarnNotFinite(element, key, text, who);
            return false;
        }
        value = read;
        return true;
    }

    bool ReadPair(const Engine::XML::Node& element, const wchar_t* key, float (&pair)[2], const bool& repeat,
                  const wchar_t* who)
    {
        std::wstring text;
        if (!element.GetAttributeValue(text, key))
            return false;
        std::wistringstream values(text);
        float first = 0.0f;
        if (!(values >> first) || !std::isfinite(first))
        {
            WarnNotFinite(element, key, text, who);
            return false;
        }
        float second = repeat ? first : 0.0f;
        std::wstring rest;
        if (values >> rest)
        {
            std::wistringstream again(rest);
            if (!(again >> second) || !std::isfinite(second))
            {
                WarnNotFinite(element, key, text, who);
                return false;
            }
        }
        pair[0] = first;
        pair[1] = second;
        return true;
    }
}
