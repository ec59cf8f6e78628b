#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/AnimationEnums.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine::AnimatedMesh2D
{
    class AnimatedMesh;
    class AnimationInstance;

    using ConditionType = AnimCondition;
    using EffectType = AnimEffect;

    // Rules that direct the animation instances of one mesh without code: each time the bound
    // mesh has advanced its instances, every rule whose condition holds fires its effect, until
    // the stop rule fires. A start effect runs when the rule set is bound.
    class AnimatedAnimations : public NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using Signal = SigSlot::signal1<AnimatedAnimations&, SigSlot::multi_threaded_local>;

        // The run's own clock and loop counter, which conditions read and effects change.
        struct PlayState
        {
            float time = 0.0f;
            uint32_t loops = 0;
        };

        struct Condition
        {
            Condition() = default;
            // Deep; the copy has not been evaluated yet.
            Condition(const Condition& other);
            Condition& operator=(const Condition&) = delete;

            void Load(const XML::Node& node);
            void Save(XML::Node& node) const;
            bool Evaluate(const AnimatedMesh& mesh, const PlayState& state);
            // Forgets the previous evaluation, of the sub-conditions too.
            void Reset();

            bool andInstance = true;
            std::set<std::wstring> names;
            bool andInstanceConditions = true;
            uint32_t flags = 0;
            float instTimeParam = 0.0f;
            uint32_t instLoopParam = 0;
            float timeParam = 0.0f;
            uint32_t loopParam = 0;
            bool invert = false;
            bool andSubs = true;
            std::vector<std::shared_ptr<Condition>> subConditions;
            PlayState lastState;

        private:
            bool testInstances(const AnimatedMesh& mesh) const;
        };

        struct Effect
        {
            Effect() = default;
            Effect(const Effect& other);
            Effect& operator=(const Effect&) = delete;

            void Load(const XML::Node& node);
            void Save(XML::Node& node) const;
            void Execute(AnimatedMesh& mesh, PlayState& state) const;

            std::wstring instancePrefab;
            std::wstring instanceRename;
            std::set<std::wstring> names;
            float speedParam = 1.0f;
            int32_t playMode = PlayType::ONCE;
            uint32_t flags = 0;
            float timeParam = 0.0f;
            uint32_t loopParam = 0;
            std::vector<std::shared_ptr<Effect>> subEffects;
        };

        struct ConditionEffect
        {
            ConditionEffect() = default;
            ConditionEffect(const ConditionEffect& other);
            ConditionEffect& operator=(const ConditionEffect&) = delete;

            void Load(const XML::Node& node);
            void Save(XML::Node& node) const;
            // Fires the effect when the rule may fire once more and its condition holds.
            bool DoIt(AnimatedMesh& mesh, PlayState& state);
            void Reset();

            std::shared_ptr<Condition> condition;
            std::shared_ptr<Effect> effect;
            uint32_t maxDoIt = 1;
            uint32_t count = 0;
        };

        AnimatedAnimations() = default;
        explicit AnimatedAnimations(const XML::Node& node);
        // Deep, bound to no mesh, not running and without connections, so that binding the copy
        // starts it whatever state the source was in.
        AnimatedAnimations(const AnimatedAnimations& other);
        AnimatedAnimations& operator=(const AnimatedAnimations&) = delete;
        ~AnimatedAnimations() override;

        AnimatedAnimations* Clone() const override;
        void Save(XML::Node& node) const override;
        // Called once, on a new object.
        void Load(const XML::Node& node) override;

        // Binds the rule set to the mesh and starts it; ignored while running or without a mesh.
        void SetMesh(std::shared_ptr<AnimatedMesh> mesh);
        // One pass over the rules after the bound mesh advanced by step seconds.
        int32_t Update(AnimatedMesh& mesh, float const& step);
        bool IsRunning() const { return running; }

        const std::shared_ptr<AnimatedMesh>& GetMesh() const { return mesh; }
        const std::vector<std::shared_ptr<ConditionEffect>>& GetRules() const { return rules; }
        const std::shared_ptr<ConditionEffect>& GetStopRule() const { return stopRule; }
        const std::shared_ptr<Effect>& GetStartEffect() const { return startEffect; }
        const PlayState& GetPlayState() const { return playState; }
        bool IsWaitingForFirstEffect() const { return waitForFirstEffect; }

        Signal signalStarted;
        Signal signalStopped;

    private:
        bool runRules();

        std::shared_ptr<AnimatedMesh> mesh;
        std::vector<std::shared_ptr<ConditionEffect>> rules;
        std::shared_ptr<ConditionEffect> stopRule;
        std::shared_ptr<Effect> startEffect;
        PlayState playState;
        bool running = false;
        bool waitForFirstEffect = true;
        bool effectFired = true;
    };
}
