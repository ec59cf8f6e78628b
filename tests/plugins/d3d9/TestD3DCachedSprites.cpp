/*
 * Records sprite drawing into lists, replays them and compares the pixels with those of the live
 * drawing. Between BeginCaching and EndCaching each flush, and each clear made through the
 * renderer, adds a sub-list, while CreateCachedSprites turns the current queue straight into a
 * list of draw calls. The queue belongs to the sprite and is not emptied by making a list, so
 * tests clear it where only the replay should draw. The helpers at the top draw the test shapes,
 * read the screen and reach the concrete list class behind the engine's interface.
 */
#include "plugins/d3d9/D3DCachedSprites.h"

#include "engine/render/target/RenderTarget.h"
#include "engine/render/target/RenderToTexture.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"
#include "plugins/d3d9/D3DEffect.h"
#include "SpriteFixture.h"

using Engine::RECTANGLE;
using Engine::SpriteDrawParams;
using Engine::Transform2D;
using D3D9::D3DCachedSprites;

using namespace SpriteTesting;

namespace
{
    class CachedSpritesTest : public SpriteTest
    {
    protected:
        void Square(const std::shared_ptr<Engine::Texture2D>& texture, float x, float y, float size = 20.0f)
        {
            ASSERT_TRUE(sprite->Draw(texture, Transform2D(vector2f(x, y), vector2f(size, size)), SpriteDrawParams()));
        }

        // Clears through the device and not through the renderer, so the clear cannot end up in a
        // recording. kBackground holds only red, green and blue, hence the alpha added here.
        void ClearScreen()
        {
            ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0), D3D_OK);
        }

        Platform::Image Screen() const { return Platform::ReadBackBuffer(Device()); }

        // The cast to a reference throws when the list is of another class, which fails the test
        // at once. The pointer itself must not be null.
        static const D3DCachedSprites& Cached(const std::shared_ptr<Engine::CachedSprites>& list)
        {
            return dynamic_cast<const D3DCachedSprites&>(*list);
        }

        static int Mode(const std::shared_ptr<Engine::CachedSprites>& list) { return Cached(list).GetMode(); }

        // Two overlapping squares, each drawn by a flush of its own: replaying them in the wrong
        // order shows the wrong one on top.
        std::shared_ptr<Engine::CachedSprites> RecordTwoFlushes()
        {
            std::shared_ptr<Engine::CachedSprites> recording;
            // This helper returns a value, so it has to use EXPECT: a failing ASSERT leaves with a
            // plain return, which compiles only in a function returning void.
            EXPECT_TRUE(sprite->BeginCaching(recording));
            Square(Texture(16, 16, Pattern), 10, 10);
            sprite->Flush();
            // With the default size of 20 the squares span 10 to 30 and 20 to 40 on both axes, so
            // they share the area from 20 to 30, where the order of drawing shows.
            Square(Solid(ColorRGBA(0, 1, 0, 1)), 20, 20);
            sprite->Flush();
            EXPECT_TRUE(sprite->EndCaching(recording));
            return recording;
        }

        static void ExpectSamePixels(const Platform::Image& expected, const Platform::Image& got)
        {
            // The sizes are compared first so that no pixel outside either image is read. The
            // first pixel that differs ends the comparison and is named in the message.
            ASSERT_EQ(expected.width, got.width);
            ASSERT_EQ(expected.height, got.height);
            for (int y = 0; y < got.height; ++y)
                for (int x = 0; x < got.width; ++x)
                    ASSERT_EQ(At(got, x, y), At(expected, x, y)) << x << "," << y;
        }
    };
}

