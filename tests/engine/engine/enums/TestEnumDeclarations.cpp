/*
 * Checks that the engine's enumerations and the texts they are read from and written to agree. A
 * shared helper runs over a tuple listing the enumeration types, and the other tests pin chosen
 * values, name lookups, the name written for a shared value, and the stored declaration text. The
 * values are checked both at compile time and through FromString, so a mismatch between code and
 * table shows up.
 */
#include "engine/engine/enums/AnimationEnums.h"
#include "engine/engine/enums/CurveEnums.h"
#include "engine/engine/enums/EngineCoreEnums.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/enums/GUISystemEnums.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/engine/enums/RenderingEnums.h"
#include "engine/engine/enums/SoundEnums.h"
#include "engine/engine/enums/TextEnums.h"

#include "support/EnumTableCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

namespace
{
    using AllEnumerations = std::tuple<
        Engine::TriState, Engine::LogThreshold, Engine::FileSystemType, Engine::FileCompression,
        Engine::StackInstruction, Engine::LogLevel, Engine::FileSearchFlags, Engine::StackValueType,
        Engine::APP_SAVE_PATH, Engine::EngineModules, Engine::EngineThreads, Engine::RendererWindowDependency,
        Engine::MyEngineInitProgress, Engine::DisplayModeField, Engine::DisplayOrientation, Engine::DisplayFormat,
        Engine::SpriteTextureMode, Engine::SpriteRenderFlags, Engine::SpriteScaleFlags, Engine::SpriteShader,
        Engine::StencilOp, Engine::CompareFunc, Engine::BlendFactor, Engine::BlendOp, Engine::ColorWriteMask,
        Engine::FillMode, Engine::CullMode, Engine::EffectParamType, Engine::PostProcessTargetType,
        Engine::TextureFilter, Engine::CPUAccess, Engine::BindFlags, Engine::ResourceUsage, Engine::ResourceFlags,
        Engine::ImageFileFormat, Engine::TextureOrigin, Engine::SpriteTransformFlags, Engine::MapFlags,
        Engine::AxisName, Engine::AxisMode, Engine::MouseButton, Engine::JoyButton, Engine::VirtualKeyCode,
        Engine::InputMode, Engine::CursorActionId, Engine::AutoSendGUI, Engine::InputVIV, Misc::SplineInterpolType,
        Engine::SoundControl, Engine::MixOperation, Engine::TextAlign, Engine::FontColorMode, Engine::FontDrawMode,
        Engine::AnimPlayMode, Engine::FFDInterpolMode, Engine::FFDMoveMode, Engine::AnimCondition, Engine::AnimEffect,
        Engine::AlignFlags, Engine::GUIInputFlags, Engine::GUIInheritMode, Engine::GUIDockType,
        Engine::GUITextScaleMode, Engine::GUIDrawStep, Engine::GUISoundEvent, Engine::GUICorners,
        Engine::GUIDelayDelType, Engine::GUIColorFlags, Engine::GUILazyUpdates, Engine::GUICachingMode,
        Engine::GUIInputMode, Engine::GUIWindowType, Engine::GUITextureState, Misc::SplineChannel>;
}

TEST(EnumDeclarations, EveryDeclarationParsesAndRoundTrips)
{
    // An enumeration is checked only if it is in the tuple, so a new one needs an entry there and
    // a higher count here.
    static_assert(std::tuple_size_v<AllEnumerations> == 74);
    // The null pointer only carries the tuple type to the helper; no tuple object exists.
    EnumTableCheck::CheckAll(static_cast<AllEnumerations*>(nullptr));
}

