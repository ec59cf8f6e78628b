/*
 * Checks that the deformation settings are read from an XML section first and then overridden by
 * command-line values. They are static, so the second step starts from what the first one left.
 */
#include "engine/anim/FFD.h"
#include "engine/engine/xml/XMLNode.h"

#include <gtest/gtest.h>

using Engine::FFD;

TEST(FFDSettings, StartUpFileThenCommandLine)
{
    Engine::XML::Node section(L"FFD_PARAMS");
    section.AddAttribute(Engine::XML::Attribute(L"TIMESTEPS", L"0.02"));
    // Only the start-up file's own spelling is read there.
    section.AddAttribute(Engine::XML::Attribute(L"MAX_ACCELERATION", L"5"));
    // The two spellings carry different values, so the 7 expected below shows which was read.
    section.AddAttribute(Engine::XML::Attribute(L"MAX_ACCELAERATION", L"7"));
    section.AddAttribute(Engine::XML::Attribute(L"USE_FFD", L"0"));
    FFD::LoadSettings(section);
    EXPECT_DOUBLE_EQ(FFD::TimeStep, 0.02);
    EXPECT_FLOAT_EQ(FFD::MaxAcceleration, 7.0f);
    EXPECT_FALSE(FFD::UseFFD);

    // Only "0" switches deformation off; "false" is any other text.
    FFD::ApplyCommandLine({{L"USE_FFD", L"false"}, {L"FFD_DAMPING", L"2.5"}, {L"FFD_MAX_VEL", L"x"}});
    EXPECT_TRUE(FFD::UseFFD);
    EXPECT_FLOAT_EQ(FFD::Damping, 2.5f);
    // "x" is not a number and leaves the limit unchanged.
    EXPECT_FLOAT_EQ(FFD::MaxVelocity, 10000.0f);
    EXPECT_FALSE(FFD::HasSharedMatrixTexture());
}
