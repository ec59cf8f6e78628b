/*
 * Exercises the profile manager against real files in a test folder: loading, selecting, temporary
 * profiles, and saving under good and bad conditions. A typical test places a file, opens a
 * manager on it, changes something, and then compares three things: the manager's state, the
 * number of writes and the stored bytes or nodes. Destroying a manager also writes, so tests that
 * care about the final file reset it before they look. The later tests replace or remove the
 * mounted save folder to make reading or writing fail, and check that stored players are not lost.
 */
#include "ProfileTestSupport.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/text/TextManager.h"

#include <cerrno>
#include <filesystem>
#include <vector>

using namespace ProfileTests;
using Misc::BaseProfil;

namespace
{
    // Every ActiveProfilChanged as (new name, old name), "-" for an empty profile.
    class Changes : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // Connects on construction, so only changes made after this object exists are recorded;
        // the selection done while loading is not among them if it is created after Open().
        explicit Changes(Manager& manager) { manager.ActiveProfilChanged.connect(this, &Changes::onChanged); }

        int32_t onChanged(std::shared_ptr<BaseProfil> now, std::shared_ptr<BaseProfil> before)
        {
            // The new name stands left of the "<": deleting the active Ben gives "-<Ben". Either
            // pointer may be empty, hence both checks.
            seen.push_back((now ? now->GetName() : L"-") + L"<" + (before ? before->GetName() : L"-"));
            return 0;
        }

        std::vector<std::wstring> seen;
    };

    std::wstring TextVariable(const wchar_t* name)
    {
        return Engine::MyEngine::GetInstance()->GetTextManager()->GetVariable(name).GetString();
    }

    // The inner elements are opened and not closed, so a reader goes depth levels below the root
    // before it meets the first closing tag.
    std::string Nested(int depth)
    {
        std::string text = "<PROFILMANAGER>";
        for (int i = 0; i < depth; ++i)
            text += "<A>";
        return text + "</PROFILMANAGER>";
    }

    // Starts with the little-endian byte order mark and writes the low byte of each unit first, so
    // "<" becomes 3C 00. Only the low 16 bits are kept, so the text must stay within characters
    // that fit one UTF-16 unit.
    std::string Utf16(const std::wstring& text)
    {
        std::string bytes = "\xFF\xFE";
        for (const wchar_t unit : text)
        {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>((unit >> 8) & 0xFF);
        }
        return bytes;
    }
}

using Profiles = SaveFolder;

// Selecting the stored active profile used to write the whole file once for every read.
TEST_F(Profiles, AStoredActiveProfilIsSelectedAndReadingWritesNothing)
{
    Install("two_players.prf");
    const auto manager = Open();

    ASSERT_EQ(manager->GetCount(), 2u);
    // An assertion, not an expectation, because the next lines dereference the pointer.
    ASSERT_TRUE(manager->GetActiveProfil());
    EXPECT_EQ(manager->GetActiveProfil()->GetName(), L"Ben");
    EXPECT_TRUE(manager->GetActiveProfil()->IsActive());
    // Ben became active during loading, yet that selection must not count as a change worth
    // saving.
    EXPECT_EQ(Writes(), 0);
    // Creation order, which is file order.
    const auto profils = manager->GetProfils();
    EXPECT_EQ(profils[0]->GetName(), L"Anna");
    EXPECT_EQ(profils[1]->GetName(), L"Ben");

    // Selecting the active profile again changes nothing and writes nothing.
    Changes changes(*manager);
    manager->SelectProfil(L"Ben");
    manager->SetActiveProfil(manager->GetActiveProfil());
    EXPECT_TRUE(changes.seen.empty());
    EXPECT_EQ(Writes(), 0);
    // The counterpart to the two calls above: a real switch from Ben to Anna is saved at once,
    // with a single write.
    manager->SelectProfil(L"Anna");
    EXPECT_EQ(Writes(), 1);
}

