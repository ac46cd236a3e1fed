// The HTTP client beside plain libcurl: 1,000 small GETs to the test server
// (tests/servers/http_test_server.py on 127.0.0.1). The client's run sends
// them all and runs frames back to back until every callback has come; the
// bare loop makes one easy handle per transfer, as the client's worker does.
// Counters: time per transfer; the frames each response waited between
// reaching the main thread and its callback (queued behind others, as one
// is delivered a frame), and the most frames the delivery added beyond that.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestHttpServer.h"
#include "core/TSScheduler.h"
#include "director/TSDirector.h"
#include "network/TSHttpClient.h"

using namespace tessera;
using namespace tessera::extension;

namespace {

constexpr int kTransfers = 1000;

tessera_test::TestHttpServer& server()
{
    static tessera_test::TestHttpServer* s_server = [] {
        auto* started = new tessera_test::TestHttpServer();
        std::string error;
        if (!started->start({}, &error))
            std::fprintf(stderr, "bench_http: %s\n", error.c_str());
        return started;
    }();
    return *s_server;
}

/** The program's main-thread queue in small; notes the frame at which each answer reached the main thread. */
struct Frames {
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
    unsigned long frame = 0;
    std::vector<unsigned long> arrived;
    std::vector<unsigned long> delivered;

    void drain()
    {
        std::vector<std::function<void()>> due;
        {
            std::lock_guard<std::mutex> lock(mutex);
            due.swap(tasks);
        }
        for (auto& task : due) {
            arrived.push_back(frame);
            task();
        }
    }
};

Frames* s_frames = nullptr;

class Counter : public TSObject {
public:
    void onResponse(TSHttpClient*, TSHttpResponse* response)
    {
        s_frames->delivered.push_back(s_frames->frame);
        failed += response->isSucceed() ? 0 : 1;
    }
    int failed = 0;
};

void clientGets(benchmark::State& state)
{
    const std::string url = server().url("today.asp");
    // The worker may post after the run: the queue lives on.
    if (!s_frames)
        s_frames = new Frames();
    Frames& frames = *s_frames;
    TSHttpClient::setMainThreadPost([](TSHttpClient::MainThreadTask task) {
        std::lock_guard<std::mutex> lock(s_frames->mutex);
        s_frames->tasks.push_back(std::move(task));
    });
    TSHttpClient* client = TSHttpClient::sharedClient();
    TSScheduler* scheduler = TSDirector::sharedDirector()->getScheduler();
    auto* counter = new Counter();
    double seconds = 0.0;
    long waited = 0;
    long addedMost = 0;
    for (auto _ : state) {
        frames.arrived.clear();
        frames.delivered.clear();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTransfers; ++i) {
            auto* request = new TSHttpRequest();
            request->setRequestType(kHttpGet);
            request->setUrl(url.c_str());
            request->setResponseCallback(counter, static_cast<HttpResponseSelector>(&Counter::onResponse));
            client->send(request);
            request->release();
        }
        while (client->getPendingCount() > 0) {
            frames.drain();
            scheduler->update(1.0f / 60);
            ++frames.frame;
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        // The dispatcher may have taken an answer before the task that
        // announced it ran: those tasks still come, one per answer.
        while (frames.arrived.size() < frames.delivered.size()) {
            frames.drain();
            std::this_thread::yield();
        }
        // A response can be delivered at the earliest in the frame it
        // reached the main thread, and not before the frame after the one
        // before it (one a frame): what comes later than that is added by
        // the delivery.
        for (size_t i = 0; i < frames.delivered.size() && i < frames.arrived.size(); ++i) {
            const long delivered = static_cast<long>(frames.delivered[i]);
            const long arrived = static_cast<long>(frames.arrived[i]);
            const long earliest =
                i == 0 ? arrived : std::max(arrived, static_cast<long>(frames.delivered[i - 1]) + 1);
            waited += std::max(0L, delivered - arrived);
            addedMost = std::max(addedMost, delivered - earliest);
        }
    }
    const double transfers = static_cast<double>(state.iterations()) * kTransfers;
    state.counters["us_per_transfer"] = seconds * 1e6 / transfers;
    state.counters["frames_waited_mean"] = static_cast<double>(waited) / transfers;
    state.counters["frames_added_max"] = static_cast<double>(addedMost);
    state.counters["failed"] = counter->failed;
    counter->release();
    TSHttpClient::setMainThreadPost(nullptr);
}

size_t keepBody(char* data, size_t size, size_t count, void* sink)
{
    static_cast<std::vector<char>*>(sink)->insert(static_cast<std::vector<char>*>(sink)->end(), data,
                                                  data + size * count);
    return size * count;
}

void bareCurlGets(benchmark::State& state)
{
    const std::string url = server().url("today.asp");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    double seconds = 0.0;
    int failed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTransfers; ++i) {
            std::vector<char> body;
            CURL* curl = curl_easy_init();
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
            long code = 0;
            if (curl_easy_perform(curl) != CURLE_OK ||
                curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != 0 || code != 200)
                ++failed;
            curl_easy_cleanup(curl);
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    state.counters["us_per_transfer"] = seconds * 1e6 / (static_cast<double>(state.iterations()) * kTransfers);
    state.counters["failed"] = failed;
}

// Alternated twice, so that both see the same machine.
const bool s_registered = [] {
    for (int round = 0; round < 2; ++round) {
        benchmark::RegisterBenchmark("Http/BareCurl/1000Gets", bareCurlGets)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("Http/Client/1000Gets", clientGets)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return true;
}();

} // namespace
