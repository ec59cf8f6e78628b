/*
 * Evaluates key-framed curves whose parameter is a distance along the curve. Load fills the keys
 * from XML and ends in Recompute, which derives the virtual keys beyond both ends, the segment
 * table and the total length. A lookup first turns the distance into a segment parameter, key
 * index plus fraction, and valueAt then hands that to the function stored in the segment's first
 * key. Code that edits the keys or either switch directly has to call Recompute before the next
 * lookup, as the derived data is not refreshed on reading.
 */
#include "engine/engine/math/Interpol.h"

#include <algorithm>
#include <cmath>

#include "engine/engine/math/CurveMath.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/enums/CurveEnums.h"

namespace Engine
{
    namespace
    {
        const wchar_t* const kControlPointElement = L"CONTROLPOINT";

        // The first N numbers of a blank-separated list; missing numbers are 0.
        template <typename F, int N>
        void ReadData(typename InterpolDetail::DataOf<N, F>::type& data, const XML::Attribute& attribute)
        {
            static_assert(N >= 1 && N <= 4, "curves carry one to four floats");
            float numbers[4] = {};
            attribute.GetValueList(L' ').GetFloat4(numbers, true);
            if constexpr (N == 1)
                data = numbers[0];
            else
                for (int i = 0; i < N; ++i)
                    data[i] = numbers[i];
        }
    }

    template <int N, typename F>
    Interpol<N, F>::Interpol(const XML::Node& node) : Interpol()
    {
        Load(node);
    }

    // The derived data can be copied without a Recompute: the segment table holds plain numbers,
    // and the keys' functions are static and receive the curve as an argument, so nothing points
    // back into the source.
    template <int N, typename F>
    Interpol<N, F>::Interpol(const Interpol& other)
        : NamedObject(), controlPoints(other.controlPoints), pointsBefore(other.pointsBefore),
          pointsAfter(other.pointsAfter), length(other.length), loop(other.loop),
          calcLengthByPosition(other.calcLengthByPosition), segments(other.segments)
    {
    }

    // The NamedObject base is left out, so the target keeps its own identity and takes over only
    // the curve.
    template <int N, typename F>
    Interpol<N, F>& Interpol<N, F>::operator=(const Interpol& other)
    {
        controlPoints = other.controlPoints;
        pointsBefore = other.pointsBefore;
        pointsAfter = other.pointsAfter;
        length = other.length;
        loop = other.loop;
        segments = other.segments;
        calcLengthByPosition = other.calcLengthByPosition;
        return *this;
    }

    template <int N, typename F>
    void Interpol<N, F>::Load(const XML::Node& node)
    {
        Object::Load(node);
        controlPoints.clear();
        pointsBefore.clear();
        pointsAfter.clear();
        // Without the attribute a switch keeps its present value, also when a used curve is loaded
        // again. Both must be settled before Recompute, which measures by them.
        if (const XML::Attribute* attribute = node.GetAttribute(L"LOOP"))
            loop = attribute->GetValue<bool>();
        if (const XML::Attribute* attribute = node.GetAttribute(L"CALC_LENGTH_BY_POSITION"))
            calcLengthByPosition = attribute->GetValue<bool>();

        // A key without DATA repeats the data of the key before it.
        Data data{};
        for (const XML::Node* child : node.GetChildren(kControlPointElement, false))
        {
            ControlPoint point;
            if (const XML::Attribute* attribute = child->GetAttribute(L"DATA"))
                ReadData<F, N>(data, *attribute);
            point.data = data;
            child->GetAttributeValue(point.position, L"POSITION");
            std::wstring kind;
            if (child->GetAttributeValue(kind, L"INTERPOL_TYPE"))
            {
                switch (Misc::SplineInterpolType::FromString(kind))
                {
                case Misc::SplineInterpolType::NONE:
                    point.interpolate = &Interpol::InterpolStep;
                    break;
                case Misc::SplineInterpolType::CATMULL:
                case Misc::SplineInterpolType::CATMULL_PLUS:
                    point.interpolate = &Interpol::InterpolCatmull;
                    break;
                // Any other kind leaves the key with the linear function it was constructed with.
                default:
                    break;
                }
            }
            controlPoints.push_back(point);
        }
        Recompute();
    }

    template <int N, typename F>
    void Interpol<N, F>::Recompute()
    {
        pointsBefore.clear();
        pointsAfter.clear();
        segments.clear();
        // Fewer than two keys make a constant curve, which has no length; a length left over
        // from keys loaded earlier would no longer describe it.
        length = F(0);
        const int n = static_cast<int>(controlPoints.size());
        // The code below reads the second and the second to last key, so it needs at least two.
        if (n < 2)
            return;

        if (loop)
        {
            // The nearest virtual key is last in pointsBefore and first in pointsAfter. The
            // remainders keep the indices valid for short curves: two keys give 1, 0, 1 before and
            // 0, 1, 0 after.
            pointsBefore = {controlPoints[(2 * n - 3) % n], controlPoints[(2 * n - 2) % n], controlPoints[n - 1]};
            pointsAfter = {controlPoints[0], controlPoints[1 % n], controlPoints[2 % n]};
        }
        else
        {
            // Only the data is extrapolated; position and function stay those of the end key.
            const ControlPoint& first = controlPoints.front();
            const ControlPoint& last = controlPoints.back();
            const Data d0 = controlPoints[1].data - first.data;
            const Data d1 = last.data - controlPoints[n - 2].data;
            // Continues the end slopes in a straight line: keys with data 1 and 3 get -3 and -1
            // before them and 5 and 7 after.
            pointsBefore = {first, first};
            pointsBefore[0].data = first.data - F(2) * d0;
            pointsBefore[1].data = first.data - d0;
            pointsAfter = {last, last};
            pointsAfter[0].data = last.data + d1;
            pointsAfter[1].data = last.data + F(2) * d1;
        }

        const int count = loop ? n : n - 1;
        segments.reserve(size_t(count));
        for (int k = 1; k <= count; ++k)
        {
            const F segment = SegmentLength(k);
            // The sums in the order a walk over the segments adds them, so that a lookup in the
            // table finds what the walk finds.
            const F start = length;
            length += segment;
            // The linear flag is a snapshot for GetValue's inline path, so giving a key another
            // function also calls for a Recompute.
            segments.push_back(
                {start, length, segment, controlPoints[size_t(k - 1)].interpolate == &Interpol::InterpolLinear});
        }
    }

