#include "shell/LinuxShell.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/AudioJournal.h"
#include "base/Journal.h"
#include "base/MainThreadQueue.h"
#include "base/platformFiles.h"
#include "core/TSObject.h"
#include "dialogs/DialogKit.h"
#include "director/TSDirector.h"
#include "draw/TSClippingNode.h"
#include "files/TSFileUtils.h"
#include "files/tsOwnFiles.h"
#include "input/TSKeypadDispatcher.h"
#include "input/TSTouch.h"
#include "input/TSTouchDelegateProtocol.h"
#include "input/TSTouchDispatcher.h"
#include "labels/TSLabelAtlas.h"
#include "labels/TSLabelBMFont.h"
#include "labels/TSLabelTTF.h"
#include "menus/TSMenuItem.h"
#include "network/NativeAlert.h"
#include "platform/linux/TSApplication.h"
#include "platform/linux/TSEGLView.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "platform/linux/TSMainLoop.h"
#include "platform/linux/tsDisplayConnection.h"
#include "scene/TSLayer.h"
#include "scene/TSScene.h"
#include "services/AlertView.h"
#include "services/BundleInfo.h"
#include "services/Device.h"
#include "services/PlatformWindow.h"
#include "services/platformTexts.h"
#include "shell/CommandLine.h"
#include "shell/CrashReport.h"
#include "shell/NetworkSetUp.h"
#include "shell/SystemMessageBox.h"
#include "sprites/TSSprite.h"
#include "state/SaveFiles.h"

using namespace tessera;

// Present in builds with LeakSanitizer.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

const char* const kProgram = "tessera-stars";
const char* const kSummary = "The star-popping puzzle game.\n"
                             "\n"
                             "A script (--script) holds lines of \"<frame> <command> [arguments]\", '#' starting\n"
                             "a comment; a command runs before the update of that frame. Commands: tap X Y,\n"
                             "down X Y, move X Y, up X Y (design points, y up from the bottom), background,\n"
                             "foreground, quit, screenshot FILE, key back, alert BUTTON (answers the alert on\n"
                             "top with the button of that index, 0 its cancel button when it has one), resize\n"
                             "W H (the window becomes W x H pixels), layout, await SERVICE EVENT [COUNT] (the\n"
                             "script's frames stop counting until the journal has COUNT such lines).";

// The script's finger: an id that neither the mouse (0) nor SDL's fingers use.
constexpr int kScriptTouchId = INT_MAX;

/**
 * Sees every touch the director's dispatcher hands out, first of all, and
 * writes it to the journal; it claims touches without swallowing them, so
 * every other handler gets them as before.
 */
class TouchProbe : public TSObject, public TSTargetedTouchDelegate {
public:
    bool tsTouchBegan(TSTouch* touch, TSEvent*) override
    {
        record("began", touch);
        return true;
    }
    void tsTouchMoved(TSTouch* touch, TSEvent*) override { record("moved", touch); }
    void tsTouchEnded(TSTouch* touch, TSEvent*) override { record("ended", touch); }
    void tsTouchCancelled(TSTouch* touch, TSEvent*) override { record("cancelled", touch); }

private:
    static void record(const char* phase, TSTouch* touch)
    {
        const TSPoint point = touch->getLocation();
        Journal::sharedJournal()->write(
            "app", "touch", {{"phase", phase}, {"id", touch->getID()}, {"x", point.x}, {"y", point.y}});
    }
};

const char* languageCode(LanguageType language)
{
    static const char* const kCodes[] = {"en", "zh", "fr", "it", "de", "es", "nl",
                                         "ru", "ko", "ja", "hu", "pt", "ar"};
    const int index = static_cast<int>(language);
    return index >= 0 && index < static_cast<int>(sizeof kCodes / sizeof kCodes[0]) ? kCodes[index] : "en";
}

bool isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for the list of options.\n", kProgram, message.c_str(),
                 kProgram);
    return 2;
}

int startError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 2;
}

void dropSignal(int) {}