TEST_F(CachedSpritesTest, ARecordingReplaysItsFlushesInOrderWithIdenticalPixels)
{
    const std::shared_ptr<Engine::CachedSprites> recording = RecordTwoFlushes();
    // The flushes also drew to the screen while they were recorded; this image is what the replays
    // have to match.
    const Platform::Image drawn = Screen();
    ASSERT_NE(At(drawn, 25, 25), kBackground);
    EXPECT_EQ(At(drawn, 35, 35), 0x00FF00u) << "the second flush on top";
    EXPECT_EQ(sprite->GetRecording(), nullptr);

    const D3DCachedSprites& cached = Cached(recording);
    EXPECT_TRUE(cached.IsReady());
    EXPECT_EQ(cached.GetMode(), D3DCachedSprites::SUB_LISTS);
    ASSERT_EQ(cached.GetSubLists().size(), 2u);
    for (const auto& list : cached.GetSubLists())
    {
        EXPECT_EQ(Mode(list), D3DCachedSprites::DRAW_CALLS);
        EXPECT_EQ(Cached(list).GetDrawCalls().size(), 1u);
    }

    ClearScreen();
    // Sets the counters to zero so that they cover the replay alone and not the live drawing
    // before it.
    FrameStatistics::ResetRender();
    EXPECT_TRUE(recording->Draw());
    ExpectSamePixels(drawn, Screen());
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 2u);
    // The counter goes by triangles: a square is two of them, so two squares give 4.
    EXPECT_EQ(FrameStatistics::sprites.load(), 4u);
    // Drawing does not use the list up.
    ClearScreen();
    EXPECT_TRUE(recording->Draw());
    ExpectSamePixels(drawn, Screen());
}

TEST_F(CachedSpritesTest, WhatIsStillQueuedAtTheEndIsRecordedAndStaysQueued)
{
    auto texture = Solid(ColorRGBA(1, 0, 0, 1));
    std::shared_ptr<Engine::CachedSprites> recording;
    ASSERT_TRUE(sprite->BeginCaching(recording));
    Square(texture, 0, 0);
    sprite->Flush();
    // This square is never flushed. EndCaching makes the second sub-list from it but leaves it in
    // the queue for the next flush.
    Square(texture, 40, 0);
    ASSERT_TRUE(sprite->EndCaching(recording));
    EXPECT_EQ(Cached(recording).GetSubLists().size(), 2u);
    // The two entries are the two triangles of the second square; those of the first left the
    // queue with the flush.
    EXPECT_EQ(sprite->GetQueue().size(), 2u);
}

TEST_F(CachedSpritesTest, RecordingRules)
{
    // Nothing recorded: no list to draw, ever.
    std::shared_ptr<Engine::CachedSprites> empty;
    // The out pointer is filled as soon as the recording begins, so the caller holds a list even
    // when nothing is recorded into it. EndCaching then reports false and the list never becomes
    // ready.
    ASSERT_TRUE(sprite->BeginCaching(empty));
    EXPECT_FALSE(sprite->EndCaching(empty));
    EXPECT_FALSE(Cached(empty).IsReady());
    // Sprites queued after the recording was closed, and dropped again, must not find their way
    // into the empty list.
    Square(Solid(ColorRGBA(1, 1, 1, 1)), 0, 0);
    sprite->ClearQueue();
    EXPECT_FALSE(empty->Draw());
    EXPECT_EQ(At(Screen(), 5, 5), kBackground);
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 0u);

    // A second BeginCaching leaves the first recording open; only that one can be ended.
    std::shared_ptr<Engine::CachedSprites> first;
    std::shared_ptr<Engine::CachedSprites> second;
    ASSERT_TRUE(sprite->BeginCaching(first));
    EXPECT_FALSE(sprite->BeginCaching(second));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(sprite->GetRecording(), first);
    // Gives the open recording something to hold, so that ending it can succeed. The attempt with
    // the wrong list in between must neither close it nor take its content.
    Square(Solid(ColorRGBA(1, 1, 1, 1)), 0, 0);
    EXPECT_FALSE(sprite->EndCaching(empty));
    EXPECT_EQ(sprite->GetRecording(), first);
    EXPECT_TRUE(sprite->EndCaching(first));
    EXPECT_FALSE(sprite->EndCaching(first)) << "already closed";

    // Nothing to make a list of: the out pointer is left alone.
    sprite->ClearQueue();
    // Set to a known list beforehand, so that a failing call which overwrote the pointer, even
    // with null, would be noticed.
    std::shared_ptr<Engine::CachedSprites> list = first;
    EXPECT_FALSE(sprite->CreateCachedSprites(list));
    EXPECT_EQ(list, first);
}