TEST_F(Profiles, ValuesWithoutNameOrTextAreSkippedAndTheRestWrittenBackInNameOrder)
{
    Install("two_players.prf");
    const auto manager = Open();
    const auto anna = manager->Get(L"Anna");
    ASSERT_TRUE(anna);
    // The two that remain are MUSIC_VOLUME and SHOW_TUTORIALS, as the list of written names
    // further down shows.
    EXPECT_EQ(anna->GetValues().size(), 2u);
    EXPECT_EQ(anna->GetValue(L"MUSIC_VOLUME"), L"0.8");
    EXPECT_FALSE(anna->HasValue(L"WITHOUT_TEXT"));
    ASSERT_TRUE(anna->GetVariables().GetChild(L"LEVEL", -1, false));

    // Added last but first by name, so the check below can tell name order from insertion order.
    anna->SetValue(L"A_FIRST", L"x");
    ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
    const Engine::XML::Node stored = Stored();
    const Engine::XML::Node* first = stored.GetChild(L"PROFIL", 0, false);
    ASSERT_TRUE(first);
    std::wstring names;
    for (const Engine::XML::Node* value : first->GetChildren(L"VALUE", false))
        names += value->GetAttribute(L"NAME")->GetValue() + L";";
    EXPECT_EQ(names, L"A_FIRST;MUSIC_VOLUME;SHOW_TUTORIALS;");
    // The manager's own variables (the highscores of all players) go back as they came.
    EXPECT_TRUE(stored.GetChild(L"VARIABLES", -1, false)->GetChild(L"LEVEL", -1, false));
    // Writing lends the variables to the document and takes them back.
    EXPECT_TRUE(anna->GetVariables().GetChild(L"LEVEL", -1, false));
    EXPECT_EQ(anna->GetVariables().GetName(), L"VARIABLES");
    EXPECT_TRUE(manager->GetVariables().GetChild(L"LEVEL", -1, false));
    // A second save shows that lending the variables leaves no trace: if they were copied in or
    // not taken back properly, LEVEL could be missing or appear twice.
    ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
    EXPECT_EQ(Stored().GetChild(L"PROFIL", 0, false)->GetChild(L"VARIABLES", -1, false)->GetChildCount(L"LEVEL", false),
              1u);
}

TEST_F(Profiles, GetValueAsBoolIsTrueForTheTextOneOnly)
{
    BaseProfil profil(L"P");
    profil.SetValue(L"ONE", L"1");
    profil.SetValue(L"ZERO", L"0");
    // Text that reads as true to a person, and numbers other than 1, still give false. A missing
    // value gives false as well, without an error.
    profil.SetValue(L"WORD", L"true");
    profil.SetValue(L"TWO", L"2");
    EXPECT_TRUE(profil.GetValue<bool>(L"ONE"));
    EXPECT_FALSE(profil.GetValue<bool>(L"ZERO"));
    EXPECT_FALSE(profil.GetValue<bool>(L"WORD"));
    EXPECT_FALSE(profil.GetValue<bool>(L"TWO"));
    EXPECT_FALSE(profil.GetValue<bool>(L"ABSENT"));
}

// The second player of a name used to vanish without a word, and from the next save.
TEST_F(Profiles, ARepeatedNameGetsAMadeUpNameAndAnUnknownActiveNameSelectsNobody)
{
    Install("name_twice.prf");
    LogLines lines;
    const auto manager = Open();
    ASSERT_EQ(manager->GetCount(), 2u);
    // The first player read keeps the name, and the second keeps its own values under the new one,
    // so the two are not merged.
    EXPECT_TRUE(manager->Get(L"Anna")->HasValue(L"FIRST"));
    ASSERT_TRUE(manager->Get(L"Player 2"));
    EXPECT_TRUE(manager->Get(L"Player 2")->HasValue(L"SECOND"));
    EXPECT_TRUE(lines.Has("profile.prf: a second player \"Anna\" is named \"Player 2\" (")) << lines.text;
    EXPECT_FALSE(manager->GetActiveProfil());
    // The new name lives in memory only until the next save, which the following lines trigger by
    // hand.
    EXPECT_EQ(Writes(), 0);

    ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
    EXPECT_EQ(StoredNames(Stored()), L"Anna;Player 2;");
    // Nobody is active, so nobody is recorded.
    EXPECT_FALSE(Stored().GetChild(L"ACTIVE_PROFIL", -1, false));
}

