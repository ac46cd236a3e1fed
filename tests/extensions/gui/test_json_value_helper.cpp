/*
 * Checks the helper that reads typed values out of a parsed JSON document, and the small byte
 * container used beside it. A read gives the value when its type and range fit and the caller's
 * default otherwise, and a lookup that finds nothing still gives a reference to a null value, so
 * reads can be chained without checks in between. Most tests share one document parsed in SetUp.
 * The others parse their own text, to compare indexed lookups with plain ones or to try the limits
 * of the parser.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "gui/JsonValueHelper.h"
#include "gui/TSData.h"

using tessera::extension::JsonValueHelper;
using tessera::extension::TSData;

namespace {

// One member for each kind of value. 3000000000 lies above the largest 32-bit int, 2147483647, and
// 1e300 above the largest float, about 3.4e38, so both have the right type but the wrong range for
// some reads.
const char* kDocument = R"({
    "int": 20, "whole": 20.0, "fraction": 2.5, "big": 3000000000, "negative": -7,
    "float": 0.1, "huge": 1e300, "true": true, "text": "abc", "null": null,
    "array": [1.5, "two", null, 4], "empty": [], "object": {"inner": 3}
})";

class JsonValues : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a parsed
    // document.
    void SetUp() override { ASSERT_TRUE(JsonValueHelper::parse(m_document, kDocument, std::strlen(kDocument))); }

    JsonValueHelper* m_helper = JsonValueHelper::sharedHelper();
    rapidjson::Document m_document;
};

} // namespace

TEST_F(JsonValues, TypedReadsGiveTheValueOrTheDefault)
{
    // A row lists what each typed read must give for one key. Where the type does not fit, the
    // column repeats the default: there is no conversion, so true read as an int gives -1 and not
    // 1.
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        bool asBool;
        const char* asString;
        int count;
    };
    // Defaults: int -1, float -1.5, bool false, string "def", count -2.
    const Case cases[] = {
        {"int", 20, 20.0f, false, "def", -2},
        {"whole", 20, 20.0f, false, "def", -2}, // a number without fraction is an integer too
        {"fraction", -1, 2.5f, false, "def", -2},
        {"big", -1, 3e9f, false, "def", -2}, // beyond 32 bits
        {"negative", -7, -7.0f, false, "def", -2},
        {"float", -1, 0.1f, false, "def", -2},
        {"huge", -1, -1.5f, false, "def", -2}, // beyond a float
        {"true", -1, -1.5f, true, "def", -2},
        {"text", -1, -1.5f, false, "abc", -2},
        {"null", -1, -1.5f, false, "def", -2},
        {"missing", -1, -1.5f, false, "def", -2},
        {"array", -1, -1.5f, false, "def", 4},
        {"empty", -1, -1.5f, false, "def", 0},
        {"object", -1, -1.5f, false, "def", -2},
    };
    const char* def = "def";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.asInt, m_helper->getIntValue(m_document, c.key, -1));
        // Exact comparison is meant: 3000000000 is 5859375 times 512 and fits a float without
        // rounding, and 0.1 must come out as the very float that 0.1f is.
        EXPECT_EQ(c.asFloat, m_helper->getFloatValue(m_document, c.key, -1.5f));
        EXPECT_EQ(c.asBool, m_helper->getBooleanValue(m_document, c.key, false));
        const char* text = m_helper->getStringValue(m_document, c.key, def);
        EXPECT_STREQ(c.asString, text);
        if (std::strcmp(c.asString, "def") == 0) {
            EXPECT_EQ(def, text); // the caller's own pointer
        }
        // An empty array has a count of 0, which is distinct from the default -2 for something
        // that is no array.
        EXPECT_EQ(c.count, m_helper->getArrayCount(m_document, c.key, -2));
    }
}

TEST_F(JsonValues, NullAndMissingAreTheSameExceptToHasMember)
{
    EXPECT_EQ(7, m_helper->getIntValue(m_document, "null", 7));
    EXPECT_TRUE(m_helper->hasMember(m_document, "null"));
    EXPECT_FALSE(m_helper->hasMember(m_document, "missing"));
    EXPECT_EQ(nullptr, m_helper->getStringValue(m_document, "missing", nullptr));

    // The reference is valid although the member is missing. Reading "int" through it gives the
    // default 5 and not the 20 of the root, so a failed step in a chain does not fall back to the
    // outer object.
    const rapidjson::Value& missing = m_helper->getSubValue(m_document, "missing");
    EXPECT_FALSE(m_helper->isNotNull(missing));
    EXPECT_EQ(5, m_helper->getIntValue(missing, "int", 5));
    EXPECT_FALSE(m_helper->hasMember(missing, "int"));
    EXPECT_EQ(3, m_helper->getIntValue(m_helper->getSubValue(m_document, "object"), "inner", 0));
}

TEST_F(JsonValues, RootsThatAreNoObjectGiveDefaults)
{
    // Arrays, numbers and strings as roots: what the library would abort on.
    const rapidjson::Value& array = m_helper->getSubValue(m_document, "array");
    const rapidjson::Value& number = m_helper->getSubValue(m_document, "int");
    // The keys asked for do exist in the document around these two values, so an answer taken from
    // the wrong place would differ from the default.
    for (const rapidjson::Value* root : {&array, &number}) {
        EXPECT_EQ(9, m_helper->getIntValue(*root, "int", 9));
        EXPECT_FALSE(m_helper->hasMember(*root, "int"));
        EXPECT_FALSE(m_helper->isNotNull(m_helper->getSubValue(*root, "int")));
        EXPECT_EQ(-2, m_helper->getArrayCount(*root, "array", -2));
    }
    // A null key counts as a missing member, even on a proper object.
    EXPECT_EQ(9, m_helper->getIntValue(m_document, nullptr, 9));
}

TEST(JsonMemberIndex, FindsWhatTheWalkFinds)
{
    // Names alike in their first characters and lengths, a name whose first
    // character shares its group with a letter's ("!" and "a"), a repeated
    // name (the first one counts), an empty name and one holding a zero
    // byte; then an object too big to index.
    std::string text = R"({"colorR": 1, "colorG": 2, "colorB": 3, "aXbXa": 4, "aYbYa": 5, "dup": 6, "dup": 7,
        "": 8, "a\u0000b": 9, "x": 10, "y": null, "!b": 12, "inner": {"x": 11}})";
    // Builds {"k0": 0, "k1": 1, ... "k299": 299}; the conditional leaves out the comma before the
    // first member.
    std::string big = "{";
    for (int i = 0; i < 300; ++i)
        big += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
    big += "}";
    // Hits and near misses for both documents: "colorA" and "aZbZa" have the shape of names that
    // exist, "a" is what a C string would make of the name with the zero byte, and "k300" is one
    // past the last member of the big object.
    const std::string keys[] = {"colorR", "colorG", "colorB", "colorA", "aXbXa", "aYbYa", "aZbZa",
                                "dup",    "",       "a",      "ab",     "!b",    "x",     "y",
                                "z",      "inner",  "k0",     "k150",   "k299",  "k300"};
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    for (const std::string* source : {&text, &big}) {
        rapidjson::Document document;
        ASSERT_TRUE(JsonValueHelper::parse(document, source->c_str(), source->size()));
        // Addresses are kept, not values, so that the indexed lookup must lead to the very same
        // member. For a missing key both ways must give the same null value.
        std::vector<const rapidjson::Value*> walked;
        std::vector<bool> present;
        for (const std::string& key : keys) {
            walked.push_back(&json->getSubValue(document, key.c_str()));
            present.push_back(json->hasMember(document, key.c_str()));
        }
        // The index is not passed to the calls below; they are the same calls as before, and it
        // counts for them just by being alive. Declared after the document, it is also destroyed
        // before it.
        const JsonValueHelper::MemberIndex index(document);
        for (size_t i = 0; i < std::size(keys); ++i) {
            SCOPED_TRACE(keys[i]);
            EXPECT_EQ(walked[i], &json->getSubValue(document, keys[i].c_str()));
            EXPECT_EQ(present[i], json->hasMember(document, keys[i].c_str()));
        }
        if (source == &text) {
            EXPECT_EQ(6, json->getIntValue(document, "dup", 0));
            // Another object while the index lives, and one indexed inside it.
            const rapidjson::Value& inner = json->getSubValue(document, "inner");
            EXPECT_EQ(11, json->getIntValue(inner, "x", 0));
            {
                // Both objects have an "x", 11 inside and 10 outside, so an answer from the wrong
                // object's index would show. After this scope the outer object must still answer
                // 10.
                const JsonValueHelper::MemberIndex innerIndex(inner);
                EXPECT_EQ(11, json->getIntValue(inner, "x", 0));
                EXPECT_EQ(10, json->getIntValue(document, "x", 0));
            }
            EXPECT_EQ(10, json->getIntValue(document, "x", 0));
        }
    }
}

TEST_F(JsonValues, ArrayElementsInsideTheArrayOnly)
{
    struct Case {
        const char* key;
        int index;
        float asFloat;
        const char* asString;
    };
    // Index 4 is one past the end of the four elements, and -1 lies before the start. An element
    // of the wrong type or a null one gives the default just as a bad index does, and a string is
    // not treated as an array of characters.
    const Case cases[] = {
        {"array", 0, 1.5f, "def"},  {"array", 1, -1.0f, "two"},  {"array", 2, -1.0f, "def"},
        {"array", 3, 4.0f, "def"},  {"array", 4, -1.0f, "def"},  {"array", -1, -1.0f, "def"},
        {"empty", 0, -1.0f, "def"}, {"object", 0, -1.0f, "def"}, {"missing", 0, -1.0f, "def"},
        {"text", 0, -1.0f, "def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "[" + std::to_string(c.index) + "]");
        EXPECT_EQ(c.asFloat, m_helper->getFloatValueFromArray(m_document, c.key, c.index, -1.0f));
        EXPECT_STREQ(c.asString, m_helper->getStringValueFromArray(m_document, c.key, c.index, "def"));
        const rapidjson::Value& element = m_helper->getSubValueAt(m_document, c.key, c.index);
        // The two calls must agree on the address for bad indexes as well, not just for elements
        // that exist.
        EXPECT_EQ(&element, &m_helper->getValueFromArray(m_document, c.key, c.index));
    }
    const rapidjson::Value& array = m_helper->getSubValue(m_document, "array");
    EXPECT_TRUE(m_helper->isValidArrayIndex(array, 3));
    EXPECT_FALSE(m_helper->isValidArrayIndex(array, 4));
    EXPECT_FALSE(m_helper->isValidArrayIndex(array, -1));
    EXPECT_FALSE(m_helper->isValidArrayIndex(m_document, 0));
    EXPECT_FALSE(m_helper->isNotNull(m_helper->getValueAt(m_document, 0)));
    EXPECT_EQ(4, m_helper->getValueAt(array, 3).GetInt());
}

TEST(JsonParse, TextThatIsNotJsonGivesNull)
{
    struct Case {
        std::string text;
        bool parses;
    };
    // The text with the zero byte needs an explicit length, as the string would otherwise end
    // there: 8 characters of JSON, the zero, 7 of garbage and the closing zero make 17. The
    // nesting limit is inclusive: kMaxNestingDepth brackets parse and one more does not.
    const Case cases[] = {
        {"{\"a\": 1}", true},
        {"[1, 2]", true},
        {"", false},
        {"{\"a\": }", false},
        {"{\"a\": 1} trailing", false},
        {"{\"a\": 1e999}", false},
        {std::string("{\"a\": 1}\0garbage", 17), true}, // read up to the first zero byte
        {std::string(JsonValueHelper::kMaxNestingDepth, '[') + std::string(JsonValueHelper::kMaxNestingDepth, ']'),
         true},
        {std::string(JsonValueHelper::kMaxNestingDepth + 1, '[') +
             std::string(JsonValueHelper::kMaxNestingDepth + 1, ']'),
         false},
        {std::string(200000, '['), false}, // no stack overflow on the way
    };
    for (const Case& c : cases) {
        // Cut to 40 characters, to keep the long rows of brackets out of the failure messages.
        SCOPED_TRACE(c.text.substr(0, 40));
        rapidjson::Document document;
        EXPECT_EQ(c.parses, JsonValueHelper::parse(document, c.text.data(), c.text.size()));
        // After a failed parse the document must be null, and reads on a null value give defaults.
        EXPECT_EQ(c.parses, !document.IsNull());
    }
}

TEST(JsonData, KeepsACopyOfTheBytes)
{
    // The zero in the middle shows that the size decides how much is copied, not a terminator. The
    // source is changed after construction, so a container that kept just the pointer would show 9
    // in front.
    unsigned char bytes[] = {1, 2, 0, 4};
    TSData* data = new TSData(bytes, sizeof bytes);
    bytes[0] = 9;
    ASSERT_EQ(4u, data->getSize());
    EXPECT_EQ(0, std::memcmp(data->getBytes(), "\1\2\0\4", 4));
    data->release();

    TSData* empty = new TSData(bytes, 0);
    EXPECT_EQ(0u, empty->getSize());
    empty->release();
    // A null pointer counts as no data, whatever size comes with it.
    TSData* none = new TSData(nullptr, 10);
    EXPECT_EQ(0u, none->getSize());
    none->release();
}
