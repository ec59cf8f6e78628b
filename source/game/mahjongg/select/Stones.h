#pragma once

#include "game/misc/profile/BaseSelectValue.h"
#include "game/misc/profile/ValueSelectManager.h"
#include "game/misc/progress/Unlock.h"

#include <memory>
#include <string>

namespace Engine
{
    class Animation2D;
    namespace XML
    {
        class Node;
    }
}

namespace Mahjongg
{
    class MahjonggPropertys;

    // One tile set of the catalogue: the name of a loaded tile set that becomes active while it is
    // chosen, with a thumbnail and the unlocks it waits for.
    class Stones : public Misc::BaseSelectValue
    {
    public:
        Stones(std::shared_ptr<Misc::UnlockManager> unlocks, std::shared_ptr<MahjonggPropertys> settings);
        ~Stones() override;

        // SET, THUMB and NEEDED_UNLOCKS.
        void ReadValue(const Engine::XML::Node& node) override;
        bool IsUnlocked() const override;
        // Activates the set; a set that is not loaded leaves the active one.
        void OnSelected() override;
        void OnDeselected() override {}

        const std::wstring& GetSet() const { return set; }
        const std::shared_ptr<Engine::Animation2D>& GetThumbnail() const { return thumbnail; }

    private:
        std::wstring set;
        std::shared_ptr<Engine::Animation2D> thumbnail;
        Misc::NeededUnlocks neededUnlocks;
        std::shared_ptr<Misc::UnlockManager> unlockManager;
        std::shared_ptr<MahjonggPropertys> settings;
    };

    // The tile-set catalogue ("Stones*.stn"): its SET_FILEs load the tile sets into the settings.
    class StonesManager : public Misc::ValueSelectManager<Stones, Misc::BaseProfil>
    {
    public:
        StonesManager(std::shared_ptr<Misc::UnlockManager> unlocks, std::shared_ptr<MahjonggPropertys> settings,
                      const std::wstring& key = L"STONES");
        ~StonesManager() override;

        // TEXTURE_FILE, ANIMATION_FILE and SET_FILE children, then the entries.
        void Load(const Engine::XML::Node& node) override;
        std::shared_ptr<Stones> CreateValue() override;

    private:
        std::shared_ptr<Misc::UnlockManager> unlockManager;
        std::shared_ptr<MahjonggPropertys> settings;
    };
}
