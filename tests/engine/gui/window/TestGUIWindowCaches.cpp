#include "engine/gui/WindowTestSupport.h"

#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/gui/system/GUISystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Engine;
using GUITest::MakeWindow;
using GUITest::Rect;

namespace
{
    void Place(GUIWindow& window, float left, float top, float right, float bottom)
    {
        window.GetCurrentState().shape.SetRelativ(Rect(left, top, right, bottom));
        window.InvalidateFromState();
    }
}

TEST(GUIWindowCaches, InvalidateWalksOnlyWhenSomethingNewlyBecameDirty)
{
    GUISystem system;
    auto parent = MakeWindow(L"parent", &system);
    auto child = MakeWindow(L"child");
    parent->AddSubWindow(child);
    parent->UpdateDrawState();
    child->UpdateDrawState();
    GUITest::SignalLog parentLog, childLog;
    parentLog.Listen(*parent);
    childLog.Listen(*child);
    system.SetRedraw(false);

    parent->Invalidate(false, false, false, false, false);
    EXPECT_TRUE(parentLog.changed.empty());
    EXPECT_FALSE(system.GetRedraw());

    parent->Invalidate(true, false, false, false, false);
    parent->Invalidate(true, false, false, false, false);
    EXPECT_EQ(parentLog.changed.size(), 1u);
    EXPECT_EQ(childLog.changed.size(), 1u);
    EXPECT_TRUE(system.GetRedraw());
    EXPECT_TRUE(system.GetCursorRecheck());
    parent->GetQuad();
    parent->Invalidate(true, false, false, false, false);
    EXPECT_EQ(parentLog.changed.size(), 2u);
    // The child was still dirty: it is not walked again.
    EXPECT_EQ(childLog.changed.size(), 1u);
}

TEST(GUIWindowCaches, QuadsResolveAgainstTheScreenAreaAndTheParent)
{
    GUISystem system;
    const QUAD<float> render = GUISystem::GetRenderQuad();
    ASSERT_GT(render.P2[0], 0.0f);
    system.SetScreenArea(Rect(0.0f, 0.0f, 0.5f, 1.0f));
    auto top = MakeWindow(L"top", &system);
    auto child = MakeWindow(L"child");
    top->AddSubWindow(child);
    Place(*top, 0.0f, 0.0f, 1.0f, 1.0f);
    Place(*child, 0.5f, 0.0f, 1.0f, 0.5f);
    const float width = render.P2[0];
    const float height = render.P2[1];
    GUITest::ExpectQuadNear(top->GetQuad(), Rect(0.0f, 0.0f, width / 2, height));
    GUITest::ExpectQuadNear(child->GetQuad(), Rect(width / 4, 0.0f, width / 2, height / 2));
    QUAD<float> uncached;
    GUITest::ExpectQuadNear(child->ComputeQuadUncached(uncached, true), child->GetQuad());

    // With the animators' strength 0 quad and colour stay as the shape and options say.
    child->GetAnimators().push_back(
        GUIWindowAnimator::Create(GUITest::Parse(L"<ANIMATOR TYPE=\"MOVER_LINEAR\" DISTANCE=\"50\"/>")));
    child->GetAnimators().push_back(
        GUIWindowAnimator::Create(GUITest::Parse(L"<ANIMATOR TYPE=\"COLOR_LINEAR\" COLOR=\"0 0 0 0\"/>")));
    child->GetAnimators()[0]->Update(0.5f);
    child->GetAnimators()[1]->Update(0.5f);
    child->GetCurrentState().options.SetAnimatorBlendVerh(0.0f);
    child->Invalidate(true, true, false, false, false);
    GUITest::ExpectQuadNear(child->GetQuad(), Rect(width / 4, 0.0f, width / 2, height / 2));
    EXPECT_EQ(child->GetColor().r, 1.0f);
}