    // Absolute values keep the total from shrinking where positions run backwards, and
    // GetSegmentParameter's clamp relies on a length that is not negative. The remainder leads the
    // closing segment back to key 0: positions 0, 10 and 30 give lengths 10, 20 and, when closed,
    // 30.
    template <int N, typename F>
    F Interpol<N, F>::SegmentLength(int k) const
    {
        const ControlPoint& a = controlPoints[k - 1];
        const ControlPoint& b = controlPoints[k % controlPoints.size()];
        if (calcLengthByPosition)
            return std::fabs(b.position - a.position);
        if constexpr (N == 1)
            return std::fabs(b.data - a.data);
        else
            return (b.data - a.data).length();
    }

    template <int N, typename F>
    const typename Interpol<N, F>::ControlPoint* Interpol<N, F>::GetPoint(int i) const
    {
        return CurveMath::ExtendedPoint(controlPoints, pointsBefore, pointsAfter, i);
    }

    // With open keys at positions 0, 10 and 30, a distance of 15 lies 5 into the second segment of
    // length 20 and gives 1.25. The fallback is the parameter of the curve's end: n for a closed
    // curve, n - 1 for an open one.
    template <int N, typename F>
    F Interpol<N, F>::GetSegmentParameter(const F& t) const
    {
        const int n = static_cast<int>(controlPoints.size());
        const F distance = loop ? CurveMath::WrapDistance(t, length) : std::clamp(t, F(0), length);
        const F fallback = loop ? F(n < 1 ? 0 : n) : F(n < 2 ? 0 : n - 1);
        const int count = loop ? n : n - 1;
        // Keys changed in code without Recompute have no table that fits them.
        if (count > 0 && segments.size() == size_t(count))
            return CurveMath::ParamAtDistance(
                distance, count, [this](int k) { return segments[size_t(k - 1)].length; }, fallback);
        return CurveMath::ParamAtDistance(
            distance, count, [this](int k) { return SegmentLength(k); }, fallback);
    }

    template <int N, typename F>
    typename Interpol<N, F>::ControlPoint Interpol<N, F>::valueAt(F u) const
    {
        const int i = CurveMath::SegmentIndex(u);
        // The sign test has to come first: -1 cast to size_t plus 1 wraps to 0 and would pass the
        // size test. At the end of an open curve no real key follows, so the general way below
        // takes over.
        if (i >= 0 && size_t(i) + 1 < controlPoints.size() &&
            controlPoints[size_t(i)].interpolate == &Interpol::InterpolLinear)
        {
            return LinearBetween(controlPoints[size_t(i)], &controlPoints[size_t(i) + 1], u - F(i));
        }
        const ControlPoint* point = GetPoint(i);
        if (!point)
            return ControlPoint();
        // A key whose function is null is returned unchanged.
        return point->interpolate ? point->interpolate(u, *this) : *point;
    }

    // Holds the whole key, position included, until the next segment starts.
    template <int N, typename F>
    typename Interpol<N, F>::ControlPoint Interpol<N, F>::InterpolStep(F u, const Interpol& curve)
    {
        const ControlPoint* point = curve.GetPoint(CurveMath::SegmentIndex(u));
        return point ? *point : ControlPoint();
    }

    // On the closing segment the key after the last is a copy of key 0, so the position runs back
    // too: halfway from 30 to 0 it is 15.
    template <int N, typename F>
    typename Interpol<N, F>::ControlPoint Interpol<N, F>::InterpolLinear(F u, const Interpol& curve)
    {
        const int i = CurveMath::SegmentIndex(u);
        const ControlPoint* a = curve.GetPoint(i);
        return a ? LinearBetween(*a, curve.GetPoint(i + 1), u - F(i)) : ControlPoint();
    }

    template <int N, typename F>
    typename Interpol<N, F>::ControlPoint Interpol<N, F>::InterpolCatmull(F u, const Interpol& curve)
    {
        const int i = CurveMath::SegmentIndex(u);
        const F s = u - F(i);
        const ControlPoint* b = curve.GetPoint(i);
        if (!b)
            return ControlPoint();
        // Starting from the key keeps its function in the result, and gives a usable value if a
        // neighbour is missing.
        ControlPoint result = *b;
        const ControlPoint* a = curve.GetPoint(i - 1);
        const ControlPoint* c = curve.GetPoint(i + 1);
        const ControlPoint* d = curve.GetPoint(i + 2);
        if (!a || !c || !d)
            return result;
        result.data = CurveMath::CatmullRom(a->data, b->data, c->data, d->data, s);
        result.position = CurveMath::CatmullRom(a->position, b->position, c->position, d->position, s);
        return result;
    }

    // The member templates are defined in this file, so a curve of another size needs its own line
    // here or its uses will not link.
    template class Interpol<1, float>;
    template class Interpol<2, float>;
    template class Interpol<4, float>;
}
