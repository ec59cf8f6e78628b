/*
 * Checks what Animation2D::Load makes of XML: play type, speed, start position, frames cut from
 * sheets and the play order. The sheet textures have to exist before the load, which looks them up
 * by name and takes the cell sizes from them. Frames collect in one list, and the order holds
 * indices into it. The last tests cover the upper limits of both.
 */
#include "engine/anim/AnimationFixture.h"
#include "engine/engine/enums/AnimationEnums.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::Animation2D;
using Engine::RECTANGLE;

namespace
{
    Animation2D Loaded(const std::wstring& text)
    {
        Animation2D animation(L"", nullptr);
        animation.Load(ParseElement(text));
        return animation;
    }

    // left, right, top, bottom, as the rectangles of the sheets are talked about.
    void ExpectRect(const RECTANGLE<float>& rect, float left, float right, float top, float bottom)
    {
        EXPECT_FLOAT_EQ(rect.left, left);
        EXPECT_FLOAT_EQ(rect.right, right);
        EXPECT_FLOAT_EQ(rect.top, top);
        EXPECT_FLOAT_EQ(rect.bottom, bottom);
    }

    // Entries go in bare, without the quotes and bars they carry in the XML texts below. The
    // numbers in an entry are positions in source, and the result holds the values found there.
    std::vector<uint32_t> Order(const std::vector<std::wstring>& entries, const std::vector<uint32_t>& source)
    {
        Engine::XML::Node node(L"ORDER");
        for (const std::wstring& entry : entries)
            node.AddProperty(Engine::XML::Property(entry));
        return Engine::BuildAnimationOrder(node, source);
    }
}

TEST(Animation2DLoad, PlayTypeWords)
{
    // LOOP is 1 and together with FORWARD_BACKWARD gives 3; a ! takes a flag away again. A number
    // is not read as a mask: 3 gives 4. Unknown words count for nothing, and lower case is unknown
    // too.
    const std::pair<const wchar_t*, uint32_t> cases[] = {
        {L"LOOP FORWARD_BACKWARD", 3}, {L"LOOP !LOOP", 0}, {L"2", 2}, {L"3", 4}, {L"SOMETIMES", 0}, {L"loop", 0},
    };
    for (const auto& [text, expected] : cases)
    {
        const Animation2D animation = Loaded(L"<ANIMATION_2D PLAY_TYPE=\"" + std::wstring(text) + L"\"/>");
        EXPECT_EQ(animation.GetPlayType(), expected) << std::string(text, text + wcslen(text));
    }
}

TEST(Animation2DLoad, SpeedOneValueOrARange)
{
    EXPECT_EQ(Loaded(L"<ANIMATION_2D ANIMSPEED=\"12\"/>").speed, 12.0f);
    // Only the first two numbers count: the range 12 to 12 leaves one value, and 30 is ignored.
    EXPECT_EQ(Loaded(L"<ANIMATION_2D ANIMSPEED=\"12 12 30\"/>").speed, 12.0f);
    // The speed is picked anew at each load, so the load is repeated and only the bounds are
    // checked.
    for (int i = 0; i < 20; ++i)
    {
        const float speed = Loaded(L"<ANIMATION_2D ANIMSPEED=\"10 20\"/>").speed;
        EXPECT_GE(speed, 10.0f);
        EXPECT_LE(speed, 20.0f);
    }
    // A key that is missing keeps what an earlier load read.
    Animation2D animation = Loaded(L"<ANIMATION_2D ANIMSPEED=\"7\" PLAY_TYPE=\"LOOP\"/>");
    animation.Load(ParseElement(L"<ANIMATION_2D NAME=\"again\"/>"));
    EXPECT_EQ(animation.speed, 7.0f);
    EXPECT_EQ(animation.playType, 1u);
    EXPECT_EQ(animation.GetName(), L"again");
}

