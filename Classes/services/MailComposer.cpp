/*
 * Turns a composed mail into a numbered file and reports the outcome to a delegate. didAppear()
 * journals the fields and queues finishWithUserChoice(), which reads the configured result. For a
 * sent or saved mail, store() writes the text built by message() under the next free number, and a
 * failure there changes the result to failed. Recipients, subject and body should be set before
 * didAppear(), since the journal entry is made there and the message itself is built later.
 */
#include "services/MailComposer.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/Journal.h"
#include "base/MainThreadQueue.h"
#include "base/ShellOptions.h"
#include "base/platformFiles.h"
#include "files/tsOwnFiles.h"
#include "platform/linux/TSFileUtilsLinux.h"

namespace {

const char* const kFilePrefix = "feedback-";
const char* const kFileSuffix = ".eml";
// Nine digits at most, the same limit as in fileNumber(), so every name store() makes is counted
// by a later listing.
constexpr unsigned long kMaxFileNumber = 999999999;

const char* resultName(MailComposeResult result)
{
    // Indexed by the enum's value, so the order must match MailComposeResult.
    static const char* const kNames[] = {"cancelled", "saved", "sent", "failed"};
    return kNames[result];
}

/** A header's value on one line: a line break in it could start a header of its own. */
std::string headerValue(const std::string& text)
{
    std::string value = text;
    // Each break character becomes one space, so "Hi\r\nBcc: x" turns into "Hi  Bcc: x" and stays
    // a single header.
    for (char& c : value)
        if (c == '\r' || c == '\n')
            c = ' ';
    return value;
}

std::string joined(const std::vector<std::string>& items)
{
    // The separator depends on the text so far: the first item gets none, and an empty list gives
    // "".
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + headerValue(item);
    return text;
}

/** The date of a mail header, e.g. "Tue, 04 Mar 2031 09:05:00 +0000", whatever the locale. */
std::string mailDate(std::time_t now)
{
    // Fixed tables, since strftime's day and month names follow the locale. The tm fields count
    // from zero: Sunday is 0, March is 2, and the year 2031 is held as 131.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc = {};
    gmtime_r(&now, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

/** The number of a file named feedback-N.eml; 0 for any other name. */
unsigned long fileNumber(const char* name)
{
    const size_t prefix = std::strlen(kFilePrefix);
    const size_t suffix = std::strlen(kFileSuffix);
    const size_t length = std::strlen(name);
    // Requiring more than prefix and suffix leaves at least one digit and keeps the subtractions
    // from wrapping. In "feedback-12.eml", 15 characters less 9 and 4 leave 2 digits. The limit of
    // nine digits keeps the number within a 32-bit unsigned long.
    if (length <= prefix + suffix || std::strncmp(name, kFilePrefix, prefix) != 0 ||
        std::strcmp(name + length - suffix, kFileSuffix) != 0 || length - prefix - suffix > 9)
        return 0;
    unsigned long number = 0;
    for (size_t i = prefix; i < length - suffix; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        number = number * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    return number;
}

bool writeAll(int fd, const std::string& bytes)
{
    // write() may take fewer bytes than offered, so each round continues where the last one
    // stopped, and a call interrupted by a signal is repeated. Empty input succeeds without a
    // write.
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

} // namespace

bool MailComposer::canSendMail(std::string* reason)
{
    std::string error;
    const std::string platform = platformFolder(&error);
    const std::string outbox = platform + kOutboxFolder;
    // The platform folder is tested first: with an empty one, the outbox path would be relative to
    // the working directory.
    if (platform.empty() || !tessera::tsMakeOwnFolder(outbox, &error)) {
        if (reason)
            *reason = error;
        return false;
    }
    // Making a file in a folder takes both write and search permission, and a folder that already
    // existed may lack either.
    if (access(outbox.c_str(), W_OK | X_OK) != 0) {
        if (reason)
            *reason =
                "cannot write to " + tessera::TSFileUtilsLinux::shownPath(outbox) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::shared_ptr<MailComposer> MailComposer::create()
{
    return std::shared_ptr<MailComposer>(new MailComposer());
}

void MailComposer::setMessageBody(const std::string& body, bool isHTML)
{
    m_body = body;
    m_bodyIsHTML = isHTML;
}

void MailComposer::didAppear()
{
    // One composer finishes once: a repeated call neither journals nor queues anything.
    if (m_appeared)
        return;
    m_appeared = true;
    Journal::sharedJournal()->write("mail", "compose",
                                    {{"to", joined(m_to)},
                                     {"cc", joined(m_cc)},
                                     {"bcc", joined(m_bcc)},
                                     {"subject", m_subject},
                                     {"body", m_body},
                                     {"html", m_bodyIsHTML}});
    // The queued lambda shares ownership, so the composer lives until the choice has run even if
    // its presenter lets go. shared_from_this() needs an existing shared owner, which create()
    // provides.
    std::shared_ptr<MailComposer> self = shared_from_this();
    MainThreadQueue::sharedQueue()->post([self] { self->finishWithUserChoice(); });
}

std::string MailComposer::message() const
{
    std::string text = "To: " + joined(m_to) + "\r\n";
    if (!m_cc.empty())
        text += "Cc: " + joined(m_cc) + "\r\n";
    if (!m_bcc.empty())
        text += "Bcc: " + joined(m_bcc) + "\r\n";
    text += "Subject: " + headerValue(m_subject) + "\r\n";
    text += "Date: " + mailDate(std::time(nullptr)) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += std::string("Content-Type: ") + (m_bodyIsHTML ? "text/html" : "text/plain") + "; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: 8bit\r\n";
    // The empty line ends the headers; what follows is the body.
    text += "\r\n";
    for (size_t i = 0; i < m_body.size(); ++i) {
        // Only a bare LF gets a CR: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is. The
        // test for index 0 keeps the look back inside the string.
        if (m_body[i] == '\n' && (i == 0 || m_body[i - 1] != '\r'))
            text += '\r';
        text += m_body[i];
    }
    return text;
}

std::string MailComposer::store(const char* folder, std::string* error) const
{
    const std::string platform = platformFolder(error);
    const std::string directory = platform + folder + "/";
    if (platform.empty() || !tessera::tsMakeOwnFolder(directory, error))
        return "";
    // Files 1, 2 and 7 make 8 the first number tried; gaps are not filled. If the folder cannot be
    // listed, the search starts at 1 and steps over names already taken.
    unsigned long highest = 0;
    if (DIR* listing = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(listing))
            highest = std::max(highest, fileNumber(entry->d_name));
        closedir(listing);
    }
    const std::string bytes = message();
    // A new file each time: a mail already there is never written over.
    for (unsigned long number = highest + 1; number <= kMaxFileNumber; ++number) {
        const std::string name = kFilePrefix + std::to_string(number) + kFileSuffix;
        std::string why;
        const int fd = tessera::tsOpenOwnFile(directory + name, tessera::OwnFileUse::kCreate, &why);
        // The name may have been taken since the listing, so the next number is tried. This relies
        // on errno still being the one the failed open left.
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            *error = "cannot write " + why;
            return "";
        }
        const bool written = writeAll(fd, bytes);
        // Saved before close(), which can replace errno with its own error.
        const int writeError = errno;
        // close() stands first in the test so that the descriptor is closed even after a failed
        // write. It can also report a write error late, so its failure counts too, and the
        // incomplete file is removed.
        if (close(fd) != 0 || !written) {
            *error = "cannot write " + tessera::TSFileUtilsLinux::shownPath(directory + name) + ": " +
                     std::strerror(written ? errno : writeError);
            unlink((directory + name).c_str());
            return "";
        }
        return std::string("platform/") + folder + "/" + name;
    }
    *error = "no free file name in " + tessera::TSFileUtilsLinux::shownPath(directory);
    return "";
}

void MailComposer::finishWithUserChoice()
{
    // Any value other than the three compared here counts as sent.
    const std::string& choice = ShellOptions::current().mailResult;
    MailComposeResult result = choice == "saved"       ? kMailComposeResultSaved
                               : choice == "cancelled" ? kMailComposeResultCancelled
                               : choice == "failed"    ? kMailComposeResultFailed
                                                       : kMailComposeResultSent;
    std::string error;
    std::string file;
    if (result == kMailComposeResultSent || result == kMailComposeResultSaved) {
        file = store(result == kMailComposeResultSent ? kOutboxFolder : kDraftsFolder, &error);
        // store() returns "" only on failure, with the reason already in error, which then goes to
        // both the journal and the delegate.
        if (file.empty())
            result = kMailComposeResultFailed;
    } else if (result == kMailComposeResultFailed) {
        error = "the mail could not be sent";
    }
    std::vector<Journal::Field> fields = {{"result", resultName(result)}};
    if (!file.empty())
        fields.emplace_back("file", file);
    if (!error.empty())
        fields.emplace_back("error", error);
    Journal::sharedJournal()->write("mail", "finish", fields.data(), fields.size());
    // Called last, when the outcome is in the journal. The queued lambda still owns the composer,
    // so the delegate may drop its own pointer here.
    if (m_delegate)
        m_delegate->mailComposeControllerDidFinish(this, result, error);
}
