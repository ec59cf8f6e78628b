#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/progress/ProgressEnums.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Misc
{
    class BaseProfil;
    template <class T>
    class ProfilManager;

    // One named progress counter of the player: unlocked while its value has reached its
    // threshold. Values are written through the manager, which relays every write.
    class Unlock : public Engine::NamedObject
    {
    public:
        // From an UNLOCK element: NAME, DEFAULT_VALUE (also the value), UNLOCK_AT, TEMPORARY.
        explicit Unlock(const Engine::XML::Node& element);
        // Threshold 1.
        Unlock(const std::wstring& name, const int32_t& value, const bool& temporary, const int32_t& defaultValue);
        // Value and default 1 when unlocked, else 0; threshold 1.
        static std::shared_ptr<Unlock> FromFlags(const std::wstring& name, const bool& unlocked, const bool& temporary,
                                                 const bool& defaultUnlocked);

        bool IsUnlocked() const { return value >= threshold; }
        int32_t GetValue() const { return value; }
        int32_t GetDefaultValue() const { return defaultValue; }
        int32_t GetThreshold() const { return threshold; }
        bool IsTemporary() const { return temporary; }

        // Stores the value and announces it, also when it did not change.
        void SetValue(const int32_t& newValue);

        // Reads the attribute named after the unlock (byName) or COUNTER; only a present
        // attribute sets the value (and announces it).
        void LoadValue(const Engine::XML::Node& element, const bool& byName);
        // Appends the value: an attribute named after the unlock (byName) or a child element of
        // that name carrying COUNTER. A temporary unlock writes nothing. Always false.
        bool SaveValue(Engine::XML::Node& element, const bool& byName) const;

        // (unlock, unlocked), after every write of the value.
        SigSlot::signal2<Unlock&, const bool&, SigSlot::multi_threaded_local> LockChanged;

    private:
        bool temporary = false;
        int32_t value = 0;
        int32_t defaultValue = 0;
        int32_t threshold = 1;
    };

    // One test of a condition on one unlock.
    struct NeededUnlockEntry
    {
        std::wstring name;
        int32_t value = 0;
        UnlockCompareType::Enumeration type = UnlockCompareType::UNLOCKED;
    };

    // A condition on unlocks: entries and nested conditions, each combined with AND or OR.
    struct NeededUnlocks
    {
        // NEEDED_UNLOCK then NEEDED_UNLOCKS children as sub-conditions, AND_SUBS, AND and the
        // UNLOCKED entries.
        void Load(const Engine::XML::Node& element);
        // No entry here nor in any sub-condition.
        bool IsEmpty() const;
        // Every entry name equal to oldName, recursively, becomes newName.
        void Rename(const std::wstring& oldName, const std::wstring& newName);

        std::vector<NeededUnlockEntry> entries;
        bool andEntries = true;
        std::vector<NeededUnlocks> subs;
        bool andSubs = true;
    };

    // An action on unlocks: one operation on each named unlock, then the nested actions.
    struct ChangeUnlocks
    {
        // TYPE, COUNTER, UNLOCK, TEMPORARY, the text properties as names, then CHANGE_UNLOCK and
        // CHANGE_UNLOCKS children as nested actions.
        void Load(const Engine::XML::Node& element);

        std::vector<std::wstring> names;
        UnlockChangeType::Enumeration type = UnlockChangeType::CHANGE;
        int32_t value = 0;
        bool unlock = true;
        bool temporary = false;
        std::vector<ChangeUnlocks> nested;
    };

    // The registry of all unlocks: evaluates conditions, applies actions, keeps the values per
    // player and relays every change.
    class UnlockManager : public Engine::BaseManagerSharedPtr<Unlock>
    {
    public:
        explicit UnlockManager(const bool& storeByName = true);
        ~UnlockManager() override;

        UnlockManager(const UnlockManager&) = delete;
        UnlockManager& operator=(const UnlockManager&) = delete;

        // THROW_GLOBAL_EVENTS and the UNLOCK children of one file; the first definition of a name
        // wins. Then reloads the current profile.
        void Load(const Engine::XML::Node& root);
        // Every file found for the pattern, in the order found; a file that does not read is
        // skipped (the reader names it).
        void LoadFromFiles(const std::wstring& pattern, const int& sortFlags);

        // Follows the manager's active profile and stores the values whenever it saves.
        void SetProfilManager(std::shared_ptr<ProfilManager<BaseProfil>> manager);

        bool IsUnlocked(const std::wstring& name) const;
        bool CheckNeededUnlocks(const NeededUnlocks& condition) const;
        void ChangeUnlocks(const Misc::ChangeUnlocks& action);

        std::shared_ptr<Unlock> SetUnlocked(const std::wstring& name, const bool& unlocked, const bool& temporary,
                                            const bool& defaultUnlocked);
        std::shared_ptr<Unlock> SetUnlockValue(const std::wstring& name, const int& value, const bool& temporary,
                                               const int& defaultValue);
        // Adds with wrap-around at 32 bits.
        std::shared_ptr<Unlock> IncUnlockValue(const std::wstring& name, const int& delta, const bool& temporary,
                                               const int& defaultValue);
        std::shared_ptr<Unlock> GetOrAddUnlock(const std::wstring& name, const int& value, const bool& temporary,
                                               const int& defaultValue);

        // Stores the values into the current profile, resets every unlock and reads profil's.
        void setProfil(std::shared_ptr<BaseProfil> profil);
        void updateProfil();
        const std::shared_ptr<BaseProfil>& GetProfil() const { return profil; }
        // While setProfil reads a player's values: each value announced then is a stored one, not news.
        bool IsReadingProfil() const { return readingProfil; }
        bool IsThrowingGlobalEvents() const { return throwGlobalEvents; }
        bool IsStoringByName() const { return storeByName; }

        int32_t onActiveProfilChanged(std::shared_ptr<BaseProfil> newProfil, std::shared_ptr<BaseProfil> oldProfil);
        int32_t onBeforeSave();
        int32_t onLockChangedPriv(Unlock& unlock, const bool& unlocked);

        // Relays every unlock's LockChanged.
        SigSlot::signal2<Unlock&, const bool&, SigSlot::multi_threaded_local> LockChanged;

    private:
        // Adds a new unlock and listens to it; false when the name is taken.
        bool adopt(const std::shared_ptr<Unlock>& unlock);

        std::shared_ptr<BaseProfil> profil;
        bool storeByName;
        bool throwGlobalEvents = false;
        bool readingProfil = false;
    };
}
