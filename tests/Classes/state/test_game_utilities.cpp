/*
 * Checks the GameUtilities helpers: sorting, bearings, splitting, trimming, strict reading of
 * numbers and flags, random ranges, local dates and whole-file access. Nearly all the tests are
 * tables run through one loop, so a new case is usually a new row, and many checks print the input
 * to name the row that failed. The date tests change the process's time zone, so they go through a
 * fixture that puts it back. The file test works in a temporary folder, apart from two writes to
 * the Linux device /dev/full.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <tuple>
#include <vector>

#include "TempFolder.h"
#include "state/GameUtilities.h"

using namespace tessera;

using Pieces = std::vector<std::string>;

TEST(GameUtilities, BubbleSortBothWays)
{
    const struct {
        std::vector<int> in;
        int order;
        std::vector<int> out;
    } cases[] = {
        {{3, 1, 2}, kSortAscending, {1, 2, 3}},
        {{3, 1, 2}, kSortDescending, {3, 2, 1}},
        {{3, 1, 2}, 7, {1, 2, 3}}, // any order but 1 sorts ascending
        {{5, -1, 5, 0, -1}, kSortAscending, {-1, -1, 0, 5, 5}},
        {{}, kSortAscending, {}},
        {{4}, kSortDescending, {4}},
    };
    for (const auto& c : cases) {
        // The sort works in place, so each row sorts a copy and the table stays const.
        std::vector<int> values = c.in;
        bubbleSort(values, c.order);
        EXPECT_EQ(values, c.out);
    }
}

TEST(GameUtilities, BearingClockwiseFromUp)
{
    // The angle comes from dx over dy, with positive y as up: in the last row dx is 10 and dy is
    // 20, and the arc tangent of 0.5 is 26.565 degrees. In the row with fractions, 10.9 over 10.2
    // would give about 46.9, far outside the tolerance; cut to 10 and 10 it gives 45.
    const struct {
        TSPoint from, to;
        float degrees;
    } cases[] = {
        {{0, 0}, {10, 10}, 45.0f},
        {{0, 0}, {10, -10}, 135.0f},
        {{0, 0}, {-10, -10}, 225.0f},
        {{0, 0}, {-10, 10}, 315.0f},
        {{0, 0}, {10, 0}, 0.0f},
        {{0, 0}, {0, 10}, 0.0f},
        {{5, 5}, {5 + 10.9f, 5 + 10.2f}, 45.0f}, // whole points only
        {{0, 0}, {0.5f, 10}, 0.0f},              // dx under a point: straight up
        {{0, 0}, {0.5f, 0.5f}, 0.0f},            // both under a point: no bearing
        {{100, 100}, {110, 120}, 26.565f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(getAngleBetweenPoints(c.from, c.to), c.degrees, 0.01f)
            << "(" << c.to.x - c.from.x << ", " << c.to.y - c.from.y << ")";
}

TEST(GameUtilities, SplitAtADelimiter)
{
    // A limit counts cuts, not pieces: "a_b_c" with 1 gives two pieces, the second holding the
    // rest uncut, and -1 sets no limit. Delimiters side by side or at an end give empty pieces.
    // Matches are taken from the left without overlap, so "aaa" at "aa" is cut once and leaves ""
    // and "a".
    const struct {
        const char* text;
        const char* delimiter;
        int maxSplits;
        Pieces pieces;
    } cases[] = {
        {"3_7_1", "_", -1, {"3", "7", "1"}},    {"a__b", "_", -1, {"a", "", "b"}}, {"", "_", -1, {""}},
        {"_a_", "_", -1, {"", "a", ""}},        {"a_b_c", "_", 1, {"a", "b_c"}},   {"a_b_c", "_", 0, {"a_b_c"}},
        {"k::v::w", "::", -1, {"k", "v", "w"}}, {"aaa", "aa", -1, {"", "a"}},      {"  a  b ", "", -1, {"a", "b"}},
    };
    for (const auto& c : cases) {
        // The old element must be gone afterwards: splitString replaces the contents of its
        // output, where splitStringBySpace adds to them.
        Pieces out = {"left over"};
        splitString(c.text, out, c.delimiter, c.maxSplits);
        EXPECT_EQ(out, c.pieces) << '"' << c.text << "\" at \"" << c.delimiter << '"';
    }
}

TEST(GameUtilities, SplitAtWhiteSpaceAppends)
{
    // A run of white space is one separator and gives no empty pieces. When the limit is reached,
    // the rest is kept as it stands after its leading spaces: "a b  c d " with 2 gives "a", "b"
    // and "c d ", trailing space included. If nothing is left, no extra piece is added, as in "a
    // b" with 2.
    const struct {
        const char* text;
        int maxSplits;
        Pieces pieces;
    } cases[] = {
        {"  a  b ", -1, {"a", "b"}},
        {"one\ttwo\nthree", -1, {"one", "two", "three"}},
        {"a b  c d ", 2, {"a", "b", "c d "}},
        {"  a b", 0, {"a b"}},
        {"", -1, {}},
        {" \t\n", -1, {}},
        {"a b", 2, {"a", "b"}},
    };
    for (const auto& c : cases) {
        Pieces out = {"kept"};
        splitStringBySpace(c.text, out, c.maxSplits);
        // The pieces are expected after the element already there, so a caller can gather several
        // texts in one vector.
        Pieces expected = {"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected) << '"' << c.text << '"';
    }
}

TEST(GameUtilities, TrimEitherOrBothEnds)
{
    // Trimming stops at the first character outside the set, from either end: "__4_0_16_" loses
    // both leading underscores and the last one but keeps those between the numbers. Mode 9 trims
    // both ends, as kTrimBoth does. A text made up wholly of trimmed characters ends up empty.
    const struct {
        const char* text;
        int mode;
        const char* chars;
        const char* result;
    } cases[] = {
        {"  x  ", kTrimBoth, "", "x"},
        {"  x  ", kTrimLeading, "", "x  "},
        {"  x  ", kTrimTrailing, "", "  x"},
        {"\t\n x \r", 9, "", "x"},
        {"__4_0_16_", kTrimBoth, "_", "4_0_16"},
        {"\"key\"", kTrimBoth, "\"", "key"},
        {"   ", kTrimBoth, "", ""},
        {"   ", kTrimTrailing, "", ""},
        {"", kTrimBoth, "", ""},
        {"x", kTrimBoth, "", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimString(c.text, c.mode, c.chars), c.result) << '"' << c.text << "\" mode " << c.mode;
    EXPECT_EQ(trimStringBoth("--a-b--", "-"), "a-b");
}

TEST(GameUtilities, SavedTextsReadOnlyInTheirWholeForm)
{
    // The accepted form is an optional minus and digits, and for a float also a point with digits
    // on both sides. Whatever else strtof would take, such as "+5", " 5", "1e3", "inf" or "0x10",
    // is refused. 2147483648 is one more than INT_MAX, so it fails as an int and still reads as a
    // float.
    const struct {
        std::string text;
        bool isInt;
        int intValue;
        bool isFloat;
        float floatValue;
    } cases[] = {
        {"0", true, 0, true, 0.0f},
        {"-12", true, -12, true, -12.0f},
        {"2147483647", true, INT_MAX, true, 2147483647.0f},
        {"-2147483648", true, INT_MIN, true, -2147483648.0f},
        {"2147483648", false, 0, true, 2147483648.0f},
        {"66.000000", false, 0, true, 66.0f},
        {"-0.500000", false, 0, true, -0.5f},
        {"", false, 0, false, 0.0f},
        {"-", false, 0, false, 0.0f},
        {"+5", false, 0, false, 0.0f},
        {" 5", false, 0, false, 0.0f},
        {"5 ", false, 0, false, 0.0f},
        {"5x", false, 0, false, 0.0f},
        {"1.", false, 0, false, 0.0f},
        {".5", false, 0, false, 0.0f},
        {"1.2.3", false, 0, false, 0.0f},
        {"1e3", false, 0, false, 0.0f},
        {"inf", false, 0, false, 0.0f},
        {"nan", false, 0, false, 0.0f},
        {"-nan", false, 0, false, 0.0f},
        {"0x10", false, 0, false, 0.0f},
        {"1,5", false, 0, false, 0.0f},
        // A number too large for a float is refused, not taken as infinity.
        {std::string(60, '9'), false, 0, false, 0.0f},
    };
    for (const auto& c : cases) {
        // 77 is the value of no row, so finding it afterwards shows that a refused text leaves the
        // caller's variable alone. Callers can therefore set a default first and ignore the
        // result.
        int intValue = 77;
        float floatValue = 77.0f;
        EXPECT_EQ(readIntText(c.text, intValue), c.isInt) << c.text;
        EXPECT_EQ(intValue, c.isInt ? c.intValue : 77) << c.text;
        EXPECT_EQ(readFloatText(c.text, floatValue), c.isFloat) << c.text;
        EXPECT_EQ(floatValue, c.isFloat ? c.floatValue : 77.0f) << c.text;
    }
    for (const auto& [text, accepted, value] :
         std::vector<std::tuple<std::string, bool, bool>>{{"true", true, true},
                                                          {"false", true, false},
                                                          {"TRUE", false, true},
                                                          {"1", false, true},
                                                          {"0", false, true},
                                                          {"", false, true}}) {
        // Starting from true makes "false" the one text that changes the variable. The refused
        // rows expect true because that is what was there before.
        bool read = true;
        EXPECT_EQ(readBoolText(text, read), accepted) << text;
        EXPECT_EQ(read, value) << text;
    }
}

TEST(GameUtilities, RandomIntStaysInItsRange)
{
    // The draw is scaled to the span, not reduced by a remainder: RAND_MAX / 2 + 1 is half of
    // RAND_MAX + 1, so it gives 50 in 0 to 100. The range from INT_MIN to INT_MAX has a span too
    // large for an int, so the arithmetic needs a wider type. An empty range (7, 7) or a reversed
    // one (9, 2) answers with min.
    const struct {
        int draw, min, max, value;
    } cases[] = {
        {0, 0, 320, 0},       {RAND_MAX, 0, 320, 319}, // the largest draw never gives max
        {RAND_MAX, 1, 4, 3},  {RAND_MAX / 2 + 1, 0, 100, 50}, {0, -5, 5, -5},
        {RAND_MAX, -5, 5, 4}, {0, INT_MIN, INT_MAX, INT_MIN}, {12345, 7, 7, 7},
        {12345, 9, 2, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(randomIntFromDraw(c.draw, c.min, c.max), c.value)
            << "draw " << c.draw << " in [" << c.min << ", " << c.max << ")";

    std::srand(1);
    for (int i = 0; i < 1000; ++i) {
        const int value = randomInt(1, 4);
        // ASSERT ends the test at the first value out of range, where EXPECT could report up to a
        // thousand failures.
        ASSERT_GE(value, 1);
        ASSERT_LT(value, 4);
    }
}

namespace {

// Runs with the time zone given in POSIX form, then restores the previous one.
class LocalDates : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The text is copied into m_zone because the pointer from getenv may no longer hold once
        // setenv changes the variable.
        const char* zone = std::getenv("TZ");
        // An unset TZ means the system's own zone and an empty one means UTC, so the string alone
        // could not tell TearDown which to restore.
        m_hadZone = zone != nullptr;
        m_zone = zone ? zone : "";
    }
    void TearDown() override
    {
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone it last read; without this call, later tests could still
        // run in the zone of this one.
        tzset();
    }
    static void useZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    // Takes the calendar's own year and month, which std::tm counts from 1900 and from 0. The
    // result depends on the current zone, so useZone must come first.
    static std::time_t localTime(int year, int month, int day, int hour, int minute)
    {
        std::tm date = {};
        date.tm_year = year - 1900;
        date.tm_mon = month - 1;
        date.tm_mday = day;
        date.tm_hour = hour;
        date.tm_min = minute;
        // A negative value lets mktime work out whether summer time applies. With 0, 00:30 on 31
        // March 2014 would be taken as standard time and become 01:30.
        date.tm_isdst = -1;
        return std::mktime(&date);
    }

private:
    bool m_hadZone = false;
    std::string m_zone;
};

} // namespace

TEST_F(LocalDates, DaysAwayFromAGivenDay)
{
    // Central European time, with the clocks going forward on 30 March 2014.
    useZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Going back 366 days from 1 January 2014 passes the 365 days of 2013 and one more, to 31
    // December 2012. The rows of March 2014 fail if a day is taken as 24 hours: 30 March has only
    // 23, so 00:30 on the 31st less 24 hours is 23:30 on the 29th, not a time on the 30th.
    const struct {
        int year, month, day, hour, minute, days;
        const char* date;
    } cases[] = {
        {2014, 3, 7, 9, 0, 0, "2014-03-07"},
        {2016, 3, 1, 10, 0, -1, "2016-02-29"},
        {2015, 3, 1, 0, 5, -1, "2015-02-28"},
        {2014, 12, 31, 23, 59, 1, "2015-01-01"},
        {2014, 1, 1, 12, 0, -366, "2012-12-31"},
        // Across the change of clocks, late and early in the day.
        {2014, 3, 31, 0, 30, -1, "2014-03-30"},
        {2014, 3, 29, 23, 30, 1, "2014-03-30"},
        {2014, 10, 27, 0, 30, -1, "2014-10-26"},
    };
    for (const auto& c : cases) {
        const std::time_t from = localTime(c.year, c.month, c.day, c.hour, c.minute);
        EXPECT_EQ(getDateStringAfterDays(c.days, from), c.date)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << " + " << c.days;
    }
}

TEST_F(LocalDates, TodayIsTheLocalDatePadded)
{
    useZone("UTC0");
    const std::time_t now = std::time(nullptr);
    std::tm date;
    localtime_r(&now, &date);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d", &date);
    EXPECT_EQ(getTodayString(), expected);
    // With no starting time given, the count begins at the present.
    EXPECT_EQ(getDateStringAfterDays(0), expected);
}

TEST(GameUtilities, WholeFileReadsAndWrites)
{
    TempFolder folder;

    // Reading: the bytes up to the first NUL; nothing from a missing file.
    EXPECT_EQ(readFileToString(folder.write("plain", "line 1\nline 2").c_str()), "line 1\nline 2");
    // The length is passed because a string built from the literal alone would end at the NUL and
    // the file would hold only "ab".
    EXPECT_EQ(readFileToString(folder.write("nul", std::string("ab\0cd", 5)).c_str()), "ab");
    EXPECT_EQ(readFileToString((folder / "missing").c_str()), "");
    EXPECT_EQ(readFileToString(folder.path().c_str()), ""); // a folder

    // writeFile: true only when every byte reached the file.
    const std::string bytes("x\0y", 3);
    EXPECT_TRUE(writeFile((folder / "out").c_str(), bytes.data(), 3));
    EXPECT_EQ(folder.read("out"), bytes);
    EXPECT_TRUE(writeFile((folder / "out").c_str(), "", 0));
    EXPECT_TRUE(folder.exists("out"));
    EXPECT_EQ(folder.read("out"), "");
    EXPECT_FALSE(writeFile((folder / "no/such/folder").c_str(), "x", 1));
    EXPECT_FALSE(writeFile((folder / "bad").c_str(), nullptr, 4));
    EXPECT_FALSE(writeFile((folder / "bad").c_str(), "x", -1));
    // A full device: a short write, and a write that fails only when the file closes.
    const std::string large(1 << 20, 'z');
    // Each write to /dev/full fails for lack of space. A megabyte outgrows a usual stdio buffer
    // and fails while writing, but three bytes can wait in the buffer until the file is closed, so
    // the result of closing has to count as well.
    EXPECT_FALSE(writeFile("/dev/full", large.data(), static_cast<int>(large.size())));
    EXPECT_FALSE(writeFile("/dev/full", "abc", 3));

    // writeDataToFile replaces the file; an empty write is not a success.
    folder.write("data", "old content");
    EXPECT_TRUE(writeDataToFile("new", 3, folder / "data"));
    EXPECT_EQ(folder.read("data"), "new");
    // False does not mean that the old content survived: the file has been emptied, as the next
    // two checks show.
    EXPECT_FALSE(writeDataToFile("", 0, folder / "data"));
    EXPECT_TRUE(folder.exists("data"));
    EXPECT_EQ(folder.read("data"), "");
    EXPECT_FALSE(writeDataToFile(nullptr, 3, folder / "data"));
    EXPECT_FALSE(writeDataToFile("x", 1, folder / "no/such/folder"));

    EXPECT_TRUE(canShowRecommend());
}
