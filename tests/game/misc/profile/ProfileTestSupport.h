#pragma once

#include "engine/engine/debug/Log.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "platform/win32/system/DebugOutput.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "support/LogLines.h"
#include "support/BuildPaths.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace ProfileTests
{
    using Manager = Misc::ProfilManager<Misc::BaseProfil>;

    // A fixture file of tests/fixtures/profile.
    inline std::string Fixture(const std::string& name)
    {
        std::ifstream in(TestSupport::BesideTestExecutable(std::string(TEST_FIXTURES) + "/profile/" + name),
                         std::ios::binary);
        EXPECT_TRUE(in.good()) << name;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // A save folder that counts the files written into it, by name.
    class CountingFileSystem : public WinFS::WinFileSystem
    {
    public:
        using WinFS::WinFileSystem::WinFileSystem;

        bool SetFile(Engine::FilePtr& file) override
        {
            ++writes[file.GetFileName()];
            return WinFS::WinFileSystem::SetFile(file);
        }

        int Writes(const std::wstring& name) const
        {
            const auto found = writes.find(name);
            return found == writes.end() ? 0 : found->second;
        }

        std::map<std::wstring, int> writes;
    };

    // The ERR and WAR lines built while it lives, with the profile lines down to L1 wanted.
    class LogLines : public TestSupport::LogLines
    {
    public:
        LogLines() : TestSupport::LogLines(Engine::LogThreshold::L1) {}
    };

    // A mount list of its own with a writable save folder that counts its writes; the process-wide
    // switches of the profiles are put back afterwards.
    class SaveFolder : public ::testing::Test
    {
    protected:
        SaveFolder()
        {
            save = std::make_shared<CountingFileSystem>(
                Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, folder.Root(), false));
            Engine::FileSystems::Add(save);
        }

        ~SaveFolder() override
        {
            Misc::BaseProfil::SetElementForm(true);
            Misc::BaseProfilManager::SetCompressedSaving(false);
        }

        void Install(const std::string& fixture) { folder.Write("profile.prf", Fixture(fixture)); }

        int Writes() const { return save->Writes(L"profile.prf"); }

        std::unique_ptr<Manager> Open(bool elementForm = true)
        {
            return std::make_unique<Manager>(10u, 0u, L"profile.prf", elementForm);
        }

        // The file as it stands now.
        Engine::XML::Node Stored(const std::wstring& name = L"profile.prf") const
        {
            Engine::XML::Node root;
            EXPECT_TRUE(root.Load(name));
            return root;
        }

        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
        std::shared_ptr<CountingFileSystem> save;
    };

    // The first text property of the root's first readable child of that name.
    inline std::wstring PropertyOf(const Engine::XML::Node& root, const std::wstring& child)
    {
        const Engine::XML::Node* found = root.GetChild(child, -1, false);
        return found && found->GetPropertyCount() > 0 ? found->GetProperty(0)->GetValue() : L"<none>";
    }

    // Names of the stored profiles in file order, element form.
    inline std::wstring StoredNames(const Engine::XML::Node& root)
    {
        std::wstring names;
        for (const Engine::XML::Node* profil : root.GetChildren(L"PROFIL", false))
            names += PropertyOf(*profil, L"NAME") + L";";
        return names;
    }
}
