#pragma once

#include "game/misc/profile/BaseSelectValue.h"
#include "game/misc/profile/ValueSelectManager.h"
#include "game/misc/progress/Unlock.h"

#include <memory>
#include <string>

namespace Engine
{
    class Animation2D;
    class GUISystem;
    namespace XML
    {
        class Node;
    }
}

namespace Mahjongg
{
    // One board background of the catalogue: a prefab window of the background manager's own GUI
    // system, copied under the window "DRAW_BACKGROUND" while it is chosen, with a thumbnail for
    // the options pages and the unlocks it waits for.
    class Background : public Misc::BaseSelectValue
    {
    public:
        Background(std::shared_ptr<Misc::UnlockManager> unlocks, std::weak_ptr<Engine::GUISystem> guiSystem);
        ~Background() override;

        // ANIMATION, THUMB (the thumbnail: THUMB's animation, else ANIMATION's), GUI (default the
        // name) and NEEDED_UNLOCKS.
        void ReadValue(const Engine::XML::Node& node) override;
        bool IsUnlocked() const override;
        // Replaces the subwindows of "DRAW_BACKGROUND" by a deep copy of the prefab; nothing when
        // either is missing.
        void OnSelected() override;
        void OnDeselected() override {}

        const std::shared_ptr<Engine::Animation2D>& GetThumbnail() const { return thumbnail; }
        const std::wstring& GetGUI() const { return gui; }
        const Misc::NeededUnlocks& GetNeededUnlocks() const { return neededUnlocks; }

    private:
        std::shared_ptr<Engine::Animation2D> thumbnail;
        Misc::NeededUnlocks neededUnlocks;
        std::shared_ptr<Misc::UnlockManager> unlockManager;
        std::weak_ptr<Engine::GUISystem> guiSystem;
        std::wstring gui;
    };

    // The background catalogue ("backgrounds*.bg"), with a GUI system of its own for the prefabs
    // of its GUI files; the GUI system goes back to the engine with the manager.
    class BackgroundManager : public Misc::ValueSelectManager<Background, Misc::BaseProfil>
    {
    public:
        explicit BackgroundManager(std::shared_ptr<Misc::UnlockManager> unlocks,
                                   const std::wstring& key = L"BACKGROUND");
        ~BackgroundManager() override;

        // TEXTURE_FILE, ANIMATION_FILE and GUI_FILE children, then the entries.
        void Load(const Engine::XML::Node& node) override;
        std::shared_ptr<Background> CreateValue() override;

        std::shared_ptr<Engine::GUISystem> GetGUISystem() const { return guiSystem.lock(); }

    private:
        std::shared_ptr<Misc::UnlockManager> unlockManager;
        std::weak_ptr<Engine::GUISystem> guiSystem;
    };
}
