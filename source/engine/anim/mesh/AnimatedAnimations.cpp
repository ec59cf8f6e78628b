/*
 * Evaluates condition trees read from XML against a mesh's animation instances and a run's clock
 * and loop counter, and carries out the effects tied to them. SetMesh resets the run, applies the
 * start effect and connects Update to the mesh's update signal, so the mesh drives the later
 * passes. A pass adds the step to the clock, lets the rules test and fire in file order, then
 * tries the stop rule. Conditions and effects share one PlayState: what an effect writes there is
 * seen by the rules after it in the same pass. Conditions also remember the state of their last
 * evaluation, which is how they notice a value being reached.
 */
#include "engine/anim/mesh/AnimatedAnimations.h"

#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/anim/mesh/AnimatedMeshXML.h"

namespace Engine::AnimatedMesh2D
{
    using namespace MeshXML;

    namespace
    {
        // The mesh calls its rule sets after every slot of a lower priority.
        constexpr uint32_t kAfterOtherSlots = 0x7FFFFFFF;

        // Every instance whose name is one of names, each once, in the mesh's order. Shared
        // pointers, so that an effect that removes instances leaves the list valid.
        std::vector<std::shared_ptr<AnimationInstance>> Match(const AnimatedMesh& mesh,
                                                              const std::set<std::wstring>& names)
        {
            // An empty name set selects nothing, so an effect without names touches no instance;
            // testInstances handles that case for conditions itself.
            std::vector<std::shared_ptr<AnimationInstance>> matched;
            if (names.empty())
                return matched;
            for (const std::shared_ptr<AnimationInstance>& instance : mesh.GetInstances())
            {
                if (!names.count(instance->GetName()))
                    continue;
                bool seen = false;
                // Compared by pointer, not by name: two different instances sharing a name both
                // stay in the list.
                for (const auto& earlier : matched)
                    seen = seen || earlier == instance;
                if (!seen)
                    matched.push_back(instance);
            }
            return matched;
        }

        // Counts go through the id reader, and the Save methods write them with WriteId; keep the
        // two sides paired.
        void ReadCount(uint32_t& value, const XML::Node& node, const std::wstring& name)
        {
            ReadId(value, node, name);
        }

        void WriteNames(XML::Node& node, const std::set<std::wstring>& names)
        {
            for (const std::wstring& name : names)
                node.AddProperty(XML::Property(name));
        }

        // Dereferences each entry, so the list must hold no null; the Load methods append only new
        // objects. Copying an item runs its copy constructor, which calls this again for its
        // children, so a whole tree is duplicated.
        template <typename Item>
        std::vector<std::shared_ptr<Item>> DeepCopy(const std::vector<std::shared_ptr<Item>>& items)
        {
            std::vector<std::shared_ptr<Item>> copies;
            copies.reserve(items.size());
            for (const std::shared_ptr<Item>& item : items)
                copies.push_back(std::make_shared<Item>(*item));
            return copies;
        }

        template <typename Item>
        std::shared_ptr<Item> DeepCopy(const std::shared_ptr<Item>& item)
        {
            // Null stays null, because a missing condition, effect or stop rule has a meaning of
            // its own.
            return item ? std::make_shared<Item>(*item) : nullptr;
        }

        template <typename Item>
        std::shared_ptr<Item> ReadChild(const XML::Node& node, const std::wstring& name)
        {
            const XML::Node* child = node.GetChild(name, 0, false);
            // Null tells the caller that the child is absent, as opposed to present with default
            // values.
            if (!child)
                return nullptr;
            auto item = std::make_shared<Item>();
            item->Load(*child);
            return item;
        }

        template <typename Item>
        void WriteChild(XML::Node& node, const std::wstring& name, const Item& item)
        {
            XML::Node child(name);
            item.Save(child);
            node.AddChild(std::move(child));
        }
    }

    // Condition.

    AnimatedAnimations::Condition::Condition(const Condition& other)
        : andInstance(other.andInstance), names(other.names), andInstanceConditions(other.andInstanceConditions),
          flags(other.flags), instTimeParam(other.instTimeParam), instLoopParam(other.instLoopParam),
          timeParam(other.timeParam), loopParam(other.loopParam), invert(other.invert), andSubs(other.andSubs),
          subConditions(DeepCopy(other.subConditions))
    {
    }

