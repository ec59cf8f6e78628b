/*
 * Checks two small helpers without a GUI system: how a draw state turns flags into a colour, and
 * how the record of a cursor event merges repeated reports from one window.
 */
#include "engine/gui/window/GUIWindow.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Engine;

TEST(GUIDrawState, GetColorWritesTheChannelsTheFlagsChoose)
{
    GUIWindow::DrawState state;
    state.color = ColorRGBA(0.2f, 0.4f, 0.6f, 0.5f);
    state.alpha = 0.5f;
    struct Case
    {
        // An int, because the rows combine flags or give a plain number; it is cast at the call.
        int flags;
        ColorRGBA expected;
    };
    // In the row with 99 the colour's alpha 0.5 times the window's 0.5 gives 0.25.
    const Case cases[] = {
        {0, ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f)},
        {GUIColorFlags::ONE, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f)},
        // Without the colour its alpha counts as 1, so only the cached alpha remains.
        {GUIColorFlags::USE_ALPHA_VALUE | GUIColorFlags::A, ColorRGBA(0.0f, 0.0f, 0.0f, 0.5f)},
        // What the game's callers pass: white with the colour's alpha times the window's.
        {99, ColorRGBA(1.0f, 1.0f, 1.0f, 0.25f)},
        {GUIColorFlags::USE_COLOR_VALUE | GUIColorFlags::R | GUIColorFlags::B, ColorRGBA(0.2f, 0.0f, 0.6f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Filled with 9 so that a channel the flags leave out must be set to 0, not just left
        // alone.
        ColorRGBA out(9.0f, 9.0f, 9.0f, 9.0f);
        const ColorRGBA& result = state.GetColor(out, GUIColorFlags::Enumeration(c.flags));
        EXPECT_EQ(&result, &out);
        EXPECT_FLOAT_EQ(out.r, c.expected.r);
        EXPECT_FLOAT_EQ(out.g, c.expected.g);
        EXPECT_FLOAT_EQ(out.b, c.expected.b);
        EXPECT_FLOAT_EQ(out.a, c.expected.a);
    }
}

TEST(GUICursorEventProcessed, OneEntryPerWindowThatStaysProcessed)
{
    GUICursorEventProcessed empty;
    EXPECT_FALSE(empty.IsProcessed());

    const auto a = std::make_shared<GUIWindow>();
    const auto b = std::make_shared<GUIWindow>();
    // Tries both orders: a processed report must survive a later unprocessed one, and replace an
    // earlier one.
    for (const bool firstProcessed : {false, true})
    {
        GUICursorEventProcessed record;
        record.Add(a, firstProcessed);
        record.Add(b, false);
        // The entry for b lies in between, so a must be found among the entries, not just compared
        // with the last.
        record.Add(a, !firstProcessed);
        ASSERT_EQ(record.GetEntries().size(), 2u);
        EXPECT_TRUE(record.GetEntries()[0].processed);
        EXPECT_TRUE(record.IsProcessed());
    }
    GUICursorEventProcessed unprocessed;
    unprocessed.Add(a, false);
    unprocessed.Add(b, false);
    EXPECT_FALSE(unprocessed.IsProcessed());
}
