#pragma once

#include "game/app/StoryMahjonggGame.h"
#include "game/tutorial/TutorialManager.h"
#include "game/misc/progress/Unlock.h"
#include "game/stories/Story.h"
#include "game/stories/StoryManager.h"
#include "game/tutorial/TutorialStrip.h"

namespace MahjonggTest
{
    // Every tutorial strip counts as shown and none runs: for tests that walk through the screens
    // the tutorial would stand over. A later change of player brings them back.
    inline void SetTutorialsAside(Mahjongg::StoryMahjonggGame& game)
    {
        Tutorial::TutorialManager* const tutorial = game.GetTutorialManager().get();
        if (!tutorial)
            return;
        for (const std::shared_ptr<Tutorial::TutorialStrip>& strip : tutorial->GetAll())
            tutorial->SetTutorialCanShow(strip->GetName(), false);
        tutorial->StopTutorial(true);
    }

    // Every story counts as played for the active player: for tests that walk to the chapter map,
    // where a waiting story would come first.
    inline void SetStoriesAside(Mahjongg::StoryMahjonggGame& game)
    {
        if (!game.GetStoryManager() || !game.GetUnlockManager())
            return;
        for (const std::shared_ptr<Stories::Story>& story : game.GetStoryManager()->GetAll())
            game.GetUnlockManager()->SetUnlocked(story->GetName(), true, false, false);
    }
}
