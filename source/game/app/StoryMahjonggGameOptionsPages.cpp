/*
 * Builds the setting objects of the option pages, compares the chosen display mode with the
 * running one and starts the trial of a new one. CreateOptionSettings has to run first: it makes
 * the objects that the comparison reads and connects the display's two signals. applyOptions then
 * sets the mode and opens the confirmation menu. From there the display reports the seconds left
 * and the decision through those signals, and endDisplayModeConfirmation hands an answer to it.
 */
#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/display/Display.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/MahjonggSettings.h"
#include "game/app/GameMenus.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/settings/ProfileSettings.h"

// The option pages' display and play settings, and the trial of a new display mode: set at once,
// kept only when the player confirms it before the countdown ends.
namespace Mahjongg
{
    void StoryMahjonggGame::CreateOptionSettings()
    {
        resolution = std::make_unique<Misc::Resolution<Misc::BaseProfil>>(L"RESOLUTION", L"O_RESOLUTON_SLIDER");
        fullscreen = std::make_unique<Misc::FullscreenWindow<Misc::BaseProfil>>(L"FULLSCREEN", L"O_FULLSCREEN");
        // A player who never chose plays as the settings file has it.
        autoZoom = std::make_unique<AutoZoom<Misc::BaseProfil>>(mahjonggPropertys, L"AUTOZOOM", L"O_AUTOZOOM",
                                                                mahjonggPropertys->autoCenter);
        perspective = std::make_unique<Perspective<Misc::BaseProfil>>(
            mahjonggPropertys, L"PERSPECTIVE", L"O_PERSPECTIVE", mahjonggPropertys->usePerspective);
        casualMode = std::make_unique<CasualModeValueManagement<Misc::BaseProfil>>(L"CASUAL_MODE", L"NP_CASUAL");
        autoZoom->SetProfilManager(profilManager);
        perspective->SetProfilManager(profilManager);
        casualMode->SetProfilManager(profilManager);
        if (languageSwitch)
            languageSwitch->AddChoosePanel(L"O_LANGUAGE");
        // Without a display there is no trial to follow, so both slots stay unconnected;
        // applyOptions skips the trial in that case too.
        if (Engine::Display* const display = Engine::MyEngine::GetInstance()->GetDisplay())
        {
            display->countdownSignal.connect(this, &StoryMahjonggGame::onResolutionCountdown, 0x7FFFFFFF);
            display->confirmationSignal.connect(this, &StoryMahjonggGame::onResolutionDecided, 0x7FFFFFFF);
        }
    }

    // A missing display or setting object counts as no change, so after a true result applyOptions
    // can use resolution and fullscreen without checking them again.
    bool StoryMahjonggGame::optionsChangeDisplay() const
    {
        const Engine::Display* const display = Engine::MyEngine::GetInstance()->GetDisplay();
        if (!display || !resolution || !fullscreen)
            return false;
        const Engine::DisplayModeFullscreen& current = display->GetCurrentMode();
        const Engine::DisplayMode chosen = resolution->GetDisplayMode();
        // The full screen flag is compared apart, as the rest is compared as a plain DisplayMode.
        // The same mode chosen with only the flag switched therefore still counts as a change.
        return fullscreen->GetValue() != current.fullscreen || !(chosen == Engine::DisplayMode(current));
    }

    // Sets allowed to false only when a trial starts and otherwise leaves the caller's value
    // alone. The profiles are saved in both cases.
    void StoryMahjonggGame::applyOptions(bool& allowed)
    {
        Engine::Display* const display = Engine::MyEngine::GetInstance()->GetDisplay();
        if (display && optionsChangeDisplay())
        {
            // Starts from a copy of the current mode, so that what the page does not offer keeps
            // its present value.
            Engine::DisplayModeFullscreen mode = display->GetCurrentMode();
            const Engine::DisplayMode chosen = resolution->GetDisplayMode();
            mode.fullscreen = fullscreen->GetValue();
            mode.format = chosen.format;
            mode.refreshRate = chosen.refreshRate;
            mode.SetRenderResolution(chosen.width, chosen.height);
            display->SetMode(mode, true, true);
            switchMenu(L"USE_RESOLUTION");
            allowed = false;
        }
        // Every other choice of the page is already the active player's; applying writes them down.
        if (profilManager && !profilManager->GetPath().empty())
            profilManager->SaveToDisc(profilManager->GetPath());
    }

    void StoryMahjonggGame::endDisplayModeConfirmation(const bool keep)
    {
        if (Engine::Display* const display = Engine::MyEngine::GetInstance()->GetDisplay())
            display->EndModeConfirmation(keep);
    }

    int32_t StoryMahjonggGame::onResolutionCountdown(const float secondsLeft)
    {
        // The label is looked up at each report, and a missing one only means that no countdown is
        // shown.
        const std::shared_ptr<Engine::GUIWindow> label = FindWindow(L"USE_RESOLUTION_LABEL");
        if (label)
        {
            std::wstring shown;
            label->GetTextObject().FormatText(shown, secondsLeft);
        }
        return 0;
    }

    int32_t StoryMahjonggGame::onResolutionDecided(const bool kept)
    {
        if (!gameMenus)
            return 0;
        // A refused mode hands over only the confirmation menu's name, a kept one adds OPTIONEN
        // and INGAME, so the way back differs with the decision.
        std::vector<std::wstring> passed{L"USE_RESOLUTION"};
        if (kept)
        {
            passed.emplace_back(L"OPTIONEN");
            passed.emplace_back(L"INGAME");
        }
        gameMenus->GetManager()->UndoLastActiveMenu(-1, passed, -1.0);
        return 0;
    }
}
