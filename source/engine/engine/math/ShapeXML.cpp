// Readers and the writer of rectangles and quads in data files: edges, reference points,
// sizes, denominators, corner overrides and TRANSFORM child elements.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/engine/math/GeomDetail.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/VectorMath.h"
#include "engine/engine/xml/XMLAttributeNames.h"
#include "engine/engine/xml/XMLNode.h"

namespace Engine
{
    namespace
    {
        using namespace std::string_view_literals;

        template <typename T>
        using Vec2 = cml::vector<T, cml::fixed<2>>;

        // Anchor codes: one vertical and one horizontal bit, or the size.
        constexpr int kTop = 1;
        constexpr int kVerticalCentre = 2;
        constexpr int kBottom = 4;
        constexpr int kLeft = 8;
        constexpr int kHorizontalCentre = 16;
        constexpr int kRight = 32;
        constexpr int kSize = 64;

        struct ReferencePoint
        {
            std::wstring_view name;
            // Empty without a second spelling.
            std::wstring_view alternative;
            int code;
        };

        // In lookup order; the first spelling wins over the second.
        constexpr ReferencePoint kReferencePoints[] = {
            {L"LT", L"TL", kLeft | kTop},
            {L"CT", L"TC", kHorizontalCentre | kTop},
            {L"RT", L"TR", kRight | kTop},
            {L"LC", L"CL", kLeft | kVerticalCentre},
            {L"CC", {}, kHorizontalCentre | kVerticalCentre},
            {L"RC", L"CR", kRight | kVerticalCentre},
            {L"LB", L"BL", kLeft | kBottom},
            {L"CB", L"BC", kHorizontalCentre | kBottom},
            {L"RB", L"BR", kRight | kBottom},
        };

        // Division for the readers: the integer forms truncate toward zero and give 0 for a zero
        // divisor instead of faulting; a float divides as it is.
        template <typename T>
        T Divide(T value, T divisor)
        {
            if constexpr (std::is_floating_point_v<T>)
                return value / divisor;
            else
            {
                if (divisor == 0)
                    return 0;
                if (divisor == -1)
                    return value == std::numeric_limits<T>::min() ? value : -value;
                return value / divisor;
            }
        }

        // Integer edges come from data files and may stand at the limits of their range: they are
        // combined in 64 bits and the results held to that range, so a damaged file gives a
        // clipped rectangle instead of an overflow.
        template <typename T>
        using Wide = std::conditional_t<std::is_floating_point_v<T>, T, int64_t>;

