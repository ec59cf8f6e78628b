/*
 * Loads sprite parameters from small in-memory XML elements and compares the resulting fields,
 * then reads and sets a texture clock. A static switch on SpriteParam overrides the shader asked
 * for by a constructor or an attribute, so the test that needs it holds a guard object that clears
 * it on scope exit.
 */
#include "engine/render/sprite/SpriteParam.h"

#include "engine/render/texture/BaseTexture.h"

#include "support/XMLElement.h"

#include <gtest/gtest.h>

using namespace Engine;
using TestSupport::Element;

namespace
{
    // The switch is process-wide: every test leaves it off again.
    struct SpriteParamSingleTextureShader
    {
        explicit SpriteParamSingleTextureShader(bool on) { SpriteParam::SetSingleTextureShader(on); }
        ~SpriteParamSingleTextureShader() { SpriteParam::SetSingleTextureShader(false); }
    };
}

TEST(SpriteParam, LoadStartsFromTheDefaultsAndReadsWhatIsPresent)
{
    SpriteParam param(SpriteFlags::FORCE_BATCHING, SpriteShader::FFD_TEX_1to8, ColorRGBA(0, 0, 0, 0));
    // The list is applied left to right, so the last word clears the bit set by the first. The
    // constructor's shader and colour are replaced by the defaults because the node names neither.
    param.Load(Element(L"SPRITE", {{L"FLAGS", L"FORCE_BATCHING FORCE_ALPHA_CHANNEL !FORCE_BATCHING"}}));
    EXPECT_EQ(param.flags, static_cast<uint32_t>(SpriteFlags::FORCE_ALPHA_CHANNEL));
    EXPECT_EQ(param.shader, SpriteShader::NORMAL_TEX_1to8);
    EXPECT_EQ(param.extraColor, ColorRGBA(1, 1, 1, 1));

    // FLAGS is absent now, so flags goes back to 0 instead of keeping the bit from the previous
    // load.
    param.Load(Element(L"SPRITE", {{L"SHADER", L"FFD_TEX_1to8"}, {L"EXTRA_COLOR", L"0x80FF0000"}}));
    EXPECT_EQ(param.flags, 0u);
    EXPECT_EQ(param.shader, SpriteShader::FFD_TEX_1to8);
    EXPECT_EQ(param.extraColor.ToARGB(), 0x80FF0000u);
}

TEST(SpriteParam, TheSingleTextureSwitchPinsEveryWayOfMakingOne)
{
    // The guard needs a name: an unnamed temporary would be destroyed at the semicolon, before the
    // checks run.
    const SpriteParamSingleTextureShader on(true);
    EXPECT_EQ(SpriteParam().shader, SpriteShader::NORMAL_TEX_1);
    EXPECT_EQ(SpriteParam(0, SpriteShader::FFD_TEX_1to8).shader, SpriteShader::NORMAL_TEX_1);

    SpriteParam loaded;
    loaded.Load(Element(L"SPRITE", {{L"SHADER", L"FFD_TEX_1to8"}, {L"FLAGS", L"FORCE_BATCHING"}}));
    EXPECT_EQ(loaded.shader, SpriteShader::NORMAL_TEX_1);
    EXPECT_EQ(loaded.flags, static_cast<uint32_t>(SpriteFlags::FORCE_BATCHING));
}

TEST(TextureClock, FirstReadTakesTheTickCountAndThenOnlyMovesWhenSet)
{
    TextureClock clock;
    const uint32_t first = clock;
    EXPECT_EQ(static_cast<uint32_t>(clock), first);
    clock = 12345u;
    EXPECT_EQ(static_cast<uint32_t>(clock), 12345u);

    TextureClock setBeforeRead;
    setBeforeRead = 7u;
    EXPECT_EQ(static_cast<uint32_t>(setBeforeRead), 7u);
}
