/*
 * Checks the string class and the printer that turns values and containers into text. Strings are
 * read as booleans and numbers, built from raw bytes and formats, compared and copied, while the
 * layout tests send nested containers through a visitor and compare the whole result. Objects from
 * the create functions are left to the autorelease pool, which the fixture pops after each test;
 * those made with new or copy() are released by hand.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSBool.h"
#include "core/TSDictionary.h"
#include "core/TSDouble.h"
#include "core/TSFloat.h"
#include "core/TSInteger.h"
#include "core/TSSet.h"
#include "core/TSString.h"

using namespace tessera;

namespace {

class Strings : public ::testing::Test {
protected:
    // No test here pushes a pool, so this pop clears the bottom one and leaves it in place for the
    // next test.
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->pop(); }
};

// The value drives the printer through acceptVisitor, and the text gathered on the way is then
// read back from the printer.
std::string pretty(TSObject* value)
{
    TSPrettyPrinter printer(0);
    value->acceptVisitor(printer);
    return printer.getResult();
}

} // namespace

TEST_F(Strings, BoolValue)
{
    // Only the empty string, "0" and lowercase "false" are false. The text is matched as a whole
    // and not read as a number, so "00" and "0.0" are true.
    const std::pair<const char*, bool> cases[] = {
        {"", false},  {"0", false}, {"false", false}, {"False", true}, {"FALSE", true},
        {"00", true}, {"1", true},  {"no", true},     {"0.0", true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(expected, TSString::create(text)->boolValue()) << '"' << text << '"';
}

TEST_F(Strings, NumericViewsReadPrefixesAndClampOverflow)
{
    // Leading spaces and a sign are accepted, and reading stops at the first character that does
    // not fit. No number at all gives 0, while overflow stops at the nearest int limit.
    const std::pair<const char*, int> ints[] = {
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"  -7", -7},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
    };
    for (const auto& [text, expected] : ints)
        EXPECT_EQ(expected, TSString::create(text)->intValue()) << '"' << text << '"';
    EXPECT_FLOAT_EQ(2.5f, TSString::create("2.5")->floatValue());
    // 1e300 fits in a double but not in a float, so only the float view is clamped.
    EXPECT_FLOAT_EQ(FLT_MAX, TSString::create("1e300")->floatValue());
    EXPECT_DOUBLE_EQ(1e300, TSString::create("1e300")->doubleValue());
    EXPECT_DOUBLE_EQ(0.0, TSString::create("x1")->doubleValue());
}

TEST_F(Strings, CreateWithDataStopsAtNul)
{
    const unsigned char bytes[] = {'a', 0, 'b'};
    EXPECT_STREQ("a", TSString::createWithData(bytes, 3)->getCString());
    EXPECT_EQ(nullptr, TSString::createWithData(nullptr, 3));
    // These bytes have no terminator, so the given length alone must end the read.
    const unsigned char plain[] = {'h', 'i'};
    EXPECT_STREQ("hi", TSString::createWithData(plain, 2)->getCString());
}

TEST_F(Strings, FormatAndItsLimit)
{
    EXPECT_STREQ("3/10", TSString::createWithFormat("%d/%d", 3, 10)->getCString());
    const std::string huge(200000, 'q');
    TSString* cut = TSString::createWithFormat("%s", huge.c_str());
    // The limit leaves room for a terminator, so the longest result is one character shorter. The
    // next check shows that the cut keeps the start of the text intact.
    EXPECT_EQ(TSString::kMaxFormattedLength - 1, cut->length());
    EXPECT_EQ(huge.substr(0, cut->length()), cut->getString());
}

TEST_F(Strings, EqualityAndCopy)
{
    TSString* a = TSString::create("same");
    TSString* b = TSString::create("same");
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(TSInteger::create(1)));
    EXPECT_FALSE(a->isEqual(nullptr));
    TSObject* copy = a->copy();
    EXPECT_TRUE(copy->isEqual(a));
    // A copy comes with one reference owned by the caller, which is why it is released explicitly.
    EXPECT_EQ(1u, copy->retainCount());
    copy->release();
    EXPECT_EQ(nullptr, TSInteger::create(1)->copy());
}

TEST_F(Strings, PrettyPrinterLayout)
{
    // The closing nullptr ends the argument list and is not an element. Elements get a two-digit
    // index and one tab per nesting level.
    EXPECT_EQ("\n<array>\n\t00: a\n\t01: true\n</array>",
              pretty(TSArray::createWithObjects(TSString::create("a"), TSBool::create(true), nullptr)));

    TSDictionary* dict = TSDictionary::create();
    dict->setObject(TSString::create("v"), "k");
    // A nested container starts on its own line, so the index is followed by a space and then a
    // line break.
    EXPECT_EQ("\n<array>\n\t00: \n\t<dict>\n\t\tk: v\n\t</dict>\n</array>",
              pretty(TSArray::createWithObjects(dict, nullptr)));

    auto* set = new TSSet();
    set->addObject(TSInteger::create(7));
    // Unlike an array, a set prints no indexes and ends with a line break.
    EXPECT_EQ("\n<set>\n\t7\n</set>\n", pretty(set));
    set->release();

    // An empty array still prints a blank line between its tags.
    EXPECT_EQ("\n<array>\n\n</array>", pretty(TSArray::create()));

    // Both values are exact in binary, so the six printed decimals involve no rounding.
    FloatBox half(0.5f);
    TSDouble quarter(0.25);
    EXPECT_EQ("0.500000", pretty(&half));
    EXPECT_EQ("0.250000", pretty(&quarter));
}
