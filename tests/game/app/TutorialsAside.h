#pragma once

#include "game/app/StoryMahjonggGame.h"
#include "game/tutorial/TutorialManager.h"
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
}
