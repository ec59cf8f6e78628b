/*
 * Checks when textures are suspended and resumed, which of their settings are saved to XML, and
 * how resuming corrects the engine's update timer. Time is the static BaseTexture::Clock in
 * milliseconds, which the tests set by hand; emitting the renderer's autoSuspendCheckSignal then
 * lets the textures judge whether they have been idle too long. GetHandle counts as a use, and
 * PictureDrawn protects the textures of the latest picture. The clock and the texture settings are
 * static, so a test sets those it depends on before it creates textures.
 */
#include "engine/engine/app/MyEngine.h"
#include "engine/render/texture/TextureInfo.h"
#include "support/XMLElement.h"
#include "engine/render/TextureTestRenderer.h"

#include <chrono>
#include <optional>
#include <thread>

using Engine::TextureSettings;
using TestSupport::Element;

namespace
{
    struct AutoSuspendCase
    {
        const char* what;
        bool defaultAutoSuspend;
        std::optional<bool> choice; // SetAutoSuspend, or follow the default
        // Extra attributes for Load, such as the texture's own suspend time or its slots.
        TestSupport::Attributes attributes;
        // Bit mask of the slots whose textures may be suspended; a texture with none of its slots
        // in it stays awake.
        uint32_t activeSlots;
        uint32_t start;
        // Milliseconds between creating the texture and the check.
        uint32_t step;
        bool expectSuspended;
    };
}

TEST_F(TextureTest, AutoSuspendCheckSuspendsOnlyIdleTexturesOfActiveSlots)
{
    // 1073741824 is 1 << 30, the one bit missing from 0xBFFFFFFF, so that texture has no active
    // slot. An own time of 0 still needs the clock to move: a step of 1 suspends, a step of 0 does
    // not. With start 0xFFFFFF00 a step of 0x110 wraps the clock to 0x10, yet the unsigned
    // difference is still 272 ms and counts as recent; 0x2100 is 8448 ms and counts as idle.
    const AutoSuspendCase cases[] = {
        {"default on, idle", true, std::nullopt, {}, 0xFFFFFFFF, 100000, 6000, true},
        {"default on, used recently", true, std::nullopt, {}, 0xFFFFFFFF, 100000, 4000, false},
        {"own choice off ignores the default", true, false, {}, 0xFFFFFFFF, 100000, 6000, false},
        {"default off", false, std::nullopt, {}, 0xFFFFFFFF, 100000, 6000, false},
        {"own choice on", false, true, {}, 0xFFFFFFFF, 100000, 6000, true},
        {"slot 30 after the game cleared it",
         true,
         std::nullopt,
         {{L"AUTO_SUSPEND_SLOTS", L"1073741824"}},
         0xBFFFFFFF,
         100000,
         6000,
         false},
        {"own time 0 suspends at the next step",
         true,
         std::nullopt,
         {{L"AUTO_SUSPEND_TIME", L"0"}},
         0xFFFFFFFF,
         100000,
         1,
         true},
        {"own time 0 without a step", true, std::nullopt, {{L"AUTO_SUSPEND_TIME", L"0"}}, 0xFFFFFFFF, 100000, 0, false},
        {"clock still below the suspend time", true, std::nullopt, {}, 0xFFFFFFFF, 100, 100, false},
        {"used just before the tick count wrapped", true, std::nullopt, {}, 0xFFFFFFFF, 0xFFFFFF00u, 0x110, false},
        {"idle across the wrap", true, std::nullopt, {}, 0xFFFFFFFF, 0xFFFFFF00u, 0x2100, true},
    };
    for (const AutoSuspendCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set anew for each row, because these statics keep the values of the row before.
        TextureSettings::DEFAULT_AUTO_SUSPEND = c.defaultAutoSuspend;
        TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS = c.activeSlots;
        // Must come before the texture is made, so that its idle time is counted from start.
        Engine::BaseTexture::Clock = c.start;
        auto texture = MakeCreated();
        texture->Load(Element(L"TEXTUR2D", c.attributes));
        if (c.choice)
            texture->SetAutoSuspend(*c.choice);
        Engine::BaseTexture::Clock = c.start + c.step;
        renderer.autoSuspendCheckSignal.emit();
        EXPECT_EQ(texture->IsSuspended(), c.expectSuspended);
        EXPECT_EQ(texture->suspends, c.expectSuspended ? 1 : 0);
    }
}

