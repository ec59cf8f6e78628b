#pragma once

#include "ProgramDesktop.h"

#include "game/app/TutorialsAside.h"

#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

// The desktop game with a player "Walker" whose tutorials are put aside, standing on the main menu.
class ProgramWalker : public ProgramDesktop
{
protected:
    void SetUp() override
    {
        ProgramDesktop::SetUp();
        if (HasFatalFailure())
            return;
        game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Walker"));
        MahjonggTest::SetTutorialsAside(*game);
        Pump(30);
    }
};
