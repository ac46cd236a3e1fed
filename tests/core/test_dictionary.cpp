/*
 * Checks the dictionary's lookups, its iteration order and the lifetime of its values, for string
 * and integer keys. Iteration follows insertion, so most order checks join the keys of a walk into
 * one string and compare that. Values come mostly from create functions and are left to the pool,
 * which TearDown pops. One test uses a value that looks into the dictionary from its own
 * destructor, to see in which order a replacement happens.
 */
#include <gtest/gtest.h>

#include "TrackedObject.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSInteger.h"
#include "core/TSString.h"

using namespace tessera;

namespace {

class Dictionary : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->pop(); }
};

// Reads string keys, so it is meant for dictionaries filled with those.
std::string keys(const TSDictionary* dict)
{
    std::string out;
    TSDICT_FOREACH(dict, element)
    {
        out += element->getStrKey();
        out += ";";
    }
    return out;
}

} // namespace

TEST_F(Dictionary, EmptyDictionaryFindsNothing)
{
    TSDictionary* dict = TSDictionary::create();
    EXPECT_EQ(0u, dict->count());
    EXPECT_EQ(nullptr, dict->objectForKey("a"));
    EXPECT_EQ(nullptr, dict->objectForIntKey(1));
    // valueForKey gives an empty string for an absent key, so its result can be used without a
    // null check, unlike that of objectForKey.
    EXPECT_STREQ("", dict->valueForKey("a")->getCString());
    dict->removeObjectForKey("a");
    // The kind of key is settled by the first insertion; failed lookups and removals leave it
    // open.
    EXPECT_EQ(kDictKeyUnknown, dict->getKeyType());
}

TEST_F(Dictionary, ReplacingMovesTheKeyLastAndSameObjectChangesNothing)
{
    TSDictionary* dict = TSDictionary::create();
    TSString* a = TSString::create("1");
    dict->setObject(a, "a");
    dict->setObject(TSString::create("2"), "b");
    dict->setObject(TSString::create("3"), "c");
    // The value is already stored under this key, so the entry keeps its place at the front.
    dict->setObject(a, "a");
    EXPECT_EQ("a;b;c;", keys(dict));
    // A different value takes the old entry out and appends a new one, so a moves behind c.
    dict->setObject(TSString::create("4"), "a");
    EXPECT_EQ("b;c;a;", keys(dict));
    EXPECT_STREQ("4", dict->valueForKey("a")->getCString());
    EXPECT_EQ(3u, dict->count());
}

// Records, when it dies, whether the dictionary already holds the new value.
struct ReplacedValue : TSObject {
    // Keeps a plain pointer, so the dictionary must outlive this value.
    explicit ReplacedValue(TSDictionary* d) : dict(d) {}
    ~ReplacedValue() override
    {
        // Runs in the middle of setObject, so the dictionary must already be fit for lookups. If
        // the old value died before the new entry was in, this would find nothing.
        diedAfterReplacement = dict->objectForKey("k") != nullptr;
        died = true;
    }
    TSDictionary* dict;
    // Static, because the object is gone by the time the test reads the result.
    static bool died;
    static bool diedAfterReplacement;
};
bool ReplacedValue::died = false;
bool ReplacedValue::diedAfterReplacement = false;

TEST_F(Dictionary, ReplacedLastReferenceDiesAfterTheNewValueIsIn)
{
    TSDictionary* dict = TSDictionary::create();
    auto* old = new ReplacedValue(dict);
    dict->setObject(old, "k");
    // Leaves the dictionary with the last reference, so the next setObject destroys the old value.
    old->release();
    dict->setObject(TSString::create("new"), "k");
    EXPECT_TRUE(ReplacedValue::died);
    EXPECT_TRUE(ReplacedValue::diedAfterReplacement);
}

TEST_F(Dictionary, KeysMatchExactlyWhateverTheirLength)
{
    TSDictionary* dict = TSDictionary::create();
    // The lengths lie at and beyond 256: this key has exactly 256 characters, the two long ones
    // 301.
    const std::string k256(256, 'k');
    const std::string longA = std::string(300, 'x') + "A";
    const std::string longB = std::string(300, 'y') + "A"; // same last 256 characters as longA
    dict->setObject(TSString::create("256"), k256);
    dict->setObject(TSString::create("a"), longA);
    dict->setObject(TSString::create("b"), longB);
    dict->setObject(TSString::create("lower"), "key");
    EXPECT_STREQ("256", dict->valueForKey(k256)->getCString());
    EXPECT_STREQ("a", dict->valueForKey(longA)->getCString());
    EXPECT_STREQ("b", dict->valueForKey(longB)->getCString());
    EXPECT_EQ(nullptr, dict->objectForKey("Key"));
    // This key has 257 characters and ends in the same 256 as longA. A comparison of the tail
    // alone would wrongly find it.
    EXPECT_EQ(nullptr, dict->objectForKey(std::string(256, 'x') + "A"));
    // Removal must match the whole key too, or longB could go instead.
    dict->removeObjectForKey(longA);
    EXPECT_EQ(3u, dict->count());
    EXPECT_STREQ("b", dict->valueForKey(longB)->getCString());
}

