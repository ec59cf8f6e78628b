// The players' profile file as the game reads it at start: bytes written as "profile.prf" into a
// writable save folder and read by the profile manager with a category tree of level entries
// bound, which takes each player's statistics and everybody's highscores. Every player is then
// activated in turn, the file written and read again.
#include "FuzzSupport.h"

#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/Category.h"
#include "game/misc/profile/ProfilManager.h"

#include "support/LevelCategoriesFake.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
    using Manager = Misc::ProfilManager<Misc::BaseProfil>;

    const wchar_t* const kLevels =
        L"<LEVELS ACTIVE_CATECORY=\"TURTLE\">"
        L"<LEVEL NAME=\"EASY\" DEFAULT_UNLOCKED=\"1\"><LEVEL NAME=\"TURTLE\"/><LEVEL NAME=\"DRAGON\"/></LEVEL>"
        L"<LEVEL NAME=\"HARD\"><LEVEL NAME=\"FORTRESS\"/></LEVEL>"
        L"<LEVEL NAME=\"STORY\" IS_ROOT=\"1\" SAVE_NAME=\"CHAPTERS\"><LEVEL NAME=\"C1\"/></LEVEL>"
        L"</LEVELS>";

    // A writable folder searched before the scratch folder, emptied for every input.
    class SaveFolder
    {
    public:
        static SaveFolder& Get()
        {
            static SaveFolder folder;
            return folder;
        }

        void Start(std::string_view bytes)
        {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
                std::filesystem::remove_all(entry.path(), ignored);
            const std::vector<std::shared_ptr<Engine::IFileSystem>> mounted = Engine::FileSystems::Get();
            bool ours = false;
            for (const auto& fileSystem : mounted)
                ours = ours || fileSystem == save;
            if (!ours)
                Engine::FileSystems::Add(save);
            std::FILE* out = std::fopen((path / "profile.prf").c_str(), "wb");
            if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
                std::abort();
        }

        ~SaveFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }

    private:
        SaveFolder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "mahjongg_fuzz_save_XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                std::abort();
            path = pattern;
            const std::string root = path.string() + "/";
            save = Engine::FileSystems::Create(Engine::FileSystemParams(Engine::FileSystemType::NATIVE, -1,
                                                                        std::wstring(root.begin(), root.end()), false));
            if (!save)
                std::abort();
        }

        std::filesystem::path path;
        std::shared_ptr<Engine::IFileSystem> save;
    };

    std::shared_ptr<Misc::Category> LevelTree()
    {
        static Fakes::LevelLoader loader;
        Engine::XML::Node root;
        root.Deserialize(kLevels, false, true);
        return loader.Load(root);
    }

    // Reads the file with a tree bound and activates every player; the number of players.
    size_t ReadAndVisit(const std::shared_ptr<Manager>& manager, const std::shared_ptr<Misc::Category>& tree,
                        bool& read)
    {
        tree->SetProfilManager(manager);
        read = manager->LoadFromDisc(L"profile.prf");
        // The highscores of all players come with the binding.
        tree->SetProfilManager(manager);
        for (const std::shared_ptr<Misc::BaseProfil>& profil : manager->GetProfils())
            manager->SetActiveProfil(profil);
        manager->SetActiveProfil(nullptr);
        return manager->GetCount();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    SaveFolder::Get().Start(FuzzSupport::Bytes(data, size));
    Misc::BaseProfilManager::SetCompressedSaving(false);
    Misc::BaseProfil::SetElementForm(true);

    const std::shared_ptr<Misc::Category> tree = LevelTree();
    FuzzSupport::Check(tree != nullptr, "the level tree builds");
    bool read = false;
    size_t players = 0;
    {
        const auto manager = std::make_shared<Manager>(10u, 0u, std::wstring(), true);
        players = ReadAndVisit(manager, tree, read);
        FuzzSupport::Check(players <= manager->GetMaxProfils(), "no more players than there may be");
        FuzzSupport::Check(manager->SaveToDisc(L"profile.prf"), "the profile file is written");
        tree->SetProfilManager(nullptr);
    }

    // What was written reads back whole, with every player.
    const auto again = std::make_shared<Manager>(10u, 0u, std::wstring(), true);
    bool readAgain = false;
    const size_t playersAgain = ReadAndVisit(again, LevelTree(), readAgain);
    FuzzSupport::Check(readAgain, "a written profile file reads back");
    FuzzSupport::Check(playersAgain == players, "every player comes back");
    Misc::BaseProfilManager::SetCompressedSaving(false);
    return 0;
}
