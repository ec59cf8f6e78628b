#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/system/GUISystem.h"
#include "game/app/ValueChoice.h"
#include "game/mahjongg/select/Background.h"
#include "game/mahjongg/select/Stones.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/settings/ProfileSettings.h"

// The options page: the background and the tile set chosen by their thumbnails, and the settings
// kept with the players.
namespace Mahjongg
{
    void StoryMahjonggGame::fillOptionChoices()
    {
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        if (!gui)
            return;
        if (backgroundChoice)
            backgroundChoice->Fill(*gui);
        if (stonesChoice)
            stonesChoice->Fill(*gui);
        // The mode's label takes its text only while the page is shown.
        if (resolution)
            resolution->Apply();
    }
}
