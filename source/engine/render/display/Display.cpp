/*
 * Keeps the display mode: it takes one window and one renderer plug-in, picks a mode from the
 * renderer's list, applies it and tells listeners by signals. Both plug-ins must be installed
 * before Init, which reads the desktop size, fetches and sorts the modes, chooses one and then
 * starts window and renderer. Later changes, whether from callers, a resized window or a refused
 * confirmation, go through SetMode, which works under the engine's render lock. Update drives the
 * confirmation countdown and both plug-ins. The changingMode flag keeps size reports caused by a
 * change from starting another.
 */
#include "engine/render/display/Display.h"

#include "engine/engine/core/Error.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/render/IRenderer.h"
#include "platform/win32/system/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace Engine
{
    namespace
    {
        // The window and the renderer need a moment to settle after a change before the window's
        // client size is true.
        constexpr DWORD kSettleMilliseconds = 100;
        // How often a window that can tell is asked whether it has settled.
        constexpr DWORD kSettlePollMilliseconds = 2;
        const cml::vector2i kFallbackDesktop(1024, 768);

        const UnitLog& displayLog()
        {
            // Never deleted, so the log stays usable while other static objects are destroyed at
            // exit.
            static const UnitLog* const log = new UnitLog(L"DISPLAY", L"Logs\\Display.log");
            return *log;
        }

        // Install and uninstall of one plug-in slot; what differs is the wording.
        template <typename T>
        bool install(std::shared_ptr<T>& slot, std::shared_ptr<T> plugin, const wchar_t* method)
        {
            // An occupied slot is refused, not replaced: the old plug-in has to be uninstalled
            // first.
            if (slot || !plugin)
                return false;
            slot = std::move(plugin);
            displayLog().Write(LogLevel::INFO, LogThreshold::L1, method, L" ", slot->GetName(), L" installed!");
            return true;
        }

        template <typename T>
        bool uninstall(std::shared_ptr<T>& slot, const std::shared_ptr<T>& plugin, const wchar_t* method,
                       const wchar_t* consequence)
        {
            if (!slot || slot != plugin)
                return false;
            slot.reset();
            // plugin still holds the object after the slot is emptied, which keeps GetName() valid
            // here.
            displayLog().Write(LogLevel::WARN, LogThreshold::L0, method, L" ", plugin->GetName(), L" uninstalled! -> ",
                               consequence);
            return true;
        }

        // Sets a flag for one scope, however the scope is left.
        class FlagScope
        {
        public:
            explicit FlagScope(bool& flag) : flag(flag) { flag = true; }
            // Sets false, not the former value, so an inner scope on the same flag ends the outer
            // one's effect early.
            ~FlagScope() { flag = false; }
            FlagScope(const FlagScope&) = delete;
            FlagScope& operator=(const FlagScope&) = delete;

        private:
            bool& flag;
        };

        bool isUsableSize(const cml::vector2i& size)
        {
            return size[0] > 0 && size[1] > 0;
        }

        bool contains(const std::vector<cml::vector2i>& list, const cml::vector2i& resolution)
        {
            return std::find(list.begin(), list.end(), resolution) != list.end();
        }

        // How far a listed mode is from the wanted one; lower is nearer.
        int64_t score(const DisplayMode& listed, const DisplayMode& wanted)
        {
            // Truncation makes differences below 1 Hz free, so 59.94 matches 60. A whole hertz
            // weighs as much as 10 pixels, one step of the format value as much as 20: 1280x720 at
            // 75 Hz against a wanted 1366x768 at 60 Hz in the same format scores 86 + 48 + 150 =
            // 284.
            const int64_t refresh = static_cast<int64_t>(std::trunc(listed.refreshRate - wanted.refreshRate));
            return std::llabs(int64_t(listed.width) - wanted.width) +
                   std::llabs(int64_t(listed.height) - wanted.height) + 10 * std::llabs(refresh) +
                   20 * std::llabs(int64_t(listed.format) - wanted.format);
        }

        // -1, 0 or 1 by one sort key; formats run from the highest value down.
        int compareBy(int32_t key, const DisplayMode& a, const DisplayMode& b)
        {
            // A negative result puts a first. An unknown key compares as equal, which leaves the
            // decision to the next key.
            switch (key)
            {
            case DisplayModeField::FORMAT:
                return a.format == b.format ? 0 : (a.format > b.format ? -1 : 1);
            case DisplayModeField::RESOLUTION:
                if (a.width != b.width)
                    return a.width < b.width ? -1 : 1;
                return a.height == b.height ? 0 : (a.height < b.height ? -1 : 1);
            case DisplayModeField::REFRESH_RATE:
                return a.refreshRate == b.refreshRate ? 0 : (a.refreshRate < b.refreshRate ? -1 : 1);
            default:
                return 0;
            }
        }

        std::wstring modeList(const std::vector<DisplayMode>& modes)
        {
            std::wostringstream text;
            text << L"\nAVAILABLE MODES FOUND: " << modes.size() << L"\n";
            for (const DisplayMode& mode : modes)
                text << L"\t" << mode.width << L"x" << mode.height << L" Format: "
                     << DisplayFormat::ToString(mode.format) << L"\n";
            return text.str();
        }
    }

    // Takes the engine's render lock exclusively while worker steps run. On the thread of the
    // render step, which holds the lock shared, the shared hold is given up first and taken
    // again afterwards: a reader/writer lock can not be raised in place.
    class Display::RenderLockScope
    {
    public:
        RenderLockScope(MyEngine* engine, bool fromRenderStep) : engine(engine), fromRenderStep(fromRenderStep)
        {
            if (!engine)
                return;
            // Another thread may take the lock between giving up the shared hold and getting the
            // exclusive one, so nothing read before can be assumed unchanged afterwards.
            if (fromRenderStep)
                engine->UnlockRender(false);
            engine->LockRender(true);
        }

        ~RenderLockScope()
        {
            if (!engine)
                return;
            engine->UnlockRender(true);
            if (fromRenderStep)
                engine->LockRender(false);
        }

        RenderLockScope(const RenderLockScope&) = delete;
        RenderLockScope& operator=(const RenderLockScope&) = delete;

    private:
        MyEngine* const engine;
        const bool fromRenderStep;
    };

    Display::Display() : engine(MyEngine::GetInstance())
    {
        registerConsoleCommands();
    }

    Display::~Display() = default;

    bool Display::InstallWindow(std::shared_ptr<IWindow> newWindow)
    {
        return install(window, std::move(newWindow), L"Engine::Display::InstallWindow");
    }

    bool Display::UninstallWindow(std::shared_ptr<IWindow> installed)
    {
        // The size signal is cut before the slot is emptied, because the window may live on in
        // other hands and would still call into this object.
        if (installed && installed == window)
            installed->sizeSignal.disconnect(this);
        return uninstall(window, installed, L"Engine::Display::UninstallWindow", L"No Window assigned");
    }

    bool Display::InstallRenderer(std::shared_ptr<IRenderer> newRenderer)
    {
        return install(renderer, std::move(newRenderer), L"Engine::Display::InstallRenderer");
    }

    bool Display::UninstallRenderer(std::shared_ptr<IRenderer> installed)
    {
        return uninstall(renderer, installed, L"Engine::Display::UninstallRenderer", L"No Renderer assigned");
    }

    IWindow* Display::GetWindow() const
    {
        if (!window)
            throw error(L"No Window assigned");
        return window.get();
    }

    IRenderer* Display::GetRenderer() const
    {
        if (!renderer)
            throw error(L"No Renderer assigned");
        return renderer.get();
    }

    void Display::readDesktopSizes()
    {
        cml::vector2i net;
        cml::vector2i gross;
        // A plug-in that answers with an empty screen knows no more than one that does not answer.
        const auto answered = [&] { return isUsableSize(net) && isUsableSize(gross); };
        // The window is asked first, the renderer only if that answer is missing or unusable, and
        // the fixed size is the last resort. Both pointers must be set, which Init checks
        // beforehand.
        if (!(window->GetDesktopResolution(net, gross) && answered()) &&
            !(renderer->GetDesktopResolution(net, gross) && answered()))
        {
            net = kFallbackDesktop;
            gross = kFallbackDesktop;
        }
        netDesktop = net;
        grossDesktop = gross;
    }

    void Display::readPhysicalSize()
    {
        if (!window)
            return;
        const cml::vector2i client = window->GetClientSize();
        params.currentMode.SetPhysicalSize(client[0], client[1]);
    }

    void Display::waitForSettledWindow()
    {
        // Every start passes here: a window that can say it has settled ends the wait early.
        const DWORD start = GetTickCount();
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        while (!window->IsSettled() && GetTickCount() - start < kSettleMilliseconds)
            Sleep(kSettlePollMilliseconds);
    }

    bool Display::onlyKnownFor(const DisplayModeFullscreen& mode) const
    {
        // Fullscreen needs a listed mode; a window may have a free size unless the parameter
        // forbids it.
        return mode.fullscreen || params.onlyKnownResolutions;
    }

    bool Display::Init()
    {
        if (!window)
            throw error(L"No Window Plugin attached!");
        if (!renderer)
            throw error(L"No Render Plugin attached!");

        // Must come before ChooseMode, which can fit the window to netDesktop.
        readDesktopSizes();
        // While this is set, onWindowSizeChanged drops size reports, so starting the window does
        // not set off SetMode.
        const FlagScope changing(params.changingMode);

        if (displayLog().IsWanted(LogLevel::DBG, LogThreshold::L0))
            displayLog().Write(LogLevel::DBG, LogThreshold::L0, L"Engine::Display::Init", L"\nBASEINITPARAMS: ",
                               L"\nNETTO_RESOLUTION ", netDesktop[0], L"x", netDesktop[1], L"\nBRUTTO_RESOLUTION ",
                               grossDesktop[0], L"x", grossDesktop[1], L"\nCAN_USE_RES_GREATER_THAN_DESKTOP: ",
                               int(params.greaterThanDesktop), L"\nUSE_RESOLUTION_TO_USE: ",
                               int(params.useResolutionsToUse), L"\nUSE_RESOLUTION_TO_AVOID: ",
                               int(params.useResolutionsToAvoid));

        displayModes = renderer->GetDisplayModes(params.formatOrder, params.breakAfter);
        if (displayLog().IsWanted(LogLevel::DBG, LogThreshold::L0))
            displayLog().Write(LogLevel::DBG, LogThreshold::L0, L"Engine::Display::Init", modeList(displayModes));
        // The order matters to ChooseMode: on equal scores the earlier mode wins, and the first
        // one is taken when nothing matches.
        SortDisplayModes(displayModes);

        params.currentMode = ChooseMode(params.currentMode, onlyKnownFor(params.currentMode));
        if (displayLog().IsWanted(LogLevel::DBG, LogThreshold::L0))
            displayLog().Write(LogLevel::DBG, LogThreshold::L0, L"Engine::Display::Init", L"\nCHOSEN MODE:\n",
                               params.currentMode.ToString());

        if (window->Init())
        {
            readPhysicalSize();
            bool cancelled = false;
            // A listener can set cancelled to stop before the renderer is started; initialised is
            // then left as it was.
            startSignal.emit(cancelled);
            if (cancelled)
            {
                displayLog().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::Display::Init", L" Canceled!");
                return false;
            }
        }

        bool result = renderer->IsInitialised();
        if (!result)
        {
            result = renderer->initImpl();
            if (result)
                renderer->initialisedSignal.emit();
        }

        // Disconnecting first leaves a single connection when Init runs more than once.
        window->sizeSignal.disconnect(this);
        window->sizeSignal.connect(this, &Display::onWindowSizeChanged, 0x7FFFFFFF);

        waitForSettledWindow();
        readPhysicalSize();

        initialised = result;
        if (result)
            displayLog().Write(LogLevel::DBG, LogThreshold::L0, L"Engine::Display::Init", L" Succeded!");
        else
            displayLog().Write(LogLevel::ERR, LogThreshold::L0, L"Engine::Display::Init", L" Failed!");
        return result;
    }

    // Makes the change under the exclusive render lock. On the thread that is inside Update, as
    // when the countdown runs out, the shared hold is traded for the exclusive one; other threads
    // just wait for it. modeChangedSignal goes out before confirmRequestSignal, so listeners know
    // the new mode before the question is raised.
    void Display::SetMode(const DisplayModeFullscreen& requested, bool withConfirmation, bool onlyKnown)
    {
        // Callers pass the current or the previous mode itself, which change below.
        const DisplayModeFullscreen wanted = requested;
        displayLog().Write(LogLevel::DBG, LogThreshold::L0, L"Engine::Display::SetMode",
                           L" Begin Changing DisplayMode!");
        {
            // The followers of the new mode change what the render step reads: they run under the
            // lock too.
            const RenderLockScope renderLock(engine, updatingThread.load() == std::this_thread::get_id());
            const bool startedConfirmation = applyMode(wanted, withConfirmation, onlyKnown);
            modeChangedSignal.emit(params.currentMode);
            if (startedConfirmation)
                confirmRequestSignal.emit();
        }
        displayLog().Write(LogLevel::DBG, LogThreshold::L0, L"Engine::Display::SetMode", L" DisplayMode Changed!");
    }

    bool Display::applyMode(const DisplayModeFullscreen& wanted, bool withConfirmation, bool onlyKnown)
    {
        // previousMode is what a refused confirmation returns to. lastWindowedMode is stored only
        // on the step from windowed to fullscreen, so moving between fullscreen modes keeps it.
        params.previousMode = params.currentMode;
        if (!params.currentMode.fullscreen && wanted.fullscreen)
            params.lastWindowedMode = params.currentMode;

        const FlagScope changing(params.changingMode);
        params.currentMode = wanted;
        params.currentMode = ChooseMode(wanted, onlyKnown);
        if (renderer)
            renderer->SetMode(params.currentMode, window.get());

        Sleep(kSettleMilliseconds);
        readPhysicalSize();
        displayLog().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::Display::SetMode", L" Changed To\n",
                           params.currentMode.ToString());

        // The new mode is already active here; the return value only tells SetMode whether to ask
        // for confirmation. A confirmation time of 0 or less turns the question off.
        if (!withConfirmation || !params.confirmModeChange || params.confirmationTime <= 0.0f)
            return false;
        confirmationPending = true;
        countdown = params.confirmationTime;
        return true;
    }

    void Display::EndModeConfirmation(bool keep)
    {
        confirmationPending = false;
        if (!keep)
        {
            const DisplayModeFullscreen previous = params.previousMode;
            // No confirmation is asked for the way back, or it would start a new countdown.
            // Afterwards previousMode holds the refused mode.
            SetMode(previous, false, onlyKnownFor(previous));
        }
        confirmationSignal.emit(keep);
    }

    void Display::Update(const float& elapsedSeconds)
    {
        // Marks this thread as the updating one, so that a SetMode called from below knows the
        // render lock is already held shared. The former value is put back at the end, which lets
        // calls nest.
        const std::thread::id outer = updatingThread.exchange(std::this_thread::get_id());
        if (confirmationPending)
        {
            // With 10 s to confirm and steps of 0.5 s, the twentieth update reaches 0 and restores
            // the previous mode; the nineteen before it report the time left.
            countdown -= elapsedSeconds;
            if (countdown <= 0.0f)
                EndModeConfirmation(false);
            else
                countdownSignal.emit(countdown);
        }
        if (initialised)
        {
            window->Update(elapsedSeconds);
            renderer->Update(elapsedSeconds);
        }
        updatingThread.store(outer);
    }

    // mode is filled in even when the result is false; index is written only when the current mode
    // is in the list, and counts in that list's order.
    bool Display::GetMode(DisplayMode& mode, int& index) const
    {
        mode = static_cast<const DisplayMode&>(params.currentMode);
        const auto found = std::find(displayModes.begin(), displayModes.end(), mode);
        if (found == displayModes.end())
            return false;
        index = static_cast<int>(found - displayModes.begin());
        return true;
    }

    RECTANGLE<uint32_t> Display::GetRenderRectangle() const
    {
        return RECTANGLE<uint32_t>(0, 0, static_cast<uint32_t>(params.currentMode.width),
                                   static_cast<uint32_t>(params.currentMode.height));
    }

    // The desktop's own size passes before any list is looked at. Others must pass each rule in
    // turn: with a 1920x1080 desktop, 2560x1440 needs greaterThanDesktop but 2560x1024 does not,
    // as both sides have to reach the desktop's.
    bool Display::CanUseResolution(const cml::vector2i& resolution) const
    {
        if (resolution == grossDesktop)
        {
            displayLog().Write(LogLevel::DBG, LogThreshold::L0, L"Engine::Display::CanUseResolution", L" ",
                               resolution[0], L"x", resolution[1], L" Desktop Resolution!");
            return true;
        }
        bool result = true;
        const bool atLeastDesktop = resolution[0] >= grossDesktop[0] && resolution[1] >= grossDesktop[1];
        if (atLeastDesktop)
            result = params.greaterThanDesktop;
        // With this rule on and an empty list, no size but the desktop's passes; an empty avoid
        // list rules nothing out.
        if (result && params.useResolutionsToUse)
            result = contains(params.resolutionsToUse, resolution);
        if (result && params.useResolutionsToAvoid && !params.resolutionsToAvoid.empty())
            result = !contains(params.resolutionsToAvoid, resolution);
        displayLog().Write(LogLevel::DBG, LogThreshold::L0, L"Engine::Display::CanUseResolution", L" ", resolution[0],
                           L"x", resolution[1], L" ", int(result));
        return result;
    }

    void Display::SortDisplayModes(std::vector<DisplayMode>& modes) const
    {
        const std::vector<int32_t>& keys = params.modeSortKeys;
        // The first key that tells two modes apart decides. Ties keep the order they came in, so
        // without keys the list is unchanged.
        std::stable_sort(modes.begin(), modes.end(), [&keys](const DisplayMode& a, const DisplayMode& b) {
            for (const int32_t key : keys)
            {
                const int order = compareBy(key, a, b);
                if (order != 0)
                    return order < 0;
            }
            return false;
        });
    }

    // Fullscreen requests pass through untouched. For windows the minimum is applied after the
    // maximum and wins if the two conflict. The desktop fit comes last and can go below the
    // minimum: 1920x1080 with a maximum of 1600x1200 becomes 1600x1080, then 1280x984 on a desktop
    // of that net size.
    DisplayModeFullscreen Display::clampWindow(const DisplayModeFullscreen& requested) const
    {
        DisplayModeFullscreen mode = requested;
        if (mode.fullscreen)
            return mode;
        const int32_t width =
            std::max(params.minWindowSize[0], std::min(requested.windowWidth, params.maxWindowSize[0]));
        const int32_t height =
            std::max(params.minWindowSize[1], std::min(requested.windowHeight, params.maxWindowSize[1]));
        mode.SetWindowSize(width, height);
        if (params.fitWindowToDesktop)
            mode.SetWindowSize(std::min(mode.windowWidth, netDesktop[0]), std::min(mode.windowHeight, netDesktop[1]));
        mode.SetPhysicalSize(mode.windowWidth, mode.windowHeight);
        return mode;
    }

    // Tries three ways in turn: a window of free size keeps it and only needs a listed format;
    // then the nearest listed mode within the limits and not larger than wanted; then a listed
    // mode of exactly the wanted size, even outside the limits. If none fits, the first listed
    // mode is taken.
    DisplayModeFullscreen Display::ChooseMode(const DisplayModeFullscreen& requested, bool onlyKnown) const
    {
        const DisplayModeFullscreen wanted = clampWindow(requested);
        if (displayModes.empty())
            throw error(L"No DisplayMode available!");

        if (!onlyKnown && !wanted.fullscreen && wanted.width > 0 && wanted.height > 0 &&
            wanted.format != DisplayFormat::UNKNOWN)
        {
            // DEFAULT accepts the first listed mode, so the sort order decides the format. If no
            // mode has the wanted format, the search by score below takes over.
            const auto sameFormat =
                std::find_if(displayModes.begin(), displayModes.end(), [&wanted](const DisplayMode& m) {
                    return wanted.format == DisplayFormat::DEFAULT || m.format == wanted.format;
                });
            if (sameFormat != displayModes.end())
            {
                DisplayModeFullscreen result = wanted;
                result.format = sameFormat->format;
                return result;
            }
        }

        const DisplayMode* best = &displayModes.front();
        int64_t bestScore = 0x7FFFFFFF;
        // Both rounds share best and bestScore; the strict comparison keeps the earlier mode when
        // scores are equal.
        const auto pick = [&](const auto& accepts) {
            bool found = false;
            for (const DisplayMode& listed : displayModes)
            {
                if (!accepts(listed))
                    continue;
                found = true;
                const int64_t listedScore = score(listed, wanted);
                if (listedScore < bestScore)
                {
                    best = &listed;
                    bestScore = listedScore;
                }
            }
            return found;
        };
        // For a wanted 1600x900, 1920x1080 is left out as too large, 1280x720 scores 500 and
        // 1440x900 scores 160, so 1440x900 is chosen if rate and format are equal.
        const bool foundSmaller = pick([&](const DisplayMode& m) {
            return params.minResolution[0] <= m.width && m.width <= params.maxResolution[0] &&
                   params.minResolution[1] <= m.height && m.height <= params.maxResolution[1] &&
                   m.width <= wanted.width && m.height <= wanted.height;
        });
        if (!foundSmaller)
            pick([&](const DisplayMode& m) { return m.width == wanted.width && m.height == wanted.height; });

        DisplayModeFullscreen result = wanted;
        // Overwrites just the DisplayMode part; what DisplayModeFullscreen adds stays as wanted.
        static_cast<DisplayMode&>(result) = *best;
        // With a dependency between the two, the window takes the size of the mode found, not the
        // one asked for.
        if (wanted.dependency != RendererWindowDependency::NONE)
        {
            result.windowWidth = best->width;
            result.windowHeight = best->height;
        }
        result.ApplyFactors();
        return result;
    }

    void Display::SetOrientation(const DisplayOrientation::Enumeration& newOrientation)
    {
        orientation = newOrientation;
        orientationSignal.emit(orientation);
    }

    int32_t Display::onWindowSizeChanged(const cml::vector2i& clientSize)
    {
        // Reports that arrive during a change can come from the change itself, and answering them
        // would start another. A minimised window has an empty client area and keeps its mode.
        if (params.changingMode || !isUsableSize(clientSize))
            return 0;
        DisplayModeFullscreen mode = params.currentMode;
        mode.SetWindowSize(clientSize[0], clientSize[1]);
        SetMode(mode, false, onlyKnownFor(mode));
        return 0;
    }
}
