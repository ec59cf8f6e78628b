/*
 * Fills a window from its XML element, laying the element over whatever template it names. Load
 * first applies the PREFAB window, then reads the named goals and tooltip params through
 * loadNamedEntries, picks a start goal, reads the FFD and text settings and the animators, and at
 * last creates the subwindows. The order matters: the goal maps must be filled before a start goal
 * is chosen from them, and the template must come first so that the element's own values go over
 * it.
 */
#include "engine/gui/window/GUIWindow.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindowLog.h"

// Reading a window from its XML element.
namespace Engine
{
    namespace
    {
        // One list of named entries read into a window collection: each entry starts from the
        // window's entry of its name (OVERWRITE, as it was before the list), else from the entry
        // PREFAB names, else from its element alone, and loads its element over that.
        template <typename T, typename Bind, typename Make, typename Shared>
        void loadNamedEntries(const XML::Node* list, const wchar_t* entryName,
                              std::map<std::wstring, std::shared_ptr<T>>& entries, const Bind& bind, const Make& make,
                              const Shared& shared)
        {
            // Without the list element the window keeps the entries it has, such as those taken
            // from a template.
            if (!list)
                return;
            // The copy is made before CLEAR, so entries can still be built on ones the list
            // removes. It copies pointers only; the entries themselves are not duplicated.
            const std::map<std::wstring, std::shared_ptr<T>> previous = entries;
            bool clear = false;
            if (list->GetAttributeValue(clear, L"CLEAR") && clear)
                entries.clear();
            for (const XML::Node* element : list->GetChildren(entryName, false))
            {
                bool overwrite = false;
                element->GetAttributeValue(overwrite, L"OVERWRITE");
                std::shared_ptr<T> base;
                std::wstring prefab;
                if (element->GetAttributeValue(prefab, L"PREFAB"))
                {
                    // The nearest entry wins: one already in the map, which includes those read
                    // earlier from this list, then one from before the list, then the shared one
                    // of the GUI system.
                    if (const auto found = entries.find(prefab); found != entries.end())
                        base = found->second;
                    else if (const auto before = previous.find(prefab); before != previous.end())
                        base = before->second;
                    else
                        base = shared(prefab);
                }
                std::wstring name;
                // An entry without a name has no key to be stored under and is passed over.
                if (!element->GetAttributeValue(name, L"NAME"))
                    continue;
                // OVERWRITE takes precedence over PREFAB, but only if the name existed before the
                // list; otherwise the PREFAB base stays. With CLEAR set and an old entry A, an
                // element A with OVERWRITE still starts from the old A.
                if (overwrite)
                    if (const auto before = previous.find(name); before != previous.end())
                        base = before->second;
                if (base)
                {
                    // A copy is loaded, never the base itself, which other names or windows may
                    // share. It is bound to this window before Load runs, so that loading does not
                    // work with the owner of the base.
                    auto copy = std::make_shared<T>(*base);
                    entries[name] = copy;
                    bind(*copy);
                    copy->Load(*element);
                }
                else
                    entries[name] = make(*element);
            }
        }

        // The pieces are put together only when the log wants the line: a window's load writes
        // a dozen of them, counts among them, and the log seldom keeps one.
        template <typename... Pieces>
        void guiWindowLoadLogLine(const GUIWindow& window, const int& level, const int& verbosity,
                                  const Pieces&... text)
        {
            GUIWindowLog().Write(level, verbosity, L"Engine::GUIWindow::Load", L" ID: ", window.GetObjectId(), L" ",
                                 window.GetName(), text...);
        }
    }

    // Counts this window and its whole subtree, so the result is at least 1: a window with two
    // childless subwindows gives 3.
    uint32_t GUIWindow::CountWindows() const
    {
        uint32_t count = 1;
        for (const std::shared_ptr<GUIWindow>& child : GetSubWindows())
            count += child->CountWindows();
        return count;
    }

    void GUIWindow::LoadTextureGoals(const XML::Node& params)
    {
        loadNamedEntries(
            params.FindChild(L"TEXTURE_GOALS"), L"TEXTURE_GOAL", textureGoals,
            [this](GUITexturesGoal& goal) { goal.SetOwner(this); },
            [this](const XML::Node& element) { return std::make_shared<GUITexturesGoal>(element, this); },
            [this](const std::wstring& name) { return system ? system->GetTextureGoal(name) : nullptr; });
    }

