#include "network/TSHttpClient.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/TSArray.h"
#include "core/TSScheduler.h"
#include "director/TSDirector.h"
#include "platform/TSCommon.h"

namespace tessera {
namespace extension {

namespace {

/** Certificates trusted beside the system's store; shared read-only with the worker. */
struct CertificateSet {
    std::vector<X509*> certificates;

    CertificateSet() = default;
    CertificateSet(const CertificateSet&) = delete;
    CertificateSet& operator=(const CertificateSet&) = delete;
    ~CertificateSet()
    {
        for (X509* certificate : certificates)
            X509_free(certificate);
    }
};

/** A request as the worker sees it: plain data only. */
struct Job {
    uint64_t id = 0;
    HttpRequestType type = kHttpUnknown;
    std::string url;
    std::vector<char> data;
    std::vector<std::string> headers;
    long connectTimeout = 30;
    long readTimeout = 60;
    size_t responseLimit = TSHttpClient::kDefaultResponseLimit;
    std::shared_ptr<const CertificateSet> certificates;
};

/** What the worker hands back for one job. */
struct Result {
    uint64_t id = 0;
    bool succeed = false;
    long code = -1;
    std::vector<char> body;
    std::vector<char> header;
    std::string error;
};

/** What the main thread and the worker share; made once and never destroyed. */
struct Shared {
    std::mutex requestMutex;
    std::deque<Job> requests;
    std::mutex resultMutex;
    std::deque<Result> results;
    TSHttpClient::MainThreadPost post;   // under resultMutex
    TSHttpClient::MainThreadTask accept; // what the worker posts, under resultMutex
    std::mutex sleepMutex;
    std::condition_variable sleepCondition;
    bool quit = false;    // under sleepMutex
    bool stopped = false; // under sleepMutex
    std::condition_variable stoppedCondition;
    std::atomic<bool> abort{false}; // read by the transfer under way
    std::thread worker;
};

Shared* shared()
{
    static Shared* s_shared = new Shared(); // lives for the whole process
    return s_shared;
}

TSHttpClient* s_client = nullptr;
bool s_hasMainThreadPost = false;
bool s_workerStarted = false;
TSHttpClientObserver* s_observer = nullptr;
std::shared_ptr<const CertificateSet> s_certificates;

const char* const kTooLarge = "response too large";

/** Bytes gathered up to a limit; past it the transfer stops and `tooLarge` is set. */
struct Sink {
    std::vector<char>* bytes;
    size_t limit;
    bool* tooLarge;
};

size_t appendWithin(const char* data, size_t size, size_t count, void* userData)
{
    auto* sink = static_cast<Sink*>(userData);
    const size_t length = size * count;
    if (length > sink->limit - sink->bytes->size()) {
        *sink->tooLarge = true;
        return 0; // libcurl stops the transfer
    }
    sink->bytes->insert(sink->bytes->end(), data, data + length);
    return length;
}

size_t appendBodyData(char* data, size_t size, size_t count, void* sink)
{
    return appendWithin(data, size, count, sink);
}

size_t appendHeaderData(char* data, size_t size, size_t count, void* sink)
{
    return appendWithin(data, size, count, sink);
}

/** libcurl asks often during a transfer (at least once a second): a stopping client ends it. */
int stopWhenAsked(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(abort)->load(std::memory_order_relaxed) ? 1 : 0;
}

/** Adds the extra certificates to the store libcurl has filled from the system's. */
CURLcode addCertificates(CURL*, void* context, void* certificates)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    for (X509* certificate : static_cast<const CertificateSet*>(certificates)->certificates)
        X509_STORE_add_cert(store, certificate); // a certificate already there is fine
    ERR_clear_error();
    return CURLE_OK;
}

/** One easy handle for one transfer, with its header list and its own error buffer. */
class CURLRaii {
public:
    CURLRaii() : m_curl(curl_easy_init()) { m_errorBuffer[0] = '\0'; }
    ~CURLRaii()
    {
        if (m_curl)
            curl_easy_cleanup(m_curl);
        if (m_headers)
            curl_slist_free_all(m_headers);
    }
    CURLRaii(const CURLRaii&) = delete;
    CURLRaii& operator=(const CURLRaii&) = delete;

    template <typename T>
    bool setOption(CURLoption option, T value)
    {
        return curl_easy_setopt(m_curl, option, value) == CURLE_OK;
    }

