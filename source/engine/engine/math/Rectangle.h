#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/engine/math/Vector.h"

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // Axis-aligned rectangle in screen coordinates (y grows downward, so top <= bottom in
    // normal form). The edges are stored left, right, top, bottom; the four-value constructor
    // and the text form take them as left, top, right, bottom.
    //
    // Nothing enforces normal form: Overlaps and Intersect accept either order of each pair of
    // edges, everything else uses the edges as stored.
    //
    // Nothing derives from it: containers destroy rectangles through their own type, which
    // without a virtual destructor is only sound for a final one.
    template <typename T>
    struct RECTANGLE final
    {
        using point = cml::vector<T, cml::fixed<2, -1>>;

        T left = T();
        T right = T();
        T top = T();
        T bottom = T();

        RECTANGLE() {}
        RECTANGLE(const point& position, const point& size)
            : left(position[0]), right(position[0] + size[0]), top(position[1]), bottom(position[1] + size[1])
        {
        }
        RECTANGLE(const T& left_, const T& top_, const T& right_, const T& bottom_)
            : left(left_), right(right_), top(top_), bottom(bottom_)
        {
        }
        RECTANGLE(const RECTANGLE&) = default;
        RECTANGLE& operator=(const RECTANGLE&) = default;

        virtual T GetArea() const { return (bottom - top) * (right - left); }
        virtual T GetPerimeter() const { return ((bottom - top) + (right - left)) * T(2); }
        // The position code of the rectangle's quad (corners top-left, top-right,
        // bottom-right, bottom-left; edges top, right, bottom, left; 8 inside, 9 outside).
        virtual int Classify(const point& p, T tolerance, T second) const;
        // Edges included.
        virtual bool Contains(const point& p) const
        {
            return left <= p[0] && p[0] <= right && top <= p[1] && p[1] <= bottom;
        }

        T GetWidth() const { return right - left; }
        T GetHeight() const { return bottom - top; }
        point GetSize() const { return point(right - left, bottom - top); }
        void SetWidth(const T& value) { right = left + value; }
        void SetHeight(const T& value) { bottom = top + value; }

        // New size, keeping the point at relative position pivot where it is: (0, 0) keeps the
        // top-left corner, (0.5, 0.5) the centre.
        void SetSize(const point& size, const point& pivot)
        {
            const T ax = left + (right - left) * pivot[0];
            left = ax - size[0] * pivot[0];
            right = ax + (T(1) - pivot[0]) * size[0];
            const T ay = top + (bottom - top) * pivot[1];
            top = ay - size[1] * pivot[1];
            bottom = ay + (T(1) - pivot[1]) * size[1];
        }

        void Inflate(const point& d)
        {
            left -= d[0];
            top -= d[1];
            right += d[0];
            bottom += d[1];
        }

        // Grows this rectangle to cover other.
        void Unite(const RECTANGLE& other)
        {
            left = other.left < left ? other.left : left;
            top = other.top < top ? other.top : top;
            right = other.right > right ? other.right : right;
            bottom = other.bottom > bottom ? other.bottom : bottom;
        }

        RECTANGLE& operator+=(const point& d)
        {
            left += d[0];
            right += d[0];
            top += d[1];
            bottom += d[1];
            return *this;
        }

        RECTANGLE operator+(const point& d) const
        {
            RECTANGLE moved(*this);
            return moved += d;
        }

        // Whether the interiors overlap: rectangles that only touch do not.
        bool Overlaps(const RECTANGLE& other) const;

        // The common part of a and b, in normal form; touching rectangles intersect in a
        // rectangle of zero width or height. False, out untouched, when there is none.
        static bool Intersect(RECTANGLE& out, const RECTANGLE& a, const RECTANGLE& b);

        // Appends pieces covering a minus b: the band below the common part, the band above it
        // (both as wide as a), then the pieces right and left of it (as high as the common
        // part). False when a and b have no common part.
        static bool Subtract(std::vector<RECTANGLE>& out, const RECTANGLE& a, const RECTANGLE& b);

        // (0, 0) is the top-left corner, (1, 1) the bottom-right corner.
        point GetPoint(const point& uv) const
        {
            return point(left + (right - left) * uv[0], top + (bottom - top) * uv[1]);
        }

        // A zero width or height divides by 1.
        point GetUV(const point& p) const
        {
            const T w = right - left;
            const T h = bottom - top;
            return point((p[0] - left) / (w == T(0) ? T(1) : w), (p[1] - top) / (h == T(0) ? T(1) : h));
        }

        // "L: <left> T: <top> R: <right> B: <bottom>" in the stream's default notation.
        std::wstring ToString() const;

        // Transforms the rectangle's quad and keeps the bounding rectangle of the result.
        void Transform(const point* scale, const point* rotationCentre, T angle, const point* translation);
        void Transform(const point* scale, const point* scaleCentre, const point* rotationCentre, T angle,
                       const point* translation);

        // Reads edges ("L", "T", "R", "B", "W", "H"), reference points ("LT", "CC", ... with
        // "SIZE"), denominators and, when applyTransforms is set, the "TRANSFORM" children.
        // Absent keys leave the edges as they were.
        void Load(const XML::Node& element, bool applyTransforms) requires(!std::is_same_v<T, uint32_t>);
        // Appends "L", "T", "R" and "B"; meant for a fresh element.
        void Save(XML::Node& element) const requires std::is_same_v<T, int>;
    };

    extern template struct RECTANGLE<float>;
    extern template struct RECTANGLE<int>;
    extern template struct RECTANGLE<uint32_t>;
}