    void GUIWindow::LoadShapeGoals(const XML::Node& params)
    {
        loadNamedEntries(
            params.FindChild(L"SHAPE_GOALS"), L"SHAPE_GOAL", shapeGoals,
            [this](GUIShapeGoal& goal) { goal.SetOwner(this); },
            [this](const XML::Node& element) { return std::make_shared<GUIShapeGoal>(element, this); },
            [this](const std::wstring& name) { return system ? system->GetShapeGoal(name) : nullptr; });
    }

    void GUIWindow::LoadOptionsGoals(const XML::Node& params)
    {
        loadNamedEntries(
            params.FindChild(L"OPTION_GOALS"), L"OPTION_GOAL", optionsGoals,
            [this](GUIOptionsGoal& goal) { goal.SetOwner(this); },
            [this](const XML::Node& element) { return std::make_shared<GUIOptionsGoal>(element, this); },
            [this](const std::wstring& name) { return system ? system->GetOptionGoal(name) : nullptr; });
    }

    void GUIWindow::LoadAnimGoals(const XML::Node& params)
    {
        loadNamedEntries(
            params.FindChild(L"ANIM_GOALS"), L"ANIM_GOAL", animGoals,
            [this](GUIAnimGoal& goal) { goal.SetWindow(this); },
            [this](const XML::Node& element) { return std::make_shared<GUIAnimGoal>(element, this); },
            [this](const std::wstring& name) { return system ? system->GetAnimGoal(name) : nullptr; });
    }

    void GUIWindow::LoadToolTipParams(const XML::Node& params)
    {
        const XML::Node* list = params.FindChild(L"TOOLTIP_PARAMS");
        loadNamedEntries(
            list, L"TOOLTIP_PARAM", toolTipParams, [this](GUIToolTippParam& param) { param.SetOwner(this); },
            [this](const XML::Node& element) { return std::make_shared<GUIToolTippParam>(element, this); },
            [this](const std::wstring& name) { return system ? system->GetToolTipParam(name) : nullptr; });
        // The default param is loaded in place and lies outside the named map, so a CLEAR on the
        // list does not reset it.
        if (list)
            if (const XML::Node* fallback = list->FindChild(L"DEFAULT_TOOLTIP_PARAM"))
                GetDefaultToolTipParam()->Load(*fallback);
    }

    void GUIWindow::LoadAnimators(const XML::Node& params)
    {
        // Both lists feed the one animators vector, movers first. A CLEAR on either empties the
        // whole vector, so one on ANIMATORS also drops the movers just read.
        for (const auto& [list, item] : {std::pair{L"MOVERS", L"MOVER"}, std::pair{L"ANIMATORS", L"ANIMATOR"}})
        {
            const XML::Node* element = params.FindChild(list);
            if (!element)
                continue;
            bool clear = false;
            if (element->GetAttributeValue(clear, L"CLEAR") && clear)
                animators.clear();
            // Animators have no names to match, so each element is appended, after those already
            // there unless CLEAR was set.
            for (const XML::Node* child : element->GetChildren(item, false))
                animators.push_back(GUIWindowAnimator::CreateFrom(*child, system));
        }
    }

