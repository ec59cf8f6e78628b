#include <cstdlib>
#include <sys/statvfs.h>
#include <unistd.h>

// Set before main in every test executable, so it holds however the executable is started (by
// CTest, by hand, or as the program that a test runs, which inherits it).
namespace
{
    // Mesa's software rasteriser (llvmpipe) draws on a pool of threads that it starts with each
    // GL context and that are still about when the process ends. LeakSanitizer stops every thread
    // at exit to scan its stack, and with that pool running its tracer now and then crashed
    // ("Tracer caught signal 11") after every test had passed, failing the run. With no pool
    // llvmpipe draws on the calling thread: the same pictures, and an exit that is the same every
    // time. A value set outside stays.
    const bool kRasteriserOnCallingThread = setenv("LP_NUM_THREADS", "0", 0) == 0;

    // The tests' folders live as long as a case and are never meant to outlast the machine, yet
    // every save the game makes in them waits for the disk (a save syncs its file and folder so
    // that a power cut keeps it): the players' kill test alone waited most of its minutes on the
    // disk. Memory that the system offers as a file system holds them as well, and a killed
    // process leaves the same files there. Taken only where it has room to spare; a folder set
    // outside stays. The program's own tests stay on the disk: they copy the whole program (a
    // hard link there), and a case the time limit stops would leave its copy in memory.
    constexpr const char* kMemoryFolder = "/dev/shm";
    constexpr unsigned long long kMemoryFolderRoom = 1ull << 30;

    bool TemporaryFolderInMemory()
    {
#ifdef MAHJONGG_TEMPORARY_FOLDER_ON_DISK
        return false;
#endif
        if (std::getenv("TMPDIR") || access(kMemoryFolder, W_OK | X_OK) != 0)
            return false;
        struct statvfs room = {};
        if (statvfs(kMemoryFolder, &room) != 0 ||
            static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < kMemoryFolderRoom)
            return false;
        return setenv("TMPDIR", kMemoryFolder, 0) == 0;
    }

    const bool kTemporaryFolderInMemory = TemporaryFolderInMemory();
}