    // Recurses into nested CONDITION nodes. Sub-conditions are appended, so loading twice into one
    // object would double them.
    void AnimatedAnimations::Condition::Load(const XML::Node& node)
    {
        std::wstring text;
        if (node.GetAttributeValue(text, L"CONDITION"))
            flags = static_cast<uint32_t>(ConditionType::FlagsFromString(text));
        node.GetAttributeValue(andInstance, L"AND_INSTANCE");
        node.GetAttributeValue(andInstanceConditions, L"AND_INSTANCE_CONDITIONS");
        node.GetAttributeValue(timeParam, L"TIME_PARAM");
        ReadCount(loopParam, node, L"LOOP_PARAM");
        node.GetAttributeValue(instTimeParam, L"INST_TIME_PARAM");
        ReadCount(instLoopParam, node, L"INST_LOOP_PARAM");
        node.GetAttributeValue(invert, L"INVERT");
        node.GetAttributeValue(andSubs, L"AND_SUBS");
        node.GetPropertyValues(names);
        for (const XML::Node* child : node.GetChildren(L"CONDITION", false))
        {
            auto sub = std::make_shared<Condition>();
            sub->Load(*child);
            subConditions.push_back(std::move(sub));
        }
    }

    // Writes the settings only; lastState belongs to a run and is left out.
    void AnimatedAnimations::Condition::Save(XML::Node& node) const
    {
        node.AddAttribute(
            XML::Attribute(L"CONDITION", ConditionType::FlagsToString(ConditionType::Enumeration(flags))));
        WriteValue(node, L"AND_INSTANCE", andInstance);
        WriteValue(node, L"AND_INSTANCE_CONDITIONS", andInstanceConditions);
        WriteValue(node, L"TIME_PARAM", timeParam);
        WriteId(node, L"LOOP_PARAM", loopParam);
        WriteValue(node, L"INST_TIME_PARAM", instTimeParam);
        WriteId(node, L"INST_LOOP_PARAM", instLoopParam);
        WriteValue(node, L"INVERT", invert);
        WriteValue(node, L"AND_SUBS", andSubs);
        WriteNames(node, names);
        for (const std::shared_ptr<Condition>& sub : subConditions)
            WriteChild(node, L"CONDITION", *sub);
    }

    void AnimatedAnimations::Condition::Reset()
    {
        // The fresh record holds time 0 and 0 loops. A loopParam of 0 therefore does not count as
        // reached on the first evaluation, since the record already holds that value.
        lastState = PlayState();
        for (const std::shared_ptr<Condition>& sub : subConditions)
            sub->Reset();
    }

    bool AnimatedAnimations::Condition::testInstances(const AnimatedMesh& mesh) const
    {
        const std::vector<std::shared_ptr<AnimationInstance>> matched = Match(mesh, names);
        // Names that match no instance fail the test, even when andInstance is false. Without
        // names the test passes, through the start value below.
        if (!names.empty() && matched.empty())
            return false;
        bool result = andInstance || matched.empty();
        for (const std::shared_ptr<AnimationInstance>& instance : matched)
        {
            // Starts at the neutral value of the chosen combination: true for "and", false for
            // "or". With ON_INST_PLAY and ON_INST_STOP both set and an instance that is only
            // started, "or" passes and "and" fails.
            bool passes = andInstanceConditions;
            const auto test = [&](const uint32_t& bit, const bool& holds) {
                if (!(flags & bit))
                    return;
                passes = andInstanceConditions ? passes && holds : passes || holds;
            };
            test(ConditionType::ON_INST_PLAY, instance->started);
            test(ConditionType::ON_INST_STOP, instance->stopped);
            // Stays true once the count is at or past the parameter, while ON_INST_LOOP_REACHED
            // also needs looped to be set and the count to match exactly.
            test(ConditionType::ON_INST_LOOP, instance->loopCount >= instLoopParam);
            test(ConditionType::ON_INST_LOOP_REACHED, instance->looped && instance->loopCount == instLoopParam);
            test(ConditionType::ON_INST_TIME, instance->time >= instTimeParam);
            // Files rely on this reading like ON_INST_TIME: there is no crossing test.
            test(ConditionType::ON_INST_TIME_REACHED, instance->time >= instTimeParam);
            result = andInstance ? result && passes : result || passes;
        }
        return result;
    }

