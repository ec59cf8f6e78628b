/*
 * Keeps named numbers and applies typed changes to them, passing each forwarded change up a chain
 * of parents. ApplyChange is the centre: ChangeValue and AddStatistik go through it, it lets
 * applyType compute the new value, and then it either calls the parent's ApplyChange or queues the
 * change in pending for FlushChanges to replay. The SUBS types work the other way and read the
 * children's values. Load and Clear write the values directly, so overrides don't act there and no
 * parent hears of it.
 */
#include "game/misc/profile/Statistik.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/ExactNumber.h"

#include <bit>
#include <functional>
#include <limits>

namespace Misc
{
    BaseStatistik::~BaseStatistik()
    {
        if (parent)
            parent->children.erase(this);
        // Orphans keep what they forward from now on as pending changes.
        for (BaseStatistik* child : children)
            child->parent = nullptr;
    }

    void BaseStatistik::Load(const Engine::XML::Node& element)
    {
        ++changeCount;
        for (const Engine::XML::Attribute& attribute : element.GetAttributes())
            values[attribute.GetName()] = {ReadDouble(attribute.GetValue()), true};
        const Engine::XML::Node* overrides = element.GetChild(L"OVERRIDE_CHANGETYPE", -1, false);
        if (!overrides)
            return;
        // Merged into the types already held: a name listed again is replaced, the others stay.
        // Values loaded above are not recomputed; a type acts from the next change of its name on.
        for (const Engine::XML::Attribute& attribute : overrides->GetAttributes())
            overrideTypes[attribute.GetName()] = StatistikChangeType::FromString(attribute.GetValue());
    }

    void BaseStatistik::Save(Engine::XML::Node& element) const
    {
        for (const auto& [name, value] : values)
        {
            if (value.second)
                element.AddAttribute(Engine::XML::Attribute(Engine::XML::Attribute::TakeTexts{}, std::wstring(name),
                                                            ExactDoubleText(value.first)));
        }
    }

    void BaseStatistik::AppendSaveStamp(std::vector<uint64_t>& stamp) const
    {
        // Counts unsaved values too, so creating one changes the stamp although Save writes the
        // same attributes.
        stamp.push_back(values.size());
        for (const auto& [name, value] : values)
        {
            if (!value.second)
                continue;
            stamp.push_back(std::hash<std::wstring>{}(name));
            stamp.push_back(std::bit_cast<uint64_t>(value.first));
        }
    }

    void BaseStatistik::Clear()
    {
        ++changeCount;
        values.clear();
    }

    bool BaseStatistik::HasValue(const std::wstring& name) const
    {
        // Tells a stored 0.0 from a missing name, which GetValue can't.
        return values.count(name) != 0;
    }

    double BaseStatistik::GetValue(const std::wstring& name) const
    {
        const auto found = values.find(name);
        return found == values.end() ? 0.0 : found->second.first;
    }

    namespace
    {
        // A run that holds its changes back until its end is told its time and points every
        // frame: kept one by one, its queue would grow for as long as the level runs. An
        // increment joins the latest waiting change of its name when that one is an increment
        // too, as the parents add their sum just as they add the two. Not when a parent reads
        // the name's changes by a type of its own (a maximum of steps is not the step of their
        // sum), nor without a parent, whose types are not known yet.
        bool mergeIncrement(std::vector<StatistikChange>& pending, const BaseStatistik* parent,
                            const std::wstring& name, const StatistikChangeType::Enumeration& type, const double& value,
                            const bool& save)
        {
            if (type != StatistikChangeType::INCREMENT || !parent)
                return false;
            // The whole chain counts, as a type may sit several levels up. With MAXIMIZE there and
            // a stored 0, steps of 2 and 3 give 3 when sent singly, but 5 as one sum.
            for (const BaseStatistik* above = parent; above; above = above->GetParent())
                if (above->GetOverrideTypes().count(name))
                    return false;
            for (auto waiting = pending.rbegin(); waiting != pending.rend(); ++waiting)
            {
                if (waiting->name != name)
                    continue;
                // Only the latest change of the name may take the sum, because order matters: with
                // INCREMENT 1, SET 10 waiting, a further INCREMENT 2 must end at 12, and joining
                // the first would end at 10. A different save flag also keeps them apart, since it
                // decides whether a value created above is written.
                if (waiting->changeType != StatistikChangeType::INCREMENT || !waiting->forward || waiting->save != save)
                    return false;
                waiting->value += value;
                return true;
            }
            return false;
        }
    }

