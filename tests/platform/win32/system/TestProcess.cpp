/*
 * Checks what a process learns about itself: its command line, the path of its executable, its
 * working folder and its thread ids. The command line tests only convert given arguments, while
 * the others ask the running test process and compare with what std::filesystem, getpid and /proc
 * say.
 */
#include "platform/win32/system/Process.h"

#include "platform/win32/system/FileApi.h"

#include "support/WorkingFolderGuard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
    // Puts a program path in front, as in argv, which the result has to leave out; with no further
    // arguments the expected text is therefore empty.
    std::string commandLineOf(std::vector<const char*> arguments)
    {
        arguments.insert(arguments.begin(), "/opt/game/Mahjongg");
        return Platform::CommandLineFromArguments(static_cast<int>(arguments.size()), arguments.data());
    }
}

TEST(ProcessCommandLine, JoinsArgumentsAfterTheProgramNameAndQuotesThoseWithBlanks)
{
    struct Case
    {
        std::vector<const char*> arguments;
        std::string expected;
    };
    // Quotes appear only around an argument with a space or tab, or an empty one, which would
    // otherwise vanish from the line.
    const std::vector<Case> cases = {
        {{}, ""},
        {{"-DEBUG"}, "-DEBUG"},
        {{"-THREADS", "RENDER", "UPDATE"}, "-THREADS RENDER UPDATE"},
        {{"-ADD_FILESYSTEM", "GOB 10 /home/me/My Games/extra.gob"},
         "-ADD_FILESYSTEM \"GOB 10 /home/me/My Games/extra.gob\""},
        {{"-LANGUAGE", ""}, "-LANGUAGE \"\""},
        {{"a\tb"}, "\"a\tb\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandLineOf(c.arguments), c.expected);
}

TEST(ProcessCommandLine, ReencodesUtf8ArgumentsIntoTheAnsiPage)
{
    // "ü" is 0xFC in the ANSI page; a character the page lacks becomes '?'.
    EXPECT_EQ(commandLineOf({"-LANGUAGE", "M\xC3\xBCnchen"}), "-LANGUAGE M\xFCnchen");
    // Three UTF-8 bytes form one character, so one '?' comes out and not three.
    EXPECT_EQ(commandLineOf({"\xE6\x97\xA5"}), "?");
}

TEST(ProcessPaths, ModuleFileNameIsTheExecutableInWindowsForm)
{
    wchar_t buffer[4096];
    // The length leaves out the closing zero, so it can be used as the string's size.
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 4096);
    ASSERT_GT(length, 0u);
    const std::wstring path(buffer, length);
    EXPECT_EQ(path.front(), L'\\');
    EXPECT_EQ(path.find(L'/'), std::wstring::npos);
    EXPECT_TRUE(std::filesystem::exists(Platform::ResolvePath(path)));

    // Too small: cut to size - 1 units, and the size comes back.
    wchar_t small[4];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 4u);
    EXPECT_EQ(std::wstring(small), path.substr(0, 3));
}

TEST(ProcessPaths, CurrentDirectoryAsksForItsSizeAndFollowsSetCurrentDirectory)
{
    // The working folder belongs to the whole process, so it must be put back for the tests that
    // follow.
    const TestSupport::WorkingFolderGuard guard;
    const std::filesystem::path target = std::filesystem::temp_directory_path();
    ASSERT_TRUE(SetCurrentDirectoryW(Platform::ToWindowsPath(target).c_str()));

    // Asking with size 0 counts the closing zero; the successful call below returns one less.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    ASSERT_GT(needed, 1u);
    std::wstring buffer(needed, L'\0');
    EXPECT_EQ(GetCurrentDirectoryW(needed, buffer.data()), needed - 1);
    buffer.resize(needed - 1);
    EXPECT_EQ(buffer, Platform::ToWindowsPath(std::filesystem::current_path()));
    // The temporary folder's path may lead through links, while the current path is reported with
    // them resolved.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(target));

    EXPECT_FALSE(SetCurrentDirectoryW(L"\\no\\such\\folder\\at\\all"));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(target));
}

TEST(ProcessThreads, CurrentThreadIdIsTheKernelsIdOfTheCallingThread)
{
    // The log's heads show it, so it must be the number that top and a debugger show beside them.
    const DWORD mainId = GetCurrentThreadId();
    // On Linux the first thread's id equals the process id.
    EXPECT_EQ(mainId, static_cast<DWORD>(getpid())) << "the test runs on the process's first thread";

    DWORD workerId = 0;
    DWORD workerAgain = 0;
    bool workerListed = false;
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        workerAgain = GetCurrentThreadId();
        // Looked up inside the worker, because the entry is there only while the thread lives.
        workerListed = std::filesystem::exists("/proc/self/task/" + std::to_string(workerId));
    });
    worker.join();
    EXPECT_NE(workerId, mainId);
    EXPECT_EQ(workerAgain, workerId);
    EXPECT_TRUE(workerListed);
    EXPECT_EQ(GetCurrentThreadId(), mainId);
}
