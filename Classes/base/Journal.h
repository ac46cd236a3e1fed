#ifndef TESSERA_STARS_COMMON_JOURNAL_H
#define TESSERA_STARS_COMMON_JOURNAL_H

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/tsOwnFiles.h"

/**
 * The platform journal of the program: one line per platform event, written
 * and flushed at once, so that a test (or a person) can follow what the
 * program asked of its platform.
 *
 *     frame<TAB>service<TAB>event<TAB>key=value<TAB>key=value...
 *
 * `frame` is the number of the frame being run (the frame timer's ticks so
 * far); `service` is one of "app", "lifecycle", "audio", "analytics",
 * "gamecenter", "ads", "mail", "url", "alert", "http", "game". In the texts,
 * a tab is written as the two characters "\t", a newline as "\n" and a
 * backslash as "\\". Keys are plain words without '=' and come in the order
 * given. The file is started afresh when opened: a new file takes its
 * place. Writing is thread-safe; while no file is open nothing is written.
 *
 * The file is one of the program's own (files/tsOwnFiles.h): a symbolic
 * link, a FIFO or a device in its place is refused with the reason, left as
 * it was, and never waited for; a file with other names (hard links) keeps
 * its bytes under them, the journal's name taking a new file. That holds
 * while it is open too: before each line the file is checked
 * (tsKeepOwnFile), and once it has gained another name (a backup made with
 * hard links) or is no longer the file at its name (another program moved
 * the name to a copy it appended to, or the name was deleted or replaced),
 * the name's own file takes every line of it and those to come, with the
 * other program's lines kept. A line that cannot be written so is not
 * written. A journal in the writable folder the program holds is named
 * through that folder (TSFileUtilsLinux::holdWritableFolder), so its name
 * is checked in the folder held wherever it has been moved; one outside it
 * by its path. The program's journal also writes what that rule refuses of
 * the other own files, each file and reason once:
 * `app file_refused file=<path> reason=<why>` (the path as shown).
 */
class Journal {
public:
    /** One key=value pair of a line; numbers are written in their shortest exact form. */
    class Field {
    public:
        Field(const char* key, const char* value) : m_key(key), m_value(value ? value : "") {}
        Field(const char* key, const std::string& value) : m_key(key), m_value(value) {}
        Field(const char* key, bool value) : m_key(key), m_value(value ? "true" : "false") {}
        Field(const char* key, int value) : m_key(key), m_value(std::to_string(value)) {}
        Field(const char* key, long value) : m_key(key), m_value(std::to_string(value)) {}
        Field(const char* key, long long value) : m_key(key), m_value(std::to_string(value)) {}
        Field(const char* key, unsigned value) : m_key(key), m_value(std::to_string(value)) {}
        Field(const char* key, unsigned long value) : m_key(key), m_value(std::to_string(value)) {}
        Field(const char* key, unsigned long long value) : m_key(key), m_value(std::to_string(value)) {}
        Field(const char* key, float value);
        Field(const char* key, double value);

        const char* key() const { return m_key; }
        const std::string& value() const { return m_value; }

    private:
        const char* m_key;
        std::string m_value;
    };

    /** One line read back. */
    struct Entry {
        unsigned long frame = 0;
        std::string service;
        std::string event;
        std::vector<std::pair<std::string, std::string>> fields;

        /** The value of the first field with that key, or null. */
        const std::string* find(const std::string& key) const;
    };

    /** The program's journal. */
    static Journal* sharedJournal();

    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    /** Starts a new file at `path`; false with the reason in `error` when it cannot be made or is refused. */
    bool open(const std::string& path, std::string* error);
    /**
     * Appends whole lines (each ending with '\n') to the journal at `path`
     * without starting it afresh, as a program that may not run writes into
     * the journal of the one that does; the file is opened as open() opens
     * it, and a line a cut-off write left open is ended first. False with
     * the reason in `error`.
     */
    static bool appendLines(const std::string& path, const std::string& lines, std::string* error);
    void close();
    bool isOpen() const;
    std::string getPath() const;
    /**
     * The open file's descriptor, -1 while none is open: for a crash report,
     * which appends its lines there without the lock (every line written
     * before is already written, and the file is opened for appending). It
     * keeps its number when the journal's name takes a file of its own.
     */
    int crashDescriptor() const { return m_descriptor.load(); }

    /** The frame number written on the following lines. */
    void setFrame(unsigned long frame) { m_frame = frame; }
    unsigned long getFrame() const { return m_frame; }

    /** Appends one line and flushes it. */
    void write(const char* service, const char* event, std::initializer_list<Field> fields = {})
    {
        write(service, event, fields.begin(), fields.size());
    }
    void write(const char* service, const char* event, const Field* fields, size_t count);

    /**
     * Counts, from now on, the lines written of that service and event (a
     * script that waits for an event asks for it before the program starts
     * its work). Counting goes on across open and close.
     */
    void countLines(const std::string& service, const std::string& event);
    /** The lines of that service and event written since countLines asked for them; 0 when it did not. */
    unsigned long countedLines(const std::string& service, const std::string& event) const;

    /** The line write() makes, without its newline. */
    static std::string formatLine(unsigned long frame, const std::string& service, const std::string& event,
                                  const std::vector<std::pair<std::string, std::string>>& fields);
    /** Appends `text` with tab, newline and backslash escaped. */
    static void appendEscaped(std::string& out, const std::string& text);
    /** Undoes appendEscaped; false for a backslash not followed by 't', 'n' or '\'. */
    static bool unescape(const std::string& text, std::string& out);
    /** Reads one line (without its newline); false when it is not a journal line. */
    static bool parseLine(const std::string& line, Entry& entry);
    /** Reads a whole journal; false with the reason in `error` for a missing file or a bad line. */
    static bool readFile(const std::string& path, std::vector<Entry>& entries, std::string* error);

private:
    static void appendHead(std::string& line, unsigned long frame, const std::string& service,
                           const std::string& event);
    static void appendField(std::string& line, const std::string& key, const std::string& value);
    /** Writes the lines (the lock held) to the file checked first; told once on standard error when it cannot. */
    void writeLines(const std::string& lines);

    struct Counted {
        std::string service;
        std::string event;
        unsigned long lines;
    };

    mutable std::mutex m_mutex;
    std::vector<Counted> m_counted;
    tessera::HeldOwnFile m_file;
    std::string m_path;
    // The thread checking the file, and the lines it was asked to write meanwhile (a refusal it told of).
    std::atomic<std::thread::id> m_checking{};
    std::string m_deferred;
    bool m_reportedFailure = false;
    std::atomic<unsigned long> m_frame{0};
    std::atomic<int> m_descriptor{-1};
};

#endif
