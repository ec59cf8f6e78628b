/*
 * Keeps the list of top-level windows for one interface and ties that interface to the engine's
 * display, cursor and shared texture. Changes to the list take windowListLock exclusively, while
 * readers get a copy made under the shared lock. The last entry is the front one, so adding a
 * window appends it and BringToFront moves it to the end. Both then mark the order dirty, and
 * SortTopLevelWindows puts the layers right again. The destructor undoes the ties, so that
 * windows, tooltips and signals that live longer do not call into a dead system.
 */
#include "engine/gui/system/GUISystem.h"

#include "engine/gui/controls/GUIToolTip.h"
#include "engine/anim/ffd/FFD.h"
#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/engine/core/Error.h"
#include "engine/input/Cursor.h"
#include "engine/render/display/Display.h"
#include "engine/render/texture/SharedTexture.h"

#include <algorithm>

namespace Engine
{
    GUISystem::GUISystem()
    {
        try
        {
            MyEngine::GetInstance()->GetDisplay()->modeChangedSignal.connect(this, &GUISystem::onDisplayModeChanged,
                                                                             0x7FFFFFFF);
        }
        catch (const error&)
        {
            // Without a display no mode changes.
        }
    }

    // A system the engine's cursor still calls must leave it before it goes: the engine drops its
    // GUI systems before its cursor.
    GUISystem::~GUISystem()
    {
        const MyEngine* const engine = MyEngine::GetInstance();
        if (engine->HasCursor())
            engine->GetCursor()->RemoveReceiver(*this);
        // The texture is shared beyond this system, so its signal must drop the slot before the
        // system goes.
        if (const std::shared_ptr<SharedTexture>& shared = FFD::GetSharedMatrixTexture())
            shared->rebuiltSignal.disconnect(this);
        // A window that outlives the interface must not call into it.
        for (const std::shared_ptr<GUIWindow>& window : topLevelWindows)
            window->DetachGUISystem(this);
        // Prefabs are kept apart from the top-level list, in a temporary and a persistent map, so
        // both need their own pass.
        for (const auto& map : prefabs.maps)
            for (const auto& [name, window] : map)
                window->DetachGUISystem(this);
        // Tooltips held elsewhere leave the set and forget the system.
        for (GUIToolTip* tip : std::vector<GUIToolTip*>(toolTips))
            tip->DetachGUISystem(nullptr);
        releaseOwnManagers();
    }

    void GUISystem::RegisterToolTip(GUIToolTip* tip)
    {
        // Null and a tip already listed are ignored, so a tooltip hears each event once however
        // often it registers.
        if (tip && std::find(toolTips.begin(), toolTips.end(), tip) == toolTips.end())
            toolTips.push_back(tip);
    }

    void GUISystem::UnregisterToolTip(GUIToolTip* tip)
    {
        std::erase(toolTips, tip);
    }

    void GUISystem::SortTopLevelWindows()
    {
        {
            ReadWriteLock::ExclusiveScope hold(windowListLock);
            // Lower layers come first. Equal layers keep their order, so BringToFront counts
            // within a layer: A, B, C on layers 1, 0, 1 become B, A, C, and after bringing A
            // forward B, C, A.
            std::stable_sort(topLevelWindows.begin(), topLevelWindows.end(),
                             [](const std::shared_ptr<GUIWindow>& a, const std::shared_ptr<GUIWindow>& b) {
                                 return a->GetCurrentState().options.GetEbene(0) <
                                        b->GetCurrentState().options.GetEbene(0);
                             });
        }
        topLevelOrderDirty = false;
    }

    QUAD<float> GUISystem::GetRenderQuad()
    {
        RECTANGLE<uint32_t> render;
        try
        {
            render = MyEngine::GetInstance()->GetDisplay()->GetRenderRectangle();
        }
        catch (const error&)
        {
            // Without a display there is no render area to place windows in.
        }
        return QUAD<float>(
            RECTANGLE<float>(float(render.left), float(render.top), float(render.right), float(render.bottom)));
    }

