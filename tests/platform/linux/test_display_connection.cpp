// The display's handshake (tsAwaitDisplayAnswer) on an X server of the
// test's own: the connection that answered stands until it is let go of,
// so that the server never finds itself without a client of the program's
// during the launch: a server whose last client leaves resets (its state
// gone, as a mark on its root window shows), refusing connections made
// meanwhile.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "TempFolder.h"
#include "platform/linux/tsDisplayConnection.h"

// Last: X's headers define macros with everyday names.
#include "DisplayTestSupport.h"

#include <X11/Xatom.h>

using namespace tessera;

TEST(DisplayHandshake, ItsConnectionStandsUntilLetGoOfSoTheServerDoesNotResetUnderTheProgram)
{
    TempFolder folder;
    displaytest::VirtualDisplay display(folder, "640x480x24");
    if (display.name().empty())
        GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
    const char* before = std::getenv("DISPLAY");
    const std::string kept = before ? before : "";
    setenv("DISPLAY", display.name().c_str(), 1);
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(x11, nullptr);
    const auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    const auto internAtom = reinterpret_cast<::Atom (*)(Display*, const char*, int)>(dlsym(x11, "XInternAtom"));
    const auto rootOf = reinterpret_cast<::Window (*)(Display*)>(dlsym(x11, "XDefaultRootWindow"));
    const auto changeProperty =
        reinterpret_cast<int (*)(Display*, ::Window, ::Atom, ::Atom, int, int, const unsigned char*, int)>(
            dlsym(x11, "XChangeProperty"));
    const auto getProperty = reinterpret_cast<int (*)(Display*, ::Window, ::Atom, long, long, int, ::Atom, ::Atom*,
                                                      int*, unsigned long*, unsigned long*, unsigned char**)>(
        dlsym(x11, "XGetWindowProperty"));
    const auto freeData = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFree"));
    /** A connection, tried again while the server resets (its last client gone). */
    const auto connect = [&] {
        Display* made = nullptr;
        for (int attempt = 0; attempt < 500 && !made; ++attempt)
            if (!(made = openDisplay(nullptr)))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return made;
    };
    /** Whether the root window holds the mark a connection put there: a reset takes it away. */
    const auto marked = [&](Display* connection) {
        ::Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        getProperty(connection, rootOf(connection), internAtom(connection, "TESSERA_TEST_MARK", 0), 0, 1, 0,
                    AnyPropertyType, &type, &format, &items, &left, &data);
        if (data)
            freeData(data);
        return items == 1;
    };

    // As the launch goes: the handshake, SDL's connection (here it marks
    // the server), SDL's video stopped again after the display's bounds
    // were read: the server keeps its state while the handshake stands.
    ASSERT_EQ(tsAwaitDisplayAnswer(std::chrono::steady_clock::now() + std::chrono::seconds(30)),
              DisplayAnswer::kAnswered);
    Display* first = connect();
    ASSERT_NE(first, nullptr);
    const unsigned char mark = 1;
    changeProperty(first, rootOf(first), internAtom(first, "TESSERA_TEST_MARK", 0), XA_CARDINAL, 8,
                   PropModeReplace, &mark, 1);
    closeDisplay(first);
    Display* second = connect();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(marked(second)) << "the server reset: the program was without a connection";

    // Let go of, the last client leaving resets the server.
    tsLetGoOfDisplayAnswer();
    closeDisplay(second);
    bool reset = false;
    for (int attempt = 0; attempt < 100 && !reset; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Display* later = connect();
        ASSERT_NE(later, nullptr);
        reset = !marked(later);
        closeDisplay(later);
    }
    EXPECT_TRUE(reset);

    if (before)
        setenv("DISPLAY", kept.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