// A screen at rest is not drawn again but still shows what it drew: its textures stay awake
// however long it rests, while one the picture no longer shows goes to sleep; the next picture
// that does not draw a texture lets it sleep.
TEST_F(TextureTest, TexturesOfTheRestingPictureStayAwake)
{
    TextureSettings::DEFAULT_AUTO_SUSPEND = true;
    TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS = 0xFFFFFFFF;
    // This texture is last used a second before the picture is drawn, so it does not belong to it;
    // the next one is used at the very clock value of PictureDrawn and does.
    Engine::BaseTexture::Clock = 99000;
    auto left = MakeCreated();
    left->GetHandle();
    Engine::BaseTexture::Clock = 100000;
    auto shown = MakeCreated();
    shown->GetHandle();
    Engine::BaseTexture::PictureDrawn();

    // Both textures have now been idle for about 100 seconds; only belonging to the resting
    // picture keeps one of them awake.
    Engine::BaseTexture::Clock = 200000;
    renderer.autoSuspendCheckSignal.emit();
    EXPECT_FALSE(shown->IsSuspended());
    EXPECT_TRUE(left->IsSuspended());

    // Drawn without a GetHandle call on the texture in between, so the new picture no longer
    // protects it.
    Engine::BaseTexture::PictureDrawn();
    Engine::BaseTexture::Clock = 300000;
    renderer.autoSuspendCheckSignal.emit();
    EXPECT_TRUE(shown->IsSuspended());
    Engine::BaseTexture::PictureDrawn(false);
}

// Going over every texture is due only when one may have gone idle since the last time: its time
// ran out, a new picture no longer shows it, a texture came, woke or changed, or the settings did;
// and at least every four seconds.
TEST_F(TextureTest, AutoSuspendCheckIsDueOnlyWhenATextureMayHaveGoneIdle)
{
    using Engine::BaseTexture;
    TextureSettings::DEFAULT_AUTO_SUSPEND = true;
    // Fixed here because the clock values below are worked out from a limit of 2000 ms.
    TextureSettings::DEFAULT_AUTO_SUSPEND_TIME = 2000;
    TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS = 0xFFFFFFFF;
    // One full round: it is opened first, then the signal has each texture judge itself.
    const auto checkAll = [this] {
        BaseTexture::BeginAutoSuspendCheck();
        renderer.autoSuspendCheckSignal.emit();
    };
    BaseTexture::Clock = 100000;
    auto shown = MakeCreated();
    shown->GetHandle();
    BaseTexture::PictureDrawn();
    BaseTexture::Clock = 101000;
    auto off = MakeCreated();
    off->GetHandle();
    EXPECT_TRUE(BaseTexture::AutoSuspendCheckDue()) << "textures came";
    checkAll();
    EXPECT_FALSE(BaseTexture::AutoSuspendCheckDue());
    // The older texture has been idle for 2500 ms, over the limit, but the picture protects it;
    // the other has been idle for only 1500 ms. So no texture could be suspended yet.
    BaseTexture::Clock = 102500;
    EXPECT_FALSE(BaseTexture::AutoSuspendCheckDue()) << "the picture still shows the older texture";

    BaseTexture::PictureDrawn();
    EXPECT_TRUE(BaseTexture::AutoSuspendCheckDue()) << "the new picture left the older texture behind";
    checkAll();
    EXPECT_TRUE(shown->IsSuspended());
    EXPECT_FALSE(off->IsSuspended());
    // The other texture was last used at 101000, so this is exactly 2000 ms later. The limit must
    // be exceeded, which happens one millisecond on.
    BaseTexture::Clock = 103000;
    EXPECT_FALSE(BaseTexture::AutoSuspendCheckDue()) << "the other texture's time is not yet over";
    BaseTexture::Clock = 103001;
    EXPECT_TRUE(BaseTexture::AutoSuspendCheckDue());
    checkAll();
    EXPECT_TRUE(off->IsSuspended());

    // The last round was at 103001, so exactly 4000 ms have passed; here too the check falls due
    // only one millisecond later.
    BaseTexture::Clock = 107001;
    EXPECT_FALSE(BaseTexture::AutoSuspendCheckDue()) << "every texture sleeps";
    BaseTexture::Clock = 107002;
    EXPECT_TRUE(BaseTexture::AutoSuspendCheckDue()) << "four seconds passed";
    checkAll();
    off->GetHandle();
    EXPECT_TRUE(BaseTexture::AutoSuspendCheckDue()) << "a texture woke";
    checkAll();
    EXPECT_FALSE(BaseTexture::AutoSuspendCheckDue());
    // Only the static setting changes and no texture is touched, yet the check must notice it.
    TextureSettings::DEFAULT_AUTO_SUSPEND_TIME = 1000;
    EXPECT_TRUE(BaseTexture::AutoSuspendCheckDue()) << "the settings changed";
    checkAll();
    off->SetCanSuspend(false);
    EXPECT_TRUE(BaseTexture::AutoSuspendCheckDue()) << "a texture's own setting changed";
    BaseTexture::PictureDrawn(false);
}

