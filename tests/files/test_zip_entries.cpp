#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AllocationMeter.h"
#include "CompressedData.h"
#include "TempFolder.h"
#include "files/ZipUtils.h"

using namespace tessera;
using tessera_test::le32;

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;
constexpr uint64_t kGiB = uint64_t(1) << 30;

std::string le16(uint16_t value)
{
    return le32(value).substr(0, 2);
}

/** One entry as an archive stores it: its data as stored, and what its records say of it. */
struct StoredEntry {
    std::string name;
    std::string data;
    uint16_t method; // 0 stored, 8 deflated
    uint32_t crc;
    uint32_t declared; // the uncompressed size the records give
};

StoredEntry stored(const std::string& name, const std::string& bytes)
{
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return {name, bytes, 0, crc, static_cast<uint32_t>(bytes.size())};
}

/** Raw deflate (no framing), as zip entries hold their data. */
class RawDeflater {
public:
    RawDeflater()
    {
        std::memset(&m_stream, 0, sizeof m_stream);
        deflateInit2(&m_stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    }
    ~RawDeflater() { deflateEnd(&m_stream); }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    std::string run(const std::string& in, int flush)
    {
        std::string out(deflateBound(&m_stream, static_cast<uLong>(in.size())) + 16, '\0');
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        m_stream.avail_in = static_cast<uInt>(in.size());
        m_stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
        m_stream.avail_out = static_cast<uInt>(out.size());
        deflate(&m_stream, flush);
        out.resize(out.size() - m_stream.avail_out);
        return out;
    }

private:
    z_stream m_stream;
};

StoredEntry deflated(const std::string& name, const std::string& bytes)
{
    StoredEntry entry = stored(name, bytes);
    entry.data = RawDeflater().run(bytes, Z_FINISH);
    entry.method = 8;
    return entry;
}

/**
 * `mebibytes` MiB of zeros, deflated from one flushed MiB repeated: 1 GiB
 * makes an entry of about 1 MB, without a GiB ever held or deflated.
 */
StoredEntry zeros(const std::string& name, uint64_t mebibytes)
{
    // After a full flush the compressor starts afresh: each MiB deflates alike.
    const std::string mebibyte(kMiB, '\0');
    RawDeflater deflater;
    const std::string piece = deflater.run(mebibyte, Z_FULL_FLUSH);
    const std::string end = deflater.run(std::string(), Z_FINISH);
    const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(mebibyte.data()), static_cast<uInt>(kMiB));
    uLong crc = 0;
    std::string data;
    for (uint64_t i = 0; i < mebibytes; ++i) {
        data += piece;
        crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(kMiB));
    }
    return {name, data + end, 8, static_cast<uint32_t>(crc), static_cast<uint32_t>(mebibytes * kMiB)};
}

/** A zip archive of the entries, each record saying what its entry says. */
std::string zipOf(const std::vector<StoredEntry>& entries)
{
    std::string local;
    std::string central;
    for (const StoredEntry& e : entries) {
        // From the version needed to the extra field's length, local and central records agree.
        const std::string fields = le16(20) + le16(0) + le16(e.method) + le16(0) + le16(0) + le32(e.crc) +
                                   le32(static_cast<uint32_t>(e.data.size())) + le32(e.declared) +
                                   le16(static_cast<uint16_t>(e.name.size())) + le16(0);
        central += le32(0x02014B50) + le16(20) + fields + le16(0) + le16(0) + le16(0) + le32(0) +
                   le32(static_cast<uint32_t>(local.size())) + e.name;
        local += le32(0x04034B50) + fields + e.name + e.data;
    }
    const uint16_t count = static_cast<uint16_t>(entries.size());
    return local + central + le32(0x06054B50) + le16(0) + le16(0) + le16(count) + le16(count) +
           le32(static_cast<uint32_t>(central.size())) + le32(static_cast<uint32_t>(local.size())) + le16(0);
}

