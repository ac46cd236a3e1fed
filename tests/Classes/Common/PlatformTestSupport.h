// Shared by the tests of the platform stand-ins: the program's journal
// written to a temporary file and read back.
#ifndef TESSERA_TESTS_CLASSES_COMMON_PLATFORMTESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_COMMON_PLATFORMTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Journal.h"
#include "TempFolder.h"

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

    /** Forgets the lines written so far. */
    void clear()
    {
        std::string error;
        EXPECT_TRUE(Journal::sharedJournal()->open(m_folder / "journal.log", &error)) << error;
    }

private:
    TempFolder m_folder;
};

} // namespace platformtest

#endif