TEST_F(CachedSpritesTest, ARendererClearLiesBetweenTheListsItSeparated)
{
    auto red = Solid(ColorRGBA(1, 0, 0, 1));
    auto blue = Solid(ColorRGBA(0, 0, 1, 1));
    std::shared_ptr<Engine::CachedSprites> recording;
    ASSERT_TRUE(sprite->BeginCaching(recording));
    Square(red, 0, 0);
    sprite->Flush();
    Engine::RTClearParams clear;
    clear.color = ColorRGBA(0, 1, 0, 1);
    // The red square has to be flushed before this clear: what is still queued would be drawn
    // after it. The clear becomes a sub-list of its own, between the two flushes.
    renderer->Clear(clear);
    Square(blue, 40, 0);
    sprite->Flush();
    ASSERT_TRUE(sprite->EndCaching(recording));

    const auto& lists = Cached(recording).GetSubLists();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(Mode(lists[0]), D3DCachedSprites::DRAW_CALLS);
    EXPECT_EQ(Mode(lists[1]), D3DCachedSprites::CLEAR);
    EXPECT_EQ(Mode(lists[2]), D3DCachedSprites::DRAW_CALLS);
    EXPECT_TRUE(Cached(lists[1]).IsReady());
    EXPECT_EQ(Cached(lists[1]).GetClearParams().color.g, 1.0f);

    ClearScreen();
    recording->Draw();
    const Platform::Image image = Screen();
    // Replayed in order, red is drawn and then wiped by the green clear, and blue is drawn on top
    // of that. A replay that moved the clear to the front would leave red here.
    EXPECT_EQ(At(image, 5, 5), 0x00FF00u) << "the clear came after the red square";
    EXPECT_EQ(At(image, 45, 5), 0x0000FFu);
    EXPECT_EQ(At(image, 100, 100), 0x00FF00u);

    // Without a recording a clear is only a clear.
    EXPECT_EQ(sprite->GetRecording(), nullptr);
    renderer->Clear(clear);
    EXPECT_EQ(Cached(recording).GetSubLists().size(), 3u);
}

