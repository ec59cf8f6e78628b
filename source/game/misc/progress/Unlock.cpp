/*
 * Keeps the player's named progress counters, tests conditions on them, applies actions to them
 * and carries their values to and from the active profile. Once an unlock is built, its value
 * changes only through Unlock::SetValue, whose signal the manager passes on through its own
 * LockChanged and, if switched on, as a global event. Conditions and actions are trees read from
 * XML: checking a condition creates nothing, while an action creates the unlocks it names but
 * cannot find. A profile change runs in a fixed order: store into the old profile, reset every
 * unlock to its default, then read the new profile.
 */
#include "game/misc/progress/Unlock.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/ProgressLog.h"

#include <utility>

namespace Misc
{
    namespace
    {
        // The largest signed 32-bit value, shared by every slot the manager connects: those on its
        // unlocks and those on the profile manager.
        constexpr uint32_t kUnlockSlotPriority = 0x7FFFFFFF;

        // The by-value parameter is both the fallback and the target of the read, so this relies
        // on GetAttributeValue leaving its target alone when it reads nothing.
        template <typename T>
        T AttributeOr(const Engine::XML::Node& node, const wchar_t* name, T fallback)
        {
            node.GetAttributeValue(fallback, name);
            return fallback;
        }

        // Two's complement wrap-around, as a 32-bit counter does.
        int32_t WrappingAdd(int32_t a, int32_t b)
        {
            // Signed overflow is undefined in C++, unsigned arithmetic wraps: 2147483647 + 1
            // becomes -2147483648 instead of undefined behaviour.
            return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
        }

        // Tests one entry against an unlock, which may be null when no unlock has that name. The
        // unlock's value is the left operand and the entry's VALUE the right one.
        bool EntryHolds(const NeededUnlockEntry& entry, const Unlock* unlock)
        {
            const int32_t v = entry.value;
            const uint32_t bits = static_cast<uint32_t>(v);
            if (!unlock)
            {
                // A missing unlock counts as locked with value 0, so each case is the test below
                // with 0 put in for the value. GREATER asks 0 > v, hence v < 0: an entry with
                // VALUE -1 holds although the unlock does not exist. Keep both switches in step
                // when a type is added.
                switch (entry.type)
                {
                case UnlockCompareType::UNLOCKED:
                    return false;
                case UnlockCompareType::LOCKED:
                    return true;
                case UnlockCompareType::SAME:
                    return v == 0;
                case UnlockCompareType::GREATER:
                    return v < 0;
                case UnlockCompareType::SMALLER:
                    return v > 0;
                case UnlockCompareType::GREATER_SAME:
                    return v <= 0;
                case UnlockCompareType::SMALLER_SAME:
                    return v >= 0;
                case UnlockCompareType::OR:
                    return v != 0;
                case UnlockCompareType::AND:
                    return false;
                case UnlockCompareType::NOR:
                    return v == 0;
                case UnlockCompareType::NAND:
                    return true;
                default:
                    return false;
                }
            }
            const int32_t x = unlock->GetValue();
            const uint32_t xBits = static_cast<uint32_t>(x);
            switch (entry.type)
            {
            // UNLOCKED and LOCKED go by the unlock's own threshold and ignore the entry's VALUE.
            case UnlockCompareType::UNLOCKED:
                return unlock->IsUnlocked();
            case UnlockCompareType::LOCKED:
                return !unlock->IsUnlocked();
            case UnlockCompareType::SAME:
                return x == v;
            case UnlockCompareType::GREATER:
                return x > v;
            case UnlockCompareType::SMALLER:
                return x < v;
            case UnlockCompareType::GREATER_SAME:
                return x >= v;
            case UnlockCompareType::SMALLER_SAME:
                return x <= v;
            // The bit tests give a yes or no over all 32 bits. With value 4 and VALUE 3, OR holds
            // (7), AND fails (no common bit), NOR fails and NAND holds. OR and NOR look at both
            // numbers together, so any nonzero VALUE alone settles them.
            case UnlockCompareType::OR:
                return (xBits | bits) != 0;
            case UnlockCompareType::AND:
                return (xBits & bits) != 0;
            case UnlockCompareType::NOR:
                return (xBits | bits) == 0;
            case UnlockCompareType::NAND:
                return (xBits & bits) == 0;
            default:
                return false;
            }
        }
    }

    // ---- Unlock ----

