/*
 * Connects three yes-or-no settings to their check boxes and to the mahjong properties. Data runs
 * both ways: a click reaches onCheckBoxChanged, which hands it to SetValue, while Apply pushes the
 * stored value out to the box and on to the properties. Because Apply itself sets the box, the
 * click handlers do nothing while IsApplying() is true. The template bodies live here, so other
 * sources link against the instantiations at the end.
 */
#include "game/mahjongg/MahjonggSettings.h"

#include "engine/gui/controls/GUICheckBoxButton.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/misc/settings/ProfileSettings.h"

namespace Mahjongg
{
    namespace
    {
        constexpr uint32_t kLastSlot = 0x7FFFFFFF;

        // The box of that name, its state taken as the value and its changes connected.
        template <class Setting>
        std::shared_ptr<Engine::GUICheckBoxButton> bindBox(Setting& setting, const std::wstring& name, bool& value)
        {
            std::shared_ptr<Engine::GUICheckBoxButton> box = Misc::FindSettingControl<Engine::GUICheckBoxButton>(name);
            if (box)
            {
                // With a box, its state replaces whatever the base constructor left in value,
                // byDefault included; without one, that value stays.
                value = box->IsChecked();
                box->CheckChanged.connect(&setting, &Setting::onCheckBoxChanged, kLastSlot);
            }
            return box;
        }
    }

    template <class P>
    AutoZoom<P>::AutoZoom(std::shared_ptr<MahjonggPropertys> propertys, const std::wstring& key,
                          const std::wstring& boxName, const bool byDefault)
        : Misc::ValueManager<bool, P>(key, byDefault), propertys(std::move(propertys))
    {
        // The qualifier on value is needed because it sits in a base class that depends on P. In
        // this body propertys means the parameter, which has already been moved from.
        box = bindBox(*this, boxName, this->value);
    }

    template <class P>
    AutoZoom<P>::~AutoZoom() = default;

    template <class P>
    void AutoZoom<P>::Apply()
    {
        if (box)
            box->SetChecked(this->value);
        if (!propertys)
            return;
        propertys->autoCenter = this->value;
        // On gives maxScaleGesDefault, off gives 0.4. Without properties only the box has been
        // updated.
        propertys->maxScaleGes = this->value ? propertys->maxScaleGesDefault : kSmallScale;
    }

    template <class P>
    int32_t AutoZoom<P>::onCheckBoxChanged(Engine::GUICheckBoxButton&, bool checked)
    {
        if (!this->IsApplying())
            this->SetValue(checked);
        return 0;
    }

    template <class P>
    Perspective<P>::Perspective(std::shared_ptr<MahjonggPropertys> propertys, const std::wstring& key,
                                const std::wstring& boxName, const bool byDefault)
        : Misc::ValueManager<bool, P>(key, byDefault), propertys(std::move(propertys))
    {
        box = bindBox(*this, boxName, this->value);
    }

    template <class P>
    Perspective<P>::~Perspective() = default;

    template <class P>
    void Perspective<P>::Apply()
    {
        if (box)
            box->SetChecked(this->value);
        if (!propertys)
            return;
        propertys->usePerspective = this->value;
        // The flag is already written when ApplyPerspective runs, and both get the same value.
        propertys->ApplyPerspective(this->value);
    }

    template <class P>
    int32_t Perspective<P>::onCheckBoxChanged(Engine::GUICheckBoxButton&, bool checked)
    {
        if (!this->IsApplying())
            this->SetValue(checked);
        return 0;
    }

    template <class P>
    CasualModeValueManagement<P>::CasualModeValueManagement(const std::wstring& key, const std::wstring& boxName)
        : Misc::ValueManager<bool, P>(key, false)
    {
        box = bindBox(*this, boxName, this->value);
    }

    template <class P>
    CasualModeValueManagement<P>::~CasualModeValueManagement() = default;

    template <class P>
    void CasualModeValueManagement<P>::Apply()
    {
        if (box)
            box->SetChecked(this->value);
        // The switch is static, so this class holds no properties pointer and makes the call even
        // without a box.
        MahjonggPropertys::SetCasualMode(this->value);
    }

    template <class P>
    int32_t CasualModeValueManagement<P>::onCheckBoxChanged(Engine::GUICheckBoxButton&, bool checked)
    {
        if (!this->IsApplying())
            this->SetValue(checked);
        return 0;
    }

    // Using another profile type needs a line of its own here, or the program will not link.
    template class AutoZoom<Misc::BaseProfil>;
    template class Perspective<Misc::BaseProfil>;
    template class CasualModeValueManagement<Misc::BaseProfil>;
}
