/*
 * Frees the device data of textures that have gone unused for long enough and rebuilds it on
 * demand. A check round starts with BeginAutoSuspendCheck, which resets one record shared by the
 * process; then the renderer's signal runs CheckAutoSuspend on the connected textures, and each
 * one suspends or lowers the record's shortest remaining time. AutoSuspendCheckDue later reads
 * that record to tell whether another round could find anything. Events that could bring an idle
 * moment forward bump a shared counter, which makes a round due at once. The derived class does
 * the device work in suspendImpl and resumeImpl, under the texture's own lock.
 */
#include "engine/render/texture/BaseTexture.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/IRenderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <sstream>

namespace Engine
{
    namespace
    {
        constexpr uint32_t kPriority = 0x7FFFFFFF;

        // What the last check over every texture found, as milliseconds after its clock reading
        // until the first texture goes idle: of those off the picture, and of those on it (idle
        // once it is replaced); and what it saw of the settings.
        struct AutoSuspendCheckState
        {
            // False until the first BeginAutoSuspendCheck, and until then a check counts as due.
            bool done = false;
            uint32_t clock = 0;
            int64_t picture = -1;
            uint64_t changes = 0;
            bool defaultAuto = false;
            uint32_t defaultTime = 0;
            uint32_t activeSlots = 0;
            // Atomic because each texture holds only its own lock while it lowers these shared
            // minimums.
            std::atomic<uint32_t> offPicture{0};
            std::atomic<uint32_t> onPicture{0};
        };

        AutoSuspendCheckState& lastAutoSuspendCheck()
        {
            static AutoSuspendCheckState state;
            return state;
        }

        // Bumped by whatever may make a texture go idle sooner than the last check found.
        std::atomic<uint64_t>& suspendChanges()
        {
            static std::atomic<uint64_t> changes{0};
            return changes;
        }

        void noteSuspendChange()
        {
            // The count is only compared for equality with the one the last check noted, so its
            // size has no meaning.
            suspendChanges().fetch_add(1, std::memory_order_relaxed);
        }

        std::wstring hex(uint32_t value)
        {
            std::wostringstream text;
            text << std::hex << value;
            return text.str();
        }
    }

    const UnitLog& BaseTexture::Log()
    {
        // Allocated and not deleted, so textures destroyed during static destruction can still
        // write to it.
        static const UnitLog* const log = new UnitLog(L"TEXTURE", L"Logs\\BaseTexture.log");
        return *log;
    }

    BaseTexture::BaseTexture(IRenderer* renderer)
        : renderer(renderer), suspended(TextureSettings::SUSPEND_ON_TEX_CREATE.load()), lastUse(Clock)
    {
        // The lock must exist before connectToRenderer, because a connected signal can lead
        // straight into code that enters it.
        InitializeCriticalSection(&lock);
        Log().Write(LogLevel::INFO, LogThreshold::L3, L"Engine::BaseTexture::BaseTexture", L" ", GetName());
        connectToRenderer();
        noteSuspendChange();
    }

    // The copy gets its own lock and its own signal connections; created and fileName start from
    // their defaults. It inherits lastUse, so a copy of a long unused texture is just as close to
    // going idle.
    BaseTexture::BaseTexture(const BaseTexture& other)
        : NamedObject(other), SigSlot::has_slots<SigSlot::multi_threaded_local>(), renderer(other.renderer),
          suspended(other.suspended), canSuspend(other.canSuspend), autoSuspend(other.autoSuspend),
          lastUse(other.lastUse), useDefaultSuspendTime(other.useDefaultSuspendTime),
          autoSuspendTime(other.autoSuspendTime), autoSuspendSlots(other.autoSuspendSlots)
    {
        InitializeCriticalSection(&lock);
        Log().Write(LogLevel::INFO, LogThreshold::L3, L"Engine::BaseTexture::BaseTexture", L" ", GetName());
        connectToRenderer();
        noteSuspendChange();
    }