TEST_F(Profiles, WithoutAFileTheManagerStartsEmptyAndWritesOnTheFirstChange)
{
    LogLines lines;
    auto manager = Open();
    EXPECT_EQ(manager->GetCount(), 0u);
    EXPECT_FALSE(manager->GetActiveProfil());
    EXPECT_EQ(Writes(), 0);
    EXPECT_FALSE(folder.Exists("profile.prf.bad"));
    // The normal first start is no error.
    EXPECT_EQ(lines.Count(" ERR "), 0u) << lines.text;

    // The first argument says whether the new profile becomes active. Without activation the
    // profile is only held in memory, so no write happens yet.
    ASSERT_TRUE(manager->AddProfil(false, std::make_shared<BaseProfil>(L"Anna")));
    EXPECT_EQ(Writes(), 0);
    // Activation causes the write, and that one write carries both Anna and Ben.
    ASSERT_TRUE(manager->AddProfil(true, std::make_shared<BaseProfil>(L"Ben")));
    EXPECT_EQ(Writes(), 1);
    // A taken name and an empty pointer are both refused by return value, and the count below
    // stays at 2.
    EXPECT_FALSE(manager->AddProfil(true, std::make_shared<BaseProfil>(L"Ben")));
    EXPECT_FALSE(manager->AddProfil(true, nullptr));
    EXPECT_EQ(manager->GetCount(), 2u);

    // Destruction writes the file, with the root's VARIABLES at its end.
    manager.reset();
    // One write came from activating Ben and one from the destructor, so the two refused additions
    // wrote nothing.
    EXPECT_EQ(Writes(), 2);
    const Engine::XML::Node stored = Stored();
    EXPECT_EQ(StoredNames(stored), L"Anna;Ben;");
    EXPECT_EQ(PropertyOf(stored, L"ACTIVE_PROFIL"), L"Ben");
    ASSERT_GT(stored.GetChildCount(std::wstring(), true), 0u);
    // The last child sits at count minus one. The cast is needed because the count is unsigned
    // while the index is signed; other calls pass -1.
    EXPECT_EQ(stored.GetChild(std::wstring(), static_cast<int>(stored.GetChildCount(std::wstring(), true)) - 1, true)
                  ->GetName(),
              L"VARIABLES");
}

TEST_F(Profiles, DeletingTheActiveProfilLeavesNoneActiveAndWritesOnce)
{
    Install("two_players.prf");
    const auto manager = Open();
    Changes changes(*manager);
    // Taken after opening, so the difference below covers the deletions alone.
    const int before = Writes();

    // Deletion goes by object, not by name: a different profile that is also called Ben is
    // refused, and the stored one stays.
    EXPECT_FALSE(manager->DeleteProfil(std::make_shared<BaseProfil>(L"Ben")));
    ASSERT_TRUE(manager->DeleteProfil(manager->Get(L"Ben")));
    EXPECT_FALSE(manager->GetActiveProfil());
    ASSERT_EQ(changes.seen.size(), 1u);
    EXPECT_EQ(changes.seen[0], L"-<Ben");
    // Removing the profile and leaving nobody active are two changes but must end in one write;
    // the refused attempt adds none.
    EXPECT_EQ(Writes(), before + 1);
    EXPECT_EQ(StoredNames(Stored()), L"Anna;");
}

TEST_F(Profiles, ATemporaryProfilIsNeverStoredAndTheProfilToComeBackToIsRecorded)
{
    Install("two_players.prf");
    const auto manager = Open();
    const int before = Writes();

    // Guest takes over as active while Ben is remembered behind it. Nothing is written, since
    // nothing that belongs in the file has changed.
    ASSERT_TRUE(manager->SetTemporaryProfil(std::make_shared<BaseProfil>(L"Guest")));
    EXPECT_EQ(manager->GetActiveProfil()->GetName(), L"Guest");
    EXPECT_EQ(Writes(), before);
    ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
    EXPECT_EQ(StoredNames(Stored()), L"Anna;Ben;");
    // Guest is not among the stored players, so recording that name would select nobody on the
    // next start.
    EXPECT_EQ(PropertyOf(Stored(), L"ACTIVE_PROFIL"), L"Ben");

    // A second one is refused with the warning and changes nothing.
    {
        LogLines lines;
        EXPECT_FALSE(manager->SetTemporaryProfil(std::make_shared<BaseProfil>(L"Other")));
        EXPECT_TRUE(lines.Has("Misc::ProfilManager<class Misc::BaseProfil>::SetTemporaryProfil Temporary Profil "
                              "already set! New will be ignored!"))
            << lines.text;
    }
    EXPECT_EQ(manager->GetActiveProfil()->GetName(), L"Guest");

    // An empty one ends the temporary profile: the remembered one is back, and written.
    ASSERT_TRUE(manager->SetTemporaryProfil(nullptr));
    EXPECT_FALSE(manager->GetTemporaryProfil());
    EXPECT_EQ(manager->GetActiveProfil()->GetName(), L"Ben");
    // One write is the explicit save further up, the other comes from returning to Ben. Setting
    // Guest and refusing Other added none.
    EXPECT_EQ(Writes(), before + 2);
}