    // Not a pure query: it stores state in lastState, so an extra call in the same pass would make
    // the "reached" tests miss their moment.
    bool AnimatedAnimations::Condition::Evaluate(const AnimatedMesh& mesh, const PlayState& state)
    {
        // The play time went back: count the new time as not reached yet.
        if (lastState.time > state.time)
            lastState.time = state.time - 0.01f;

        // A condition without flags passes its own tests; the flags that are set must all hold,
        // whatever andInstanceConditions says, which concerns the instance tests only.
        bool result = true;
        if (flags & ConditionType::ON_INST)
            result = testInstances(mesh);
        // The parameter must lie after the last time and no later than the current one. For 1.0, a
        // pass going from 0.9 to 1.1 holds, and the next one, starting at 1.1, does not.
        if (flags & ConditionType::ON_TIME_REACHED)
            result = result && lastState.time < timeParam && timeParam <= state.time;
        if (flags & ConditionType::ON_TIME)
            result = result && state.time >= timeParam;
        // Compares for equality, so a counter that jumps over the parameter is not noticed: going
        // from 1 to 3 does not reach 2.
        if (flags & ConditionType::ON_LOOP_REACHED)
            result = result && state.loops == loopParam && lastState.loops != loopParam;
        if (flags & ConditionType::ON_LOOP)
            result = result && state.loops >= loopParam;

        // Sub-conditions are evaluated only when the own tests pass, so their lastState stands
        // still meanwhile. If the parent first passes at time 5, a sub-condition waiting for time
        // 2 still has 0 recorded and counts it as reached.
        if (result)
        {
            // In "or" mode the own result only opens the way and one sub-condition must hold;
            // starting from true would make them pointless. Without sub-conditions the own result
            // stands.
            if (!andSubs && !subConditions.empty())
                result = false;
            for (const std::shared_ptr<Condition>& sub : subConditions)
            {
                // Evaluated before combining, so that every sub-condition updates its lastState
                // even when the result is already settled.
                const bool holds = sub->Evaluate(mesh, state);
                result = andSubs ? result && holds : result || holds;
            }
        }

        lastState = state;
        // The inversion comes last and covers the sub-conditions, so an inverted condition also
        // holds when its own tests failed.
        return invert ? !result : result;
    }

    // Effect.

    AnimatedAnimations::Effect::Effect(const Effect& other)
        : instancePrefab(other.instancePrefab), instanceRename(other.instanceRename), names(other.names),
          speedParam(other.speedParam), playMode(other.playMode), flags(other.flags), timeParam(other.timeParam),
          loopParam(other.loopParam), subEffects(DeepCopy(other.subEffects))
    {
    }

    // Without a PLAY_MODE attribute playMode keeps its default, ONCE. Nested EFFECT nodes become
    // sub-effects, appended in file order.
    void AnimatedAnimations::Effect::Load(const XML::Node& node)
    {
        std::wstring text;
        if (node.GetAttributeValue(text, L"EFFECT"))
            flags = static_cast<uint32_t>(EffectType::FlagsFromString(text));
        if (node.GetAttributeValue(text, L"PLAY_MODE"))
            playMode = PlayType::FlagsFromString(text);
        node.GetAttributeValue(instancePrefab, L"INSTANCE_PREFAB");
        node.GetAttributeValue(instanceRename, L"INSTANCE_RENAME");
        node.GetAttributeValue(speedParam, L"SPEED_PARAM");
        node.GetAttributeValue(timeParam, L"TIME_PARAM");
        ReadCount(loopParam, node, L"LOOP_PARAM");
        node.GetPropertyValues(names);
        for (const XML::Node* child : node.GetChildren(L"EFFECT", false))
        {
            auto sub = std::make_shared<Effect>();
            sub->Load(*child);
            subEffects.push_back(std::move(sub));
        }
    }

    void AnimatedAnimations::Effect::Save(XML::Node& node) const
    {
        node.AddAttribute(XML::Attribute(L"EFFECT", EffectType::FlagsToString(EffectType::Enumeration(flags))));
        node.AddAttribute(XML::Attribute(L"PLAY_MODE", PlayType::FlagsToString(PlayType::Enumeration(playMode))));
        node.AddAttribute(XML::Attribute(L"INSTANCE_PREFAB", instancePrefab));
        node.AddAttribute(XML::Attribute(L"INSTANCE_RENAME", instanceRename));
        WriteValue(node, L"SPEED_PARAM", speedParam);
        WriteValue(node, L"TIME_PARAM", timeParam);
        WriteId(node, L"LOOP_PARAM", loopParam);
        WriteNames(node, names);
        for (const std::shared_ptr<Effect>& sub : subEffects)
            WriteChild(node, L"EFFECT", *sub);
    }

