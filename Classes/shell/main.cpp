// The process entry of tessera-stars: the platform shell runs the program
// with the application controller as the application's delegate.
#include <cstdio>
#include <cstdlib>

#include "shell/LinuxShell.h"

// Present in builds with LeakSanitizer.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

int main(int argc, char** argv)
{
    LinuxShell shell;
    const int status = shell.main(argc, argv);
    // The program leaves without tearing anything down: the scene graph,
    // the engine's singletons and the GL window stay as they are, and no
    // destructor of a static object runs (nothing of the game can run
    // during a teardown). Every file is already written.
    std::fflush(nullptr);
    if (__lsan_do_leak_check)
        __lsan_do_leak_check();
    std::_Exit(status);
}
