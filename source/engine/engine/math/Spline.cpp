/*
 * Reads a path of control points from XML, writes it back, and evaluates it at any parameter,
 * where the whole part picks a segment and the fraction a place within it. Loading fills the
 * points, then derives the rest from them: virtual points beyond both ends, the total length,
 * directions and frames. A lookup by distance first becomes a parameter through GetParam; GetPoint
 * then runs the start point's interpolation entries and merges their channels. The routines fetch
 * neighbours through GetControlPoint, so they depend on the derived lists, and Update has to run
 * after any change to the points or the loop flag.
 */
#include "engine/engine/math/Spline.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine/math/CurveMath.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/enums/CurveEnums.h"

namespace Misc
{
    using Engine::XML::Attribute;
    using Engine::XML::Node;
    using Engine::XML::Property;

    namespace
    {
        // Pairs a file text with its routine. Reading and writing both search the same table, so a
        // new kind needs one row to work in both directions.
        struct Kind
        {
            const wchar_t* text;
            SplineRoutine routine;
        };

        // The texts of the interpolation kinds in files.
        const Kind kKinds[] = {
            {L"NONE", &Spline<float>::InterpolNone},
            {L"LINEAR", &Spline<float>::InterpolLinear},
            {L"LINEAR+", &Spline<float>::InterpolLinearPlus},
            {L"CATMULL", &Spline<float>::InterpolCatmull},
            {L"CATMULL+", &Spline<float>::InterpolCatmullPlus},
        };

        // Exact text; anything else is linear.
        SplineRoutine RoutineOf(const std::wstring& text)
        {
            for (const Kind& kind : kKinds)
                if (text == kind.text)
                    return kind.routine;
            return &Spline<float>::InterpolLinear;
        }

        std::wstring TextOf(SplineRoutine routine)
        {
            // Found by comparing function pointers; a routine without a row is written as LINEAR
            // and so comes back as linear.
            for (const Kind& kind : kKinds)
                if (routine == kind.routine)
                    return kind.text;
            return L"LINEAR";
        }

        std::wstring FloatText(const float& value)
        {
            Property text;
            text.SetValue(value);
            return text.GetValue();
        }

        // "POSITION" or "USERDATA": an attribute of three numbers (missing ones 0), else a child
        // element whose X, Y and Z set the components they name.
        void ReadGroup(const Node& node, const std::wstring& name, float* channels)
        {
            // The attribute wins and the child is then not looked at. Over a default of 1 2 3, the
            // attribute "5" gives 5 0 0, while a child with only X="5" gives 5 2 3.
            if (const Attribute* attribute = node.GetAttribute(name))
            {
                attribute->GetValueList(L' ').GetFloat3(channels, true);
                return;
            }
            const Node* child = node.GetChild(name, 0, false);
            if (!child)
                return;
            child->GetAttributeValue(channels[0], L"X");
            child->GetAttributeValue(channels[1], L"Y");
            child->GetAttributeValue(channels[2], L"Z");
        }

        void WriteGroup(Node& node, const std::wstring& name, const float* channels)
        {
            node.AddAttribute(Attribute(name, FloatText(channels[0]) + L' ' + FloatText(channels[1]) + L' ' +
                                                  FloatText(channels[2])));
        }

