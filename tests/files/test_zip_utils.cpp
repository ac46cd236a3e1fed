/*
 * Checks the ZipUtils functions that inflate zlib and gzip data in memory, gzip files and TSZ
 * archives, and the cipher laid over some of those archives. Helpers turn each call into a string,
 * with "<failed>" for a rejection, so that tables of good and damaged input can be compared in a
 * loop. Much of the input comes from data files whose unpacked bytes pattern() makes again. Other
 * tests measure peak memory or budget charges, and the last ones pin down the key stream and its
 * use from two threads. The decode key is shared by the whole process, so the archive fixture sets
 * it before each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AllocationMeter.h"
#include "CompressedData.h"
#include "TempFolder.h"
#include "core/TSCostBudget.h"
#include "files/ZipUtils.h"

using namespace tessera;

namespace {

// The bytes packed in the test data files.
std::string pattern(size_t n)
{
    std::string bytes(n, '\0');
    // The shifted term changes every 1024 bytes and keeps the sequence from repeating before 256
    // KiB, so a chunk written to the wrong place shows up in the comparison.
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(((i * 7) ^ (i >> 10)) & 0xFF);
    return bytes;
}

// The directory macro has to be a string literal, since it is joined to "/files/" at compile time.
std::string dataFile(const std::string& name)
{
    return TESSERA_TEST_DATA_DIR "/files/" + name;
}

// A file that cannot be opened gives an empty string and no error, which is why a test that
// depends on the data asserts that it is not empty.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/** What `inflate(&out)` gives as text, or "<failed>" (then with no buffer and a length of 0). */
template <typename Inflate>
std::string inflatedBy(Inflate inflate)
{
    unsigned char* out = reinterpret_cast<unsigned char*>(&out); // must be replaced
    const unsigned int length = inflate(&out);
    if (!out) {
        EXPECT_EQ(0u, length);
        return "<failed>";
    }
    std::string result(reinterpret_cast<char*>(out), length);
    // Buffers from the in-memory functions are released with delete[], while those from the gzip
    // and TSZ file functions go to std::free. The two must not be swapped.
    delete[] out;
    return result;
}

// Inflates with a first guess of the output size; the guess may be too small, and the result still
// has to be whole.
std::string inflate(const std::string& in, unsigned int hint)
{
    return inflatedBy([&](unsigned char** out) {
        return ZipUtils::tsInflateMemoryWithHint(reinterpret_cast<const unsigned char*>(in.data()),
                                                 static_cast<unsigned>(in.size()), out, hint);
    });
}

// Inflates with a hard upper bound on the output, where passing the bound is a failure and not a
// shorter result.
std::string inflateWithin(const std::string& in, unsigned int limit)
{
    return inflatedBy([&](unsigned char** out) {
        return ZipUtils::tsInflateMemoryWithLimit(reinterpret_cast<const unsigned char*>(in.data()),
                                                  static_cast<unsigned>(in.size()), out, limit);
    });
}

