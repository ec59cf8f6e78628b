#include "main/WinMain.h"

#include "platform/heap/HeapSetup.h"
#include "platform/win32/window/MessageQueue.h"

#include <cstddef>
#include <string>
#include <thread>

namespace
{
    // About what a start writes into the heap's huge pages by the time the main menu shows.
    constexpr size_t kStartHeap = size_t(96) << 20;
}

// The process entry: the arguments become the command line the program entry expects.
int main(int argc, char** argv)
{
    Platform::TurnTerminationIntoQuit();
    // Start-up loads and frees many documents; their memory stays in the heap for the next one.
    Platform::RetainFreedHeap();
    // Large blocks, the driver's among them, are carved from huge pages.
    Platform::BackHeapWithHugePages();
    // The system backs those pages while the window and the graphics driver are made, instead
    // of page by page under the loading.
    std::thread([] { Platform::PopulateHugePages(kStartHeap); }).detach();
    std::string commandLine = Platform::CommandLineFromArguments(argc, argv);
    return WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
