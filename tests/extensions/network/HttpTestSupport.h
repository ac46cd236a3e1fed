#ifndef TESSERA_TESTS_EXTENSIONS_NETWORK_HTTPTESTSUPPORT_H
#define TESSERA_TESTS_EXTENSIONS_NETWORK_HTTPTESTSUPPORT_H

// The HTTP client's tests: a main-thread queue like the program's, frames
// that drain it and step the director's scheduler, and a target that writes
// down every response it gets.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestHttpServer.h"
#include "core/TSScheduler.h"
#include "director/TSDirector.h"
#include "network/TSHttpClient.h"

namespace tessera_test {

using tessera::extension::HttpRequestType;
using tessera::extension::HttpResponseSelector;
using tessera::extension::TSHttpClient;
using tessera::extension::TSHttpRequest;
using tessera::extension::TSHttpResponse;

/** Tasks from any thread, run on the main thread by drain (the program's main-thread queue in small). */
class TaskQueue {
public:
    void post(std::function<void()> task)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    void drain()
    {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            tasks.swap(m_tasks);
        }
        for (auto& task : tasks)
            task();
    }

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_tasks;
};

/** One response as its callback saw it. */
struct Answer {
    unsigned long frame = 0;
    std::string tag;
    bool succeed = false;
    int code = 0;
    std::string body;
    std::string header;
    std::string error;
    bool onMainThread = false;
};

/** The frame counter the recorder reads. */
inline unsigned long& currentFrame()
{
    static unsigned long s_frame = 0;
    return s_frame;
}

/** A callback target that keeps every response it gets. */
class Recorder : public tessera::TSObject {
public:
    void onResponse(TSHttpClient*, TSHttpResponse* response)
    {
        Answer answer;
        answer.frame = currentFrame();
        answer.tag = response->getHttpRequest()->getTag();
        answer.succeed = response->isSucceed();
        answer.code = response->getResponseCode();
        answer.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
        answer.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
        answer.error = response->getErrorBuffer();
        answer.onMainThread = std::this_thread::get_id() == m_mainThread;
        answers.push_back(answer);
    }

    std::vector<Answer> answers;

private:
    std::thread::id m_mainThread = std::this_thread::get_id();
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_client = TSHttpClient::sharedClient();
        // The worker may still be posting after the test: the queue lives on.
        static TaskQueue* s_queue = new TaskQueue();
        m_queue = s_queue;
        TSHttpClient::setMainThreadPost([](TSHttpClient::MainThreadTask task) { s_queue->post(std::move(task)); });
        m_recorder = new Recorder();
    }

    void TearDown() override
    {
        // Nothing may be left for the next test.
        runUntil([this] { return m_client->getPendingCount() == 0; });
        EXPECT_EQ(m_client->getPendingCount(), 0);
        m_recorder->release();
        m_client->setTimeoutForConnect(30);
        m_client->setTimeoutForRead(60);
        m_client->setResponseLimit(TSHttpClient::kDefaultResponseLimit);
        TSHttpClient::setCAFile("", nullptr);
        TSHttpClient::setObserver(nullptr);
        TSHttpClient::setMainThreadPost(nullptr);
    }

    /** Starts the test server, failing the test when it cannot. */
    void startServer(TestHttpServer& server, const TestHttpServer::Options& options = {})
    {
        std::string error;
        ASSERT_TRUE(server.start(options, &error)) << error;
    }

    /** A request to the recorder; the caller releases it after sending. */
    TSHttpRequest* request(HttpRequestType type, const std::string& url, const std::string& tag)
    {
        auto* made = new TSHttpRequest();
        made->setRequestType(type);
        made->setUrl(url.c_str());
        made->setTag(tag.c_str());
        made->setResponseCallback(m_recorder, static_cast<HttpResponseSelector>(&Recorder::onResponse));
        return made;
    }

    void send(HttpRequestType type, const std::string& url, const std::string& tag)
    {
        TSHttpRequest* made = request(type, url, tag);
        m_client->send(made);
        made->release();
    }

    /** One frame: the main-thread queue, then the scheduler. */
    void frame()
    {
        m_queue->drain();
        tessera::TSDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
        ++currentFrame();
    }

    /** Frames back to back until `done` or 30 seconds. */
    void runUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            frame();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    /** Frames until the recorder holds `count` answers. */
    const std::vector<Answer>& waitForAnswers(size_t count)
    {
        runUntil([this, count] { return m_recorder->answers.size() >= count; });
        EXPECT_EQ(m_recorder->answers.size(), count);
        return m_recorder->answers;
    }

    TSHttpClient* m_client = nullptr;
    Recorder* m_recorder = nullptr;
    TaskQueue* m_queue = nullptr;
};

} // namespace tessera_test

#endif
