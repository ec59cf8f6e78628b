/*
 * Keeps a window's children in two lists under one lock, subWindows by level and inputOrder for
 * input, with a name map beside them. Adding a child appends it and marks the order dirty;
 * SortSubWindows later settles both lists. Removing unlinks the child at once, but parks its
 * pointer while a SubWindowSnapshot walk is counted on the parent, and the last walk to end lets
 * it go. Focus and input requests climb to the parent where the flags say so, and focus candidates
 * are gathered from the frontmost child backwards.
 */
#include "engine/gui/window/GUIWindow.h"

#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindowLog.h"
#include "engine/gui/window/SubWindowSnapshot.h"

#include <algorithm>

// The subwindow tree: adding, removing, ordering and finding children; focus and input.
namespace Engine
{
    namespace
    {
        // Rotates the tail of the list, so the other windows keep their relative order: moving B
        // in A, B, C, D gives A, C, D, B. A window that is not in the list changes nothing.
        void moveToEnd(GUIWindow::WindowList& list, const GUIWindow* window)
        {
            const auto found =
                std::find_if(list.begin(), list.end(),
                             [window](const std::shared_ptr<GUIWindow>& entry) { return entry.get() == window; });
            if (found != list.end())
                std::rotate(found, found + 1, list.end());
        }

        void eraseFirst(GUIWindow::WindowList& list, const std::shared_ptr<GUIWindow>& window)
        {
            const auto found = std::find(list.begin(), list.end(), window);
            if (found != list.end())
                list.erase(found);
        }

        // A criterion that is neither T_TRUE nor T_FALSE yields all, the neutral value of the
        // search.
        bool test(const TriState::Enumeration& criterion, const bool& value, const bool& all)
        {
            if (criterion == TriState::T_TRUE)
                return value;
            if (criterion == TriState::T_FALSE)
                return !value;
            return all;
        }
    }

    // Copies raw pointers, which own nothing: what keeps a removed child alive during the walk is
    // the count raised here, as RemoveSubWindow parks its pointer while that count is above zero.
    // Each take therefore needs one finish.
    void SubWindowSnapshot::take(const GUIWindow& window)
    {
        ReadWriteLock::SharedScopeWithWorkers hold(window.subWindowLock);
        count = window.subWindows.size();
        if (count > kOnStack)
        {
            onHeap = std::make_unique<GUIWindow*[]>(count);
            children = onHeap.get();
        }
        for (size_t i = 0; i < count; ++i)
            children[i] = window.subWindows[i].get();
        // Counted under the hold: a removal, which holds the lock exclusively, sees this walk.
        window.walks.fetch_add(1);
        this->window = &window;
    }

    // fetch_sub returns the count before the subtraction, so 1 means that this was the last walk.
    // With two walks open, the first to end reads 2 and leaves the parked windows to the second.
    void SubWindowSnapshot::finish()
    {
        if (window->walks.fetch_sub(1) == 1 && window->hasParked.load())
            window->releaseParked();
    }

    // The caller's test ran without the lock, so the count is read again under the exclusive hold,
    // where no new walk can be counted.
    void GUIWindow::releaseParked() const
    {
        WindowList released;
        {
            ReadWriteLock::ExclusiveScope hold(subWindowLock);
            // A walk that began since keeps them; its end releases them.
            if (walks.load() != 0)
                return;
            released.swap(parked);
            hasParked.store(false);
        }
        // Destroyed with the lock free: a window going away may reach into the tree.
    }

    // The copy shares ownership, so a caller can add or remove children while it iterates, as
    // RemoveAllSubWindows does.
    GUIWindow::WindowList GUIWindow::GetSubWindows() const
    {
        ReadWriteLock::SharedScope hold(subWindowLock);
        return subWindows;
    }

    GUIWindow::WindowList GUIWindow::GetInputOrder() const
    {
        ReadWriteLock::SharedScope hold(subWindowLock);
        return inputOrder;
    }