        // Reads what the node states into the point; the rest keeps its value. Entries beyond
        // the node's INTERPOL_TYPE children keep theirs too.
        void ReadControlPoint(const Node& node, SplineControlPoint& point)
        {
            ReadGroup(node, L"POSITION", point.channels + SplineControlPoint::Position);
            ReadGroup(node, L"USERDATA", point.channels + SplineControlPoint::UserData);

            const std::vector<const Node*> entries = node.GetChildren(L"INTERPOL_TYPE", false);
            // A point has room for a fixed number of entries; further ones are ignored.
            const size_t count = std::min<size_t>(entries.size(), SplineControlPoint::EntryCount);
            for (size_t i = 0; i < count; ++i)
            {
                const Node& entry = *entries[i];
                // Type and mask start afresh for each entry instead of inheriting from the default
                // point: without TYPE the entry is linear, whatever the default had. PARAM is
                // different and keeps the earlier value when it is not stated.
                std::wstring type = L"LINEAR";
                entry.GetAttributeValue(type, L"TYPE");
                point.routines[i] = RoutineOf(type);
                entry.GetAttributeValue(point.params[i], L"PARAM");
                // Without DATA the entry covers no channel and GetPoint passes over it.
                point.masks[i] = 0;
                std::wstring data;
                if (entry.GetAttributeValue(data, L"DATA"))
                    point.masks[i] = static_cast<uint32_t>(SplineChannel::FlagsFromString(data));
            }
        }

        void WriteControlPoint(Node& node, const SplineControlPoint& point)
        {
            WriteGroup(node, L"POSITION", point.channels + SplineControlPoint::Position);
            WriteGroup(node, L"USERDATA", point.channels + SplineControlPoint::UserData);
            for (int i = 0; i < SplineControlPoint::EntryCount; ++i)
            {
                // An unused entry has no routine and gets no element.
                if (!point.routines[i])
                    continue;
                Node entry(L"INTERPOL_TYPE");
                entry.AddAttribute(Attribute(L"TYPE", TextOf(point.routines[i])));
                entry.AddAttribute(Attribute(L"PARAM", point.params[i]));
                const auto mask = static_cast<SplineChannel::Enumeration>(point.masks[i]);
                entry.AddAttribute(Attribute(L"DATA", SplineChannel::FlagsToString(mask)));
                node.AddChild(std::move(entry));
            }
        }

        // Binormal: the direction crossed with the up axis (0, 1, 0); normal: binormal crossed
        // with the direction. A zero direction has no frame: the point keeps the one it has.
        void UpdateFrame(SplineControlPoint& point)
        {
            cml::vector3f n = point.Get(SplineControlPoint::Direction);
            if (n == cml::vector3f())
                return;
            // Only this copy is normalised; the stored direction keeps its length. For n = (0, 0,
            // 1) the binormal is (-1, 0, 0) and the normal (0, 1, 0).
            n.normalize();
            const cml::vector3f binormal(-n[2], 0.0f, n[0]);
            point.Set(SplineControlPoint::Binormal, binormal);
            point.Set(SplineControlPoint::Normal, cml::cross(binormal, n));
        }

        float Distance(const cml::vector3f& a, const cml::vector3f& b)
        {
            return std::sqrt((b - a).length_squared());
        }

        SplineControlPoint PointOrNew(const SplineControlPoint* point)
        {
            // Lets the routines return a usable default point where the curve has none at that
            // index.
            return point ? *point : SplineControlPoint();
        }

        // The "plus" kinds: the plain routine, then the direction towards a point a little further
        // along the path (not normalised) and the frame from it.
        SplineControlPoint LookAhead(SplineRoutine plain, float param, const Spline<float>& spline, float entryParam)
        {
            SplineControlPoint result = plain(param, spline, entryParam);
            // The entry's parameter is the look-ahead in segments, not in distance, and is held to
            // one segment either way: at 2.25 a value of 0.5 looks at 2.75 and a value of 3 at
            // 3.25. A negative value makes the direction point backwards; with 0 the direction is
            // zero and the interpolated frame stays.
            const SplineControlPoint ahead = plain(param + std::clamp(entryParam, -1.0f, 1.0f), spline, entryParam);
            result.Set(SplineControlPoint::Direction,
                       ahead.Get(SplineControlPoint::Position) - result.Get(SplineControlPoint::Position));
            UpdateFrame(result);
            return result;
        }
    }

