#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/GUISystemEnums.h"
#include "engine/gui/elements/GUIInherit.h"
#include "engine/gui/elements/GUIOptions.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/elements/GUITextures.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUIAnimGoal;
    class GUITextTooltipBase;
    class IGUIElementOwner;

    // The parts of a window's state that a blend interpolates.
    struct GUIAnimParts
    {
        // The picture set of a kind.
        GUITextures& GetTextures(const GUITextureState::Enumeration& state);
        const GUITextures& GetTextures(const GUITextureState::Enumeration& state) const;

        GUIShape shape;
        GUIOptions options;
        GUITextures aniNormal;
        GUITextures aniMark;
        GUITextures aniShape;
        GUITextures aniBackground;
    };

    // A state a blend starts from, passes through or reaches: its parts are answered by the
    // getters, which a goal resolves through its window, so a goal need not hold them.
    class GUIAnimState : public NamedObject
    {
    public:
        // A state a blend passes through at a position of its parameter.
        struct WPFromTo
        {
            WPFromTo(std::shared_ptr<GUIAnimState> owned, const float& position)
                : anim(std::move(owned)), state(anim.get()), pos(position)
            {
            }
            WPFromTo(GUIAnimState* borrowed, const float& position) : state(borrowed), pos(position) {}

            std::shared_ptr<GUIAnimState> anim;
            GUIAnimState* state;
            float pos;
            // Empty: applies to every blend; else only to blends whose other end has this name.
            std::wstring otherGoalName;
        };
        using Waypoints = std::vector<std::shared_ptr<WPFromTo>>;

        GUIAnimState() = default;
        // Waypoints are copied deeply.
        GUIAnimState(const GUIAnimState& other);
        GUIAnimState& operator=(const GUIAnimState&) = delete;
        ~GUIAnimState() override = default;

        GUIAnimState* Clone() const override = 0;

        // The parts, depth counting history steps.
        virtual const GUIShape* GetShape(const uint8_t& depth) const = 0;
        virtual const GUIOptions* GetOptions(const uint8_t& depth) const = 0;
        virtual const GUITextures* GetAniNormal(const uint8_t& depth) const = 0;
        virtual const GUITextures* GetAniMark(const uint8_t& depth) const = 0;
        virtual const GUITextures* GetAniShape(const uint8_t& depth) const = 0;
        virtual const GUITextures* GetAniBackground(const uint8_t& depth) const = 0;

        // The switches that let a part blend smoothly; a goal resolves them through its window too.
        virtual const bool* GetInterpolateShape(const uint8_t&) const { return &interpolateShape; }
        virtual void SetInterpolateShape(const bool& value) { interpolateShape = value; }
        virtual const bool* GetInterpolateOptions(const uint8_t&) const { return &interpolateOptions; }
        virtual void SetInterpolateOptions(const bool& value) { interpolateOptions = value; }
        virtual const bool* GetInterpolateAniNormal(const uint8_t&) const { return &interpolateAniNormal; }
        virtual void SetInterpolateAniNormal(const bool& value) { interpolateAniNormal = value; }
        virtual const bool* GetInterpolateAniMark(const uint8_t&) const { return &interpolateAniMark; }
        virtual void SetInterpolateAniMark(const bool& value) { interpolateAniMark = value; }
        virtual const bool* GetInterpolateAniShape(const uint8_t&) const { return &interpolateAniShape; }
        virtual void SetInterpolateAniShape(const bool& value) { interpolateAniShape = value; }
        virtual const bool* GetInterpolateAniBackground(const uint8_t&) const { return &interpolateAniBackground; }
        virtual void SetInterpolateAniBackground(const bool& value) { interpolateAniBackground = value; }

        // Both waypoint lists become deep copies of other's; nothing for this state or null.
        virtual void AssignWPFromTo(const GUIAnimState* other);

        // This state becomes the blend of from towards to at t, through the waypoints that apply.
        void Interpolate(const GUIAnimState& from, const float& t, const GUIAnimGoal& to, GUITextTooltipBase* text);

        // The part getter of a picture kind.
        const GUITextures* GetAni(const GUITextureState::Enumeration& state, const uint8_t& depth) const;

        // Ascending by position.
        Waypoints wpToThis;
        Waypoints wpFromThis;
        bool interpolateShape = true;
        bool interpolateOptions = true;
        bool interpolateAniNormal = true;
        bool interpolateAniMark = true;
        bool interpolateAniShape = true;
        bool interpolateAniBackground = true;

    protected:
        // The parts a blend writes.
        virtual GUIAnimParts& writableParts() = 0;
        void copySwitches(const GUIAnimState& other);
    };

    // The complete state of a window, which a blend interpolates part by part.
    class GUIAnim : public GUIAnimState, public GUIAnimParts
    {
    public:
        GUIAnim() = default;
        // Waypoints are copied deeply, texture sets get private copies of their objects.
        GUIAnim(const GUIAnim& other);
        // Texture sets share the source's objects; waypoints are copied deeply.
        GUIAnim& operator=(const GUIAnim& other);
        // As assignment, but the waypoint lists are taken over.
        GUIAnim& operator=(GUIAnim&& other);
        ~GUIAnim() override = default;

        GUIAnim* Clone() const override { return new GUIAnim(*this); }

        // Copies the values and raises the shape's changed flag.
        virtual void SetShape(const GUIShape& value);

        const GUIShape* GetShape(const uint8_t& depth) const override;
        const GUIOptions* GetOptions(const uint8_t& depth) const override;
        const GUITextures* GetAniNormal(const uint8_t& depth) const override;
        const GUITextures* GetAniMark(const uint8_t& depth) const override;
        const GUITextures* GetAniShape(const uint8_t& depth) const override;
        const GUITextures* GetAniBackground(const uint8_t& depth) const override;

    protected:
        GUIAnimParts& writableParts() override { return *this; }
        void copyParts(const GUIAnim& other);
    };

    // A named target state of a window read from XML: it names the window's shape, options and
    // texture goals, each of which may be inherited, and carries the waypoints of blends that
    // leave or reach it.
    class GUIAnimGoal : public GUIAnimState
    {
    public:
        enum Value
        {
            SHAPE,
            OPTIONS,
            ANI_NORMAL,
            ANI_MARK,
            ANI_SHAPE,
            ANI_BACKGROUND,
            INTERPOLATE_SHAPE,
            INTERPOLATE_OPTIONS,
            INTERPOLATE_ANI_NORMAL,
            INTERPOLATE_ANI_MARK,
            INTERPOLATE_ANI_SHAPE,
            INTERPOLATE_ANI_BACKGROUND,
            VALUE_COUNT
        };

        GUIAnimGoal(const XML::Node& node, IGUIElementOwner* owner);
        GUIAnimGoal(const GUIAnimGoal& other);
        GUIAnimGoal& operator=(const GUIAnimGoal&) = delete;
        ~GUIAnimGoal() override;
        GUIAnimGoal* Clone() const override { return new GUIAnimGoal(*this); }

        // Lays the element over what the goal holds.
        void Load(const XML::Node& node) override;

        const GUIShape* GetShape(const uint8_t& depth) const override;
        const GUIOptions* GetOptions(const uint8_t& depth) const override;
        const GUITextures* GetAniNormal(const uint8_t& depth) const override;
        const GUITextures* GetAniMark(const uint8_t& depth) const override;
        const GUITextures* GetAniShape(const uint8_t& depth) const override;
        const GUITextures* GetAniBackground(const uint8_t& depth) const override;
        const GUIShape* GetShapeMark(const uint8_t& depth) const;

        // The switch setters make the value the goal's own (rule ORG).
        const bool* GetInterpolateShape(const uint8_t& depth) const override;
        void SetInterpolateShape(const bool& value) override;
        const bool* GetInterpolateOptions(const uint8_t& depth) const override;
        void SetInterpolateOptions(const bool& value) override;
        const bool* GetInterpolateAniNormal(const uint8_t& depth) const override;
        void SetInterpolateAniNormal(const bool& value) override;
        const bool* GetInterpolateAniMark(const uint8_t& depth) const override;
        void SetInterpolateAniMark(const bool& value) override;
        const bool* GetInterpolateAniShape(const uint8_t& depth) const override;
        void SetInterpolateAniShape(const bool& value) override;
        const bool* GetInterpolateAniBackground(const uint8_t& depth) const override;
        void SetInterpolateAniBackground(const bool& value) override;

        void AssignWPFromTo(const GUIAnimState* other) override;
        // Binds the goal and every goal among its waypoints, however deep, to the window. Bound,
        // a goal finds every part through the window and holds none of its own.
        void SetWindow(IGUIElementOwner* window);
        // The goal's parts as a plain state with its name, default switches and no waypoints.
        GUIAnim ToAnim() const;

        GUIInheritSpec& GetSpec(const Value& value) { return specs[value]; }
        const GUIInheritSpec& GetSpec(const Value& value) const { return specs[value]; }
        IGUIElementOwner* GetOwner() const { return owner; }

        // Whether a window resting in this goal follows its mark blend between the shape and the
        // shape mark.
        const bool& UsesShapeMark() const { return useShapeMark; }
        // Whether any goal alive does: a window at rest need not look its goal up otherwise.
        static bool AnyUsesShapeMark() { return shapeMarkGoals.load(std::memory_order_relaxed) != 0; }

        // The name of the goal a part is taken from. Copies share the text, and every goal shares
        // the default names: a goal copied from its template into a window makes no string.
        class PartName
        {
        public:
            explicit PartName(const wchar_t* fallback);
            PartName& operator=(const std::wstring& value);
            operator const std::wstring&() const { return *text; }
            const std::wstring& Get() const { return *text; }
            friend bool operator==(const PartName& a, const PartName& b)
            {
                return a.text == b.text || *a.text == *b.text;
            }

        private:
            std::shared_ptr<const std::wstring> text;
        };

        float speed = 1.0f;
        bool fastFfdOnSetGoal = false;
        PartName shapeName{L"ACTUAL"};
        PartName shapeMarkName{L"ACTUAL_MARK"};
        PartName optionsName{L"ACTUAL"};
        PartName aniNormalName{L"ACTUAL"};
        PartName aniMarkName{L"ACTUAL_MARK"};
        PartName aniShapeName{L"ACTUAL_SHAPE"};
        PartName aniBackgroundName{L"ACTUAL_BACKGROUND"};

    protected:
        GUIAnimParts& writableParts() override;

    private:
        template <typename T, typename Get, typename Org>
        const T* resolvePart(const Value& value, const uint8_t& depth, const Get& get, const Org& org) const;
        const GUITextures* textures(const Value& value, const GUITextureState::Enumeration& state,
                                    const std::wstring& name, const uint8_t& depth) const;
        const GUIShape* shapeGoal(const std::wstring& name) const;
        const bool* resolveSwitch(const Value& value, const uint8_t& depth, const bool& own,
                                  const bool* (GUIAnimState::*getter)(const uint8_t&) const) const;

        void setUseShapeMark(const bool& value);

        IGUIElementOwner* owner;
        // The parts of a goal without a window, shared by its copies until one writes them.
        std::shared_ptr<GUIAnimParts> parts;
        std::array<GUIInheritSpec, VALUE_COUNT> specs;
        bool useShapeMark = false;
        // Goals alive with a shape mark; goals load on worker threads too.
        static inline std::atomic<int32_t> shapeMarkGoals{0};
    };
}
