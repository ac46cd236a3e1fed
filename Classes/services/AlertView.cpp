/*
 * Keeps the alerts that show in one process-wide list, topmost last, and moves alerts on and off
 * it. show() adds an alert, while dismissWithClickedButtonIndex(), close() and answer() take it
 * off through takeDown(). Each of the four then journals the change and tells the listener last,
 * so the listener reads a list that is already up to date. Of the three ways down, answer() alone
 * goes on to the click handler. NativeAlertServiceLinux uses this to give the engine a single
 * alert whose choice goes to a delegate.
 */
#include "services/AlertView.h"

#include <algorithm>

#include "base/Journal.h"
#include "base/ShellOptions.h"
#include "network/NativeAlert.h"

namespace {

std::vector<std::shared_ptr<AlertView>>& visible()
{
    static auto* s_visible = new std::vector<std::shared_ptr<AlertView>>(); // lives for the whole process
    return *s_visible;
}

unsigned s_lastId = 0;

std::function<void()>& visibleListener()
{
    static auto* s_listener = new std::function<void()>(); // lives for the whole process
    return *s_listener;
}

/** The engine's native alert: one shared alert, its choice told to the engine's delegate. */
class NativeAlertServiceLinux : public tessera::NativeAlertService {
public:
    void createAlert(const std::string& title, const std::string& message,
                     const std::optional<std::string>& cancelTitle) override
    {
        cancelAlert();
        m_alert = AlertView::create(title, message, cancelTitle, {});
        AlertView* alert = m_alert.get();
        // The lambda holds the alert as a raw pointer, since a shared one inside the alert's own
        // handler would keep it alive for good. The comparison matters because answer() tells the
        // listener before the handler: if that listener has created another native alert, the old
        // choice is dropped.
        m_alert->setClickHandler([this, alert](int buttonIndex) {
            if (alert != m_alert.get())
                return;
            tessera::NativeAlertDelegate* delegate = m_delegate;
            // Cleared before the call, so a delegate that calls showAlert() from its callback
            // keeps the registration made there.
            m_delegate = nullptr;
            if (delegate)
                delegate->nativeAlertClicked(buttonIndex);
        });
    }
    void showAlert(tessera::NativeAlertDelegate* delegate) override
    {
        if (!m_alert)
            return;
        m_delegate = delegate;
        m_alert->show();
    }
    void cancelAlert() override
    {
        // close() does not run the click handler, so the delegate hears nothing of a cancelled
        // alert.
        if (m_alert)
            m_alert->close();
        m_alert.reset();
        m_delegate = nullptr;
    }
    void forgetDelegate(tessera::NativeAlertDelegate* delegate) override
    {
        if (m_delegate == delegate)
            m_delegate = nullptr;
    }

private:
    std::shared_ptr<AlertView> m_alert;
    tessera::NativeAlertDelegate* m_delegate = nullptr;
};

} // namespace

std::shared_ptr<AlertView> AlertView::create(const std::string& title, const std::string& message,
                                             const std::optional<std::string>& cancelButtonTitle,
                                             const std::vector<std::string>& otherButtonTitles)
{
    std::shared_ptr<AlertView> alert(new AlertView());
    alert->m_id = ++s_lastId;
    alert->m_title = title;
    alert->m_message = message;
    // Kept apart from the title, so a cancel button with an empty title still counts as one.
    // Cancel "No" with others "Yes" and "Later" gives the indexes 0, 1 and 2.
    alert->m_hasCancel = cancelButtonTitle.has_value();
    if (cancelButtonTitle)
        alert->m_buttons.push_back(*cancelButtonTitle);
    alert->m_buttons.insert(alert->m_buttons.end(), otherButtonTitles.begin(), otherButtonTitles.end());
    return alert;
}

void AlertView::show()
{
    if (m_visible)
        return;
    m_visible = true;
    m_shownFrame = Journal::sharedJournal()->getFrame();
    // The list shares ownership, so an alert stays alive while it shows even if its creator lets
    // go of it.
    visible().push_back(shared_from_this());

    std::vector<Journal::Field> fields = {{"id", m_id}, {"title", m_title}, {"message", m_message}};
    for (size_t i = 0; i < m_buttons.size(); ++i)
        fields.emplace_back(m_hasCancel && i == 0 ? "cancel" : "other", m_buttons[i]);
    Journal::sharedJournal()->write("alert", "show", fields.data(), fields.size());
    tellListener();
}