TEST_F(TextureTest, TextureThatMayNotSuspendStaysAndResumesAtOnce)
{
    TextureSettings::DEFAULT_AUTO_SUSPEND = true;
    Engine::BaseTexture::Clock = 1000;
    auto kept = MakeCreated();
    kept->SetCanSuspend(false);
    auto other = MakeCreated();

    Engine::BaseTexture::Clock = 100000;
    renderer.autoSuspendCheckSignal.emit();
    // SetCanSuspend(false) must hold against the general suspend signal too, not just against the
    // idle check.
    renderer.suspendSignal.emit();
    EXPECT_FALSE(kept->IsSuspended());
    EXPECT_EQ(kept->suspends, 0);
    ASSERT_TRUE(other->IsSuspended());
    EXPECT_FALSE(other->HasTexels());

    other->SetCanSuspend(false);
    EXPECT_FALSE(other->IsSuspended());
    EXPECT_EQ(other->resumes, 1);
    EXPECT_TRUE(other->HasTexels());
    // Waking counts as a use. Had the last use stayed at 1000, the texture would look idle again
    // at once.
    EXPECT_EQ(other->GetLastUse(), 100000u);
}

TEST_F(TextureTest, AutoSuspendSlotsWrapAtThirtyTwo)
{
    auto texture = MakeTexture();
    // Slot 33 wraps to 33 % 32 = 1 and sets bit 1. Bit 0 is set by default, which gives 0x3. Slot
    // 32 below wraps to 0 and clears that bit, leaving 0x2.
    texture->AutoSuspendSlot(true, 33);
    EXPECT_EQ(texture->GetAutoSuspendSlots(), 0x3u);
    EXPECT_TRUE(texture->IsAutoSuspendSlot(1));
    texture->AutoSuspendSlot(false, 32);
    EXPECT_EQ(texture->GetAutoSuspendSlots(), 0x2u);
}

TEST_F(TextureTest, SaveWritesOnlySuspensionFieldsThatDifferFromTheirDefaults)
{
    const wchar_t* const keys[] = {L"AUTO_SUSPEND", L"SUSPEND_ON_CREATE", L"CAN_SUSPEND", L"AUTO_SUSPEND_TIME",
                                   L"AUTO_SUSPEND_SLOTS"};
    auto plain = MakeTexture();
    Engine::XML::Node saved(L"TEXTUR2D");
    plain->Save(saved);
    for (const wchar_t* key : keys)
        EXPECT_EQ(saved.GetAttribute(key), nullptr) << std::wstring(key);

    auto loaded = MakeTexture();
    loaded->Load(Element(L"TEXTUR2D", {{L"AUTO_SUSPEND", L"0"},
                                       {L"CAN_SUSPEND", L"0"},
                                       {L"AUTO_SUSPEND_TIME", L"300"},
                                       {L"AUTO_SUSPEND_SLOTS", L"6"}}));
    Engine::XML::Node again(L"TEXTUR2D");
    loaded->Save(again);
    // These start with values other than the expected ones, so a read that leaves them untouched
    // cannot pass.
    uint32_t time = 0;
    uint32_t slots = 0;
    bool autoSuspend = true;
    bool canSuspend = true;
    EXPECT_TRUE(again.GetAttributeValue(autoSuspend, L"AUTO_SUSPEND"));
    EXPECT_FALSE(autoSuspend);
    EXPECT_TRUE(again.GetAttributeValue(canSuspend, L"CAN_SUSPEND"));
    EXPECT_FALSE(canSuspend);
    EXPECT_TRUE(again.GetAttributeValue(time, L"AUTO_SUSPEND_TIME"));
    EXPECT_EQ(time, 300u);
    EXPECT_TRUE(again.GetAttributeValue(slots, L"AUTO_SUSPEND_SLOTS"));
    EXPECT_EQ(slots, 6u);
    EXPECT_EQ(again.GetAttribute(L"SUSPEND_ON_CREATE"), nullptr);
}

