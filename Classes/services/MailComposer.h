#ifndef TESSERA_STARS_COMMON_MAILCOMPOSER_H
#define TESSERA_STARS_COMMON_MAILCOMPOSER_H

#include <memory>
#include <string>
#include <vector>

#include "base/platformFiles.h"

/** How the user left the mail composer. */
enum MailComposeResult {
    kMailComposeResultCancelled = 0,
    kMailComposeResultSaved = 1,
    kMailComposeResultSent = 2,
    kMailComposeResultFailed = 3,
};

class MailComposer;

/** Hears how the composer finished; it is then to be dismissed. */
class MailComposeDelegate {
public:
    /** `error` says why when the result is failed. */
    virtual void mailComposeControllerDidFinish(MailComposer* composer, MailComposeResult result,
                                                const std::string& error) = 0;

protected:
    ~MailComposeDelegate() = default;
};

/**
 * The platform's mail composer on this platform. What the user does in it
 * is configured (--mail-result: sent, saved, cancelled or failed) and
 * happens at the next pass of the main loop after the composer was
 * presented. A sent mail is written to "platform/outbox/feedback-N.eml" in
 * the writable folder, a saved one to "platform/drafts/feedback-N.eml"
 * (N one more than the highest number there): a UTF-8 plain-text message
 * with its To, Cc, Bcc and Subject, always a new file. The folders are
 * the program's own (files/tsOwnFiles.h): a symbolic link in the place of
 * one is not followed. When the file cannot be written the result is failed. Everything is written to the journal (service "mail").
 * Main thread only.
 */
class MailComposer : public std::enable_shared_from_this<MailComposer> {
public:
    static constexpr const char* kOutboxFolder = kOutboxFolderName;
    static constexpr const char* kDraftsFolder = kDraftsFolderName;

    /** Whether mail can be sent: the outbox folder can be made and written to; false with the reason. */
    static bool canSendMail(std::string* reason = nullptr);

    static std::shared_ptr<MailComposer> create();
    MailComposer(const MailComposer&) = delete;
    MailComposer& operator=(const MailComposer&) = delete;

    /** Not owned. */
    void setMailComposeDelegate(MailComposeDelegate* delegate) { m_delegate = delegate; }
    void setToRecipients(const std::vector<std::string>& recipients) { m_to = recipients; }
    void setCcRecipients(const std::vector<std::string>& recipients) { m_cc = recipients; }
    void setBccRecipients(const std::vector<std::string>& recipients) { m_bcc = recipients; }
    void setSubject(const std::string& subject) { m_subject = subject; }
    void setMessageBody(const std::string& body, bool isHTML);

    const std::vector<std::string>& getToRecipients() const { return m_to; }
    const std::string& getSubject() const { return m_subject; }

    /** The composer shows (presented by a view controller): the user's choice follows at the next loop pass. */
    void didAppear();

    /** The message as it is written to a file, with CR LF line ends. */
    std::string message() const;

private:
    MailComposer() = default;

    void finishWithUserChoice();
    /** Writes the message into the folder of that name under "platform/"; the file's path under the writable folder, or "" with `error`. */
    std::string store(const char* folder, std::string* error) const;

    MailComposeDelegate* m_delegate = nullptr;
    std::vector<std::string> m_to;
    std::vector<std::string> m_cc;
    std::vector<std::string> m_bcc;
    std::string m_subject;
    std::string m_body;
    bool m_bodyIsHTML = false;
    bool m_appeared = false;
};

#endif
