/*
 * Forwards alert calls to the one service the platform has installed, and drops them while there
 * is none.
 */
#include "network/NativeAlert.h"

namespace tessera {

namespace {

NativeAlertService* s_service = nullptr;

} // namespace

NativeAlertDelegate::~NativeAlertDelegate()
{
    // The service may still hold this pointer for a showing alert, so it must let go before the
    // object is gone.
    if (s_service)
        s_service->forgetDelegate(this);
}

void NativeAlert::createAlert(const char* title, const char* message, const char* cancelButtonTitle)
{
    if (!s_service)
        return;
    // Null leaves this unset (no cancel button), while "" is still passed on as a title.
    std::optional<std::string> cancel;
    if (cancelButtonTitle)
        cancel = cancelButtonTitle;
    s_service->createAlert(title ? title : "", message ? message : "", cancel);
}

void NativeAlert::showAlert(NativeAlertDelegate* delegate)
{
    if (s_service)
        s_service->showAlert(delegate);
}

void NativeAlert::cancelAlert()
{
    if (s_service)
        s_service->cancelAlert();
}

void NativeAlert::setService(NativeAlertService* service)
{
    s_service = service;
}

NativeAlertService* NativeAlert::getService()
{
    return s_service;
}

} // namespace tessera