    Unlock::Unlock(const Engine::XML::Node& element) : Engine::NamedObject(element)
    {
        defaultValue = AttributeOr<int32_t>(element, L"DEFAULT_VALUE", 0);
        // Assigned directly rather than through SetValue, so construction announces nothing.
        value = defaultValue;
        threshold = AttributeOr<int32_t>(element, L"UNLOCK_AT", 1);
        temporary = AttributeOr<bool>(element, L"TEMPORARY", false);
    }

    Unlock::Unlock(const std::wstring& name, const int32_t& value, const bool& temporary, const int32_t& defaultValue)
        : Engine::NamedObject(name), temporary(temporary), value(value), defaultValue(defaultValue)
    {
    }

    std::shared_ptr<Unlock> Unlock::FromFlags(const std::wstring& name, const bool& unlocked, const bool& temporary,
                                              const bool& defaultUnlocked)
    {
        return std::make_shared<Unlock>(name, unlocked ? 1 : 0, temporary, defaultUnlocked ? 1 : 0);
    }

    // The value is stored before the signal goes out, so a listener that reads the unlock sees the
    // new one. The flag is worked out once, so all listeners of this write get the same answer
    // even if one of them writes again.
    void Unlock::SetValue(const int32_t& newValue)
    {
        value = newValue;
        const bool unlocked = IsUnlocked();
        LockChanged.emit(*this, unlocked);
    }

    void Unlock::LoadValue(const Engine::XML::Node& element, const bool& byName)
    {
        int32_t stored = 0;
        if (element.GetAttributeValue(stored, byName ? GetName() : std::wstring(L"COUNTER")))
            SetValue(stored);
    }

    // For an unlock A with value 3, byName gives the element the attribute A="3"; otherwise it
    // gets a child element A with COUNTER="3". LoadValue reads the same two forms, so change them
    // together.
    bool Unlock::SaveValue(Engine::XML::Node& element, const bool& byName) const
    {
        if (temporary)
            return false;
        if (byName)
        {
            element.AddAttribute(Engine::XML::Attribute(GetName(), std::to_wstring(value)));
        }
        else
        {
            Engine::XML::Node child(GetName());
            child.AddAttribute(Engine::XML::Attribute(L"COUNTER", std::to_wstring(value)));
            element.AddChild(std::move(child));
        }
        return false;
    }

    // ---- conditions and actions ----

    void NeededUnlocks::Load(const Engine::XML::Node& element)
    {
        // Sub-conditions are grouped by element name, not kept in document order. Since they are
        // combined with a plain AND or OR, their order does not affect the result.
        for (const wchar_t* childName : {L"NEEDED_UNLOCK", L"NEEDED_UNLOCKS"})
        {
            for (const Engine::XML::Node* child : element.GetChildren(childName, false))
            {
                NeededUnlocks sub;
                sub.Load(*child);
                subs.push_back(std::move(sub));
            }
        }
        // The two flags are independent: AND_SUBS joins the sub-conditions, AND joins the entries.
        // Both stay true when the attribute is missing.
        element.GetAttributeValue(andSubs, L"AND_SUBS");
        element.GetAttributeValue(andEntries, L"AND");
        for (const Engine::XML::Node* child : element.GetChildren(L"UNLOCKED", false))
        {
            NeededUnlockEntry entry;
            child->GetAttributeValue(entry.name, L"NAME");
            child->GetAttributeValue(entry.value, L"VALUE");
            // Without a TYPE the entry keeps its default, UNLOCKED, and its VALUE then plays no
            // part.
            std::wstring type;
            if (child->GetAttributeValue(type, L"TYPE"))
                entry.type = UnlockCompareType::FromString(type);
            entries.push_back(std::move(entry));
        }
    }

    // A condition whose sub-conditions are all empty is itself empty, however deeply they are
    // nested.
    bool NeededUnlocks::IsEmpty() const
    {
        if (!entries.empty())
            return false;
        for (const NeededUnlocks& sub : subs)
        {
            if (!sub.IsEmpty())
                return false;
        }
        return true;
    }

    // Changes only the names this condition refers to; the unlock in the manager keeps its name.
    void NeededUnlocks::Rename(const std::wstring& oldName, const std::wstring& newName)
    {
        for (NeededUnlockEntry& entry : entries)
        {
            if (entry.name == oldName)
                entry.name = newName;
        }
        for (NeededUnlocks& sub : subs)
            sub.Rename(oldName, newName);
    }

