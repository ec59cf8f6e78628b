#include <cstdlib>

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
}