    BaseTexture::~BaseTexture()
    {
        Log().Write(LogLevel::INFO, LogThreshold::L3, L"Engine::BaseTexture::~BaseTexture", L" ", GetObjectId(), L" ",
                    GetName());
        // The slots' own destructor leaves the renderer's signals, which may be gone already.
        DeleteCriticalSection(&lock);
    }

    void BaseTexture::connectToRenderer()
    {
        if (!renderer)
            return;
        // The default setting is read here for the connection and again in each check, so
        // switching it off later also stops textures that are already connected.
        if (IsAutoSuspend())
            renderer->autoSuspendCheckSignal.connect(this, &BaseTexture::CheckAutoSuspend, kPriority);
        renderer->suspendSignal.connect(this, &BaseTexture::onSuspendSignal, kPriority);
    }

    int32_t BaseTexture::onSuspendSignal()
    {
        Suspend();
        return 0;
    }

    void BaseTexture::Save(XML::Node& node) const
    {
        NamedObject::Save(node);
        // Nothing is written for 0, so a reloaded texture goes on following the default instead of
        // being pinned to its current value.
        if (autoSuspend != 0)
            node.AddAttribute(XML::Attribute(L"AUTO_SUSPEND", autoSuspend == 1));
        if (!canSuspend)
            node.AddAttribute(XML::Attribute(L"CAN_SUSPEND", false));
        if (!useDefaultSuspendTime)
            node.AddAttribute(XML::Attribute(L"AUTO_SUSPEND_TIME", autoSuspendTime));
        if (autoSuspendSlots != 1)
            node.AddAttribute(XML::Attribute(L"AUTO_SUSPEND_SLOTS", autoSuspendSlots));
    }

    void BaseTexture::Load(const XML::Node& node)
    {
        NamedObject::Load(node);
        noteSuspendChange();
        bool flag = false;
        if (node.GetAttributeValue(flag, L"AUTO_SUSPEND"))
            SetAutoSuspend(flag);
        // Sets only the flag, without suspendImpl. It is read before CAN_SUSPEND so that
        // SetCanSuspend(false) finds the texture asleep and wakes it.
        node.GetAttributeValue(suspended, L"SUSPEND_ON_CREATE");
        if (node.GetAttributeValue(flag, L"CAN_SUSPEND"))
            SetCanSuspend(flag);
        // The attribute's presence is what counts: even a time of 0 replaces the default.
        if (node.GetAttributeValue(autoSuspendTime, L"AUTO_SUSPEND_TIME"))
            useDefaultSuspendTime = false;
        node.GetAttributeValue(autoSuspendSlots, L"AUTO_SUSPEND_SLOTS");
    }

    void BaseTexture::SetCanSuspend(const bool& value)
    {
        if (value == canSuspend)
            return;
        canSuspend = value;
        noteSuspendChange();
        if (suspended && !value)
            Resume();
    }

    void BaseTexture::SetAutoSuspend(const bool& on)
    {
        // Disconnecting first keeps repeated calls with true from leaving several connections,
        // which would run the check more than once per round.
        if (renderer)
            renderer->autoSuspendCheckSignal.disconnect(this);
        if (on)
        {
            // Restarts the idle time; otherwise a texture long unused could be suspended by the
            // very next check.
            lastUse = Clock;
            if (renderer)
                renderer->autoSuspendCheckSignal.connect(this, &BaseTexture::CheckAutoSuspend, kPriority);
        }
        autoSuspend = on ? 1 : -1;
        noteSuspendChange();
    }

    bool BaseTexture::IsAutoSuspend() const
    {
        return autoSuspend == 1 || (autoSuspend == 0 && TextureSettings::DEFAULT_AUTO_SUSPEND.load());
    }

    const uint32_t& BaseTexture::GetAutoSuspendSlots() const
    {
        return autoSuspendSlots;
    }

    void BaseTexture::logSlots(const wchar_t* where) const
    {
        Log().Write(LogLevel::INFO, LogThreshold::L2, where, L" ", GetName(), L" AutoSuspendSlot: ",
                    hex(autoSuspendSlots));
    }

