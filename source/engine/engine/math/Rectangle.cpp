/*
 * Carries out the set operations, text form and transforms of rectangles. Overlaps and Intersect
 * first sort each pair of edges into an Extent, and Subtract builds on Intersect to cut the
 * remainder into pieces. Classification and both transforms go through a temporary QUAD made from
 * the four corners. The set operations only compare and copy edges, so unsigned coordinates cannot
 * wrap in them.
 */
#include "engine/engine/math/Rectangle.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "engine/engine/math/Quad.h"

namespace Engine
{
    namespace
    {
        // The extent of a rectangle on each axis, whichever order its edges are stored in.
        template <typename T>
        struct Extent
        {
            T minX;
            T maxX;
            T minY;
            T maxY;

            explicit Extent(const RECTANGLE<T>& r)
                : minX(std::min(r.left, r.right)), maxX(std::max(r.left, r.right)), minY(std::min(r.top, r.bottom)),
                  maxY(std::max(r.top, r.bottom))
            {
            }
        };
    }

    template <typename T>
    int RECTANGLE<T>::Classify(const point& p, T tolerance, T second) const
    {
        return QUAD<T>(*this).Classify(p, tolerance, second);
    }

    template <typename T>
    bool RECTANGLE<T>::Overlaps(const RECTANGLE& other) const
    {
        const Extent<T> mine(*this);
        const Extent<T> theirs(other);
        // Because of >=, 0..10 and 10..20 count as apart here, while Intersect compares with > and
        // gives left = right = 10.
        if (theirs.minX >= mine.maxX || mine.minX >= theirs.maxX)
            return false;
        return !(theirs.minY >= mine.maxY || mine.minY >= theirs.maxY);
    }

    template <typename T>
    bool RECTANGLE<T>::Intersect(RECTANGLE& out, const RECTANGLE& a, const RECTANGLE& b)
    {
        // Both extents are copied before out is written, so out may be the same object as a or b.
        const Extent<T> ea(a);
        const Extent<T> eb(b);
        if (eb.minX > ea.maxX || ea.minX > eb.maxX || eb.minY > ea.maxY || ea.minY > eb.maxY)
            return false;
        out = a;
        out.left = std::max(ea.minX, eb.minX);
        out.right = std::min(ea.maxX, eb.maxX);
        out.top = std::max(ea.minY, eb.minY);
        out.bottom = std::min(ea.maxY, eb.maxY);
        return true;
    }

    template <typename T>
    bool RECTANGLE<T>::Subtract(std::vector<RECTANGLE>& out, const RECTANGLE& a, const RECTANGLE& b)
    {
        RECTANGLE common;
        if (!Intersect(common, a, b))
            return false;

        // The limits shrink with each band cut off, so the side pieces do not overlap the bands.
        // For a = (0, 0, 10, 10) and b = (4, 4, 6, 6), as left, top, right, bottom, the pieces are
        // (0, 6, 10, 10), (0, 0, 10, 4), (6, 4, 10, 6) and (0, 4, 4, 6). If b covers a, nothing is
        // appended and the result is still true.
        T bottomLimit = a.bottom;
        T topLimit = a.top;
        if (a.bottom > common.bottom)
        {
            out.emplace_back(a.left, common.bottom, a.right, a.bottom);
            bottomLimit = common.bottom;
        }
        if (common.top > a.top)
        {
            out.emplace_back(a.left, a.top, a.right, common.top);
            topLimit = common.top;
        }
        if (a.right > common.right)
            out.emplace_back(common.right, topLimit, a.right, bottomLimit);
        if (common.left > a.left)
            out.emplace_back(a.left, topLimit, common.left, bottomLimit);
        return true;
    }

    template <typename T>
    std::wstring RECTANGLE<T>::ToString() const
    {
        std::wostringstream stream;
        // Keeps the user's locale from adding digit grouping or a decimal comma.
        stream.imbue(std::locale::classic());
        stream << L"L: " << left << L" T: " << top << L" R: " << right << L" B: " << bottom;
        return stream.str();
    }

    template <typename T>
    void RECTANGLE<T>::Transform(const point* scale, const point* rotationCentre, T angle, const point* translation)
    {
        QUAD<T> quad(*this);
        quad.Transform(scale, rotationCentre, angle, translation);
        *this = quad.GetBoundingRect();
    }

    template <typename T>
    void RECTANGLE<T>::Transform(const point* scale, const point* scaleCentre, const point* rotationCentre, T angle,
                                 const point* translation)
    {
        QUAD<T> quad(*this);
        quad.Transform(scale, scaleCentre, rotationCentre, angle, translation);
        *this = quad.GetBoundingRect();
    }

    template struct RECTANGLE<float>;
    template struct RECTANGLE<int>;
    template struct RECTANGLE<uint32_t>;
}