TEST_F(Profiles, WithNoProfilBeforeTheTemporaryOneItsNameIsRecordedAndRemovingItWritesNothing)
{
    const auto manager = Open();
    // Added without activation, so there is no profile to remember when Guest is set.
    ASSERT_TRUE(manager->AddProfil(false, std::make_shared<BaseProfil>(L"Anna")));
    ASSERT_TRUE(manager->SetTemporaryProfil(std::make_shared<BaseProfil>(L"Guest")));
    ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
    EXPECT_EQ(PropertyOf(Stored(), L"ACTIVE_PROFIL"), L"Guest");
    const int before = Writes();

    // With nobody to return to, the manager simply ends up without an active profile, and there is
    // no selection to save.
    manager->RemoveTemporaryProfil();
    EXPECT_FALSE(manager->GetActiveProfil());
    EXPECT_EQ(Writes(), before);
    // The recorded name selects nobody on the next start.
    Misc::ProfilManager<BaseProfil> again(10u, 0u, std::wstring(), true);
    // A second manager reads the same file. It lists Anna only, so the recorded Guest matches no
    // player.
    again.LoadFromDisc(L"profile.prf");
    EXPECT_FALSE(again.GetActiveProfil());
}

TEST_F(Profiles, MakingTheTemporaryProfilPermanent)
{
    Install("two_players.prf");
    const auto manager = Open();
    // The pointer is kept so that later checks can compare the object itself and not just its
    // name.
    const auto guest = std::make_shared<BaseProfil>(L"Guest");
    ASSERT_TRUE(manager->SetTemporaryProfil(guest));

    // A taken name: the temporary profile runs on as it was.
    EXPECT_FALSE(manager->MakeTemporaryToProfil(L"Anna", true));
    // The name is tested before anything is changed: temporary slot, name and active profile must
    // all be as before the call.
    EXPECT_EQ(manager->GetTemporaryProfil(), guest);
    EXPECT_EQ(guest->GetName(), L"Guest");
    EXPECT_EQ(manager->GetActiveProfil(), guest);

    // Stored without being kept active: the profile from before the temporary one is back.
    ASSERT_TRUE(manager->MakeTemporaryToProfil(L"Cleo", false));
    EXPECT_FALSE(manager->GetTemporaryProfil());
    // The same object moves into the registry under its new name; it is not copied, so pointers
    // held elsewhere remain valid.
    EXPECT_EQ(manager->Get(L"Cleo"), guest);
    EXPECT_EQ(manager->GetActiveProfil()->GetName(), L"Ben");
    EXPECT_EQ(StoredNames(Stored()), L"Anna;Ben;Cleo;");
    // The temporary slot was emptied by the call before, so there is nothing left to convert, even
    // though the name is free.
    EXPECT_FALSE(manager->MakeTemporaryToProfil(L"Dora", true));

    // Kept active: it simply stays.
    ASSERT_TRUE(manager->SetTemporaryProfil(std::make_shared<BaseProfil>(L"Guest")));
    ASSERT_TRUE(manager->MakeTemporaryToProfil(L"Dora", true));
    EXPECT_EQ(manager->GetActiveProfil()->GetName(), L"Dora");
    EXPECT_EQ(PropertyOf(Stored(), L"ACTIVE_PROFIL"), L"Dora");
}