    /** Everything but the method; false at the first option libcurl refuses. */
    bool init(const Job& job, Sink* body, Sink* header, std::atomic<bool>* abort)
    {
        if (!m_curl)
            return false;
        if (!applyCurlDefaults(job, abort))
            return false;
        if (!job.headers.empty()) {
            for (const std::string& line : job.headers) {
                curl_slist* grown = curl_slist_append(m_headers, line.c_str());
                if (!grown)
                    return false;
                m_headers = grown;
            }
            if (!setOption(CURLOPT_HTTPHEADER, m_headers))
                return false;
        }
        return setOption(CURLOPT_URL, job.url.c_str()) && setOption(CURLOPT_WRITEFUNCTION, appendBodyData) &&
               setOption(CURLOPT_WRITEDATA, body) && setOption(CURLOPT_HEADERFUNCTION, appendHeaderData) &&
               setOption(CURLOPT_HEADERDATA, header);
    }

    /** Performs the transfer; the status goes to `code` when one came. */
    CURLcode perform(long* code)
    {
        const CURLcode result = curl_easy_perform(m_curl);
        long status = 0;
        if (curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0)
            *code = status;
        return result;
    }

    const char* errorBuffer() const { return m_errorBuffer; }

private:
    bool applyCurlDefaults(const Job& job, std::atomic<bool>* abort)
    {
        bool ok = setOption(CURLOPT_ERRORBUFFER, m_errorBuffer) && setOption(CURLOPT_TIMEOUT, job.readTimeout) &&
                  setOption(CURLOPT_CONNECTTIMEOUT, job.connectTimeout) && setOption(CURLOPT_NOSIGNAL, 1L) &&
                  setOption(CURLOPT_SSL_VERIFYPEER, 1L) && setOption(CURLOPT_SSL_VERIFYHOST, 2L) &&
                  setOption(CURLOPT_PROTOCOLS_STR, "http,https") &&
                  setOption(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") &&
                  setOption(CURLOPT_MAXREDIRS, TSHttpClient::kMaxRedirects) &&
                  setOption(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.responseLimit)) &&
                  setOption(CURLOPT_NOPROGRESS, 0L) && setOption(CURLOPT_XFERINFOFUNCTION, stopWhenAsked) &&
                  setOption(CURLOPT_XFERINFODATA, static_cast<void*>(abort));
        if (ok && job.certificates)
            ok = setOption(CURLOPT_SSL_CTX_FUNCTION, addCertificates) &&
                 setOption(CURLOPT_SSL_CTX_DATA, const_cast<CertificateSet*>(job.certificates.get()));
        return ok;
    }

