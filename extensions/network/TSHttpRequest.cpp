/*
 * Keeps the request's own copy of the body and its reference on the callback target.
 */
#include "network/TSHttpRequest.h"

namespace tessera {
namespace extension {

TSHttpRequest::~TSHttpRequest()
{
    TS_SAFE_RELEASE(m_target);
}

void TSHttpRequest::setRequestData(const char* data, size_t size)
{
    if (data && size > 0)
        m_requestData.assign(data, data + size);
    else
        m_requestData.clear();
}

void TSHttpRequest::setResponseCallback(TSObject* target, HttpResponseSelector selector)
{
    // Retain comes before release, so setting the same target again cannot destroy it in between.
    TS_SAFE_RETAIN(target);
    TS_SAFE_RELEASE(m_target);
    m_target = target;
    m_selector = selector;
}
} // namespace extension
} // namespace tessera