/** `bytes` deflated, then an empty final block of its own: the stream goes on after its last byte. */
std::string deflateWithEmptyEnd(const std::string& bytes)
{
    z_stream stream;
    // The zeroed allocator fields make zlib use its default allocation functions.
    std::memset(&stream, 0, sizeof stream);
    deflateInit(&stream, Z_BEST_COMPRESSION);
    // The bound is for a stream finished in one call; the extra 64 bytes leave room for what the
    // flush and the empty last block add.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    // The flush writes out all the input without marking the end. The finishing call then has no
    // input left and adds only an empty final block and the checksum, so an inflater has produced
    // its last byte before it can see the end of the stream.
    deflate(&stream, Z_FULL_FLUSH);
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Builds the 16-byte header: four signature bytes, then compression, version, four reserved bytes
// and the length, with the high byte first in each number. A length of 300000 is 0x000493E0 and is
// stored as 00 04 93 E0. The signature must have at least four characters, because exactly four
// are read from it.
std::string tszHeader(const char* signature, uint16_t compression, uint16_t version, uint32_t length)
{
    std::string header(signature, 4);
    const unsigned char fields[12] = {static_cast<unsigned char>(compression >> 8),
                                      static_cast<unsigned char>(compression), //
                                      static_cast<unsigned char>(version >> 8),
                                      static_cast<unsigned char>(version),
                                      0xAA,
                                      0xBB,
                                      0xCC,
                                      0xDD, // reserved, not read
                                      static_cast<unsigned char>(length >> 24),
                                      static_cast<unsigned char>(length >> 16),
                                      static_cast<unsigned char>(length >> 8),
                                      static_cast<unsigned char>(length)};
    return header + std::string(reinterpret_cast<const char*>(fields), sizeof fields);
}

// Enciphers everything from byte 12 on, as the archive tool does.
std::string encipher(std::string archive)
{
    // Rounds down to whole words, so up to three bytes at the end stay plain. The archive must
    // have at least 12 bytes, or the subtraction wraps around. Byte 12 is where the length field
    // starts, so the stated length is enciphered along with the data.
    std::vector<uint32_t> words((archive.size() - 12) / 4);
    std::memcpy(words.data(), archive.data() + 12, words.size() * 4);
    // The same call enciphers and deciphers, since applying it twice gives back the input. It uses
    // whatever key is set at this moment.
    ZipUtils::tsDecodeEncodedPvr(words.data(), static_cast<int>(words.size()));
    std::memcpy(&archive[12], words.data(), words.size() * 4);
    return archive;
}

// Fixture for TSZ archives. Setting the key before each test matters because it is static state,
// and a test here ends with a different key in place.
class Archives : public ::testing::Test {
protected:
    void SetUp() override { ZipUtils::tsSetPvrDecodeKey(1, 2, 3, 4); }

    // Reads the bytes as a TSZ archive (within no limit: the reader's default); "<failed>" when rejected.
    std::string readTSZ(const std::string& bytes, std::optional<size_t> limit = ZipUtils::kInflateLimitNone)
    {
        const std::string path = folder.write("archive.tsz", bytes);
        // Any pointer that is not null will do: on failure the call has to replace it with null.
        unsigned char* out = reinterpret_cast<unsigned char*>(this);
        // An empty optional calls the function without a limit argument, which puts its default to
        // the test; kInflateLimitNone is passed on as a value of its own.
        const int length = limit ? ZipUtils::tsInflateTSZFile(path.c_str(), &out, *limit)
                                 : ZipUtils::tsInflateTSZFile(path.c_str(), &out);
        if (length < 0) {
            EXPECT_EQ(nullptr, out);
            return "<failed>";
        }
        std::string result(reinterpret_cast<char*>(out), static_cast<size_t>(length));
        // The archive reader's buffer is released with free, not delete[].
        std::free(out);
        return result;
    }

    TempFolder folder;
    // Read again for each test, as every test gets a fixture of its own.
    const std::string zlib300k = slurp(dataFile("pattern300k.zlib"));
    const std::string expected300k = pattern(300000);
};

} // namespace

TEST(InflateMemory, GrowsFromAnyHintAndTakesBothFramings)
{
    const std::string zlib = slurp(dataFile("pattern300k.zlib"));
    const std::string gzip = slurp(dataFile("pattern300k.gz"));
    ASSERT_FALSE(zlib.empty());
    const std::string expected = pattern(300000);
    // The output has 300000 bytes, so the hints cover a single byte, sizes that must grow, an
    // exact fit and more room than needed.
    for (unsigned int hint : {1u, 4096u, 300000u, 262144u, 1u << 20}) {
        // Comparing inside EXPECT_TRUE keeps 300000 bytes of binary data out of a failure message.
        EXPECT_TRUE(inflate(zlib, hint) == expected) << hint;
        EXPECT_TRUE(inflate(gzip, hint) == expected) << hint;
    }
    unsigned char* out = nullptr;
    const unsigned int length = ZipUtils::tsInflateMemory(reinterpret_cast<const unsigned char*>(gzip.data()),
                                                          static_cast<unsigned>(gzip.size()), &out);
    ASSERT_EQ(300000u, length);
    EXPECT_EQ(0, std::memcmp(out, expected.data(), length));
    delete[] out;
}