    // Finds the window to use as a template, or null if there is none to apply. Templates of the
    // GUI system come before the owner's subwindows of that name.
    std::shared_ptr<GUIWindow> GUIWindow::FindLoadPrefab(const XML::Node& node, bool prefabApplied, GUIWindow* owner)
    {
        std::wstring prefab;
        // When the caller has applied the template already, the attribute is ignored so that it is
        // not applied twice.
        if (prefabApplied || !node.GetAttributeValue(prefab, L"PREFAB"))
            return nullptr;
        std::shared_ptr<GUIWindow> found;
        if (system)
            system->GetPrefab(found, prefab);
        if (!found && owner)
            owner->GetSubWindow(found, prefab);
        // A template whose copy would pass the GUI system's bound of windows is not applied.
        if (!found || found.get() == this || (system && !system->ReserveWindows(found->CountWindows() - 1, node)))
            return nullptr;
        guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": using PREFAB ", prefab);
        return found;
    }

    void GUIWindow::Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner)
    {
        guiWindowLoadLogLine(*this, LogLevel::INFO, LogThreshold::L3, L": Loading started!");
        // The template goes on before anything is read from the element, as it would otherwise
        // cover the element's values.
        if (const std::shared_ptr<GUIWindow> found = FindLoadPrefab(node, prefabApplied, owner))
            applyVlg(*found, true);
        NamedObject::Load(node);

        // Without WINDOW_PARAMS the goals, settings and animators stay as the template or the
        // constructor left them; subwindows are still read below.
        if (const XML::Node* params = node.FindChild(L"WINDOW_PARAMS"))
        {
            LoadTextureGoals(*params);
            guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": Loaded TEXTURE_GOALs:",
                                 textureGoals.size());
            LoadShapeGoals(*params);
            guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": Loaded SHAPE_GOALs:", shapeGoals.size());
            LoadOptionsGoals(*params);
            guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": Loaded OPTION_GOALs:",
                                 optionsGoals.size());
            LoadAnimGoals(*params);
            guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": Loaded ANIM_GOALSs:", animGoals.size());
            LoadToolTipParams(*params);
            guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": Loaded TOOLTIP_PARAMs:",
                                 toolTipParams.size());
            params->GetAttributeValue(ownStencilBuffer, L"CREATE_OWN_STENCILBUFFER");

            std::wstring actual;
            // A failed start goal is not logged here; the fallbacks below take over if the window
            // still has none.
            if (params->GetAttributeValue(actual, L"ACTUAL_GOAL") && SetStartGoal(actual))
                guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": Animgoal set:", actual);
            // The flag may already be clear without ACTUAL_GOAL, for instance after a template,
            // and then no default is forced on the window.
            if (noGoalYet)
            {
                if (SetStartGoal(L"DEFAULT"))
                    guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": Animgoal set:DEFAULT");
                else if (!animGoals.empty())
                {
                    // The map is sorted by name, so this is the first goal in name order, not in
                    // the order of the XML: with B written before A, A is chosen.
                    const std::wstring first = animGoals.begin()->first;
                    SetStartGoal(first);
                    guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": Animgoal set:", first);
                }
                else
                    GUIWindowLog().Write(LogLevel::ERR, LogThreshold::L1, L"Engine::GUIWindow::Load", L" ", GetName(),
                                         L": Actual Animgoal not found", XML::Location(*params));
            }

            if (const XML::Node* element = params->FindChild(L"FFD_PARAM"))
            {
                std::wstring name;
                if (system && element->GetAttributeValue(name, L"PREFAB"))
                    if (const std::shared_ptr<GUIFFD> shared = system->GetFFDParam(name))
                        ffd = *shared;
                ffd.Load(*element);
                guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": FFD_PARAMs loaded");
            }
            if (const XML::Node* element = params->FindChild(L"TEXT_PARAM"))
            {
                std::wstring name;
                if (system && element->GetAttributeValue(name, L"PREFAB"))
                    if (const std::shared_ptr<GUIText> shared = system->GetTextParam(name))
                        text = *shared;
                // The owner is set after the copy, so that the text belongs to this window
                // whichever way it was filled, and before Load runs.
                text.SetOwner(this);
                text.Load(*element);
                guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": TEXT_PARAMs loaded");
            }
            LoadAnimators(*params);
        }

        const std::vector<const XML::Node*> children = node.GetChildren(L"WINDOW", false);
        guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": try adding ", children.size(), L" Subwindows");
        {
            LogIndentScope indent;
            // Each child is added before the next is created, and the new ones join any subwindows
            // the window already has.
            for (const XML::Node* element : children)
            {
                // A refused child goes when its pointer does.
                const std::shared_ptr<GUIWindow> child = GUISystem::CreateWindow(*element, system, this);
                if (child)
                    AddSubWindow(child);
            }
        }
        guiWindowLoadLogLine(*this, LogLevel::DBG, LogThreshold::L4, L": has ", GetSubWindowCount(), L" Subwindows");
        // Everything may have changed, so all the flags are raised: shape, colour or text, alpha,
        // enabled state and the fast mode.
        Invalidate(true, true, true, true, true);
        guiWindowLoadLogLine(*this, LogLevel::INFO, LogThreshold::L3, L": Loading finished!");
    }
}
