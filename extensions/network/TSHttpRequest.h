#ifndef TESSERA_EXTENSIONS_NETWORK_TSHTTPREQUEST_H
#define TESSERA_EXTENSIONS_NETWORK_TSHTTPREQUEST_H

#include <cstddef>
#include <string>
#include <vector>

#include "core/TSObject.h"

namespace tessera {
namespace extension {

class TSHttpClient;
class TSHttpResponse;

/** The method of a request. */
enum HttpRequestType {
    kHttpGet = 0,
    kHttpPost = 1,
    kHttpPut = 2,
    kHttpDelete = 3,
    kHttpUnknown = 4,
};

/** A member function of the request's target that receives the response, on the main thread. */
typedef void (TSObject::*HttpResponseSelector)(TSHttpClient* client, TSHttpResponse* response);

/**
 * What to fetch and whom to tell: the method, the URL, a body (sent with
 * POST and PUT), header lines ("Name: value") and the callback. The target
 * is retained while the request holds it. Main thread only.
 */
class TSHttpRequest : public TSObject {
public:
    TSHttpRequest() = default;
    ~TSHttpRequest() override;
    TSHttpRequest(const TSHttpRequest&) = delete;
    TSHttpRequest& operator=(const TSHttpRequest&) = delete;

    void setRequestType(HttpRequestType type) { m_requestType = type; }
    HttpRequestType getRequestType() const { return m_requestType; }
    /** A null URL is the empty text. */
    void setUrl(const char* url) { m_url = url ? url : ""; }
    const char* getUrl() const { return m_url.c_str(); }
    /** Copies `size` bytes from `data` as the body (null or 0: no body). */
    void setRequestData(const char* data, size_t size);
    const char* getRequestData() const { return m_requestData.data(); }
    size_t getRequestDataSize() const { return m_requestData.size(); }
    /** Free for the caller to recognise its responses; null is the empty text. */
    void setTag(const char* tag) { m_tag = tag ? tag : ""; }
    const char* getTag() const { return m_tag.c_str(); }
    /** The callback; a null target or selector means none. */
    void setResponseCallback(TSObject* target, HttpResponseSelector selector);
    TSObject* getTarget() const { return m_target; }
    HttpResponseSelector getSelector() const { return m_selector; }
    void setUserData(void* userData) { m_userData = userData; }
    void* getUserData() const { return m_userData; }
    /** Whole header lines such as "Accept: text/plain". */
    void setHeaders(const std::vector<std::string>& headers) { m_headers = headers; }
    std::vector<std::string> getHeaders() const { return m_headers; }

private:
    HttpRequestType m_requestType = kHttpUnknown;
    std::string m_url;
    std::vector<char> m_requestData;
    std::string m_tag;
    TSObject* m_target = nullptr;
    HttpResponseSelector m_selector = nullptr;
    void* m_userData = nullptr;
    std::vector<std::string> m_headers;
};

} // namespace extension
} // namespace tessera

#endif
