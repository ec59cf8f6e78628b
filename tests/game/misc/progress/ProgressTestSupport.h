/*
 * Shared helpers for tests of unlocks and player progress. They build XML nodes from text or from
 * fixture files, look elements up by name, and set up a profile manager with players. A recorder
 * subscribes to an unlock manager and to the engine's global event and keeps what it hears in
 * order, so it has to be created before the changes a test wants to see. The helpers report
 * problems as non-fatal failures, so the calling test runs on.
 */
#pragma once

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Unlock.h"

#include "support/BuildPaths.h"
#include "support/MountList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ProgressTests
{
    using Profils = Misc::ProfilManager<Misc::BaseProfil>;

    inline Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node node;
        EXPECT_TRUE(node.Deserialize(text, false, true)) << std::string(text.begin(), text.end());
        return node;
    }

    // The first child of root whose NAME is name.
    inline const Engine::XML::Node& Named(const Engine::XML::Node& root, const std::wstring& name)
    {
        // The result refers to a node inside root, so root has to outlive it; a temporary must not
        // be passed if the result is kept.
        for (const Engine::XML::Node* child : root.GetChildren(L"", false))
        {
            std::wstring found;
            if (child->GetAttributeValue(found, L"NAME") && found == name)
                return *child;
        }
        ADD_FAILURE() << "no element named " << std::string(name.begin(), name.end());
        static const Engine::XML::Node none;
        return none;
    }

    // A profile manager that writes no file.
    inline std::shared_ptr<Profils> MakeProfils()
    {
        return std::make_shared<Profils>(10u, 0u, L"", true);
    }

    inline std::shared_ptr<Misc::BaseProfil> AddPlayer(Profils& profils, const std::wstring& name, bool activate)
    {
        auto profil = std::make_shared<Misc::BaseProfil>(name);
        EXPECT_TRUE(profils.AddProfil(activate, profil));
        return profil;
    }

    // The fixtures of tests/fixtures/progress, mounted as the only file system.
    class ProgressFiles : public ::testing::Test
    {
    protected:
        ProgressFiles()
        {
            const std::string root = TestSupport::BesideTestExecutable(std::string(TEST_FIXTURES) + "/progress/");
            // The mounts member is constructed before this body runs, so it is already in place
            // when the folder is added.
            TestSupport::MountList::MountFolder(std::wstring(root.begin(), root.end()), 100, true);
        }

        // Finds the name through the mounted file systems, so it needs the fixture's constructor
        // to have run. A failed load is reported and the node is returned all the same.
        static Engine::XML::Node File(const std::wstring& name)
        {
            Engine::XML::Node node;
            EXPECT_TRUE(node.Load(name)) << std::string(name.begin(), name.end());
            return node;
        }

        TestSupport::MountList mounts;
    };

    // What an unlock manager relays, and the global events thrown meanwhile.
    class Relay : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        explicit Relay(Misc::UnlockManager& unlocks)
        {
            unlocks.LockChanged.connect(this, &Relay::onLockChanged);
            Engine::MyEngine::GetInstance()->GlobalEvent.connect(this, &Relay::onGlobalEvent);
        }

        int32_t onLockChanged(Misc::Unlock& unlock, const bool& unlocked)
        {
            // One text per change: an unlock named A gives "A+" when unlocked or "A-" when locked,
            // followed by its value at that moment.
            changes.push_back(unlock.GetName() + (unlocked ? L"+" : L"-") + std::to_wstring(unlock.GetValue()));
            return 0;
        }

        int32_t onGlobalEvent(const std::wstring& sender, const std::wstring& event, const void* data)
        {
            events.push_back(sender + L"/" + event);
            // Only the address is kept, at the same index as the event's text. Compare it, but do
            // not read through it later, since the data may be gone once the event has returned.
            eventData.push_back(data);
            return 0;
        }

        std::vector<std::wstring> changes;
        std::vector<std::wstring> events;
        std::vector<const void*> eventData;
    };
}