    CURL* m_curl;
    curl_slist* m_headers = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE];
};

/** Sets the method's options; false when libcurl refuses one. */
bool applyMethod(CURLRaii& curl, const Job& job)
{
    // A body pointer must not be null, or libcurl would read the body from stdin.
    const char* body = job.data.empty() ? "" : job.data.data();
    const auto bodySize = static_cast<curl_off_t>(job.data.size());
    switch (job.type) {
    case kHttpGet:
        return curl.setOption(CURLOPT_FOLLOWLOCATION, 1L);
    case kHttpPost:
        return curl.setOption(CURLOPT_POST, 1L) && curl.setOption(CURLOPT_POSTFIELDS, body) &&
               curl.setOption(CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
    case kHttpPut:
        return curl.setOption(CURLOPT_CUSTOMREQUEST, "PUT") && curl.setOption(CURLOPT_POSTFIELDS, body) &&
               curl.setOption(CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
    case kHttpDelete:
        return curl.setOption(CURLOPT_CUSTOMREQUEST, "DELETE") && curl.setOption(CURLOPT_FOLLOWLOCATION, 1L);
    case kHttpUnknown:
        break;
    }
    return false;
}

/** Runs one job on the worker thread. */
Result performJob(const Job& job, std::atomic<bool>* abort)
{
    Result result;
    result.id = job.id;
    if (job.type < kHttpGet || job.type > kHttpDelete) {
        result.error = "unsupported request type";
        return result;
    }
    bool tooLarge = false;
    Sink body{&result.body, job.responseLimit, &tooLarge};
    Sink header{&result.header, TSHttpClient::kHeaderLimit, &tooLarge};
    CURLRaii curl;
    if (!curl.init(job, &body, &header, abort) || !applyMethod(curl, job)) {
        result.error = "the transfer could not be set up";
        return result;
    }
    const CURLcode code = curl.perform(&result.code);
    if (tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        // Nothing of an answer that was cut off is handed on.
        result.error = kTooLarge;
        result.body.clear();
        result.header.clear();
        return result;
    }
    if (code != CURLE_OK) {
        result.error = curl.errorBuffer()[0] ? curl.errorBuffer() : curl_easy_strerror(code);
        return result;
    }
    if (result.code != 200) {
        result.error = "HTTP status " + std::to_string(result.code);
        return result;
    }
    result.succeed = true;
    return result;
}

void httpWorkerMain(Shared* state)
{
    for (;;) {
        Job job;
        {
            // The test for work and the sleep happen under the sleep mutex,
            // which send holds to signal: no request is missed.
            std::unique_lock<std::mutex> sleep(state->sleepMutex);
            if (state->quit)
                break;
            bool found = false;
            {
                std::lock_guard<std::mutex> lock(state->requestMutex);
                if (!state->requests.empty()) {
                    job = std::move(state->requests.front());
                    state->requests.pop_front();
                    found = true;
                }
            }
            if (!found) {
                state->sleepCondition.wait(sleep);
                continue;
            }
        }
        Result result = performJob(job, &state->abort);
        TSHttpClient::MainThreadPost post;
        TSHttpClient::MainThreadTask accept;
        {
            std::lock_guard<std::mutex> lock(state->resultMutex);
            state->results.push_back(std::move(result));
            post = state->post;
            accept = state->accept;
        }
        if (post)
            post(std::move(accept));
    }
    std::lock_guard<std::mutex> sleep(state->sleepMutex);
    state->stopped = true;
    state->stoppedCondition.notify_all();
}

} // namespace

TSHttpClient* TSHttpClient::sharedClient()
{
    if (!s_client)
        s_client = new TSHttpClient(); // lives for the whole process
    return s_client;
}

TSHttpClient::TSHttpClient() : m_responses(new TSArray())
{
    m_responses->init();
    // The dispatcher waits, paused, until a response is queued.
    scheduler();
}

TSHttpClient::~TSHttpClient()
{
    m_responses->release();
    TS_SAFE_RELEASE(m_scheduler);
}

void TSHttpClient::setMainThreadPost(MainThreadPost post)
{
    s_hasMainThreadPost = static_cast<bool>(post);
    {
        std::lock_guard<std::mutex> lock(shared()->resultMutex);
        shared()->post = std::move(post);
        // On the main thread, the results become responses and the dispatcher wakes.
        shared()->accept = [] { sharedClient()->acceptResults(); };
    }
    // Without a queue from now on, the dispatcher watches for what is under way.
    if (!s_hasMainThreadPost && s_client && s_client->m_pendingCount > 0)
        s_client->setDispatcherRunning(true);
}

void TSHttpClient::setObserver(TSHttpClientObserver* observer)
{
    s_observer = observer;
}

bool TSHttpClient::setCAFile(const std::string& path, std::string* error)
{
    if (path.empty()) {
        s_certificates.reset();
        return true;
    }
    BIO* file = BIO_new_file(path.c_str(), "r");
    if (!file) {
        ERR_clear_error();
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    auto set = std::make_shared<CertificateSet>();
    while (X509* certificate = PEM_read_bio_X509(file, nullptr, nullptr, nullptr))
        set->certificates.push_back(certificate);
    BIO_free(file);
    ERR_clear_error();
    if (set->certificates.empty()) {
        if (error)
            *error = path + " holds no PEM certificate";
        return false;
    }
    s_certificates = std::move(set);
    return true;
}

TSScheduler* TSHttpClient::scheduler()
{
    TSScheduler* current = TSDirector::sharedDirector()->getScheduler();
    if (current != m_scheduler) {
        // Kept until the next director's scheduler replaces it, so that its
        // address cannot come back as another's.
        current->retain();
        TS_SAFE_RELEASE(m_scheduler);
        m_scheduler = current;
        m_scheduler->scheduleSelector(static_cast<ScheduleSelector>(&TSHttpClient::deliverResponse), this, 0.0f,
                                      true);
    }
    return m_scheduler;
}

void TSHttpClient::setDispatcherRunning(bool running)
{
    if (running)
        scheduler()->resumeTarget(this);
    else
        scheduler()->pauseTarget(this);
}

bool TSHttpClient::startWorkerThread()
{
    if (s_workerStarted)
        return true;
    s_workerStarted = true;
    Shared* state = shared();
    // Once, on the main thread, before any other thread uses libcurl.
    const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        tsLog("TSHttpClient: curl_global_init failed: %s", curl_easy_strerror(initialised));
    state->worker = std::thread(httpWorkerMain, state);
    return true;
}

void TSHttpClient::send(TSHttpRequest* request)
{
    if (!request || m_shutDown)
        return;
    startWorkerThread();
    ++m_pendingCount;
    request->retain();
    const uint64_t id = ++m_lastId;
    m_inFlight.push_back(InFlight{id, request});

    Job job;
    job.id = id;
    job.type = request->getRequestType();
    job.url = request->getUrl();
    job.data.assign(request->getRequestData(), request->getRequestData() + request->getRequestDataSize());
    job.headers = request->getHeaders();
    job.connectTimeout = m_timeoutForConnect;
    job.readTimeout = m_timeoutForRead;
    job.responseLimit = m_responseLimit;
    job.certificates = s_certificates;
    if (s_observer)
        s_observer->requestSent(request);

    Shared* state = shared();
    {
        std::lock_guard<std::mutex> lock(state->requestMutex);
        state->requests.push_back(std::move(job));
    }
    {
        std::lock_guard<std::mutex> sleep(state->sleepMutex);
        state->sleepCondition.notify_one();
    }
    // Without a main-thread queue the dispatcher watches for the answer.
    if (!s_hasMainThreadPost)
        setDispatcherRunning(true);
}

void TSHttpClient::acceptResults()
{
    std::deque<Result> arrived;
    {
        Shared* state = shared();
        std::lock_guard<std::mutex> lock(state->resultMutex);
        if (state->results.empty())
            return;
        arrived.swap(state->results);
    }
    for (Result& result : arrived) {
        // The worker answers in the order sent.
        if (m_inFlight.empty() || m_inFlight.front().id != result.id)
            continue; // dropped by shutdown
        TSHttpRequest* request = m_inFlight.front().request;
        m_inFlight.pop_front();
        auto* response = new TSHttpResponse(request);
        request->release(); // the response holds it now
        response->setSucceed(result.succeed);
        response->setResponseCode(static_cast<int>(result.code));
        response->getResponseData()->swap(result.body);
        response->getResponseHeader()->swap(result.header);
        response->setErrorBuffer(result.error.c_str());
        m_responses->addObject(response);
        response->release();
    }
    if (m_responses->count() > 0)
        setDispatcherRunning(true);
}

void TSHttpClient::deliverResponse(float)
{
    acceptResults();
    if (m_responses->count() > 0) {
        auto* response = static_cast<TSHttpResponse*>(m_responses->objectAtIndex(0));
        response->retain();
        m_responses->removeObjectAtIndex(0);
        --m_pendingCount;
        if (s_observer)
            s_observer->responseDelivered(response);
        TSHttpRequest* request = response->getHttpRequest();
        if (request->getTarget() && request->getSelector())
            (request->getTarget()->*request->getSelector())(this, response);
        response->release();
    }
    if (m_responses->count() == 0 && (m_pendingCount == 0 || s_hasMainThreadPost))
        setDispatcherRunning(false);
}

void TSHttpClient::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    Shared* state = shared();
    {
        std::lock_guard<std::mutex> lock(state->requestMutex);
        state->requests.clear();
    }
    if (state->worker.joinable()) {
        std::unique_lock<std::mutex> sleep(state->sleepMutex);
        state->quit = true;
        state->abort = true;
        state->sleepCondition.notify_all();
        // The transfer under way notices within a second; one that does
        // not is left behind, and its answer dropped.
        const bool stopped =
            state->stoppedCondition.wait_for(sleep, std::chrono::seconds(1), [state] { return state->stopped; });
        sleep.unlock();
        if (stopped)
            state->worker.join();
        else
            state->worker.detach();
    }
    {
        std::lock_guard<std::mutex> lock(state->resultMutex);
        state->results.clear();
    }
    for (const InFlight& waiting : m_inFlight)
        waiting.request->release();
    m_inFlight.clear();
    m_responses->removeAllObjects();
    m_pendingCount = 0;
    // The director may be gone already: no new one is made for this.
    if (m_scheduler)
        m_scheduler->pauseTarget(this);
}

} // namespace extension
} // namespace tessera
