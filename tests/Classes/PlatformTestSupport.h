// Shared by the tests of the platform stand-ins: the program's journal
// written to a temporary file and read back.
#ifndef TESSERA_TESTS_CLASSES_COMMON_PLATFORMTESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_COMMON_PLATFORMTESTSUPPORT_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "base/Journal.h"

namespace platformtest {

/** Opens the program's journal in a fresh file for the life of the object. */
class JournalCapture {
public:
    JournalCapture()
    {
        std::string error;
        EXPECT_TRUE(Journal::sharedJournal()->open(m_folder / "journal.log", &error)) << error;
        Journal::sharedJournal()->setFrame(0);
    }
    ~JournalCapture() { Journal::sharedJournal()->close(); }
    JournalCapture(const JournalCapture&) = delete;
    JournalCapture& operator=(const JournalCapture&) = delete;

    /** "event key=value ..." of every line of the service written so far. */
    std::vector<std::string> lines(const std::string& service) const
    {
        std::vector<Journal::Entry> entries;
        std::string error;
        EXPECT_TRUE(Journal::readFile(m_folder / "journal.log", entries, &error)) << error;
        std::vector<std::string> found;
        for (const Journal::Entry& entry : entries) {
            if (entry.service != service)
                continue;
            std::string line = entry.event;
            for (const auto& field : entry.fields)
                line += " " + field.first + "=" + field.second;
            found.push_back(line);
        }
        return found;
    }

    /** Those of lines(service) whose event is one of `events`. */
    std::vector<std::string> lines(const std::string& service, std::initializer_list<const char*> events) const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines(service))
            for (const char* event : events)
                if (line == event || line.rfind(std::string(event) + " ", 0) == 0)
                    found.push_back(line);
        return found;
    }

    /** Forgets the lines written so far. */
    void clear()
    {
        std::string error;
        EXPECT_TRUE(Journal::sharedJournal()->open(m_folder / "journal.log", &error)) << error;
    }

private:
    TempFolder m_folder;
};

/**
 * The rows of a stand-in's tab-separated file below its header line,
 * without their first `skip` columns, the tabs shown as '|'.
 */
inline std::vector<std::string> tsvRows(const std::string& text, int skip = 0)
{
    std::vector<std::string> rows;
    size_t start = text.find('\n');
    while (start != std::string::npos && start + 1 < text.size()) {
        const size_t end = text.find('\n', start + 1);
        std::string row = text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        for (int i = 0; i < skip; ++i)
            row.erase(0, row.find('\t') + 1);
        for (char& c : row)
            if (c == '\t')
                c = '|';
        rows.push_back(row);
        start = end;
    }
    return rows;
}

} // namespace platformtest

#endif
