#ifndef TESSERA_EXTENSIONS_NETWORK_TSHTTPRESPONSE_H
#define TESSERA_EXTENSIONS_NETWORK_TSHTTPRESPONSE_H

#include <string>
#include <vector>

#include "network/TSHttpRequest.h"

namespace tessera {
namespace extension {

/**
 * The answer to one request, which it retains. Made on the main thread when
 * the transfer is over; valid during the callback and released after it
 * (retain it to keep it).
 */
class TSHttpResponse : public TSObject {
public:
    explicit TSHttpResponse(TSHttpRequest* request);
    ~TSHttpResponse() override;
    TSHttpResponse(const TSHttpResponse&) = delete;
    TSHttpResponse& operator=(const TSHttpResponse&) = delete;

    TSHttpRequest* getHttpRequest() const { return m_request; }
    /** True only for a transfer that ended with status 200. */
    bool isSucceed() const { return m_succeed; }
    void setSucceed(bool succeed) { m_succeed = succeed; }
    /** The body's bytes as received (nothing when the answer was too large). */
    std::vector<char>* getResponseData() { return &m_responseData; }
    /** Every header line as received, line ends included. */
    std::vector<char>* getResponseHeader() { return &m_responseHeader; }
    /** The HTTP status; -1 when none was obtained. */
    int getResponseCode() const { return m_responseCode; }
    void setResponseCode(int code) { m_responseCode = code; }
    /** Why the transfer failed; empty when it succeeded. */
    const char* getErrorBuffer() const { return m_errorBuffer.c_str(); }
    void setErrorBuffer(const char* error) { m_errorBuffer = error ? error : ""; }

private:
    TSHttpRequest* m_request;
    bool m_succeed = false;
    std::vector<char> m_responseData;
    std::vector<char> m_responseHeader;
    int m_responseCode = -1;
    std::string m_errorBuffer;
};

} // namespace extension
} // namespace tessera

#endif
