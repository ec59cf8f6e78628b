#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/xml/XMLNode.h"

#include <cstdint>
#include <map>
#include <string>

namespace Misc
{
    // One player: named text values (every setting is stored as text) and XML variables, one
    // element per component that keeps structured progress in the profile. The profile's name is
    // its Name component, and the key of the manager's registry.
    class BaseProfil : public Engine::NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // Named after its object id.
        BaseProfil();
        explicit BaseProfil(const std::wstring& name);
        ~BaseProfil() override;

        BaseProfil(const BaseProfil&) = delete;
        BaseProfil& operator=(const BaseProfil&) = delete;

        // The profile as a "PROFIL" element holds it: the name, one "VALUE" per value in name
        // order and a copy of the variables.
        void Save(Engine::XML::Node& element) const override;
        // Reads a "PROFIL" element over what the profile holds; VALUEs without NAME or VALUE are
        // skipped.
        void Load(const Engine::XML::Node& element) override;
        // The same for an element that is not needed afterwards: its VARIABLES are taken over
        // rather than copied, and are gone from it when onLoad sees it.
        void Load(Engine::XML::Node&& element);

        // Save for an element that lives only while the file is written: the variables move into
        // it instead of being copied, and are empty in the profile (and in what onSave sees)
        // until TakeBackVariables has them back from the same element.
        void SaveLendingVariables(Engine::XML::Node& element);
        void TakeBackVariables(Engine::XML::Node& element);

        bool HasValue(const std::wstring& name) const;
        // The stored text, empty when there is none.
        std::wstring GetValue(const std::wstring& name) const;
        // The stored text read as T; see the specialisations.
        template <typename T>
        T GetValue(const std::wstring& name) const;
        // Stores and announces, also when the text did not change.
        void SetValue(const std::wstring& name, const std::wstring& text);
        const std::map<std::wstring, std::wstring>& GetValues() const { return values; }

        // Replaces the readable variables of the element's name by a copy of it and announces it.
        void SetVariable(const Engine::XML::Node& element);
        // The same, taking the element over instead of copying it.
        void SetVariable(Engine::XML::Node&& element);
        const Engine::XML::Node& GetVariables() const { return variables; }

        bool IsActive() const { return active; }
        // Called by the profile manager only: the flag, the text variables "$(PLAYER_NAME)" and
        // "$(PROFILE_NAME)", then the hook.
        void Activate();
        void Deactivate();

        // Keeps the player-name texts with the name of the active profile.
        int32_t onNameChanged(Engine::Object& object, const std::wstring& oldName, std::wstring& newName);

        // Whether names (the profile's, the active one's) are child elements with one text
        // property rather than attributes NAME and ACTIVE_PROFIL; one switch for every profile and
        // manager of the process.
        static bool IsElementForm();
        static void SetElementForm(bool elementForm);

        // (profile, value name), whenever a value is stored or loaded.
        SigSlot::signal2<BaseProfil&, const std::wstring&, SigSlot::multi_threaded_local> ValueChanged;
        // (profile, element name, the new element), whenever a variable element is replaced.
        SigSlot::signal3<BaseProfil&, const std::wstring&, const Engine::XML::Node&, SigSlot::multi_threaded_local>
            VariableChanged;

    protected:
        virtual void onLoad(const Engine::XML::Node& element);
        virtual void onSave(Engine::XML::Node& element) const;
        virtual void onActivate();
        virtual void onDeactivate();

    private:
        void listenToOwnName();

        bool active = false;
        bool variablesLent = false;
        std::map<std::wstring, std::wstring> values;
        Engine::XML::Node variables;
    };

    // Only the text 1 (as a decimal integer) is true; 0, any other text and an absent value are
    // false. Callers that want another default ask HasValue first.
    template <>
    bool BaseProfil::GetValue<bool>(const std::wstring& name) const;
}
