#include "shell/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "base/Journal.h"

namespace {

struct CrashSignal {
    int number;
    const char* name;
};

constexpr CrashSignal kSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"}};

constexpr int kMaxFrames = 64;
// The handler's own stack: room for the unwinder and the sanitizers' instrumented frames.
constexpr size_t kHandlerStackSize = 256 * 1024;

const Journal* s_journal = nullptr;
// The process the report is the game's for: a process forked from it (a
// library's helper) inherits the handlers, but its crash is not the game's.
pid_t s_gameProcess = 0;
int s_symbolsRead = -1;
int s_symbolsWrite = -1;
std::atomic<bool> s_reporting{false};
alignas(16) char s_handlerStack[kHandlerStackSize];
// The symbol lines read back from the pipe, and the report line being made.
char s_symbols[64 * 1024];
char s_line[4096];

/** A report line made in s_line without allocating; what does not fit is cut. */
class Line {
public:
    Line() { m_used = 0; }

    Line& text(const char* text, size_t size)
    {
        for (size_t i = 0; i < size && m_used < kRoom; ++i)
            s_line[m_used++] = text[i];
        return *this;
    }
    Line& text(const char* text) { return this->text(text, std::strlen(text)); }
    Line& number(unsigned long value)
    {
        char digits[24];
        size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (count > 0)
            text(&digits[--count], 1);
        return *this;
    }
    /** The text with tab, newline and backslash escaped as the journal writes them. */
    Line& escaped(const char* text, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            const char c = text[i];
            if (c == '\t')
                this->text("\\t");
            else if (c == '\n')
                this->text("\\n");
            else if (c == '\\')
                this->text("\\\\");
            else
                this->text(&c, 1);
        }
        return *this;
    }

    /**
     * Ends the line and writes it to the journal, when one is open, and then
     * to standard error, which may have no reader left.
     */
    void write(int journal)
    {
        s_line[m_used++] = '\n';
        if (journal >= 0)
            writeAll(journal);
        writeAll(STDERR_FILENO);
    }

private:
    static constexpr size_t kRoom = sizeof s_line - 1; // the newline always fits

    void writeAll(int descriptor) const
    {
        size_t done = 0;
        while (done < m_used) {
            const ssize_t written = ::write(descriptor, s_line + done, m_used - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            done += static_cast<size_t>(written);
        }
    }

    size_t m_used;
};

Line& head(Line& line, unsigned long frame, const char* event)
{
    return line.number(frame).text("\tapp\t").text(event);
}

/** The symbol lines of the frames, read back through the pipe into s_symbols; their length. */
size_t symbolLines(void* const* frames, int count)
{
    // Whatever an earlier call left is dropped first: the read end does not block.
    while (::read(s_symbolsRead, s_symbols, sizeof s_symbols) > 0) {
    }
    backtrace_symbols_fd(frames, count, s_symbolsWrite);
    size_t size = 0;
    while (size < sizeof s_symbols) {
        const ssize_t got = ::read(s_symbolsRead, s_symbols + size, sizeof s_symbols - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += static_cast<size_t>(got);
    }
    return size;
}

void endBySignal(int number)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, number);
    pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(number);
    // A fault taken again after the handler returns ends the program all the same.
}

void report(int number, siginfo_t*, void*)
{
    // Another process than the game's (forked, not yet or never replaced by
    // a program of its own) ends as it would without the report.
    if (getpid() != s_gameProcess) {
        endBySignal(number);
        return;
    }
    const int savedErrno = errno;
    // A second crash, on another thread, waits for the first report to end the program.
    if (s_reporting.exchange(true)) {
        for (;;)
            pause();
    }
    const char* name = "unknown";
    for (const CrashSignal& each : kSignals)
        if (each.number == number)
            name = each.name;

    const int journal = s_journal ? s_journal->crashDescriptor() : -1;
    const unsigned long frame = s_journal ? s_journal->getFrame() : 0;
    Line line;
    head(line, frame, "crash").text("\tsignal=").text(name).write(journal);

    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    const size_t size = count > 0 ? symbolLines(frames, count) : 0;
    size_t start = 0;
    for (unsigned long index = 0; start < size; ++index) {
        const char* end = static_cast<const char*>(std::memchr(s_symbols + start, '\n', size - start));
        const size_t length = end ? static_cast<size_t>(end - (s_symbols + start)) : size - start;
        Line frameLine;
        head(frameLine, frame, "crash_frame")
            .text("\tindex=")
            .number(index)
            .text("\tat=")
            .escaped(s_symbols + start, length)
            .write(journal);
        start += length + 1;
    }
    errno = savedErrno;
    endBySignal(number);
}

} // namespace

void CrashReport::install(const Journal* journal)
{
    s_journal = journal;
    if (s_symbolsWrite >= 0)
        return;
    s_gameProcess = getpid();

    // Loads the unwinder now: the first backtrace may allocate, which a crashed heap would not survive.
    void* warmUp[2];
    backtrace(warmUp, 2);

    int symbols[2];
    if (pipe2(symbols, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    s_symbolsRead = symbols[0];
    s_symbolsWrite = symbols[1];

    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_sp = s_handlerStack;
    stack.ss_size = sizeof s_handlerStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = report;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const CrashSignal& each : kSignals)
        sigaddset(&action.sa_mask, each.number);
    for (const CrashSignal& each : kSignals)
        sigaction(each.number, &action, nullptr);
}