/** The journal's name of a quit the loop reports. */
const char* quitReason(TSMainLoop::QuitSource source)
{
    return source == TSMainLoop::kQuitSignal          ? "signal"
           : source == TSMainLoop::kQuitDisplayLost   ? "display_lost"
           : source == TSMainLoop::kQuitDisplaySilent ? "display_silent"
                                                      : "window_closed";
}

/**
 * A write to a pipe that has no reader left (the standard error of a pager
 * that quit) fails with EPIPE rather than ending the game. The signal is
 * caught, not ignored, so that a program the game starts gets the default
 * action back when it runs.
 */
void ignoreBrokenPipes()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = dropSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

/**
 * The boxes of what a scene shows, for the script's layout command, as
 * "group:kind:left,bottom,right,top[:frame]" in design points (y up),
 * separated by ';'. Kinds: b a menu item, l a text, p any other image; an
 * image or a button drawn from a named sprite frame adds that frame's name,
 * and the texts a button carries (its count, its caption) follow the
 * button. A group is the layer that holds the node: the scene's child (a
 * dialog, the play layer), or a coloured or plain layer within it (the
 * board's stars, a sign rising over a dialog); a menu is none.
 */
class LayoutWalker {
public:
    std::string walk(TSNode* scene)
    {
        if (scene && scene->getChildren())
            for (TSObject* object : *scene->getChildren())
                visit(static_cast<TSNode*>(object), -1);
        return m_list;
    }

private:
    void visit(TSNode* node, int group)
    {
        if (!node->isVisible())
            return;
        if (auto* rgba = dynamic_cast<TSRGBAProtocol*>(node); rgba && rgba->getDisplayedOpacity() == 0)
            return;
        // What a stencil shows depends on the stencil: left out.
        if (dynamic_cast<TSClippingNode*>(node))
            return;
        // A menu is a layer too, but no group of its own: its buttons are its dialog's.
        const bool plainLayer = dynamic_cast<TSLayer*>(node) && !dynamic_cast<TSLayerRGBA*>(node);
        if (group < 0 || plainLayer || dynamic_cast<TSLayerColor*>(node))
            group = m_groups++;
        if (dynamic_cast<TSMenuItem*>(node)) {
            auto* item = dynamic_cast<TSMenuItemSprite*>(node);
            add(node, group, 'b', item ? DialogKit::frameNameOf(item->getNormalImage()) : std::string());
            // Of a button's children only its texts: the rest are its images.
            if (TSArray* children = node->TSNode::getChildren())
                for (TSObject* object : *children)
                    if (isText(static_cast<TSNode*>(object)))
                        visit(static_cast<TSNode*>(object), group);
            return;
        }
        if (isText(node)) {
            auto* bmfont = dynamic_cast<TSLabelBMFont*>(node);
            auto* atlas = dynamic_cast<TSLabelAtlas*>(node);
            auto* ttf = dynamic_cast<TSLabelTTF*>(node);
            const char* text = bmfont ? bmfont->getString() : atlas ? atlas->getString() : ttf->getString();
            if (text && *text)
                add(node, group, 'l');
            return;
        }
        if (dynamic_cast<TSSprite*>(node))
            add(node, group, 'p', DialogKit::frameNameOf(node));
        // Every node child, a widget's renderer nodes included.
        if (TSArray* children = node->TSNode::getChildren())
            for (TSObject* object : *children)
                visit(static_cast<TSNode*>(object), group);
    }

    static bool isText(TSNode* node)
    {
        return dynamic_cast<TSLabelBMFont*>(node) || dynamic_cast<TSLabelAtlas*>(node) ||
               dynamic_cast<TSLabelTTF*>(node);
    }

    void add(TSNode* node, int group, char kind, const std::string& frame = std::string())
    {
        const TSSize size = node->getContentSize();
        if (size.width <= 0.0f || size.height <= 0.0f)
            return;
        float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
        for (const TSPoint& corner : {TSPoint(0.0f, 0.0f), TSPoint(size.width, 0.0f), TSPoint(0.0f, size.height),
                                      TSPoint(size.width, size.height)}) {
            const TSPoint at = node->convertToWorldSpace(corner);
            left = std::min(left, at.x);
            bottom = std::min(bottom, at.y);
            right = std::max(right, at.x);
            top = std::max(top, at.y);
        }
        char box[96];
        std::snprintf(box, sizeof box, "%d:%c:%.1f,%.1f,%.1f,%.1f", group, kind, left, bottom, right, top);
        if (!m_list.empty())
            m_list += ';';
        m_list += box;
        if (!frame.empty())
            m_list += ':' + frame;
    }