TEST(InflateMemory, FailsInsteadOfLoopingOrGuessing)
{
    const std::string zlib = slurp(dataFile("pattern300k.zlib"));
    std::string damaged = zlib;
    // XOR with a mask other than zero is certain to change the byte, whatever its value was.
    damaged[damaged.size() / 2] ^= 0x5A;
    // A zlib stream ends with a four-byte checksum. Cutting three bytes therefore leaves the
    // compressed data whole and only the ending incomplete, and flipping a bit in the last byte
    // spoils nothing but the checksum. Both must fail even though every output byte could be
    // produced. A hint of 0 fails on a good stream too.
    const struct {
        const char* what;
        std::string input;
        unsigned int hint;
    } cases[] = {
        {"hint 0", zlib, 0},
        {"truncated", zlib.substr(0, zlib.size() / 2), 256},
        {"truncated, big hint", zlib.substr(0, zlib.size() - 3), 1u << 20},
        {"no data", std::string(), 256},
        {"not a stream", "definitely not zlib", 256},
        {"damaged", damaged, 256},
        {"wrong checksum", zlib.substr(0, zlib.size() - 1) + char(zlib.back() ^ 1), 256},
    };
    for (const auto& c : cases)
        EXPECT_EQ("<failed>", inflate(c.input, c.hint)) << c.what;
}

TEST(InflateMemory, ALimitIsTheMostEverInflated)
{
    const std::string zlib = slurp(dataFile("pattern300k.zlib"));
    const std::string gzip = slurp(dataFile("pattern300k.gz"));
    const std::string expected = pattern(300000);
    // The limit is inclusive: 300000 accepts the 300000 bytes and 299999 does not. In the rows
    // with an empty block the output is already full while the stream still goes on, so a full
    // buffer alone must not be taken for too much data.
    const struct {
        const char* what;
        std::string input;
        unsigned int limit;
        bool ok;
    } cases[] = {
        {"exactly the output", zlib, 300000, true},
        {"gzip, exactly the output", gzip, 300000, true},
        {"well above it", zlib, 1u << 24, true},
        {"a byte short", zlib, 299999, false},
        {"gzip, a byte short", gzip, 299999, false},
        {"far short", zlib, 4, false},
        {"no room", zlib, 0, false},
        {"an empty block after the last byte", deflateWithEmptyEnd(expected), 300000, true},
        {"an empty block, a byte short", deflateWithEmptyEnd(expected), 299999, false},
    };
    for (const auto& c : cases) {
        const std::string result = inflateWithin(c.input, c.limit);
        if (c.ok)
            EXPECT_TRUE(result == expected) << c.what;
        else
            EXPECT_EQ("<failed>", result) << c.what;
    }

    // A stream of 16 MiB from 16 KiB, where 4 bytes are wanted: refused
    // with no more allocated than the first grain of output would take.
    TESSERA_REQUIRE_ALLOCATION_METER();
    // Made before the meter, so the 16 MiB of zeros used to build the stream do not count.
    const std::string bomb = tessera_test::deflateBytes(std::string(size_t(16) << 20, '\0'));
    tessera_test::AllocationMeter meter;
    EXPECT_EQ("<failed>", inflateWithin(bomb, 4));
    EXPECT_EQ("<failed>", inflateWithin(bomb, 1u << 20));
    // One peak covers both calls. The second may use up to its 1 MiB limit, and 2 MiB is still far
    // below the 16 MiB the stream would give.
    EXPECT_LT(meter.peakBytes(), size_t(2) << 20);
}