    SplineControlPoint::SplineControlPoint() : channels{}, routines{}, masks{}, params{}
    {
        // The default frame is direction +Z, normal +Y and binormal +X. Entry 0 is linear over all
        // channels, so a point that states no INTERPOL_TYPE is still interpolated; the other
        // routines stay null, which ends the loop in GetPoint.
        channels[Direction + 2] = 1.0f;
        channels[Normal + 1] = 1.0f;
        channels[Binormal] = 1.0f;
        routines[0] = &Spline<float>::InterpolLinear;
        masks[0] = AllChannels;
    }

    void SplineControlPoint::Set(int group, const cml::vector3f& v)
    {
        // The group is the index of its first channel; the three components lie next to each
        // other.
        channels[group] = v[0];
        channels[group + 1] = v[1];
        channels[group + 2] = v[2];
    }

    Spline<float>::Spline(const Node& node) : NamedObject(node)
    {
        Load(node);
    }

    // The base is default constructed, so the name is not taken over. The derived lists and the
    // length are copied with the points, and the copy needs no Update.
    Spline<float>::Spline(const Spline& other)
        : NamedObject(), points(other.points), before(other.before), after(other.after), length(other.length),
          loop(other.loop)
    {
    }

    Spline<float>& Spline<float>::operator=(const Spline& other)
    {
        // The base is not assigned: the target keeps its own name.
        points = other.points;
        before = other.before;
        after = other.after;
        length = other.length;
        loop = other.loop;
        return *this;
    }

    bool Spline<float>::operator==(const Spline& other) const
    {
        // Floats are compared exactly, and the derived lists count too, so two splines with equal
        // points differ if just one of them has been updated.
        return GetName() == other.GetName() && length == other.length && loop == other.loop && points == other.points &&
               before == other.before && after == other.after;
    }

    void Spline<float>::Load(const Node& node)
    {
        Object::Load(node);
        points.clear();
        before.clear();
        after.clear();
        // Without the attribute the flag keeps its earlier value. It has to be set before Update,
        // which builds the ends and the closing segment according to it.
        if (const Attribute* attribute = node.GetAttribute(L"LOOP"))
            loop = attribute->GetValue<bool>();

        // Every point starts from the shared default and overrides what it states.
        const Node* defaults = node.GetChild(L"DEFAULT", 0, false);
        for (const Node* child : node.GetChildren(L"CONTROLPOINT", false))
        {
            // A fresh point for each child, so that nothing stated by one control point leaks into
            // the next.
            SplineControlPoint point;
            if (defaults)
                ReadControlPoint(*defaults, point);
            ReadControlPoint(*child, point);
            points.push_back(point);
        }
        Update();
    }

    void Spline<float>::Save(Node& node) const
    {
        Object::Save(node);
        node.AddAttribute(Attribute(L"LOOP", loop));
        // Every point in full; directions and frames are derived again when read.
        for (const SplineControlPoint& point : points)
        {
            // The shared default is not written as such: its values are already merged into each
            // point.
            Node child(L"CONTROLPOINT");
            WriteControlPoint(child, point);
            node.AddChild(std::move(child));
        }
    }

    void Spline<float>::Update()
    {
        before.clear();
        after.clear();
        // A path through fewer than two points has no length, whatever it had before.
        length = 0.0f;
        const int count = static_cast<int>(points.size());
        if (count < 2)
            return;

        // The virtual points come first, because the directions step into them; the frames come
        // last, because they are computed from the directions.
        BuildVirtualPoints();
        // A loop has one more segment, from the last point back to the first: four points give
        // four segments, or three on an open path.
        const int segments = loop ? count : count - 1;
        for (int k = 1; k <= segments; ++k)
            length += SegmentLength(k);
        BuildDirections();

        for (std::vector<SplineControlPoint>* list : {&points, &before, &after})
            for (SplineControlPoint& point : *list)
                UpdateFrame(point);
    }

