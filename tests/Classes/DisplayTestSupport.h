// A display of the test's own for runs of the game program in a window: a
// virtual X server, a display that takes connections and never answers, and
// an X client that finds the windows on it, closes one as the user closes
// it from its title bar and clicks into one as the mouse does (libX11
// loaded at run time, as SDL loads it). X's headers define macros with
// everyday names: include this header after the others.
#ifndef TESSERA_TESTS_CLASSES_DISPLAYTESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_DISPLAYTESTSUPPORT_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TempFolder.h"

namespace displaytest {

/**
 * An X server of the test's own, on a display number that Xvfb picks free
 * and tells once it takes clients; none when Xvfb cannot be started.
 */
class VirtualDisplay {
public:
    VirtualDisplay(const TempFolder& folder, const std::string& screen = "1280x1600x24")
    {
        const std::string number = folder / "display.txt";
        // A number an earlier server of the folder wrote is not this one's.
        std::remove(number.c_str());
        m_pid = tessera_test::startChild(
            {"/bin/sh", "-c", "exec Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp 3>\"$0\"", number},
            {}, {"", folder / "xvfb.txt"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
            const std::string text = folder.read("display.txt");
            if (!text.empty() && text.back() == '\n') {
                m_name = ":" + text.substr(0, text.size() - 1);
                return;
            }
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) != 0) {
                m_pid = -1; // it ended: no Xvfb, or it could not start
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~VirtualDisplay()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        kill(m_pid, SIGCONT); // a server the test stopped ends too
        tessera_test::waitForChild(m_pid, std::chrono::seconds(10));
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /** ":N", or empty when there is no server. */
    const std::string& name() const { return m_name; }

    /** Sends the server that signal (SIGKILL: it ends as a crashed server does; SIGSTOP: it stops answering). */
    void signal(int number) const
    {
        if (m_pid > 0)
            kill(m_pid, number);
    }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

/**
 * A display that takes connections and never answers them, as a frozen
 * server or a stuck forward does: a socket listening at the abstract name
 * of display :N (the place X's clients try first on Linux), N a number no
 * one else holds; empty name when none could be had.
 */
class SilentDisplay {
public:
    SilentDisplay()
    {
        for (int number = 4000; number < 4200 && m_socket < 0; ++number) {
            const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const std::string place = "/tmp/.X11-unix/X" + std::to_string(number);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, place.data(), place.size()); // sun_path[0] 0: abstract
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + place.size());
            if (socket >= 0 && bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                listen(socket, 16) == 0) {
                m_socket = socket;
                m_name = ":" + std::to_string(number);
            } else if (socket >= 0) {
                ::close(socket);
            }
        }
    }
    ~SilentDisplay()
    {
        for (const int client : m_clients)
            ::close(client);
        if (m_socket >= 0)
            ::close(m_socket);
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;

    /** ":N", or empty when no display number could be had. */
    const std::string& name() const { return m_name; }

    /** Waits up to `limit` for a client to connect, and keeps its connection open, unanswered; false when none came. */
    bool awaitClient(std::chrono::seconds limit)
    {
        pollfd waiting = {m_socket, POLLIN, 0};
        if (m_socket < 0 || poll(&waiting, 1, static_cast<int>(limit.count() * 1000)) != 1)
            return false;
        const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return false;
        m_clients.push_back(client);
        return true;
    }

private:
    int m_socket = -1;
    std::string m_name;
    std::vector<int> m_clients;
};

/** A top-level window on the display: where it lies on the screen, in pixels. */
struct TopWindow {
    ::Window id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/**
 * A client of a display, as a window manager and a mouse act on the
 * windows there. Without libX11 or the display nothing is found and
 * nothing sent (ok() false).
 */
class XClient {
public:
    explicit XClient(const std::string& display)
    {
        m_library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!m_library || !load())
            return;
        // A window may go between finding it and acting on it (a program
        // ending, a box closing): the request then fails, which is no error
        // of the test's, where X's default handler would end the process
        // and leave its children running.
        m_setErrorHandler([](Display*, XErrorEvent*) { return 0; });
        m_display = m_open(display.c_str());
    }
    ~XClient()
    {
        if (m_display)
            m_close(m_display);
        if (m_library)
            dlclose(m_library);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool ok() const { return m_display != nullptr; }
    int screenWidth() const { return ok() ? m_displayWidth(m_display, 0) : 0; }

    /** The mapped top-level windows titled `name`. */
    std::vector<TopWindow> windows(const std::string& name) const
    {
        std::vector<TopWindow> found;
        if (!ok())
            return found;
        ::Window root = m_root(m_display);
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!m_queryTree(m_display, root, &root, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count; ++i) {
            // The title's bytes, whatever their encoding (SDL's box gives UTF-8).
            XTextProperty title = {};
            XWindowAttributes attributes;
            if (!m_wmName(m_display, children[i], &title) || !title.value)
                continue;
            const bool named = name == std::string(reinterpret_cast<const char*>(title.value), title.nitems);
            m_free(title.value);
            if (named && m_attributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
                found.push_back({children[i], attributes.x, attributes.y, attributes.width, attributes.height});
        }
        if (children)
            m_free(children);
        return found;
    }

    /** Waits up to `limit` for a window titled `name`; the first found, or one whose id is 0. */
    TopWindow waitForWindow(const std::string& name, std::chrono::seconds limit) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<TopWindow> found = windows(name);
            if (!found.empty())
                return found.front();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return TopWindow();
    }

    /** Asks the window to close, as its title bar's close button does (WM_DELETE_WINDOW). */
    bool close(::Window window) const
    {
        if (!ok())
            return false;
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_atom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(m_atom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        const bool sent = m_send(m_display, window, False, NoEventMask, &event) != 0;
        m_sync(m_display, False);
        return sent;
    }

    /** The left button pressed and released at (x, y) of the window, the pointer moved there first. */
    bool click(const TopWindow& window, int x, int y) const
    {
        if (!ok())
            return false;
        // Where the pointer is, as a motion and a button event tell it.
        const ::Window root = m_root(m_display);
        const auto place = [&](auto& event, int type) {
            event.type = type;
            event.window = window.id;
            event.root = root;
            event.x = x;
            event.y = y;
            event.x_root = window.x + x;
            event.y_root = window.y + y;
            event.same_screen = True;
        };
        XEvent motion = {};
        place(motion.xmotion, MotionNotify);
        bool sent = m_send(m_display, window.id, False, PointerMotionMask, &motion) != 0;
        for (const int type : {ButtonPress, ButtonRelease}) {
            XEvent button = {};
            place(button.xbutton, type);
            button.xbutton.button = Button1;
            button.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            const long mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
            sent = m_send(m_display, window.id, False, mask, &button) != 0 && sent;
        }
        m_sync(m_display, False);
        return sent;
    }

private:
    template <typename Function>
    bool find(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(dlsym(m_library, name));
        return function != nullptr;
    }
    bool load()
    {
        return find(m_open, "XOpenDisplay") && find(m_close, "XCloseDisplay") &&
               find(m_root, "XDefaultRootWindow") && find(m_displayWidth, "XDisplayWidth") &&
               find(m_queryTree, "XQueryTree") && find(m_wmName, "XGetWMName") && find(m_free, "XFree") &&
               find(m_attributes, "XGetWindowAttributes") && find(m_atom, "XInternAtom") &&
               find(m_send, "XSendEvent") && find(m_sync, "XSync") && find(m_setErrorHandler, "XSetErrorHandler");
    }

    void* m_library = nullptr;
    Display* m_display = nullptr;
    Display* (*m_open)(const char*) = nullptr;
    int (*m_close)(Display*) = nullptr;
    ::Window (*m_root)(Display*) = nullptr;
    int (*m_displayWidth)(Display*, int) = nullptr;
    Status (*m_queryTree)(Display*, ::Window, ::Window*, ::Window*, ::Window**, unsigned*) = nullptr;
    Status (*m_wmName)(Display*, ::Window, XTextProperty*) = nullptr;
    int (*m_free)(void*) = nullptr;
    Status (*m_attributes)(Display*, ::Window, XWindowAttributes*) = nullptr;
    Atom (*m_atom)(Display*, const char*, Bool) = nullptr;
    Status (*m_send)(Display*, ::Window, Bool, long, XEvent*) = nullptr;
    int (*m_sync)(Display*, Bool) = nullptr;
    using ErrorHandler = int (*)(Display*, XErrorEvent*);
    ErrorHandler (*m_setErrorHandler)(ErrorHandler) = nullptr;
};

} // namespace displaytest

// X's macros that would stand for everyday words in the test after them.
#undef Bool
#undef Status
#undef True
#undef False
#undef None
#undef Success

#endif
