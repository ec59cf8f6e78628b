#pragma once

#include "engine/engine/core/Signals.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

#include <locale>
#include <memory>
#include <sstream>
#include <string>

namespace Misc
{
    // The text a setting's value is stored as in a profile, and back. Values go through wide
    // string streams in the classic locale: floats with six significant digits, bools as "1" and
    // "0", texts as the word up to the first white space. A text that does not convert gives the
    // stream's result (0, false or the empty word).
    template <typename T>
    struct SettingText
    {
        static std::wstring ToString(const T& value)
        {
            std::wostringstream stream;
            stream.imbue(std::locale::classic());
            stream << value;
            return stream.str();
        }
        static T FromString(const std::wstring& text)
        {
            std::wistringstream stream(text);
            stream.imbue(std::locale::classic());
            T value{};
            stream >> value;
            return value;
        }
    };

    template <>
    struct SettingText<std::wstring>
    {
        static std::wstring ToString(const std::wstring& value) { return value; }
        static std::wstring FromString(const std::wstring& text)
        {
            std::wistringstream stream(text);
            stream.imbue(std::locale::classic());
            std::wstring word;
            stream >> word;
            return word;
        }
    };

    // One setting: its value, the default taken when a profile holds none, and the key it is
    // stored under in the active profile once bound to a profile manager. Subclasses keep their
    // controls and the engine in step with the value in Apply.
    template <typename T, class P>
    class ValueManager : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using Manager = ProfilManager<P>;

        ValueManager(const std::wstring& key, const T& defaultValue)
            : value(defaultValue), defaultValue(defaultValue), key(key)
        {
        }
        ~ValueManager() override = default;
        ValueManager(const ValueManager&) = delete;
        ValueManager& operator=(const ValueManager&) = delete;

        virtual std::wstring ValueToString(const T& v) const { return SettingText<T>::ToString(v); }
        virtual T StringToValue(const std::wstring& text) const { return SettingText<T>::FromString(text); }
        // Makes the engine, the game and the controls show the value.
        virtual void Apply() = 0;

        // Stores (when a profile is active), applies and announces, also an unchanged value.
        void SetValue(const T& v)
        {
            const T old = value;
            value = v;
            if (profilManager)
                if (const std::shared_ptr<P> profil = profilManager->GetActiveProfil())
                    profil->SetValue(key, ValueToString(v));
            ++applying;
            Apply();
            --applying;
            ValueChanged.emit(value, old);
        }

        // From now on the value follows the active profile; an empty manager unbinds.
        void SetProfilManager(std::shared_ptr<Manager> manager)
        {
            if (profilManager)
            {
                profilManager->ActiveProfilChanged.disconnect(this);
                profilManager->ProfilAdded.disconnect(this);
            }
            profilManager = std::move(manager);
            if (!profilManager)
                return;
            profilManager->ActiveProfilChanged.connect(this, &ValueManager::onActiveProfilChanged, 0x7FFFFFFF);
            if (newProfilsTakeValue)
                profilManager->ProfilAdded.connect(this, &ValueManager::onProfilAdded, 0x7FFFFFFF);
            takeFrom(profilManager->GetActiveProfil());
        }

        int32_t onActiveProfilChanged(std::shared_ptr<BaseProfil> now, std::shared_ptr<BaseProfil> /*previous*/)
        {
            takeFrom(now);
            return 0;
        }

        // Before the new player becomes active, and so before anyone else reads his values.
        int32_t onProfilAdded(const std::wstring& name)
        {
            if (!profilManager)
                return 0;
            if (const std::shared_ptr<P> profil = profilManager->Get(name); profil && !profil->HasValue(key))
                profil->SetValue(key, ValueToString(value));
            return 0;
        }

        const T& GetValue() const { return value; }
        const T& GetDefault() const { return defaultValue; }
        const std::wstring& GetKey() const { return key; }
        const std::shared_ptr<Manager>& GetProfilManager() const { return profilManager; }
        // While SetValue applies: a control that reports the value it was just given makes no
        // second change (the store and the signals happen once, and a control's clamped or
        // snapped display does not replace the value).
        bool IsApplying() const { return applying > 0; }

        // (new value, value before), after every SetValue.
        SigSlot::signal2<const T&, const T&, SigSlot::multi_threaded_local> ValueChanged;

    protected:
        // Set before SetProfilManager by settings whose controls are the new-player form's: a
        // player just made, who holds no value yet, takes the value the controls showed when he
        // was made rather than the default.
        void NewProfilsTakeValue() { newProfilsTakeValue = true; }

        T value;
        T defaultValue;
        std::wstring key;

    private:
        void takeFrom(const std::shared_ptr<BaseProfil>& profil)
        {
            if (profil && profil->HasValue(key))
                SetValue(StringToValue(profil->GetValue(key)));
            else
                SetValue(defaultValue);
        }

        std::shared_ptr<Manager> profilManager;
        int applying = 0;
        bool newProfilsTakeValue = false;
    };
}