TEST(EnumDeclarations, CodeAndTablesAgreeOnChosenValues)
{
    // The JB_ names count from 1 and their values from 0, so JB_20 is 19. XBOX_RS is a second name
    // for the value of JB_12, as the cases below confirm.
    static_assert(Engine::JoyButton::JB_20 == 19 && Engine::JoyButton::XBOX_RS == 11);
    static_assert(Engine::VirtualKeyCode::VKC_1 == 0x31 && Engine::VirtualKeyCode::VKC_Z == 0x5A);
    static_assert(Engine::VirtualKeyCode::VKC_NULLPTR == 0xFF);
    static_assert(Engine::FileSystemType::END == 255 && Engine::FileSystemType::ZIP == 2);

    // Names are read with or without their prefix, as TRUE and T_TRUE show. A name is preferred to
    // a number: 0 as a key code means VKC_0 and gives 0x30. An unknown name such as bogus gives a
    // fallback value instead of an error. Flag texts are combined from left to right: ALL !SOUND
    // is 0xff without 4, which is 0xFB.
    const struct
    {
        int32_t read;
        int32_t expected;
    } cases[] = {
        {Engine::JoyButton::FromString(L"JB_12"), 11},
        {Engine::JoyButton::FromString(L"XBOX_RS"), 11},
        {Engine::VirtualKeyCode::FromString(L"CTRL"), 0x11},
        {Engine::VirtualKeyCode::FromString(L"STRG"), 0x11},
        {Engine::VirtualKeyCode::FromString(L"CONTROL"), 0x11},
        {Engine::VirtualKeyCode::FromString(L"0"), 0x30},
        {Engine::VirtualKeyCode::FromString(L"F1"), 0x70},
        {Engine::VirtualKeyCode::FromString(L"VKC_NULLPTR"), 0xFF},
        {Engine::TriState::FromString(L"TRUE"), 1},
        {Engine::TriState::FromString(L"T_TRUE"), 1},
        {Engine::TriState::FromString(L"2"), 1},
        {Engine::FileSystemType::FromString(L"255"), 255},
        {Engine::FileSystemType::FromString(L"END"), 255},
        {Engine::CullMode::FromString(L"bogus"), 1},
        {Misc::SplineChannel::FromString(L"X"), 1},
        {Misc::SplineChannel::FromString(L"DIRECTION"), 56},
        {Engine::GUIDrawStep::FlagsFromString(L"ALL !TEXTS"), 4095 - 128},
        {Engine::EngineModules::FlagsFromString(L"ALL !SOUND"), 0xFB},
    };
    // The index is printed because the two numbers alone would not tell which text was misread.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].read, cases[i].expected) << "case " << i;
}

// Where several names share a value, the one declared last is written: VKC_BACK and VKC_BACKSPACE
// are both 0x08, so the second appears. Reordering such names in a declaration therefore changes
// the text that is written, though no value changes.
TEST(EnumDeclarations, SharedValuesAreWrittenWithTheirLastPlainName)
{
    EXPECT_EQ(Engine::VirtualKeyCode::ToString(Engine::VirtualKeyCode::VKC_BACK), L"VKC_BACKSPACE");
    EXPECT_EQ(Engine::VirtualKeyCode::ToString(Engine::VirtualKeyCode::VKC_RETURN), L"VKC_ENTER");
    EXPECT_EQ(Engine::VirtualKeyCode::ToString(Engine::VirtualKeyCode::VKC_CONTROL), L"VKC_STRG");
    EXPECT_EQ(Engine::VirtualKeyCode::ToString(Engine::VirtualKeyCode::VKC_HOME), L"VKC_POS1");
    EXPECT_EQ(Engine::AxisName::ToString(Engine::AxisName::X), L"XBOX_LSTICK_X");
    EXPECT_EQ(Engine::AxisName::ToString(Engine::AxisName::Z), L"XBOX_LT");
    EXPECT_EQ(Engine::JoyButton::ToString(Engine::JoyButton::JB_1), L"XBOX_A");
    EXPECT_EQ(Engine::JoyButton::ToString(Engine::JoyButton::END), L"END");
    EXPECT_EQ(Engine::TextAlign::ToString(Engine::TextAlign::LEFT), L"TOP");
}

// The declaration text keeps its uneven spacing, with or without blanks around commas, so tidying
// a declaration's layout breaks these comparisons.
TEST(EnumDeclarations, TextsAreKeptCharacterForCharacter)
{
    EXPECT_STREQ(Engine::EngineModules::DeclarationText, "DISPLAY = 1, INPUT = 2, SOUND = 4, LANGUAGE = 8, ALL = 0xff");
    const char* keys = Engine::VirtualKeyCode::DeclarationText;
    // 38 is the length of the quoted beginning; the rest of the long text is not compared here.
    EXPECT_EQ(std::strncmp(keys, "VKC_BACK = 0x08, VKC_BACKSPACE = 0x08,", 38), 0);
    EXPECT_NE(std::strstr(keys, "VKC_0 = 0x30,VKC_1,VKC_2"), nullptr);
    EXPECT_NE(std::strstr(keys, "VKC_LWIN = 0x5B ,VKC_WINL = 0x5B ,"), nullptr);
}