    void BaseTexture::AutoSuspendSlots(const uint32_t& mask)
    {
        autoSuspendSlots = mask;
        noteSuspendChange();
        logSlots(L"Engine::BaseTexture::AutoSuspendSlots");
    }

    bool BaseTexture::IsAutoSuspendSlot(const int& slot) const
    {
        // The slot wraps at 32, because shifting a 32-bit value by 32 or more is undefined: slot
        // 33 tests bit 1, and slot -1 tests bit 31.
        return (autoSuspendSlots >> (static_cast<unsigned>(slot) % 32u)) & 1u;
    }

    void BaseTexture::AutoSuspendSlot(const bool& set, const int& slot)
    {
        // Wraps as in IsAutoSuspendSlot. With a mask of 1, setting slot 3 gives 9, and clearing
        // slot 0 then leaves 8.
        const uint32_t bit = 1u << (static_cast<unsigned>(slot) % 32u);
        autoSuspendSlots = set ? (autoSuspendSlots | bit) : (autoSuspendSlots & ~bit);
        noteSuspendChange();
        logSlots(L"Engine::BaseTexture::AutoSuspendSlot");
    }

    void BaseTexture::Suspend()
    {
        if (!canSuspend || suspended)
            return;
        Platform::CriticalSectionLock held(lock);
        Log().Write(LogLevel::INFO, LogThreshold::L1, L"Engine::BaseTexture::Suspend", L" ", GetObjectId(), L" ",
                    GetName());
        LogIndentScope indent;
        suspendImpl();
        // Set after suspendImpl, while Resume clears it before resumeImpl, so both hooks run with
        // the texture reading as awake and a nested Resume returns at once.
        suspended = true;
        // A texture that was not created had no device storage to let go, so it is not counted.
        if (created)
            suspensions.fetch_add(1, std::memory_order_relaxed);
    }