TEST(InflateMemory, APrefixIsTheStreamsFirstBytesWhateverFollows)
{
    const std::string zlib = slurp(dataFile("pattern300k.zlib"));
    const std::string expected = pattern(300000);
    // Asks for at most length bytes from the start of the stream and, unlike the limit above, does
    // not fail when more would follow.
    auto prefix = [](const std::string& in, unsigned int length) {
        return inflatedBy([&](unsigned char** out) {
            return ZipUtils::tsInflateMemoryPrefix(reinterpret_cast<const unsigned char*>(in.data()),
                                                   static_cast<unsigned>(in.size()), out, length);
        });
    };
    EXPECT_EQ(expected.substr(0, 64), prefix(zlib, 64));
    EXPECT_EQ(expected.substr(0, 64), prefix(zlib.substr(0, 200), 64)); // the rest is not read
    // Asking for more than the stream holds gives all 300000 bytes, provided the stream ends
    // properly.
    EXPECT_TRUE(prefix(zlib, 400000) == expected);
    // Here the input runs out before either the wanted length or the end of the stream is reached,
    // so there is no partial result.
    EXPECT_EQ("<failed>", prefix(zlib.substr(0, 20), 400000));
    EXPECT_EQ("<failed>", prefix("not a stream", 64));
}

TEST(InflateMemory, TheOutputIsSizedOnceAndChargedWhereItIsSpent)
{
    TESSERA_REQUIRE_ALLOCATION_METER();
    // 8 MiB from a stream of 8 KiB: the output is one buffer of its size,
    // never an old and a new one held together while it grows.
    const std::string zeros(size_t(8) << 20, '\0');
    const std::string zlib = tessera_test::deflateBytes(zeros);
    const std::string gzip = tessera_test::gzipBytes(zeros);
    TempFolder folder;
    // Two gzip streams in a row make one valid file, whose output is that of both joined.
    const std::string twoMembers = folder.write("two.gz", gzip + tessera_test::gzipBytes("tail"));
    for (const std::string* stream : {&zlib, &gzip}) {
        tessera_test::AllocationMeter meter;
        unsigned char* out = nullptr;
        EXPECT_EQ(zeros.size(), ZipUtils::tsInflateMemory(reinterpret_cast<const unsigned char*>(stream->data()),
                                                          static_cast<unsigned>(stream->size()), &out));
        delete[] out;
        // A bound of 256 KiB above the output leaves no room for a second large buffer, so growing
        // by copying would fail here.
        EXPECT_LT(meter.peakBytes(), zeros.size() + (256 << 10)) << (stream == &zlib ? "zlib" : "gzip");
    }
    {
        // A file of two members, whose stated length is the last one's.
        tessera_test::AllocationMeter meter;
        unsigned char* out = nullptr;
        // The last four bytes of the file state a length of 4, while the whole output is 8388608 +
        // 4 = 8388612 bytes. A reader that took the stated length as final would lose nearly
        // everything.
        EXPECT_EQ(static_cast<int>(zeros.size() + 4), ZipUtils::tsInflateGZipFile(twoMembers.c_str(), &out));
        EXPECT_EQ(0, std::memcmp(out + zeros.size(), "tail", 4));
        std::free(out);
        EXPECT_LT(meter.peakBytes(), zeros.size() + gzip.size() + (256 << 10));
    }

    // Charged to a budget: zlib's memory, a window of work, the output.
    TSCostBudget budget("picture", "p.png", size_t(16) << 20);
    unsigned char* out = nullptr;
    // The limit equals the output exactly, so the call has to succeed with no spare byte.
    EXPECT_EQ(zeros.size(), ZipUtils::tsInflateMemoryCharged(reinterpret_cast<const unsigned char*>(zlib.data()),
                                                             static_cast<unsigned>(zlib.size()), &out,
                                                             static_cast<unsigned>(zeros.size()), budget));
    delete[] out;
    // The lower bound shows that working memory is charged on top of the output, and the upper
    // bound that the output is charged only once.
    EXPECT_GT(budget.peakBytes(), zeros.size() + 32 * 1024);
    EXPECT_LT(budget.peakBytes(), zeros.size() + (128 << 10));
    EXPECT_FALSE(budget.refused());

    // Past the limit, the budget is refused as the stream passes it, with
    // nothing held but zlib's memory and the window.
    TSCostBudget bomb("picture", "bomb.png", size_t(16) << 20);
    testing::internal::CaptureStderr();
    tessera_test::AllocationMeter meter;
    EXPECT_EQ(0u, ZipUtils::tsInflateMemoryCharged(reinterpret_cast<const unsigned char*>(gzip.data()),
                                                   static_cast<unsigned>(gzip.size()), &out, 1u << 20, bomb));
    // The pointer still held the address freed above, so null shows that the failing call wrote to
    // it.
    EXPECT_EQ(nullptr, out);
    EXPECT_LT(meter.peakBytes(), size_t(128) << 10);
    EXPECT_LT(bomb.peakBytes(), size_t(128) << 10);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
              log.find("picture bomb.png refused: its compressed data inflates past 1048576 bytes"))
        << log;
}