    // The steps run in the order written here, not in the order of the flags in the file. With
    // PLAY_INST and STOP_INST both set, Stop is called last.
    void AnimatedAnimations::Effect::Execute(AnimatedMesh& mesh, PlayState& state) const
    {
        if (flags & EffectType::ADD_INST)
        {
            const std::shared_ptr<AnimationInstance> added = mesh.AddInstance(instancePrefab);
            // The new name must also be listed in names if the steps below are to act on the added
            // instance.
            if (added && !instanceRename.empty())
                added->SetName(instanceRename);
        }
        // After adding, so that the names reach the new instance by its new name.
        const std::vector<std::shared_ptr<AnimationInstance>> matched = Match(mesh, names);
        if (flags & EffectType::PLAY_INST)
            for (const auto& instance : matched)
                instance->Play();
        if (flags & EffectType::STOP_INST)
            for (const auto& instance : matched)
                instance->Stop();
        if (flags & EffectType::REWIND_INST)
            for (const auto& instance : matched)
                instance->Rewind();
        if (flags & EffectType::SET_SPEED_INST)
            for (const auto& instance : matched)
                instance->speed = speedParam;
        if (flags & EffectType::SET_PARAMS_INST)
            for (const auto& instance : matched)
                instance->playType = playMode;
        // An instance leaves stopped, with its signals, so that nobody waits for it to end;
        // STOP_REMOVE_INST holds no stop bit of its own.
        if (flags & EffectType::REMOVE_INST)
            for (const auto& instance : matched)
            {
                instance->Stop();
                mesh.RemoveInstance(instance);
            }
        if (flags & EffectType::SET_TIME)
            state.time = timeParam;
        // Adds to the counter, whereas SET_TIME replaces the clock; the default of 0 changes
        // nothing.
        if (flags & EffectType::INC_LOOP)
            state.loops += loopParam;
        // Sub-effects run after the parent's own steps and match names afresh, so they see
        // instances the parent added or removed and the state it changed.
        for (const std::shared_ptr<Effect>& sub : subEffects)
            sub->Execute(mesh, state);
    }

    // Rule.

    AnimatedAnimations::ConditionEffect::ConditionEffect(const ConditionEffect& other)
        : condition(DeepCopy(other.condition)), effect(DeepCopy(other.effect)), maxDoIt(other.maxDoIt),
          count(other.count)
    {
    }

    void AnimatedAnimations::ConditionEffect::Load(const XML::Node& node)
    {
        // A rule without a condition fires on every pass until maxDoIt is used up; a rule without
        // an effect does not fire at all.
        condition = ReadChild<Condition>(node, L"CONDITION");
        effect = ReadChild<Effect>(node, L"EFFECT");
        ReadCount(maxDoIt, node, L"MAX_DOIT");
    }

    void AnimatedAnimations::ConditionEffect::Save(XML::Node& node) const
    {
        WriteId(node, L"MAX_DOIT", maxDoIt);
        if (condition)
            WriteChild(node, L"CONDITION", *condition);
        if (effect)
            WriteChild(node, L"EFFECT", *effect);
    }

    bool AnimatedAnimations::ConditionEffect::DoIt(AnimatedMesh& mesh, PlayState& state)
    {
        // Tested before the condition, so a used-up rule no longer evaluates it. A maxDoIt of 0
        // disables the rule.
        if (count >= maxDoIt)
            return false;
        if (condition && !condition->Evaluate(mesh, state))
            return false;
        if (!effect)
            return false;
        // Counted before the effect runs, so a pass started from within the effect would already
        // see this firing.
        ++count;
        effect->Execute(mesh, state);
        return true;
    }

    void AnimatedAnimations::ConditionEffect::Reset()
    {
        count = 0;
        if (condition)
            condition->Reset();
    }

    // Rule set.

    AnimatedAnimations::AnimatedAnimations(const XML::Node& node)
    {
        // Load is virtual, but during construction this class's version is the one that runs.
        Load(node);
    }

    // mesh, running, the signals and the slot base start out fresh. The rule counts, playState and
    // effectFired do come over from the source, but SetMesh resets them before the copy runs.
    AnimatedAnimations::AnimatedAnimations(const AnimatedAnimations& other)
        : NamedObject(other), has_slots(), rules(DeepCopy(other.rules)), stopRule(DeepCopy(other.stopRule)),
          startEffect(DeepCopy(other.startEffect)), playState(other.playState),
          waitForFirstEffect(other.waitForFirstEffect), effectFired(other.effectFired)
    {
    }

