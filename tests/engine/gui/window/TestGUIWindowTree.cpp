/*
 * Checks the life of windows and the tree they form: copying, applying a template, detaching,
 * adding and removing children, sorting, focus, searching and signals. Parents own their children
 * through shared pointers, while children point back to the parent and the GUI system with raw
 * ones, so many checks ask whether those back pointers are set anew or cleared when a window is
 * copied, moved or destroyed. The order of the child list matters throughout, for drawing, for
 * input and for the results of a search. The last test changes the tree from inside signal
 * handlers while the parent is still walking its children.
 */
#include "engine/gui/WindowTestSupport.h"

#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/gui/system/GUISystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::AddGoal;
using GUITest::MakeWindow;
using WindowList = GUIWindow::WindowList;

namespace
{
    // Turns a list into names in the same order, so that one comparison checks both content and
    // order and a failure prints readable text.
    std::vector<std::wstring> TreeNames(const WindowList& windows)
    {
        std::vector<std::wstring> names;
        for (const auto& window : windows)
            names.push_back(window->GetName());
        return names;
    }
}

TEST(GUIWindowLifecycle, ANewWindowAndItsCopies)
{
    // Declared before the windows and therefore destroyed after them, since they keep a plain
    // pointer to it.
    GUISystem system;
    auto source = MakeWindow(L"source", &system);
    {
        // Lives on the stack, so no shared pointer owns it and its self pointer must be empty.
        const GUIWindow fresh;
        EXPECT_EQ(fresh.GetName(), L"UNNAMED_WINDOW");
        EXPECT_EQ(fresh.GetType(), GUIWindowType::WINDOW);
        EXPECT_EQ(fresh.GetAnimGoalHistoryPosition(), -1);
        EXPECT_TRUE(fresh.HasNoGoalYet());
        ASSERT_TRUE(fresh.GetDefaultToolTipParam());
        EXPECT_EQ(fresh.GetDefaultToolTipParam()->GetOwner(), &fresh);
        EXPECT_FALSE(fresh.GetSharedPtr());
    }
    AddGoal(*source, L"A", 0.0f, 0.0f, 0.5f, 0.5f);
    source->GetToolTipParams()[L"tip"] = std::make_shared<GUIToolTippParam>(source.get());
    auto child = MakeWindow(L"child");
    auto grandChild = MakeWindow(L"grandChild");
    child->AddSubWindow(grandChild);
    source->AddSubWindow(child);
    // Gives the source a parent, so that the null parent of the copies below shows that the link
    // was not copied.
    auto holder = MakeWindow(L"holder", &system);
    holder->AddSubWindow(source);
    GUITest::SignalLog log;
    // Connects to the source's signals; the copies must start without connections.
    log.Listen(*source);

    // Without children first, then with the whole subtree.
    const std::shared_ptr<GUIWindow> flat = GUIWindow::CloneShared(source, false);
    const std::shared_ptr<GUIWindow> deep = GUIWindow::CloneShared(source, true);
    EXPECT_EQ(flat->GetSubWindowCount(), 0u);
    ASSERT_EQ(deep->GetSubWindowCount(), 1u);
    const auto copiedChild = deep->GetSubWindows()[0];
    // The deep copy makes new children and links every level to the copied parent. A link left on
    // the original would tie the two trees together.
    EXPECT_NE(copiedChild, child);
    EXPECT_EQ(copiedChild->GetParent(), deep.get());
    ASSERT_EQ(copiedChild->GetSubWindowCount(), 1u);
    EXPECT_EQ(copiedChild->GetSubWindows()[0]->GetParent(), copiedChild.get());
    // Goals, tool tips and the text object each hold a pointer to their owner. In both kinds of
    // copy it must name the copy, or it would point to a destroyed window once the source is gone.
    for (const auto& copy : {flat, deep})
    {
        EXPECT_EQ(copy->GetSharedPtr(), copy);
        EXPECT_EQ(copy->GetName(), L"source");
        EXPECT_NE(copy->GetObjectId(), source->GetObjectId());
        EXPECT_EQ(copy->GetParent(), nullptr);
        EXPECT_EQ(copy->GetGUISystem(), &system);
        EXPECT_FALSE(copy->Changed.has_connections());
        EXPECT_EQ(copy->GetAnimGoals()[L"A"]->GetOwner(), copy.get());
        EXPECT_EQ(copy->GetShapeGoals()[L"A"]->GetOwner(), copy.get());
        EXPECT_EQ(copy->GetToolTipParams()[L"tip"]->GetOwner(), copy.get());
        EXPECT_EQ(copy->GetDefaultToolTipParam()->GetOwner(), copy.get());
        EXPECT_EQ(copy->GetTextObject().GetOwner(), copy.get());
    }

    // Another object's pointer is no self pointer.
    flat->SetSharedPtr(source);
    EXPECT_EQ(flat->GetSharedPtr(), flat);
}

