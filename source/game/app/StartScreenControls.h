#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/gui/controls/TextInput.h"

#include <cstdint>
#include <memory>

namespace Engine
{
    class GUIPanel;
    class GUIProgressbar;
    class GUISystem;
    class GUIWindow;
    class KeyState;
    class ProcessedList;
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    class BaseProfil;
    template <class T>
    class ProfilManager;
}

namespace Mahjongg
{
    // The start screen's player controls: typing into the name field while it is the input
    // window (its text cursor shows only then), "Create player" with the typed name, the bar of
    // taken profile slots, and the list of players (PLAYER_LIST, one copy of the prefab
    // PLAYER_ITEM per player, in the manager's order) where a click makes a player active and
    // "Delete player" removes the active one.
    class StartScreenControls : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // inputElement holds the editing rules of the name field; null keeps the defaults.
        StartScreenControls(Engine::GUISystem& gui, const Engine::XML::Node* inputElement);
        ~StartScreenControls() override;
        StartScreenControls(const StartScreenControls&) = delete;
        StartScreenControls& operator=(const StartScreenControls&) = delete;

        // Not owned: the game ends the manager's life when it saves the profiles.
        void SetProfilManager(const std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>>& manager);
        // A new active player named as the field reads; false for an empty or taken name or
        // when every slot is taken.
        bool CreatePlayer();

        const Engine::TextInput& GetInput() const { return input; }

        int32_t onKeyTyped(Engine::KeyState& keys, const wchar_t& ch, Engine::ProcessedList& list);
        int32_t onKeyHold(Engine::KeyState& keys, Engine::VirtualKeyCode::Enumeration key, Engine::ProcessedList& list);
        int32_t onCreateClicked(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onProfilsChanged();
        int32_t onPlayerClicked(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onDeleteClicked(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onInputWindowSet(std::shared_ptr<Engine::GUIWindow>& window);
        int32_t onInputWindowReleased();

        // Deletes the active player; false without one.
        bool DeleteActivePlayer();
        const std::shared_ptr<Engine::GUIPanel>& GetPlayerList() const { return playerList; }

        static constexpr const wchar_t* kNameCaption = L"GUI_NAME_CAPTION";
        static constexpr const wchar_t* kNameNeeded = L"GUI_NAME_NEEDED";

    private:
        void rebuildPlayerList();

        bool typing() const;
        void copyBack();

        Engine::GUISystem& gui;
        std::shared_ptr<Engine::GUIWindow> field;
        std::shared_ptr<Engine::GUIWindow> caption;
        std::shared_ptr<Engine::GUIProgressbar> slots;
        std::shared_ptr<Engine::GUIPanel> playerList;
        std::weak_ptr<Misc::ProfilManager<Misc::BaseProfil>> profils;
        Engine::TextInput input;
    };
}