        template <typename T>
        T Narrowed(Wide<T> value)
        {
            if constexpr (std::is_floating_point_v<T>)
                return value;
            else
                return static_cast<T>(
                    std::clamp<int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        }

        template <typename T>
        T Plus(T a, T b)
        {
            return Narrowed<T>(Wide<T>(a) + Wide<T>(b));
        }

        template <typename T>
        T Minus(T a, T b)
        {
            return Narrowed<T>(Wide<T>(a) - Wide<T>(b));
        }

        template <typename T>
        T ReadNumber(const XML::Property& value)
        {
            if constexpr (std::is_floating_point_v<T>)
                return value.GetValue<float>();
            else
                return value.GetValue<int32_t>();
        }

        // Two numbers; a single number n means (n, n) when repeating and (n, 0) otherwise.
        template <typename T>
        Vec2<T> ReadPair(const XML::Property& value, bool noRepeat)
        {
            const XML::PropertyList list = value.GetValueList(L' ');
            if constexpr (std::is_floating_point_v<T>)
            {
                float out[2];
                list.GetFloat2(out, noRepeat);
                return Vec2<T>(out[0], out[1]);
            }
            else
            {
                int32_t out[2];
                list.GetInt2(out, noRepeat);
                return Vec2<T>(out[0], out[1]);
            }
        }

        template <typename T>
        struct Entry
        {
            int code;
            Vec2<T> pair;
            bool ownDivisor;
        };

        // "x y" (one number repeats), "x y d" or "x y dx dy"; a value with its own divisor is
        // exempt from the element's denominators.
        template <typename T>
        Entry<T> ReadReference(int code, const XML::Property& value)
        {
            const XML::PropertyList list = value.GetValueList(L' ');
            const unsigned count = list.GetItemCount();
            if (count < 3)
                return {code, ReadPair<T>(value, false), false};
            const T x = ReadNumber<T>(*list.GetItem(0));
            const T y = ReadNumber<T>(*list.GetItem(1));
            const T dx = ReadNumber<T>(*list.GetItem(2));
            const T dy = count >= 4 ? ReadNumber<T>(*list.GetItem(3)) : dx;
            return {code, Vec2<T>(Divide(x, dx), Divide(y, dy)), true};
        }

        template <typename T>
        Vec2<T> ReadDenominators(const XML::Node& element)
        {
            Vec2<T> denominators(1, 1);
            if (const XML::Attribute* denom = element.GetAttribute(L"DENOM"sv))
                denominators = ReadPair<T>(*denom, false);
            if (const XML::Attribute* denomX = element.GetAttribute(L"DENOM_X"sv))
                denominators[0] = ReadNumber<T>(*denomX);
            if (const XML::Attribute* denomY = element.GetAttribute(L"DENOM_Y"sv))
                denominators[1] = ReadNumber<T>(*denomY);
            return denominators;
        }

        // At most two entries: the first two reference points found, else one point and the size.
        template <typename T>
        std::vector<Entry<T>> ReadEntries(const XML::Node& element)
        {
            std::vector<Entry<T>> entries;
            // Eighteen spellings asked of an element that carries two or three of them.
            const XML::AttributeNames names(element);
            const auto find = [&names, &element](std::wstring_view key) {
                return !key.empty() && names.MayHave(key) ? element.GetAttribute(key) : nullptr;
            };
            for (const ReferencePoint& reference : kReferencePoints)
            {
                const XML::Attribute* value = find(reference.name);
                if (!value)
                    value = find(reference.alternative);
                if (!value)
                    continue;
                entries.push_back(ReadReference<T>(reference.code, *value));
                if (entries.size() == 2)
                    return entries;
            }
            if (const XML::Attribute* size = element.GetAttribute(L"SIZE"sv))
                entries.push_back(ReadReference<T>(kSize, *size));
            return entries;
        }

        // One axis of the combination of two entries. The bits name the anchor's place on this
        // axis (start, centre, end); the result is the start and the extent along the axis.
        // Two anchors at the same place leave the extent open: it stays as before reading.
        // Integer coordinates come here widened (Wide), so nothing of this overflows.
        template <typename T>
        void CombineAxis(int first, int second, T p0, T p1, T previousExtent, T& start, T& extent)
        {
            enum Place
            {
                Start,
                Centre,
                End,
                Extent
            };
            const auto place = [](int bits) {
                if (bits & kSize)
                    return Extent;
                if (bits & (kTop | kLeft))
                    return Start;
                if (bits & (kVerticalCentre | kHorizontalCentre))
                    return Centre;
                return End;
            };
            const Place from = place(first);
            const Place to = place(second);

            if (to == Extent)
                extent = p1;
            else if (from == to)
                extent = previousExtent;
            else if (from == Start)
                extent = to == Centre ? T(2) * (p1 - p0) : p1 - p0;
            else if (from == Centre)
                extent = T(2) * (to == Start ? p0 - p1 : p1 - p0);
            else
                extent = to == Start ? p0 - p1 : T(2) * (p0 - p1);

            if (from == Start)
                start = p0;
            else if (from == Centre)
                start = p0 - Divide(extent, T(2));
            else
                start = p0 - extent;
        }

        template <typename T>
        void Combine(RECTANGLE<T>& r, const Entry<T>& e0, const Entry<T>& e1, const Vec2<T>& previousSize)
        {
            constexpr int Vertical = kTop | kVerticalCentre | kBottom;
            constexpr int Horizontal = kLeft | kHorizontalCentre | kRight;
            using W = Wide<T>;
            W px = W();
            W py = W();
            W sx = W();
            W sy = W();
            CombineAxis<W>(e0.code & (Horizontal | kSize), e1.code & (Horizontal | kSize), e0.pair[0], e1.pair[0],
                           previousSize[0], px, sx);
            CombineAxis<W>(e0.code & (Vertical | kSize), e1.code & (Vertical | kSize), e0.pair[1], e1.pair[1],
                           previousSize[1], py, sy);
            r.left = Narrowed<T>(px);
            r.top = Narrowed<T>(py);
            r.right = Narrowed<T>(px + sx);
            r.bottom = Narrowed<T>(py + sy);
        }

        // Edges first; "W" and "H" extend from the edge that was given.
        template <typename T>
        void ReadEdges(RECTANGLE<T>& r, const XML::Node& element)
        {
            const XML::Attribute* left = element.GetAttribute(L"L"sv);
            const XML::Attribute* top = element.GetAttribute(L"T"sv);
            const XML::Attribute* right = element.GetAttribute(L"R"sv);
            const XML::Attribute* bottom = element.GetAttribute(L"B"sv);
            if (left)
                r.left = ReadNumber<T>(*left);
            if (top)
                r.top = ReadNumber<T>(*top);
            if (right)
                r.right = ReadNumber<T>(*right);
            if (bottom)
                r.bottom = ReadNumber<T>(*bottom);

            if (const XML::Attribute* width = element.GetAttribute(L"W"sv))
            {
                if (left)
                    r.right = Plus(r.left, ReadNumber<T>(*width));
                else if (right)
                    r.left = Minus(r.right, ReadNumber<T>(*width));
            }
            if (const XML::Attribute* height = element.GetAttribute(L"H"sv))
            {
                if (top)
                    r.bottom = Plus(r.top, ReadNumber<T>(*height));
                else if (bottom)
                    r.top = Minus(r.bottom, ReadNumber<T>(*height));
            }
        }

        // One TRANSFORM element on a float shape (a rectangle or a quad): scale, rotation about a
        // centre (by default the shape's centre as it is now), translation.
        template <typename Shape>
        void ApplyTransform(Shape& shape, const XML::Node& transform)
        {
            using vec2 = cml::vector2f;
            vec2 scale(1.0f, 1.0f);
            vec2 rotationCentre = shape.GetPoint(vec2(0.5f, 0.5f));
            vec2 translation;
            float angle = 0.0f;

            if (const XML::Attribute* value = transform.GetAttribute(L"SCALE"sv))
                scale = ReadPair<float>(*value, true);
            if (const XML::Attribute* value = transform.GetAttribute(L"TRANS"sv))
                translation = ReadPair<float>(*value, true);
            if (const XML::Attribute* value = transform.GetAttribute(L"ROTCENTER"sv))
                rotationCentre = ReadPair<float>(*value, true);
            if (const XML::Attribute* value = transform.GetAttribute(L"ROTCENTER_REL"sv))
                rotationCentre = shape.GetPoint(ReadPair<float>(*value, true));
            if (const XML::Attribute* value = transform.GetAttribute(L"ROTATION"sv))
                angle = MyMath::DegToRad(value->GetValue<float>());
            if (const XML::Attribute* value = transform.GetAttribute(L"ROTATION_DEG"sv))
                angle = MyMath::DegToRad(value->GetValue<float>());
            if (const XML::Attribute* value = transform.GetAttribute(L"ROTATION_RAD"sv))
                angle = value->GetValue<float>();

            if (const XML::Attribute* value = transform.GetAttribute(L"SCALE_CENTER"sv))
            {
                const vec2 scaleCentre = ReadPair<float>(*value, true);
                shape.Transform(&scale, &scaleCentre, &rotationCentre, angle, &translation);
            }
            else if (const XML::Attribute* relative = transform.GetAttribute(L"SCALE_CENTER_REL"sv))
            {
                const vec2 scaleCentre = shape.GetPoint(ReadPair<float>(*relative, true));
                shape.Transform(&scale, &scaleCentre, &rotationCentre, angle, &translation);
            }
            else
                shape.Transform(&scale, &rotationCentre, angle, &translation);
        }

        template <typename Shape>
        void ApplyTransforms(Shape& shape, const XML::Node& element)
        {
            for (const XML::Node* transform : element.GetChildren(L"TRANSFORM"sv, false))
                ApplyTransform(shape, *transform);
        }

        // Integer rectangles are transformed in floating point and truncated back, so that
        // rotations and relative centres mean on pixels what they mean everywhere else.
        void ApplyTransforms(RECTANGLE<int>& r, const XML::Node& element)
        {
            const std::vector<const XML::Node*> transforms = element.GetChildren(L"TRANSFORM"sv, false);
            if (transforms.empty())
                return;
            RECTANGLE<float> exact(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                                   static_cast<float>(r.bottom));
            for (const XML::Node* transform : transforms)
                ApplyTransform(exact, *transform);
            using GeomDetail::FromDouble;
            r = RECTANGLE<int>(FromDouble<int>(exact.left), FromDouble<int>(exact.top), FromDouble<int>(exact.right),
                               FromDouble<int>(exact.bottom));
        }
    }

