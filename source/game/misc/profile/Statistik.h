#pragma once

#include "game/misc/profile/ProfileEnums.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    // One typed change of one named value.
    struct StatistikChange
    {
        StatistikChange() = default;
        StatistikChange(const std::wstring& name, double value, StatistikChangeType::Enumeration changeType,
                        bool forward, bool save)
            : name(name), value(value), changeType(changeType), forward(forward), save(save)
        {
        }

        std::wstring name;
        double value = 0.0;
        StatistikChangeType::Enumeration changeType = StatistikChangeType::NONE;
        // Passed on to the parent.
        bool forward = false;
        // A value this change creates is written when the statistics are saved.
        bool save = false;
    };

    // Named numbers changed by typed changes that climb a chain of parents: one played level run
    // updates the totals of its level entry and of the entries above it in one call. Parents
    // and children point at each other without owning each other; an object that is destroyed
    // leaves both ends, so no change ever reads a destroyed object.
    class BaseStatistik
    {
    public:
        BaseStatistik() = default;
        virtual ~BaseStatistik();

        // Parent and children are links between particular objects, which a copy would share.
        BaseStatistik(const BaseStatistik&) = delete;
        BaseStatistik& operator=(const BaseStatistik&) = delete;

        // Each attribute is a value (stored with the save flag set, replacing one of the same
        // name); a child OVERRIDE_CHANGETYPE gives per-name change types. Others stay.
        virtual void Load(const Engine::XML::Node& element);
        // One attribute per value with the save flag, in name order, written so that it reads
        // back exactly.
        virtual void Save(Engine::XML::Node& element) const;
        // Removes the values; override types, pending changes and links stay.
        virtual void Clear();
        virtual bool HasValue(const std::wstring& name) const;
        virtual void ApplyChange(const StatistikChange& change);
        // 0.0 for a name without value; nothing is created.
        virtual double GetValue(const std::wstring& name) const;
        // Adds every value of other, unsaved and not forwarded.
        virtual void AddStatistik(const BaseStatistik& other);
        // Hands the pending changes to the parent, or drops them without one.
        virtual void FlushChanges();

        void ChangeValue(const std::wstring& name, double value, StatistikChangeType::Enumeration changeType,
                         bool forward, bool save);
        // Pending changes stay queued. A parent that is this object or one below it is refused.
        void SetParent(BaseStatistik* parent);
        // Off, forwarded changes wait as pending changes even with a parent, until FlushChanges
        // hands them on: a run that is abandoned leaves its parent as it was.
        void SetForwardImmediately(bool immediately) { forwardImmediately = immediately; }
        bool IsForwardingImmediately() const { return forwardImmediately; }

        // Moves whenever a value is created, changed or removed: a reader that saw the same count
        // before reads the same values.
        uint64_t GetChangeCount() const { return changeCount; }
        // Numbers for what Save writes, appended to stamp: equal numbers, equal elements.
        void AppendSaveStamp(std::vector<uint64_t>& stamp) const;

        BaseStatistik* GetParent() const { return parent; }
        const std::set<BaseStatistik*>& GetChildren() const { return children; }
        // (value, save flag) by name.
        const std::map<std::wstring, std::pair<double, bool>>& GetValues() const { return values; }
        const std::vector<StatistikChange>& GetPendingChanges() const { return pending; }
        const std::map<std::wstring, StatistikChangeType::Enumeration>& GetOverrideTypes() const
        {
            return overrideTypes;
        }

    private:
        double applyType(StatistikChangeType::Enumeration type, const std::wstring& name, double stored,
                         double operand) const;

        BaseStatistik* parent = nullptr;
        std::set<BaseStatistik*> children;
        std::map<std::wstring, std::pair<double, bool>> values;
        std::vector<StatistikChange> pending;
        std::map<std::wstring, StatistikChangeType::Enumeration> overrideTypes;
        bool forwardImmediately = true;
        uint64_t changeCount = 0;
    };
}
