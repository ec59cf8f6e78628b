#include "main/WinMain.h"

#include "platform/heap/HeapSetup.h"
#include "platform/win32/window/MessageQueue.h"

#include <string>

// The process entry: the arguments become the command line the program entry expects.
int main(int argc, char** argv)
{
    Platform::TurnTerminationIntoQuit();
    // Start-up loads and frees many documents; their memory stays in the heap for the next one.
    Platform::RetainFreedHeap();
    // Large blocks, the driver's among them, are carved from huge pages.
    Platform::BackHeapWithHugePages();
    std::string commandLine = Platform::CommandLineFromArguments(argc, argv);
    return WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