    void ChangeUnlocks::Load(const Engine::XML::Node& element)
    {
        std::wstring typeText;
        if (element.GetAttributeValue(typeText, L"TYPE"))
            type = UnlockChangeType::FromString(typeText);
        element.GetAttributeValue(value, L"COUNTER");
        element.GetAttributeValue(unlock, L"UNLOCK");
        element.GetAttributeValue(temporary, L"TEMPORARY");
        // These names are the targets of the operation. An action without names is still useful as
        // a container for nested ones.
        element.GetPropertyValues(names);
        for (const wchar_t* childName : {L"CHANGE_UNLOCK", L"CHANGE_UNLOCKS"})
        {
            for (const Engine::XML::Node* child : element.GetChildren(childName, false))
            {
                Misc::ChangeUnlocks sub;
                sub.Load(*child);
                nested.push_back(std::move(sub));
            }
        }
    }

    // ---- UnlockManager ----

    UnlockManager::UnlockManager(const bool& storeByName) : storeByName(storeByName)
    {
    }

    UnlockManager::~UnlockManager()
    {
        // The player's file is written when the last holder of the profiles lets go, which may be
        // after this manager: the values it leaves in the profile are the ones written.
        updateProfil();
    }

    // Connects the slot only after Add has accepted the unlock, so a rejected duplicate is never
    // relayed. Callers that create an unlock write its value after this call, because a write made
    // earlier would not reach the manager's listeners.
    bool UnlockManager::adopt(const std::shared_ptr<Unlock>& unlock)
    {
        if (!Add(unlock))
            return false;
        unlock->LockChanged.connect(this, &UnlockManager::onLockChangedPriv, kUnlockSlotPriority);
        return true;
    }

    void UnlockManager::Load(const Engine::XML::Node& root)
    {
        root.GetAttributeValue(throwGlobalEvents, L"THROW_GLOBAL_EVENTS");
        for (const Engine::XML::Node* element : root.GetChildren(L"UNLOCK", false))
            adopt(std::make_shared<Unlock>(*element));
        // Passes the current profile again, so its values are stored, every unlock is reset and
        // the values are read back. Without a profile the reset still happens and is announced for
        // each unlock.
        setProfil(profil);
    }

    // Each file goes through Load on its own, so the profile is reloaded once per file. As the
    // first definition of a name wins, the order given by the sort flags decides between files,
    // while a later THROW_GLOBAL_EVENTS replaces an earlier one.
    void UnlockManager::LoadFromFiles(const std::wstring& pattern, const int& sortFlags)
    {
        for (const Engine::FileEntry& entry : Engine::FileSystems::FindFiles(pattern, sortFlags))
        {
            Engine::XML::Node document;
            if (document.Load(entry, true))
                Load(document);
        }
    }

    // Takes over the active profile at once, since the signal only tells of later changes. A null
    // manager changes nothing.
    void UnlockManager::SetProfilManager(std::shared_ptr<ProfilManager<BaseProfil>> manager)
    {
        if (!manager)
            return;
        manager->ActiveProfilChanged.connect(this, &UnlockManager::onActiveProfilChanged, kUnlockSlotPriority);
        manager->BeforeSave.connect(this, &UnlockManager::onBeforeSave, kUnlockSlotPriority);
        setProfil(manager->GetActiveProfil());
    }

    bool UnlockManager::IsUnlocked(const std::wstring& name) const
    {
        const std::shared_ptr<Unlock> unlock = Get(name);
        return unlock && unlock->IsUnlocked();
    }

    bool UnlockManager::CheckNeededUnlocks(const NeededUnlocks& condition) const
    {
        // Starts at the neutral value: true for AND, false for OR. An empty list counts as true in
        // both modes, because an OR over nothing would otherwise fail. With A holding and B not,
        // AND gives false and OR gives true.
        bool entries = condition.andEntries || condition.entries.empty();
        for (const NeededUnlockEntry& entry : condition.entries)
        {
            const std::shared_ptr<Unlock> unlock = Get(entry.name);
            const bool holds = EntryHolds(entry, unlock.get());
            entries = condition.andEntries ? (entries && holds) : (entries || holds);
        }
        bool subs = condition.andSubs || condition.subs.empty();
        for (const NeededUnlocks& sub : condition.subs)
        {
            const bool holds = CheckNeededUnlocks(sub);
            subs = condition.andSubs ? (subs && holds) : (subs || holds);
        }
        // Entries and sub-conditions must both hold, whatever the two flags say. A wholly empty
        // condition is therefore met.
        return entries && subs;
    }

