/*
 * Maps an input to an output value along a curve of control points. Evaluate turns the magnitude
 * of the input into a curve parameter, lets the control point that starts the segment choose the
 * interpolation, and puts the sign back on the value. The virtual end points and the total length
 * are derived from the control points by Update, which has to run after every change to them; Load
 * ends with that call. The curve is read from and written to child elements of an XML node.
 */
#include "engine/engine/math/Sensitivity.h"

#include <algorithm>
#include <cmath>

#include "engine/engine/math/CurveMath.h"
#include "engine/engine/xml/XMLNode.h"

namespace Engine
{
    namespace
    {
        const wchar_t* const kSensitivityControlPointElement = L"CONTROLPOINT";
        const wchar_t* const kParamAttribute = L"PARAM";
        const wchar_t* const kValueAttribute = L"VALUE";
        const wchar_t* const kInterpolAttribute = L"INTERPOL_TYPE";
        const wchar_t* const kCatmullText = L"CATMULL";
        const wchar_t* const kLinearText = L"LINEAR";
    }

    // The Object base starts out fresh instead of being copied, and the assignment below likewise
    // leaves it alone. The interpolation pointers can be copied as they are, since Evaluate passes
    // them the curve to work on.
    template <typename T>
    Sensitivity<T>::Sensitivity(const Sensitivity& other)
        : Object(), points(other.points), before(other.before), after(other.after), length(other.length)
    {
    }

    template <typename T>
    Sensitivity<T>& Sensitivity<T>::operator=(const Sensitivity& other)
    {
        points = other.points;
        before = other.before;
        after = other.after;
        length = other.length;
        return *this;
    }

    template <typename T>
    void Sensitivity<T>::Load(const XML::Node& node)
    {
        Object::Load(node);
        points.clear();
        before.clear();
        after.clear();
        for (const XML::Node* child : node.GetChildren(kSensitivityControlPointElement, false))
        {
            ControlPoint point;
            child->GetAttributeValue(point.position, kParamAttribute);
            child->GetAttributeValue(point.value, kValueAttribute);
            std::wstring kind;
            // Text other than CATMULL selects linear; without the attribute the point keeps the
            // pointer a new ControlPoint starts with.
            if (child->GetAttributeValue(kind, kInterpolAttribute))
                point.interpolate = kind == kCatmullText ? &Sensitivity::InterpolCatmull : &Sensitivity::InterpolLinear;
            // Points stay in the order of the child elements; nothing sorts them by position.
            points.push_back(point);
        }
        Update();
    }

    template <typename T>
    void Sensitivity<T>::Save(XML::Node& node) const
    {
        Object::Save(node);
        for (const ControlPoint& point : points)
        {
            XML::Node child(kSensitivityControlPointElement);
            child.AddAttribute(XML::Attribute(kParamAttribute, point.position));
            child.AddAttribute(XML::Attribute(kValueAttribute, point.value));
            // A pointer other than InterpolCatmull, null included, is written as linear. The
            // virtual points are not saved, as Update rebuilds them.
            const bool catmull = point.interpolate == &Sensitivity::InterpolCatmull;
            child.AddAttribute(XML::Attribute(kInterpolAttribute, catmull ? kCatmullText : kLinearText));
            node.AddChild(std::move(child));
        }
    }

    template <typename T>
    void Sensitivity<T>::Update()
    {
        before.clear();
        after.clear();
        length = T(0);
        // One point has no segment to continue, so the virtual points stay empty and the length 0.
        if (points.size() < 2)
            return;

        // The virtual points continue the first and the last segment in a straight line.
        const ControlPoint& first = points.front();
        const T d0 = points[1].position - first.position;
        // Only the positions move on; the value and interpolation of the end point are repeated.
        // Positions 0, 2, 5 give -4 and -2 in front, 8 and 11 behind, and a length of 5.
        // InterpolCatmull needs these neighbours in the end segments.
        before = {first, first};
        before[0].position = first.position - T(2) * d0;
        before[1].position = first.position - d0;

        const ControlPoint& last = points.back();
        const T d1 = last.position - points[points.size() - 2].position;
        after = {last, last};
        after[0].position = last.position + d1;
        after[1].position = last.position + T(2) * d1;

        for (size_t i = 1; i < points.size(); ++i)
            length += std::fabs(points[i].position - points[i - 1].position);
    }