TEST_F(CachedSpritesTest, OneBatchBecomesOneBufferOfItsOwnVertices)
{
    // Ten triangles over three textures: one batch, slots 0 to 2.
    std::vector<std::shared_ptr<D3D9::D3DTexture2D>> three;
    for (int i = 0; i < 3; ++i)
        three.push_back(Solid(ColorRGBA(static_cast<float>(i) / 2.0f, 1, 1, 1)));
    // The textures alternate 0, 1, 2, 0 and so on, so neighbouring triangles never share one. They
    // still fit one batch because the shader picks the texture by the slot stored in each vertex.
    for (int i = 0; i < 10; ++i)
        Triangle(three[static_cast<size_t>(i % 3)], static_cast<float>(4 * i));
    std::shared_ptr<Engine::CachedSprites> list;
    ASSERT_TRUE(sprite->CreateCachedSprites(list));
    EXPECT_EQ(sprite->GetQueue().size(), 10u) << "the queue stays";

    const D3DCachedSprites& cached = Cached(list);
    EXPECT_TRUE(cached.IsReady());
    ASSERT_EQ(cached.GetDrawCalls().size(), 1u);
    const D3DCachedSprites::DrawCall& call = *cached.GetDrawCalls()[0];
    // Ten triangles of three vertices each; the buffer is exactly that long, with no spare room.
    EXPECT_EQ(call.vertexCount, 30u);
    ASSERT_NE(call.vertexBuffer, nullptr);
    EXPECT_EQ(call.vertexBuffer->GetLength(), 30u * D3D9::D3DSprite::kVertexSize);
    ASSERT_EQ(call.textures.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        // For i = 0 this expects g_Textur2 with the third texture, and for i = 2 g_Textur0 with
        // the first, so name and texture must be reversed together.
        EXPECT_EQ(call.textures[i].first, L"g_Textur" + std::to_wstring(2 - i)) << "highest slot first";
        EXPECT_EQ(call.textures[i].second, three[2 - i]);
    }
    // Index 12 is the first vertex of the triangle with i = 4, and 4 % 3 = 1 gives slot 1.
    EXPECT_EQ(call.vertices[3 * 4].slot, 1.0f) << "the fifth triangle samples the second texture";

    sprite->ClearQueue();
    FrameStatistics::ResetRender();
    EXPECT_TRUE(list->Draw());
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 1u);
    EXPECT_EQ(FrameStatistics::sprites.load(), 10u);

    // The single-texture shader makes a draw call of every texture change.
    Set(0, SpriteShader::NORMAL_TEX_1);
    // The sequence 0, 0, 1, 0 has three runs: two triangles, one, and one. The last is not joined
    // to the first two although the texture is the same, because that would change the drawing
    // order.
    for (size_t i : {0, 0, 1, 0})
        Triangle(three[i]);
    ASSERT_TRUE(sprite->CreateCachedSprites(list));
    EXPECT_EQ(Cached(list).GetDrawCalls().size(), 3u);
}

TEST_F(CachedSpritesTest, AListWhoseEffectIsGoneDrawsNothing)
{
    // Recorded with the DEFAULT sub-effect, which goes with its container effect.
    Set(0, SpriteShader::NORMAL_TEX_1);
    Square(Solid(ColorRGBA(1, 1, 1, 1)), 0, 0);
    std::shared_ptr<Engine::CachedSprites> list;
    ASSERT_TRUE(sprite->CreateCachedSprites(list));
    sprite->ClearQueue();
    Set(0, SpriteShader::NORMAL_TEX_1to8);

    auto* effects = dynamic_cast<D3D9::D3DEffectManager*>(renderer->GetEffectManager());
    ASSERT_NE(effects, nullptr);
    // Only a weak pointer is kept, so that the test does not keep the effect alive itself. That it
    // expires after Remove also shows that the list, which still exists, does not own the
    // container.
    std::weak_ptr<Engine::Effect> container = effects->GetEffect(L"SPRITES");
    ASSERT_TRUE(effects->Remove(L"SPRITES"));
    ASSERT_TRUE(container.expired());

    EXPECT_FALSE(list->Draw());
    EXPECT_EQ(At(Screen(), 5, 5), kBackground);
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 0u);
}

TEST_F(CachedSpritesTest, AListSurvivesADeviceResetAndDrawsTheSamePixels)
{
    const std::shared_ptr<Engine::CachedSprites> recording = RecordTwoFlushes();
    const Platform::Image drawn = Screen();

    LossRecorder recorder;
    recorder.device = Device();
    renderer->LostDeviceSignal.connect(&recorder, &LossRecorder::onLost, 0xFFFFFFFF);
    // The size stays the same, but the call still resets the device. Direct3D 9 refuses a reset
    // while default-pool resources exist, so the lists must give up their buffers at the lost
    // signal and make them again afterwards.
    ASSERT_TRUE(renderer->SetMode(Windowed(kWidth, kHeight), window.get()));
    EXPECT_EQ(recorder.liveAtLoss, 0) << "no list holds a default-pool buffer when the device resets";

    for (const auto& list : Cached(recording).GetSubLists())
        EXPECT_NE(Cached(list).GetDrawCalls()[0]->vertexBuffer, nullptr) << "rebuilt after the reset";
    ClearScreen();
    EXPECT_TRUE(recording->Draw());
    ExpectSamePixels(drawn, Screen());
}