TEST(GZipFile, ReadsWholeFilesAndRejectsTruncatedOnes)
{
    // Rows that name no limit get kInflateLimitNone from the member's initializer. The later rows
    // try both files at their exact size and one byte below it.
    const struct {
        const char* file;
        int expected; // -1: failure
        size_t limit = ZipUtils::kInflateLimitNone;
    } cases[] = {
        {"pattern300k.gz", 300000},
        {"pattern512k.gz", 524288}, // exactly the first chunk: a second read returns 0
        {"pattern300k-truncated.gz", -1},
        {"missing.gz", -1},
        // Within a limit: up to it, and not a byte past it.
        {"pattern300k.gz", 300000, 300000},
        {"pattern512k.gz", 524288, 524288},
        {"pattern300k.gz", -1, 299999},
        {"pattern512k.gz", -1, 524287},
        {"pattern300k.gz", -1, 0},
    };
    for (const auto& c : cases) {
        unsigned char* out = reinterpret_cast<unsigned char*>(&out);
        const int length = ZipUtils::tsInflateGZipFile(dataFile(c.file).c_str(), &out, c.limit);
        EXPECT_EQ(c.expected, length) << c.file << " within " << c.limit;
        if (c.expected < 0) {
            EXPECT_EQ(nullptr, out);
            // After a failure there is no buffer to compare or free.
            continue;
        }
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(0, std::memcmp(out, pattern(static_cast<size_t>(length)).data(), static_cast<size_t>(length)));
        std::free(out);
    }

    // A FIFO is no file: refused at once, never waited on for a writer.
    TempFolder folder;
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a plain open would hang the test.
    ASSERT_EQ(0, mkfifo((folder / "pipe.gz").c_str(), 0600));
    unsigned char* out = reinterpret_cast<unsigned char*>(&out);
    EXPECT_EQ(-1, ZipUtils::tsInflateGZipFile((folder / "pipe.gz").c_str(), &out));
    EXPECT_EQ(nullptr, out);
}

TEST_F(Archives, PlainArchivesByHeader)
{
    // The stated length has to match the inflated data to the byte: 299999 and 300001 both fail
    // for 300000 bytes. A bare header is refused even though it states a length of 0, because no
    // stream follows it, and 15 bytes are one short of a header.
    const struct {
        const char* what;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"version 0", tszHeader("TSZ!", 0, 0, 300000) + zlib300k, true},
        {"version 2", tszHeader("TSZ!", 0, 2, 300000) + zlib300k, true},
        {"version 3", tszHeader("TSZ!", 0, 3, 300000) + zlib300k, false},
        {"compression 1", tszHeader("TSZ!", 1, 0, 300000) + zlib300k, false},
        {"fourth byte", tszHeader("TSZx", 0, 0, 300000) + zlib300k, false},
        {"signature", tszHeader("PVR!", 0, 0, 300000) + zlib300k, false},
        {"length too small", tszHeader("TSZ!", 0, 0, 299999) + zlib300k, false},
        {"length too large", tszHeader("TSZ!", 0, 0, 300001) + zlib300k, false},
        {"length absurd", tszHeader("TSZ!", 0, 0, 0xFFFFFFFFu) + zlib300k, false},
        {"truncated data", tszHeader("TSZ!", 0, 0, 300000) + zlib300k.substr(0, 1000), false},
        {"header only", tszHeader("TSZ!", 0, 0, 0), false},
        {"short header", tszHeader("TSZ!", 0, 0, 0).substr(0, 15), false},
        {"empty file", std::string(), false},
    };
    for (const auto& c : cases) {
        const std::string result = readTSZ(c.bytes);
        if (c.ok)
            EXPECT_TRUE(result == expected300k) << c.what;
        else
            EXPECT_EQ("<failed>", result) << c.what;
    }
    // readTSZ always writes its file first, so the missing file needs a direct call.
    unsigned char* out = reinterpret_cast<unsigned char*>(this);
    EXPECT_EQ(-1, ZipUtils::tsInflateTSZFile((folder / "missing.tsz").c_str(), &out));
    EXPECT_EQ(nullptr, out);
}

