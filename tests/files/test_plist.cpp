/*
 * Checks how property lists are written to and read from disk, through real files in a temporary
 * folder. Most tests build a dictionary in memory or write XML text by hand, pass it through the
 * file utilities, and compare the resulting tree with what was expected. Small helpers turn
 * dictionaries and values into plain strings, so that key order and content can be compared
 * directly. Objects made with new, or returned by the file utilities' own create calls, are
 * released by the test, while those from the classes' static create calls are left to the
 * autorelease pool, purged after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSInteger.h"
#include "core/TSString.h"

using namespace tessera;

namespace {

class PropertyLists : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so pooled objects are let go while the
    // sandbox still exists.
    void TearDown() override { AutoreleasePoolManager::purgePoolManager(); }

    TSFileUtils* utils() { return sandbox.utils(); }
    // Joins without adding a separator, so the writable path has to end in one. The tests read the
    // same files back through the sandbox folder under data/.
    std::string writable(const std::string& name) { return utils()->getWritablePath() + name; }
    // The body goes in unescaped, which lets tests pass broken or empty markup as well as valid
    // values.
    std::string plist(const std::string& body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
    }

    FileUtilsSandbox sandbox;
};

// Takes over the reference of a new object and stores it.
void put(TSDictionary* dict, const std::string& key, TSObject* object)
{
    // The dictionary must take its own reference before the release, or the object would be
    // destroyed first. Afterwards the caller's pointer stays usable only while the dictionary
    // holds the object.
    dict->setObject(object, key);
    object->release();
}

// Keys come in the dictionary's iteration order and are not sorted, so comparing two results
// checks order as well as content.
std::vector<std::string> keysOf(TSDictionary* dict)
{
    std::vector<std::string> keys;
    TSDICT_FOREACH(dict, element)
    {
        keys.push_back(element->getStringKey());
    }
    return keys;
}

std::string text(TSObject* object)
{
    // The cast of a null pointer gives null, so a missing key and a value of another type both
    // yield the marker text instead of a crash.
    auto* string = dynamic_cast<TSString*>(object);
    return string ? string->getString() : "<not a string>";
}

} // namespace

TEST_F(PropertyLists, NestedDictionaryRoundTripsByteExact)
{
    // Texts the game's enciphered saves and other callers rely on, kept byte for byte.
    const std::vector<std::string> texts = {
        "plain",
        "",
        " ",
        "\n",
        " \t\r\n ",
        "line one\nline two\n",
        "crlf\r\nend\r",
        "  leading and trailing  ",
        "<tag> & \"quotes\" 'apostrophes' ]]>",
        "&amp; stays literal",
        "UTF-8: \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\nBBBB==\n",
        // Control characters, alone (white space to a reader) and among other text.
        "\f",
        "\v",
        " \f\v ",
        "a\fb\x01\x1f\x7f",
    };
    auto* root = new TSDictionary();
    auto* array = new TSArray();
    auto* nested = new TSDictionary();
    // Each text is stored three ways: as a value whose key contains it, as an array element, and
    // under its index. The empty text at index 1, for example, lands under "key ", at array
    // position 1 and under "1" in the nested dictionary.
    for (size_t i = 0; i < texts.size(); ++i) {
        put(root, "key " + texts[i], new TSString(texts[i]));
        array->addObject(TSString::create(texts[i]));
        put(nested, std::to_string(i), new TSString(texts[i]));
    }
    put(root, "array", array);
    put(root, "nested", nested);
    // Here the texts themselves are the keys, the empty one included. They must stay distinct,
    // since a repeated key would replace the earlier entry.
    auto* textKeys = new TSDictionary();
    for (size_t i = 0; i < texts.size(); ++i)
        put(textKeys, texts[i], new TSString(std::to_string(i)));
    put(root, "texts as keys", textKeys);
    put(root, "empty dict", new TSDictionary());
    put(root, "integer", new TSInteger(7)); // not a property-list value: skipped
    put(root, "last", new TSString("z"));

    ASSERT_TRUE(utils()->writeToFile(root, writable("round.plist")));
    TSDictionary* back = utils()->createTSDictionaryWithContentsOfFile(writable("round.plist"));
    ASSERT_NE(nullptr, back);

    std::vector<std::string> expectedKeys = keysOf(root);
    // The integer entry is the only one expected to vanish. It was stored above, so the find
    // succeeds; erasing at end() would be undefined.
    expectedKeys.erase(std::find(expectedKeys.begin(), expectedKeys.end(), "integer"));
    EXPECT_EQ(expectedKeys, keysOf(back)); // document order kept
    for (const std::string& t : texts)
        EXPECT_EQ(t, text(back->objectForKey("key " + t))) << t;

    auto* arrayBack = dynamic_cast<TSArray*>(back->objectForKey("array"));
    ASSERT_NE(nullptr, arrayBack);
    ASSERT_EQ(texts.size(), arrayBack->count());
    auto* nestedBack = dynamic_cast<TSDictionary*>(back->objectForKey("nested"));
    ASSERT_NE(nullptr, nestedBack);
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i], text(arrayBack->objectAtIndex(static_cast<unsigned>(i))));
        EXPECT_EQ(texts[i], text(nestedBack->objectForKey(std::to_string(i))));
    }
    auto* textKeysBack = dynamic_cast<TSDictionary*>(back->objectForKey("texts as keys"));
    ASSERT_NE(nullptr, textKeysBack);
    // The original is still alive here because root holds it until the end of the test.
    EXPECT_EQ(keysOf(textKeys), keysOf(textKeysBack));
    auto* emptyBack = dynamic_cast<TSDictionary*>(back->objectForKey("empty dict"));
    ASSERT_NE(nullptr, emptyBack);
    EXPECT_EQ(0u, emptyBack->count());
    EXPECT_EQ(nullptr, back->objectForKey("integer"));
    // A count of one means the caller owns the sole reference, so the single release below frees
    // the whole tree.
    EXPECT_EQ(1u, back->retainCount());
    EXPECT_EQ(1u, arrayBack->retainCount()); // the container holds the only reference

    // Written again, the file is the same.
    const std::string first = sandbox.folder.read("data/round.plist");
    ASSERT_TRUE(utils()->writeToFile(back, writable("again.plist")));
    EXPECT_EQ(first, sandbox.folder.read("data/again.plist"));

    back->release();
    root->release();
}

TEST_F(PropertyLists, ReadsEveryValueKind)
{
    sandbox.folder.write("res/kinds.plist", plist(R"(<dict>
  <key>zeta</key><string>last letter</string>
  <key>int</key><integer>-42</integer>
  <key>real</key><real>0.5</real>
  <key>yes</key><true/>
  <key>no</key><false/>
  <key>blob</key><data>AAEC</data>
  <key>when</key><date>2020-01-01T00:00:00Z</date>
  <!-- a comment between entries -->
  <key>alpha</key><string>a<!-- split -->b</string>
  <key>list</key><array><string>1</string><data>AA==</data><integer>2</integer><array/></array>
  <key>entity</key><string>&lt;&#233;&amp;&gt;</string>
</dict>)"));
    TSDictionary* dict =
        TSDictionary::createWithContentsOfFile("kinds.plist"); // resolved through the search paths
    ASSERT_NE(nullptr, dict);
    // The data and date entries disappear together with their keys. The order is that of the
    // document, as "zeta" before "alpha" shows.
    EXPECT_EQ((std::vector<std::string>{"zeta", "int", "real", "yes", "no", "alpha", "list", "entity"}),
              keysOf(dict));
    // Scalars arrive as strings: numbers keep their written text, while true and false become "1"
    // and "0".
    EXPECT_EQ("-42", text(dict->objectForKey("int")));
    EXPECT_EQ("0.5", text(dict->objectForKey("real")));
    EXPECT_EQ("1", text(dict->objectForKey("yes")));
    EXPECT_EQ("0", text(dict->objectForKey("no")));
    // The comment splits the character data in two, and both pieces must be joined.
    EXPECT_EQ("ab", text(dict->objectForKey("alpha")));
    EXPECT_EQ("<\xC3\xA9&>", text(dict->objectForKey("entity")));
    auto* list = dynamic_cast<TSArray*>(dict->objectForKey("list"));
    ASSERT_NE(nullptr, list);
    // Dropping the second of four elements moves the integer from position 2 to index 1 and the
    // empty array to index 2.
    ASSERT_EQ(3u, list->count()); // the data element is skipped
    EXPECT_EQ("2", text(list->objectAtIndex(1)));
    EXPECT_NE(nullptr, dynamic_cast<TSArray*>(list->objectAtIndex(2)));
}

TEST_F(PropertyLists, MalformedFilesGiveNullOrEmpty)
{
    // A position in this list gives the file name, and bad1.plist is used again below, so new
    // entries belong at the end. The array and the empty plist are well-formed XML but have no
    // dictionary at the top.
    const std::vector<std::string> bad = {
        "",
        "not xml at all",
        plist("<dict><key>a</key><string>unclosed</dict>"),
        "<plist version=\"1.0\"><dict><key>a</key>",
        plist("<array><string>an array, not a dict</string></array>"),
        plist(""),
        "\xEF\xBB\xBF<plist><dict><key>a</key><string>x</string></plist>",
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        const std::string name = "bad" + std::to_string(i) + ".plist";
        sandbox.folder.write("res/" + name, bad[i]);
        EXPECT_EQ(nullptr, utils()->createTSDictionaryWithContentsOfFile(name)) << bad[i];
    }
    EXPECT_EQ(nullptr, utils()->createTSDictionaryWithContentsOfFile("missing.plist"));

    // Arrays: never null, empty when unreadable.
    TSArray* none = utils()->createTSArrayWithContentsOfFile("bad1.plist");
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, none->count());
    none->release();

    // Stray keys and values inside a dictionary are skipped, the rest is kept.
    sandbox.folder.write("res/stray.plist",
                         plist("<dict><string>orphan</string><key>lonely</key><key>a</key><string>1</string>"
                               "<key>tail</key></dict>"));
    TSDictionary* stray = utils()->createTSDictionaryWithContentsOfFile("stray.plist");
    ASSERT_NE(nullptr, stray);
    // "orphan" comes before any key, "lonely" is superseded by "a" before a value arrives, and
    // "tail" reaches the end without one.
    EXPECT_EQ(std::vector<std::string>{"a"}, keysOf(stray));
    stray->release();
}

TEST_F(PropertyLists, ReadsArrays)
{
    sandbox.folder.write("res/list.plist",
                         plist("<array><string>a</string><dict><key>k</key><string>v</string></dict></array>"));
    TSArray* array = utils()->createTSArrayWithContentsOfFile("list.plist");
    ASSERT_EQ(2u, array->count());
    EXPECT_EQ("a", text(array->objectAtIndex(0)));
    auto* dict = dynamic_cast<TSDictionary*>(array->objectAtIndex(1));
    ASSERT_NE(nullptr, dict);
    EXPECT_EQ("v", text(dict->objectForKey("k")));
    array->release();
}

TEST_F(PropertyLists, IntegerKeysAreWrittenAsDecimalText)
{
    auto* dict = new TSDictionary();
    dict->setObjectForIntKey(TSString::create("first"), 12);
    dict->setObjectForIntKey(TSString::create("second"), -3);
    ASSERT_TRUE(utils()->writeToFile(dict, writable("ints.plist")));
    TSDictionary* back = utils()->createTSDictionaryWithContentsOfFile(writable("ints.plist"));
    ASSERT_NE(nullptr, back);
    // The keys come back as strings in insertion order, so "12" stays ahead of "-3".
    EXPECT_EQ((std::vector<std::string>{"12", "-3"}), keysOf(back));
    back->release();
    dict->release();
}

TEST_F(PropertyLists, NestingTheReaderCannotTakeIsNotWritten)
{
    // Builds depth levels of dictionaries, the root included.
    auto build = [](int depth) {
        // The caller owns the returned root. A depth of 3 runs the loop twice, giving the root and
        // two inner dictionaries, with the leaf in the innermost.
        auto* root = new TSDictionary();
        TSDictionary* current = root;
        for (int i = 1; i < depth; ++i) {
            auto* inner = new TSDictionary();
            current->setObject(inner, "in");
            // The parent now keeps inner alive, so the pointer remains valid as the next level to
            // fill.
            inner->release();
            current = inner;
        }
        current->setObject(TSString::create("bottom"), "leaf");
        return root;
    };
    // Counts levels by following "in" until the lookup or the cast gives null.
    auto depthOf = [](TSDictionary* dict) {
        int depth = 0;
        while (dict) {
            ++depth;
            dict = dynamic_cast<TSDictionary*>(dict->objectForKey("in"));
        }
        return depth;
    };

    // Holds the greatest depth that was written. The final checks need at least one success and a
    // refusal at 109, so the sweep must cross the limit without fixing its exact value.
    int deepest = 0;
    for (int depth = 90; depth < 110; ++depth) {
        TSDictionary* dict = build(depth);
        const std::string path = writable("deep" + std::to_string(depth) + ".plist");
        if (utils()->writeToFile(dict, path)) {
            // Whatever is written reads back whole.
            TSDictionary* back = utils()->createTSDictionaryWithContentsOfFile(path);
            ASSERT_NE(nullptr, back) << depth;
            EXPECT_EQ(depth, depthOf(back));
            back->release();
            deepest = depth;
        } else {
            // Every depth has its own file name, so a file found here could only come from the
            // refused write.
            EXPECT_FALSE(sandbox.folder.exists("data/deep" + std::to_string(depth) + ".plist"));
        }
        dict->release();
    }
    EXPECT_GE(deepest, 90);
    EXPECT_LT(deepest, 109);
}

TEST_F(PropertyLists, EntriesThatCannotReadBackEqualAreNotWritten)
{
    // A NUL byte has no form in the file: the write fails, the old file stays,
    // and the log names the entry.
    const std::string path = writable("save.plist");
    auto* saved = new TSDictionary();
    put(saved, "score", new TSString("10"));
    ASSERT_TRUE(utils()->writeToFile(saved, path));
    saved->release();
    const std::string before = sandbox.folder.read("data/save.plist");

    // The explicit length keeps all three bytes; without it the string would end at the NUL and
    // hold just "a".
    const std::string nul("a\0b", 3);
    struct Case {
        std::string key, value, logged;
    };
    // The logged path joins dictionary keys and bracketed array indexes with slashes, so [1] is
    // the second element of levels. A key containing the NUL is expected in the log cut off at
    // that byte.
    const Case cases[] = {
        {"name", nul, "\"name\""},
        {nul, "value", "\"a\""},
        {"levels", nul, "\"levels/[1]/title\""}, // nested: levels is an array
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        auto* dict = new TSDictionary();
        // A valid entry precedes the bad one, so the write must fail as a whole even though part
        // of the dictionary could be stored.
        put(dict, "first", new TSString("kept"));
        if (c.key == "levels") {
            auto* levels = new TSArray();
            levels->addObject(TSString::create("one"));
            auto* level = new TSDictionary();
            put(level, "title", new TSString(c.value));
            levels->addObject(level);
            level->release();
            put(dict, c.key, levels);
        } else {
            put(dict, c.key, new TSString(c.value));
        }
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(utils()->writeToFile(dict, path));
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
        // All cases target the same path, so each one must leave the first save byte for byte as
        // it was.
        EXPECT_EQ(before, sandbox.folder.read("data/save.plist"));
        dict->release();
    }
}
