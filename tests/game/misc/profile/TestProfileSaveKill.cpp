#include "ProfileTestSupport.h"

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using ProfileTests::Manager;

namespace
{
    using ProfileSaves = ProfileTests::SaveFolder;

    constexpr size_t kPlayers = 8;
    constexpr int kValues = 40;

    // The round the last save had reached, or -1 when the players do not read back whole.
    int ReadBackRound(Manager& manager)
    {
        if (manager.GetCount() != kPlayers)
            return -1;
        int round = -1;
        for (const std::shared_ptr<Misc::BaseProfil>& player : manager.GetProfils())
        {
            if (player->GetValues().size() != kValues + 1)
                return -1;
            round = std::max(round, std::stoi(player->GetValue(L"ROUND")));
        }
        return round;
    }
}

// The game saves its players as it goes (after every level, at its end). A save cut off anywhere,
// by a crash or a killed process, leaves the last whole file: the new one is written beside it and
// takes its place only when complete.
TEST_F(ProfileSaves, APlayerFileSavedOverAndOverReadsBackWholeWhereverTheWriterIsKilled)
{
    {
        const std::unique_ptr<Manager> manager = Open();
        for (size_t p = 0; p < kPlayers; ++p)
        {
            auto player = std::make_shared<Misc::BaseProfil>(L"Player " + std::to_wstring(p));
            for (int v = 0; v < kValues; ++v)
                player->SetValue(L"VALUE_" + std::to_wstring(v), std::wstring(40, static_cast<wchar_t>(L'a' + v % 26)));
            player->SetValue(L"ROUND", L"0");
            ASSERT_TRUE(manager->AddProfil(p == 0, player));
        }
        ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
    }

    // Each kill waits for the writer to finish 0 to 2 saves, then falls anywhere in the next one.
    const auto before = std::chrono::steady_clock::now();
    {
        const std::unique_ptr<Manager> manager = Open();
        ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
    }
    const auto saveTime =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before);
    std::mt19937 random(77);
    int lastRound = 0;
    int finishedSaves = 0;
    for (int kill = 0; kill < 200; ++kill)
    {
        // The writer reports its load and every save it has finished.
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t writer = fork();
        ASSERT_NE(writer, -1);
        if (writer == 0)
        {
            close(progress[0]);
            // Loads what is there and saves again and again, one player's round further each time.
            const std::unique_ptr<Manager> manager = Open();
            int round = ReadBackRound(*manager);
            if (round < 0)
                _exit(3);
            const char step = 1;
            if (write(progress[1], &step, 1) != 1)
                _exit(4);
            const std::vector<std::shared_ptr<Misc::BaseProfil>> players = manager->GetProfils();
            for (size_t n = 0;; ++n)
            {
                players[n % players.size()]->SetValue(L"ROUND", std::to_wstring(++round));
                manager->SaveToDisc(L"profile.prf");
                if (write(progress[1], &step, 1) != 1)
                    _exit(4);
            }
        }
        close(progress[1]);
        const int saves = static_cast<int>(random() % 3);
        char step = 0;
        int seen = 0;
        while (seen <= saves && read(progress[0], &step, 1) == 1)
            ++seen;
        close(progress[0]);
        if (seen == saves + 1)
        {
            finishedSaves += saves;
            std::this_thread::sleep_for(std::chrono::microseconds(random() % (saveTime.count() + 1)));
        }
        ::kill(writer, SIGKILL);
        int status = 0;
        waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer found a damaged file at kill " << kill;

        const std::unique_ptr<Manager> manager = Open();
        const int round = ReadBackRound(*manager);
        ASSERT_GE(round, lastRound) << "kill " << kill;
        lastRound = round;
    }
    // Every save a writer finished before its kill is in the file.
    EXPECT_GT(finishedSaves, 100);
    EXPECT_GE(lastRound, finishedSaves);
}
