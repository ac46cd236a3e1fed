#ifndef TESSERA_STARS_COMMON_ALERTVIEW_H
#define TESSERA_STARS_COMMON_ALERTVIEW_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessera {
class NativeAlertService;
}

/**
 * The platform's alert: a title, a message and buttons over the game, the
 * cancel button (when there is one) at index 0 and the other buttons after
 * it in order.
 *
 * Every alert shown, answered or taken down is written to the journal
 * (service "alert"). What the alerts showing look like is the platform
 * view's (PlatformOverlay draws the one on top in the game's window, and
 * with a display the user answers it there with a tap), which hears of
 * every change through the listener. The user's answer comes from such a tap, from the
 * script's alert command, or on its own with --alert-frames N (the first
 * button, N frames after the alert showed). Answers reach the click
 * handler on the main thread. Main thread only.
 */
class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    /** The button chosen by the user. */
    using ClickHandler = std::function<void(int buttonIndex)>;

    static std::shared_ptr<AlertView> create(const std::string& title, const std::string& message,
                                             const std::optional<std::string>& cancelButtonTitle,
                                             const std::vector<std::string>& otherButtonTitles);
    AlertView(const AlertView&) = delete;
    AlertView& operator=(const AlertView&) = delete;

    /** Hears the user's answer (the alert's delegate); none: the answer only takes the alert down. */
    void setClickHandler(ClickHandler handler) { m_clickHandler = std::move(handler); }
    /** Shows the alert on top of those showing; nothing when it already shows. */
    void show();
    /** Takes the alert down as if that button had been chosen, without telling the click handler. */
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    /** Takes the alert down without any button. */
    void close();
    bool isVisible() const { return m_visible; }

    /** Numbers the alerts of the process from 1 on. */
    unsigned getId() const { return m_id; }
    const std::string& getTitle() const { return m_title; }
    const std::string& getMessage() const { return m_message; }
    int getNumberOfButtons() const { return static_cast<int>(m_buttons.size()); }
    /** -1 when the alert has no cancel button. */
    int getCancelButtonIndex() const { return m_hasCancel ? 0 : -1; }
    const std::string& getButtonTitle(int index) const { return m_buttons.at(static_cast<size_t>(index)); }

    /**
     * The user chooses that button of the alert on top; false with the
     * reason in `error` (and a journal line) when no alert shows or it has
     * no such button. `source` names who answered in the journal.
     */
    static bool answerTopmost(int buttonIndex, const char* source, std::string* error);
    /** Called as each frame starts: answers the alerts that have waited --alert-frames frames. */
    static void frameStarted(unsigned long frame);
    /** The alerts showing, the one on top last. */
    static const std::vector<std::shared_ptr<AlertView>>& visibleAlerts();
    /**
     * Called after each change of the alerts showing (one shown, answered or
     * taken down), on the main thread; none: nobody is told.
     */
    static void setVisibleAlertsListener(std::function<void()> listener);

    /** The service behind the engine's NativeAlert functions, with alerts of this kind. */
    static tessera::NativeAlertService* nativeAlertService();

private:
    AlertView() = default;

    /** The user's answer: takes the alert down and tells the click handler. */
    void answer(int buttonIndex, const char* source);
    /** Takes the alert off the screen; false when it was not showing. */
    bool takeDown();
    static void tellListener();

    unsigned m_id = 0;
    std::string m_title;
    std::string m_message;
    std::vector<std::string> m_buttons;
    bool m_hasCancel = false;
    ClickHandler m_clickHandler;
    bool m_visible = false;
    unsigned long m_shownFrame = 0;
};

#endif
