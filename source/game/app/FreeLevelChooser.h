#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/InputEnums.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUIChoosePanel;
    class GUIWindow;
}

namespace Mahjongg
{
    class MahjonggLevelCategories;

    // The level of free play: one entry of the free-play lists at a time, shown as the current
    // entry of a choose panel whose entries are made from the prefab kEntryPrefab, one per level.
    class FreeLevelChooser : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // The choose panel of the free-play screen; it may be missing.
        explicit FreeLevelChooser(std::shared_ptr<Engine::GUIChoosePanel> panel);
        ~FreeLevelChooser() override;
        FreeLevelChooser(const FreeLevelChooser&) = delete;
        FreeLevelChooser& operator=(const FreeLevelChooser&) = delete;

        // The entries to choose from; the chosen one stays chosen when it is among them, else the
        // first is. A level type's name picks that type's entry prefab, kEntryPrefab + "_" + type,
        // where the content has one.
        void SetEntries(std::vector<std::shared_ptr<MahjonggLevelCategories>> levels,
                        const std::wstring& type = std::wstring());
        // Empty when there is nothing to choose.
        std::shared_ptr<MahjonggLevelCategories> GetChosen() const;
        // Steps through the entries, round at the ends.
        void Step(int delta);
        // Chooses the entry of that name; false, changing nothing, when there is none.
        bool Choose(const std::wstring& name);
        const std::vector<std::shared_ptr<MahjonggLevelCategories>>& GetEntries() const { return entries; }

        static constexpr const wchar_t* kEntryPrefab = L"FREIESSPIEL_CHOOSE_LEVEL_PREFAB";

    private:
        int32_t onSelected(Engine::GUIChoosePanel& panel, std::shared_ptr<Engine::GUIWindow>& window,
                           unsigned long index);
        // One entry per level, named after it and showing its name in the active language.
        void rebuildPanel(const std::wstring& type);
        // The panel's current entry follows the chosen one.
        void show();

        std::shared_ptr<Engine::GUIChoosePanel> panel;
        std::vector<std::shared_ptr<MahjonggLevelCategories>> entries;
        size_t chosen = 0;
    };
}
