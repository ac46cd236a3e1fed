/*
 * Answers HTTP requests from local files and hands the answers out later, one at a time. send()
 * fills the response at once through answer(), queues it and resumes the scheduler entry;
 * deliverResponse() then takes the oldest response, calls the request's target and pauses the
 * entry when the queue is empty. The response retains its request and the request its target, so
 * the receiver stays alive until its callback has run.
 */
#include "HttpClientStandIn.h"

#include <fstream>
#include <iterator>

#include "Journal.h"
#include "ShellOptions.h"
#include "core/TSArray.h"
#include "core/TSScheduler.h"
#include "director/TSDirector.h"

namespace tessera {
namespace extension {
inline namespace standin {

namespace {

// The table is indexed by the enum value, so its order must follow HttpRequestType. kHttpUnknown
// is 4, one past the last name, and gives "UNKNOWN".
const char* methodName(HttpRequestType type)
{
    static const char* const kNames[] = {"GET", "POST", "PUT", "DELETE"};
    return type >= kHttpGet && type <= kHttpDelete ? kNames[type] : "UNKNOWN";
}

/**
 * The path of an absolute URL ("http://host/a/b.txt?x" gives "a/b.txt"),
 * without its query or fragment; empty when there is none or when a segment
 * would climb out of the root ("..").
 */
std::string pathOf(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return std::string();
    const size_t slash = url.find('/', scheme + 3);
    if (slash == std::string::npos)
        return std::string();
    std::string path = url.substr(slash + 1, url.find_first_of("?#", slash) - slash - 1);
    size_t start = 0;
    // Whole segments are compared, so "a/../b" is refused while "a..b" passes. At the last segment
    // end becomes the path's size, start moves one past it and the loop ends.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return std::string();
        start = end + 1;
    }
    return path;
}

} // namespace

TSHttpRequest::~TSHttpRequest()
{
    TS_SAFE_RELEASE(m_target);
}

void TSHttpRequest::setResponseCallback(TSObject* target, HttpResponseSelector selector)
{
    // Retaining the new target before releasing the old one keeps the object alive when both are
    // the same.
    TS_SAFE_RETAIN(target);
    TS_SAFE_RELEASE(m_target);
    m_target = target;
    m_selector = selector;
}

TSHttpResponse::TSHttpResponse(TSHttpRequest* request) : m_request(request)
{
    TS_SAFE_RETAIN(m_request);
}

TSHttpResponse::~TSHttpResponse()
{
    TS_SAFE_RELEASE(m_request);
}

TSHttpClient* TSHttpClient::sharedClient()
{
    static TSHttpClient* s_client = new TSHttpClient();
    return s_client;
}

TSHttpClient::TSHttpClient() : m_responses(new TSArray())
{
    m_responses->init();
    // The dispatcher waits, paused, until a response is queued.
    TSScheduler* scheduler = TSDirector::sharedDirector()->getScheduler();
    // The entry is registered once, here; from then on send() resumes it and deliverResponse()
    // pauses it.
    scheduler->scheduleSelector(static_cast<ScheduleSelector>(&TSHttpClient::deliverResponse), this, 0.0f, false);
    scheduler->pauseTarget(this);
}

TSHttpClient::~TSHttpClient()
{
    m_responses->release();
}

unsigned int TSHttpClient::getPendingCount() const
{
    return m_responses->count();
}

void TSHttpClient::send(TSHttpRequest* request)
{
    if (!request)
        return;
    Journal::sharedJournal()->write("http", "request",
                                    {{"method", methodName(request->getRequestType())},
                                     {"url", request->getUrl()},
                                     {"tag", request->getTag()}});
    auto* response = new TSHttpResponse(request);
    // The file is read now and not at delivery, so a later change to it does not reach a response
    // already queued.
    answer(response);
    m_responses->addObject(response);
    response->release();
    TSDirector::sharedDirector()->getScheduler()->resumeTarget(this);
}

void TSHttpClient::answer(TSHttpResponse* response)
{
    TSHttpRequest* request = response->getHttpRequest();
    const std::string& root = ShellOptions::current().httpRoot;
    // This test comes before the one for the root folder, so a request without a type succeeds
    // even when no folder is given. Its response code stays -1 and its body empty.
    if (request->getRequestType() == kHttpUnknown) {
        // As the client does: no transfer, and nothing failed.
        response->setSucceed(true);
        return;
    }
    if (root.empty()) {
        response->setErrorBuffer("no network: this build answers requests only from --http-root");
        return;
    }
    if (request->getRequestType() != kHttpGet) {
        response->setErrorBuffer("only GET requests are answered");
        return;
    }
    const std::string path = pathOf(request->getUrl());
    std::ifstream file;
    if (!path.empty())
        file.open(root + "/" + path, std::ios::binary);
    if (!file) {
        response->setResponseCode(404);
        response->setErrorBuffer("The requested URL returned error: 404");
        return;
    }
    // Stream buffer iterators copy the bytes unformatted, so white space and zero bytes in the
    // file are kept.
    std::vector<char>* body = response->getResponseData();
    body->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    response->setResponseCode(200);
    response->setSucceed(true);
}

void TSHttpClient::deliverResponse(float)
{
    if (m_responses->count() > 0) {
        auto* response = static_cast<TSHttpResponse*>(m_responses->objectAtIndex(0));
        // The extra reference keeps the response alive once the queue lets go of it. It leaves the
        // queue before the callback runs, so a callback that calls send() finds only undelivered
        // responses there.
        response->retain();
        m_responses->removeObjectAtIndex(0);
        TSHttpRequest* request = response->getHttpRequest();
        Journal::sharedJournal()->write("http", "response",
                                        {{"url", request->getUrl()},
                                         {"succeed", response->isSucceed()},
                                         {"code", response->getResponseCode()},
                                         {"bytes", response->getResponseData()->size()},
                                         {"error", response->getErrorBuffer()}});
        if (request->getTarget() && request->getSelector())
            (request->getTarget()->*request->getSelector())(this, response);
        response->release();
    }
    // Counted again after the callback: a request sent from inside it has queued a response, and
    // the entry must then keep running.
    if (m_responses->count() == 0)
        TSDirector::sharedDirector()->getScheduler()->pauseTarget(this);
}

} // namespace standin
} // namespace extension
} // namespace tessera
