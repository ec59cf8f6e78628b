#pragma once

#include <vector>

#include "engine/engine/core/Object.h"

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // A response curve: control points (input position, output value) joined segment by
    // segment, linearly or by Catmull-Rom. The input's magnitude is looked up along the curve
    // and its sign given back to the result, so the curve is odd.
    template <typename T>
    class Sensitivity : public Object
    {
    public:
        struct ControlPoint;
        // Interpolates the segment that starts at the point the parameter's whole part names.
        using Routine = ControlPoint (*)(T param, const Sensitivity& curve);

        struct ControlPoint
        {
            T position = T(0);
            T value = T(0);
            Routine interpolate = &Sensitivity::InterpolLinear;
        };

        Sensitivity() = default;
        // A new object with its own id and no components: only the curve is copied.
        Sensitivity(const Sensitivity& other);
        Sensitivity& operator=(const Sensitivity& other);
        ~Sensitivity() override = default;

        Sensitivity* Clone() const override { return new Sensitivity(*this); }
        void Save(XML::Node& node) const override;
        void Load(const XML::Node& node) override;

        // Rebuilds the two virtual points on each side and the length; call it after changing
        // the points in code.
        void Update();

        // By index, the virtual points included (-1 is the one next to the first point); null
        // for an empty curve.
        const ControlPoint* GetControlPoint(int index) const;
        // Segment index plus the fraction within it at a distance along the curve.
        T GetParam(const T& distance) const;
        // The interpolated point for a signed input; its value carries the input's sign.
        ControlPoint Evaluate(T x) const;

        static ControlPoint InterpolLinear(T param, const Sensitivity& curve);
        static ControlPoint InterpolCatmull(T param, const Sensitivity& curve);

        std::vector<ControlPoint> points;
        std::vector<ControlPoint> before;
        std::vector<ControlPoint> after;
        T length = T(0);
    };

    extern template class Sensitivity<float>;
}
