#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "base/Journal.h"

TEST(Journal, ValuesAreWrittenInTheirShortestExactForm)
{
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
    ASSERT_NE(entries[1].find("title"), nullptr);
    EXPECT_EQ(*entries[1].find("title"), awkward);
    EXPECT_EQ(*entries[1].find("count"), "3");
    EXPECT_EQ(entries[1].find("missing"), nullptr);

    // Opening again starts the file afresh.
    ASSERT_TRUE(journal.open(path, &error));
    journal.write("app", "again");
    EXPECT_EQ(folder.read("journal.log"), "12\tapp\tagain\n");
    journal.close();
    journal.write("app", "after");
    EXPECT_EQ(folder.read("journal.log"), "12\tapp\tagain\n");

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
    EXPECT_TRUE(Journal::parseLine("7\tapp\tstart\tk=a=b\tempty=", entry));
    EXPECT_EQ(*entry.find("k"), "a=b");
    EXPECT_EQ(*entry.find("empty"), "");

    TempFolder folder;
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
    std::vector<int> next(kThreads, 0);
    for (const Journal::Entry& entry : entries) {
        const int thread = std::stoi(*entry.find("thread"));
        EXPECT_EQ(std::stoi(*entry.find("line")), next[thread]++);
        EXPECT_EQ(entry.find("body")->size(), 100u);
    }
}