TEST_F(Profiles, ACompressedFileIsWrittenCompressedFromThenOnWithoutTheAttribute)
{
    Install("save_compressed.prf");
    const auto manager = Open();
    // Asked of the class, not of this manager: loading the compressed file switched the setting
    // on, and the save below follows it.
    EXPECT_TRUE(Misc::BaseProfilManager::IsCompressedSaving());
    ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
    ASSERT_EQ(Writes(), 1);
    // A zlib stream, not UTF-16 text.
    const std::string bytes = folder.Read("profile.prf");
    ASSERT_GE(bytes.size(), 2u);
    // A zlib stream with the usual 32K window begins with 0x78, while UTF-16 text with a
    // little-endian mark would begin with 0xFF.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);
    const Engine::XML::Node stored = Stored();
    EXPECT_EQ(StoredNames(stored), L"Eva;");
    EXPECT_FALSE(stored.GetAttribute(L"SAVE_COMPRESSED"));
}

TEST_F(Profiles, TheAttributeFormWritesNamesAsAttributes)
{
    Install("attribute_form.prf");
    const auto manager = Open(false);
    ASSERT_EQ(manager->GetCount(), 2u);
    EXPECT_EQ(manager->GetActiveProfil()->GetName(), L"Cleo");
    EXPECT_EQ(manager->GetActiveProfil()->GetValue(L"CASUAL_MODE"), L"1");

    const Engine::XML::Node stored = Stored();
    ASSERT_TRUE(stored.GetAttribute(L"ACTIVE_PROFIL"));
    EXPECT_EQ(stored.GetAttribute(L"ACTIVE_PROFIL")->GetValue(), L"Cleo");
    EXPECT_FALSE(stored.GetChild(L"ACTIVE_PROFIL", -1, false));
    const Engine::XML::Node* first = stored.GetChild(L"PROFIL", 0, false);
    // Tests both pointers before the next line goes through them; the order matters, because the
    // attribute can only be asked of an element that exists.
    ASSERT_TRUE(first && first->GetAttribute(L"NAME"));
    EXPECT_EQ(first->GetAttribute(L"NAME")->GetValue(), L"Cleo");
    EXPECT_FALSE(first->GetChild(L"NAME", -1, false));
}

TEST_F(Profiles, ThePlayerNameTextsFollowActivationAndRenaming)
{
    const auto manager = Open();
    const auto anna = std::make_shared<BaseProfil>(L"Anna");
    const auto ben = std::make_shared<BaseProfil>(L"Ben");
    ASSERT_TRUE(manager->AddProfil(true, anna));
    ASSERT_TRUE(manager->AddProfil(false, ben));
    // Both variables follow the active profile. Ben was added without activation, so they still
    // show Anna.
    EXPECT_EQ(TextVariable(L"$(PLAYER_NAME)"), L"Anna");
    EXPECT_EQ(TextVariable(L"$(PROFILE_NAME)"), L"Anna");

    EXPECT_TRUE(anna->SetName(L"Anne"));
    // The registry is keyed by name, so a rename has to move the entry along; the lookup must find
    // the same object under the new name.
    EXPECT_EQ(manager->Get(L"Anne"), anna);
    EXPECT_EQ(TextVariable(L"$(PLAYER_NAME)"), L"Anne");
    // A rename the registry refuses leaves the texts at the name the profile keeps.
    EXPECT_FALSE(anna->SetName(L"Ben"));
    EXPECT_EQ(TextVariable(L"$(PLAYER_NAME)"), L"Anne");
    // Renaming a profile that is not active changes nothing shown.
    EXPECT_TRUE(ben->SetName(L"Bert"));
    EXPECT_EQ(TextVariable(L"$(PROFILE_NAME)"), L"Anne");

    manager->SelectProfil(L"Bert");
    EXPECT_EQ(TextVariable(L"$(PLAYER_NAME)"), L"Bert");
    EXPECT_FALSE(anna->IsActive());
}