    void Spline<float>::BuildVirtualPoints()
    {
        const int c = static_cast<int>(points.size());
        if (loop)
        {
            // Both lists are in path order, so the last entry of before adjoins the first point.
            // With four points, before is 1, 2, 3 and after 0, 1, 2; the remainders also serve two
            // points, giving 1, 0, 1 and 0, 1, 0. The third point after the end is needed when a
            // look-ahead passes it: 3.5 plus 1 is 4.5, where Catmull-Rom asks for index 6.
            before = {points[(2 * c - 3) % c], points[(2 * c - 2) % c], points[c - 1]};
            after = {points[0], points[1 % c], points[2 % c]};
            return;
        }
        // The first and the last segment continue in a straight line.
        const SplineControlPoint& first = points.front();
        const SplineControlPoint& last = points.back();
        const cml::vector3f p0 = first.Get(SplineControlPoint::Position);
        const cml::vector3f pn = last.Get(SplineControlPoint::Position);
        const cml::vector3f d0 = points[1].Get(SplineControlPoint::Position) - p0;
        const cml::vector3f d1 = pn - points[c - 2].Get(SplineControlPoint::Position);
        // Whole copies of the end point, so user data and entries carry on unchanged and only the
        // position moves. With x at 10 and 14 on a two-point path, before gets 2 and 6, after 18
        // and 22.
        before = {first, first};
        before[0].Set(SplineControlPoint::Position, p0 - 2.0f * d0);
        before[1].Set(SplineControlPoint::Position, p0 - d0);
        after = {last, last};
        after[0].Set(SplineControlPoint::Position, pn + d1);
        after[1].Set(SplineControlPoint::Position, pn + 2.0f * d1);
    }

    void Spline<float>::BuildDirections()
    {
        // Each point's direction is the raw step to the point that follows it in the extended
        // sequence; the last virtual point repeats the step that led to it.
        const auto step = [](SplineControlPoint& point, const SplineControlPoint& next) {
            point.Set(SplineControlPoint::Direction,
                      next.Get(SplineControlPoint::Position) - point.Get(SplineControlPoint::Position));
        };
        for (size_t i = 0; i + 1 < points.size(); ++i)
            step(points[i], points[i + 1]);
        // On an open path this repeats the last segment's step; on a loop it leads to the first
        // point.
        step(points.back(), after.front());

        for (size_t i = 0; i + 1 < before.size(); ++i)
            step(before[i], before[i + 1]);
        step(before.back(), points.front());

        for (size_t i = 0; i + 1 < after.size(); ++i)
            step(after[i], after[i + 1]);
        // Nothing follows this point. Reading its predecessor relies on after holding at least two
        // points, which BuildVirtualPoints provides in both cases.
        SplineControlPoint& last = after.back();
        last.Set(SplineControlPoint::Direction,
                 last.Get(SplineControlPoint::Position) - after[after.size() - 2].Get(SplineControlPoint::Position));
    }

    float Spline<float>::SegmentLength(int k) const
    {
        // Segments count from 1, up to the number of points. The remainder closes a loop: of four
        // points, segment 4 runs from point 3 to point 0. The length is the straight line between
        // the points, also where the path is drawn as a curve.
        const SplineControlPoint& a = points[k - 1];
        const SplineControlPoint& b = points[k % points.size()];
        return Distance(a.Get(SplineControlPoint::Position), b.Get(SplineControlPoint::Position));
    }

    const SplineControlPoint* Spline<float>::GetControlPoint(int index) const
    {
        return Engine::CurveMath::ExtendedPoint(points, before, after, index);
    }

    float Spline<float>::GetParam(const float& distance) const
    {
        const int count = static_cast<int>(points.size());
        // A loop wraps the distance round; an open path holds it at its ends. The stored length is
        // used here while the segment lengths are measured from the points as they are now, so the
        // two agree only after Update.
        const float along =
            loop ? Engine::CurveMath::WrapDistance(distance, length) : std::clamp(distance, 0.0f, length);
        // The parameter of the path's end: for four points 4 on a loop and 3 otherwise, and never
        // below 0 for an empty path.
        const float fallback = loop ? static_cast<float>(count) : static_cast<float>(std::max(count - 1, 0));
        const int segments = loop ? count : count - 1;
        return Engine::CurveMath::ParamAtDistance(
            along, segments, [this](int k) { return SegmentLength(k); }, fallback);
    }

