/*
 * Keeps a panel of cloned buttons in step with the profile manager. fillProfilePanel drops the old
 * buttons, builds new ones and notes each with its player in profileButtons. updateProfilePanel
 * restyles what that list holds, and a click finds its player through the same list. The players
 * are held there weakly, so one that has gone since the last filling is neither marked nor chosen.
 */
#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUIPanel.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/MahjonggSettings.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Map.h"

// The players' list of "PROFIL": one button per player, the active one marked; a click of the
// primary button makes a player active.
namespace Mahjongg
{
    namespace
    {
        // The two looks of a player's button: the active player's, and every other one's.
        const wchar_t* const kActiveLook =
            L"<TEXT_PARAM FONT=\"PROFIL_A\" FONTSTYLE_NORMAL=\"PROFIL_A_NORMAL\" FONTSTYLE_MARK=\"PROFIL_A_MARK\"/>";
        const wchar_t* const kOtherLook =
            L"<TEXT_PARAM FONT=\"PROFIL_I\" FONTSTYLE_NORMAL=\"PROFIL_I_NORMAL\" FONTSTYLE_MARK=\"PROFIL_I_MARK\"/>";

        // Both looks are parsed once, at the first call, and the reference stays valid from then
        // on. Index 0 is the look of the others and index 1 the active player's, so the order of
        // the array must match the return below.
        const Engine::XML::Node& Look(bool active)
        {
            static const Engine::XML::Node looks[2] = {[] {
                                                           Engine::XML::Node node;
                                                           node.Deserialize(kOtherLook, false, true);
                                                           return node;
                                                       }(),
                                                       [] {
                                                           Engine::XML::Node node;
                                                           node.Deserialize(kActiveLook, false, true);
                                                           return node;
                                                       }()};
            return looks[active ? 1 : 0];
        }
    }

    // If the panel, the manager or the button prefab is missing, it returns before anything is
    // removed, and the old list stays as it was.
    void StoryMahjonggGame::fillProfilePanel()
    {
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        const std::shared_ptr<Engine::GUIPanel> panel = gui->GetWindow<Engine::GUIPanel>(kProfilePanel);
        std::shared_ptr<Engine::GUIWindow> prefab;
        std::shared_ptr<Engine::GUIWindow> casualPrefab;
        if (!panel || !profilManager || !gui->GetPrefab(prefab, kProfilButtonPrefab))
            return;
        // The casual prefab is optional: without it casual players get the ordinary button.
        if (!gui->GetPrefab(casualPrefab, kProfilButtonCasualPrefab))
            casualPrefab = prefab;
        // The buttons are disconnected while the list still holds them; once it is cleared they
        // can no longer be reached from here, and one kept alive elsewhere would go on calling
        // this object.
        for (const auto& [button, profil] : profileButtons)
            button->Clicked.disconnect(this);
        profileButtons.clear();
        panel->RemoveAllSubWindows(true);
        panel->Invalidate(true, true, true, true, false);
        // Without the casual setting the key is empty, and every player below gets the ordinary
        // button.
        const std::wstring casualKey = casualMode ? casualMode->GetKey() : std::wstring();
        float top = 0.0f;
        for (const std::shared_ptr<Misc::BaseProfil>& profil : profilManager->GetProfils())
        {
            // HasValue is asked before GetValue, so a player who never stored the setting counts
            // as not casual.
            const bool casual = !casualKey.empty() && profil->HasValue(casualKey) && profil->GetValue<bool>(casualKey);
            const std::shared_ptr<Engine::GUIWindow>& from = casual ? casualPrefab : prefab;
            const std::shared_ptr<Engine::GUIWindow> button = Engine::GUIWindow::CloneShared(from, true);
            button->GetComponent<Engine::Name>()->SetName(profil->GetName());
            button->GetTextObject().SetText(profil->GetName(), false);
            // The buttons stand one under another, each the prefab's height.
            const Engine::QUAD<float> row = from->GetCurrentState().shape.GetRelativ(0);
            // Only the height and the left and right edges come from the prefab; its own top is
            // replaced. With prefabs 40 high the buttons start at 0, 40 and 80, and a casual
            // prefab of another height shifts the ones after it by its own height.
            const float height = row.P3[1] - row.P0[1];
            button->GetCurrentState().shape.SetRelativ(
                Engine::QUAD<float>(Engine::RECTANGLE<float>(row.P0[0], top, row.P1[0], top + height)));
            button->InvalidateFromState();
            top += height;
            button->Clicked.connect(this, &StoryMahjonggGame::onProfileButtonAction, 0x7FFFFFFF);
            panel->AddSubWindow(button);
            profileButtons.emplace_back(button, profil);
        }
        panel->Invalidate(true, true, true, true, false);
        // The new buttons all look alike so far; this gives each its look and scrolls to the
        // active one.
        updateProfilePanel();
    }

    void StoryMahjonggGame::updateProfilePanel()
    {
        const std::shared_ptr<Misc::BaseProfil> active = profilManager ? profilManager->GetActiveProfil() : nullptr;
        std::shared_ptr<Engine::GUIWindow> activeButton;
        for (const auto& [button, profil] : profileButtons)
        {
            // active is tested first, because an expired entry locks to null and would otherwise
            // equal a missing active player.
            const bool isActive = active && profil.lock() == active;
            button->GetTextObject().Load(Look(isActive));
            Engine::GUIWindow::BlendToAnimGoalParams request(isActive ? L"ANI_MARK" : L"ANI_NORMAL", 1.0f, 0.0f,
                                                             Engine::GUIDelayDelType::DEL_ALL, false);
            button->BlendToAnimGoal(request);
            button->Invalidate(true, true, true, true, false);
            if (isActive)
                activeButton = button;
        }
        // With no active player, or one who has no button yet, the panel keeps its scroll
        // position.
        if (!activeButton)
            return;
        if (const std::shared_ptr<Engine::GUIPanel> panel =
                Engine::MyEngine::GetInstance()->GetGUISystem()->GetWindow<Engine::GUIPanel>(kProfilePanel))
            panel->ScrollIntoView(activeButton);
    }

    // Only the primary button chooses: the wheel turned over the list scrolls it, and its steps
    // reach the button under the cursor as cursor actions too.
    int32_t StoryMahjonggGame::onProfileButtonAction(Engine::GUIWindow& button,
                                                     const Engine::CursorAction::Enumeration& action)
    {
        if (action != Engine::CursorAction::ACTION1 || !profilManager)
            return 0;
        // The button is found by its address, so the list must hold the very windows whose Clicked
        // signal was connected.
        for (const auto& [shown, profil] : profileButtons)
            if (shown.get() == &button)
            {
                // A player who no longer exists is skipped, and the active one stays; the buttons
                // are restyled below all the same.
                if (const std::shared_ptr<Misc::BaseProfil> chosen = profil.lock())
                    profilManager->SetActiveProfil(chosen);
                break;
            }
        updateProfilePanel();
        return 0;
    }

    // Neither player passed in is needed: the map applies all its states anew, and without a map
    // there is nothing to do.
    int32_t StoryMahjonggGame::onActiveProfilChanged(std::shared_ptr<Misc::BaseProfil>,
                                                     std::shared_ptr<Misc::BaseProfil>)
    {
        if (chapterMap)
            chapterMap->ApplyAllStatesNow();
        return 0;
    }
}