TEST(Animation2DLoad, OrderEntries)
{
    // Each value is its position plus 10, so a result shows that source values come back and not
    // positions.
    const std::vector<uint32_t> five{10, 11, 12, 13, 14};
    struct Case
    {
        const char* what;
        std::vector<std::wstring> entries;
        std::vector<uint32_t> source;
        std::vector<uint32_t> expected;
    };
    // A count before x repeats what follows it: 2 x 1-0 gives 1, 0, 1, 0. A lone number without a
    // count also covers the next position, so 3 picks 3 and 4, while 7 would pick 7 and 8, which
    // five values do not have. With a count, 2 x 4 stays on position 4 twice.
    const Case cases[] = {
        {"range and repeated reverse range", {L"0-2", L"2 x 1-0"}, {0, 1, 2}, {0, 1, 2, 1, 0, 1, 0}},
        {"blank-separated range reads the same", {L"0 - 2", L"2 x 1 - 0"}, {0, 1, 2}, {0, 1, 2, 1, 0, 1, 0}},
        {"one number covers two positions", {L"3"}, five, {13, 14}},
        {"one number after a count covers one", {L"2 x 4"}, five, {14, 14}},
        {"positions beyond the source are skipped", {L"3-9", L"7"}, five, {13, 14}},
        {"a later number replaces the start", {L"1 3 - 4"}, five, {13, 14}},
        {"a separator without numbers is 0 to 1", {L"-"}, five, {10, 11}},
        {"a third number is ignored", {L"0 - 1 - 4"}, five, {10, 11}},
        {"words read as 0", {L"abc"}, five, {10, 11}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Order(c.entries, c.source), c.expected) << c.what;

    for (int i = 0; i < 20; ++i)
    {
        // The count varies from 1 to 3 but the position is 2 each time, so only the length changes
        // and the values are all 12.
        const std::vector<uint32_t> random = Order({L"rand 1 3 x 2"}, five);
        EXPECT_GE(random.size(), 1u);
        EXPECT_LE(random.size(), 3u);
        EXPECT_EQ(random, std::vector<uint32_t>(random.size(), 12u));
    }
    EXPECT_EQ(Order({L"rand 2 x 0"}, five), (std::vector<uint32_t>{10, 10})) << "one bound is the count";
}

using Animation2DSheet = AnimationTest;

TEST_F(Animation2DSheet, CutsCellsRowByRow)
{
    Sheet(L"sheet", 100, 90);
    const Animation2D animation = Loaded(
        L"<ANIMATION_2D><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ANZ_FRAMES=\"5\" SPALTEN=\"2\"/></FRAMES></ANIMATION_2D>");
    // Five cells in two columns take three rows, so a cell is 100 / 2 = 50 by 90 / 3 = 30. Cell 4
    // is row 2, column 0: x 0..50, y 60..90.
    ASSERT_EQ(animation.frames.size(), 5u);
    EXPECT_EQ(animation.order, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    ExpectRect(animation.frames[0].parts[0].rect, 0, 50, 0, 30);
    ExpectRect(animation.frames[1].parts[0].rect, 50, 100, 0, 30);
    ExpectRect(animation.frames[4].parts[0].rect, 0, 50, 60, 90);
    for (const Animation2D::Frame& frame : animation.frames)
    {
        EXPECT_EQ(frame.width, 50);
        EXPECT_EQ(frame.height, 30);
    }

    const Animation2D reversed = Loaded(
        L"<ANIMATION_2D><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ANZ_FRAMES=\"5\" SPALTEN=\"2\" REVERSE=\"1\"/></FRAMES></ANIMATION_2D>");
    ASSERT_EQ(reversed.frames.size(), 5u);
    // REVERSE turns the list of frames around, so frame 0 is cut from cell 4 and frame 4 from cell
    // 0.
    ExpectRect(reversed.frames[0].parts[0].rect, 0, 50, 60, 90);
    ExpectRect(reversed.frames[4].parts[0].rect, 0, 50, 0, 30);
}

TEST_F(Animation2DSheet, EdgesStartRectangleAndColumns)
{
    Sheet(L"sheet", 100, 90);
    const Animation2D edged = Loaded(
        L"<ANIMATION_2D><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ANZ_FRAMES=\"5\" SPALTEN=\"2\" CUT_RAND=\"1\"/></FRAMES></ANIMATION_2D>");
    ASSERT_EQ(edged.frames.size(), 5u);
    // The bottom edge adds its value where the right edge subtracts it.
    ExpectRect(edged.frames[0].parts[0].rect, 1, 49, 1, 31);

    const Animation2D started =
        Loaded(L"<ANIMATION_2D><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ANZ_FRAMES=\"3\" SPALTEN=\"2\" "
               L"RECT_START=\"10 5 30\" CUT_RAND=\"1 2\"/></FRAMES></ANIMATION_2D>");
    ASSERT_EQ(started.frames.size(), 3u);
    // RECT_START lacks its fourth number, so the bottom is the sheet's 90 and the first cell is
    // 10..30 by 5..90 before CUT_RAND shifts the edges by 1 in x and 2 in y. Frame 2 is one row
    // down, 85 further, and is not limited to the sheet's height.
    ExpectRect(started.frames[0].parts[0].rect, 11, 29, 7, 92);
    ExpectRect(started.frames[2].parts[0].rect, 11, 29, 92, 177);

    // Without columns the sheet is one column instead of a division by zero.
    const Animation2D noColumns = Loaded(
        L"<ANIMATION_2D><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ANZ_FRAMES=\"3\" SPALTEN=\"0\"/></FRAMES></ANIMATION_2D>");
    ASSERT_EQ(noColumns.frames.size(), 3u);
    ExpectRect(noColumns.frames[2].parts[0].rect, 0, 100, 60, 90);

    const Animation2D none =
        Loaded(L"<ANIMATION_2D><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ANZ_FRAMES=\"0\"/></FRAMES></ANIMATION_2D>");
    EXPECT_TRUE(none.frames.empty());
    EXPECT_TRUE(none.order.empty());
}

TEST_F(Animation2DSheet, HalfSizeSheetCutsTheSameCells)
{
    Sheet(L"half", 100, 90, 0.5f);
    const Animation2D animation = Loaded(
        L"<ANIMATION_2D><FRAMES TEXTUR=\"half\"><FRAME_PARAMS ANZ_FRAMES=\"5\" SPALTEN=\"2\"/></FRAMES></ANIMATION_2D>");
    ASSERT_EQ(animation.frames.size(), 5u);
    // The loaded texture is 50 x 45 texels, so a cell is 25 x 15 and cell 4 starts at y = 30.
    // Dividing by the scale 0.5 gives the same 50 x 30 box as the full-size sheet.
    ExpectRect(animation.frames[4].parts[0].rect, 0, 25, 30, 45);
    for (const Animation2D::Frame& frame : animation.frames)
    {
        EXPECT_EQ(frame.width, 50);
        EXPECT_EQ(frame.height, 30);
        EXPECT_EQ(frame.parts[0].scale[0], 0.5f);
    }

    // A start rectangle is in pixels of the stored image.
    const Animation2D started =
        Loaded(L"<ANIMATION_2D><FRAMES TEXTUR=\"half\"><FRAME_PARAMS ANZ_FRAMES=\"2\" SPALTEN=\"2\" "
               L"RECT_START=\"0 30 50 60\"/></FRAMES></ANIMATION_2D>");
    ASSERT_EQ(started.frames.size(), 2u);
    // Halved, the start rectangle is 0..25 by 15..30; frame 1 lies one column to the right.
    ExpectRect(started.frames[1].parts[0].rect, 25, 50, 15, 30);
    EXPECT_EQ(started.frames[1].width, 50);
}

TEST_F(Animation2DSheet, SheetsFramesAndOrdersJoinThePlayOrder)
{
    Sheet(L"sheet", 100, 90);
    Sheet(L"named", 40, 20);
    const Animation2D animation = Loaded(L"<ANIMATION_2D NAME=\"named\">"
                                         L"<FRAME FRAME_SIZE=\"8 8\"/>"
                                         L"<FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ANZ_FRAMES=\"3\" SPALTEN=\"3\"/>"
                                         L"<ORDER>\"|2-0|\" \"|1 x 1|\"</ORDER></FRAMES>"
                                         L"<FRAMES/>"
                                         L"<FRAMES TEXTUR=\"missing\"/>"
                                         L"</ANIMATION_2D>");
    ASSERT_EQ(animation.frames.size(), 5u);
    // The FRAME is index 0, the sheet's cells are 1 to 3 and the named texture is 4; the missing
    // texture adds nothing. An ORDER inside FRAMES counts from that sheet's first cell: 2-0 gives
    // 3, 2, 1 and 1 x 1 gives 2.
    EXPECT_EQ(animation.order, (std::vector<uint32_t>{0, 3, 2, 1, 2, 4}));
    // Without a TEXTUR the sheet is the texture named like the animation, one frame of it.
    EXPECT_EQ(animation.frames[4].width, 40);
    EXPECT_EQ(animation.frames[4].height, 20);

    const Animation2D reordered =
        Loaded(L"<ANIMATION_2D><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ANZ_FRAMES=\"3\" SPALTEN=\"3\"/></FRAMES>"
               L"<ORDER>\"|2 x 2-1|\"</ORDER></ANIMATION_2D>");
    // An ORDER directly under the animation replaces the order collected so far instead of adding
    // to it.
    EXPECT_EQ(reordered.order, (std::vector<uint32_t>{2, 1, 2, 1}));
}

TEST_F(Animation2DSheet, StartFrameIsLimitedToTheOrderLength)
{
    std::wstring frames;
    for (int i = 0; i < 10; ++i)
        frames += L"<FRAME FRAME_SIZE=\"" + std::to_wstring(i + 1) + L" 1\"/>";
    const Animation2D animation = Loaded(L"<ANIMATION_2D START_FRAME=\"100\">" + frames + L"</ANIMATION_2D>");
    // The limit is the order's length, 10, one past the last index 9, and GetCurrentFrame has to
    // cope with that position.
    EXPECT_EQ(animation.position, 10.0f);
    ASSERT_NE(animation.GetCurrentFrame(), nullptr);
    EXPECT_EQ(animation.GetCurrentFrame()->width, 10) << "the last entry shows";

    const Animation2D ranged = Loaded(L"<ANIMATION_2D START_FRAME=\"2 100\">" + frames + L"</ANIMATION_2D>");
    EXPECT_GE(ranged.position, 2.0f);
    EXPECT_LE(ranged.position, 10.0f);
}

TEST(Animation2DLoad, HugeOrderEntriesStopAtTheLongestOrder)
{
    const std::vector<uint32_t> two{10, 11};
    const size_t longest = Animation2D::kMaxOrderLength;
    struct Case
    {
        const char* what;
        std::vector<std::wstring> entries;
        size_t length;
        bool cut;
    };
    // A cut is reported when entries ask for more steps than fit: 40000 x 0-1 wants 80000 of at
    // most 65536. Positions that do not exist add nothing, so 4000000000 x 7-9 stays empty without
    // a cut, and must end without running through its rounds.
    const Case cases[] = {
        {"three billion rounds", {L"3000000000 x 0-1"}, longest, true},
        {"a count beyond 32 bits", {L"1e10 x 0"}, longest, true},
        {"a start beyond 32 bits picks nothing", {L"1e10"}, 0, false},
        {"rounds of nothing end at once", {L"4000000000 x 7-9"}, 0, false},
        {"a range up to the largest index", {L"0 - 1e12"}, 2, false},
        {"a fraction of a count is dropped", {L"2.7 x 0"}, 2, false},
        {"entries after the longest order are not read", {L"40000 x 0-1", L"1"}, longest, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Engine::XML::Node node(L"ORDER");
        for (const std::wstring& entry : c.entries)
            node.AddProperty(Engine::XML::Property(entry));
        // Starts as the opposite of the expected value, so the check fails unless
        // BuildAnimationOrder writes it in both cases.
        bool cut = !c.cut;
        const std::vector<uint32_t> order = Engine::BuildAnimationOrder(node, two, &cut);
        EXPECT_EQ(order.size(), c.length);
        EXPECT_EQ(cut, c.cut);
    }
}

TEST_F(Animation2DSheet, FramesAndOrdersBeyondTheLimitsAreCutWithALine)
{
    Sheet(L"sheet", 64, 64);
    // Made before the load so that it is there to catch the lines the load writes.
    const TestSupport::DebugLines lines;
    const Animation2D many =
        Loaded(L"<ANIMATION_2D NAME=\"many\"><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ANZ_FRAMES=\"200000000\" "
               L"SPALTEN=\"100\"/></FRAMES></ANIMATION_2D>");
    EXPECT_EQ(many.frames.size(), Animation2D::kMaxFrames);
    EXPECT_EQ(many.order.size(), Animation2D::kMaxFrames);
    EXPECT_TRUE(
        lines.Has("Engine::Animation2D::Load Animation: many ANZ_FRAMES 200000000 cut to 4096: an animation has at "
                  "most 4096 frames! (FRAME_PARAMS of animation many)"))
        << lines.text;

    const Animation2D looping =
        Loaded(L"<ANIMATION_2D NAME=\"looping\"><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ANZ_FRAMES=\"2\"/>"
               L"<ORDER>\"|3000000000 x 0-1|\"</ORDER></FRAMES><ORDER>\"|1e10 x 0|\"</ORDER></ANIMATION_2D>");
    EXPECT_EQ(looping.order.size(), Animation2D::kMaxOrderLength);
    // One line for each ORDER that is too long: the one inside FRAMES asks for 6000000000 steps,
    // the one directly under the animation for 1e10.
    EXPECT_EQ(
        lines.Count(
            "Engine::Animation2D::Load Animation: looping play order cut to 65536 steps! (ORDER of animation looping)"),
        2u)
        << lines.text;
}
