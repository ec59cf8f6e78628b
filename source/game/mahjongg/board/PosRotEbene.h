#pragma once

namespace Mahjongg
{
    // The pose of a tile: where it stands in layout units, on which layer (a float, so that tiles
    // rise between layers while they move), turned by how many degrees, how opaque and how large.
    struct PosRotEbene
    {
        PosRotEbene() = default;
        PosRotEbene(float x, float y, float ebene, float rotation, float alpha, float scale)
            : x(x), y(y), ebene(ebene), rotation(rotation), alpha(alpha), scale(scale)
        {
        }

        // Component by component, as a tile blends between two key frames.
        friend PosRotEbene operator+(const PosRotEbene& a, const PosRotEbene& b)
        {
            return {a.x + b.x,         a.y + b.y,        a.ebene + b.ebene, a.rotation + b.rotation,
                    a.alpha + b.alpha, a.scale + b.scale};
        }
        friend PosRotEbene operator-(const PosRotEbene& a, const PosRotEbene& b)
        {
            return {a.x - b.x,         a.y - b.y,        a.ebene - b.ebene, a.rotation - b.rotation,
                    a.alpha - b.alpha, a.scale - b.scale};
        }
        friend PosRotEbene operator*(const PosRotEbene& a, float s)
        {
            return {a.x * s, a.y * s, a.ebene * s, a.rotation * s, a.alpha * s, a.scale * s};
        }
        friend PosRotEbene operator*(float s, const PosRotEbene& a) { return a * s; }
        // Exact: a pose that differs in any component is another pose.
        friend bool operator==(const PosRotEbene& a, const PosRotEbene& b) = default;

        // (1 - t) * from + t * to, so that t = 1 gives to exactly.
        static PosRotEbene Lerp(const PosRotEbene& from, const PosRotEbene& to, float t)
        {
            return from * (1.0f - t) + to * t;
        }

        float x = 0.0f;
        float y = 0.0f;
        float ebene = 0.0f;
        float rotation = 0.0f;
        float alpha = 1.0f;
        float scale = 1.0f;
    };
}