// A profile file that exists but can not be read used to leave the manager empty, and the next
// save wrote every stored player away.
TEST_F(Profiles, ADamagedFileIsKeptAsideBeforeAnythingIsWritten)
{
    // The game's own file cut in half, as a crash of the old writer could leave it.
    std::string written;
    {
        auto manager = Open();
        for (const wchar_t* name : {L"Anna", L"Ben", L"Cleo"})
            manager->AddProfil(true, std::make_shared<BaseProfil>(name));
    }
    // Read only after the inner block has ended, so that the write done by the manager's
    // destructor is included.
    written = folder.Read("profile.prf");

    // The inputs fail in different ways: some break off, one is no markup at all, and one is well
    // formed but has a root other than PROFILMANAGER. All must lead to the same handling.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the game's file cut in half", written.substr(0, written.size() / 2)},
        {"a file cut within a tag", Fixture("truncated.prf")},
        {"no XML", "\x01\x02 no markup here"},
        {"another root", "<CONFIG><PROFIL><NAME> \"|X|\" </NAME></PROFIL></CONFIG>"},
        {"an empty file", ""},
        {"nesting beyond the reader's limits", Nested(1100)},
    };
    for (const auto& damaged : cases)
    {
        SCOPED_TRACE(damaged.what);
        folder.Write("profile.prf", damaged.bytes);
        // Clears the copy left by the previous round, so that a copy found below was made by this
        // one.
        std::filesystem::remove(folder.Path() / "profile.prf.bad");
        // Has to exist before the manager is opened, since the messages checked below are logged
        // while loading.
        LogLines lines;
        auto manager = Open();
        EXPECT_EQ(manager->GetCount(), 0u);
        // Compared byte for byte: the copy has to hold the file as found, not a rewritten form of
        // what could be parsed.
        EXPECT_EQ(folder.Read("profile.prf.bad"), damaged.bytes);
        EXPECT_EQ(lines.Count("Misc::ProfilManager<class Misc::BaseProfil>::LoadFromDisc profile.prf"), 1u)
            << lines.text;
        EXPECT_TRUE(lines.Has("kept as profile.prf.bad")) << lines.text;
        // The control bytes from the "no XML" case must not reach the log. The explicit length 2
        // states how many bytes are searched for.
        EXPECT_EQ(lines.text.find_first_of(std::string("\x01\x02", 2)), std::string::npos) << "no raw bytes";

        // The game goes on with fresh players, but the file stays as it was found for this run.
        ASSERT_TRUE(manager->AddProfil(true, std::make_shared<BaseProfil>(L"New")));
        EXPECT_EQ(manager->GetActiveProfil()->GetName(), L"New");
        // Reports the refusal to the caller, though the players in memory stay usable.
        EXPECT_FALSE(manager->SaveToDisc(L"profile.prf"));
        manager.reset();
        // There are three occasions to save in this round: activating New, the explicit call and
        // the destructor. The message appears once for all of them.
        EXPECT_EQ(lines.Count("SaveToDisc profile.prf is kept as it was found"), 1u) << lines.text;
        EXPECT_EQ(folder.Read("profile.prf"), damaged.bytes);
        EXPECT_EQ(folder.Read("profile.prf.bad"), damaged.bytes);
    }

    // A good file loses none of its players.
    folder.Write("profile.prf", written);
    std::filesystem::remove(folder.Path() / "profile.prf.bad");
    // The returned manager is not kept, so it is destroyed at the end of this statement. Loading
    // and the destructor's write both happen here, and the next line checks that the round trip
    // kept everybody.
    Open();
    EXPECT_EQ(StoredNames(Stored()), L"Anna;Ben;Cleo;");
    EXPECT_FALSE(folder.Exists("profile.prf.bad"));
}

TEST_F(Profiles, ACompleteFileWithTrailingBlanksAndCommentsIsNoDamage)
{
    // Text after the closing root tag could be taken for a damaged end; blanks and comments there
    // must be accepted.
    folder.Write("profile.prf", Fixture("attribute_form.prf") + "\n<!-- kept by hand -->\n\n");
    const auto manager = Open(false);
    EXPECT_EQ(manager->GetCount(), 2u);
    EXPECT_FALSE(folder.Exists("profile.prf.bad"));
    // Covers the same rule for a UTF-16 file whose root closes itself and holds no players.
    // Loading must report success, because empty is not the same as damaged.
    folder.Write("empty_root.prf", Utf16(L"<PROFILMANAGER SAVE_COMPRESSED=\"0\"/>  "));
    Manager other(10u, 0u, std::wstring(), true);
    EXPECT_TRUE(other.LoadFromDisc(L"empty_root.prf"));
    EXPECT_FALSE(folder.Exists("empty_root.prf.bad"));
}

