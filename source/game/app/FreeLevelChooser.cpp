/*
 * Keeps a list of levels and an index into it, and mirrors that index in a choose panel. Setting
 * entries rebuilds the panel's windows in list order, so a panel index and a list index mean the
 * same level. Stepping or choosing by name moves the index and then the panel, while a selection
 * made in the panel comes back through its signal and moves the index. Without a panel the choice
 * still works, just unseen.
 */
#include "game/app/FreeLevelChooser.h"

#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"

namespace Mahjongg
{
    namespace
    {
        constexpr uint32_t kSlotPriority = 0x7FFFFFFF;
    }

    FreeLevelChooser::FreeLevelChooser(std::shared_ptr<Engine::GUIChoosePanel> panel) : panel(std::move(panel))
    {
        // The parameter hides the member and has been moved from, so only this->panel still holds
        // the pointer.
        if (this->panel)
            this->panel->Selected.connect(this, &FreeLevelChooser::onSelected, kSlotPriority);
    }

    FreeLevelChooser::~FreeLevelChooser() = default;

    void FreeLevelChooser::SetEntries(std::vector<std::shared_ptr<MahjonggLevelCategories>> levels,
                                      const std::wstring& type)
    {
        // Taken before the list is replaced, because the index only has meaning for the old
        // entries.
        const std::shared_ptr<MahjonggLevelCategories> before = GetChosen();
        entries = std::move(levels);
        chosen = 0;
        rebuildPanel(type);
        // Choose shows the entry itself when it finds the name; otherwise index 0 stands and is
        // shown here.
        if (!before || !Choose(before->GetName()))
            show();
    }

    std::shared_ptr<MahjonggLevelCategories> FreeLevelChooser::GetChosen() const
    {
        return chosen < entries.size() ? entries[chosen] : nullptr;
    }

    void FreeLevelChooser::Step(int delta)
    {
        if (entries.empty())
            return;
        const long long count = static_cast<long long>(entries.size());
        // The remainder of a negative number is negative in C++, so count is added before the
        // second remainder: with 5 entries, -1 from index 0 gives -1, then 4.
        chosen = static_cast<size_t>(((static_cast<long long>(chosen) + delta) % count + count) % count);
        show();
    }

    bool FreeLevelChooser::Choose(const std::wstring& name)
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i]->GetName() == name)
            {
                chosen = i;
                show();
                return true;
            }
        return false;
    }

    int32_t FreeLevelChooser::onSelected(Engine::GUIChoosePanel&, std::shared_ptr<Engine::GUIWindow>& window,
                                         unsigned long index)
    {
        if (window && index < entries.size())
            chosen = index;
        return 0;
    }

    void FreeLevelChooser::rebuildPanel(const std::wstring& type)
    {
        if (!panel)
            return;
        panel->RemoveAllSubWindows(true);
        std::shared_ptr<Engine::GUIWindow> prefab;
        Engine::GUISystem* const gui = panel->GetGUISystem();
        if (!gui)
            return;
        const std::wstring common = kEntryPrefab;
        // An empty type skips straight to the common prefab, which also serves a type that has
        // none of its own.
        if ((type.empty() || !gui->GetPrefab(prefab, common + L"_" + type)) && !gui->GetPrefab(prefab, common))
            return;
        // New entries take the panel's present look at once; the panel then places them.
        const std::wstring look = panel->GetCurrentGoalName();
        for (const std::shared_ptr<MahjonggLevelCategories>& level : entries)
        {
            const std::shared_ptr<Engine::GUIWindow> item = Engine::GUIWindow::CloneShared(prefab, true);
            item->GetComponent<Engine::Name>()->SetName(level->GetName());
            item->GetTextObject().SetTextId(level->GetTextIdLevel(), false);
            if (!look.empty())
            {
                Engine::GUIWindow::BlendToAnimGoalParams request(look, 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                                 false);
                item->BlendToAnimGoal(request);
            }
            panel->AddSubWindow(item);
        }
    }

    void FreeLevelChooser::show()
    {
        if (panel && chosen < entries.size())
            panel->SetIndex(static_cast<int32_t>(chosen), false);
    }
}
