#ifndef TESSERA_STARS_COMMON_CRASHREPORT_H
#define TESSERA_STARS_COMMON_CRASHREPORT_H

class Journal;

/**
 * The program's last words when it crashes. On SIGSEGV, SIGBUS, SIGFPE,
 * SIGILL or SIGABRT it writes, at the end of the journal (when one is open)
 * and then to standard error, the lines
 *
 *     frame<TAB>app<TAB>crash<TAB>signal=SIGSEGV
 *     frame<TAB>app<TAB>crash_frame<TAB>index=0<TAB>at=tessera-stars(function+0x1f) [0x...]
 *     ...
 *
 * one crash_frame line for each frame of the crashing thread's stack, the
 * innermost first (the report's own two frames, then the signal's), named
 * as far as the program's dynamic symbols allow. Then it ends the program
 * by the same signal with the system's default action, so the exit status
 * is still that of the signal (128 + signal in a shell) and a core dump is
 * still made where the system makes them.
 *
 * The report is the game process's alone: a process forked from it (a
 * library's helper, such as SDL's message box) inherits the handlers, and
 * a crash there ends that process by its signal with no report, in the
 * journal or on the standard error they share. The journal comes first, so
 * that a standard error without a reader costs nothing of the report.
 *
 * Everything the report needs is made at install: the backtrace library is
 * loaded, a pipe takes the symbol lines, and the main thread gets a stack of
 * its own for the handler, so that a stack overflow on it reports too. The
 * handler itself only calls what is safe in a signal handler and writes to
 * the journal's descriptor directly, at its end, without its lock.
 *
 * Installed after the sanitizers' own handlers, it replaces them for these
 * signals: a program built with AddressSanitizer reports its memory errors
 * as before, and a crash signal through this report.
 */
class CrashReport {
public:
    /** Installs the handlers (again: only once); lines go to `journal` while it is open. */
    static void install(const Journal* journal);
};

#endif