    void BaseTexture::Resume()
    {
        if (!suspended)
            return;
        // Taken before the lock, so time spent waiting for another thread counts as loading time
        // too.
        const auto started = std::chrono::steady_clock::now();
        double seconds = 0.0;
        {
            LogIndentScope indent;
            {
                Platform::CriticalSectionLock held(lock);
                suspended = false;
                resumeImpl();
                lastUse = Clock;
                // The last check skipped this texture while it slept, so its remaining time is
                // missing from the record.
                noteSuspendChange();
                seconds =
                    std::max(0.0, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
                Log().Write(LogLevel::INFO, LogThreshold::L1, L"Engine::BaseTexture::Resume", L" ", GetObjectId(), L" ",
                            GetName(), L" ", seconds, L"s");
            }
            // The next update step should not count the time spent loading.
            if (TextureSettings::MODIFY_INTERNAL_TIMER_ON_RESUME.load() && renderer && renderer->GetEngine())
                renderer->GetEngine()->GetUpdateTimer().counter.correction += seconds;
        }
    }

    void BaseTexture::PictureDrawn(bool shown)
    {
        // Widened through uint32_t so that every clock reading is non-negative and cannot be
        // mistaken for -1.
        pictureClock.store(shown ? static_cast<int64_t>(static_cast<uint32_t>(Clock)) : -1, std::memory_order_relaxed);
    }

    int32_t BaseTexture::CheckAutoSuspend()
    {
        bool idle = false;
        {
            Platform::CriticalSectionLock held(lock);
            if (!canSuspend || suspended || !IsAutoSuspend())
                return 0;
            const uint32_t limit =
                useDefaultSuspendTime ? TextureSettings::DEFAULT_AUTO_SUSPEND_TIME.load() : autoSuspendTime;
            // Measured as the time since the last use, so a clock still below the limit or one
            // that wrapped around does not make a texture that was just used look idle.
            const uint32_t now = Clock;
            const bool onPicture = static_cast<int64_t>(lastUse) == pictureClock.load(std::memory_order_relaxed);
            // Without a common bit the texture neither sleeps nor records a time: slots 1 against
            // active slots 2 give 0. A change to either mask makes a new check due.
            if ((autoSuspendSlots & TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS.load()) == 0)
                return 0;
            // Unsigned subtraction survives the wrap: last used at 4294967290 and now 5 gives 11.
            const uint32_t unused = now - lastUse;
            idle = !onPicture && unused > limit;
            if (!idle)
            {
                // Idle once the clock has moved past its time, counted from the check's reading;
                // one kept awake only by the picture goes as soon as the picture does.
                AutoSuspendCheckState& lastCheck = lastAutoSuspendCheck();
                // Example: limit 1000, last use 4600, round started at 5000, now 5010. Unused is
                // 410, so left is 590 + 10 = 600, and 5000 + 600 is again 4600 + 1000.
                const uint32_t left = unused <= limit ? limit - unused + (now - lastCheck.clock) : 0;
                std::atomic<uint32_t>& soonest = onPicture ? lastCheck.onPicture : lastCheck.offPicture;
                uint32_t seen = soonest.load(std::memory_order_relaxed);
                // A failed exchange reloads seen, so the loop ends once this time is stored or
                // another thread has stored one at least as short.
                while (left < seen && !soonest.compare_exchange_weak(seen, left, std::memory_order_relaxed))
                {
                }
            }
        }
        // Called after the block has released the lock; Suspend takes it again and repeats the
        // tests of canSuspend and suspended.
        if (idle)
            Suspend();
        return 0;
    }

    void BaseTexture::BeginAutoSuspendCheck()
    {
        AutoSuspendCheckState& lastCheck = lastAutoSuspendCheck();
        lastCheck.done = true;
        lastCheck.clock = Clock;
        lastCheck.picture = pictureClock.load(std::memory_order_relaxed);
        // Noted before the textures are checked, so a change made during the round leaves the
        // counts different and brings another round.
        lastCheck.changes = suspendChanges().load(std::memory_order_relaxed);
        lastCheck.defaultAuto = TextureSettings::DEFAULT_AUTO_SUSPEND.load();
        lastCheck.defaultTime = TextureSettings::DEFAULT_AUTO_SUSPEND_TIME.load();
        lastCheck.activeSlots = TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS.load();
        // The largest value means that no texture is waiting, and any real remaining time replaces
        // it.
        lastCheck.offPicture.store(UINT32_MAX, std::memory_order_relaxed);
        lastCheck.onPicture.store(UINT32_MAX, std::memory_order_relaxed);
    }

    bool BaseTexture::AutoSuspendCheckDue()
    {
        // A texture used without a picture presented after it (drawn into a target of its own)
        // keeps a stamp the bookkeeping does not see: it waits no longer than this.
        constexpr uint32_t kLongestWithoutCheck = 4000;
        const AutoSuspendCheckState& lastCheck = lastAutoSuspendCheck();
        if (!lastCheck.done || suspendChanges().load(std::memory_order_relaxed) != lastCheck.changes ||
            TextureSettings::DEFAULT_AUTO_SUSPEND.load() != lastCheck.defaultAuto ||
            TextureSettings::DEFAULT_AUTO_SUSPEND_TIME.load() != lastCheck.defaultTime ||
            TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS.load() != lastCheck.activeSlots)
            return true;
        // With 600 recorded and a round at 5000, the next is due from 5601; with 9000 recorded,
        // the cap makes it due from 9001.
        uint32_t soonest = std::min(lastCheck.offPicture.load(std::memory_order_relaxed), kLongestWithoutCheck);
        // A new picture no longer shows what the old one did.
        if (pictureClock.load(std::memory_order_relaxed) != lastCheck.picture)
            soonest = std::min(soonest, lastCheck.onPicture.load(std::memory_order_relaxed));
        // Strictly greater, matching the idle test in CheckAutoSuspend: at exactly the recorded
        // time no texture has passed its limit yet.
        return static_cast<uint32_t>(Clock) - lastCheck.clock > soonest;
    }
}
