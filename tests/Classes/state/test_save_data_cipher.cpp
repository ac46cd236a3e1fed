#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "state/SaveDataCipher.h"

using namespace tessera;

// The expected texts were made outside this code, with the zero-filled bytes of
// each text piped through
//   openssl enc -aes-128-cbc -nopad -K 5a7978777174727376756f706e6d6561
//       -iv 5a7978777174727376756f706e6d6561 | base64 -w 72
// (the key "Zyxwqtrsvuopnmea" in hex as key and IV).

namespace {

class SaveDataCipherTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->pop(); }
};

std::string readData(const std::string& name)
{
    std::ifstream in(std::string(TESSERA_TEST_DATA_DIR) + "/save/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/** "0_5_10_..._1245": a step list of 250 entries, 1027 bytes, as a long replay leaves. */
std::string longStepList()
{
    std::string text;
    for (int i = 0; i < 250; ++i)
        text += (i > 0 ? "_" : "") + std::to_string(i * 5);
    return text;
}

std::string withoutLineFeeds(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

} // namespace

TEST_F(SaveDataCipherTest, KnownAnswers)
{
    struct Case {
        std::string text;
        std::string enciphered;
    };
    const std::vector<Case> cases = {
        // One block of zero filling alone.
        {"", "VYUQ8LgROdtVKwpLCGgkZg==\n"},
        // A whole block gains a second block of zeros.
        {"0123456789abcdef", "EdcPlsutLw5zkCtAyKDTxsxE6ydwaiFBuWewuM4aIV8=\n"},
        {"gameState", "6ujHygC2lWmQUe8p7urkCQ==\n"},
        {"400", "EIR3e6Xz/ggLBSgtrYCr4w==\n"},
        {"level_score_12", "CLUZQpbtbjeJKGBL4oaKZw==\n"},
        // 64 bytes of ciphertext: a line feed after 72 characters.
        {"Zyxwqtrsvuopnmea, the key itself, 48 bytes long.",
         "/346dRDkLX+bGdt3O3jlT4Y5PftzDfCaC9ViHcLvhMfN9xw9jbdGk9fzu36Gqe/c661XazzJ\nmjVwbey121awMA==\n"},
        // 432 bytes: the characters end on a line boundary, and the closing
        // line feed follows the line's own.
        {std::string(420, 'x'), readData("x420.b64") + "\n"},
        // 1040 bytes of ciphertext: past any fixed 1024-byte buffer.
        {longStepList(), readData("steps_250.b64")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text of " + std::to_string(c.text.size()) + " bytes");
        ASSERT_GT(c.enciphered.size(), 1u);
        EXPECT_EQ(encodeString(c.text, kSaveDataKey), c.enciphered);
        EXPECT_EQ(decodeString(c.enciphered, kSaveDataKey), c.text);
        EXPECT_EQ(decodeString(withoutLineFeeds(c.enciphered), kSaveDataKey), c.text);
    }
}

TEST_F(SaveDataCipherTest, EveryLengthComesBackWhole)
{
    std::mt19937 random(19);
    std::uniform_int_distribution<int> byte(1, 255); // any byte but zero
    std::string text;
    for (size_t length = 0; length <= 2100; ++length) {
        const std::string enciphered = encodeString(text, kSaveDataKey);
        // Lines of 72 characters, then the closing line feed; a line that
        // ends with the "=" filling gets no line feed of its own.
        const size_t bytes = paddedCipherLength(length);
        const size_t characters = (bytes + 2) / 3 * 4;
        ASSERT_EQ(enciphered.size(), characters + bytes / 54 + 1) << "length " << length;
        for (size_t lineFeed = 72; lineFeed < enciphered.size(); lineFeed += 73)
            ASSERT_EQ(enciphered[lineFeed], '\n') << "length " << length;
        ASSERT_EQ(enciphered.back(), '\n');
        ASSERT_EQ(decodeString(enciphered, kSaveDataKey), text) << "length " << length;
        text += static_cast<char>(byte(random));
    }
}

TEST_F(SaveDataCipherTest, DamagedTextsDecodeWhatTheirWholeBlocksHold)
{
    const std::string enciphered = encodeString("abcdefghijklmnopqrst", kSaveDataKey); // two blocks
    std::vector<unsigned char> bytes(base64DecodedCapacity(enciphered.size()));
    ASSERT_EQ(base64DecodeToBuffer(enciphered, bytes.data(), bytes.size()), 32u);
    struct Case {
        const char* name;
        std::string text;
        std::string plain;
    };
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"no base64 at all", "@@@@ ---- !!!!", ""},
        {"less than a block", base64EncodeBytes(bytes.data(), 15), ""},
        {"first block only", base64EncodeBytes(bytes.data(), 16), "abcdefghijklmnop"},
        {"a block and a part", base64EncodeBytes(bytes.data(), 20), "abcdefghijklmnop"},
        {"spaces and tabs inside", " " + enciphered.substr(0, 10) + "\t\r\n" + enciphered.substr(10),
         "abcdefghijklmnopqrst"},
        {"zero bytes end the text", encodeString(std::string("ab\0cd", 5), kSaveDataKey), "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeString(c.text, kSaveDataKey), c.plain) << c.name;
}

TEST_F(SaveDataCipherTest, BufferAndKeyLimits)
{
    // A short buffer keeps its size less one of the bytes, the rest zero.
    const std::string text = base64EncodeBytes(reinterpret_cast<const unsigned char*>("abcdefgh"), 8);
    unsigned char out[6] = {1, 1, 1, 1, 1, 1};
    ASSERT_EQ(base64DecodeToBuffer(text, out, sizeof out), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), std::string("abcde\0", 6));

    const unsigned char key[16] = {};
    unsigned char block[16] = {};
    EXPECT_EQ(aesEncryptCbc(block, 0, block, key, 16, key), 16u);
    EXPECT_EQ(aesEncryptCbc(block, 0, block, key, 24, key), 0u);
    EXPECT_EQ(aesDecryptCbc(block, 15, block, key, 16, key), 0u);
    // A key is taken by its first 16 bytes; a shorter one is filled with zero bytes.
    EXPECT_EQ(encodeString("x", std::string(kSaveDataKey) + "tail"), encodeString("x", kSaveDataKey));
    EXPECT_EQ(encodeString("x", "short"), encodeString("x", std::string("short") + std::string(11, '\0')));
}

TEST_F(SaveDataCipherTest, DictionariesKeepOrderAndEqualTexts)
{
    TSDictionary* plain = TSDictionary::create();
    plain->setObject(TSString::create("3"), "level");
    plain->setObject(TSString::create("3"), "bombTimes");
    plain->setObject(TSDictionary::create(), "nested"); // not a text: left out
    plain->setObject(TSString::create(""), "dateSaved");

    TSDictionary* enciphered = encodeDictionary(plain);
    ASSERT_EQ(enciphered->count(), 3u);
    std::vector<std::string> keys;
    std::vector<std::string> values;
    for (TSDictElement* e = enciphered->firstElement(); e; e = TSDictionary::nextElement(e)) {
        keys.push_back(decodeString(e->getStringKey(), kSaveDataKey));
        values.push_back(static_cast<TSString*>(e->getObject())->getString());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"level", "bombTimes", "dateSaved"}));
    EXPECT_EQ(values[0], values[1]); // the same text enciphers the same way
    EXPECT_EQ(values[0], encodeString("3", kSaveDataKey));
    EXPECT_EQ(plain->count(), 4u); // the source is unchanged

    TSDictionary* back = decodeDictionary(enciphered);
    ASSERT_EQ(back->count(), 3u);
    EXPECT_EQ(back->valueForKey("level")->getString(), "3");
    EXPECT_EQ(back->valueForKey("bombTimes")->getString(), "3");
    EXPECT_EQ(back->valueForKey("dateSaved")->getString(), "");

    EXPECT_EQ(encodeDictionary(nullptr)->count(), 0u);
    EXPECT_EQ(decodeDictionary(nullptr)->count(), 0u);
}
