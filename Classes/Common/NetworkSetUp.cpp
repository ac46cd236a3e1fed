/*
 * Connects the HTTP client to the rest of the program: its CA file, a journal of its traffic and
 * the way its tasks reach the main thread. install() sets these up in that order, and stop() shuts
 * the client down only if the observer has seen a request.
 */
#include "NetworkSetUp.h"

#include "Journal.h"
#include "MainThreadQueue.h"
#include "ShellOptions.h"
#include "network/TSHttpClient.h"

using namespace tessera::extension;

namespace {

// Indexed by the enum value; a type outside GET to DELETE gives "UNKNOWN".
const char* methodName(HttpRequestType type)
{
    static const char* const kNames[] = {"GET", "POST", "PUT", "DELETE"};
    return type >= kHttpGet && type <= kHttpDelete ? kNames[type] : "UNKNOWN";
}

// Writes the client's requests and responses to the journal, and remembers for stop() that the
// client was used.
class JournalObserver : public TSHttpClientObserver {
public:
    void requestSent(TSHttpRequest* request) override
    {
        m_used = true;
        Journal::sharedJournal()->write("http", "request",
                                        {{"method", methodName(request->getRequestType())},
                                         {"url", request->getUrl()},
                                         {"tag", request->getTag()}});
    }

    void responseDelivered(TSHttpResponse* response) override
    {
        Journal::sharedJournal()->write("http", "response",
                                        {{"url", response->getHttpRequest()->getUrl()},
                                         {"succeed", response->isSucceed()},
                                         {"code", response->getResponseCode()},
                                         {"bytes", response->getResponseData()->size()},
                                         {"error", response->getErrorBuffer()}});
    }

    bool used() const { return m_used; }

private:
    // Set by the first request and not cleared again.
    bool m_used = false;
};

JournalObserver* observer()
{
    static JournalObserver* s_observer = new JournalObserver(); // lives for the whole process
    return s_observer;
}

} // namespace

bool NetworkSetUp::install(const ShellOptions& options, std::string* error)
{
    std::string problem;
    // The CA file comes first because it can fail: on failure neither the observer nor the main
    // thread hook is installed. The caller may pass a null error when it does not want the text.
    if (!TSHttpClient::setCAFile(options.caFile, &problem)) {
        if (error)
            *error = "cannot use the CA file: " + problem;
        return false;
    }
    TSHttpClient::setObserver(observer());
    TSHttpClient::setMainThreadPost(
        [](TSHttpClient::MainThreadTask task) { MainThreadQueue::sharedQueue()->post(std::move(task)); });
    return true;
}

void NetworkSetUp::stop()
{
    // When no request was seen, sharedClient() is not called here at all.
    if (observer()->used())
        TSHttpClient::sharedClient()->shutdown();
}