// Builds a template that stands at B, blends to C, has a history and holds a waiting request, then
// applies it twice to a target with goals and an animator of its own. The second pass shows which
// parts are replaced and which add up.
TEST(GUIWindowLifecycle, ATemplateAppliedMidBlend)
{
    auto templ = MakeWindow(L"template");
    AddGoal(*templ, L"A", 0.0f, 0.0f, 0.2f, 0.2f);
    AddGoal(*templ, L"B", 0.6f, 0.0f, 0.8f, 0.2f);
    templ->GetAnimators().push_back(GUIWindowAnimator::Create(GUITest::Parse(L"<ANIMATOR TYPE=\"MOVER_LINEAR\"/>")));
    AddGoal(*templ, L"C", 0.8f, 0.0f, 1.0f, 0.2f);
    templ->SetStartGoal(L"A");
    // Speed 0 reaches B at once, so B is the current goal when the blend to C starts.
    GUIWindow::BlendToAnimGoalParams toB(L"B", 0.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
    templ->BlendToAnimGoal(toB);
    GUIWindow::BlendToAnimGoalParams toC(L"C", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
    templ->BlendToAnimGoal(toC);
    ASSERT_EQ(templ->GetAnimGoalHistory(), (std::vector<std::wstring>{L"A", L"B"}));
    // Added with NONE and a delay, so that it waits beside the running blend without disturbing
    // it.
    GUIWindow::BlendToAnimGoalParams later(L"A", 1.0f, 3.0f, GUIDelayDelType::NONE, false);
    templ->BlendToAnimGoal(later);
    templ->GetTextObject().SetText(L"from the template", false);

    auto target = MakeWindow(L"target");
    // Has the name of a template goal but another place: its left edge must change from 0.5 to 0.
    AddGoal(*target, L"A", 0.5f, 0.5f, 0.6f, 0.6f);
    AddGoal(*target, L"own", 0.1f, 0.1f, 0.2f, 0.2f);
    target->GetAnimators().push_back(GUIWindowAnimator::Create(GUITest::Parse(L"<ANIMATOR TYPE=\"COLOR_LINEAR\"/>")));
    target->applyVlg(*templ, false);
    // The template's last history entry is dropped; setting its current goal adds what the
    // target ran before (nothing yet).
    EXPECT_EQ(target->GetAnimGoalHistory(), (std::vector<std::wstring>{L"A", L""}));
    // Applied again, so that appended parts can be told from replaced ones in the counts below.
    target->applyVlg(*templ, false);

    EXPECT_EQ(target->GetName(), L"template");
    // Same-named goals are replaced, the others stay; animators are appended each time.
    EXPECT_NEAR(target->GetShapeGoals()[L"A"]->GetRelativ(0).P0[0], 0.0f, 1e-5f);
    EXPECT_TRUE(target->FindAnimGoal(L"own"));
    // One animator of its own and one from each of the two passes: 1 + 1 + 1 = 3.
    EXPECT_EQ(target->GetAnimators().size(), 3u);
    // The running blend comes over as it was.
    EXPECT_TRUE(target->IsBlending());
    EXPECT_EQ(target->GetRunningRequest().goalName, L"C");
    EXPECT_EQ(target->GetCurrentGoalName(), L"B");
    EXPECT_EQ(target->GetBlendProgress(), templ->GetBlendProgress());
    // Requests and text come over whole.
    EXPECT_EQ(target->GetDelayedRequests().size(), 1u);
    std::wstring text;
    EXPECT_EQ(target->GetTextObject().GetText(text), L"from the template");
    EXPECT_EQ(target->GetTextObject().GetOwner(), target.get());
}

TEST(GUIWindowLifecycle, DetachingAndDestroyingLeaveNoStalePointers)
{
    GUISystem system;
    auto root = MakeWindow(L"root", &system);
    auto child = MakeWindow(L"child");
    auto grandChild = MakeWindow(L"grandChild");
    child->AddSubWindow(grandChild);
    root->AddSubWindow(child);
    // The grandchild was attached before its parent joined the root, so adding a window must hand
    // the system down through its whole subtree.
    EXPECT_EQ(grandChild->GetGUISystem(), &system);

    // With a null argument only this window lets go of the system; its children keep theirs.
    child->DetachGUISystem(nullptr);
    EXPECT_EQ(child->GetGUISystem(), nullptr);
    EXPECT_EQ(grandChild->GetGUISystem(), &system);
    // With the system as argument the call goes down the tree. It must not stop at the child,
    // whose pointer is already null, or the grandchild would keep its own.
    root->DetachGUISystem(&system);
    EXPECT_EQ(root->GetGUISystem(), nullptr);
    EXPECT_EQ(grandChild->GetGUISystem(), nullptr);

    // Hands the system to the children as well, which the check on the child after the root's end
    // relies on.
    root->SetGUISystem(&system);
    // Destroys the root, as this was its only owner. The child lives on through its local pointer,
    // so its parent pointer has to be cleared.
    root.reset();
    // The sanitizers see a read of a destroyed parent here.
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetGUISystem(), &system);
    // Has no expectation of its own: the call must simply cope with a window that has no parent.
    child->BringToFront(nullptr);
}

TEST(GUIWindowTree, AddingRefusesDuplicatesAndCyclesAndMovesBetweenParents)
{
    auto a = MakeWindow(L"a");
    auto b = MakeWindow(L"b");
    auto child = MakeWindow(L"child");
    auto grandChild = MakeWindow(L"grandChild");
    // Null is refused with false, just as a child that is already there.
    EXPECT_FALSE(a->AddSubWindow(nullptr));
    ASSERT_TRUE(a->AddSubWindow(child));
    EXPECT_FALSE(a->AddSubWindow(child));
    EXPECT_EQ(a->GetSubWindowCount(), 1u);
    ASSERT_TRUE(child->AddSubWindow(grandChild));

    // A window inside its own subtree is refused and nothing changes.
    EXPECT_FALSE(child->AddSubWindow(child));
    // Taking an ancestor as a child would close a ring in which windows own each other and walks
    // down the tree never end.
    EXPECT_FALSE(grandChild->AddSubWindow(a));
    EXPECT_FALSE(grandChild->AddSubWindow(child));
    EXPECT_EQ(child->GetParent(), a.get());
    EXPECT_EQ(grandChild->GetSubWindowCount(), 0u);

    // Adding to a new parent takes the window out of the old one, so it never stands in two lists.
    // Its own subtree moves along.
    ASSERT_TRUE(b->AddSubWindow(child));
    EXPECT_EQ(a->GetSubWindowCount(), 0u);
    EXPECT_EQ(child->GetParent(), b.get());
    std::shared_ptr<GUIWindow> found;
    // The search goes below the direct children. It hands back the window through the argument and
    // as the result.
    EXPECT_EQ(b->GetSubWindow(found, L"grandChild"), grandChild);
    EXPECT_FALSE(a->GetSubWindow(found, L"child"));

    // Of two children of one name the later is found.
    auto twin = MakeWindow(L"child");
    b->AddSubWindow(twin);
    EXPECT_EQ(b->GetSubWindow(found, L"child"), twin);
    // Removal goes by object, not by name: the twin of the same name stays, and a second try finds
    // nothing to remove.
    EXPECT_TRUE(b->RemoveSubWindow(child));
    EXPECT_FALSE(b->RemoveSubWindow(child));
    EXPECT_EQ(b->GetSubWindow(found, L"child"), twin);
}

TEST(GUIWindowTree, LayersOrderDrawingAndInput)
{
    auto parent = MakeWindow(L"parent");
    // Lower layers come first in the list. Second and third share layer 1 and keep the order in
    // which they were added; first has layer 2 and goes to the end.
    const float layers[] = {2.0f, 1.0f, 1.0f};
    const wchar_t* names[] = {L"first", L"second", L"third"};
    for (int i = 0; i < 3; ++i)
    {
        auto child = MakeWindow(names[i]);
        child->GetCurrentState().options.SetEbene(layers[i]);
        parent->AddSubWindow(child);
    }
    parent->SortSubWindows();
    EXPECT_EQ(TreeNames(parent->GetSubWindows()), (std::vector<std::wstring>{L"second", L"third", L"first"}));

    std::shared_ptr<GUIWindow> second;
    parent->GetSubWindow(second, L"second");
    // Moves the window to the end of its own layer only: it passes third, but first stays behind
    // it in the list with the higher layer.
    parent->BringToFront(second.get());
    // Marked by hand so that the order checked next is the outcome of a new sort.
    parent->GetCurrentState().options.orderFlag.dirty = true;
    parent->SortSubWindows();
    EXPECT_EQ(TreeNames(parent->GetSubWindows()), (std::vector<std::wstring>{L"third", L"second", L"first"}));

    // EBENE_INPUT -1 takes EBENE 5: asked (last in input order) before the sibling with 3.
    auto inputParent = MakeWindow(L"inputParent");
    auto high = MakeWindow(L"high");
    high->GetCurrentState().options.SetEbene(5.0f);
    high->GetCurrentState().options.SetEbeneInput(-1.0f);
    auto three = MakeWindow(L"three");
    three->GetCurrentState().options.SetEbeneInput(3.0f);
    // Added in the reverse of the expected input order, so the result 3 before 5 must come from
    // sorting.
    inputParent->AddSubWindow(high);
    inputParent->AddSubWindow(three);
    inputParent->SortSubWindows();
    EXPECT_EQ(TreeNames(inputParent->GetInputOrder()), (std::vector<std::wstring>{L"three", L"high"}));
}

TEST(GUIWindowTree, FocusGoesToParentsAndKeepsTheMarkLevel)
{
    auto parent = MakeWindow(L"parent");
    auto child = MakeWindow(L"child");
    parent->AddSubWindow(child);
    // The child hands the focus on and the parent accepts it. The flags decide this, so both have
    // to be set before the call.
    parent->GetCurrentState().options.SetFocusFlags(GUIInputFlags::NORMAL);
    child->GetCurrentState().options.SetFocusFlags(GUIInputFlags::TO_PARENT);
    GUITest::SignalLog log;
    log.Listen(*parent);
    log.Listen(*child);

    std::shared_ptr<GUIWindow> out;
    // Returns the window that took the focus in the end, not the one that was asked.
    EXPECT_EQ(child->SetFocus(out, true), parent);
    EXPECT_TRUE(parent->GetDrawState().hasFocus);
    EXPECT_FALSE(child->GetDrawState().hasFocus);

    auto disabled = MakeWindow(L"disabled");
    disabled->GetCurrentState().options.SetFocusFlags(GUIInputFlags::NORMAL);
    disabled->GetCurrentState().options.SetEnabled(false);
    log.Listen(*disabled);
    // A disabled window refuses although its flags would accept the focus. It returns null and
    // sends no signal, so the log holds the parent's event alone.
    EXPECT_FALSE(disabled->SetFocus(out, true));
    EXPECT_EQ(log.events, std::vector<std::wstring>{L"gained parent"});

    // A mark look fading out at 0.4 stands at 0.4 when the focus comes back.
    auto marked = MakeWindow(L"marked");
    GUIOptions& options = marked->GetCurrentState().options;
    options.SetFocusFlags(GUIInputFlags::NORMAL);
    // The two times differ on purpose. A level of 0.4 is 0.2 on a blend-out of 0.5 but 0.08 on a
    // blend-in of 0.2, so SetFocus has to convert the stored time whenever the direction changes,
    // or the look would jump.
    options.SetBlendInTime(0.2f);
    options.SetBlendOutTime(0.5f);
    marked->GetDrawState().markBlendTime = 0.2f;
    EXPECT_NEAR(marked->GetMarkBlend(), 0.4f, 1e-5f);
    marked->SetFocus(out, true);
    EXPECT_NEAR(marked->GetMarkBlend(), 0.4f, 1e-5f);
    marked->SetFocus(out, false);
    EXPECT_NEAR(marked->GetMarkBlend(), 0.4f, 1e-5f);
}

// The tree is root with focused, disabled and hidden, and deep below focused. Results come parent
// before child, with siblings in list order, and the root itself is not among them.
TEST(GUIWindowTree, SearchesSelectByTheirCriteria)
{
    auto root = MakeWindow(L"root");
    auto focused = MakeWindow(L"focused");
    auto disabled = MakeWindow(L"disabled");
    auto hidden = MakeWindow(L"hidden");
    auto deep = MakeWindow(L"deep");
    focused->GetCurrentState().options.SetFocusFlags(GUIInputFlags::NORMAL);
    disabled->GetCurrentState().options.SetEnabled(false);
    hidden->GetCurrentState().options.SetVisible(false);
    // Hidden is disabled as well, so it also appears wherever a search asks for disabled windows.
    hidden->GetCurrentState().options.SetEnabled(false);
    for (const auto& child : {focused, disabled, hidden})
        root->AddSubWindow(child);
    focused->AddSubWindow(deep);
    std::shared_ptr<GUIWindow> out;
    focused->SetFocus(out, true);

    struct Case
    {
        const char* what;
        SearchWindowParams search;
        std::vector<std::wstring> expected;
    };
    // True takes in the whole subtree, false the direct children only, as the rows "all" and
    // "direct" show.
    SearchWindowParams byFocus(true);
    byFocus.all = false;
    byFocus.hasFocus = TriState::T_TRUE;
    SearchWindowParams everything(true);
    SearchWindowParams byDisabled(true);
    byDisabled.enabled = TriState::T_FALSE;
    SearchWindowParams direct(false);
    SearchWindowParams byName(L"deep", true, true);
    SearchWindowParams notNamed(L"deep", false, false);
    // Named and hidden: every criterion set must hold, the first that fails decides.
    SearchWindowParams namedAndShown(L"hidden", true, true);
    namedAndShown.visible = TriState::T_TRUE;
    // Differs from the search before in the visible criterion alone, so the name matches in both
    // and visibility decides between no result and one.
    SearchWindowParams namedAndHidden = namedAndShown;
    namedAndHidden.visible = TriState::T_FALSE;
    // Named or disabled: one criterion that holds is enough, one that fails is not.
    SearchWindowParams namedOrDisabled(L"deep", true, true);
    namedOrDisabled.all = false;
    namedOrDisabled.enabled = TriState::T_FALSE;
    SearchWindowParams neither = namedOrDisabled;
    // Turns the outcome of the whole search around: the one window the previous search leaves out
    // is the one found here.
    neither.invert = true;
    const Case cases[] = {
        {"focus", byFocus, {L"focused"}},
        {"all", everything, {L"focused", L"deep", L"disabled", L"hidden"}},
        {"disabled", byDisabled, {L"disabled", L"hidden"}},
        {"direct", direct, {L"focused", L"disabled", L"hidden"}},
        {"name", byName, {L"deep"}},
        {"not named", notNamed, {L"focused", L"disabled", L"hidden"}},
        {"named and shown", namedAndShown, {}},
        {"named and hidden", namedAndHidden, {L"hidden"}},
        {"named or disabled", namedOrDisabled, {L"deep", L"disabled", L"hidden"}},
        {"neither named nor disabled", neither, {L"focused"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WindowList found;
        // The return value is the number of windows found and has to agree with the length of the
        // list.
        EXPECT_EQ(root->FindSubWindows(found, c.search), c.expected.size());
        EXPECT_EQ(TreeNames(found), c.expected);
    }
}

TEST(GUIWindowTree, FocusCandidatesCarryTheirVisibleShare)
{
    GUISystem system;
    auto root = MakeWindow(L"root", &system);
    root->GetCurrentState().options.SetInputFlags(GUIInputFlags::NORMAL);
    // Limits children to the root's area. Half covers 0.5 to 1.5 of a root that is 0.5 wide, thus
    // 0.25 to 0.75 of the screen. It lies wholly on the screen, so its share of 0.5 comes from the
    // root's edge.
    root->GetCurrentState().options.SetDrawInClientAreaOnly(true);
    root->GetCurrentState().shape.SetRelativ(GUITest::Rect(0.0f, 0.0f, 0.5f, 0.5f));
    auto half = MakeWindow(L"half");
    half->GetCurrentState().options.SetInputFlags(GUIInputFlags::NORMAL);
    half->GetCurrentState().shape.SetRelativ(GUITest::Rect(0.5f, 0.0f, 1.5f, 1.0f));
    auto inside = MakeWindow(L"inside");
    inside->GetCurrentState().options.SetInputFlags(GUIInputFlags::NORMAL);
    inside->GetCurrentState().shape.SetRelativ(GUITest::Rect(0.0f, 0.0f, 0.5f, 0.5f));
    root->AddSubWindow(half);
    root->AddSubWindow(inside);
    // Shapes and options were written straight into the states, so this comes after the last of
    // them and before the candidates are collected.
    root->InvalidateFromState();

    std::vector<GUIWindow::FocusCandidate> candidates;
    // Starts with an empty path and the screen as the visible area, which each level may narrow
    // for its children.
    root->CollectFocusCandidates(candidates, {}, POLYGON<float>(system.GetScreenQuad()));
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0].window, root);
    EXPECT_NEAR(candidates[0].visibleShare, 1.0f, 1e-3f);
    // The last child of the input order comes first.
    EXPECT_EQ(candidates[1].window, inside);
    // The path counts in the order of the visit, not of the child list: inside was added second,
    // yet it is visited first and has 0.
    EXPECT_EQ(candidates[1].path, std::vector<uint32_t>{0});
    EXPECT_NEAR(candidates[1].visibleShare, 1.0f, 1e-3f);
    EXPECT_EQ(candidates[2].window, half);
    EXPECT_NEAR(candidates[2].visibleShare, 0.5f, 1e-3f);
}

TEST(GUIWindowTree, DraggedOnlyWhilePressedOnASizerOfAMovableWindow)
{
    struct Case
    {
        bool pressed;
        int32_t region;
        bool move;
        bool size;
        // The expected result is the negative: false in a row means that the window is being
        // dragged.
        bool notDragged;
    };
    // The first two rows are dragged, region 8 with moving allowed and region 2 with sizing
    // allowed. Each of the others lacks one condition: the press, a region that drags, or the
    // permission.
    const Case cases[] = {{true, 8, true, false, false},
                          {true, 2, false, true, false},
                          {false, 8, true, true, true},
                          {true, 9, true, true, true},
                          {true, 8, false, false, true}};
    for (const Case& c : cases)
    {
        GUIWindow window;
        window.GetDrawState().pressed[CursorAction::ACTION1] = c.pressed;
        window.GetDrawState().sizerRegion = c.region;
        window.GetCurrentState().options.SetMouseMove(c.move);
        window.GetCurrentState().options.SetMouseSize(c.size);
        EXPECT_EQ(window.IsNotDragged(), c.notDragged);
    }
}

TEST(GUIWindowTree, ChangedSlotsMayRemoveWindowsOfTheEmitter)
{
    auto parent = MakeWindow(L"parent");
    auto first = MakeWindow(L"first");
    auto second = MakeWindow(L"second");
    parent->AddSubWindow(first);
    parent->AddSubWindow(second);
    // Done before the log listens, so that nothing sent by this update reaches it.
    parent->UpdateDrawState();
    GUITest::SignalLog log;
    log.Listen(*parent);
    // Runs inside the parent's own signal. Looking the window up by name lets the handler run
    // again without effect once second has gone.
    log.onChange = [&parent](GUIWindow&) {
        std::shared_ptr<GUIWindow> found;
        if (parent->GetSubWindow(found, L"second"))
            parent->RemoveSubWindow(found);
    };
    parent->Invalidate(true, false, false, false, false);
    EXPECT_EQ(parent->GetSubWindowCount(), 1u);
    // Here the removal of one child sets off a handler that removes all of them, so the parent
    // must not rely on its child list being unchanged after the signal.
    log.onChange = [&parent](GUIWindow&) { parent->RemoveAllSubWindows(false); };
    parent->RemoveSubWindow(first);
    EXPECT_EQ(parent->GetSubWindowCount(), 0u);

    // A child's slot removes a later sibling whose only owner was the parent: the walk still
    // reaches the sibling, alive, and lets it go when it ends.
    log.onChange = nullptr;
    // The handler is switched off first, or adding the children could remove them again.
    parent->AddSubWindow(first);
    parent->AddSubWindow(second);
    parent->UpdateDrawState();
    first->UpdateDrawState();
    second->UpdateDrawState();
    // From here the parent is the only owner. The weak pointer watches the lifetime without
    // extending it.
    std::weak_ptr<GUIWindow> removed = second;
    second.reset();
    GUITest::SignalLog childLog;
    childLog.Listen(*first);
    ASSERT_FALSE(removed.expired());
    childLog.Listen(*removed.lock());
    // Acts on the signal of first only, which the walk reaches before the sibling. The locked
    // pointer lasts just for the call, so afterwards only the walk can keep the sibling alive.
    childLog.onChange = [&parent, &removed](GUIWindow& window) {
        if (window.GetName() == L"first")
            parent->RemoveSubWindow(removed.lock());
    };
    parent->Invalidate(true, false, false, false, false);
    // One signal from each child: the walk goes on over the windows it began with, even though one
    // has left the list.
    ASSERT_EQ(childLog.changed.size(), 2u) << "the removed sibling is invalidated too";
    EXPECT_TRUE(removed.expired()) << "released once the walk is over";
    EXPECT_EQ(parent->GetSubWindowCount(), 1u);

    // Outside any walk a removed child goes at once.
    auto third = MakeWindow(L"third");
    parent->AddSubWindow(third);
    std::weak_ptr<GUIWindow> outside = third;
    third.reset();
    // The temporary pointer ends with this statement. If the parent still held the window back
    // after the removal, the weak pointer would not have expired below.
    parent->RemoveSubWindow(outside.lock());
    EXPECT_TRUE(outside.expired());
}
