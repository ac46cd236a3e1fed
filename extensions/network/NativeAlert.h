#ifndef TESSERA_EXTENSIONS_NETWORK_NATIVEALERT_H
#define TESSERA_EXTENSIONS_NETWORK_NATIVEALERT_H

#include <optional>
#include <string>

namespace tessera {

/**
 * Hears which button of a native alert the user chose. An alert forgets its
 * delegate when the delegate is destroyed, so a delegate may go away while
 * its alert is still showing.
 */
class NativeAlertDelegate {
public:
    NativeAlertDelegate() = default;
    NativeAlertDelegate(const NativeAlertDelegate&) = delete;
    NativeAlertDelegate& operator=(const NativeAlertDelegate&) = delete;

    /** The button chosen: 0 is the cancel button when the alert has one. */
    virtual void nativeAlertClicked(int buttonIndex) = 0;

protected:
    virtual ~NativeAlertDelegate();
};

/**
 * The platform's native alert service: one shared alert at a time. The
 * platform layer provides it (NativeAlert::setService); main thread only.
 */
class NativeAlertService {
public:
    virtual ~NativeAlertService() = default;
    /** Makes the shared alert, replacing (and taking down) the one before. No cancel title: no cancel button. */
    virtual void createAlert(const std::string& title, const std::string& message,
                             const std::optional<std::string>& cancelTitle) = 0;
    /** Shows the alert made last; the user's choice goes to `delegate` (may be null). */
    virtual void showAlert(NativeAlertDelegate* delegate) = 0;
    /** Takes the alert down without a choice. */
    virtual void cancelAlert() = 0;
    /** The delegate is going away: it must not be called again. */
    virtual void forgetDelegate(NativeAlertDelegate* delegate) = 0;
};

/**
 * A native alert from engine code: title, message and an optional cancel
 * button, shown by the platform over the game. Without a service (no
 * platform layer) the functions do nothing.
 */
class NativeAlert {
public:
    /** A null title or message is the empty text; a null cancel title means no cancel button. */
    static void createAlert(const char* title, const char* message, const char* cancelButtonTitle);
    static void showAlert(NativeAlertDelegate* delegate);
    static void cancelAlert();

    /** The platform's service (not owned; null to remove it). */
    static void setService(NativeAlertService* service);
    static NativeAlertService* getService();
};

} // namespace tessera

#endif