    std::string m_list;
    int m_groups = 0;
};

} // namespace

int LinuxShell::main(int argc, char** argv)
{
    // First of all, so that a crash at any step leaves its report.
    CrashReport::install(Journal::sharedJournal());
    ignoreBrokenPipes();
    const int failure = setUp(argc, argv);
    if (failure >= 0)
        return failure;

    Journal* journal = Journal::sharedJournal();
    TSMainLoop* loop = TSMainLoop::sharedMainLoop();

    m_controller = std::make_unique<AppController>();
    if (!m_controller->applicationDidFinishLaunching()) {
        journal->write("app", "exit", {{"status", 2}});
        return startError("cannot start: " + m_controller->getLaunchError());
    }
    if (!loop->isRunning()) {
        journal->write("app", "exit", {{"status", 1}, {"reason", "the game did not start"}});
        std::fprintf(stderr, "%s: the game did not start\n", kProgram);
        return 1;
    }
    m_launched = true;

    TSEGLView* view = m_controller->getViewController()->getView();
    view->setFrameSizeListener([this] { screenResized(); });

    auto* probe = new TouchProbe();
    TSDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(probe, INT_MIN, false);
    probe->release();

    // As on the phone, the platform tells of becoming active right after the launch.
    m_controller->applicationDidBecomeActive();

    if (m_options.quitAfterFrames && m_options.frames == 0)
        quit("frames");
    loop->run();
    loop->stopWatchdog();
    NetworkSetUp::stop();

    if (!m_quitting)
        journal->write("app", "end", {{"reason", "director_end"}});
    loop->setQuitHandler(nullptr);
    loop->setActiveHandler(nullptr);
    loop->setIterationHandler(nullptr);
    loop->setTickHandlers(nullptr, nullptr);
    view->setFrameSizeListener(nullptr);
    return exitStatus();
}

int LinuxShell::exitStatus()
{
    // A last save that was not written leaves the player's progress behind.
    const bool saved = SaveFiles::lastSaveSucceeded();
    const int status = m_failed ? 1 : saved ? 0 : 3;
    if (!saved && !m_failed)
        std::fprintf(stderr, "%s: the last save was not written (see the journal's save_failed lines)\n",
                     kProgram);
    Journal::sharedJournal()->write("app", "exit", {{"status", status}});
    return status;
}

void LinuxShell::endProcess(int status)
{
    // Nothing is torn down: the scene graph, the engine's singletons and the
    // GL window stay as they are, and no destructor of a static object runs
    // (nothing of the game can run during a teardown). Every file is
    // already written.
    std::fflush(nullptr);
    if (__lsan_do_leak_check)
        __lsan_do_leak_check();
    std::_Exit(status);
}

void LinuxShell::endStalledQuit(TSMainLoop::QuitSource source, const char* call)
{
    Journal* journal = Journal::sharedJournal();
    const bool silent = source == TSMainLoop::kQuitDisplaySilent;
    const auto bound = std::chrono::duration_cast<std::chrono::seconds>(TSMainLoop::kLaunchDisplayBound).count();
    const std::string why = silent ? "it did not answer within " + std::to_string(bound) + " s"
                            : source == TSMainLoop::kQuitSignal ? "a quit signal ended the wait for it"
                                                                : "its connection ended";
    const std::string held = TSEGLView::describeUnreachableDisplay() + ": " + why + " (" + call + ")";
    if (!m_launched) {
        // The launch waits on the display before the game has started: nothing to save.
        journal->write("app", "launch_failed", {{"step", "display"}, {"reason", held}});
        std::fprintf(stderr, "%s: cannot start: %s\n", kProgram, held.c_str());
        journal->write("app", "exit", {{"status", 2}});
        endProcess(2);
    }
    // The main thread is parked inside the display, the game as its last
    // whole frame left it: the quit's save, which needs no display, and the
    // end by its outcome.
    journal->write("app", "quit", {{"reason", quitReason(source)}});
    m_controller->saveAgain();
    if (silent && SaveFiles::lastSaveSucceeded()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, held.c_str());
        journal->write("app", "exit", {{"status", 2}, {"reason", held}});
        endProcess(2);
    }
    endProcess(exitStatus());
}