    // Works through the names in order and announces each write before making the next, so a
    // listener can see an action half applied. CHANGE uses the unlock flag, the other types use
    // the value. The temporary flag matters only for unlocks created here.
    void UnlockManager::ChangeUnlocks(const Misc::ChangeUnlocks& action)
    {
        const uint32_t operand = static_cast<uint32_t>(action.value);
        for (const std::wstring& name : action.names)
        {
            switch (action.type)
            {
            case UnlockChangeType::CHANGE:
                SetUnlocked(name, action.unlock, action.temporary, false);
                break;
            case UnlockChangeType::INC:
                IncUnlockValue(name, action.value, action.temporary, 0);
                break;
            case UnlockChangeType::SET:
                SetUnlockValue(name, action.value, action.temporary, 0);
                break;
            case UnlockChangeType::OR:
            case UnlockChangeType::AND:
            case UnlockChangeType::NOR:
            case UnlockChangeType::NAND:
            {
                // An unlock created here is announced twice, first with 0 and then with the
                // result.
                const std::shared_ptr<Unlock> unlock = GetOrAddUnlock(name, 0, action.temporary, 0);
                const uint32_t bits = static_cast<uint32_t>(unlock->GetValue());
                uint32_t result = bits;
                // With value 5 and operand 3, OR gives 7, AND gives 1, NOR gives -3 and NAND gives
                // 4. NOR sets every bit the operand lacks, and NAND clears every bit the operand
                // has.
                if (action.type == UnlockChangeType::OR)
                    result = bits | operand;
                else if (action.type == UnlockChangeType::AND)
                    result = bits & operand;
                else if (action.type == UnlockChangeType::NOR)
                    result = bits | ~operand;
                else
                    result = bits & ~operand;
                unlock->SetValue(static_cast<int32_t>(result));
                break;
            }
            default:
                break;
            }
        }
        // Nested actions run after all names of this one and see the values it wrote. The type
        // needs its Misc:: prefix because the bare name means this method inside the class.
        for (const Misc::ChangeUnlocks& nested : action.nested)
            ChangeUnlocks(nested);
    }

    // Unlocking writes the threshold and locking writes the default value: with UNLOCK_AT 5 and a
    // default of 0, the value becomes 5 or 0. The last two parameters are used only when the
    // unlock has to be created.
    std::shared_ptr<Unlock> UnlockManager::SetUnlocked(const std::wstring& name, const bool& unlocked,
                                                       const bool& temporary, const bool& defaultUnlocked)
    {
        std::shared_ptr<Unlock> unlock = Get(name);
        if (!unlock)
        {
            unlock = Unlock::FromFlags(name, unlocked, temporary, defaultUnlocked);
            // If adding fails, the caller still gets a non-null unlock, but one the manager
            // neither holds nor relays.
            if (!adopt(unlock))
                return unlock;
        }
        unlock->SetValue(unlocked ? unlock->GetThreshold() : unlock->GetDefaultValue());
        return unlock;
    }

    std::shared_ptr<Unlock> UnlockManager::SetUnlockValue(const std::wstring& name, const int& value,
                                                          const bool& temporary, const int& defaultValue)
    {
        std::shared_ptr<Unlock> unlock = Get(name);
        if (!unlock)
        {
            unlock = std::make_shared<Unlock>(name, value, temporary, defaultValue);
            if (!adopt(unlock))
                return unlock;
        }
        unlock->SetValue(value);
        return unlock;
    }

    // A missing unlock starts at delta itself, not at defaultValue + delta; the default is only
    // kept for later resets.
    std::shared_ptr<Unlock> UnlockManager::IncUnlockValue(const std::wstring& name, const int& delta,
                                                          const bool& temporary, const int& defaultValue)
    {
        std::shared_ptr<Unlock> unlock = Get(name);
        if (!unlock)
        {
            unlock = std::make_shared<Unlock>(name, delta, temporary, defaultValue);
            if (adopt(unlock))
                unlock->SetValue(delta);
            return unlock;
        }
        unlock->SetValue(WrappingAdd(unlock->GetValue(), delta));
        return unlock;
    }

    // An existing unlock is returned untouched and without an announcement; value, temporary and
    // defaultValue apply only to a new one.
    std::shared_ptr<Unlock> UnlockManager::GetOrAddUnlock(const std::wstring& name, const int& value,
                                                          const bool& temporary, const int& defaultValue)
    {
        std::shared_ptr<Unlock> unlock = Get(name);
        if (unlock)
            return unlock;
        unlock = std::make_shared<Unlock>(name, value, temporary, defaultValue);
        if (adopt(unlock))
            unlock->SetValue(value);
        return unlock;
    }

