/*
 * Decides whether a URL may go to the desktop's browser, starts xdg-open for it, and answers which
 * schemes have an app. openURL takes the scheme from schemeOf, lets refusal look for an objection
 * and calls handToDesktop when there is none; the outcome is journaled either way. canOpenURL goes
 * by the scheme alone: it starts nothing and does not ask whether opening is switched on, so it
 * can say yes to a link that openURL then refuses.
 */
#include "services/UrlOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "base/Journal.h"
#include "base/ShellOptions.h"

extern char** environ;

namespace {

constexpr size_t kMaxHandedLength = 8192;

std::string lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

/** Why the URL is not handed to the desktop ("" when it is). */
std::string refusal(const std::string& url, const std::string& scheme)
{
    if (!ShellOptions::current().openUrls)
        return "opening links is off (--open-urls)";
    if (scheme != "http" && scheme != "https")
        return "only http and https links are handed on";
    if (url.compare(scheme.size(), 3, "://") != 0 || url.size() == scheme.size() + 3 ||
        url[scheme.size() + 3] == '/')
        return "the link has no host";
    if (url.size() > kMaxHandedLength)
        return "the link is too long";
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return "the link holds blanks or control characters";
    return "";
}

/** Starts xdg-open with the URL as its one argument; "" or what went wrong. */
std::string handToDesktop(const std::string& url)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so strerror is given that value and not errno.
    // A result of 0 does not tell whether a browser showed the link.
    const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return "cannot start xdg-open: " + std::string(std::strerror(failed));
    // Nobody waits for the opener's outcome; its exit is collected so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt waitpid before the child ends, so EINTR repeats the wait; any
        // other failure ends the loop.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return "";
}

} // namespace

std::string UrlOpener::schemeOf(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return "";
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return "";
    }
    return lower(url.substr(0, colon));
}

bool UrlOpener::openURL(const std::string& url)
{
    const std::string scheme = schemeOf(url);
    const std::string reason = refusal(url, scheme);
    const std::string error = reason.empty() ? handToDesktop(url) : "";
    if (!reason.empty())
        Journal::sharedJournal()->write("url", "open", {{"url", url}, {"handed", "no"}, {"reason", reason}});
    else if (!error.empty())
        Journal::sharedJournal()->write("url", "open", {{"url", url}, {"handed", "no"}, {"error", error}});
    else
        Journal::sharedJournal()->write("url", "open", {{"url", url}, {"handed", "xdg-open"}});
    return reason.empty() && error.empty();
}

bool UrlOpener::canOpenURL(const std::string& url)
{
    const std::string scheme = schemeOf(url);
    bool answer = scheme == "http" || scheme == "https";
    // An empty scheme is kept out so that text without one matches no app. The configured name is
    // lowered because schemeOf has already lowered the other side.
    for (const std::string& installed : ShellOptions::current().installedApps)
        answer = answer || (!scheme.empty() && lower(installed) == scheme);
    Journal::sharedJournal()->write("url", "can_open", {{"url", url}, {"answer", answer}});
    return answer;
}
