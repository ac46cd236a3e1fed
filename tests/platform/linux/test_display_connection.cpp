// The display's handshake (tsAwaitDisplayAnswer) on an X server of the
// test's own: the connection that answered stands until it is let go of,
// so that the server never finds itself without a client of the program's
// during the launch: a server whose last client leaves resets (its state
// gone, as a mark on its root window shows), refusing connections made
// meanwhile. From the handshake on, the end of a connection nobody watches
// (SDL's while the window opens) is the launch's to answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "ScopedEnv.h"
#include "TSMainLoop.h"
#include "TempFolder.h"
#include "platform/linux/tsDisplayConnection.h"

// Last: X's headers define macros with everyday names.
#include "DisplayTestSupport.h"

using namespace tessera;

TEST(DisplayHandshake, ItsConnectionStandsUntilLetGoOfSoTheServerDoesNotResetUnderTheProgram)
{
    TempFolder folder;
    displaytest::VirtualDisplay display(folder, "640x480x24");
    if (display.name().empty())
        GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
    const ScopedEnv named("DISPLAY", display.name().c_str());
    /** A client of the server, tried again while it resets (its last client gone). */
    const auto connect = [&display] {
        for (int attempt = 0; attempt < 500; ++attempt) {
            auto client = std::make_unique<displaytest::XClient>(display.name());
            if (client->ok())
                return client;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::unique_ptr<displaytest::XClient>();
    };
    const char* const kMark = "TESSERA_TEST_MARK";

    // As the launch goes: the handshake, SDL's connection (here it marks
    // the server), SDL's video stopped again after the display's bounds
    // were read: the server keeps its state while the handshake stands.
    ASSERT_EQ(tsAwaitDisplayAnswer(std::chrono::steady_clock::now() + std::chrono::seconds(30)),
              DisplayAnswer::kAnswered);
    auto first = connect();
    ASSERT_TRUE(first && first->markRoot(kMark));
    first.reset();
    auto second = connect();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->rootMarked(kMark)) << "the server reset: the program was without a connection";

    // Let go of, the last client leaving resets the server.
    tsLetGoOfDisplayAnswer();
    second.reset();
    bool reset = false;
    for (int attempt = 0; attempt < 100 && !reset; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto later = connect();
        ASSERT_TRUE(later);
        reset = !later->rootMarked(kMark);
    }
    EXPECT_TRUE(reset);
}

TEST(DisplayEnd, TheEndOfAConnectionNobodyWatchesWhileTheLaunchWaitsOnItIsTheLaunchsToAnswer)
{
    // The X library's own answer ends the process through exit(). Here the
    // connection is the test's (as SDL's is before its window is watched),
    // and nothing else tells of the end: no handshake's connection held, no
    // window watched. The stalled-quit handler ends the process, as the
    // game's does.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder folder;
    displaytest::VirtualDisplay display(folder, "640x480x24");
    if (display.name().empty())
        GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
    const ScopedEnv named("DISPLAY", display.name().c_str());
    EXPECT_EXIT(
        {
            if (tsAwaitDisplayAnswer(std::chrono::steady_clock::now() + std::chrono::seconds(30)) !=
                DisplayAnswer::kAnswered)
                std::_Exit(1);
            tsLetGoOfDisplayAnswer();
            TSMainLoop::sharedMainLoop()->startWatchdog([](TSMainLoop::QuitSource source, const char* call) {
                std::fprintf(stderr, "told: %s (%s)\n",
                             source == TSMainLoop::kQuitDisplayLost ? "display lost" : "other", call);
                std::_Exit(3);
            });
            const displaytest::XClient client(display.name());
            display.signal(SIGKILL);
            const TSMainLoop::DisplayCall parked("opening the window");
            client.rootMarked("TESSERA_TEST_MARK"); // a round trip on a connection that ended
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "told: display lost \\(opening the window\\)");
}
