#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/text/TextManager.h"
#include "game/app/GameMenus.h"
#include "game/app/ShellWindows.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/Category.h"
#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Map.h"

#include <algorithm>
#include <cmath>

// The game object's part for a chapter's end: the stars of its levels on the map summed and
// rated, its statistics told, and its stars flying in.
namespace Mahjongg
{
    namespace
    {
        using ShellWindows::SetAtOnce;

        // The star bits of a rating: one bit per star.
        unsigned RatingStars(unsigned rating)
        {
            return (1u << std::min(rating, 3u)) - 1u;
        }

        // The window's own text formatted with the values; a missing window is passed over.
        template <typename... T>
        void FormatWindow(const std::shared_ptr<Engine::GUIWindow>& window, const T&... values)
        {
            if (!window)
                return;
            std::wstring text;
            window->GetTextObject().FormatText(text, values...);
        }
    }

    std::shared_ptr<Misc::Category> StoryMahjonggGame::GetStoryLevels(const std::wstring& chapter) const
    {
        const auto found = storyCategories.find(chapter);
        return found == storyCategories.end() ? nullptr : found->second;
    }

    void StoryMahjonggGame::showChapterEvaluation(const std::shared_ptr<Misc::MapCategorie<6>>& chapter)
    {
        if (!chapter)
            return;
        const std::shared_ptr<Misc::Category> tree = GetStoryLevels(chapter->GetName());
        chapterStars = 0;
        for (const wchar_t* star : {L"KA_STAR1", L"KA_STAR2", L"KA_STAR3"})
            SetAtOnce(FindWindow(star), L"ANI_OFF");
        // A level's stars on the map are its state above 2: states 3, 4 and 5 stand for one, two
        // and three stars.
        unsigned possible = 0;
        for (const std::shared_ptr<Misc::MapItem<6>>& item : chapter->GetItemsSorted())
        {
            possible += 3;
            if (item && item->GetState() > 2 && item->GetState() < 6)
                chapterStars += static_cast<unsigned>(item->GetState() - 2);
        }
        if (!tree)
            return;
        const std::shared_ptr<MahjonggLevelCategories> entry = tree->GetItem<MahjonggLevelCategories>();
        const std::shared_ptr<Misc::BaseStatistik> statistik = entry ? entry->GetEntryStatistik() : nullptr;
        if (!statistik)
            return;
        // Whole seconds: a fraction would round up to ":60" in the text.
        const double played = std::floor(statistik->GetValue(L"PLAYED_TIME"));
        FormatWindow(FindWindow(L"KA_TIME"), std::floor(played / 60.0), std::fmod(played, 60.0));
        if (const std::shared_ptr<Engine::GUIWindow> name = FindWindow(L"KA_KAPITELNAME"))
        {
            std::wstring chapterName;
            if (Engine::TextManager* texts = Engine::MyEngine::GetInstance()->GetTextManager();
                texts && !entry->GetTextIdChapter().empty())
                chapterName = texts->GetText(entry->GetTextIdChapter()).GetString();
            FormatWindow(name, chapterName);
        }
        FormatWindow(FindWindow(L"KA_MAX_COMBO"), statistik->GetValue(L"MAX_COMBO_LENGTH"));
        FormatWindow(FindWindow(L"KA_PAIRS_REMOVED"), statistik->GetValue(L"PAIRS_REMOVED"));
        FormatWindow(FindWindow(L"KA_LEVELS_PLAYED"), statistik->GetValue(L"GAMES_ENDED"));
        FormatWindow(FindWindow(L"KA_POINTS"), statistik->GetValue(L"POINTS"));
        FormatWindow(FindWindow(L"KA_STARS"), static_cast<double>(chapterStars), static_cast<double>(possible));
        chapterStars = static_cast<unsigned>(RateChapter(chapterStars, possible));
        prepareStars(L"KA_STAR", RatingStars(chapterStars));
        if (gameMenus)
            gameMenus->GetManager()->SetActiveMenu(kChapterEvaluationMenu, -1.0);
    }

    void StoryMahjonggGame::showChapterStars()
    {
        flyStarsIn(L"KA_STAR", RatingStars(chapterStars));
    }
}
