#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/InputEnums.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUIWindow;
}

namespace Mahjongg
{
    class MahjonggLevelCategories;

    // The level of free play: one entry of the free-play lists at a time, its name in a text
    // window between a button to the previous and one to the next entry.
    class FreeLevelChooser : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // The windows of the free-play screen; any of them may be missing.
        FreeLevelChooser(std::shared_ptr<Engine::GUIWindow> nameWindow, std::shared_ptr<Engine::GUIWindow> previous,
                         std::shared_ptr<Engine::GUIWindow> next);
        ~FreeLevelChooser() override;
        FreeLevelChooser(const FreeLevelChooser&) = delete;
        FreeLevelChooser& operator=(const FreeLevelChooser&) = delete;

        // The entries to choose from; the chosen one stays chosen when it is among them, else the
        // first is.
        void SetEntries(std::vector<std::shared_ptr<MahjonggLevelCategories>> levels);
        // Empty when there is nothing to choose.
        std::shared_ptr<MahjonggLevelCategories> GetChosen() const;
        // Steps through the entries, round at the ends.
        void Step(int delta);
        // Chooses the entry of that name; false, changing nothing, when there is none.
        bool Choose(const std::wstring& name);
        const std::vector<std::shared_ptr<MahjonggLevelCategories>>& GetEntries() const { return entries; }

        static constexpr const wchar_t* kNoLevelText = L"GUI_LEVEL_CHOOSE_NONE";

    private:
        int32_t onPrevious(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onNext(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        // The chosen entry's name, following the language.
        void show();

        std::shared_ptr<Engine::GUIWindow> nameWindow;
        std::shared_ptr<Engine::GUIWindow> previousButton;
        std::shared_ptr<Engine::GUIWindow> nextButton;
        std::vector<std::shared_ptr<MahjonggLevelCategories>> entries;
        size_t chosen = 0;
    };
}