TEST(TextureInfo, FlagListsSizesAndWhatSaveLeavesOut)
{
    // The flag list is worked through in order: !GPU_READ takes back the first name and only
    // CPU_WRITE remains. HEIGHT overrides the second number of SIZE, so the result is 64 x 16.
    const Engine::Texture2DInfo info(Element(L"FILE_INFO", {{L"USAGE", L"GPU_READ CPU_WRITE !GPU_READ"},
                                                            {L"BIND_FLAGS", L"RENDER_TARGET"},
                                                            {L"SIZE", L"64 32"},
                                                            {L"HEIGHT", L"16"},
                                                            {L"FORMAT", L"A8_U"},
                                                            {L"COLORKEY", L"ff00ff"}}));
    EXPECT_EQ(info.usage, 8u);
    EXPECT_EQ(info.bindFlags, 8u | 32u) << "names add to the default";
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 16);
    EXPECT_EQ(info.requestedFormat, Engine::DisplayFormat::A8_U);
    EXPECT_EQ(info.colorKey, 0xFF00FFu);

    Engine::Texture2DInfo copy = info;
    // Makes the loaded width equal to the requested one, which is what lets Save leave it out. The
    // height has no such match and is written.
    copy.loadedWidth = 64;
    Engine::XML::Node saved(L"FILE_INFO");
    copy.Save(saved);
    EXPECT_EQ(saved.GetAttribute(L"WIDTH"), nullptr) << "the width the image gave is not repeated";
    ASSERT_NE(saved.GetAttribute(L"HEIGHT"), nullptr);
    const Engine::Texture2DInfo reread(saved);
    EXPECT_EQ(reread.bindFlags, copy.bindFlags);
    EXPECT_EQ(reread.requestedFormat, copy.requestedFormat);
    EXPECT_EQ(reread.colorKey, copy.colorKey);
    EXPECT_EQ(reread.height, 16);

    Engine::XML::Node defaults(L"FILE_INFO");
    Engine::Texture2DInfo().Save(defaults);
    EXPECT_TRUE(defaults.GetAttributes().empty());
}

namespace
{
    // A texture whose rebuilding takes a noticeable time.
    class SlowTexture : public Fakes::MemoryTexture2D
    {
    public:
        using MemoryTexture2D::MemoryTexture2D;

    protected:
        void resumeImpl() override
        {
            // Sleeps for at least 30 ms; the test asks for only 0.025 seconds of correction, which
            // leaves some margin for measuring.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            MemoryTexture2D::resumeImpl();
        }
    };
}

TEST(TextureResume, AddsItsTimeToTheUpdateTimersCorrection)
{
    TextureSettingsScope restore;
    Engine::MyEngine* engine = TestEngine();
    Engine::DisplayBaseParams params;
    Fakes::Renderer renderer(&params, engine);
    // A reference, so each read below sees the timer's current value.
    double& correction = engine->GetUpdateTimer().counter.correction;
    const double before = correction;

    for (const bool modify : {true, false})
    {
        TextureSettings::MODIFY_INTERNAL_TIMER_ON_RESUME = modify;
        SlowTexture texture(&renderer);
        // The texture must be suspended first, otherwise Resume has nothing to rebuild and takes
        // no time.
        texture.Suspend();
        const double start = correction;
        texture.Resume();
        if (modify)
            EXPECT_GE(correction - start, 0.025);
        else
            EXPECT_EQ(correction, start);
    }
    // The timer belongs to the engine and not to this test, so the added correction is taken out
    // again.
    correction = before;
}
