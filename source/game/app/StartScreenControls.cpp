/*
 * Ties the start screen's name field, buttons and player list to the profile manager. Typed
 * characters and held keys change the text in input, which holds the name being edited, and
 * copyBack then mirrors it into the field's shown text. The create and delete clicks act on the
 * manager only; the slot bar and the list are refreshed in onProfilsChanged, which hears the
 * manager's signal. The manager is held weakly, so the methods lock it first and do nothing once
 * it is gone. The windows are looked up once, in the constructor, so the screen must be loaded
 * before.
 */
#include "game/app/StartScreenControls.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUIPanel.h"
#include "engine/gui/controls/GUIProgressbar.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/IInput.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

namespace Mahjongg
{
    namespace
    {
        constexpr uint32_t kStartScreenControlsSlotPriority = 0x7FFFFFFF;

        // Turns the engine's error into null, so the constructor leaves out the key signals and
        // the buttons and the list still work.
        Engine::IKeyInput* keyInput()
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            try
            {
                return engine->GetKeyInput();
            }
            catch (const Engine::error&)
            {
                return nullptr;
            }
        }
    }

    StartScreenControls::StartScreenControls(Engine::GUISystem& gui, const Engine::XML::Node* inputElement) : gui(gui)
    {
        if (inputElement)
            input.Load(*inputElement);
        // A window the screen lacks leaves its pointer null, so the handlers test field, caption,
        // slots and playerList before use.
        gui.GetWindow(field, L"START_SETTINGS|NAME_FIELD");
        gui.GetWindow(caption, L"START_SETTINGS|NAME_CAPTION");
        slots = gui.GetWindow<Engine::GUIProgressbar>(L"START_SETTINGS|PROFILE_SLOTS");
        if (field)
        {
            std::wstring text;
            input.SetText(field->GetText(text));
            // Written after input.Load, so the field's own set of characters replaces whatever the
            // loaded rules left there.
            input.GetWindowAllowedChars() = field->GetTextObject().GetAllowedChars();
        }
        if (const std::shared_ptr<Engine::GUIWindow> create = gui.GetWindow<Engine::GUIWindow>(L"CREATE_PLAYER"))
            create->Clicked.connect(this, &StartScreenControls::onCreateClicked, kStartScreenControlsSlotPriority);
        playerList = gui.GetWindow<Engine::GUIPanel>(L"PLAYER_LIST");
        if (const std::shared_ptr<Engine::GUIWindow> remove = gui.GetWindow<Engine::GUIWindow>(L"DELETE_PLAYER"))
            remove->Clicked.connect(this, &StartScreenControls::onDeleteClicked, kStartScreenControlsSlotPriority);
        gui.InputWindowSet.connect(this, &StartScreenControls::onInputWindowSet, kStartScreenControlsSlotPriority);
        gui.InputWindowReleased.connect(this, &StartScreenControls::onInputWindowReleased,
                                        kStartScreenControlsSlotPriority);
        if (Engine::IKeyInput* const keys = keyInput())
        {
            keys->signals[0].KeyTyped.connect(this, &StartScreenControls::onKeyTyped, kStartScreenControlsSlotPriority);
            keys->signals[0].KeyHold.connect(this, &StartScreenControls::onKeyHold, kStartScreenControlsSlotPriority);
        }
    }

    // Nothing is disconnected by hand: the has_slots base drops the connections in its destructor.
    StartScreenControls::~StartScreenControls() = default;

    void StartScreenControls::SetProfilManager(const std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>>& manager)
    {
        profils = manager;
        // Null only clears the link; the bar and the list keep what they showed.
        if (!manager)
            return;
        manager->ProfilsChanged.connect(this, &StartScreenControls::onProfilsChanged, kStartScreenControlsSlotPriority);
        // Profiles the manager already holds raised no signal here, so the first fill is asked for
        // directly.
        onProfilsChanged();
    }

    // The key signals are not bound to a window, so this decides whether a key is meant for the
    // name. The test of field matters: a null field would equal an empty input window pointer and
    // count as typing.
    bool StartScreenControls::typing() const
    {
        return field && gui.GetInputWindow() == field;
    }

    // Needs a field: typing() or the caller's own test has to come first. The cursor's character
    // index is narrowed to 16 bits, so 65535 is the highest that fits.
    void StartScreenControls::copyBack()
    {
        std::wstring text;
        Engine::GUIText& shown = field->GetTextObject();
        shown.SetText(input.GetText(text, false), false);
        shown.SetCursorChar(uint16_t(input.GetCursorChar()));
        shown.SetCursorPos(int32_t(input.GetCursorPosition()));
        shown.SetCursorVisible(true);
    }

    // AddChar stands last in the condition because it changes input: a key meant for another
    // window must not reach it. A space (32) passes the comparison, a tab (9) does not.
    int32_t StartScreenControls::onKeyTyped(Engine::KeyState&, const wchar_t& ch, Engine::ProcessedList&)
    {
        // Control characters come as held keys.
        if (typing() && ch >= L' ' && input.AddChar(ch))
        {
            copyBack();
            // An accepted character takes back the kNameNeeded message that onCreateClicked may
            // have set.
            if (caption)
                caption->GetTextObject().SetTextId(kNameCaption, false);
        }
        return 0;
    }

    int32_t StartScreenControls::onKeyHold(Engine::KeyState& keys, Engine::VirtualKeyCode::Enumeration key,
                                           Engine::ProcessedList&)
    {
        // The name is one line: Enter does not edit it.
        if (typing() && key != Engine::VirtualKeyCode::VKC_RETURN && input.HandleKey(key, &keys))
            copyBack();
        return 0;
    }

    int32_t StartScreenControls::onInputWindowSet(std::shared_ptr<Engine::GUIWindow>& window)
    {
        if (field && window == field)
            copyBack();
        return 0;
    }

    // A text cursor blinks, and a blinking screen is drawn again: it shows only where typing goes.
    int32_t StartScreenControls::onInputWindowReleased()
    {
        if (field)
            field->GetTextObject().SetCursorVisible(false);
        return 0;
    }

    // A name of exactly kMaxProfilNameLength characters still passes. With a maximum of 5
    // profiles, a count of 4 lets one more in and a count of 5 refuses it.
    bool StartScreenControls::CreatePlayer()
    {
        const std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>> manager = profils.lock();
        std::wstring name;
        input.GetText(name, false);
        if (!manager || name.empty() || name.size() > Misc::kMaxProfilNameLength ||
            manager->GetCount() >= manager->GetMaxProfils())
            return false;
        // Names must stay unique, because a list item carries only the player's name and
        // onPlayerClicked selects the profile by it.
        for (const std::shared_ptr<Misc::BaseProfil>& profil : manager->GetProfils())
            if (profil->GetName() == name)
                return false;
        return manager->AddProfil(true, std::make_shared<Misc::BaseProfil>(name));
    }

    // The caption changes only for an empty name; a taken name or a full manager leaves it as it
    // was.
    int32_t StartScreenControls::onCreateClicked(Engine::GUIWindow&, const Engine::CursorAction::Enumeration& action)
    {
        if (action != Engine::CursorAction::ACTION1)
            return 0;
        std::wstring name;
        // Without a name nothing is made: the field's caption says why until the player types.
        if (!CreatePlayer() && input.GetText(name, false).empty() && caption)
            caption->GetTextObject().SetTextId(kNameNeeded, false);
        return 0;
    }

    int32_t StartScreenControls::onProfilsChanged()
    {
        // The bar takes the plain count, not a fraction: three profiles set 3.0.
        if (const std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>> manager = profils.lock(); manager && slots)
            slots->SetValue(float(manager->GetCount()), false);
        rebuildPlayerList();
        return 0;
    }

    // The items are copies of the prefab, one row of its height each, named after the players;
    // they take the list's present look at once.
    void StartScreenControls::rebuildPlayerList()
    {
        const std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>> manager = profils.lock();
        std::shared_ptr<Engine::GUIWindow> prefab;
        // Leaving before the list is emptied keeps the old rows when the prefab is not found.
        if (!manager || !playerList || !gui.GetPrefab(prefab, L"PLAYER_ITEM"))
            return;
        playerList->RemoveAllSubWindows(true);
        const Engine::QUAD<float> row = prefab->GetCurrentState().shape.GetRelativ(0);
        // Only the prefab's height and its left and right edges are used, not its top. A prefab
        // reaching from 0.2 to 0.3 gives rows starting at 0, 0.1 and 0.2.
        const float height = row.P3[1] - row.P0[1];
        const std::wstring look = playerList->GetCurrentGoalName();
        float top = 0.0f;
        for (const std::shared_ptr<Misc::BaseProfil>& profil : manager->GetProfils())
        {
            const std::shared_ptr<Engine::GUIWindow> item = Engine::GUIWindow::CloneShared(prefab, true);
            // onPlayerClicked reads this name back to find the profile.
            item->GetComponent<Engine::Name>()->SetName(profil->GetName());
            item->GetTextObject().SetText(profil->GetName(), false);
            Engine::GUIShape& shape = item->GetCurrentState().shape;
            shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(row.P0[0], top, row.P1[0], top + height)));
            item->InvalidateFromState();
            top += height;
            // A list without a current goal gives no look to copy, so the items keep the prefab's
            // state.
            if (!look.empty())
            {
                Engine::GUIWindow::BlendToAnimGoalParams request(look, 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                                 false);
                item->BlendToAnimGoal(request);
            }
            item->Clicked.connect(this, &StartScreenControls::onPlayerClicked, kStartScreenControlsSlotPriority);
            playerList->AddSubWindow(item);
        }
    }

    int32_t StartScreenControls::onPlayerClicked(Engine::GUIWindow& window,
                                                 const Engine::CursorAction::Enumeration& action)
    {
        const std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>> manager = profils.lock();
        if (action != Engine::CursorAction::ACTION1 || !manager)
            return 0;
        // The window may go while the selection is announced: it is held until the end.
        const std::shared_ptr<Engine::GUIWindow> item = window.GetSharedPtr();
        manager->SelectProfil(window.GetName());
        if (playerList && item)
            playerList->ScrollIntoView(item);
        return 0;
    }

    // Returns the manager's own answer, so true depends on DeleteProfil and not merely on an
    // active player being there.
    bool StartScreenControls::DeleteActivePlayer()
    {
        const std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>> manager = profils.lock();
        if (!manager || !manager->GetActiveProfil())
            return false;
        return manager->DeleteProfil(manager->GetActiveProfil());
    }

    // The result is dropped: without an active player the click changes nothing and shows no
    // message.
    int32_t StartScreenControls::onDeleteClicked(Engine::GUIWindow&, const Engine::CursorAction::Enumeration& action)
    {
        if (action == Engine::CursorAction::ACTION1)
            DeleteActivePlayer();
        return 0;
    }
}
