#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/elements/GUITextures.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/MahjonggLog.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Mahjongg
{
    // One catalogue's choice on a choose panel of the options: an entry per unlocked value, in
    // name order, each showing the value's thumbnail and name, the current value shown first.
    // Choosing an entry makes its value current, which the catalogue stores in the active
    // profile; filling the panel changes no stored choice.
    template <typename Manager>
    class ValueChoice : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using Value = typename decltype(std::declval<Manager&>().GetValue())::element_type;

        ValueChoice(Manager* manager, std::wstring panelName, std::wstring prefabName)
            : manager(manager), panelName(std::move(panelName)), prefabName(std::move(prefabName))
        {
        }
        ~ValueChoice() override
        {
            if (panel)
                panel->Selected.disconnect(this);
        }
        ValueChoice(const ValueChoice&) = delete;
        ValueChoice& operator=(const ValueChoice&) = delete;

        // Rebuilds the panel's entries; a missing panel or entry prefab leaves it as it is.
        void Fill(Engine::GUISystem& gui)
        {
            const std::shared_ptr<Engine::GUIChoosePanel> found = gui.GetWindow<Engine::GUIChoosePanel>(panelName);
            if (!found || !manager)
                return;
            std::shared_ptr<Engine::GUIWindow> prefab;
            if (!gui.GetPrefab(prefab, prefabName))
            {
                MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1, L"choice ", panelName,
                                    L": no entry prefab \"", prefabName, L"\"");
                return;
            }
            if (panel)
                panel->Selected.disconnect(this);
            panel = found;
            panel->RemoveAllSubWindows(true);
            shown.clear();
            const std::wstring look = panel->GetCurrentGoalName();
            const std::shared_ptr<Value> current = manager->GetValue();
            std::shared_ptr<Engine::GUIWindow> selected;
            for (const std::shared_ptr<Value>& value : manager->GetUnlockedValues())
            {
                const std::shared_ptr<Engine::GUIWindow> entry = Engine::GUIWindow::CloneShared(prefab, true);
                entry->GetComponent<Engine::Name>()->SetName(value->GetName());
                entry->GetTextObject().SetText(value->GetName(), false);
                if (const std::shared_ptr<Engine::Animation2D>& thumb = value->GetThumbnail())
                {
                    const auto goal = entry->GetTextureGoals().find(kThumbGoal);
                    if (goal != entry->GetTextureGoals().end() && goal->second)
                        goal->second->SetAnimation(thumb);
                    entry->GetCurrentState().GetTextures(Engine::GUITextureState::NORMAL).SetAnimation(thumb);
                }
                entry->Invalidate(true, true, true, true, false);
                // New entries take the panel's present look at once; the panel then places them.
                if (!look.empty())
                {
                    Engine::GUIWindow::BlendToAnimGoalParams request(look, 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                                     false);
                    entry->BlendToAnimGoal(request);
                }
                panel->AddSubWindow(entry);
                shown.emplace_back(entry, value);
                if (value == current)
                    selected = entry;
            }
            if (selected)
                panel->SelectWindow(selected);
            panel->Selected.connect(this, &ValueChoice::onChosen, 0x7FFFFFFF);
        }

        // The entry's window and value, in the panel's order.
        const std::vector<std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Value>>>& GetShown() const
        {
            return shown;
        }

        static constexpr const wchar_t* kThumbGoal = L"TEX_NORMAL";

    private:
        int32_t onChosen(Engine::GUIChoosePanel&, std::shared_ptr<Engine::GUIWindow>& entry, unsigned long)
        {
            for (const auto& [window, value] : shown)
                if (window == entry)
                {
                    manager->SetValue(value);
                    break;
                }
            return 0;
        }

        Manager* manager;
        std::wstring panelName;
        std::wstring prefabName;
        std::shared_ptr<Engine::GUIChoosePanel> panel;
        std::vector<std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Value>>> shown;
    };
}
