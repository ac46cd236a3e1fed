// The display's handshake (tsAwaitDisplayAnswer) on an X server of the
// test's own: the connection that answered stands until it is let go of,
// so that the server never finds itself without a client of the program's
// during the launch: a server whose last client leaves resets (its state
// gone, as a mark on its root window shows), refusing connections made
// meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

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
    const char* before = std::getenv("DISPLAY");
    const std::string kept = before ? before : "";
    setenv("DISPLAY", display.name().c_str(), 1);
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

    if (before)
        setenv("DISPLAY", kept.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
