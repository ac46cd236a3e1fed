/*
 * Writes, counts and reads back a tab-separated text journal. A line is built from escaped texts
 * before the lock is taken, then write() counts it and passes it to writeLines(), which has the
 * file checked and appends to it. That check can itself report a refusal, which comes back into
 * write() on the same thread and is put aside in m_deferred. The mutex guards the file, path and
 * counters, while the frame, the descriptor for crash reports and the checking thread's id are
 * atomics. parseLine() and readFile() undo the format.
 */
#include "base/Journal.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include "base/textNumbers.h"
#include "files/tsOwnFiles.h"
#include "platform/linux/TSFileUtilsLinux.h"

namespace {

/**
 * The shortest text that reads back as the same value: plain decimals for
 * ordinary magnitudes ("320", "0.0166667"), else the shortest "%g" form.
 */
template <typename Number, typename Reader>
std::string shortestText(Number value, int maxDigits, Reader read)
{
    char text[64];
    const double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude == 0.0 || (magnitude >= 1.0e-4 && magnitude < 1.0e15)) {
        // Tries ever more decimals until the text reads back equal: 0.5 fails as "0" and passes as
        // "0.5". The four extra decimals make room for the zeros after the point in values down to
        // 0.0001.
        for (int decimals = 0; decimals <= maxDigits + 4; ++decimals) {
            std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
            if (read(text) == value)
                return text;
        }
    }
    // Very large, very small and non-finite values end here: 1e20 passes at one digit as "1e+20".
    // NaN equals nothing, so the loop runs out and the last text printed stands.
    for (int digits = 1; digits <= maxDigits; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (read(text) == value)
            break;
    }
    return text;
}

bool parseFrame(const std::string& text, unsigned long& frame)
{
    unsigned long long value = 0;
    if (!parseWholeNumber(text, ~0UL, value))
        return false;
    frame = static_cast<unsigned long>(value);
    return true;
}

/**
 * Writes the refusals of the engine's rule for the program's own files,
 * each file and reason once: a refused file is asked for again and again
 * (an analytics hit, a setting), and the first line says it all.
 */
void journalRefusal(Journal* journal, const std::string& path, const std::string& reason)
{
    // Both live for the whole process: a refusal may come from any thread, also as the program ends.
    static auto* s_mutex = new std::mutex();
    static auto* s_written = new std::set<std::pair<std::string, std::string>>();
    {
        // Held for the set alone. A thread checking the journal's file comes here with the
        // journal's mutex held, so waiting for that mutex in write() with this one still locked
        // could deadlock.
        std::lock_guard<std::mutex> lock(*s_mutex);
        if (!s_written->emplace(path, reason).second)
            return;
    }
    journal->write("app", "file_refused", {{"file", path}, {"reason", reason}});
}

} // namespace

Journal::Field::Field(const char* key, float value)
    : m_key(key), m_value(shortestText(value, 9, [](const char* text) { return std::strtof(text, nullptr); }))
{
}

// A double needs up to 17 significant digits to read back exactly.
Journal::Field::Field(const char* key, double value)
    : m_key(key), m_value(shortestText(value, 17, [](const char* text) { return std::strtod(text, nullptr); }))
{
}

const std::string* Journal::Entry::find(const std::string& key) const
{
    for (const auto& field : fields)
        if (field.first == key)
            return &field.second;
    return nullptr;
}

Journal* Journal::sharedJournal()
{
    static Journal* s_journal = [] {
        auto* journal = new Journal(); // lives for the whole process
        // The listener captures the pointer instead of calling sharedJournal(), which must not be
        // entered again while its static is being initialised.
        tessera::tsSetOwnFileRefusalListener([journal](const std::string& path, const std::string& reason) {
            journalRefusal(journal, path, reason);
        });
        return journal;
    }();
    return s_journal;
}

Journal::~Journal()
{
    close();
}

bool Journal::open(const std::string& path, std::string* error)
{
    // A new file in its place, then every line written at its end: a line
    // another program appends (one refused the writable folder) is never
    // written over.
    std::string why;
    // Called before the lock is taken: a refusal told from here goes through write(), which would
    // wait for the mutex this thread already held. On failure a journal opened earlier stays open.
    const int fd = tessera::tsStartOwnFile(path, &why);
    if (fd < 0) {
        if (error)
            *error = "cannot write the journal " + why;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Withdrawn before the old file is closed, since crashDescriptor() reads it without the lock
    // and could otherwise hand out a closed number.
    m_descriptor.store(-1);
    if (m_file.descriptor >= 0)
        ::close(m_file.descriptor);
    m_file = tessera::HeldOwnFile{fd, 0};
    m_descriptor.store(fd);
    m_path = path;
    m_reportedFailure = false;
    return true;
}

bool Journal::appendLines(const std::string& path, const std::string& lines, std::string* error)
{
    std::string why;
    if (tessera::tsAppendLineToOwnFile(path, "", lines, &why))
        return true;
    if (error)
        *error = "cannot write the journal " + why;
    return false;
}

void Journal::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_descriptor.store(-1);
    if (m_file.descriptor >= 0)
        ::close(m_file.descriptor);
    m_file = tessera::HeldOwnFile();
    m_path.clear();
}

bool Journal::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file.descriptor >= 0;
}

std::string Journal::getPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

void Journal::appendEscaped(std::string& out, const std::string& text)
{
    // No raw tab or newline is left in the output, so a reader can split lines and fields before
    // unescaping anything.
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
            break;
        }
    }
}