    // Taking the pointer by value lets Load pass the member itself. updateProfil must come first,
    // as the reset below would otherwise wipe values the old profile has not received yet.
    // Temporary unlocks are not stored there, so they fall back to their defaults even when the
    // same profile is set again.
    void UnlockManager::setProfil(std::shared_ptr<BaseProfil> newProfil)
    {
        updateProfil();
        profil = std::move(newProfil);
        // Clears the flag on every way out, including the early returns below and an exception
        // from a listener.
        struct Reading
        {
            bool& flag;
            explicit Reading(bool& f) : flag(f) { flag = true; }
            ~Reading() { flag = false; }
            Reading(const Reading&) = delete;
            Reading& operator=(const Reading&) = delete;
        } reading(readingProfil);
        for (const std::shared_ptr<Unlock>& unlock : GetAll())
            unlock->SetValue(unlock->GetDefaultValue());
        if (!profil)
            return;
        UnlockLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L4, L"Misc::UnlockManager::setProfil", L" ",
                          profil->GetName());
        // A copy: the values announced below may make a listener write into the profile.
        const Engine::XML::Node* found = profil->GetVariables().GetChild(L"UNLOCKS", -1, false);
        if (!found)
            return;
        const Engine::XML::Node stored = *found;
        if (storeByName)
        {
            for (const Engine::XML::Attribute& attribute : stored.GetAttributes())
            {
                const std::wstring& name = attribute.GetName();
                std::shared_ptr<Unlock> unlock = Get(name);
                if (!unlock)
                {
                    // A stored name without a definition still gets an unlock, with default 0 and
                    // threshold 1, so its value is kept and written back at the next store.
                    unlock = Unlock::FromFlags(name, false, false, false);
                    if (!adopt(unlock))
                        continue;
                }
                unlock->LoadValue(stored, true);
            }
        }
        // Child elements are read in both modes and after the attributes. If a name occurs in both
        // forms, say A="1" and a child A with COUNTER="3", the unlock ends at 3.
        for (const Engine::XML::Node* child : stored.GetChildren(L"", false))
        {
            std::shared_ptr<Unlock> unlock = Get(child->GetName());
            if (!unlock)
            {
                unlock = std::make_shared<Unlock>(child->GetName(), 0, false, 0);
                if (!adopt(unlock))
                    continue;
            }
            unlock->LoadValue(*child, false);
        }
    }

    // Builds the UNLOCKS element afresh from the registered unlocks; setProfil looks it up under
    // the same name. This fills the profile object only and writes no file.
    void UnlockManager::updateProfil()
    {
        UnlockLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L4, L"Misc::UnlockManager::updateProfil");
        if (!profil)
            return;
        Engine::XML::Node element(L"UNLOCKS");
        for (const std::shared_ptr<Unlock>& unlock : GetAll())
            unlock->SaveValue(element, storeByName);
        profil->SetVariable(element);
    }

    // The old profile is not needed: setProfil stores into the one the manager still holds.
    int32_t UnlockManager::onActiveProfilChanged(std::shared_ptr<BaseProfil> newProfil,
                                                 std::shared_ptr<BaseProfil> /*oldProfil*/)
    {
        UnlockLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L4,
                          L"Misc::UnlockManager::onActiveProfilChanged");
        setProfil(std::move(newProfil));
        return 0;
    }

    int32_t UnlockManager::onBeforeSave()
    {
        updateProfil();
        return 0;
    }

    // Runs for every write to an adopted unlock, including the resets and reads in setProfil;
    // listeners can tell those apart with IsReadingProfil. The manager's own signal goes out
    // before the global event, which carries only the unlock's name.
    int32_t UnlockManager::onLockChangedPriv(Unlock& unlock, const bool& unlocked)
    {
        UnlockLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L4, L"Misc::UnlockManager::onLockChangedPriv",
                          L" ", unlock.GetName(), L" ", unlocked ? 1 : 0);
        LockChanged.emit(unlock, unlocked);
        if (throwGlobalEvents)
        {
            const std::wstring& name = unlock.GetName();
            Engine::MyEngine::GetInstance()->GlobalEvent.emit(L"UNLOCK_MANAGER", L"ON_LOCK_CHANGED", &name);
        }
        return 0;
    }
}
