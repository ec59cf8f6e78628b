#include "main/WinMain.h"

#include <string>

// The process entry: the arguments become the command line the program entry expects.
int main(int argc, char** argv)
{
    std::string commandLine = Platform::CommandLineFromArguments(argc, argv);
    return WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
