/*
 * Keeps a list of levels and the index of the chosen one, and shows that level's name in a window.
 * The previous and next buttons go through Step, while SetEntries and Choose set the index
 * directly; each change of the choice ends in show, which keeps the text in line with the index.
 */
#include "game/mahjongg/FreeLevelChooser.h"

#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"

namespace Mahjongg
{
    namespace
    {
        constexpr uint32_t kSlotPriority = 0x7FFFFFFF;
    }

    FreeLevelChooser::FreeLevelChooser(std::shared_ptr<Engine::GUIWindow> nameWindow,
                                       std::shared_ptr<Engine::GUIWindow> previous,
                                       std::shared_ptr<Engine::GUIWindow> next)
        : nameWindow(std::move(nameWindow)), previousButton(std::move(previous)), nextButton(std::move(next))
    {
        // The members are tested, not the parameters, which have already been moved from.
        if (previousButton)
            previousButton->Clicked.connect(this, &FreeLevelChooser::onPrevious, kSlotPriority);
        if (nextButton)
            nextButton->Clicked.connect(this, &FreeLevelChooser::onNext, kSlotPriority);
        // There are no entries yet, so this puts up the kNoLevelText text.
        show();
    }

    FreeLevelChooser::~FreeLevelChooser() = default;

    void FreeLevelChooser::SetEntries(std::vector<std::shared_ptr<MahjonggLevelCategories>> levels)
    {
        // Taken before the list is replaced, because the index means nothing in the new list. The
        // old choice is found again by name, so a different object with the same name also
        // matches.
        const std::shared_ptr<MahjonggLevelCategories> before = GetChosen();
        entries = std::move(levels);
        chosen = 0;
        if (before)
            Choose(before->GetName());
        // Needed when nothing was chosen before or the old name is gone, as Choose then shows
        // nothing and the first entry stands.
        show();
    }

    std::shared_ptr<MahjonggLevelCategories> FreeLevelChooser::GetChosen() const
    {
        // An empty list leaves chosen at 0, which is not below the size, so the result is null.
        return chosen < entries.size() ? entries[chosen] : nullptr;
    }

    void FreeLevelChooser::Step(int delta)
    {
        if (entries.empty())
            return;
        const long long count = static_cast<long long>(entries.size());
        // The remainder takes the sign of the dividend, so count is added and the remainder taken
        // again. With 5 entries, stepping -1 from 0 gives -1, then 4; stepping 1 from 4 gives 0.
        // The signed type keeps 0 - 1 from wrapping round as size_t would.
        chosen = static_cast<size_t>(((static_cast<long long>(chosen) + delta) % count + count) % count);
        show();
    }

    bool FreeLevelChooser::Choose(const std::wstring& name)
    {
        // The first match wins when names repeat. Entries must not be null, as each one is asked
        // for its name.
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i]->GetName() == name)
            {
                chosen = i;
                show();
                return true;
            }
        return false;
    }

    int32_t FreeLevelChooser::onPrevious(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
    {
        Step(-1);
        return 0;
    }

    int32_t FreeLevelChooser::onNext(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
    {
        Step(1);
        return 0;
    }

    void FreeLevelChooser::show()
    {
        if (!nameWindow)
            return;
        const std::shared_ptr<MahjonggLevelCategories> level = GetChosen();
        nameWindow->GetTextObject().SetTextId(level ? level->GetTextIdLevel() : std::wstring(kNoLevelText), false);
    }
}