int LinuxShell::setUp(int argc, char** argv)
{
    // The options: environment first, then the command line.
    OptionParser parser(kProgram);
    CommandLine::addOptions(parser, m_options);
    std::string error;
    switch (parser.parse(
        argc, argv, [](const char* name) { return std::getenv(name); }, &error)) {
    case OptionParser::kHelp:
        std::fputs(parser.helpText(kSummary).c_str(), stdout);
        return 0;
    case OptionParser::kError:
        return usageError(error);
    case OptionParser::kRun:
        break;
    }
    if (!(error = m_options.check()).empty())
        return usageError(error);
    if (!m_options.script.empty() && !m_script.load(m_options.script, &error))
        return startError(error);
    ShellOptions::setCurrent(m_options);

    // Files: the resource root with the product's values, the writable folder, the journal.
    TSFileUtilsLinux::setApplicationName(kProgram);
    if (!m_options.resources.empty()) {
        if (!isFolder(m_options.resources))
            return startError("the resource root " + m_options.resources + " is not a folder");
        TSFileUtilsLinux::setResourceRoot(m_options.resources);
    }
    if (!m_options.writable.empty()) {
        if (!makeFolders(m_options.writable, &error))
            return startError(error);
        TSFileUtilsLinux::setWritablePath(m_options.writable);
    }
    if (!BundleInfo::load(TSFileUtilsLinux::getResourceRoot() + BundleInfo::kFileName, &error))
        return startError("cannot start: " + error + " (see --resources)");
    std::string writable = TSFileUtils::sharedFileUtils()->getWritablePath();
    if (writable.empty() || !isFolder(writable))
        return startError("cannot make the writable folder (see --writable)");
    // A relative folder (from the environment) is pinned to the working
    // folder of the start: the files are read where they are written.
    if (writable[0] != '/') {
        writable = CommandLine::absolutePath(writable);
        TSFileUtilsLinux::setWritablePath(writable);
    }
    // The device's language first: a program refused the folder says so in it.
    Device::setTablet(m_options.tablet);
    Device::setSystemVersion(m_options.systemVersion);
    Device::setPreferredLanguage(m_options.language);
    const int refused = lockWritableFolder(writable);
    if (refused >= 0)
        return refused;
    // From here on the folder is reached through the lock's descriptor
    // (TSFileUtilsLinux::holdWritableFolder): the game goes on in the folder
    // it locked, whatever becomes of its name.
    std::string byName;
    if (!TSFileUtilsLinux::holdWritableFolder(m_lock, &byName))
        std::fprintf(stderr, "%s: %s: the writable folder %s is reached by its name\n", kProgram, byName.c_str(),
                     writable.c_str());
    const std::string held = TSFileUtils::sharedFileUtils()->getWritablePath();
    std::string journalPath = m_options.journal;
    if (journalPath.empty()) {
        const std::string folder = platformFolder(&error);
        if (folder.empty())
            return startError(error);
        journalPath = folder + "journal.log";
    } else if (journalPath.compare(0, writable.size(), writable) == 0) {
        journalPath = held + journalPath.substr(writable.size());
    }
    if (!Journal::sharedJournal()->open(journalPath, &error))
        return startError(error);
    if (!byName.empty())
        Journal::sharedJournal()->write("app", "writable_by_name", {{"folder", writable}, {"reason", byName}});
    for (const ScriptCommand& command : m_script.getCommands())
        if (command.kind == ScriptCommand::kAwait)
            Journal::sharedJournal()->countLines(command.service, command.event);

    NativeAlert::setService(AlertView::nativeAlertService());
    AudioJournal::install();
    if (!NetworkSetUp::install(m_options, &error))
        return startError(error);

    // The signals first: a quit signal ends a wait on the display at once.
    TSMainLoop::installSignalHandlers();
    // From the first call on the display on, the watchdog bounds what waits
    // on it and answers a quit the system asks for while the main thread is
    // held there.
    TSMainLoop::sharedMainLoop()->startWatchdog(
        [this](TSMainLoop::QuitSource source, const char* call) { endStalledQuit(source, call); });

    // The window.
    TSGLWindowOptions window;
    fitWindowToDisplay(window);
    window.width = m_options.frameWidth();
    window.height = m_options.frameHeight();
    window.title = "Tessera Stars";
    window.headless = m_options.headless;
    window.drawOnlyScreenshots = m_options.drawOnlyScreenshots;
    TSEGLView::setWindowOptions(window);

    // The loop.
    TSMainLoop* loop = TSMainLoop::sharedMainLoop();
    loop->setFixedFrameTime(m_options.fixedFrameTime);
    loop->setQuitHandler([this](TSMainLoop::QuitSource source) { quit(quitReason(source)); });
    loop->setActiveHandler([this](bool active) {
        // Once a quit resigned, the window's focus no longer reaches the game.
        if (m_quitResigned)
            return;
        // No touch reaches the game between resigning and becoming active:
        // the director is paused and the foreground reads the saved state
        // back, which a tap in between would have changed under it.
        TSTouchDispatcher* touches = TSDirector::sharedDirector()->getTouchDispatcher();
        if (active) {
            m_controller->applicationDidBecomeActive();
            touches->setDispatchEvents(true);
        } else {
            touches->setDispatchEvents(false);
            m_controller->applicationWillResignActive();
        }
    });
    loop->setIterationHandler([] { MainThreadQueue::sharedQueue()->drain(); });
    loop->setTickHandlers([this] { beforeTick(); }, [this] { afterTick(); });

    Journal::sharedJournal()->setFrame(0);
    Journal::sharedJournal()->write(
        "app", "start",
        {{"program", kProgram},
         {"size", std::to_string(m_options.width) + "x" + std::to_string(m_options.height)},
         {"scale", m_options.scale},
         {"frame", std::to_string(m_options.frameWidth()) + "x" + std::to_string(m_options.frameHeight())},
         {"device", m_options.tablet ? "tablet" : "phone"},
         {"lang", languageCode(TSApplication::sharedApplication()->getCurrentLanguage())},
         {"system_version", m_options.systemVersion},
         {"seed", m_options.seeded ? std::to_string(m_options.seed) : std::string("time")},
         {"fixed_dt", m_options.fixedFrameTime}});
    return -1;
}

