#pragma once

#include "game/misc/settings/ValueManager.h"

#include <memory>
#include <string>

namespace Engine
{
    class GUICheckBoxButton;
}

namespace Mahjongg
{
    class MahjonggPropertys;

    // The player's settings of the mahjong rules, each with one check box. A missing box is left
    // out. Automatic zoom and perspective take the box's state at construction without applying
    // it; the profile's value applies once they are bound.

    // On: the board is centred and may grow to its default largest scale; off: it stays small.
    template <class P>
    class AutoZoom : public Misc::ValueManager<bool, P>
    {
    public:
        // byDefault: what a player who never chose gets.
        AutoZoom(std::shared_ptr<MahjonggPropertys> propertys, const std::wstring& key, const std::wstring& boxName,
                 bool byDefault = false);
        ~AutoZoom() override;

        void Apply() override;
        int32_t onCheckBoxChanged(Engine::GUICheckBoxButton& box, bool checked);

        // The largest board scale while automatic zoom is off.
        static constexpr float kSmallScale = 0.4f;

    private:
        std::shared_ptr<MahjonggPropertys> propertys;
        std::shared_ptr<Engine::GUICheckBoxButton> box;
    };

    template <class P>
    class Perspective : public Misc::ValueManager<bool, P>
    {
    public:
        Perspective(std::shared_ptr<MahjonggPropertys> propertys, const std::wstring& key, const std::wstring& boxName,
                    bool byDefault = false);
        ~Perspective() override;

        void Apply() override;
        int32_t onCheckBoxChanged(Engine::GUICheckBoxButton& box, bool checked);

    private:
        std::shared_ptr<MahjonggPropertys> propertys;
        std::shared_ptr<Engine::GUICheckBoxButton> box;
    };

    // Writes the process-wide casual-mode switch of MahjonggPropertys.
    template <class P>
    class CasualModeValueManagement : public Misc::ValueManager<bool, P>
    {
    public:
        CasualModeValueManagement(const std::wstring& key, const std::wstring& boxName);
        ~CasualModeValueManagement() override;

        void Apply() override;
        int32_t onCheckBoxChanged(Engine::GUICheckBoxButton& box, bool checked);

    private:
        std::shared_ptr<Engine::GUICheckBoxButton> box;
    };

    extern template class AutoZoom<Misc::BaseProfil>;
    extern template class Perspective<Misc::BaseProfil>;
    extern template class CasualModeValueManagement<Misc::BaseProfil>;
}