    // The index may lie outside the real points, and callers must check the result for null.
    template <typename T>
    const typename Sensitivity<T>::ControlPoint* Sensitivity<T>::GetControlPoint(int index) const
    {
        return CurveMath::ExtendedPoint(points, before, after, index);
    }

    template <typename T>
    T Sensitivity<T>::GetParam(const T& distance) const
    {
        if (points.size() < 2)
            return T(0);
        // The distance runs along the curve from its first point and is not a position: points at
        // 1 and 3 have length 2, so 3 is clamped to 2.
        const T clamped = std::clamp(distance, T(0), length);
        // Length of the segment that ends at point k, so k must be at least 1.
        const auto segmentLength = [this](int k) { return std::fabs(points[k].position - points[k - 1].position); };
        return CurveMath::ParamAtDistance(clamped, static_cast<int>(points.size()) - 1, segmentLength,
                                          static_cast<T>(points.size() - 1));
    }

    template <typename T>
    typename Sensitivity<T>::ControlPoint Sensitivity<T>::Evaluate(T x) const
    {
        // The curve is odd in its values: -3 gives the same position as 3 and the opposite value.
        const T param = GetParam(std::fabs(x));
        const ControlPoint* point = GetControlPoint(CurveMath::SegmentIndex(param));
        if (!point)
            return ControlPoint();
        // A point without an interpolation function is returned as it stands, with no blending
        // towards the next.
        ControlPoint result = point->interpolate ? point->interpolate(param, *this) : *point;
        if (x < T(0))
            result.value = -result.value;
        return result;
    }

    template <typename T>
    typename Sensitivity<T>::ControlPoint Sensitivity<T>::InterpolLinear(T param, const Sensitivity& curve)
    {
        const int i = CurveMath::SegmentIndex(param);
        // With i = 1 and param 1.25, f is 0.25: positions 2 and 5 with values 10 and 20 give
        // position 2.75 and value 12.5.
        const T f = param - T(i);
        const ControlPoint* a = curve.GetControlPoint(i);
        if (!a)
            return ControlPoint();
        ControlPoint result = *a;
        const ControlPoint* b = curve.GetControlPoint(i + 1);
        if (!b)
            return result;
        result.position = a->position + (b->position - a->position) * f;
        result.value = a->value + (b->value - a->value) * f;
        return result;
    }

    template <typename T>
    typename Sensitivity<T>::ControlPoint Sensitivity<T>::InterpolCatmull(T param, const Sensitivity& curve)
    {
        const int i = CurveMath::SegmentIndex(param);
        const T f = param - T(i);
        const ControlPoint* p1 = curve.GetControlPoint(i);
        if (!p1)
            return ControlPoint();
        // The copy carries over the interpolation pointer, and it is the answer when a neighbour
        // is missing, as on a curve with a single point.
        ControlPoint result = *p1;
        const ControlPoint* p0 = curve.GetControlPoint(i - 1);
        const ControlPoint* p2 = curve.GetControlPoint(i + 1);
        const ControlPoint* p3 = curve.GetControlPoint(i + 2);
        if (!p0 || !p2 || !p3)
            return result;
        result.position = CurveMath::CatmullRom(p0->position, p1->position, p2->position, p3->position, f);
        result.value = CurveMath::CatmullRom(p0->value, p1->value, p2->value, p3->value, f);
        return result;
    }

    // The member definitions are in this source file, so another element type needs its own
    // instantiation here to link.
    template class Sensitivity<float>;
}
