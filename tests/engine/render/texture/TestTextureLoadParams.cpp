/*
 * Checks how texture size limits are read from XML elements and command line words, and how they
 * shrink an image. The table of size cases hands a load record and an optional quality element to
 * TextureQuality::Apply, which rewrites a width and height pair and reports a scale for either
 * axis. The flag test loads twice into one record to show which key decides. The last test works
 * on static settings and the shared base record, first through LoadParams and then through
 * ApplyParams, so its steps depend on their order.
 */
#include "engine/render/texture/TextureLoadParams.h"
#include "engine/render/texture/TextureManager.h"
#include "engine/render/texture/TextureSettings.h"
#include "support/XMLElement.h"
#include "support/TextureSettingsScope.h"

#include <gtest/gtest.h>

#include <optional>

using Engine::TextureLoadParams;
using Engine::TextureQuality;
using TestSupport::Element;

namespace
{
    struct SizeRuleCase
    {
        const char* what;
        int32_t width, height;
        TestSupport::Attributes params;                 // a TEXTURE_LOAD_PARAMS element over the fresh record
        std::optional<TestSupport::Attributes> quality; // a QUALTIY element, or none
        // The scales are the final size over the original one, axis by axis. With the aspect free,
        // 2048 x 1024 ends as 512 x 512, so the scales differ: 512 / 2048 = 0.25 and 512 / 1024 =
        // 0.5.
        int32_t expectedWidth, expectedHeight;
        float expectedScaleX, expectedScaleY;
    };

    TextureLoadParams FreshParams(const TestSupport::Attributes& attributes)
    {
        // A new record for each call keeps one case's limits out of the next, since Load writes
        // into whatever record it is called on.
        TextureLoadParams params;
        params.Load(Element(L"TEXTURE_LOAD_PARAMS", attributes));
        return params;
    }
}

TEST(TextureSizeRule, ShrinksAsTheLimitsSay)
{
    // The ratio comes first and the limits follow. In the aspect-free case 0.25 gives 512 x 256,
    // and the minimum of 512 then lifts the height alone to 512. With the aspect kept, the width
    // already meets the minimum and the height stays 256. For 3000 x 2 under a maximum of 300 the
    // factor is 0.1, which would leave 0.2 texels of height, so the height is held at 1 and its
    // scale becomes 0.5.
    const SizeRuleCase cases[] = {
        {"maximum keeps the aspect", 2048, 1024, {{L"MAX_SIZE", L"1024"}}, std::nullopt, 1024, 512, 0.5f, 0.5f},
        {"ratio with quality limits, aspect kept",
         2048,
         1024,
         {{L"SIZE_VERH", L"0.25"}, {L"USE_SIZE_VERH", L"1"}},
         TestSupport::Attributes{{L"MIN_SIZE", L"512"}, {L"MAX_SIZE", L"4096"}},
         512,
         256,
         0.25f,
         0.25f},
        {"ratio with quality limits, aspect free",
         2048,
         1024,
         {{L"SIZE_VERH", L"0.25"}, {L"USE_SIZE_VERH", L"1"}},
         TestSupport::Attributes{{L"MIN_SIZE", L"512"}, {L"MAX_SIZE", L"4096"}, {L"KEEP_SIZE_VERH", L"0"}},
         512,
         512,
         0.25f,
         0.5f},
        {"a minimum never grows the image", 100, 50, {{L"MIN_SIZE", L"512"}}, std::nullopt, 100, 50, 1.0f, 1.0f},
        {"a minimum below the maximum",
         100,
         50,
         {{L"MIN_SIZE", L"16"}, {L"MAX_SIZE", L"64"}},
         std::nullopt,
         64,
         32,
         0.64f,
         0.64f},
        {"a QUALTIY without MAX_SIZE sets no upper bound",
         300,
         200,
         {{L"SIZE_VERH", L"1"}, {L"USE_SIZE_VERH", L"1"}},
         TestSupport::Attributes{},
         300,
         200,
         1.0f,
         1.0f},
        {"USE_MAX_SIZE without MAX_SIZE sets no upper bound",
         300,
         200,
         {{L"USE_MAX_SIZE", L"1"}},
         std::nullopt,
         300,
         200,
         1.0f,
         1.0f},
        {"nothing below one texel", 3000, 2, {{L"MAX_SIZE", L"300"}}, std::nullopt, 300, 1, 0.1f, 0.5f},
        {"a QUALTIY maximum written negative is a bound below one texel",
         300,
         200,
         {{L"USE_MAX_SIZE", L"1"}},
         TestSupport::Attributes{{L"MAX_SIZE", L"-5"}},
         1,
         1,
         1.0f / 300.0f,
         1.0f / 200.0f},
        {"a QUALTIY maximum of -1 written out is a bound too",
         300,
         200,
         {{L"USE_MAX_SIZE", L"1"}},
         TestSupport::Attributes{{L"MAX_SIZE", L"-1"}},
         1,
         1,
         1.0f / 300.0f,
         1.0f / 200.0f},
    };
    for (const SizeRuleCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An absent element and an empty one are different cases: nullopt takes the default
        // constructor, while empty attributes still go through the constructor that reads an
        // element.
        const TextureQuality quality = c.quality ? TextureQuality(Element(L"QUALTIY", *c.quality)) : TextureQuality();
        // Apply takes the image size in this array and leaves the reduced size in it. The scales
        // start at 0, which no case expects, so a scale left unwritten fails even where the size
        // does not change.
        int32_t size[2] = {c.width, c.height};
        float scale[2] = {0.0f, 0.0f};
        quality.Apply(size, scale, FreshParams(c.params));
        EXPECT_EQ(size[0], c.expectedWidth);
        EXPECT_EQ(size[1], c.expectedHeight);
        EXPECT_FLOAT_EQ(scale[0], c.expectedScaleX);
        EXPECT_FLOAT_EQ(scale[1], c.expectedScaleY);
    }
}

