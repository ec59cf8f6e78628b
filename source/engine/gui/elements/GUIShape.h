#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Vector.h"
#include "engine/gui/elements/DockLayoutInputs.h"
#include "engine/gui/elements/GUIInherit.h"

#include <array>
#include <cstdint>

namespace Engine
{
    class IGUIElementOwner;

    // The geometry of a window: its corners in the parent's (u, v) space plus pixel offsets, an
    // optional aspect constraint, size limits and a rotation. The window turns it into its screen
    // quad, blends it towards goals and moves and resizes it by the cursor.
    class GUIShape : public NamedObject
    {
    public:
        GUIShape();
        GUIShape(const GUIShape&) = default;
        GUIShape& operator=(const GUIShape&) = default;
        ~GUIShape() override = default;

        GUIShape* Clone() const override { return new GUIShape(*this); }

        // The getters of a plain shape ignore depth; a goal resolves its inheritance with it.
        virtual const QUAD<float>& GetRelativ(const uint8_t& depth) const;
        virtual const QUAD<float>& GetAbsolut(const uint8_t& depth) const;
        virtual const float& GetRotation(const uint8_t& depth) const;
        virtual const cml::vector2f& GetRotCenter(const uint8_t& depth) const;
        virtual const bool& GetMoveRelativ(const uint8_t& depth) const;
        virtual const bool& GetSizeRelativ(const uint8_t& depth) const;
        virtual const cml::vector2f& GetVerhParam(const uint8_t& depth) const;
        virtual const bool& GetVerhParamUseMin(const uint8_t& depth) const;
        virtual const cml::vector2f& GetVerhParamCenter(const uint8_t& depth) const;
        virtual const cml::vector2f& GetMinSizeRelativ(const uint8_t& depth) const;
        virtual const cml::vector2f& GetMaxSizeRelativ(const uint8_t& depth) const;
        virtual const bool& GetRotateMod360(const uint8_t& depth) const;

        // The geometry setters raise changed; the mode setters only store.
        virtual void SetRelativ(const QUAD<float>& value);
        virtual void SetAbsolut(const QUAD<float>& value);
        virtual void SetRotation(const float& value);
        virtual void SetRotCenter(const cml::vector2f& value);
        virtual void SetMoveRelativ(const bool& value);
        virtual void SetSizeRelativ(const bool& value);
        virtual void SetVerhParam(const cml::vector2f& value);
        virtual void SetVerhParamUseMin(const bool& value);
        virtual void SetVerhParamCenter(const cml::vector2f& value);
        virtual void SetMinSizeRelativ(const cml::vector2f& value);
        virtual void SetMaxSizeRelativ(const cml::vector2f& value);
        virtual void SetRotateMod360(const bool& value);

        // The window's screen quad inside the parent's screen quad, from the stored values.
        QUAD<float>& ComputeQuad(QUAD<float>& out, const QUAD<float>& parent) const;
        // This shape becomes the blend of from towards to at t; either may be this shape.
        void Blend(const GUIShape& from, const GUIShape& to, const float& t);
        // Blend from the values the two shapes store, without resolving a goal's inherited ones:
        // the same result for shapes whose values are their own, at a fraction of the cost. With
        // keepName the caller knows the shape already carries the name of the nearer end.
        void BlendStored(const GUIShape& from, const GUIShape& to, const float& t, const bool& keepName = false);
        // A cursor drag by delta pixels.
        void Move(const QUAD<float>& parent, const cml::vector2f& delta);
        // A drag of handle 0..3 (corners P0..P3) or 4..7 (top, right, bottom, left edge).
        void Resize(const QUAD<float>& parent, const cml::vector2f& delta, const uint32_t& handle,
                    const bool& keepRect);

        // Set and cleared by the owner window.
        bool quadDirty = false;
        bool changed = true;
        bool deformationReset = false;
        // Whether the parent's docking layout read these corners when it last ran: only then
        // does a write of them count as a layout input. Set by that layout; a shape copied in
        // since, or a window added since, makes the parent lay out anew, which sets it again.
        bool layoutInput = false;