bool AlertView::takeDown()
{
    if (!m_visible)
        return false;
    m_visible = false;
    auto& alerts = visible();
    alerts.erase(std::remove(alerts.begin(), alerts.end(), shared_from_this()), alerts.end());
    return true;
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    const std::shared_ptr<AlertView> keep =
        shared_from_this(); // the list of alerts showing may hold the last other
    if (!takeDown())
        return;
    Journal::sharedJournal()->write("alert", "dismiss",
                                    {{"id", m_id}, {"button", buttonIndex}, {"animated", animated}});
    tellListener();
}

void AlertView::close()
{
    const std::shared_ptr<AlertView> keep =
        shared_from_this(); // the list of alerts showing may hold the last other
    if (!takeDown())
        return;
    Journal::sharedJournal()->write("alert", "close", {{"id", m_id}});
    tellListener();
}

void AlertView::answer(int buttonIndex, const char* source)
{
    const std::shared_ptr<AlertView> keep =
        shared_from_this(); // as the list and the handler may hold the last other
    if (!takeDown())
        return;
    Journal::sharedJournal()->write(
        "alert", "answer",
        {{"id", m_id}, {"button", buttonIndex}, {"title", getButtonTitle(buttonIndex)}, {"source", source}});
    tellListener();
    if (m_clickHandler) {
        // Called through a copy, because the handler may set another one on this alert while it
        // runs.
        const ClickHandler handler = m_clickHandler;
        handler(buttonIndex);
    }
}

bool AlertView::answerTopmost(int buttonIndex, const char* source, std::string* error)
{
    std::string problem;
    // Checked before answer(), whose getButtonTitle() throws on an index out of range. With two
    // buttons, 0 and 1 pass and 2 is refused; without buttons any index is refused.
    if (visible().empty())
        problem = "no alert shows";
    else if (buttonIndex < 0 || buttonIndex >= visible().back()->getNumberOfButtons())
        problem = "the alert on top has " + std::to_string(visible().back()->getNumberOfButtons()) + " buttons";
    if (!problem.empty()) {
        Journal::sharedJournal()->write("alert", "answer_refused",
                                        {{"button", buttonIndex}, {"source", source}, {"reason", problem}});
        if (error)
            *error = problem;
        return false;
    }
    // Held by value, as answer() erases the list entry that a reference would point to.
    const std::shared_ptr<AlertView> top = visible().back();
    top->answer(buttonIndex, source);
    return true;
}

void AlertView::frameStarted(unsigned long frame)
{
    if (visible().empty() || !ShellOptions::current().answerAlerts)
        return;
    const unsigned long wait = ShellOptions::current().alertFrames;
    // A copy: answering may show or take down other alerts.
    const std::vector<std::shared_ptr<AlertView>> alerts = visible();
    // m_visible is tested again since an earlier answer in this loop may have taken a later alert
    // down. The frames are compared before the subtraction, which is unsigned and would wrap to a
    // huge wait. An alert shown at frame 100 with a wait of 30 is due from frame 130 on.
    for (const auto& alert : alerts)
        if (alert->m_visible && alert->getNumberOfButtons() > 0 && frame >= alert->m_shownFrame &&
            frame - alert->m_shownFrame >= wait)
            alert->answer(0, "frames");
}

const std::vector<std::shared_ptr<AlertView>>& AlertView::visibleAlerts()
{
    return visible();
}

void AlertView::setVisibleAlertsListener(std::function<void()> listener)
{
    visibleListener() = std::move(listener);
}

void AlertView::tellListener()
{
    // A copy: the listener may replace itself.
    if (const std::function<void()> heard = visibleListener())
        heard();
}

tessera::NativeAlertService* AlertView::nativeAlertService()
{
    static auto* s_service = new NativeAlertServiceLinux(); // lives for the whole process
    return s_service;
}