TEST_F(Archives, ALengthPastTheLimitIsRefusedBeforeInflating)
{
    const std::string archive = tszHeader("TSZ!", 0, 0, 300000) + zlib300k;
    EXPECT_TRUE(readTSZ(archive, 300000) == expected300k);
    // A byte past its caller's limit (past the default where its caller
    // names none: ReadWithoutALimit).
    TESSERA_REQUIRE_ALLOCATION_METER();
    testing::internal::CaptureStderr();
    // Started before the file is written and read, which is why the bound below includes the size
    // of the archive.
    tessera_test::AllocationMeter meter;
    EXPECT_EQ("<failed>", readTSZ(archive, 299999));
    // The file is read; nothing is allocated for what it would inflate to.
    EXPECT_LT(meter.peakBytes(), archive.size() + 64 * 1024);
    const std::string log = testing::internal::GetCapturedStderr();
    // Only the file's name is matched, as the folder in front of it is temporary.
    EXPECT_NE(std::string::npos,
              log.find("archive.tsz refused: its archive states 300000 bytes, more than its limit of 299999"))
        << log;
}

TEST_F(Archives, EncipheredArchivesNeedTheirKey)
{
    // Odd trailing bytes after the last whole word stay as they are.
    const std::string plain = tszHeader("TSZp", 0, 0, 300000) + zlib300k;
    const std::string enciphered = encipher(plain);
    // Makes sure the cipher changed something; otherwise the next check would prove no more than a
    // plain read.
    EXPECT_NE(plain, enciphered);
    EXPECT_TRUE(readTSZ(enciphered) == expected300k);
    // Enciphered with the right key, so it is the version of 1 that makes this one fail.
    EXPECT_EQ("<failed>", readTSZ(encipher(tszHeader("TSZp", 0, 1, 300000) + zlib300k)));

    // One key word differs by one. The length field lies in the enciphered part, so the wrong key
    // garbles it as well as the data.
    ZipUtils::tsSetPvrDecodeKey(1, 2, 3, 5);
    EXPECT_EQ("<failed>", readTSZ(enciphered));
    // With the key put back the same bytes are read again, so the failure came from the key and
    // left nothing behind.
    ZipUtils::tsSetPvrDecodeKey(1, 2, 3, 4);
    EXPECT_TRUE(readTSZ(enciphered) == expected300k);
}