    double BaseStatistik::applyType(StatistikChangeType::Enumeration type, const std::wstring& name, double stored,
                                    double operand) const
    {
        switch (type)
        {
        case StatistikChangeType::INCREMENT:
            return stored + operand;
        case StatistikChangeType::SET:
        case StatistikChangeType::SET_INC_PARENT:
            return operand;
        case StatistikChangeType::MAXIMIZE:
            return stored > operand ? stored : operand;
        case StatistikChangeType::MINIMIZE:
            return operand > stored ? stored : operand;
        case StatistikChangeType::ACCUM_SUBS:
        case StatistikChangeType::MAXIMIZE_SUBS:
        case StatistikChangeType::MINIMIZE_SUBS:
        {
            // Start values that the first child found replaces, or 0 for the sum. Stored plays no
            // part here: children holding 3 and 5 give 8, 5 or 3 for the sum, maximum and minimum.
            double result = type == StatistikChangeType::ACCUM_SUBS      ? 0.0
                            : type == StatistikChangeType::MAXIMIZE_SUBS ? std::numeric_limits<double>::lowest()
                                                                         : std::numeric_limits<double>::max();
            bool found = false;
            for (const BaseStatistik* child : children)
            {
                // A child without the name would report 0.0 and distort a minimum or maximum.
                if (!child->HasValue(name))
                    continue;
                found = true;
                const double value = child->GetValue(name);
                if (type == StatistikChangeType::ACCUM_SUBS)
                    result += value;
                else if (type == StatistikChangeType::MAXIMIZE_SUBS)
                    result = result > value ? result : value;
                else
                    result = value > result ? result : value;
            }
            // Without this fallback the extreme start value itself would be stored when no child
            // has the name.
            return found ? result : operand;
        }
        default:
            // NONE, through an override, and anything unknown leave the value.
            return stored;
        }
    }

    void BaseStatistik::ApplyChange(const StatistikChange& change)
    {
        // A NONE change neither creates the value nor climbs. A NONE override does less: the value
        // is still created and the change still forwarded.
        if (change.changeType == StatistikChangeType::NONE)
            return;
        auto stored = values.find(change.name);
        if (stored == values.end())
        {
            // The save flag is fixed here, at creation; later changes of the name leave it alone.
            stored = values.emplace(change.name, std::make_pair(0.0, change.save)).first;
            ++changeCount;
        }

        StatistikChangeType::Enumeration type = change.changeType;
        const auto overridden = overrideTypes.find(change.name);
        if (overridden != overrideTypes.end())
            type = overridden->second;
        const bool keptOwnType = type == change.changeType;

        // The parent hears the change as it was made; overrides act on this object only.
        StatistikChangeType::Enumeration forwardedType = change.changeType;
        double forwardedValue = change.value;
        const double old = stored->second.first;
        // Stored before anything is forwarded, because a parent with a SUBS type reads this value
        // back while it handles the change.
        stored->second.first = applyType(type, change.name, old, change.value);
        if (stored->second.first != old)
            ++changeCount;
        if (type == StatistikChangeType::SET_INC_PARENT && keptOwnType)
        {
            // The parent gets the difference, not the total: setting 55 over 40 sends INCREMENT
            // 15, so a parent at 100 goes to 115.
            forwardedType = StatistikChangeType::INCREMENT;
            forwardedValue = change.value - old;
        }

        if (!change.forward)
            return;
        if (!(parent && forwardImmediately) &&
            mergeIncrement(pending, parent, change.name, forwardedType, forwardedValue, change.save))
            return;
        StatistikChange forwarded = change;
        forwarded.changeType = forwardedType;
        forwarded.value = forwardedValue;
        if (parent && forwardImmediately)
            parent->ApplyChange(forwarded);
        else
            pending.push_back(std::move(forwarded));
    }

    void BaseStatistik::AddStatistik(const BaseStatistik& other)
    {
        // A copy: other may be this object.
        const auto added = other.values;
        // Overrides still apply: under MAXIMIZE the larger number stays instead of the sum.
        for (const auto& [name, value] : added)
            ApplyChange(StatistikChange(name, value.first, StatistikChangeType::INCREMENT, false, false));
    }

    void BaseStatistik::FlushChanges()
    {
        std::vector<StatistikChange> queued;
        // Emptied first, so the queue is gone even without a parent. In a chain that holds changes
        // back, flush the lowest object first, as its changes land in the parent's own queue.
        queued.swap(pending);
        if (!parent)
            return;
        for (const StatistikChange& change : queued)
            parent->ApplyChange(change);
    }

    void BaseStatistik::ChangeValue(const std::wstring& name, double value, StatistikChangeType::Enumeration changeType,
                                    bool forward, bool save)
    {
        ApplyChange(StatistikChange(name, value, changeType, forward, save));
    }

    void BaseStatistik::SetParent(BaseStatistik* newParent)
    {
        // A parent below this object would send every forwarded change round for ever.
        for (const BaseStatistik* above = newParent; above; above = above->parent)
        {
            if (above == this)
                return;
        }
        // The old parent keeps what it has already received; only later changes and queued ones go
        // to the new one.
        if (parent)
            parent->children.erase(this);
        parent = newParent;
        if (parent)
            parent->children.insert(this);
    }
}
