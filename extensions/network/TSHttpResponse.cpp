/*
 * Ties a response's lifetime to its request, holding one reference from construction to
 * destruction.
 */
#include "network/TSHttpResponse.h"

namespace tessera {
namespace extension {

TSHttpResponse::TSHttpResponse(TSHttpRequest* request) : m_request(request)
{
    TS_SAFE_RETAIN(m_request);
}

TSHttpResponse::~TSHttpResponse()
{
    TS_SAFE_RELEASE(m_request);
}

} // namespace extension
} // namespace tessera