int LinuxShell::lockWritableFolder(const std::string& folder)
{
    const std::string writable = folder.back() == '/' ? folder : folder + "/";
    // The lock is taken on the folder itself, which no file in it can stand
    // in for: one renamed over another, deleted, or shared with a copy of
    // the folder made with hard links neither frees the folder nor takes
    // the copy. A lock needs only a read descriptor.
    m_lock = ::open(writable.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_lock < 0)
        return startError("cannot lock the writable folder " + writable + ": " + std::strerror(errno));
    int error = flock(m_lock, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    const bool folderLocked = error == 0;
    // An earlier release locks its lock file and not the folder: where it
    // has played, the file is locked too, so that neither plays beside the
    // other.
    if (folderLocked)
        error = lockEarlierReleasesFile();
    if (error == 0)
        return -1;
    ::close(m_lock);
    m_lock = -1;
    if (error != EWOULDBLOCK)
        return startError("cannot lock the writable folder " + writable + ": " +
                          (folderLocked ? std::string(kWritableFolderLockName) + ": " : std::string()) +
                          std::strerror(error));

    // Another program plays on this folder: two would save over each other.
    const std::string message = "Tessera Stars is already running on the save folder " + writable +
                                ". Only one copy of the game can play on it at a time.";
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    // The journal is the other program's (or one of its own): the lines go at its end.
    const std::string journalPath =
        m_options.journal.empty() ? writable + "platform/journal.log" : m_options.journal;
    std::string ignored;
    Journal::appendLines(journalPath,
                         Journal::formatLine(0, "app", "folder_in_use", {{"folder", writable}}) + "\n", &ignored);
    std::string lines;
    const bool display = !m_options.headless && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"));
    if (display) {
        // The player is told in the system's box, in the device's language, before any window opens.
        std::string shown;
        std::string error;
        const bool opened = SystemMessageBox::show(
            "Tessera Stars", platformText("FolderInUse") + "\n\n" + writable, &shown, &error);
        std::vector<std::pair<std::string, std::string>> fields = {
            {"title", "Tessera Stars"}, {"message", shown}, {"shown", opened ? "true" : "false"}};
        if (!opened)
            fields.emplace_back("error", error);
        lines += Journal::formatLine(0, "app", "message_box", fields) + "\n";
    }
    lines += Journal::formatLine(0, "app", "exit", {{"status", std::to_string(kFolderInUse)}}) + "\n";
    Journal::appendLines(journalPath, lines, &ignored);
    return kFolderInUse;
}

int LinuxShell::lockEarlierReleasesFile()
{
    // Relative to the locked folder, following no link and waiting on no
    // FIFO, looked at before it is opened and again once open: only a
    // regular file is locked. Where nothing stands, the file is made, so
    // that an earlier release is refused here too.
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat info;
        int fd = -1;
        if (fstatat(m_lock, kWritableFolderLockName, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(info.st_mode))
                return 0;
            fd = ::openat(m_lock, kWritableFolderLockName,
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 && errno != ENOENT)
                return errno == ELOOP ? 0 : errno;
        } else if (errno == ENOENT) {
            // Not made where it cannot be (a full disk): the folder's lock still holds.
            fd = ::openat(m_lock, kWritableFolderLockName,
                          O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
            if (fd < 0 && errno != EEXIST)
                return 0;
        } else {
            return 0;
        }
        // Gone, or put there, since it was looked at: looked at again.
        if (fd < 0)
            continue;
        // Something else put at the name since is passed over as well.
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return 0;
        }
        const int error = holdLockFile(fd) ? 0 : errno;
        // A file with other names is shared with a copy of the folder made
        // with hard links (a backup). Its lock is tried first, as for any
        // program on this folder; held, the launch is refused, unless this
        // release holds it (the game on a copy made while it played there).
        // Then a file of the folder's own takes the name, never written
        // through the shared one: an earlier release is refused on this
        // folder in either order, and the copy stays a folder of its own.
        const bool shared = info.st_nlink > 1;
        if (error != 0 && !(shared && error == EWOULDBLOCK && heldByThisRelease(fd))) {
            ::close(fd);
            return error;
        }
        if (shared) {
            std::string ignored;
            const int own = tsPutLockedOwnFile(m_lock, kWritableFolderLockName, &ignored);
            ::close(fd);
            fd = own;
            // Where none can be put (a full disk), the folder's lock still holds.
            if (fd >= 0)
                markHeldByThisRelease(fd);
        }
        m_earlierLock = fd;
        return 0;
    }
    return 0;
}

