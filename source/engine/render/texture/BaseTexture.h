#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/render/texture/TextureInfo.h"
#include "engine/render/texture/TextureSettings.h"
#include "platform/win32/thread/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Engine
{
    class IRenderer;
    class UnitLog;

    // Every texture of the engine: a named object of one renderer whose device data can be
    // suspended (freed, keeping what is needed to build it again) and resumed on demand. A
    // texture that takes part in automatic suspension goes to sleep once it has not been used
    // for a while, as the texture clock measures it.
    class BaseTexture : public NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        explicit BaseTexture(IRenderer* renderer);
        // Takes the suspension state and settings; the copy is not created.
        BaseTexture(const BaseTexture& other);
        BaseTexture& operator=(const BaseTexture&) = delete;
        ~BaseTexture() override;

        // NAME and the suspension attributes that differ from their defaults.
        void Save(XML::Node& node) const override;
        void Load(const XML::Node& node) override;

        virtual std::shared_ptr<BaseTexture> CreateCopy() const = 0;
        // Resumes when suspended, marks the texture used and returns the device's handle.
        virtual void* GetHandle() = 0;
        // Frees what a creation made, so that the texture can be created anew.
        virtual void Release() = 0;
        virtual const BaseTextureInfo& GetInfo() const = 0;
        // A texture that may not suspend is resumed at once.
        virtual void SetCanSuspend(const bool& value);
        virtual void SetAutoSuspend(const bool& on);
        virtual bool IsAutoSuspend() const;
        virtual const uint32_t& GetAutoSuspendSlots() const;
        virtual void AutoSuspendSlots(const uint32_t& mask);
        virtual bool IsAutoSuspendSlot(const int& slot) const;
        virtual void AutoSuspendSlot(const bool& set, const int& slot);

        void Suspend();
        void Resume();

        bool IsCreated() const { return created; }
        bool IsSuspended() const { return suspended; }
        bool CanSuspend() const { return canSuspend; }
        int32_t GetAutoSuspendChoice() const { return autoSuspend; }
        uint32_t GetLastUse() const { return lastUse; }
        const std::wstring& GetFileName() const { return fileName; }
        IRenderer* GetRenderer() const { return renderer; }

        // The slot on the renderer's auto-suspend check signal; never stops the emission.
        int32_t CheckAutoSuspend();

        // How many suspensions every texture of the process has gone through: a change tells
        // that device storage was let go since the count was last read.
        static uint64_t SuspendCount() { return suspensions.load(std::memory_order_relaxed); }

        // A drawn picture stays on screen until the next one is drawn, and a screen at rest is
        // not drawn again: the textures used while the clock read what it reads now are on that
        // picture and stay awake however long it rests. Called for each presented picture; false
        // when none is shown any longer.
        static void PictureDrawn(bool shown = true);

        // Whether an auto-suspend check could suspend a texture now: false while every texture that
        // takes part was last used too recently for its time, the picture and the settings are
        // those of the last check and no texture came, woke or changed its settings since. Due at
        // least every few seconds whatever the bookkeeping says.
        static bool AutoSuspendCheckDue();
        // Starts the bookkeeping of a check over every texture; the checks that follow fill it.
        static void BeginAutoSuspendCheck();

        // The textures' clock (see TextureClock).
        static inline TextureClock Clock;

        static const UnitLog& Log();

    protected:
        virtual void suspendImpl() = 0;
        virtual void resumeImpl() = 0;

        IRenderer* renderer;
        bool created = false;
        std::wstring fileName;
        bool suspended;
        bool canSuspend = true;
        // 0 follows the default-auto-suspend setting, 1 on, -1 off.
        int32_t autoSuspend = 0;
        uint32_t lastUse;
        bool useDefaultSuspendTime = true;
        uint32_t autoSuspendTime = 0;
        uint32_t autoSuspendSlots = 1;
        // Guards suspension, resumption and the auto-suspend check.
        mutable CRITICAL_SECTION lock;

    private:
        static inline std::atomic<uint64_t> suspensions{0};
        // The clock's reading at the last drawn picture; -1 while none is shown.
        static inline std::atomic<int64_t> pictureClock{-1};

        void connectToRenderer();
        int32_t onSuspendSignal();
        void logSlots(const wchar_t* where) const;
    };
}
