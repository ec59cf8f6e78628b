/*
 * Looks up windows and animations by name in the running engine and reads finite numbers out of
 * XML attributes. A window request runs from ReadWindow through FindWindow, which adds the
 * warning, to LookUpWindow. ReadFinite and ReadPair both go through ReadFinites, which parses into
 * a buffer of its own and copies out once the whole read has succeeded, so a caller can set a
 * default first and ignore the result. No state is kept between calls.
 */
#include "game/tutorial/TutorialRead.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/tutorial/TutorialLog.h"

#include <algorithm>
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
        // The locked pointer keeps the GUI system alive during the lookup; without a GUI system
        // the result stays empty.
        if (const std::shared_ptr<Engine::GUISystem> gui = Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock())
            gui->GetWindow(window, path);
        return window;
    }

    std::shared_ptr<Engine::GUIWindow> FindWindow(const Engine::XML::Node& element, const std::wstring& path,
                                                  const wchar_t* who)
    {
        std::shared_ptr<Engine::GUIWindow> window = LookUpWindow(path);
        // An empty path gives an empty result without a warning; a path that was given but not
        // found is logged.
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
        // The joined text is a temporary that lives until FindWindow has returned, so its pointer
        // serves the log line but must not be stored.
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
            // Reached when there is no GUI system, when it has no manager of its own, or when that
            // manager returns nothing for the name.
            return Engine::MyEngine::GetInstance()->GetAnimationManager()->CloneAnimation2D(name);
        }
        catch (const Engine::error&)
        {
            // No animations in this engine: nothing to draw with.
            return nullptr;
        }
    }

    bool ReadFinites(const Engine::XML::Node& element, const wchar_t* key, float* values, const size_t& max,
                     size_t& count, const wchar_t* who)
    {
        // Cleared before the first exit, so a false result comes with a count of 0.
        count = 0;
        std::wstring text;
        if (!element.GetAttributeValue(text, key))
            return false;
        std::wistringstream words(text);
        std::wstring word;
        float read[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        size_t found = 0;
        // The bound of four is the size of read, whatever max is passed. Words past the bound are
        // not looked at: with max 2, "1 2 x" gives 1 and 2.
        while (found < std::min(max, size_t(4)) && words >> word)
        {
            std::wistringstream number(word);
            // A number too large for a float, such as 1e99, fails the extraction itself; the
            // second test turns away infinities and NaN.
            if (!(number >> read[found]) || !std::isfinite(read[found]))
            {
                WarnNotFinite(element, key, text, who);
                // With "0.5 abc" the 0.5 is already in read when abc fails, but values has not
                // been touched yet.
                return false;
            }
            ++found;
        }
        // A blank attribute, or a max of 0, ends here.
        if (found == 0)
        {
            WarnNotFinite(element, key, text, who);
            return false;
        }
        std::copy(read, read + found, values);
        count = found;
        return true;
    }

    bool ReadFinite(const Engine::XML::Node& element, const wchar_t* key, float& value, const wchar_t* who)
    {
        size_t count = 0;
        return ReadFinites(element, key, &value, 1, count, who);
    }

    bool ReadPair(const Engine::XML::Node& element, const wchar_t* key, float (&pair)[2], const bool& repeat,
                  const wchar_t* who)
    {
        float values[2] = {0.0f, 0.0f};
        size_t count = 0;
        if (!ReadFinites(element, key, values, 2, count, who))
            return false;
        pair[0] = values[0];
        // "2" gives 2 and 2 with repeat, 2 and 0 without it; "2 5" gives 2 and 5 either way.
        pair[1] = count > 1 ? values[1] : (repeat ? values[0] : 0.0f);
        return true;
    }
}