bool LinuxShell::holdLockFile(int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    markHeldByThisRelease(fd);
    return true;
}

void LinuxShell::markHeldByThisRelease(int fd)
{
    // A shared lock of the open file's own (an open file description lock),
    // beside the exclusive flock that earlier releases ask for: they take
    // none such, nor mind it. It goes with the descriptor.
    struct flock mark = {};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLK, &mark);
}

bool LinuxShell::heldByThisRelease(int fd)
{
    struct flock asked = {};
    asked.l_type = F_WRLCK;
    asked.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_GETLK, &asked) == 0 && asked.l_type != F_UNLCK;
}

void LinuxShell::quit(const char* reason)
{
    Journal* journal = Journal::sharedJournal();
    if (m_quitting) {
        // Asked again while the game waits for its warning to be answered
        // (the window closed again, a signal, the display gone): it goes
        // now, after the save the warning promised, tried once without
        // waiting, which space freed meanwhile lets through.
        if (m_quitWarning) {
            journal->write("app", "quit", {{"reason", reason}});
            endHeldQuit();
        }
        return;
    }
    m_quitting = true;
    journal->write("app", "quit", {{"reason", reason}});
    TSMainLoop* loop = TSMainLoop::sharedMainLoop();
    // The resign-active path first: the game saves (or saved when it last
    // resigned, nothing having changed since).
    loop->setActive(false);
    m_quitResigned = true;
    // The quit is the last save: one asked from the window whose save
    // failed waits, with the scene on screen, for the failed save's warning
    // to be answered (shown again when an earlier save showed it), and then
    // saves once more; one the system asks for (a signal, the display's
    // end), a test's, or one without a display does not.
    TSEGLView* view = m_controller->getViewController()->getView();
    if (std::strcmp(reason, "window_closed") == 0 && !view->isHeadless() && !SaveFiles::lastSaveSucceeded()) {
        m_quitWarning = m_controller->getViewController()->alertSaveFailed();
        journal->write("app", "quit_held", {{"alert", m_quitWarning->getId()}});
        // The paused director draws the scene as it stands, the alert over
        // it; the alert takes every touch, so none reaches the game.
        TSDirector::sharedDirector()->startAnimation();
        TSDirector::sharedDirector()->getTouchDispatcher()->setDispatchEvents(true);
        return;
    }
    loop->destroy();
}