    size_t GUIWindow::GetSubWindowCount() const
    {
        ReadWriteLock::SharedScope hold(subWindowLock);
        return subWindows.size();
    }

    // Moves the child here from its old parent, if it has one. The tests come before that removal,
    // so a child refused as null, already present or an ancestor stays where it was.
    bool GUIWindow::AddSubWindow(std::shared_ptr<GUIWindow> child)
    {
        if (!child || child->parent == this)
            return false;
        // A window inside its own subtree would make every walk of the tree endless.
        for (const GUIWindow* ancestor = this; ancestor; ancestor = ancestor->parent)
            if (ancestor == child.get())
            {
                GUIWindowLog().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::GUIWindow::AddSubWindow", L" ID: ",
                                     GetObjectId(), L" ", GetName(), L": refused ", child->GetName(), L" (ID: ",
                                     child->GetObjectId(), L"), which holds this window");
                return false;
            }
        if (child->parent && !child->parent->RemoveSubWindow(child))
            return false;
        {
            // Lists, name map, parent pointer and count change under one exclusive hold, so a
            // reader with a shared hold sees either the tree before the child or the tree with it.
            ReadWriteLock::ExclusiveScope hold(subWindowLock);
            subWindows.push_back(child);
            inputOrder.push_back(child);
            dockLayoutSettled = false;
            // A later child with the same name takes over the entry, so a lookup by name yields
            // the one added last.
            subWindowsByName[child->GetName()] = child;
            child->SetSharedPtr(child);
            child->parent = this;
            subWindowCount.store(uint32_t(subWindows.size()), std::memory_order_release);
        }
        child->SetGUISystem(system);
        // The child was appended whatever its level; the dirty flag makes the next SortSubWindows
        // move it to its place.
        current.options.orderFlag.dirty = true;
        child->Invalidate(true, true, true, true, false);
        if (system)
            system->SetRedraw(true);
        Changed.emit(*this);
        return true;
    }

    bool GUIWindow::RemoveSubWindow(std::shared_ptr<GUIWindow> child)
    {
        if (!child || child->parent != this)
            return false;
        // Declared outside the locked block, so the windows it takes over are destroyed on return,
        // after the lock is free and Changed has been sent.
        WindowList released;
        {
            ReadWriteLock::ExclusiveScope hold(subWindowLock);
            eraseFirst(subWindows, child);
            eraseFirst(inputOrder, child);
            dockLayoutSettled = false;
            // The entry may belong to a sibling of the same name that was added later, and it must
            // then stay.
            const auto named = subWindowsByName.find(child->GetName());
            if (named != subWindowsByName.end() && named->second == child)
                subWindowsByName.erase(named);
            child->parent = nullptr;
            subWindowCount.store(uint32_t(subWindows.size()), std::memory_order_release);
            // A walk of this window may still reach the child: parked, it lives until the walk's
            // end. The flag is raised before the count is read, and a walk ends by lowering the
            // count before it reads the flag, so that one of the two sides always releases.
            parked.push_back(child);
            hasParked.store(true);
            if (walks.load() == 0)
            {
                released.swap(parked);
                hasParked.store(false);
            }
        }
        // Slots change the tree in answer: the lock is free by now.
        if (system)
            system->SetRedraw(true);
        Changed.emit(*this);
        return true;
    }

    void GUIWindow::RemoveAllSubWindows(bool /*keepParts*/)
    {
        for (const std::shared_ptr<GUIWindow>& child : GetSubWindows())
            RemoveSubWindow(child);
    }

    // A negative input level means that the window has none of its own: input level -1 with level
    // 5 gives 5, input level 3 gives 3.
    float GUIWindow::inputKey() const
    {
        const GUIOptions& options = current.options;
        const float key = options.GetEbeneInput(0);
        return key < 0.0f ? options.GetEbene(0) : key;
    }

    // Takes the lock exclusively, so a caller must not hold it. Without a dirty flag the call
    // costs one test.
    void GUIWindow::SortSubWindows()
    {
        GUIOptions& options = current.options;
        if (!options.orderFlag.dirty)
            return;
        {
            ReadWriteLock::ExclusiveScope hold(subWindowLock);
            // A stable sort keeps windows of equal level in their present order, so what
            // BringToFront did among them survives.
            std::stable_sort(subWindows.begin(), subWindows.end(),
                             [](const std::shared_ptr<GUIWindow>& a, const std::shared_ptr<GUIWindow>& b) {
                                 return a->current.options.GetEbene(0) < b->current.options.GetEbene(0);
                             });
            // Starting from the sorted list lets level order settle ties between input keys.
            // Window A with level 1 and no input level, and B with level 2 and input level 0,
            // stand as A, B here but as B, A in inputOrder.
            inputOrder = subWindows;
            std::stable_sort(inputOrder.begin(), inputOrder.end(),
                             [](const std::shared_ptr<GUIWindow>& a, const std::shared_ptr<GUIWindow>& b) {
                                 return a->inputKey() < b->inputKey();
                             });
            dockLayoutSettled = false;
        }
        // Cleared before the layout, so a sort requested from within it returns at once.
        options.orderFlag.dirty = false;
        LayoutDockedSubWindows();
    }

    // Moves the child to the end of both lists, whatever its level, then climbs to the root. The
    // order flag is not raised here, so a move past a higher level lasts until the next sort.
    void GUIWindow::BringToFront(GUIWindow* child)
    {
        if (child)
        {
            ReadWriteLock::ExclusiveScope hold(subWindowLock);
            moveToEnd(subWindows, child);
            moveToEnd(inputOrder, child);
            dockLayoutSettled = false;
        }
        // A window that may not move passes null: its parent then reorders nothing at that step,
        // but the climb goes on and ancestors can still come forward.
        const bool canMove = current.options.GetCanBringToFront(0);
        if (parent)
            parent->BringToFront(canMove ? this : nullptr);
        else if (canMove && system)
            system->BringToFront(this);
    }

    // Looks among the direct children first, then depth first below each. The result is out
    // itself, null when nothing matches. The shared hold of each window on the way down stays in
    // place until its search returns.
    std::shared_ptr<GUIWindow>& GUIWindow::GetSubWindow(std::shared_ptr<GUIWindow>& out, const std::wstring& name) const
    {
        ReadWriteLock::SharedScope hold(subWindowLock);
        const auto named = subWindowsByName.find(name);
        if (named != subWindowsByName.end())
        {
            out = named->second;
            return out;
        }
        for (const std::shared_ptr<GUIWindow>& child : subWindows)
            if (child->GetSubWindow(out, name))
                return out;
        out.reset();
        return out;
    }

    // Appends to out without clearing it and returns how many were added by this call. A match
    // comes before the matches below it, and with recursive set the search also descends below
    // children that do not match.
    uint32_t GUIWindow::FindSubWindows(WindowList& out, const SearchWindowParams& search) const
    {
        ReadWriteLock::SharedScope hold(subWindowLock);
        uint32_t count = 0;
        for (const std::shared_ptr<GUIWindow>& child : subWindows)
        {
            if (child->MatchesSearchParams(search))
            {
                out.push_back(child);
                ++count;
            }
            if (search.recursive)
                count += child->FindSubWindows(out, search);
        }
        return count;
    }

    bool GUIWindow::MatchesSearchParams(const SearchWindowParams& search)
    {
        // A criterion that is off holds the value of all and so leaves the outcome as it is; the
        // first criterion whose value differs from all decides it. Only the criteria set are
        // asked, the name first: a search by name never walks the parents for input or visibility.
        const bool all = search.all;
        const auto decides = [&all](const TriState::Enumeration& criterion, const auto& value) {
            return criterion != TriState::T_NONE && test(criterion, value(), all) != all;
        };
        const std::wstring& name = GetName();
        // A positive mode asks for a match, a negative one for its absence, and zero skips the
        // test. With all set and nameMode -1, an equal name gives false, which differs from all,
        // so the search is decided and fails there.
        const bool decided =
            (search.nameMode != 0 && ((name == search.name) == (search.nameMode > 0)) != all) ||
            (search.namePartMode != 0 &&
             ((name.find(search.namePart) != std::wstring::npos) == (search.namePartMode > 0)) != all) ||
            decides(search.visible, [this] { return IsVisibleInTree(true); }) ||
            decides(search.enabled, [this] { return IsEnabled(); }) ||
            decides(search.takesInput,
                    [this] {
                        return !(current.options.GetInputFlags(0) & GUIInputFlags::IGNORE_THIS) &&
                               (!parent || parent->IsInputAllowedInTree(false));
                    }) ||
            decides(search.blending, [this] { return blending; }) ||
            decides(search.hasFocus, [this] { return drawState.hasFocus; }) || decides(search.hasSubWindows, [this] {
                ReadWriteLock::SharedScope hold(subWindowLock);
                return !subWindows.empty();
            });
        // With no criterion set the outcome is all itself: such a search matches when all is true
        // and fails when it is false, before invert turns it round.
        const bool result = decided ? !all : all;
        return search.invert ? !result : result;
    }

    // On return out holds the window that took or lost the focus, which is an ancestor if the
    // request was passed up, or null if the focus was refused. Giving up focus is not refused.
    std::shared_ptr<GUIWindow>& GUIWindow::SetFocus(std::shared_ptr<GUIWindow>& out, bool focus)
    {
        const GUIOptions& options = current.options;
        const int32_t flags = options.GetFocusFlags(0);
        if ((flags & GUIInputFlags::TO_PARENT) && parent)
            return parent->SetFocus(out, focus);
        const bool refresh = system && system->GetLazyUpdates() != GUILazyUpdateMode::ALLWAYS;
        const float in = options.GetBlendInTime(0);
        const float outTime = options.GetBlendOutTime(0);
        if (focus)
        {
            if ((flags & GUIInputFlags::IGNORE_THIS) || !IsEnabled())
            {
                out.reset();
                return out;
            }
            // The mark look goes on from the level it stands at.
            if (!drawState.isInput)
            {
                // markBlendTime counts on the blend-out scale while fading and on the blend-in
                // scale while rising, so it is converted. With 0.5 in and 0.2 out, a time of 0.1
                // is half the fade and becomes 0.25. A zero blend-out time has no scale, so the
                // focus state gives level 1 or 0. If the window has input, the time is already on
                // the rising scale.
                const float f = outTime > 0.0f ? drawState.markBlendTime / outTime : (drawState.hasFocus ? 1.0f : 0.0f);
                drawState.markBlendTime = in * f;
            }
            current.aniMark.drawCache.MarkDirty();
            drawState.hasFocus = true;
            drawState.focusTime = 0.0f;
            FocusGained.emit(*this);
            if (refresh)
                RefreshDrawCache();
        }
        else
        {
            // The way back: 0.25 of 0.5 is half, which gives 0.1 of a blend-out time of 0.2. While
            // input remains, the mark stays up and nothing is converted.
            if (!drawState.isInput)
                drawState.markBlendTime =
                    in > 0.0f ? drawState.markBlendTime / in * outTime : (drawState.hasFocus ? outTime : 0.0f);
            current.aniMark.drawCache.MarkDirty();
            drawState.hasFocus = false;
            drawState.unfocusedTime = 0.0f;
            if (refresh)
                RefreshDrawCache();
            FocusLost.emit(*this);
        }
        out = GetSharedPtr();
        return out;
    }

    // Mirrors SetFocus with the two states swapped: the mark time is rescaled here only while the
    // window has no focus, since focus alone keeps the mark up.
    std::shared_ptr<GUIWindow>& GUIWindow::SetInput(std::shared_ptr<GUIWindow>& out, bool input)
    {
        const GUIOptions& options = current.options;
        const int32_t flags = options.GetInputFlags(0);
        if ((flags & GUIInputFlags::TO_PARENT) && parent)
            return parent->SetInput(out, input);
        const bool refresh = system && system->GetLazyUpdates() != GUILazyUpdateMode::ALLWAYS;
        const float in = options.GetBlendInTime(0);
        const float outTime = options.GetBlendOutTime(0);
        if (input)
        {
            if ((flags & GUIInputFlags::IGNORE_THIS) || !IsEnabled())
            {
                out.reset();
                return out;
            }
            if (!drawState.hasFocus)
            {
                const float f = outTime > 0.0f ? drawState.markBlendTime / outTime : (drawState.isInput ? 1.0f : 0.0f);
                drawState.markBlendTime = in * f;
            }
            current.aniMark.drawCache.MarkDirty();
            drawState.isInput = true;
            drawState.inputTime = 0.0f;
            InputGained.emit(*this);
            if (refresh)
                RefreshDrawCache();
        }
        else
        {
            // With a zero blend-in time the mark was fully up, so the fade starts from the whole
            // blend-out time.
            if (!drawState.hasFocus)
                drawState.markBlendTime =
                    in > 0.0f ? drawState.markBlendTime / in * outTime : (drawState.isInput ? outTime : 0.0f);
            current.aniMark.drawCache.MarkDirty();
            drawState.isInput = false;
            drawState.nonInputTime = 0.0f;
            if (refresh)
                RefreshDrawCache();
            InputLost.emit(*this);
        }
        out = GetSharedPtr();
        return out;
    }

    // Adds this window, then its subtree, each with its path of child positions and the part left
    // visible by the clip. A disabled or hidden window, or one that passes input to its parent,
    // ends the descent with its subtree.
    void GUIWindow::CollectFocusCandidates(std::vector<FocusCandidate>& out, const std::vector<uint32_t>& path,
                                           const POLYGON<float>& clip)
    {
        const GUIOptions& options = current.options;
        const int32_t flags = options.GetInputFlags(0);
        if ((flags & GUIInputFlags::TO_PARENT) || !IsEnabled() || !options.GetVisible(0))
            return;
        const QUAD<float> quad = GetQuad();
        const POLYGON<float> own(quad);
        POLYGON<float> visiblePart;
        visiblePart.Intersect(clip, own);
        // Children are cut to this window's visible part only if it confines drawing to its client
        // area; otherwise they may reach beyond it and keep the outer clip.
        const POLYGON<float>& childClip = options.GetDrawInClientAreaOnly(0) ? visiblePart : clip;
        if (!(flags & GUIInputFlags::IGNORE_THIS))
        {
            const float area = quad.GetArea();
            // The visible share of the area: 50 of 200 gives 0.25. An empty quad gives 0 instead
            // of a division by zero.
            const float share = area > 0.0f ? std::clamp(visiblePart.GetArea() / area, 0.0f, 1.0f) : 0.0f;
            out.push_back(FocusCandidate{GetSharedPtr(), path, visiblePart, share});
        }
        if (flags & GUIInputFlags::IGNORE_SUBS)
            return;
        // Must come before the shared hold, because sorting takes the same lock exclusively.
        SortSubWindows();
        ReadWriteLock::SharedScope hold(subWindowLock);
        uint32_t i = 0;
        // Runs from the end of inputOrder, where BringToFront puts a window, so position 0 in a
        // path is the frontmost child and smaller numbers lie further in front.
        for (auto child = inputOrder.rbegin(); child != inputOrder.rend(); ++child, ++i)
        {
            std::vector<uint32_t> childPath = path;
            childPath.push_back(i);
            (*child)->CollectFocusCandidates(out, childPath, childClip);
        }
    }

    // False while ACTION1 is held on a window that can be moved or sized, unless the sizer region
    // is 9.
    bool GUIWindow::IsNotDragged() const
    {
        const GUIOptions& options = current.options;
        return !(drawState.pressed[CursorAction::ACTION1] && drawState.sizerRegion != 9 &&
                 (options.GetMouseMove(0) || options.GetMouseSize(0)));
    }
}
