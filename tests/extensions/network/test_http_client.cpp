// The HTTP client against the test server: methods, headers and bodies as
// sent, callbacks on the main thread one per frame in the order sent,
// failures with their codes and texts, the caps, redirects, HTTPS
// verification, a soak with random faults and the exit with transfers
// under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HttpTestSupport.h"
#include "TempFolder.h"

using namespace tessera_test;
using namespace tessera::extension;

namespace {

/** Counts the requests alive, to see that every one is released. */
class CountedRequest : public TSHttpRequest {
public:
    CountedRequest() { ++s_alive; }
    ~CountedRequest() override { --s_alive; }
    static int s_alive;
};
// Falls back to zero only when the last reference to each request is released, so a request still
// held by the client or by a test shows up as a positive count.
int CountedRequest::s_alive = 0;

/** Counts what the client reports to its observer. */
class CountingObserver : public TSHttpClientObserver {
public:
    void requestSent(TSHttpRequest*) override { ++sent; }
    void responseDelivered(TSHttpResponse*) override { ++delivered; }
    int sent = 0;
    int delivered = 0;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(HttpClientTest, MethodsHeadersAndBodiesArriveAsSentAndAnswersComeInOrderOnePerFrame)
{
    TestHttpServer server;
    startServer(server);
    // The explicit length of 6 keeps the zero byte from ending the string at "a"; with the line
    // break inside, the body shows whether data goes by length and arrives unaltered.
    const std::string body("a\0b\r\nc", 6);
    const struct {
        HttpRequestType type;
        const char* method;
        bool withBody;
    } cases[] = {
        {kHttpGet, "GET", false},       {kHttpPost, "POST", true},  {kHttpPut, "PUT", true},
        {kHttpDelete, "DELETE", false}, {kHttpPost, "POST", false},
    };
    // All sent in one frame.
    for (const auto& c : cases) {
        // The tag is the method name, which lets the answers be matched to the table by index.
        // POST stands there twice, so those two rows differ only by the body they expect.
        TSHttpRequest* made = request(c.type, server.url("echo/path?q=1"), c.method);
        made->setHeaders({"X-Tessera: one", "Accept: text/plain"});
        if (c.withBody)
            made->setRequestData(body.data(), body.size());
        m_client->send(made);
        made->release();
    }
    // No frame has run since the first send, so none of the five can have been delivered yet,
    // however fast the server answered.
    EXPECT_EQ(m_client->getPendingCount(), 5);
    const std::vector<Answer>& answers = waitForAnswers(5);
    for (size_t i = 0; i < answers.size(); ++i) {
        const Answer& answer = answers[i];
        SCOPED_TRACE(answer.tag);
        EXPECT_EQ(answer.tag, cases[i].method); // in the order sent
        EXPECT_TRUE(answer.onMainThread);
        EXPECT_TRUE(answer.succeed);
        EXPECT_EQ(answer.code, 200);
        EXPECT_EQ(answer.error, "");
        // rfind with position 0 can match only at the very start, so a result of 0 means "begins
        // with".
        EXPECT_EQ(answer.header.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.header;
        EXPECT_EQ(answer.body.rfind(std::string(cases[i].method) + " /echo/path?q=1\n", 0), 0u) << answer.body;
        EXPECT_TRUE(contains(answer.body, "\nX-Tessera: one\n"));
        EXPECT_TRUE(contains(answer.body, "\nAccept: text/plain\n"));
        // The echoed body starts after the first blank line. The test body holds a line break but
        // never two newlines in a row, so it can't be mistaken for that separator.
        const std::string received = answer.body.substr(answer.body.find("\n\n") + 2);
        EXPECT_EQ(received, cases[i].withBody ? body : "");
        // frame() raises the counter after the queue and the scheduler have run, so two answers
        // delivered in one frame would carry the same number and fail here.
        if (i > 0) {
            EXPECT_GT(answer.frame, answers[i - 1].frame); // one a frame
        }
    }
}

TEST_F(HttpClientTest, FailuresRedirectsAndCapsReachTheCallbackWithTheirCodeAndError)
{
    TestHttpServer server;
    startServer(server);
    TestHttpServer gone;
    startServer(gone);
    // The address is taken while the server still runs; after stop() nothing listens there, which
    // gives the "refused" case its URL.
    const std::string refused = gone.url("today.asp");
    gone.stop();
    // Shorter than the wait asked for by slow/3, so that case ends in a time-out. TearDown puts
    // both limits back for the next test.
    m_client->setTimeoutForRead(1);
    // The limit is inclusive: large/1000 arrives whole, while large/1001 fails with one byte too
    // many.
    m_client->setResponseLimit(1000);

    const struct {
        const char* name;
        HttpRequestType type;
        std::string url;
        bool succeed;
        // -1 where no HTTP response was accepted, as for a refused connection or a time-out. Once
        // a status line has come the failure keeps its status: a body past the limit still reports
        // 200, and a redirect loop reports 302.
        int code;
        // A fragment is enough, and "onnect" leaves out the first letter so that "connect" and
        // "Connect" both match.
        std::string error; // a part of the error text; "" for none at all
        std::string body;  // "*" for any
    } cases[] = {
        {"not found", kHttpGet, server.url("status/404"), false, 404, "HTTP status 404", "status 404"},
        {"a success after a failure has no error text", kHttpGet, server.url("today.asp"), true, 200, "", "*"},
        {"another success code", kHttpGet, server.url("status/204"), false, 204, "HTTP status 204", ""},
        {"refused", kHttpGet, refused, false, -1, "onnect", ""},
        {"time-out", kHttpGet, server.url("slow/3"), false, -1, "timed out", ""},
        {"dropped", kHttpGet, server.url("drop"), false, -1, "Empty reply from server", ""},
        {"garbage", kHttpGet, server.url("garbage"), false, -1, "HTTP/0.9", ""},
        {"unknown type", kHttpUnknown, server.url("echo"), false, -1, "unsupported request type", ""},
        {"three redirects", kHttpGet, server.url("redirect/3"), true, 200, "", "arrived"},
        {"ten redirects", kHttpDelete, server.url("redirect/10"), true, 200, "", "arrived"},
        {"a redirect loop", kHttpGet, server.url("loop"), false, 302, "Maximum (10) redirects followed", "*"},
        {"a POST is not redirected", kHttpPost, server.url("redirect/1"), false, 302, "HTTP status 302", ""},
        {"a redirect to a file", kHttpGet, server.url("redirect-to?url=file:///etc/passwd"), false, 302, "file",
         "*"},
        {"an address of another protocol", kHttpGet, "ftp://127.0.0.1/x", false, -1, "ftp", ""},
        {"a body at the limit", kHttpGet, server.url("large/1000"), true, 200, "", std::string(1000, 'x')},
        {"a body past the limit", kHttpGet, server.url("large/1001"), false, 200, "response too large", ""},
        {"a chunked body past the limit", kHttpGet, server.url("chunked/5000"), false, 200, "response too large",
         ""},
        {"headers past their limit", kHttpGet, server.url("headers/100000"), false, 200, "response too large", ""},
    };
    // Table order is sending order, and it matters: the success in the second row must follow the
    // 404 to show that no error text is carried over.
    for (const auto& c : cases)
        send(c.type, c.url, c.name);
    const std::vector<Answer>& answers = waitForAnswers(std::size(cases));
    for (size_t i = 0; i < answers.size(); ++i) {
        const auto& c = cases[i];
        const Answer& answer = answers[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answer.tag, c.name);
        EXPECT_EQ(answer.succeed, c.succeed);
        EXPECT_EQ(answer.code, c.code);
        // Every string contains the empty one, so an expected empty text needs its own comparison;
        // contains() would pass whatever the error was.
        if (c.error.empty()) {
            EXPECT_EQ(answer.error, "");
        } else {
            EXPECT_TRUE(contains(answer.error, c.error)) << answer.error;
        }
        if (c.body != "*") {
            EXPECT_EQ(answer.body, c.body);
        }
        // Goes by the expected error, not the received one, so the check runs even if the client
        // reports something else. The headers are dropped together with the body, though the code
        // stays 200.
        if (contains(c.error, "too large")) {
            EXPECT_EQ(answer.header, ""); // nothing of a cut answer
        }
    }
}

TEST_F(HttpClientTest, HttpsIsVerifiedAgainstTheSystemStoreAndTheGivenCA)
{
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(TestHttpServer::makeCertificates(folder.path(), &error)) << error;
    TestHttpServer server;
    startServer(server, TestHttpServer::Options::https(folder / "server.pem", folder / "server.key"));
    TestHttpServer other;
    startServer(other, TestHttpServer::Options::https(folder / "other.pem", folder / "other.key"));

    // Without the test's CA the server is a stranger.
    send(kHttpGet, server.url("today.asp"), "no CA");
    // Nothing waits for the first answer before this call, so its expected failure relies on a
    // request going by the CA that was set when it was sent.
    ASSERT_TRUE(TSHttpClient::setCAFile(folder / "ca.pem", &error)) << error;
    send(kHttpGet, server.url("echo"), "with the CA");
    send(kHttpGet, other.url("echo"), "another host name");
    // The first hop passes verification and the second must not: a redirect target is checked as
    // strictly as an address given directly.
    send(kHttpGet, server.url("redirect-to?url=" + other.url("echo")), "redirected to another host name");
    const std::vector<Answer>& answers = waitForAnswers(4);
    EXPECT_FALSE(answers[0].succeed);
    EXPECT_EQ(answers[0].code, -1);
    EXPECT_TRUE(contains(answers[0].error, "certificate")) << answers[0].error;
    EXPECT_TRUE(answers[1].succeed) << answers[1].error;
    EXPECT_EQ(answers[1].body.rfind("GET /echo\n", 0), 0u);
    for (size_t i = 2; i < 4; ++i) {
        SCOPED_TRACE(answers[i].tag);
        EXPECT_FALSE(answers[i].succeed);
        EXPECT_TRUE(contains(answers[i].error, "127.0.0.1")) << answers[i].error;
        EXPECT_EQ(answers[i].body, "");
    }
}

TEST_F(HttpClientTest, ACAFileMustHoldACertificate)
{
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(TSHttpClient::setCAFile(folder / "missing.pem", &error));
    // The slash binds tighter than the plus, so the path is built first and the text is joined to
    // it afterwards.
    EXPECT_EQ(error, "cannot read " + folder / "missing.pem");
    // A BEGIN line alone is not enough: the file can be read, but its block has no END line and
    // must be turned down with a different message.
    EXPECT_FALSE(
        TSHttpClient::setCAFile(folder.write("notes.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n"), &error));
    EXPECT_EQ(error, folder / "notes.pem" + " holds no PEM certificate");
}

TEST_F(HttpClientTest, ARequestWithoutTargetOrSelectorIsPerformedAndDroppedWithoutACallback)
{
    TestHttpServer server;
    startServer(server);
    CountingObserver observer;
    TSHttpClient::setObserver(&observer);
    TSHttpRequest* noTarget = request(kHttpGet, server.url("echo"), "no target");
    // Replaces the complete callback that request() has set, leaving a selector without a target;
    // the next request gets the opposite half.
    noTarget->setResponseCallback(nullptr, static_cast<HttpResponseSelector>(&Recorder::onResponse));
    TSHttpRequest* noSelector = request(kHttpGet, server.url("echo"), "no selector");
    noSelector->setResponseCallback(m_recorder, nullptr);
    // A null request is ignored: neither the pending count nor the observer's count of 3 below
    // includes it.
    m_client->send(nullptr);
    m_client->send(noTarget);
    m_client->send(noSelector);
    noTarget->release();
    noSelector->release();
    // Answers come in sending order, so once this one arrives the two silent requests before it
    // have been dealt with.
    send(kHttpGet, server.url("echo"), "last");
    EXPECT_EQ(m_client->getPendingCount(), 3);
    const std::vector<Answer>& answers = waitForAnswers(1);
    EXPECT_EQ(answers[0].tag, "last");
    EXPECT_EQ(m_client->getPendingCount(), 0);
    EXPECT_EQ(observer.sent, 3);
    // Delivery is reported for the requests without a callback too, hence 3 here against a single
    // recorded answer.
    EXPECT_EQ(observer.delivered, 3);
}

TEST_F(HttpClientTest, WithoutAMainThreadQueueTheDispatcherWatchesForTheAnswers)
{
    TestHttpServer server;
    startServer(server);
    // The queue goes while a request is under way.
    send(kHttpGet, server.url("slow/0.2"), "slow");
    // From here on the client has nothing to post to, and only the scheduler step in frame() can
    // bring the answer to the main thread.
    TSHttpClient::setMainThreadPost(nullptr);
    waitForAnswers(1);
    send(kHttpGet, server.url("today.asp"), "today");
    // The recorder keeps the earlier answer, so the count to wait for is the total of 2, not one
    // more.
    const std::vector<Answer>& answers = waitForAnswers(2);
    EXPECT_EQ(answers[0].tag, "slow");
    EXPECT_EQ(answers[1].tag, "today");
    EXPECT_TRUE(answers[1].succeed);
    EXPECT_TRUE(answers[1].onMainThread);
}

TEST_F(HttpClientTest, SoakWithRandomFaultsCallsEveryCallbackExactlyOnce)
{
    TestHttpServer server;
    startServer(server);
    // No answer here is slow; the limit only keeps a stuck transfer from
    // stalling the soak, and is wide enough that a loaded machine's slow
    // answer never passes for a fault.
    m_client->setTimeoutForRead(30);
    // Below the 5000 and 9000 bytes of the two big paths, so both must fail as too large.
    m_client->setResponseLimit(4096);
    const std::vector<std::string> paths = {"echo",         "slow/0.01",  "drop",       "garbage",   "large/5000",
                                            "chunked/9000", "status/500", "redirect/2", "today.asp", "loop"};
    // The fixed seed gives the same sequence of paths on every run, so a failing tag can be traced
    // to its path again.
    std::mt19937 random(43);
    std::map<std::string, std::string> expected; // tag -> path
    for (int i = 0; i < 1000; ++i) {
        const std::string& path = paths[random() % paths.size()];
        const std::string tag = std::to_string(i);
        expected[tag] = path;
        auto* made = new CountedRequest();
        made->setRequestType(i % 7 == 0 ? kHttpPost : kHttpGet);
        made->setUrl(server.url(path).c_str());
        made->setTag(tag.c_str());
        made->setRequestData("soak", 4);
        made->setResponseCallback(m_recorder, static_cast<HttpResponseSelector>(&Recorder::onResponse));
        m_client->send(made);
        made->release();
        // Runs for i = 0, 50, up to 950, which is 20 frames. At one answer a frame, at least 980
        // are left for the wait below.
        if (i % 50 == 0)
            frame(); // sent over many frames, while answers come
    }
    const std::vector<Answer>& answers = waitForAnswers(1000);
    std::map<std::string, int> calls;
    for (size_t i = 0; i < answers.size(); ++i) {
        ++calls[answers[i].tag];
        EXPECT_EQ(answers[i].tag, std::to_string(i)); // in the order sent
        const std::string& path = expected[answers[i].tag];
        // A POST isn't redirected, so redirect/2 succeeds only as a GET: tag 15 would, while tag
        // 14, a multiple of 7, ends with the 302.
        const bool good = path == "echo" || path == "slow/0.01" || path == "today.asp" ||
                          (path == "redirect/2" && std::atoi(answers[i].tag.c_str()) % 7 != 0);
        EXPECT_EQ(answers[i].succeed, good) << path << ": " << answers[i].error;
        if (i > 0) {
            // Stops at the first breach instead of repeating the failure for hundreds of answers.
            ASSERT_GT(answers[i].frame, answers[i - 1].frame);
        }
    }
    // A thousand different tags with one call each rules out a duplicate that makes up for a lost
    // answer, which the total alone would hide.
    EXPECT_EQ(calls.size(), 1000u);
    for (const auto& entry : calls)
        EXPECT_EQ(entry.second, 1) << entry.first;
    // The recorder copies what it needs out of each response and keeps no request, so any left
    // alive would be held by the client.
    EXPECT_EQ(CountedRequest::s_alive, 0);
    EXPECT_EQ(m_client->getPendingCount(), 0);
}

namespace {

const char* const kExitChild = "TESSERA_HTTP_EXIT_CHILD";

} // namespace

// Runs only inside the child started below; anywhere else it has nothing to do.
TEST_F(HttpClientTest, ExitChild)
{
    if (!std::getenv(kExitChild))
        return;
    TestHttpServer server;
    startServer(server);
    send(kHttpGet, server.url("slow/30"), "under way");
    for (int i = 0; i < 5; ++i)
        send(kHttpGet, server.url("echo"), "queued");
    // The slow transfer is under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The slow request is first in order and unanswered, so this frame delivers nothing, even with
    // the echoes queued behind it.
    frame();
    const auto start = std::chrono::steady_clock::now();
    // Has to break off the running transfer, not wait for it, and to discard the queued requests:
    // the count is zero straight afterwards.
    m_client->shutdown();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.5);
    EXPECT_EQ(m_client->getPendingCount(), 0);
    // After shutdown a request is not taken on, so the count stays at zero.
    send(kHttpGet, server.url("echo"), "after the end");
    EXPECT_EQ(m_client->getPendingCount(), 0);
    // Gives a late answer 20 chances to come through the queue or the scheduler before the
    // recorder is checked.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_TRUE(m_recorder->answers.empty());
}

// The client is shared by the whole process and takes no requests after shutdown, so the exit is
// tried in a child process, where it can't spoil the other tests.
TEST(HttpClientExit, TheWorkerStopsWithinASecondAndUndeliveredCallbacksAreDropped)
{
    TempFolder folder;
    const ChildEnd end = runOwnTest("HttpClientTest.ExitChild", {{kExitChild, "1"}}, std::chrono::seconds(60),
                                    {folder / "out.txt", folder / "err.txt"});
    ASSERT_TRUE(end.finished);
    // Failed expectations in the child reach this test only through its exit status; the captured
    // output is printed to tell which one it was.
    EXPECT_EQ(end.status, 0) << folder.read("out.txt") << folder.read("err.txt");
}