void LinuxShell::endHeldQuit()
{
    m_quitWarning.reset();
    TSDirector::sharedDirector()->getTouchDispatcher()->setDispatchEvents(false);
    // The warning promised another try: the program ends by its outcome.
    m_controller->saveAgain();
    TSMainLoop::sharedMainLoop()->destroy();
}

void LinuxShell::beforeTick()
{
    m_scriptHolding = !m_script.runFrame(m_scriptFrame, *this);
    AlertView::frameStarted(m_frame);
}

void LinuxShell::afterTick()
{
    TSEGLView* view = m_controller->getViewController()->getView();
    if (view->hasPendingScreenshot())
        view->cancelScreenshot("nothing was drawn at frame " + std::to_string(m_frame));
    Journal::sharedJournal()->setFrame(++m_frame);
    if (!m_scriptHolding)
        ++m_scriptFrame;
    if (m_quitWarning && !m_quitWarning->isVisible())
        endHeldQuit();
    else if (m_options.quitAfterFrames && m_scriptFrame >= m_options.frames)
        quit("frames");
}

void LinuxShell::scriptTouch(TouchPhase phase, float x, float y)
{
    // From a design point, y up, to frame pixels, y down, through the view's
    // design policy: the inverse of what the view does with a touch.
    const TSEGLView* view = m_controller->getViewController()->getView();
    const TSSize& design = view->getDesignResolutionSize();
    const Rect& viewport = view->getViewPortRect();
    const float px = x * view->getScaleX() + viewport.origin.x;
    const float py = (design.height - y) * view->getScaleY() + viewport.origin.y;
    static const TSMainLoop::TouchPhaseCode kPhases[] = {TSMainLoop::kTouchBegan, TSMainLoop::kTouchMoved,
                                                         TSMainLoop::kTouchEnded};
    TSMainLoop::deliverTouch(kPhases[phase], kScriptTouchId, px, py);
}

void LinuxShell::scriptSetActive(bool active)
{
    TSMainLoop::sharedMainLoop()->setActive(active);
}

void LinuxShell::scriptQuit()
{
    quit("script");
}

void LinuxShell::scriptScreenshot(const std::string& path)
{
    TSEGLView* view = m_controller->getViewController()->getView();
    view->requestScreenshot(path, [this, view](const std::string& file, const std::string& error) {
        if (error.empty()) {
            const TSSize& frame = view->getFrameSize();
            Journal::sharedJournal()->write("app", "screenshot",
                                            {{"file", file},
                                             {"width", static_cast<int>(frame.width)},
                                             {"height", static_cast<int>(frame.height)}});
            return;
        }
        m_failed = true;
        std::fprintf(stderr, "%s: screenshot %s: %s\n", kProgram, file.c_str(), error.c_str());
        Journal::sharedJournal()->write("app", "screenshot", {{"file", file}, {"error", error}});
    });
}