    protected:
        void touchLayoutInput() const
        {
            if (layoutInput)
                DockLayoutInputs::Touch();
        }
        // The value a blend reads: the stored one, or the one the getter resolves at depth 0.
        template <typename T>
        static const T& read(const GUIShape& shape, const bool& stored, T GUIShape::*value,
                             const T& (GUIShape::*getter)(const uint8_t&) const);
        void blend(const GUIShape& from, const GUIShape& to, const float& t, const bool& stored, const bool& keepName);

        QUAD<float> relativ;
        QUAD<float> absolut;
        cml::vector2f verhParam{0.0f, 0.0f};
        cml::vector2f verhParamCenter{0.5f, 0.5f};
        bool verhParamUseMin = true;
        float rotation = 0.0f;
        cml::vector2f rotCenter{0.5f, 0.5f};
        cml::vector2f minSizeRelativ{-1.0f, -1.0f};
        cml::vector2f maxSizeRelativ;
        bool moveRelativ = true;
        bool sizeRelativ = true;
        bool rotateMod360 = false;
        [[no_unique_address]] DockLayoutInputs::AssignmentMark assigned;
    };

    // A named shape read from XML whose values may come from the owner window's current shape,
    // its history or its other shape goals.
    class GUIShapeGoal : public GUIShape
    {
    public:
        // The inheritance rules, in the order the goal keeps them.
        enum Value
        {
            RELATIV,
            ABSOLUT,
            VERH_PARAM,
            VERH_PARAM_CENTER,
            VERH_PARAM_USE_MIN,
            ROTATION,
            ROTCENTER,
            MOVE_RELATIV,
            SIZE_RELATIV,
            MIN_SIZE_RELATIV,
            MAX_SIZE_RELATIV,
            ROTATE_MOD_360,
            VALUE_COUNT
        };

        GUIShapeGoal(const XML::Node& node, IGUIElementOwner* owner);
        GUIShapeGoal(const GUIShapeGoal&) = default;
        GUIShapeGoal* Clone() const override { return new GUIShapeGoal(*this); }

        void Load(const XML::Node& node) override;

        const QUAD<float>& GetRelativ(const uint8_t& depth) const override;
        const QUAD<float>& GetAbsolut(const uint8_t& depth) const override;
        const float& GetRotation(const uint8_t& depth) const override;
        const cml::vector2f& GetRotCenter(const uint8_t& depth) const override;
        const bool& GetMoveRelativ(const uint8_t& depth) const override;
        const bool& GetSizeRelativ(const uint8_t& depth) const override;
        const cml::vector2f& GetVerhParam(const uint8_t& depth) const override;
        const bool& GetVerhParamUseMin(const uint8_t& depth) const override;
        const cml::vector2f& GetVerhParamCenter(const uint8_t& depth) const override;
        const cml::vector2f& GetMinSizeRelativ(const uint8_t& depth) const override;
        const cml::vector2f& GetMaxSizeRelativ(const uint8_t& depth) const override;
        const bool& GetRotateMod360(const uint8_t& depth) const override;

        void SetRelativ(const QUAD<float>& value) override;
        void SetAbsolut(const QUAD<float>& value) override;
        void SetRotation(const float& value) override;
        void SetRotCenter(const cml::vector2f& value) override;
        void SetMoveRelativ(const bool& value) override;
        void SetSizeRelativ(const bool& value) override;
        void SetVerhParam(const cml::vector2f& value) override;
        void SetVerhParamUseMin(const bool& value) override;
        void SetVerhParamCenter(const cml::vector2f& value) override;
        void SetMinSizeRelativ(const cml::vector2f& value) override;
        void SetMaxSizeRelativ(const cml::vector2f& value) override;
        void SetRotateMod360(const bool& value) override;

        GUIInheritSpec& GetSpec(const Value& value) { return specs[value]; }
        const GUIInheritSpec& GetSpec(const Value& value) const { return specs[value]; }
        IGUIElementOwner* GetOwner() const { return owner; }
        void SetOwner(IGUIElementOwner* window) { owner = window; }
        // Whether every value is the goal's own, so that no answer depends on the owner window:
        // windows copied from one template may then hold the one goal.
        bool ResolvesAlone() const;

    private:
        template <typename T>
        const T& resolve(const Value& value, const uint8_t& depth, const T& own,
                         const T& (GUIShape::*getter)(const uint8_t&) const) const;

        IGUIElementOwner* owner;
        std::array<GUIInheritSpec, VALUE_COUNT> specs;
    };
}
