#include "base/Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/textNumbers.h"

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
        for (int decimals = 0; decimals <= maxDigits + 4; ++decimals) {
            std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
            if (read(text) == value)
                return text;
        }
    }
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
 * The regular file at path opened for writing at its end (made when
 * missing), without following a symbolic link in its place and without
 * waiting for a FIFO or a device there; -1 with the reason in `error`.
 */
int openJournalFile(const std::string& path, std::string* error)
{
    const int fd =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    std::string why;
    struct stat info;
    if (fd < 0)
        why = errno == ELOOP ? "a symbolic link stands in its place" : std::strerror(errno);
    else if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        why = "it is not a regular file";
    if (why.empty()) {
        // A regular file never waits: the flag only kept the open from waiting.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    if (error)
        *error = "cannot write the journal " + path + ": " + why;
    return -1;
}

} // namespace

Journal::Field::Field(const char* key, float value)
    : m_key(key), m_value(shortestText(value, 9, [](const char* text) { return std::strtof(text, nullptr); }))
{
}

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
    static Journal* s_journal = new Journal(); // lives for the whole process
    return s_journal;
}

Journal::~Journal()
{
    close();
}

bool Journal::open(const std::string& path, std::string* error)
{
    // Emptied, then every line written at its end: a line another program
    // appends (one refused the writable folder) is never written over.
    const int fd = openJournalFile(path, error);
    if (fd < 0)
        return false;
    std::FILE* file = ftruncate(fd, 0) == 0 ? fdopen(fd, "a") : nullptr;
    if (!file) {
        if (error)
            *error = "cannot write the journal " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_descriptor.store(-1);
    if (m_file)
        std::fclose(m_file);
    m_file = file;
    m_descriptor.store(fileno(file));
    m_path = path;
    m_reportedFailure = false;
    return true;
}

bool Journal::appendLines(const std::string& path, const std::string& lines, std::string* error)
{
    const int fd = openJournalFile(path, error);
    if (fd < 0)
        return false;
    std::string text;
    struct stat info;
    char last = '\n';
    if (fstat(fd, &info) == 0 && info.st_size > 0 && pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
        text = "\n"; // the end of a line a cut-off write left open
    text += lines;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<size_t>(written);
    }
    const int code = errno;
    ::close(fd);
    if (done == text.size())
        return true;
    if (error)
        *error = "cannot write the journal " + path + ": " + std::strerror(code);
    return false;
}

void Journal::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_descriptor.store(-1);
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_path.clear();
}

bool Journal::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

std::string Journal::getPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

void Journal::appendEscaped(std::string& out, const std::string& text)
{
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
        if (c == '\t' || c == '\n')
            return false;
        if (c != '\\') {
            out += c;
            continue;
        }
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
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return;
    for (Counted& counted : m_counted)
        if (counted.service == service && counted.event == event)
            ++counted.lines;
    std::string line;
    appendHead(line, m_frame.load(), service, event);
    for (size_t i = 0; i < count; ++i)
        appendField(line, fields[i].key(), fields[i].value());
    line += '\n';
    const bool written = std::fwrite(line.data(), 1, line.size(), m_file) == line.size();
    if ((std::fflush(m_file) != 0 || !written) && !m_reportedFailure) {
        m_reportedFailure = true;
        std::fprintf(stderr, "tessera-stars: cannot write the journal %s: %s\n", m_path.c_str(),
                     std::strerror(errno));
    }
}

void Journal::countLines(const std::string& service, const std::string& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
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
