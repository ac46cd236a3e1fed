#ifndef TESSERA_STARS_COMMON_HTTPCLIENTSTANDIN_H
#define TESSERA_STARS_COMMON_HTTPCLIENTSTANDIN_H

#include <string>
#include <vector>

#include "core/TSObject.h"

namespace tessera {

class TSArray;

namespace extension {

// The HTTP client's classes and calls as the game uses them, standing in
// until the client itself exists: it performs no transfer. A GET is
// answered from the file that the URL's path names under the folder given
// as --http-root (the host is ignored); without that folder, for another
// method or a missing file the request fails. Every request and every
// delivered response is written to the journal (service "http").
//
// As with the client, the caller's callback runs on the main thread,
// between frames: one response a frame, in the order sent, from the
// director's scheduler. The inline namespace keeps these classes apart from
// the client's own at link time.
inline namespace standin {

class TSHttpClient;
class TSHttpResponse;

enum HttpRequestType {
    kHttpGet = 0,
    kHttpPost = 1,
    kHttpPut = 2,
    kHttpDelete = 3,
    kHttpUnknown = 4,
};

/** A member function of the request's target that receives the response. */
typedef void (TSObject::*HttpResponseSelector)(TSHttpClient* client, TSHttpResponse* response);

/** What to fetch and whom to tell. The target is retained while the request holds it. */
class TSHttpRequest : public TSObject {
public:
    TSHttpRequest() = default;
    ~TSHttpRequest() override;
    TSHttpRequest(const TSHttpRequest&) = delete;
    TSHttpRequest& operator=(const TSHttpRequest&) = delete;

    void setUrl(const char* url) { m_url = url ? url : ""; }
    const char* getUrl() const { return m_url.c_str(); }
    void setRequestType(HttpRequestType type) { m_requestType = type; }
    HttpRequestType getRequestType() const { return m_requestType; }
    void setTag(const char* tag) { m_tag = tag ? tag : ""; }
    const char* getTag() const { return m_tag.c_str(); }
    void setResponseCallback(TSObject* target, HttpResponseSelector selector);
    TSObject* getTarget() const { return m_target; }
    HttpResponseSelector getSelector() const { return m_selector; }

private:
    HttpRequestType m_requestType = kHttpUnknown;
    std::string m_url;
    std::string m_tag;
    TSObject* m_target = nullptr;
    HttpResponseSelector m_selector = nullptr;
};

/** The answer to one request, which it retains. */
class TSHttpResponse : public TSObject {
public:
    explicit TSHttpResponse(TSHttpRequest* request);
    ~TSHttpResponse() override;
    TSHttpResponse(const TSHttpResponse&) = delete;
    TSHttpResponse& operator=(const TSHttpResponse&) = delete;

    TSHttpRequest* getHttpRequest() const { return m_request; }
    bool isSucceed() const { return m_succeed; }
    void setSucceed(bool succeed) { m_succeed = succeed; }
    /** The body's bytes as received. */
    std::vector<char>* getResponseData() { return &m_responseData; }
    /** The HTTP status; -1 when none was obtained. */
    int getResponseCode() const { return m_responseCode; }
    void setResponseCode(int code) { m_responseCode = code; }
    const char* getErrorBuffer() const { return m_errorBuffer.c_str(); }
    void setErrorBuffer(const char* error) { m_errorBuffer = error ? error : ""; }

private:
    TSHttpRequest* m_request;
    bool m_succeed = false;
    std::vector<char> m_responseData;
    int m_responseCode = -1;
    std::string m_errorBuffer;
};

/** The one client. */
class TSHttpClient : public TSObject {
public:
    /** The client, made on the first call and kept until the process ends. */
    static TSHttpClient* sharedClient();

    /**
     * Answers the request and queues the response for delivery (a null
     * request is ignored). The client keeps the request alive: the caller
     * may release its own reference at once.
     */
    void send(TSHttpRequest* request);

    /** Responses queued and not yet delivered. */
    unsigned int getPendingCount() const;

    /** Scheduled every frame while a response waits: delivers the oldest one. */
    void deliverResponse(float dt);

private:
    TSHttpClient();
    ~TSHttpClient() override;
    TSHttpClient(const TSHttpClient&) = delete;
    TSHttpClient& operator=(const TSHttpClient&) = delete;

    /** Fills the response from the file that stands for the URL. */
    static void answer(TSHttpResponse* response);

    TSArray* m_responses;
};

} // namespace standin
} // namespace extension
} // namespace tessera

#endif
