#ifndef TESSERA_STARS_COMMON_LINUXSHELL_H
#define TESSERA_STARS_COMMON_LINUXSHELL_H

#include <chrono>
#include <memory>
#include <string>

#include "base/ShellOptions.h"
#include "platform/linux/TSMainLoop.h"
#include "shell/AppController.h"
#include "shell/Script.h"

class AlertView;

namespace tessera {
struct TSGLWindowOptions;
}

/**
 * The program's shell on Linux: reads the command line, sets up the file
 * locations, the device facts, the journal and the window, lets the
 * application controller launch the game, and then runs the frame timer's
 * loop. Every pass of the loop handles the SDL events (touches, the
 * window's focus and minimised state as resign and become active, closing
 * the window, a new window size: the screen in points follows it at the
 * launch's pixels per point, and the game lays itself out on it), SIGINT,
 * SIGTERM and SIGHUP, the end of the display's connection, and the
 * main-thread task queue; every tick runs the script's commands of that
 * frame before the director's main loop. Quitting (the window closed, a
 * signal, the display's end, the script's quit, or --frames reached: frames
 * that a script holds at an await do not count) goes through the
 * resign-active path first, so the game saves, and then leaves the loop
 * without tearing the scene graph down; nothing is asked of a display that
 * has ended. The quit is the last save: with a display, a quit from the
 * window whose save failed holds on the failed save's warning (shown again
 * when an earlier save showed it) until the warning is answered or the quit
 * is asked again (a signal, the window closed again, the display's end),
 * then saves once more, without waiting again, and leaves by that save's
 * outcome. The display's end is asked of its connection before every call
 * that would reach the display. A quit the system asks for (a signal, the
 * display's end) that the loop has not taken within a few seconds, its main
 * thread held inside the display (a frozen server, a GL driver spinning on
 * a connection that ended), is answered by the loop's watchdog: the quit's
 * save from the state the last whole frame left, and the end by its outcome
 * (endStalledQuit); one that comes while the game works (a save on slow
 * storage, a long frame) is the loop's to take at its next frame, however
 * long that takes. Before the first frame every call on the display is
 * bounded as the display's handshake is, and a quit signal ends a wait on
 * it at once. A quit signal ignored when the program started (SIGHUP
 * under nohup) stays ignored. The platform's
 * alerts are drawn in the window (PlatformOverlay) and answered there by a
 * tap (with a display), by the script, or after --alert-frames. A program
 * refused the writable folder says so in the system's message box when
 * there is a display (SystemMessageBox). SIGPIPE is dropped: a standard
 * error without a reader does not end the game.
 */
class LinuxShell : private ScriptTarget {
public:
    LinuxShell() = default;
    LinuxShell(const LinuxShell&) = delete;
    LinuxShell& operator=(const LinuxShell&) = delete;

    /**
     * Runs the program; returns its exit status: 0 after a quit, 1 when the
     * game did not start or a screenshot failed, 2 for bad options or input
     * and when the window or its GL context cannot be made, 3 when the last
     * save before the end was not written, 4 when another program plays on
     * the same writable folder (this one then writes nothing there but a
     * journal line).
     */
    int main(int argc, char** argv);

    /** The exit status of a program refused the writable folder. */
    static constexpr int kFolderInUse = 4;

    /**
     * Ends the process with `status` without tearing anything down (the
     * leak check of a build with LeakSanitizer first).
     */
    [[noreturn]] static void endProcess(int status);

    /** The frame being run: the frame timer's ticks so far. */
    unsigned long getFrame() const { return m_frame; }

private:
    int setUp(int argc, char** argv);
    /**
     * Takes the writable folder for this program alone (the folder itself
     * locked until the program ends, and the earlier releases' lock file in
     * it; the system lets go of them when the program dies): -1 when taken,
     * else the exit status of a program that may not play on it.
     */
    int lockWritableFolder(const std::string& writable);
    /**
     * Locks the earlier releases' lock file (kWritableFolderLockName) in the
     * locked folder when a regular file stands there (one with other names
     * locked, then replaced by a locked file of the folder's own), or one
     * made there when nothing stands there: 0 when it is locked or passed
     * over, else the errno (EWOULDBLOCK: another program holds it).
     */
    int lockEarlierReleasesFile();
    /** Takes the lock file open as `fd` (flock, exclusive, not waiting), marked as this release's; false with errno. */
    static bool holdLockFile(int fd);
    /** Marks the lock file this program holds as `fd` as held by this release (beside what earlier releases ask). */
    static void markHeldByThisRelease(int fd);
    /** Whether the lock file open as `fd` is held by a program of this release (its mark). */
    static bool heldByThisRelease(int fd);
    void quit(const char* reason);
    /** Leaves the loop after a quit that waited for its warning, saving once more. */
    void endHeldQuit();
    /**
     * The watchdog's answer for a main thread held inside the display (see
     * TSMainLoop::startWatchdog), on the watchdog's thread under the frame
     * gate: before the game has launched, the end with status 2 and why,
     * nothing to save; after, the quit's save and the end by its outcome
     * (status 2 for a display that did not answer in the launch's bound and
     * a save that was written). Ends the process.
     */
    [[noreturn]] void endStalledQuit(tessera::TSMainLoop::QuitSource source, const char* call);
    /** Journals the exit by the last save's outcome (and a failed screenshot or script) and returns its status. */
    int exitStatus();
    void beforeTick();
    void afterTick();

    void scriptTouch(TouchPhase phase, float x, float y) override;
    void scriptSetActive(bool active) override;
    void scriptQuit() override;
    void scriptScreenshot(const std::string& path) override;
    void scriptKeyBack() override;
    void scriptAlert(int button) override;
    void scriptResize(int width, int height) override;
    void scriptLayout() override;
    bool scriptAwait(const ScriptCommand& command) override;
    void fitWindowToDisplay(tessera::TSGLWindowOptions& window);
    void screenResized();

    ShellOptions m_options;
    Script m_script;
    std::unique_ptr<AppController> m_controller;
    unsigned long m_frame = 0;
    // The script's frames: those not spent holding at an await.
    unsigned long m_scriptFrame = 0;
    bool m_scriptHolding = false;
    // The await being held at (its line in the script), since when and for how many frames.
    int m_awaitLine = 0;
    std::chrono::steady_clock::time_point m_awaitStart;
    unsigned long m_awaitFrames = 0;
    /** The game has launched: from here on a quit saves. */
    bool m_launched = false;
    bool m_quitting = false;
    /** The quit's resign has run: the game is not made active again. */
    bool m_quitResigned = false;
    /** The failed save's warning that a quit whose save failed waits on to be answered; null: none waits. */
    std::shared_ptr<AlertView> m_quitWarning;
    bool m_failed = false;
    /** The locked descriptor of the writable folder (lockWritableFolder); -1 before it is taken. */
    int m_lock = -1;
    /** The locked descriptor of the earlier releases' lock file in it; -1: passed over. */
    int m_earlierLock = -1;
};

#endif
