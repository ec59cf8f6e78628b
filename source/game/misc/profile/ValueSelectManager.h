#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Misc
{
    // A catalogue of values the player picks one of (T derives from BaseSelectValue): the current
    // value, stored by name in the active profile under the key, and followed when the profile
    // changes. A temporary choice (a level's own background) changes the current value without
    // touching the profile and remembers the value it replaced, so that it can be put back.
    template <class T, class P>
    class ValueSelectManager : public Engine::BaseManagerSharedPtr<T>
    {
        using Registry = Engine::BaseManagerSharedPtr<T>;

    public:
        explicit ValueSelectManager(const std::wstring& key) : key(key) {}
        ~ValueSelectManager() override
        {
            if (profilManager)
                profilManager->ActiveProfilChanged.disconnect(this);
        }
        ValueSelectManager(const ValueSelectManager&) = delete;
        ValueSelectManager& operator=(const ValueSelectManager&) = delete;

        // Loads the catalogue when one is given, then follows the profile manager.
        void Setup(std::shared_ptr<ProfilManager<P>> manager, const Engine::XML::Node* node = nullptr)
        {
            if (node)
                Load(*node);
            SetProfilManager(std::move(manager));
        }

        // The entries named like the key (the first of a name stays) and DEFAULT_VALUE; without a
        // default the first unlocked entry by name is it.
        virtual void Load(const Engine::XML::Node& node)
        {
            bool added = false;
            for (const Engine::XML::Node* child : node.GetChildren(key, false))
            {
                std::shared_ptr<T> entry = CreateValue();
                if (!entry)
                    continue;
                entry->Load(*child);
                added = Registry::Add(entry) || added;
            }
            if (added)
                ListChanged.emit();
            node.GetAttributeValue(defaultValue, L"DEFAULT_VALUE");
            if (defaultValue.empty())
            {
                const std::vector<std::shared_ptr<T>> unlocked = GetUnlockedValues();
                if (!unlocked.empty())
                    defaultValue = unlocked.front()->GetName();
            }
        }
        virtual std::shared_ptr<T> CreateValue() = 0;

        void SetValue(std::shared_ptr<T> value) { select(std::move(value), false); }
        void SetTemporaryValue(std::shared_ptr<T> value) { select(std::move(value), true); }
        void SetValueByName(const std::wstring& name)
        {
            if (std::shared_ptr<T> found = resolve(name))
                SetValue(std::move(found));
        }
        void SetTemporaryValueByName(const std::wstring& name)
        {
            if (std::shared_ptr<T> found = resolve(name))
                SetTemporaryValue(std::move(found));
        }

        std::shared_ptr<T> GetValue() const { return current; }
        std::wstring GetValueName() const { return current ? current->GetName() : std::wstring(); }
        // The value that was current before the first temporary choice; empty otherwise.
        std::shared_ptr<T> GetPreviousValue() const { return previous; }
        const std::wstring& GetDefaultValue() const { return defaultValue; }
        const std::wstring& GetKey() const { return key; }

        // The unlocked entries in name order.
        std::vector<std::shared_ptr<T>> GetUnlockedValues() const
        {
            std::vector<std::shared_ptr<T>> unlocked;
            for (const std::shared_ptr<T>& entry : Registry::GetAll())
                if (entry->IsUnlocked())
                    unlocked.push_back(entry);
            return unlocked;
        }
        // The same, stably sorted by SORT_ID.
        std::vector<std::shared_ptr<T>> GetUnlockedValuesSorted() const
        {
            std::vector<std::shared_ptr<T>> unlocked = GetUnlockedValues();
            std::stable_sort(unlocked.begin(), unlocked.end(),
                             [](const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
                                 return a->GetSortId() < b->GetSortId();
                             });
            return unlocked;
        }

        // Follows the manager's active profile, selecting the value it stores.
        void SetProfilManager(std::shared_ptr<ProfilManager<P>> manager)
        {
            if (profilManager)
                profilManager->ActiveProfilChanged.disconnect(this);
            profilManager = std::move(manager);
            if (!profilManager)
                return;
            profilManager->ActiveProfilChanged.connect(this, &ValueSelectManager::onActiveProfilChanged, 0x7FFFFFFF);
            if (const std::shared_ptr<P> active = profilManager->GetActiveProfil())
                SetValueByName(active->GetValue(key));
        }
        const std::shared_ptr<ProfilManager<P>>& GetProfilManager() const { return profilManager; }

        int32_t onActiveProfilChanged(std::shared_ptr<BaseProfil> newProfil, std::shared_ptr<BaseProfil> /*old*/)
        {
            if (newProfil)
                SetValueByName(newProfil->GetValue(key));
            return 0;
        }

        // (new current value, the value current before), after every selection.
        SigSlot::signal2<std::shared_ptr<T>, std::shared_ptr<T>, SigSlot::multi_threaded_local> ValueChanged;
        // After a load registered at least one entry.
        SigSlot::signal0<SigSlot::multi_threaded_local> ListChanged;

    private:
        // The named entry (even a locked one), else the default, else the first unlocked one.
        std::shared_ptr<T> resolve(const std::wstring& name) const
        {
            if (std::shared_ptr<T> found = Registry::Get(name))
                return found;
            if (std::shared_ptr<T> fallback = Registry::Get(defaultValue))
                return fallback;
            const std::vector<std::shared_ptr<T>> unlocked = GetUnlockedValues();
            return unlocked.empty() ? nullptr : unlocked.front();
        }

        void select(std::shared_ptr<T> value, bool temporary)
        {
            const std::shared_ptr<T> before = current;
            if (value != current)
            {
                if (!temporary)
                    previous.reset();
                else if (!previous)
                    previous = current;
                if (current)
                {
                    current->SetSelected(false);
                    current->OnDeselected();
                }
                current = std::move(value);
                if (current)
                {
                    current->SetSelected(true);
                    current->OnSelected();
                    if (!temporary && profilManager)
                        if (const std::shared_ptr<P> active = profilManager->GetActiveProfil())
                            active->SetValue(key, current->GetName());
                }
            }
            ValueChanged.emit(current, before);
        }

        std::shared_ptr<ProfilManager<P>> profilManager;
        std::shared_ptr<T> current;
        std::shared_ptr<T> previous;
        std::wstring key;
        std::wstring defaultValue;
    };
}
