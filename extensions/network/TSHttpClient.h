#ifndef TESSERA_EXTENSIONS_NETWORK_TSHTTPCLIENT_H
#define TESSERA_EXTENSIONS_NETWORK_TSHTTPCLIENT_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "core/TSObject.h"
#include "network/TSHttpRequest.h"
#include "network/TSHttpResponse.h"

namespace tessera {

class TSArray;
class TSScheduler;

namespace extension {

/** Hears of every request sent and every response delivered, on the main thread (a journal, a test). */
class TSHttpClientObserver {
public:
    virtual ~TSHttpClientObserver() = default;
    virtual void requestSent(TSHttpRequest* request) = 0;
    /** Called just before the response's callback. */
    virtual void responseDelivered(TSHttpResponse* response) = 0;
};

/**
 * Performs HTTP and HTTPS requests without blocking the frame. One worker
 * thread, started by the first send, performs the transfers one after
 * another through libcurl, in the order sent; each response reaches its
 * callback on the main thread, from the director's scheduler, at most one
 * per frame and in the order sent.
 *
 * The worker sees only plain copies of the requests (method, URL, body,
 * headers) and hands back plain results; the response objects are made on
 * the main thread. It hands them over through the platform's main-thread
 * queue when one is installed (setMainThreadPost); without one the
 * dispatcher looks for finished transfers every frame while any are under
 * way.
 *
 * A transfer succeeds only with status 200. Peers are verified (certificate
 * and host name) against the system's CA store and the certificates of
 * setCAFile; only http and https are spoken, also on redirects (GET and
 * DELETE follow at most 10). A body larger than the response limit (8 MiB
 * by default), or headers larger than 64 KiB, fail the transfer with
 * "response too large" and nothing of the answer is handed on.
 */
class TSHttpClient : public TSObject {
public:
    using MainThreadTask = std::function<void()>;
    /** Runs a task on the main thread soon; called from the worker thread. */
    using MainThreadPost = std::function<void(MainThreadTask task)>;

    static constexpr size_t kDefaultResponseLimit = 8 * 1024 * 1024;
    static constexpr size_t kHeaderLimit = 64 * 1024;
    static constexpr long kMaxRedirects = 10;

    /** The client, made on the first call and kept until the process ends. */
    static TSHttpClient* sharedClient();

    /**
     * The platform's main-thread queue (null: none). Main thread, before
     * requests are under way; the function must stay callable until the
     * program ends, as the worker may still call it after the last delivery.
     */
    static void setMainThreadPost(MainThreadPost post);
    /** Not owned; null removes it. */
    static void setObserver(TSHttpClientObserver* observer);
    /**
     * Trusts the certificates of a PEM file beside the system's CA store for
     * the transfers sent from now on; "" trusts the store alone. False with
     * the reason in `error` when the file holds no certificate that can be
     * read (the setting is then unchanged).
     */
    static bool setCAFile(const std::string& path, std::string* error);

    /**
     * Queues the request (a null one is ignored) and keeps it alive until
     * its response has been delivered: the caller may release its own
     * reference at once.
     */
    void send(TSHttpRequest* request);

    /** Seconds allowed to connect (30) and for the whole transfer (60), for the requests sent from now on. */
    int getTimeoutForConnect() const { return m_timeoutForConnect; }
    void setTimeoutForConnect(int seconds) { m_timeoutForConnect = seconds; }
    int getTimeoutForRead() const { return m_timeoutForRead; }
    void setTimeoutForRead(int seconds) { m_timeoutForRead = seconds; }
    /** The largest body a transfer may bring, for the requests sent from now on. */
    size_t getResponseLimit() const { return m_responseLimit; }
    void setResponseLimit(size_t bytes) { m_responseLimit = bytes; }

    /** Requests sent whose response has not been delivered yet. */
    int getPendingCount() const { return m_pendingCount; }

    /**
     * For the program's end: stops the worker, giving the transfer under
     * way at most a second to give up, and drops every request not yet
     * delivered (their callbacks never run). Later requests are dropped too.
     */
    void shutdown();

    /** Scheduled every frame while a response waits: delivers the oldest one. */
    void deliverResponse(float dt);

private:
    TSHttpClient();
    ~TSHttpClient() override;
    TSHttpClient(const TSHttpClient&) = delete;
    TSHttpClient& operator=(const TSHttpClient&) = delete;

    /** Starts the worker thread on the first call; true once it runs. */
    bool startWorkerThread();
    /** On the main thread: turns the finished transfers into queued responses. */
    void acceptResults();
    /** The director's scheduler, with the dispatcher scheduled on it (a new director gets it again). */
    TSScheduler* scheduler();
    void setDispatcherRunning(bool running);

    struct InFlight {
        uint64_t id;
        TSHttpRequest* request; // retained
    };

    int m_timeoutForConnect = 30;
    int m_timeoutForRead = 60;
    size_t m_responseLimit = kDefaultResponseLimit;
    int m_pendingCount = 0;
    uint64_t m_lastId = 0;
    bool m_shutDown = false;
    std::deque<InFlight> m_inFlight; // sent, not yet answered, in order
    TSArray* m_responses;            // answered, not yet delivered, in order
    TSScheduler* m_scheduler = nullptr;
};

} // namespace extension
} // namespace tessera

#endif