TEST_F(Dictionary, CStringKeysFindWhatStringKeysFind)
{
    TSDictionary* dict = TSDictionary::create();
    const std::string longKey = std::string(40, 'k') + "tail";
    dict->setObject(TSString::create("long"), longKey);
    dict->setObject(TSString::create("short"), "key");
    // The two calls pick different overloads, one for a std::string and one for a C string, and
    // both must reach the same entry.
    EXPECT_EQ(dict->objectForKey(longKey), dict->objectForKey(longKey.c_str()));
    EXPECT_NE(nullptr, dict->objectForKey(longKey.c_str()));
    EXPECT_EQ(dict->objectForKey(std::string("key")), dict->objectForKey("key"));
    // One character short of the stored key: a prefix is not a match.
    EXPECT_EQ(nullptr, dict->objectForKey((std::string(40, 'k') + "tai").c_str()));
    // The cast selects the C string overload, where null counts as an absent key.
    EXPECT_EQ(nullptr, dict->objectForKey(static_cast<const char*>(nullptr)));

    TSDictionary* numbers = TSDictionary::create();
    numbers->setObjectForIntKey(TSString::create("one"), 1);
    // The text "1" is not turned into the integer key 1.
    EXPECT_EQ(nullptr, numbers->objectForKey("1"));
}

TEST_F(Dictionary, IntegerKeysAndKindSurvivesRemoveAll)
{
    TSDictionary* ints = TSDictionary::create();
    ints->setObjectForIntKey(TSInteger::create(7), 7);
    // Negative keys are valid.
    ints->setObjectForIntKey(TSInteger::create(-1), -1);
    EXPECT_EQ(7, static_cast<TSInteger*>(ints->objectForIntKey(7))->getValue());
    ints->removeObjectForIntKey(7);
    EXPECT_EQ(nullptr, ints->objectForIntKey(7));
    EXPECT_EQ(kDictKeyInt, ints->getKeyType());

    TSDictionary* strings = TSDictionary::create();
    strings->setObject(TSString::create("v"), "k");
    strings->removeAllObjects();
    EXPECT_EQ(0u, strings->count());
    // Emptying the dictionary does not reset the kind of key, so string keys go on working
    // afterwards.
    EXPECT_EQ(kDictKeyString, strings->getKeyType());
    strings->setObject(TSString::create("v"), "k2");
    EXPECT_EQ(1u, strings->count());
}

TEST_F(Dictionary, ValueForKeyOfANonStringIsEmpty)
{
    TSDictionary* dict = TSDictionary::create();
    dict->setObject(TSInteger::create(3), "n");
    // The integer is not converted to "3"; a value that is not a string reads as empty.
    EXPECT_STREQ("", dict->valueForKey("n")->getCString());
}

TEST_F(Dictionary, DeepCopyKeepsKeysOrderAndCopiesValues)
{
    TSDictionary* dict = TSDictionary::create();
    // Inserted out of alphabetical order, so a copy that sorted its keys would fail.
    dict->setObject(TSString::create("1"), "z");
    dict->setObject(TSString::create("2"), "a");
    TSDictionary* copy = TSDictionary::createWithDictionary(dict);
    EXPECT_EQ("z;a;", keys(copy));
    // The copy holds its own objects: different pointers, equal contents.
    EXPECT_NE(dict->objectForKey("z"), copy->objectForKey("z"));
    EXPECT_TRUE(copy->objectForKey("z")->isEqual(dict->objectForKey("z")));
}

TEST_F(Dictionary, WalkMayRemoveTheCurrentElementAndRemoveByKeyList)
{
    TSDictionary* dict = TSDictionary::create();
    for (const char* k : {"a", "b", "c", "d"})
        dict->setObject(TSString::create(k), k);
    TSDICT_FOREACH(dict, element)
    {
        // Removing the current element is allowed because the walk does not need it to find the
        // next one. The element must not be used after its removal.
        if (std::string(element->getStrKey()) == "b")
            dict->removeObjectForKey("b");
    }
    EXPECT_EQ("a;c;d;", keys(dict));
    dict->removeObjectsForKeys(TSArray::createWithObjects(TSString::create("a"), TSString::create("d"), nullptr));
    // A null list removes nothing.
    dict->removeObjectsForKeys(nullptr);
    EXPECT_EQ("c;", keys(dict));
}

TEST_F(Dictionary, MissingFileGivesNull)
{
    // Failure is reported by null and not by an empty dictionary, so callers have to check before
    // use.
    EXPECT_EQ(nullptr, TSDictionary::createWithContentsOfFile("/nonexistent/file.plist"));
}