TEST_F(CachedSpritesTest, SpritesDrawnIntoARenderTextureUseItsSizeAndDrawBackIntoTheBackBuffer)
{
    const auto r2t = renderer->GetRenderTargetManager()->CreateRenderToTexture().lock();
    ASSERT_TRUE(
        r2t->Create(true, Engine::DisplayFormat::ARGB8_U, cml::vector2i(256, 128), Engine::DisplayFormat::UNKNOWN));
    ASSERT_TRUE(r2t->Begin());
    EXPECT_EQ(sprite->GetRenderTargetDesc().Width, 256u);
    EXPECT_EQ(sprite->GetRenderTargetDesc().Height, 128u);
    Engine::RTClearParams black;
    black.color = ColorRGBA(0, 0, 0, 1);
    renderer->Clear(black);
    // Beyond the back buffer's 160 x 120, inside the texture.
    Square(Texture(16, 16, Pattern), 200, 100, 16);
    // Has to come before End: the queued sprite is drawn into whichever target is bound at the
    // time of the flush.
    sprite->Flush();
    ASSERT_TRUE(r2t->End());
    EXPECT_EQ(sprite->GetRenderTargetDesc().Width, static_cast<UINT>(kWidth));

    // The texture's part around the sprite, drawn 1:1 at (0, 0) of the back buffer.
    const std::shared_ptr<Engine::Texture2D> texture = r2t->GetRenderTargetTexture(0).lock();
    ASSERT_TRUE(texture);
    // The part is 32 by 32 texels and is drawn at 32 by 32 pixels, so nothing is scaled. The
    // sprite at (200, 100) lands at (200 - 192, 100 - 96) = (8, 4).
    const RECTANGLE<float> part(192, 96, 224, 128);
    ASSERT_TRUE(sprite->Draw(texture, Transform2D(vector2f(0, 0), vector2f(32, 32)), SpriteDrawParams(), &part));
    const Platform::Image image = Frame();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(At(image, 8 + x, 4 + y), RGB(Pattern(x, y))) << x << "," << y;
    // This pixel and the next lie just left and right of the 16 pixel wide sprite, where the
    // texture's black clear shows. (40, 40) is outside the drawn part and keeps the screen's
    // background.
    EXPECT_EQ(At(image, 7, 4), 0u);
    EXPECT_EQ(At(image, 24, 19), 0u);
    EXPECT_EQ(At(image, 40, 40), kBackground);
}

TEST_F(CachedSpritesTest, AReplayDrawsWithTheRecordedStatesAndPutsTheCurrentOnesBack)
{
    // Recorded blended: half-transparent red over the background.
    AlphaBlending();
    const std::shared_ptr<Engine::BlendState> blended = renderer->GetBlendState();
    Square(Solid(ColorRGBA(1, 0, 0, 0.5f)), 0, 0);
    std::shared_ptr<Engine::CachedSprites> list;
    ASSERT_TRUE(sprite->CreateCachedSprites(list));
    sprite->ClearQueue();

    std::shared_ptr<Engine::BlendState> opaque = renderer->CreateBlendState().lock();
    ASSERT_TRUE(opaque);
    // Makes the current state differ from the recorded one, so a replay that used the current
    // state would give plain red instead of a mix.
    renderer->SetBlendState(opaque);
    ASSERT_TRUE(list->Draw());
    const uint32_t pixel = At(Screen(), 5, 5);
    // With an alpha of one half, red is the mean of 255 and the background's 0x20, about 143, and
    // blue is half of 0x40, which is 32. The tolerance of 2 allows for rounding.
    EXPECT_NEAR(static_cast<int>(pixel >> 16), (255 + 0x20) / 2, 2) << "blended as recorded";
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x40 / 2, 2);
    // Both sides are checked, because the renderer's record of the current state and the device's
    // real render state could drift apart.
    EXPECT_EQ(renderer->GetBlendState(), opaque);
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 0u) << "and the device's state put back";
}