    QUAD<float> GUISystem::GetScreenQuad() const
    {
        // With a render area from 0 to 1920 and a screen area ending at 0.5, the right edge lies
        // at pixel 960.
        return GetRenderQuad().GetSubQuad(screenArea);
    }

    std::vector<std::shared_ptr<GUIWindow>> GUISystem::GetTopLevelWindows() const
    {
        // The copy is complete before the lock is released, so callers walk it without the lock
        // while it keeps the windows alive.
        ReadWriteLock::SharedScope hold(windowListLock);
        return topLevelWindows;
    }

    bool GUISystem::AddTopLevelWindow(const std::shared_ptr<GUIWindow>& window)
    {
        // A window with a parent is refused, since it is reached through that parent and would
        // otherwise be walked twice.
        if (!window || window->GetParent())
            return false;
        {
            ReadWriteLock::ExclusiveScope hold(windowListLock);
            if (std::find(topLevelWindows.begin(), topLevelWindows.end(), window) != topLevelWindows.end())
                return false;
            topLevelWindows.push_back(window);
        }
        // The list lock is already released here, so the window's own code does not run under it.
        window->SetSharedPtr(window);
        window->SetGUISystem(this);
        // The new window stands last, but its layer may belong further back.
        topLevelOrderDirty = true;
        SetRedraw(true);
        window->Invalidate(true, true, true, true, false);
        return true;
    }

    bool GUISystem::RemoveTopLevelWindow(const std::shared_ptr<GUIWindow>& window)
    {
        {
            ReadWriteLock::ExclusiveScope hold(windowListLock);
            const auto found = std::find(topLevelWindows.begin(), topLevelWindows.end(), window);
            if (found == topLevelWindows.end())
                return false;
            topLevelWindows.erase(found);
        }
        // The focus, hot and input windows must not keep a removed tree alive, nor be sent
        // events for it.
        const auto inRemovedTree = [&window](const std::shared_ptr<GUIWindow>& slot) {
            // Climbs from the slot's window to its root, so a button deep inside the removed
            // window counts too. An empty slot gives false.
            for (const GUIWindow* w = slot.get(); w; w = w->GetParent())
                if (w == window.get())
                    return true;
            return false;
        };
        if (inRemovedTree(GetFocusWindow()))
            SetFocusWindow(nullptr);
        if (inRemovedTree(GetHotWindow()))
            SetHotWindow(nullptr);
        if (inRemovedTree(GetInputWindow()))
            SetInputWindow(nullptr);
        SetRedraw(true);
        // Whatever lay beneath the removed window may now be under the cursor.
        cursorRecheck = true;
        return true;
    }

    void GUISystem::BringToFront(GUIWindow* window)
    {
        {
            ReadWriteLock::ExclusiveScope hold(windowListLock);
            const auto found =
                std::find_if(topLevelWindows.begin(), topLevelWindows.end(),
                             [window](const std::shared_ptr<GUIWindow>& entry) { return entry.get() == window; });
            // Rotating keeps the others in order: bringing B forward in A, B, C, D gives A, C, D,
            // B.
            if (found != topLevelWindows.end())
                std::rotate(found, found + 1, topLevelWindows.end());
        }
        topLevelOrderDirty = true;
    }

    std::wstring& GUISystem::GetCachingStatus(std::wstring& out) const
    {
        // The wait left is the last change plus cachingAfter minus now: a change at 5000 with a
        // wait of 1000 shows 600 at tick 5400. Signed 64-bit sums let an overdue wait show as
        // negative instead of wrapping round.
        if (properties.cachingMode == GUICachingMode::OFF)
            out = L"GUI Caching off!";
        else if (cachedDrawCalls || cachedTexture)
            out = L"GUI cached!";
        else
            out = L"GUI Caching in " +
                  std::to_wstring(int64_t(lastChangeTick) + int64_t(properties.cachingAfter) - int64_t(GetTickNow()));
        return out;
    }
}