void LinuxShell::scriptKeyBack()
{
    Journal::sharedJournal()->write("app", "key", {{"name", "back"}});
    TSDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked);
}

void LinuxShell::fitWindowToDisplay(TSGLWindowOptions& window)
{
    // Only the first window on a display, and only when neither --size nor --scale chose it.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (m_options.headless || m_options.sizeGiven || m_options.scaleGiven ||
        !TSEGLView::getDisplayUsableArea(&x, &y, &width, &height))
        return;
    m_options.scale = PlatformWindow::firstWindowScale(m_options.width, m_options.height, width, height);
    ShellOptions::setCurrent(m_options);
    // Centred in the usable area, below room for the title bar.
    const int room = std::min(PlatformWindow::kTitleBarRoom, height / 4);
    window.positioned = true;
    window.x = x + (width - m_options.frameWidth()) / 2;
    window.y = y + room + std::max(0, (height - room - m_options.frameHeight()) / 2);
}

void LinuxShell::scriptLayout()
{
    TSDirector* director = TSDirector::sharedDirector();
    const TSSize size = director->getVisibleSize();
    Journal::sharedJournal()->write(
        "app", "layout",
        {{"size", std::to_string(std::lround(size.width)) + "x" + std::to_string(std::lround(size.height))},
         {"nodes", LayoutWalker().walk(director->getRunningScene())}});
}

void LinuxShell::scriptResize(int width, int height)
{
    TSEGLView* view = m_controller->getViewController()->getView();
    if (view->getSDLWindow() && !tsDisplayEnded())
        SDL_SetWindowSize(view->getSDLWindow(), width, height);
}

void LinuxShell::screenResized()
{
    const TSSize& frame = m_controller->getViewController()->getView()->getFrameSize();
    m_options.width = std::max(1, static_cast<int>(std::lround(frame.width / m_options.scale)));
    m_options.height = std::max(1, static_cast<int>(std::lround(frame.height / m_options.scale)));
    ShellOptions::setCurrent(m_options);
    m_controller->applicationScreenSizeChanged();
}

void LinuxShell::scriptAlert(int button)
{
    std::string error;
    if (!AlertView::answerTopmost(button, "script", &error)) {
        m_failed = true;
        std::fprintf(stderr, "%s: alert %d at frame %lu: %s\n", kProgram, button, m_frame, error.c_str());
    }
}

bool LinuxShell::scriptAwait(const ScriptCommand& command)
{
    if (m_awaitLine != command.line) {
        m_awaitLine = command.line;
        m_awaitStart = std::chrono::steady_clock::now();
        m_awaitFrames = 0;
    }
    if (Journal::sharedJournal()->countedLines(command.service, command.event) >= command.count) {
        // Frames of the script after this one run that many frames later than their number.
        Journal::sharedJournal()->write("app", "awaited",
                                        {{"line", command.line},
                                         {"service", command.service},
                                         {"event", command.event},
                                         {"held", m_awaitFrames}});
        m_awaitLine = 0;
        return true;
    }
    ++m_awaitFrames;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_awaitStart > std::chrono::seconds(ScriptCommand::kAwaitSeconds) && !m_quitting) {
        m_failed = true;
        std::fprintf(stderr, "%s: script line %d: fewer than %lu %s %s lines in the journal after %d s\n",
                     kProgram, command.line, command.count, command.service.c_str(), command.event.c_str(),
                     ScriptCommand::kAwaitSeconds);
        Journal::sharedJournal()->write("app", "await_timeout",
                                        {{"line", command.line},
                                         {"service", command.service},
                                         {"event", command.event},
                                         {"count", command.count},
                                         {"seconds", ScriptCommand::kAwaitSeconds}});
        quit("await");
    }
    return false;
}