std::string pattern(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(((i * 7) ^ (i >> 10)) & 0xFF);
    return bytes;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class ZipEntry : public ::testing::Test {
protected:
    FileUtilsSandbox sandbox;
    TempFolder folder;
};

} // namespace

TEST_F(ZipEntry, EntriesWithinTheirLimitAreReadWhole)
{
    const std::string text = "hello, zip";
    const std::string bytes = pattern(5000);
    const struct {
        const char* what;
        StoredEntry entry;
        std::string expected;
        size_t limit;
    } cases[] = {
        {"stored", stored("a.txt", text), text, ZipUtils::kInflateLimitDefault},
        {"deflated", deflated("a.bin", bytes), bytes, ZipUtils::kInflateLimitDefault},
        {"deflated, exactly at its limit", deflated("a.bin", bytes), bytes, 5000},
        {"empty, within nothing", stored("empty", ""), "", 0},
        // Past the default, within what its caller names: the buffer grows
        // as the data arrives, the old one and the new held together.
        {"20 MiB", zeros("big", 20), std::string(20 * kMiB, '\0'), 20 * kMiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.write("a.zip", zipOf({stored("before", "x"), c.entry}));
        tessera_test::AllocationMeter meter;
        unsigned long size = 99;
        unsigned char* data =
            sandbox.utils()->getFileDataFromZip(path.c_str(), c.entry.name.c_str(), &size, c.limit);
        ASSERT_NE(nullptr, data);
        ASSERT_EQ(c.expected.size(), size);
        EXPECT_EQ(0, std::memcmp(c.expected.data(), data, size));
        EXPECT_EQ(0, data[size]); // a NUL follows the data
        delete[] data;
        if (tessera_test::AllocationMeter::available()) {
            EXPECT_LT(meter.peakBytes(), 2 * c.expected.size() + kMiB);
        }
    }
}

TEST_F(ZipEntry, DataPastItsLimitOrOtherThanItDeclaresIsRefusedWithinASmallPeak)
{
    StoredEntry shortOfItsSize = zeros("zeros.bin", 1);
    shortOfItsSize.declared = static_cast<uint32_t>(kGiB);
    StoredEntry longerThanItsSize = zeros("zeros.bin", 1);
    longerThanItsSize.declared = 100;
    const struct {
        const char* what;
        StoredEntry entry;
        size_t limit;
        std::string reason;
    } cases[] = {
        // 1 GiB in an archive of 1 MB, where its caller names no limit.
        {"a GiB of zeros", zeros("zeros.bin", 1024), ZipUtils::kInflateLimitDefault,
         "it declares 1073741824 bytes, more than its 16777216"},
        {"a byte past its caller's limit", deflated("zeros.bin", pattern(5000)), 4999,
         "it declares 5000 bytes, more than its 4999"},
        // A GiB declared, a MiB held: its caller allows the GiB, the buffer
        // grows only to what arrives.
        {"a GiB declared, a MiB held", shortOfItsSize, size_t(2) * kGiB,
         "its data ends at 1048576 bytes, short of the 1073741824 it declares"},
        {"100 bytes declared, a MiB held", longerThanItsSize, ZipUtils::kInflateLimitDefault,
         "its data does not match its checksum"},
    };
    TESSERA_REQUIRE_ALLOCATION_METER();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.write("big.zip", zipOf({c.entry}));
        testing::internal::CaptureStderr();
        tessera_test::AllocationMeter meter;
        unsigned long size = 99;
        unsigned char* data = sandbox.utils()->getFileDataFromZip(path.c_str(), "zeros.bin", &size, c.limit);
        const size_t peak = meter.peakBytes();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(nullptr, data);
        EXPECT_EQ(0u, size);
        delete[] data;
        EXPECT_LT(peak, 3 * kMiB);
        EXPECT_EQ(1u, occurrences(log, "refused")) << log;
        EXPECT_NE(std::string::npos, log.find("zip entry zeros.bin of " + path + " refused: " + c.reason)) << log;
    }
}
