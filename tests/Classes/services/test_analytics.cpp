// The analytics stand-in's report of an uncaught exception, which has to
// happen in a process of its own.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "TempFolder.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "services/Analytics.h"

namespace {

const char* const kChildFolder = "TESSERA_ANALYTICS_CHILD_FOLDER";

void failOnAWorkerThread()
{
    std::thread([] { throw std::runtime_error("the board ran out of stars"); }).join();
}

} // namespace

// Runs only inside the child started below; anywhere else it has nothing to do.
TEST(AnalyticsChild, StopsOnAnUncaughtException)
{
    const char* folder = std::getenv(kChildFolder);
    if (!folder)
        return;
    tessera::TSFileUtilsLinux::setWritablePath(folder);
    Analytics* analytics = Analytics::sharedInstance();
    analytics->setTrackUncaughtExceptions(true);
    Analytics::Tracker* tracker = analytics->trackerWithTrackingId("TA-1");
    analytics->setDefaultTracker(tracker);
    tracker->set(Analytics::kFieldScreenName, "GamePlayView");
    failOnAWorkerThread();
}

TEST(Analytics, AnUncaughtExceptionIsSentAsAFatalExceptionBeforeTheProgramStops)
{
    TempFolder folder;
    const tessera_test::ChildEnd end =
        tessera_test::runOwnTest("AnalyticsChild.StopsOnAnUncaughtException", {{kChildFolder, folder.path()}},
                                 std::chrono::seconds(60), {folder / "out.txt", folder / "err.txt"});
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.status, -SIGABRT);
    // The C++ library's own report still follows.
    EXPECT_NE(folder.read("err.txt").find("the board ran out of stars"), std::string::npos);
    const std::string hits = folder.read("platform/analytics.tsv");
    const size_t row = hits.find('\n') + 1;
    EXPECT_EQ(hits.substr(row), "0\tTA-1\texception\tGamePlayView\t\t\t\tuncaught exception: the board ran out of "
                                "stars\t1\t\t\t0\n");
}
