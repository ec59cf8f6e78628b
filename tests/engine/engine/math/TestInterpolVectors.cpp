// The curves of two and four components, as the particles use them: paths and sizes over a
// particle's life, colours over its life.
#include "engine/engine/math/Interpol.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/engine/xml/XMLNode.h"

using Engine::XML::Attribute;
using Engine::XML::Node;

namespace
{
    using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;

    template <typename Curve>
    class InterpolVectors : public ::testing::Test
    {
    protected:
        using Data = typename Curve::Data;
        static constexpr int kSize = Data::Size;

        // A value whose component i is v * (i + 1), so every component is checked.
        static Data Value(float v)
        {
            Data data;
            for (int i = 0; i < kSize; ++i)
                data[i] = v * static_cast<float>(i + 1);
            return data;
        }

        static std::wstring Text(float v)
        {
            std::wstring text;
            for (int i = 0; i < kSize; ++i)
                text += (i ? L" " : L"") + std::to_wstring(v * static_cast<float>(i + 1));
            return text;
        }

        // Keys of values vs at the positions given, with the kinds given (linear for the rest).
        static Curve Make(const std::vector<float>& values, const std::vector<float>& positions,
                          const Attributes& curve = {}, const std::vector<std::wstring>& kinds = {})
        {
            Node node(L"SPLINE");
            for (const auto& [name, value] : curve)
                node.AddAttribute(Attribute(name, value));
            for (size_t i = 0; i < values.size(); ++i)
            {
                Node key(L"CONTROLPOINT");
                key.AddAttribute(Attribute(L"DATA", Text(values[i])));
                key.AddAttribute(Attribute(L"POSITION", std::to_wstring(positions[i])));
                if (i < kinds.size())
                    key.AddAttribute(Attribute(L"INTERPOL_TYPE", kinds[i]));
                node.AddChild(std::move(key));
            }
            return Curve(node);
        }

        static void ExpectNear(const Data& expected, const Data& actual, float tolerance = 1e-5f)
        {
            for (int i = 0; i < kSize; ++i)
                EXPECT_NEAR(expected[i], actual[i], tolerance) << "component " << i;
        }
    };

    using Curves = ::testing::Types<Engine::Interpol<2, float>, Engine::Interpol<4, float>>;
    TYPED_TEST_SUITE(InterpolVectors, Curves);
}

TYPED_TEST(InterpolVectors, ConstantKeysAndClamping)
{
    const TypeParam curve = this->Make({1.0f, 1.0f}, {0.0f, 1.0f});
    for (const float t : {-0.5f, 0.0f, 0.3f, 1.0f, 7.0f})
        this->ExpectNear(this->Value(1.0f), curve.GetValue(t).data);

    const TypeParam ramp = this->Make({0.0f, 4.0f}, {0.0f, 1.0f});
    this->ExpectNear(ramp.GetValue(0.0f).data, ramp.GetValue(-0.5f).data);
    this->ExpectNear(ramp.GetValue(1.0f).data, ramp.GetValue(7.0f).data);
}

TYPED_TEST(InterpolVectors, LengthFromPositionsOrFromTheData)
{
    // a = Value(2) at 0, b = Value(6) at 2: t = 0.5 is a quarter of the way.
    const TypeParam byPosition = this->Make({2.0f, 6.0f}, {0.0f, 2.0f});
    EXPECT_FLOAT_EQ(2.0f, byPosition.length);
    this->ExpectNear(this->Value(3.0f), byPosition.GetValue(0.5f).data);

    const TypeParam byData = this->Make({2.0f, 6.0f}, {0.0f, 2.0f}, {{L"CALC_LENGTH_BY_POSITION", L"0"}});
    EXPECT_NEAR((this->Value(6.0f) - this->Value(2.0f)).length(), byData.length, 1e-5f);

    // Positions only give lengths: keys at 0.2 and 1.0 make a curve of length 0.8 from 0.
    const TypeParam shifted = this->Make({2.0f, 6.0f}, {0.2f, 1.0f});
    EXPECT_FLOAT_EQ(0.8f, shifted.length);
    this->ExpectNear(this->Value(2.0f), shifted.GetValue(0.0f).data);
    this->ExpectNear(this->Value(6.0f), shifted.GetValue(0.8f).data);
    this->ExpectNear(this->Value(6.0f), shifted.GetValue(5.0f).data);
    // The position channel is interpolated like the data.
    EXPECT_NEAR(0.6f, shifted.GetValue(0.4f).position, 1e-5f);
}

TYPED_TEST(InterpolVectors, AStepKeyHoldsItsSegment)
{
    const TypeParam curve = this->Make({1.0f, 5.0f, 9.0f}, {0.0f, 1.0f, 2.0f}, {}, {L"NONE"});
    this->ExpectNear(this->Value(1.0f), curve.GetValue(0.99f).data);
    this->ExpectNear(this->Value(5.0f), curve.GetValue(1.0f).data);
    this->ExpectNear(this->Value(7.0f), curve.GetValue(1.5f).data);
}

TYPED_TEST(InterpolVectors, CatmullRomThroughCollinearKeysStaysOnTheLine)
{
    const std::vector<std::wstring> catmull(5, L"CATMULL");
    const TypeParam curve = this->Make({0.0f, 1.0f, 2.0f, 3.0f, 4.0f}, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}, {}, catmull);
    for (const float t : {0.0f, 0.25f, 1.0f, 2.6f, 3.9f, 4.0f})
        this->ExpectNear(this->Value(t), curve.GetValue(t).data);
}

TYPED_TEST(InterpolVectors, ALoopWrapsOverItsClosingSegment)
{
    const TypeParam curve = this->Make({0.0f, 1.0f, 2.0f}, {0.0f, 1.0f, 2.0f}, {{L"LOOP", L"1"}});
    // Two segments of 1 and the closing one of 2, back from the key at 2 to the one at 0.
    EXPECT_FLOAT_EQ(4.0f, curve.length);
    this->ExpectNear(this->Value(0.05f), curve.GetValue(3.95f).data);
    for (const float x : {0.25f, 1.5f, 2.5f})
        this->ExpectNear(curve.GetValue(x).data, curve.GetValue(curve.length + x).data, 1e-4f);

    // A closed curve of no length answers its first key wherever it is asked.
    const TypeParam still = this->Make({3.0f, 8.0f}, {0.0f, 0.0f}, {{L"LOOP", L"1"}});
    EXPECT_EQ(0.0f, still.length);
    for (const float t : {-1.0f, 0.0f, 7.0f})
        this->ExpectNear(this->Value(3.0f), still.GetValue(t).data);
}

TYPED_TEST(InterpolVectors, AFirstKeyWithoutDataHoldsZeros)
{
    Node node(L"SPLINE");
    Node key(L"CONTROLPOINT");
    key.AddAttribute(Attribute(L"POSITION", L"0"));
    node.AddChild(key);
    const TypeParam curve(node);
    this->ExpectNear(this->Value(0.0f), curve.GetValue(0.0f).data);
}
