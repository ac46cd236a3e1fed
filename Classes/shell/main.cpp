// The process entry of tessera-stars: the platform shell runs the program
// with the application controller as the application's delegate.
#include "shell/LinuxShell.h"

int main(int argc, char** argv)
{
    LinuxShell shell;
    LinuxShell::endProcess(shell.main(argc, argv));
}