TEST(TextureLoadParams, SecondWordAndUseKeysDecideTheUseFlags)
{
    TextureLoadParams params;
    // The second word is the use flag: "32 0" stores 32 but switches the minimum off. MAX_SIZE has
    // a single word and is switched on by being there.
    params.Load(Element(L"P", {{L"MIN_SIZE", L"32 0"}, {L"MAX_SIZE", L"256"}, {L"SIZE_VERH", L"0.5"}}));
    EXPECT_EQ(params.minSize, 32);
    EXPECT_FALSE(params.useMinSize);
    EXPECT_EQ(params.maxSize, 256);
    EXPECT_TRUE(params.useMaxSize);
    EXPECT_FLOAT_EQ(params.sizeVerh, 0.5f);
    EXPECT_FALSE(params.useSizeVerh) << "SIZE_VERH alone does not switch the ratio on";

    // Here the two sources of the flag disagree, the second word saying 1 and USE_MAX_SIZE saying
    // 0, while the value 128 is still taken.
    params.Load(Element(L"P", {{L"MAX_SIZE", L"128 1"}, {L"USE_MAX_SIZE", L"0"}}));
    EXPECT_EQ(params.maxSize, 128);
    EXPECT_FALSE(params.useMaxSize) << "USE_MAX_SIZE wins over the second word";
}