TEST(GUIWindowCaches, AlphaColourAndEnabledComeDownTheTree)
{
    auto parent = MakeWindow(L"parent");
    auto child = MakeWindow(L"child");
    auto grandChild = MakeWindow(L"grandChild");
    child->AddSubWindow(grandChild);
    parent->AddSubWindow(child);
    parent->GetCurrentState().options.SetAlpha(0.5f);
    child->GetCurrentState().options.SetAlpha(0.5f);
    parent->GetCurrentState().options.SetColor(ColorRGBA(0.5f, 1.0f, 1.0f, 1.0f));
    child->GetCurrentState().options.SetModulateColorFromParent(true);
    parent->InvalidateFromState();
    child->InvalidateFromState();
    EXPECT_FLOAT_EQ(child->GetAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(child->GetColor().r, 0.5f);
    child->GetCurrentState().options.SetModulateAlphaFromParent(false);
    child->InvalidateFromState();
    EXPECT_FLOAT_EQ(child->GetAlpha(), 0.5f);

    grandChild->GetCurrentState().options.SetFocusFlags(GUIInputFlags::NORMAL);
    std::shared_ptr<GUIWindow> out;
    ASSERT_TRUE(grandChild->SetFocus(out, true));
    EXPECT_TRUE(grandChild->IsEnabled());
    GUITest::SignalLog log;
    log.Listen(*grandChild);
    parent->GetCurrentState().options.SetEnabled(false);
    parent->Invalidate(false, false, false, true, false);
    EXPECT_FALSE(child->IsEnabled());
    EXPECT_FALSE(grandChild->IsEnabled());
    EXPECT_FALSE(grandChild->GetDrawState().hasFocus);
    EXPECT_EQ(log.events, std::vector<std::wstring>{L"lost grandChild"});
}

TEST(GUIWindowCaches, DockedChildrenShareTheLayoutArea)
{
    struct Case
    {
        bool minMax;
        float wideWidth;
        float expectedRight;
    };
    for (const Case& c : {Case{false, 0.5f, 0.8f}, Case{true, 0.9f, 1.0f}})
    {
        auto parent = MakeWindow(L"parent");
        auto left = MakeWindow(L"left");
        auto wide = MakeWindow(L"wide");
        auto fill = MakeWindow(L"fill");
        auto free = MakeWindow(L"free");
        left->GetCurrentState().options.SetDockType(GUIDockType::LEFT);
        wide->GetCurrentState().options.SetDockType(GUIDockType::LEFT);
        fill->GetCurrentState().options.SetDockType(GUIDockType::FILL);
        parent->GetCurrentState().options.SetLayoutMinMax(c.minMax);
        Place(*left, 0.0f, 0.0f, 0.3f, 1.0f);
        Place(*wide, 0.0f, 0.0f, c.wideWidth, 1.0f);
        Place(*fill, 0.2f, 0.2f, 0.4f, 0.4f);
        Place(*free, 0.1f, 0.1f, 0.2f, 0.2f);
        for (const auto& child : {left, wide, fill, free})
            parent->AddSubWindow(child);
        parent->LayoutDockedSubWindows();
        GUITest::ExpectQuadNear(left->GetCurrentState().shape.GetRelativ(0), Rect(0.0f, 0.0f, 0.3f, 1.0f));
        GUITest::ExpectQuadNear(wide->GetCurrentState().shape.GetRelativ(0), Rect(0.3f, 0.0f, c.expectedRight, 1.0f));
        if (!c.minMax)
            GUITest::ExpectQuadNear(fill->GetCurrentState().shape.GetRelativ(0), Rect(0.8f, 0.0f, 1.0f, 1.0f));

        // Only moved children are invalidated.
        for (const auto& child : {left, wide, fill, free})
            child->UpdateDrawState();
        GUITest::SignalLog log;
        log.Listen(*left);
        log.Listen(*free);
        wide->GetCurrentState().shape.SetRelativ(Rect(0.0f, 0.0f, 0.4f, 1.0f));
        parent->LayoutDockedSubWindows();
        GUITest::ExpectQuadNear(wide->GetCurrentState().shape.GetRelativ(0), Rect(0.3f, 0.0f, 0.7f, 1.0f));
        if (!c.minMax)
            GUITest::ExpectQuadNear(fill->GetCurrentState().shape.GetRelativ(0), Rect(0.7f, 0.0f, 1.0f, 1.0f));
        EXPECT_TRUE(log.changed.empty());
        EXPECT_FALSE(left->GetCurrentState().shape.quadDirty);
        EXPECT_TRUE(wide->GetCurrentState().shape.quadDirty);
        EXPECT_TRUE(fill->GetCurrentState().shape.quadDirty);
    }
}

TEST(GUIWindowCaches, VisibilityAndMarkBlend)
{
    GUIWindow window;
    GUIOptions& options = window.GetCurrentState().options;
    EXPECT_TRUE(window.IsShown());
    options.SetVisibleOnLanguageOnly(true);
    options.SetVisibleOnLanguage(L"no such language");
    EXPECT_FALSE(window.IsShown());

    options.SetVisibleOnLanguageOnly(false);
    options.SetAlpha(0.0f);
    window.InvalidateFromState();
    EXPECT_FALSE(window.IsVisibleForUser());
    options.SetOverrideVisibleForUser(TriState::T_TRUE);
    EXPECT_TRUE(window.IsVisibleForUser());

    options.SetBlendOutTime(0.0f);
    window.GetDrawState().markBlendTime = 0.3f;
    EXPECT_EQ(window.GetMarkBlend(), 0.0f);
    options.SetBlendInTime(0.0f);
    window.GetDrawState().hasFocus = true;
    EXPECT_EQ(window.GetMarkBlend(), 1.0f);
}

TEST(GUIWindowCaches, LazyUpdatesOffRefreshAtOnce)
{
    GUISystem system;
    system.SetLazyUpdates(GUILazyUpdateMode::ONLY_IF_NEEDED);
    auto window = MakeWindow(L"window", &system);
    Place(*window, 0.0f, 0.0f, 0.5f, 0.5f);
    EXPECT_FALSE(window->GetCurrentState().shape.quadDirty);
    EXPECT_FALSE(window->GetCurrentState().options.colorFlag.dirty);
    EXPECT_GT(window->GetDrawState().quad.P2[0], 0.0f);
}