bool Journal::unescape(const std::string& text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // appendEscaped() leaves neither of these raw, so the text did not come from it. On false,
        // `out` holds what was decoded so far.
        if (c == '\t' || c == '\n')
            return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps onto the escaped character, so a pair of backslashes is used up together: a
        // backslash, a backslash and 't' give one backslash and a plain 't'. A backslash at the
        // very end is refused.
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            return false;
        }
    }
    return true;
}

void Journal::appendHead(std::string& line, unsigned long frame, const std::string& service,
                         const std::string& event)
{
    line += std::to_string(frame);
    line += '\t';
    appendEscaped(line, service);
    line += '\t';
    appendEscaped(line, event);
}

void Journal::appendField(std::string& line, const std::string& key, const std::string& value)
{
    // The tab leads, so a line without fields ends right after its event.
    line += '\t';
    appendEscaped(line, key);
    line += '=';
    appendEscaped(line, value);
}

std::string Journal::formatLine(unsigned long frame, const std::string& service, const std::string& event,
                                const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string line;
    appendHead(line, frame, service, event);
    for (const auto& field : fields)
        appendField(line, field.first, field.second);
    return line;
}

void Journal::write(const char* service, const char* event, const Field* fields, size_t count)
{
    std::string line;
    // The frame is read before any wait for the lock, so the line carries the frame of the call.
    appendHead(line, m_frame.load(), service, event);
    for (size_t i = 0; i < count; ++i)
        appendField(line, fields[i].key(), fields[i].value());
    line += '\n';
    // A line asked for while this thread checks the file (a refusal the
    // check tells of) goes before the line being written: the lock is held.
    const bool checking = m_checking.load() == std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex, std::defer_lock);
    if (!checking)
        lock.lock();
    if (m_file.descriptor < 0)
        return;
    // Deferred lines are counted here as well; writeLines() does not count them again.
    for (Counted& counted : m_counted)
        if (counted.service == service && counted.event == event)
            ++counted.lines;
    if (checking)
        m_deferred += line;
    else
        writeLines(line);
}

void Journal::writeLines(const std::string& lines)
{
    std::string why;
    // Marks just the span of the check, so that a write() made from inside it defers its line
    // instead of locking the mutex twice.
    m_checking.store(std::this_thread::get_id());
    const bool kept = tessera::tsKeepOwnFile(m_path, m_file, &why);
    m_checking.store(std::thread::id());
    std::string all;
    // The swap also empties m_deferred, so those lines go out once, ahead of the line that set off
    // the check.
    all.swap(m_deferred);
    all += lines;
    const char* data = all.data();
    // With the check failed nothing is written, and the deferred lines are dropped too.
    size_t left = kept ? all.size() : 0;
    while (left > 0) {
        // write() may take part of the data: with 60 of 100 bytes taken, the next pass sends the
        // remaining 40. A call interrupted by a signal is repeated.
        const ssize_t wrote = ::write(m_file.descriptor, data, left);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A result of zero sets no errno, so EIO stands in for the reason.
            why = tessera::TSFileUtilsLinux::shownPath(m_path) + ": " + std::strerror(wrote < 0 ? errno : EIO);
            break;
        }
        data += wrote;
        left -= static_cast<size_t>(wrote);
    }
    // Told once per opened file; open() clears the flag.
    if ((!kept || left > 0) && !m_reportedFailure) {
        m_reportedFailure = true;
        std::fprintf(stderr, "tessera-stars: cannot write the journal %s\n", why.c_str());
    }
}

void Journal::countLines(const std::string& service, const std::string& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Asking again for the same pair keeps the count reached so far, and keeps pairs unique for
    // countedLines().
    for (const Counted& counted : m_counted)
        if (counted.service == service && counted.event == event)
            return;
    m_counted.push_back(Counted{service, event, 0});
}

unsigned long Journal::countedLines(const std::string& service, const std::string& event) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Counted& counted : m_counted)
        if (counted.service == service && counted.event == event)
            return counted.lines;
    return 0;
}

bool Journal::parseLine(const std::string& line, Entry& entry)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        // Splits at raw tabs; escaped ones stay inside their part. An empty line gives one empty
        // part and is refused below.
        const size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    if (parts.size() < 3 || !parseFrame(parts[0], entry.frame))
        return false;
    if (!unescape(parts[1], entry.service) || !unescape(parts[2], entry.event) || entry.service.empty() ||
        entry.event.empty())
        return false;
    entry.fields.clear();
    for (size_t i = 3; i < parts.size(); ++i) {
        // The first '=' divides the field: "a=b=c" is key "a" with value "b=c", and "a=" has an
        // empty value. "=b" and "a" are refused.
        const size_t equals = parts[i].find('=');
        if (equals == 0 || equals == std::string::npos)
            return false;
        std::pair<std::string, std::string> field;
        if (!unescape(parts[i].substr(0, equals), field.first) ||
            !unescape(parts[i].substr(equals + 1), field.second))
            return false;
        entry.fields.push_back(std::move(field));
    }
    return true;
}

bool Journal::readFile(const std::string& path, std::vector<Entry>& entries, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    // Cleared once the file is open, so a missing file leaves the caller's entries alone; a bad
    // line leaves those read before it.
    entries.clear();
    std::string line;
    unsigned long number = 0;
    while (std::getline(in, line)) {
        ++number;
        Entry entry;
        if (!parseLine(line, entry)) {
            if (error)
                *error = path + ":" + std::to_string(number) + ": not a journal line";
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}