    SplineControlPoint& Spline<float>::GetPoint(float param, SplineControlPoint& out) const
    {
        const SplineControlPoint* start = GetControlPoint(Engine::CurveMath::SegmentIndex(param));
        // Channels that no entry covers keep the start point's value over the whole segment.
        out = PointOrNew(start);
        if (!start)
            return out;
        for (int i = 0; i < SplineControlPoint::EntryCount && start->routines[i]; ++i)
        {
            const uint32_t mask = start->masks[i];
            if (mask == 0)
                continue;
            // Each entry is computed from the control points, not from what earlier entries put
            // into out. Where masks overlap, the later entry wins. A "plus" kind changes the
            // direction or frame only if its mask includes those channels.
            const SplineControlPoint result = start->routines[i](param, *this, start->params[i]);
            for (int channel = 0; channel < SplineControlPoint::ChannelCount; ++channel)
                if (mask & (1u << channel))
                    out.channels[channel] = result.channels[channel];
        }
        return out;
    }

    SplineControlPoint Spline<float>::InterpolNone(float param, const Spline& spline, float)
    {
        // Holds the start point for the whole segment, without blending.
        return PointOrNew(spline.GetControlPoint(Engine::CurveMath::SegmentIndex(param)));
    }

    SplineControlPoint Spline<float>::InterpolLinear(float param, const Spline& spline, float)
    {
        const int i = Engine::CurveMath::SegmentIndex(param);
        const float f = param - static_cast<float>(i);
        const SplineControlPoint* a = spline.GetControlPoint(i);
        const SplineControlPoint* b = spline.GetControlPoint(i + 1);
        // Routines, masks and params come from the start point; only the channels are blended.
        // With f = 0.25, values 10 and 20 give 12.5.
        SplineControlPoint result = PointOrNew(a);
        if (!a || !b)
            return result;
        for (int channel = 0; channel < SplineControlPoint::ChannelCount; ++channel)
            result.channels[channel] = (1.0f - f) * a->channels[channel] + f * b->channels[channel];
        return result;
    }

    SplineControlPoint Spline<float>::InterpolCatmull(float param, const Spline& spline, float)
    {
        const int i = Engine::CurveMath::SegmentIndex(param);
        const float f = param - static_cast<float>(i);
        // Four neighbours are needed, so even the first segment asks for index -1, a virtual
        // point. If one is absent the result is the start point, or a default point without that.
        const SplineControlPoint* p0 = spline.GetControlPoint(i - 1);
        const SplineControlPoint* p1 = spline.GetControlPoint(i);
        const SplineControlPoint* p2 = spline.GetControlPoint(i + 1);
        const SplineControlPoint* p3 = spline.GetControlPoint(i + 2);
        SplineControlPoint result = PointOrNew(p1);
        if (!p0 || !p1 || !p2 || !p3)
            return result;
        for (int channel = 0; channel < SplineControlPoint::ChannelCount; ++channel)
            result.channels[channel] = Engine::CurveMath::CatmullRom(p0->channels[channel], p1->channels[channel],
                                                                     p2->channels[channel], p3->channels[channel], f);
        return result;
    }

    SplineControlPoint Spline<float>::InterpolLinearPlus(float param, const Spline& spline, float entryParam)
    {
        return LookAhead(&Spline::InterpolLinear, param, spline, entryParam);
    }

    SplineControlPoint Spline<float>::InterpolCatmullPlus(float param, const Spline& spline, float entryParam)
    {
        return LookAhead(&Spline::InterpolCatmull, param, spline, entryParam);
    }
}