    AnimatedAnimations::~AnimatedAnimations() = default;

    // The caller owns the returned object.
    AnimatedAnimations* AnimatedAnimations::Clone() const
    {
        return new AnimatedAnimations(*this);
    }

    void AnimatedAnimations::Load(const XML::Node& node)
    {
        Object::Load(node);
        for (const XML::Node* child : node.GetChildren(L"CONDITION_EFFECT", false))
        {
            auto rule = std::make_shared<ConditionEffect>();
            rule->Load(*child);
            rules.push_back(std::move(rule));
        }
        // The stop rule is an ordinary rule: DoIt returns true only when there is an effect, so
        // CONDITION_STOP needs an EFFECT child to end the run, even one without flags.
        if (auto rule = ReadChild<ConditionEffect>(node, L"CONDITION_STOP"))
            stopRule = std::move(rule);
        if (auto effect = ReadChild<Effect>(node, L"EFFECT_PLAY"))
            startEffect = std::move(effect);
        node.GetAttributeValue(waitForFirstEffect, L"WAIT_FOR_FIRST_EFFECT");
    }

    void AnimatedAnimations::Save(XML::Node& node) const
    {
        Object::Save(node);
        WriteValue(node, L"WAIT_FOR_FIRST_EFFECT", waitForFirstEffect);
        for (const std::shared_ptr<ConditionEffect>& rule : rules)
            WriteChild(node, L"CONDITION_EFFECT", *rule);
        if (stopRule)
            WriteChild(node, L"CONDITION_STOP", *stopRule);
        if (startEffect)
            WriteChild(node, L"EFFECT_PLAY", *startEffect);
    }

    bool AnimatedAnimations::runRules()
    {
        bool fired = false;
        // DoIt stands left of the "or" on purpose: the other way round, the first rule to fire
        // would keep the later ones from running in this pass.
        for (const std::shared_ptr<ConditionEffect>& rule : rules)
            fired = rule->DoIt(*mesh, playState) || fired;
        return fired;
    }

    void AnimatedAnimations::SetMesh(std::shared_ptr<AnimatedMesh> newMesh)
    {
        // To bind another mesh, the current run must first have ended through the stop rule.
        if (running || !newMesh)
            return;
        // A stopped rule set is still connected to its mesh; without this the old mesh would go on
        // driving the new run.
        if (mesh)
            mesh->signalUpdated.disconnect(this);
        mesh = std::move(newMesh);
        mesh->signalUpdated.connect(this, &AnimatedAnimations::Update, kAfterOtherSlots);

        // The resets must precede the start effect, or they would wipe out the time and loops it
        // sets.
        playState = PlayState();
        running = true;
        // With no rules there is no first effect to wait for; starting from false would block the
        // stop rule for good when waitForFirstEffect is set.
        effectFired = rules.empty();
        for (const std::shared_ptr<ConditionEffect>& rule : rules)
            rule->Reset();
        if (stopRule)
            stopRule->Reset();

        // Does not count as the first effect. The conditions still hold time 0 from their reset,
        // so if this sets the time to 5, a rule waiting for time 3 sees it reached in the pass
        // below.
        if (startEffect)
            startEffect->Execute(*mesh, playState);
        if (runRules())
            effectFired = true;
        signalStarted.emit(*this);
        // A second pass at the same time, now with the stop rule, so the run may end before
        // SetMesh returns. An unconditional rule with a maxDoIt of 2 has fired twice by then.
        Update(*mesh, 0.0f);
    }

    int32_t AnimatedAnimations::Update(AnimatedMesh&, float const& step)
    {
        // The connection outlives the run, so updates keep arriving after the stop rule has fired
        // and are dropped here.
        if (!running || !mesh)
            return 0;
        // Held: a slot of an effect's signals may unbind or drop the mesh during the pass.
        const std::shared_ptr<AnimatedMesh> bound = mesh;
        playState.time += step;
        if (runRules())
            effectFired = true;
        // Tried after the rules, so an effect fired in this pass can already lift the wait. While
        // waiting, DoIt is not called and the stop condition records no state.
        if (stopRule && (!waitForFirstEffect || effectFired) && stopRule->DoIt(*bound, playState))
        {
            // Cleared before the signal, so that a slot of signalStopped can call SetMesh to start
            // a new run.
            running = false;
            signalStopped.emit(*this);
        }
        return 0;
    }
}