    template <typename T>
    void RECTANGLE<T>::Load(const XML::Node& element, bool applyTransforms) requires(!std::is_same_v<T, uint32_t>)
    {
        const Vec2<T> previousSize(Minus(right, left), Minus(bottom, top));
        ReadEdges(*this, element);
        std::vector<Entry<T>> entries = ReadEntries<T>(element);

        const Vec2<T> denominators = ReadDenominators<T>(element);
        for (Entry<T>& entry : entries)
            if (!entry.ownDivisor)
                entry.pair = Vec2<T>(Divide(entry.pair[0], denominators[0]), Divide(entry.pair[1], denominators[1]));
        left = Divide(left, denominators[0]);
        right = Divide(right, denominators[0]);
        top = Divide(top, denominators[1]);
        bottom = Divide(bottom, denominators[1]);

        // A single anchor keeps the size from before reading; the size alone changes nothing.
        if (entries.size() == 1 && entries[0].code != kSize)
            entries.push_back({kSize, previousSize, true});
        if (entries.size() == 2)
            Combine(*this, entries[0], entries[1], previousSize);

        if (applyTransforms)
            ApplyTransforms(*this, element);
    }

    template <typename T>
    void RECTANGLE<T>::Save(XML::Node& element) const requires std::is_same_v<T, int>
    {
        element.AddAttribute(XML::Attribute(L"L", left));
        element.AddAttribute(XML::Attribute(L"T", top));
        element.AddAttribute(XML::Attribute(L"R", right));
        element.AddAttribute(XML::Attribute(L"B", bottom));
    }

    template <typename T>
    void QUAD<T>::Load(const XML::Node& element) requires std::is_same_v<T, float>
    {
        RECTANGLE<T> r = GetBoundingRect();
        r.Load(element, false);
        *this = QUAD(r);

        const Vec2<T> denominators = ReadDenominators<T>(element);
        constexpr std::wstring_view names[4] = {L"V0", L"V1", L"V2", L"V3"};
        point* const corners[4] = {&P0, &P1, &P2, &P3};
        for (int i = 0; i < 4; ++i)
        {
            const XML::Attribute* value = element.GetAttribute(names[i]);
            if (!value)
                continue;
            const point corner = ReadPair<T>(*value, true);
            *corners[i] = point(corner[0] / denominators[0], corner[1] / denominators[1]);
        }

        ApplyTransforms(*this, element);
    }

    template void RECTANGLE<float>::Load(const XML::Node&, bool);
    template void RECTANGLE<int>::Load(const XML::Node&, bool);
    template void RECTANGLE<int>::Save(XML::Node&) const;
    template void QUAD<float>::Load(const XML::Node&);
}