// The manager used to write without telling anybody whether the file was written.
TEST_F(Profiles, ASaveThatCanNotBeWrittenReportsFalseAndLeavesTheOldFile)
{
    Install("two_players.prf");
    const std::string before = folder.Read("profile.prf");
    auto manager = Open();
    manager->SelectProfil(L"Anna");
    // The selection above went from Ben to Anna and was saved, so this and not the installed text
    // is the state that later failures must preserve.
    const std::string rewritten = folder.Read("profile.prf");

    // A read-only save folder.
    Engine::FileSystems::Remove(save);
    // Mounts the same folder again without write access, so the manager finds its file but can not
    // replace it.
    TestSupport::MountList::MountFolder(folder.Root(), 0, true);
    {
        LogLines lines;
        EXPECT_FALSE(manager->SaveToDisc(L"profile.prf"));
        EXPECT_TRUE(lines.Has("Misc::ProfilManager<class Misc::BaseProfil>::SaveToDisc profile.prf not written"))
            << lines.text;
    }
    EXPECT_EQ(folder.Read("profile.prf"), rewritten);

    // No save folder at all: the automatic saves go on failing quietly for the caller.
    Engine::FileSystems::Clear();
    {
        LogLines lines;
        // The call has no result to report the failure with. The selection still takes effect in
        // memory, and only the log tells that it was not saved.
        manager->SelectProfil(L"Ben");
        EXPECT_EQ(manager->GetActiveProfil()->GetName(), L"Ben");
        EXPECT_TRUE(lines.Has("SaveToDisc profile.prf not written")) << lines.text;
        // Done inside the block so that the destructor's failing save also happens while no folder
        // is mounted.
        manager.reset();
    }
    EXPECT_EQ(folder.Read("profile.prf"), rewritten);
    // Proves that the manager did write before the folder was taken away; otherwise the
    // comparisons with the rewritten text would say little.
    EXPECT_NE(before, rewritten);
}

namespace
{
    // A save folder whose files are there but can not be opened, with the system's reason.
    class RefusingFileSystem : public CountingFileSystem
    {
    public:
        // The base class is kept so that writes are still counted while opening fails. In the
        // initializer the outer name is the member and the inner one the parameter.
        RefusingFileSystem(const Engine::FileSystemParams& params, int reason)
            : CountingFileSystem(params), reason(reason)
        {
        }

        bool GetFile(Engine::FilePtr&, const std::wstring&) override
        {
            // Set right before returning, because the reason in the expected log message is the
            // system's text for this value.
            errno = reason;
            return false;
        }

        // Opens through the mount list come here: a file that is there is refused too.
        bool GetFoundFile(Engine::FilePtr& out, const std::wstring& path, bool& found) override
        {
            // Reports the file as found even though opening it fails. That is what separates a
            // refused file from a missing one, which would count as a normal first start.
            found = Exists(path);
            return found && GetFile(out, path);
        }

        int reason;
    };

    // Only the first name can be chosen; the others are numbered. Three players by default are P,
    // P1 and P2, so no name repeats.
    std::string Players(size_t count, const std::string& firstName = "P")
    {
        std::string text = "<PROFILMANAGER>";
        for (size_t i = 0; i < count; ++i)
            text += "<PROFIL><NAME> \"|" + (i == 0 ? firstName : "P" + std::to_string(i)) + "|\" </NAME></PROFIL>";
        return text + "</PROFILMANAGER>";
    }
}

