/*
 * Checks the journal, a log with one line per event holding frame, service, event and key=value
 * fields between tabs, from both of its ends. Text goes in through open, setFrame and write, or
 * through the static appendLines, and is then compared as raw bytes, which pins the format, or
 * read with readFile and parseLine, which must undo the escaping. Files live in a TempFolder, and
 * the tests that write use Journal objects of their own, so the shared journal stays out of it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "base/Journal.h"

TEST(Journal, ValuesAreWrittenInTheirShortestExactForm)
{
    // Exact means that reading the text back gives the same value of the same type. So 0.1f must
    // be formatted as a float: widened to double first, it would need 0.10000000149011612. A null
    // C string counts as empty text.
    struct Case {
        Journal::Field field;
        const char* text;
    } cases[] = {
        {{"k", 0}, "0"},
        {{"k", -42}, "-42"},
        {{"k", 4294967295UL}, "4294967295"},
        {{"k", true}, "true"},
        {{"k", false}, "false"},
        {{"k", "text"}, "text"},
        {{"k", static_cast<const char*>(nullptr)}, ""},
        {{"k", std::string("a b")}, "a b"},
        {{"k", 320.0f}, "320"},
        {{"k", 0.1f}, "0.1"},
        {{"k", 100.090225f}, "100.090225"},
        {{"k", -2.5f}, "-2.5"},
        {{"k", 20.0}, "20"},
        {{"k", 0.0166667}, "0.0166667"},
        {{"k", 1.0 / 3}, "0.3333333333333333"},
        {{"k", 1.0e-7}, "1e-07"},
        {{"k", 3.0e20}, "3e+20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.field.value(), c.text);
}

TEST(Journal, LinesAreEscapedFlushedAndReadBackExactly)
{
    TempFolder folder;
    const std::string path = folder / "journal.log";
    Journal journal;
    journal.write("app", "lost"); // not open: nothing
    std::string error;
    ASSERT_TRUE(journal.open(path, &error)) << error;

    journal.setFrame(12);
    journal.write("app", "start");
    // Holds a real tab, newline and backslash, and also a backslash followed by the letter t. The
    // last one is why the backslash itself is escaped: written with a single backslash it would
    // read back as a tab.
    const std::string awkward = "tab\there\nnew line\\back\\tslash";
    journal.write("alert", "show", {{"title", awkward}, {"count", 3}});
    // Each line is on disk as soon as it is written.
    EXPECT_EQ(folder.read("journal.log"),
              "12\tapp\tstart\n"
              "12\talert\tshow\ttitle=tab\\there\\nnew line\\\\back\\\\tslash\tcount=3\n");

    std::vector<Journal::Entry> entries;
    ASSERT_TRUE(Journal::readFile(path, entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].frame, 12u);
    EXPECT_EQ(entries[0].service, "app");
    EXPECT_EQ(entries[0].event, "start");
    EXPECT_TRUE(entries[0].fields.empty());
    // An assertion, because the next line dereferences the result: find gives null for a key the
    // entry lacks.
    ASSERT_NE(entries[1].find("title"), nullptr);
    EXPECT_EQ(*entries[1].find("title"), awkward);
    EXPECT_EQ(*entries[1].find("count"), "3");
    EXPECT_EQ(entries[1].find("missing"), nullptr);

    // Opening again starts the file afresh.
    ASSERT_TRUE(journal.open(path, &error));
    // The frame number belongs to the Journal object and outlives the reopening, so this line
    // still carries 12.
    journal.write("app", "again");
    EXPECT_EQ(folder.read("journal.log"), "12\tapp\tagain\n");
    journal.close();
    journal.write("app", "after");
    EXPECT_EQ(folder.read("journal.log"), "12\tapp\tagain\n");

    // Missing parent folders are not created. The open fails, and the error has to name the path.
    EXPECT_FALSE(journal.open(folder / "no/such/folder/journal.log", &error));
    EXPECT_NE(error.find("no/such/folder/journal.log"), std::string::npos) << error;
}

TEST(Journal, MalformedLinesAreRefused)
{
    const char* const bad[] = {
        "",                            // nothing
        "12\tapp",                     // no event
        "x\tapp\tstart",               // frame not a number
        "-1\tapp\tstart",              // negative frame
        "1\t\tstart",                  // empty service
        "1\tapp\t",                    // empty event
        "1\tapp\tstart\tnovalue",      // a field without '='
        "1\tapp\tstart\t=value",       // a field without key
        "1\tapp\tstart\tk=bad\\q",     // unknown escape
        "1\tapp\tstart\tk=trailing\\", // escape cut short
        "1\tapp\tstart\tk=v\t",        // an empty last field
    };
    Journal::Entry entry;
    for (const char* line : bad)
        EXPECT_FALSE(Journal::parseLine(line, entry)) << line;
    // Only the first '=' separates key from value, so k holds "a=b". An empty value is accepted,
    // though an empty key is not.
    EXPECT_TRUE(Journal::parseLine("7\tapp\tstart\tk=a=b\tempty=", entry));
    EXPECT_EQ(*entry.find("k"), "a=b");
    EXPECT_EQ(*entry.find("empty"), "");

    TempFolder folder;
    // The first line is good and the second lacks its event, so "bad.log:2" shows that lines are
    // counted from 1.
    folder.write("bad.log", "1\tapp\tstart\n2\tapp\n");
    std::vector<Journal::Entry> entries;
    std::string error;
    EXPECT_FALSE(Journal::readFile(folder / "bad.log", entries, &error));
    EXPECT_NE(error.find("bad.log:2"), std::string::npos) << error;
    EXPECT_FALSE(Journal::readFile(folder / "missing.log", entries, &error));
}

TEST(Journal, LinesFromManyThreadsStayWhole)
{
    TempFolder folder;
    Journal journal;
    std::string error;
    ASSERT_TRUE(journal.open(folder / "journal.log", &error)) << error;
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    // The number t is captured by value, since the loop changes it while earlier threads still
    // run. The journal is shared by reference: one object takes the lines of all four threads.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&journal, t] {
            for (int i = 0; i < kLines; ++i)
                journal.write("http", "response", {{"thread", t}, {"line", i}, {"body", std::string(100, 'x')}});
        });
    for (std::thread& thread : threads)
        thread.join();

    std::vector<Journal::Entry> entries;
    ASSERT_TRUE(Journal::readFile(folder / "journal.log", entries, &error)) << error;
    ASSERT_EQ(entries.size(), static_cast<size_t>(kThreads * kLines));
    // next[t] is the line number due next from thread t. Threads may interleave freely, but each
    // one's lines must come as 0, 1, 2 and so on; together with the total of 800 this rules out
    // lost, doubled and swapped lines.
    std::vector<int> next(kThreads, 0);
    for (const Journal::Entry& entry : entries) {
        const int thread = std::stoi(*entry.find("thread"));
        EXPECT_EQ(std::stoi(*entry.find("line")), next[thread]++);
        EXPECT_EQ(entry.find("body")->size(), 100u);
    }
}

TEST(Journal, OnlyARegularFileOfItsOwnNameIsWrittenAndWhatStandsElsewhereIsLeftAsItWas)
{
    // In the journal's place: a link to the player's file, a link to
    // nothing, a FIFO (that nobody reads), a folder. Neither starting the
    // journal afresh nor appending to it (a program refused the folder)
    // follows, empties or waits for any of them.
    TempFolder folder;
    folder.write("precious.txt", "the player's own words\n");
    const struct {
        const char* what;
        std::function<bool(const std::string&)> make;
        const char* reason;
    } cases[] = {
        {"a link to a file",
         [&folder](const std::string& at) { return symlink((folder / "precious.txt").c_str(), at.c_str()) == 0; },
         "a symbolic link stands in its place"},
        {"a link to nothing",
         [&folder](const std::string& at) { return symlink((folder / "nowhere.txt").c_str(), at.c_str()) == 0; },
         "a symbolic link stands in its place"},
        {"a FIFO", [](const std::string& at) { return mkfifo(at.c_str(), 0644) == 0; },
         "it is not a regular file"},
        {"a folder", [](const std::string& at) { return mkdir(at.c_str(), 0755) == 0; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / (std::string(c.what) + ".log");
        ASSERT_TRUE(c.make(path));
        Journal journal;
        std::string error;
        // For the FIFO, returning at all is part of the check: an ordinary blocking open for
        // writing would wait here for a reader.
        EXPECT_FALSE(journal.open(path, &error));
        // The folder's reason is empty, so for it only the part up to the path is compared.
        EXPECT_NE(error.find("cannot write the journal " + path + ": " + c.reason), std::string::npos) << error;
        error.clear();
        EXPECT_FALSE(Journal::appendLines(path, "0\tapp\tfolder_in_use\n", &error));
        EXPECT_FALSE(error.empty());
        // The failed open leaves the journal closed, so this line must vanish. Had a link been
        // followed, the checks after the loop would find precious.txt changed or nowhere.txt
        // created.
        journal.write("app", "lost");
    }
    EXPECT_EQ(folder.read("precious.txt"), "the player's own words\n");
    EXPECT_FALSE(folder.exists("nowhere.txt"));

    // A journal of its own: lines are added at its end, after ending a line a cut-off write left open.
    folder.write("journal.log", "0\tapp\tstart\n3\tgame\tsa");
    ASSERT_TRUE(Journal::appendLines(folder / "journal.log", "0\tapp\tfolder_in_use\n0\tapp\texit\n", nullptr));
    EXPECT_EQ(folder.read("journal.log"), "0\tapp\tstart\n3\tgame\tsa\n0\tapp\tfolder_in_use\n0\tapp\texit\n");
}
