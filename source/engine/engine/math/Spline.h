#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine/core/Object.h"
#include "engine/engine/math/Vector.h"

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    template <typename T>
    class Spline;

    struct SplineControlPoint;

    // Evaluates a spline at a parameter (segment index plus fraction); entryParam is the
    // look-ahead of the "plus" kinds. Every routine returns a whole control point.
    using SplineRoutine = SplineControlPoint (*)(float param, const Spline<float>& spline, float entryParam);

    // One control point of a spline: fifteen channels and up to fifteen interpolation entries.
    // Entry i interpolates the channels of masks[i] with routines[i]; the first entry without a
    // routine ends the list, and later entries win for channels named twice.
    struct SplineControlPoint
    {
        static constexpr int ChannelCount = 15;
        static constexpr int EntryCount = 15;
        static constexpr uint32_t AllChannels = 0x7FFF;

        // Channel offsets of the five three-component groups.
        static constexpr int Position = 0;
        static constexpr int Direction = 3;
        static constexpr int Normal = 6;
        static constexpr int Binormal = 9;
        static constexpr int UserData = 12;

        // All channels 0 but direction z, normal y and binormal x, which are 1; one linear entry
        // over all channels.
        SplineControlPoint();

        cml::vector3f Get(int group) const
        {
            return cml::vector3f(channels[group], channels[group + 1], channels[group + 2]);
        }
        void Set(int group, const cml::vector3f& v);

        bool operator==(const SplineControlPoint& other) const = default;

        float channels[ChannelCount];
        SplineRoutine routines[EntryCount];
        uint32_t masks[EntryCount];
        float params[EntryCount];
    };

    template <>
    class Spline<float> : public Engine::NamedObject
    {
    public:
        // Empty and open.
        Spline() = default;
        explicit Spline(const Engine::XML::Node& node);
        // The path, not the identity: the copy has its own id and a default name.
        Spline(const Spline& other);
        Spline& operator=(const Spline& other);
        ~Spline() override = default;

        // Same name, length and loop flag, and the same points, virtual ones included.
        bool operator==(const Spline& other) const;

        Spline* Clone() const override { return new Spline(*this); }
        void Save(Engine::XML::Node& node) const override;
        void Load(const Engine::XML::Node& node) override;

        // Rebuilds the virtual points, the length, the directions and the frames; call it after
        // adding or moving points in code.
        void Update();

        // By index, the virtual points included (-1 is the one next to point 0); null for an
        // empty spline.
        const SplineControlPoint* GetControlPoint(int index) const;
        // The curve parameter at a distance along the path: clamped to the path when open,
        // wrapped around it when looped.
        float GetParam(const float& distance) const;
        // The point at a parameter, each channel interpolated as the entries of the point that
        // starts the segment say.
        SplineControlPoint& GetPoint(float param, SplineControlPoint& out) const;

        static SplineControlPoint InterpolNone(float param, const Spline& spline, float entryParam);
        static SplineControlPoint InterpolLinear(float param, const Spline& spline, float entryParam);
        static SplineControlPoint InterpolLinearPlus(float param, const Spline& spline, float entryParam);
        static SplineControlPoint InterpolCatmull(float param, const Spline& spline, float entryParam);
        static SplineControlPoint InterpolCatmullPlus(float param, const Spline& spline, float entryParam);

        std::vector<SplineControlPoint> points;
        std::vector<SplineControlPoint> before;
        std::vector<SplineControlPoint> after;
        float length = 0.0f;
        bool loop = false;

    private:
        // From point k - 1 to point k, the closing one (k = count) back to point 0.
        float SegmentLength(int k) const;
        void BuildVirtualPoints();
        void BuildDirections();
    };
}
