#pragma once

#include "platform/win32/system/Process.h"
#include "platform/win32/window/Window.h"

// The program: prepares the process, starts the engine with the game's start parameters, runs
// the game until its window closes and shuts everything down in order. Only the command line is
// used, in the ANSI code page, without the program's name. Returns the exit code: the main
// loop's, or -1 when the engine did not start.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, char* commandLine, int showCommand);

// Makes the executable's folder the working folder, so the game finds its files there whatever
// folder it was started from.
void SetCurrentDirectoryToApplication();
