/*
 * Creates windows from XML and finds them again by name, path or search criteria. CreateWindow
 * picks the class from TYPE, then lets the new window load itself; it does not add it to the
 * top-level list, which is left to the caller. Both searches split a path at its bars and go down
 * one part at a time, starting from the top-level windows under a shared lock. GetWindow stops at
 * one window, while FindWindows collects all matches.
 */
#include "engine/gui/system/GUISystem.h"

#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUICheckBoxButton.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/controls/GUIPanel.h"
#include "engine/gui/controls/GUIProgressbar.h"
#include "engine/gui/controls/GUISlider.h"
#include "engine/gui/controls/GUIToolTip.h"
#include "engine/gui/window/GUIWindow.h"

// The window factory, and finding windows by name, path and criteria.
namespace Engine
{
    namespace
    {
        // The control class a TYPE names; empty for a plain window.
        std::shared_ptr<GUIWindow> makeControl(const std::wstring& type, GUISystem* system)
        {
            if (type == L"CHECKBOX")
                return std::make_shared<GUICheckBoxButton>(system);
            if (type == L"PROGRESSBAR")
                return std::make_shared<GUIProgressbar>(system);
            if (type == L"SLIDER")
                return std::make_shared<GUISlider>(system);
            if (type == L"PANEL")
                return std::make_shared<GUIPanel>(system);
            if (type == L"CHOOSEPANEL")
                return std::make_shared<GUIChoosePanel>(system);
            if (type == L"TOOLTIP")
                return std::make_shared<GUIToolTip>(system);
            return nullptr;
        }

        // Returns at least one part, even for an empty path, so callers may use front() unchecked.
        // "A|BC" gives "A" from positions 0 to 1, then start is 2 and the rest "BC" is the last
        // part. Empty parts are kept: "A||B" gives three.
        std::vector<std::wstring> splitPath(const std::wstring& path)
        {
            std::vector<std::wstring> parts;
            size_t start = 0;
            for (;;)
            {
                const size_t bar = path.find(L'|', start);
                parts.push_back(path.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
                if (bar == std::wstring::npos)
                    return parts;
                start = bar + 1;
            }
        }
    }

    std::shared_ptr<GUIWindow> GUISystem::CreateWindow(const XML::Node& node, GUISystem* system, GUIWindow* owner)
    {
        // Without a system there is no limit to ask for. A null result means the limit was
        // reached, so callers have to test it.
        if (system && !system->ReserveWindows(1, node))
            return nullptr;
        std::wstring type;
        node.GetAttributeValue(type, L"TYPE");
        // A TYPE that names no kind (the exact upper-case words) makes a plain window.
        std::shared_ptr<GUIWindow> window = makeControl(type, system);
        if (!window)
            window = std::make_shared<GUIWindow>(system);
        // The window gets its shared pointer before Load, so code that runs during loading can
        // already use it.
        window->SetSharedPtr(window);
        window->Load(node, false, owner);
        return window;
    }

    std::shared_ptr<GUIWindow>& GUISystem::GetWindow(std::shared_ptr<GUIWindow>& out, const std::wstring& path)
    {
        out.reset();
        const std::vector<std::wstring> parts = splitPath(path);
        {
            // The lock covers only the first part, which walks the live top-level list. A window's
            // own name is tested before its sub-windows, and the first hit ends the walk.
            ReadWriteLock::SharedScope hold(windowListLock);
            for (const std::shared_ptr<GUIWindow>& window : topLevelWindows)
            {
                if (window->GetName() == parts.front())
                    out = window;
                else
                    window->GetSubWindow(out, parts.front());
                if (out)
                    break;
            }
        }
        for (size_t part = 1; part < parts.size() && out; ++part)
        {
            // out is overwritten by the call, so this copy keeps the window alive while its own
            // method runs.
            const std::shared_ptr<GUIWindow> above = out;
            above->GetSubWindow(out, parts[part]);
        }
        return out;
    }

    uint32_t GUISystem::FindWindows(std::vector<std::shared_ptr<GUIWindow>>& out, const SearchWindowParams& params)
    {
        ReadWriteLock::SharedScope hold(windowListLock);
        const auto searchEverywhere = [this](std::vector<std::shared_ptr<GUIWindow>>& found,
                                             const SearchWindowParams& search) {
            uint32_t count = 0;
            for (const std::shared_ptr<GUIWindow>& window : topLevelWindows)
            {
                if (window->MatchesSearchParams(search))
                {
                    found.push_back(window);
                    ++count;
                }
                count += window->FindSubWindows(found, search);
            }
            return count;
        };
        // Only name mode 1 treats the bar as a separator; in other modes the name is passed on
        // whole.
        if (params.nameMode != 1 || params.name.find(L'|') == std::wstring::npos)
            return searchEverywhere(out, params);

        const std::vector<std::wstring> parts = splitPath(params.name);
        // The other criteria stay in the copy, so the windows of each step have to meet them, not
        // just the last.
        SearchWindowParams search = params;
        search.name = parts.front();
        // Matches are gathered apart from out, which may already hold windows of the caller. For
        // "Main|Ok", current first holds the windows matching "Main", then those matching "Ok"
        // found below them. If a step finds nothing, out is unchanged and 0 is returned.
        std::vector<std::shared_ptr<GUIWindow>> current;
        searchEverywhere(current, search);
        for (size_t part = 1; part < parts.size() && !current.empty(); ++part)
        {
            search.name = parts[part];
            std::vector<std::shared_ptr<GUIWindow>> below;
            for (const std::shared_ptr<GUIWindow>& window : current)
                window->FindSubWindows(below, search);
            current = std::move(below);
        }
        out.insert(out.end(), current.begin(), current.end());
        return uint32_t(current.size());
    }
}
