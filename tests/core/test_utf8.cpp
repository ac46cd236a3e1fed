/*
 * Checks the UTF-8 and UTF-16 helpers against tables of byte strings and expected results. Two
 * decoders with different rules are covered: tsUtf8Decode answers malformed input with 0xFFFD and
 * the bytes it used up, while tsUtf8ToUtf16 marks it with 0xFFFF, accepts overlong forms and
 * surrogates and keeps the low 16 bits of a code point. The converter hands back an array that the
 * caller has to free. The count it reports must equal what tsUtf8Length gives for the same limit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/tsUTF8.h"

using namespace tessera;

using Units = std::vector<unsigned short>;

namespace {

// Copies the units up to the terminating 0 and frees the array, so callers own nothing. A null
// result fails the test but still returns an empty vector, so the comparison that follows can run.
// A length of -1 reads up to the NUL.
Units convert(const char* text, int length = -1, int* count = nullptr)
{
    unsigned short* units = tsUtf8ToUtf16(text, length, count);
    EXPECT_NE(units, nullptr);
    if (!units)
        return {};
    Units out = tsUtf16VectorFromString(units);
    delete[] units;
    return out;
}

// "h", e acute, "llo": six bytes, five characters.
const char kHello[] = "h\xC3\xA9llo";

} // namespace

TEST(Utf8, WideStrLenAndVectorFromString)
{
    // The 65 lies behind the terminator, so reading past it would show up as a length other than
    // 0.
    const unsigned short empty[] = {0, 65};
    const unsigned short text[] = {104, 0xE9, 0xFFFF, 0};
    EXPECT_EQ(tsWideStrLen(empty), 0);
    EXPECT_EQ(tsWideStrLen(text), 3);
    EXPECT_EQ(tsWideStrLen(nullptr), 0);
    EXPECT_EQ(tsUtf16VectorFromString(text), (Units{104, 0xE9, 0xFFFF}));
    EXPECT_TRUE(tsUtf16VectorFromString(empty).empty());
    EXPECT_TRUE(tsUtf16VectorFromString(nullptr).empty());
}

TEST(Utf8, DecodeGivesEachCodePointAndItsBytesAndMalformedOnesAsReplacement)
{
    const struct {
        std::string bytes;
        char32_t code;
        size_t length;
    } cases[] = {
        {"a", U'a', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE6\xB8\xB8", 0x6E38, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\x80x", 0xFFFD, 1},            // a stray continuation byte
        {"\xE6\xB8x", 0xFFFD, 2},        // cut short by another character
        {"\xE6\xB8", 0xFFFD, 2},         // cut short by the end
        {"\xC0\xAF", 0xFFFD, 2},         // overlong
        {"\xED\xA0\x80", 0xFFFD, 3},     // a surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 4}, // past U+10FFFF
        {"\xFF", 0xFFFD, 1},
    };
    for (const auto& c : cases) {
        // After another character, as text is read: the offset counts.
        const std::string text = "z" + c.bytes;
        size_t length = 0;
        // Offset 1 skips the "z", and the length covers the sequence alone: for E6 B8 before an
        // "x" it is 2, which leaves the "x" for the next call.
        EXPECT_EQ(tsUtf8Decode(text.data(), text.size(), 1, &length), c.code) << c.bytes;
        EXPECT_EQ(length, c.length) << c.bytes;
    }
}

TEST(Utf8, LengthCountsCharactersEndingWithinMax)
{
    // Pairs of byte limit and expected count. The e acute takes bytes 1 and 2, so a limit of 2
    // cuts it and only "h" counts, while a limit of 3 takes it in and gives 2. Limits beyond the
    // text stop at its NUL.
    const int cases[][2] = {{-1, 5}, {0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {6, 5}, {7, 5}, {1000, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(tsUtf8Length(kHello, c[0]), c[1]) << "max " << c[0];
    EXPECT_EQ(tsUtf8Length(nullptr, -1), 0);
    EXPECT_EQ(tsUtf8Length(nullptr, 5), 0);
    EXPECT_EQ(tsUtf8Length("", -1), 0);
    EXPECT_EQ(tsUtf8Length("", 4), 0);
    // Lead bytes promising more than remains before the NUL: one character, then the end.
    EXPECT_EQ(tsUtf8Length("a\xE2\x80", -1), 2);
    EXPECT_EQ(tsUtf8Length("a\xFC\x80\x80", -1), 2);
    // The NUL sits at index 1. Limits of 10 and 2 reach it, so the broken character counts once; a
    // limit of 1 ends before it, and the character is left out.
    EXPECT_EQ(tsUtf8Length("\xF0", 10), 1);
    EXPECT_EQ(tsUtf8Length("\xF0", 2), 1);
    EXPECT_EQ(tsUtf8Length("\xF0", 1), 0);
}

TEST(Utf8, ConvertDecodesOneToFourByteSequencesAndMarksBadInput)
{
    struct Case {
        const char* text;
        Units units;
    };
    // The five-byte case decodes to 0x200001, whose low 16 bits are 0x0001. In the last case F0 90
    // 80 80 is U+10000, whose low 16 bits are 0, so it is marked as bad and not stored as a
    // terminator.
    const Case cases[] = {
        {"Az", {0x41, 0x7A}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x80\xA2", {0x2022}},
        {"\xEF\xBF\xBD!", {0xFFFD, 0x21}},
        {"\xF0\x9F\x98\x80", {0xF600}},       // U+1F600 keeps its low 16 bits
        {"\x80\x41", {0xFFFF, 0x41}},         // stray continuation byte
        {"\xC3\x41", {0xFFFF}},               // the 41 is eaten by the broken sequence
        {"\xE2\x41\x80\x42", {0xFFFF, 0x42}}, // bad second byte: all three bytes skipped
        {"\xFE\xFF\x41", {0xFFFF, 0xFFFF, 0x41}},
        {"\xC0\xAF", {0x2F}},                         // overlong forms are not rejected
        {"\xED\xA0\x80", {0xD800}},                   // nor surrogates
        {"\xF8\x88\x80\x80\x81\x41", {0x0001, 0x41}}, // five-byte form
        {"x\xE2\x80", {0x78, 0xFFFF}},                // cut short by the NUL
        // Multi-byte sequences worth 0 would end the text early.
        {"\xC0\x80z", {0xFFFF, 0x7A}},
        {"\xF0\x90\x80\x80z", {0xFFFF, 0x7A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        // No conversion gives -1, so a count that was never written would be noticed.
        int count = -1;
        EXPECT_EQ(convert(c.text, -1, &count), c.units);
        EXPECT_EQ(count, static_cast<int>(c.units.size()));
    }

    int count = -1;
    EXPECT_TRUE(convert(nullptr, -1, &count).empty());
    EXPECT_EQ(count, 0);
    // The limit ends inside the e acute. A character cut by the limit is dropped, whereas one cut
    // by the NUL is marked with 0xFFFF.
    EXPECT_EQ(convert(kHello, 2, &count), (Units{0x68}));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(convert(kHello, 3), (Units{0x68, 0xE9}));
}

TEST(Utf8, LengthLimitIsNeverReadPast)
{
    // Heap buffers without a terminating NUL: ASan reports any read past them.
    const std::string cases[] = {"h\xC3\xA9", "\xC3", "ab\xF0\x9F\x98\x80", "\xE2\x80\xA2"};
    for (const std::string& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        // Trying each prefix also puts the end inside a multi-byte sequence: for "ab" and a
        // four-byte character, cuts 2 to 5 give 2 and cut 6 gives 3.
        for (size_t cut = 1; cut <= text.size(); ++cut) {
            std::unique_ptr<char[]> bytes(new char[cut]);
            std::memcpy(bytes.get(), text.data(), cut);
            const int length = static_cast<int>(cut);
            // The complete string is the reference: bytes behind the limit must not change the
            // result.
            const int expected = tsUtf8Length(text.c_str(), length);
            EXPECT_EQ(tsUtf8Length(bytes.get(), length), expected);
            int count = -1;
            delete[] tsUtf8ToUtf16(bytes.get(), length, &count);
            EXPECT_EQ(count, expected);
        }
    }
}

TEST(Utf8, UnicodeSpaces)
{
    const unsigned short spaces[] = {9,    10,   11,   12,   13,   32,   133,  160,  5760,
                                     8192, 8197, 8202, 8232, 8233, 8239, 8287, 12288};
    // Mostly the neighbours of the spaces above: 8 and 14 enclose 9 to 13, and 8191 and 8203
    // enclose 8192 to 8202.
    const unsigned short others[] = {0,    8,    14,   31,   33,   65,   134,  159,   161,   5759,  5761, 8191,
                                     8203, 8231, 8234, 8238, 8240, 8286, 8288, 12287, 12289, 65279, 65535};
    for (unsigned short c : spaces)
        EXPECT_TRUE(tsIsUnicodeSpace(c)) << c;
    for (unsigned short c : others)
        EXPECT_FALSE(tsIsUnicodeSpace(c)) << c;
}

TEST(Utf8, TrimTrailingSpace)
{
    struct Case {
        Units in;
        Units out;
    };
    // Only the tail is cut. In the fourth case 0x3000, the tab and 160 go, but the space between
    // "a" and "b" stays.
    const Case cases[] = {
        {{'a', ' ', '\n'}, {'a'}},
        {{' ', ' '}, {}},
        {{' ', 'a'}, {' ', 'a'}},
        {{'a', ' ', 'b', 0x3000, '\t', 160}, {'a', ' ', 'b'}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Units units = c.in;
        tsUtf16TrimTrailingSpace(&units);
        EXPECT_EQ(units, c.out);
    }
    // Null is allowed; the test passes by not crashing here.
    tsUtf16TrimTrailingSpace(nullptr);
}

TEST(Utf8, FindLastNotChar)
{
    // The result is the index of the last unit that differs from the given one, or -1 if there is
    // none.
    EXPECT_EQ(tsUtf16FindLastNotChar(Units{'a', ' ', ' '}, 32), 0);
    EXPECT_EQ(tsUtf16FindLastNotChar(Units{' ', ' '}, 32), -1);
    EXPECT_EQ(tsUtf16FindLastNotChar(Units{}, 32), -1);
    EXPECT_EQ(tsUtf16FindLastNotChar(Units{' ', 'a', ' ', 'b'}, 32), 3);
    EXPECT_EQ(tsUtf16FindLastNotChar(Units{'x', 'y', 'y'}, 'y'), 0);
}