// A file owned by another user, locked by another program or on a failing disk used to count as
// a first start, and the first save replaced it with an empty one.
TEST_F(Profiles, AFileThatCanNotBeOpenedIsNeverWrittenOver)
{
    const std::string stored = Fixture("two_players.prf");
    // Each errno value is paired with the C library's text for it, which must show up in brackets
    // in the log.
    const struct
    {
        int reason;
        const char* said;
    } cases[] = {{EACCES, "(Permission denied)"}, {EMFILE, "(Too many open files)"}, {EIO, "(Input/output error)"}};
    for (const auto& refused : cases)
    {
        SCOPED_TRACE(refused.said);
        folder.Write("profile.prf", stored);
        // The old folder has to be unmounted while the member still points to it; after the
        // assignment below it could no longer be named.
        Engine::FileSystems::Remove(save);
        save = std::make_shared<RefusingFileSystem>(
            Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, folder.Root(), false), refused.reason);
        Engine::FileSystems::Add(save);
        LogLines lines;
        auto manager = Open();
        EXPECT_EQ(manager->GetCount(), 0u);
        EXPECT_TRUE(lines.Has(std::string("LoadFromDisc profile.prf can not be opened ") + refused.said)) << lines.text;

        ASSERT_TRUE(manager->AddProfil(true, std::make_shared<BaseProfil>(L"New")));
        // Adding, deleting and destroying would each write in a normal run. Here they must leave
        // the file alone, and one warning has to cover them all.
        manager->DeleteProfil(manager->Get(L"New"));
        manager.reset();
        EXPECT_EQ(lines.Count(" WAR "), 1u) << lines.text;
        EXPECT_EQ(Writes(), 0);
        EXPECT_EQ(folder.Read("profile.prf"), stored);
        // No copy is made, because the content could not be read and is not known to be damaged;
        // the original stays in place.
        EXPECT_FALSE(folder.Exists("profile.prf.bad"));
    }
}

// Ten thousand players took minutes to show and to leave, a name of a megabyte over a gigabyte.
TEST_F(Profiles, PlayersAndNamesBeyondTheBoundsAreRefusedAndKeptAside)
{
    // The limit itself is still allowed and one more is not. The message for the longer name
    // speaks of 65 characters, so the limit is 64.
    const std::string longest(Misc::kMaxProfilNameLength, 'x');
    const std::string tooLong(Misc::kMaxProfilNameLength + 1, 'x');
    // The count is what remains after refusal: of 10000 players 10 stay and 9990 are refused, and
    // of three players with one name too long two stay. A copy is expected only where a player was
    // dropped, since the next save would lose it; a player who merely receives a name is not lost.
    const struct
    {
        const char* what;
        std::string bytes;
        size_t count;
        const char* said;
        bool keptAside;
    } cases[] = {
        {"as many players as there may be", Players(10, longest), 10, nullptr, false},
        {"one player too many", Players(11), 10, "profile.prf: 1 players beyond the most of 10 refused (", true},
        {"ten thousand players", Players(10000), 10, "profile.prf: 9990 players beyond the most of 10 refused (", true},
        {"a name too long", Players(3, tooLong), 2, "profile.prf: a player name of 65 characters refused", true},
        {"a player without a name",
         "<PROFILMANAGER><PROFIL><NAME> \"|Player 1|\" </NAME></PROFIL><PROFIL/></PROFILMANAGER>", 2,
         "profile.prf: a player without a name is named \"Player 2\" (", false},
    };
    for (const auto& file : cases)
    {
        SCOPED_TRACE(file.what);
        folder.Write("profile.prf", file.bytes);
        std::filesystem::remove(folder.Path() / "profile.prf.bad");
        LogLines lines;
        // Taken anew in each round, because the counter runs on and the manager of the previous
        // round wrote when it was destroyed.
        const int writes = Writes();
        auto manager = Open();
        EXPECT_EQ(manager->GetCount(), file.count);
        EXPECT_EQ(Writes(), writes) << "reading writes nothing";
        // An empty message marks the case within the bounds, which has to load without a single
        // log line.
        if (!file.said)
        {
            EXPECT_EQ(lines.text, "");
            continue;
        }
        // One warning for the whole file, even with 9990 players refused, so a huge file can not
        // flood the log.
        EXPECT_EQ(lines.Count(" WAR "), 1u) << lines.text;
        EXPECT_TRUE(lines.Has(file.said)) << lines.text;
        if (file.keptAside)
            EXPECT_EQ(folder.Read("profile.prf.bad"), file.bytes);
        else
            EXPECT_FALSE(folder.Exists("profile.prf.bad"));
    }
}