TEST(TextureSettingsInput, InitSectionAndCommandLineReachTheSettings)
{
    TextureSettingsScope restore;
    // The base record is shared, so it is put back to defaults first; otherwise a limit left in it
    // could satisfy the checks below.
    Engine::TextureManager::GetBaseLoadParams() = TextureLoadParams();

    Engine::XML::Node section = Element(L"TEXTURE_PARAMS", {{L"MODIFY_INTERNAL_TIMER_ON_RESUME", L"0"},
                                                            {L"SUSPEND_ON_TEX_CREATE", L"1"},
                                                            {L"SUSPEND_ON_TEX_LOAD", L"0"},
                                                            {L"DEFAULT_AUTO_SUSPEND", L"0"},
                                                            {L"DEFAULT_AUTO_SUSPEND_TIME", L"1234"}});
    // The base limits are read from a child element, not from attributes of the section itself.
    section.AddChild(Element(L"BASE_LOAD_PARAMS", {{L"MIN_SIZE", L"16"}}));
    Engine::TextureManager::LoadParams(section);
    EXPECT_FALSE(Engine::TextureSettings::MODIFY_INTERNAL_TIMER_ON_RESUME);
    EXPECT_TRUE(Engine::TextureSettings::SUSPEND_ON_TEX_CREATE);
    EXPECT_FALSE(Engine::TextureSettings::SUSPEND_ON_TEX_LOAD);
    EXPECT_FALSE(Engine::TextureSettings::DEFAULT_AUTO_SUSPEND);
    EXPECT_EQ(Engine::TextureSettings::DEFAULT_AUTO_SUSPEND_TIME, 1234u);
    EXPECT_TRUE(Engine::TextureManager::GetBaseLoadParams().useMinSize);
    EXPECT_EQ(Engine::TextureManager::GetBaseLoadParams().minSize, 16);

    // The switches are the opposite of those in the section above and the time differs too, so
    // each check below passes only if the command line replaced the earlier value. The word "yes"
    // counts as true, and the TEXTURE_OVERRIDE_ keys land in the DEFAULT_ settings.
    Engine::TextureManager::ApplyParams({{L"TEXTURE_MODIFY_INTERNAL_TIMER_ON_RESUME", L"yes"},
                                         {L"TEXTURE_SUSPEND_ON_TEX_CREATE", L"0"},
                                         {L"TEXTURE_SUSPEND_ON_TEX_LOAD", L"1"},
                                         {L"TEXTURE_OVERRIDE_AUTO_SUSPEND", L"1"},
                                         {L"TEXTURE_OVERRIDE_AUTO_SUSPEND_TIME", L"250"},
                                         {L"TEXTURE_BASE_LOAD_PARAMS", L"1024"}});
    EXPECT_TRUE(Engine::TextureSettings::MODIFY_INTERNAL_TIMER_ON_RESUME);
    EXPECT_FALSE(Engine::TextureSettings::SUSPEND_ON_TEX_CREATE);
    EXPECT_TRUE(Engine::TextureSettings::SUSPEND_ON_TEX_LOAD);
    EXPECT_TRUE(Engine::TextureSettings::DEFAULT_AUTO_SUSPEND);
    EXPECT_EQ(Engine::TextureSettings::DEFAULT_AUTO_SUSPEND_TIME, 250u);
    // This refers to the shared record itself, so the checks after the next ApplyParams see the
    // new values without fetching it again.
    const TextureLoadParams& base = Engine::TextureManager::GetBaseLoadParams();
    EXPECT_TRUE(base.useMaxSize);
    EXPECT_EQ(base.maxSize, 1024);
    EXPECT_TRUE(base.useMinSize) << "a single word leaves the minimum alone";
    EXPECT_EQ(base.minSize, 16);
    EXPECT_FALSE(base.useSizeVerh);

    // The words are read in the order maximum, minimum, ratio. A maximum of 0 switches that limit
    // off, 64 replaces the earlier 16, and 0.5 sets the ratio and switches it on, unlike SIZE_VERH
    // alone in an element. The fourth word has no effect on the values checked.
    Engine::TextureManager::ApplyParams({{L"TEXTURE_BASE_LOAD_PARAMS", L"0 64 0.5 junk"}});
    EXPECT_FALSE(base.useMaxSize);
    EXPECT_EQ(base.minSize, 64);
    EXPECT_TRUE(base.useSizeVerh);
    EXPECT_FLOAT_EQ(base.sizeVerh, 0.5f);
}