TEST_F(Archives, KeyStreamIsXXTEAOfAZeroBlock)
{
    // Known answers: the zero block enciphered under the key (1, 2, 3, 4).
    std::vector<uint32_t> words(1024 + 64, 0);
    // The cipher combines the data with a key stream by XOR, so a block of zeros turns into the
    // stream itself.
    ZipUtils::tsDecodeEncodedPvr(words.data(), static_cast<int>(words.size()));
    EXPECT_EQ(0x84924cc8u, words[0]);
    EXPECT_EQ(0x08ab52c5u, words[1]);
    EXPECT_EQ(0x1522aa1au, words[2]);
    EXPECT_EQ(0x6c5066dcu, words[511]);
    // The first 512 words each take their own stream word. From there on only every 64th word is
    // changed, taking the next stream word each time: word 576 gets stream word 513, and word 513
    // stays zero.
    EXPECT_EQ(0x2a296624u, words[512]); // stream word 512
    EXPECT_EQ(0x3e25a8a6u, words[576]); // stream word 513
    EXPECT_EQ(0u, words[513]);

    // Which words change for a given count; applying twice restores them.
    const struct {
        int count;
        std::set<int> changedBeyond511;
        int firstCount;
    } cases[] = {{600, {512, 576}, 512}, {1000, {512, 576, 640, 704, 768, 832, 896, 960}, 512}, {300, {}, 300}};
    for (const auto& c : cases) {
        std::vector<uint32_t> original(static_cast<size_t>(c.count));
        for (size_t i = 0; i < original.size(); ++i)
            original[i] = static_cast<uint32_t>(i * 2654435761u);
        std::vector<uint32_t> w = original;
        ZipUtils::tsDecodeEncodedPvr(w.data(), c.count);
        std::set<int> changedBeyond;
        int changedFirst = 0;
        for (int i = 0; i < c.count; ++i) {
            // A stream word of zero would count as unchanged here. The key is fixed, so the counts
            // are the same in every run.
            if (w[static_cast<size_t>(i)] == original[static_cast<size_t>(i)])
                continue;
            if (i < 512)
                ++changedFirst;
            else
                changedBeyond.insert(i);
        }
        EXPECT_EQ(c.firstCount, changedFirst) << c.count;
        EXPECT_EQ(c.changedBeyond511, changedBeyond) << c.count;
        // A second pass with the same key and count undoes the first.
        ZipUtils::tsDecodeEncodedPvr(w.data(), c.count);
        EXPECT_EQ(original, w) << c.count;
    }

    // A new key makes a new stream.
    ZipUtils::tsSetPvrDecodeKey(5, 6, 7, 8);
    uint32_t word = 0;
    // One word is enough: it would equal the first known answer if the old stream were still in
    // use.
    ZipUtils::tsDecodeEncodedPvr(&word, 1);
    EXPECT_NE(0x84924cc8u, word);
}

TEST_F(Archives, KeyChangesNeverMixTwoStreamsInOneDecode)
{
    // Each decode of a zero block gives the stream of one key or the other,
    // whole, while another thread keeps switching keys and decoding.
    std::vector<uint32_t> streamA(512, 0), streamB(512, 0);
    // Both reference streams are taken before the thread starts, while nothing else can change the
    // key.
    ZipUtils::tsDecodeEncodedPvr(streamA.data(), 512);
    ZipUtils::tsSetPvrDecodeKey(9, 9, 9, 9);
    ZipUtils::tsDecodeEncodedPvr(streamB.data(), 512);
    // Back to the first key, so both threads start from a known state.
    ZipUtils::tsSetPvrDecodeKey(1, 2, 3, 4);

    std::atomic<bool> stop{false};
    std::thread switcher([&stop] {
        std::vector<uint32_t> scratch(16);
        // The flag is atomic because the main thread sets it while this loop reads it.
        for (int i = 0; !stop; ++i) {
            if (i % 2)
                ZipUtils::tsSetPvrDecodeKey(9, 9, 9, 9);
            else
                ZipUtils::tsSetPvrDecodeKey(1, 2, 3, 4);
            ZipUtils::tsDecodeEncodedPvr(scratch.data(), 16); // remakes the stream
        }
    });
    int mixed = 0;
    // Ends at the first mixed result, as one is enough to fail.
    for (int i = 0; i < 300 && mixed == 0; ++i) {
        std::vector<uint32_t> words(512, 0);
        ZipUtils::tsDecodeEncodedPvr(words.data(), 512);
        // Compared over all 512 words, so a decode that begins with one stream and goes on with
        // the other matches neither.
        if (words != streamA && words != streamB)
            ++mixed;
    }
    // Must come before the join, or the thread would loop on and the join never return. The result
    // is checked only afterwards, since leaving the test with the thread still joinable would end
    // the process.
    stop = true;
    switcher.join();
    EXPECT_EQ(0, mixed);
}
