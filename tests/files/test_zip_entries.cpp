/*
 * Reads single entries out of zip archives with getFileDataFromZip and checks what comes back,
 * what is logged and how much memory the read takes. The archives are built from ZipRecord values,
 * whose declared and claimed sizes can be set apart from the data they really hold. One test
 * covers entries that fit their limit and must arrive whole; the other covers entries that must be
 * refused with a null result, a size of 0 and one logged reason.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AllocationMeter.h"
#include "PieceArchives.h"
#include "TempFolder.h"
#include "files/ZipUtils.h"

using namespace tessera;
using namespace tessera_test;

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;
constexpr uint64_t kGiB = uint64_t(1) << 30;

ZipRecord deflated(const std::string& name, const std::string& bytes)
{
    return deflatedEntry(name, repeated(bytes, 1));
}

/** `mebibytes` MiB of zeros: 1 GiB makes an entry of about 1 MB, without a GiB ever held or deflated. */
ZipRecord zeros(const std::string& name, uint64_t mebibytes)
{
    return deflatedEntry(name, repeated(std::string(kMiB, '\0'), static_cast<size_t>(mebibytes)));
}

// Bytes that can be made again at will for comparison. The shifted term makes neighbouring 1 KiB
// blocks differ: byte 0 is 0, while byte 1024 is (7168 ^ 1) & 0xFF = 1. Without it the sequence
// would repeat every 256 bytes.
std::string pattern(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(((i * 7) ^ (i >> 10)) & 0xFF);
    return bytes;
}

// The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa".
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
        ZipRecord entry;
        std::string expected;
        size_t limit;
    } cases[] = {
        {"stored", storedEntry("a.txt", text), text, ZipUtils::kInflateLimitDefault},
        {"deflated", deflated("a.bin", bytes), bytes, ZipUtils::kInflateLimitDefault},
        {"deflated, exactly at its limit", deflated("a.bin", bytes), bytes, 5000},
        {"empty, within nothing", storedEntry("empty", ""), "", 0},
        // Sized once, at what it declares: never an old buffer and a new
        // one held together.
        {"20 MiB", zeros("big", 20), std::string(20 * kMiB, '\0'), 20 * kMiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Another entry comes first, so the reader has to find the entry by its name and not just
        // take the first.
        const std::string path = folder.write("a.zip", zipOf({storedEntry("before", "x"), c.entry}));
        tessera_test::AllocationMeter meter;
        // A value no case expects, so a call that leaves the size unset is noticed.
        unsigned long size = 99;
        unsigned char* data =
            sandbox.utils()->getFileDataFromZip(path.c_str(), c.entry.name.c_str(), &size, c.limit);
        ASSERT_NE(nullptr, data);
        ASSERT_EQ(c.expected.size(), size);
        EXPECT_EQ(0, std::memcmp(c.expected.data(), data, size));
        EXPECT_EQ(0, data[size]); // a NUL follows the data
        delete[] data;
        if (tessera_test::AllocationMeter::available()) {
            // For the 20 MiB entry this leaves less than 21 MiB, too little for a 10 MiB buffer
            // and its 20 MiB replacement together.
            EXPECT_LT(meter.peakBytes(), c.expected.size() + kMiB);
        }
    }
}

TEST_F(ZipEntry, DataPastItsLimitOrOtherThanItDeclaresIsRefusedWithinASmallPeak)
{
    // These records are altered after they are made, so the size they state and the data they
    // carry disagree.
    ZipRecord shortOfItsSize = zeros("zeros.bin", 1);
    shortOfItsSize.declared = static_cast<uint32_t>(kGiB);
    ZipRecord storedShort = storedEntry("zeros.bin", std::string(kMiB, '\0'));
    storedShort.declared = static_cast<uint32_t>(kGiB);
    // Copied after the change above, so it declares 1 GiB as well as claiming 0xFFFFFFFF stored
    // bytes.
    ZipRecord claimingMore = shortOfItsSize;
    claimingMore.claimed = 0xFFFFFFFFu;
    ZipRecord endingShort = deflated("zeros.bin", pattern(5000));
    endingShort.declared = 6000;
    ZipRecord longerThanItsSize = zeros("zeros.bin", 1);
    longerThanItsSize.declared = 100;
    // The deflated size depends on the compressor, so the expected message takes it from the
    // record.
    const std::string held = std::to_string(shortOfItsSize.data.size());
    const struct {
        const char* what;
        ZipRecord entry;
        size_t limit;
        std::string reason;
    } cases[] = {
        // 1 GiB in an archive of 1 MB, where its caller names no limit.
        {"a GiB of zeros", zeros("zeros.bin", 1024), ZipUtils::kInflateLimitDefault,
         "it declares 1073741824 bytes, more than its " + std::to_string(ZipUtils::kInflateLimitDefault)},
        {"a byte past its caller's limit", deflated("zeros.bin", pattern(5000)), 4999,
         "it declares 5000 bytes, more than its 4999"},
        // A GiB declared, a MiB held: its caller allows the GiB, but what
        // the entry stores cannot give it, so nothing is allocated for it.
        {"a GiB declared, a MiB held", shortOfItsSize, size_t(2) * kGiB,
         "it declares 1073741824 bytes, more than its " + held + " stored bytes can give"},
        {"a GiB declared, a MiB stored as it is", storedShort, size_t(2) * kGiB,
         "it declares 1073741824 bytes, more than its 1048576 stored bytes can give"},
        // Its records claim 4 GiB stored: the data lies within the archive.
        {"more stored bytes claimed than the archive holds", claimingMore, size_t(2) * kGiB,
         "it declares 1073741824 bytes, more than its " + std::to_string(zipOf({claimingMore}).size()) +
             " stored bytes can give"},
        {"6000 bytes declared, 5000 held", endingShort, ZipUtils::kInflateLimitDefault,
         "its data ends at 5000 bytes, short of the 6000 it declares"},
        {"100 bytes declared, a MiB held", longerThanItsSize, ZipUtils::kInflateLimitDefault,
         "its data does not match its checksum"},
    };
    // The peak is what this test is about, so it requires the meter, where the test above only
    // leaves out one check.
    TESSERA_REQUIRE_ALLOCATION_METER();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.write("big.zip", zipOf({c.entry}));
        testing::internal::CaptureStderr();
        tessera_test::AllocationMeter meter;
        unsigned long size = 99;
        unsigned char* data = sandbox.utils()->getFileDataFromZip(path.c_str(), "zeros.bin", &size, c.limit);
        // Taken before the log is fetched, so the string holding the log is not part of the peak.
        const size_t peak = meter.peakBytes();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(nullptr, data);
        EXPECT_EQ(0u, size);
        // Does nothing for the expected null, and frees the buffer if an entry was wrongly
        // accepted.
        delete[] data;
        EXPECT_LT(peak, 3 * kMiB);
        // One refusal gives one message, so a reason reported twice fails as well.
        EXPECT_EQ(1u, occurrences(log, "refused")) << log;
        EXPECT_NE(std::string::npos, log.find("zip entry zeros.bin of " + path + " refused: " + c.reason)) << log;
    }
}
