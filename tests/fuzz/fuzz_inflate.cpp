// Inflation: memory streams with a small hint, within a limit and charged to
// a budget, gzip files and TSZ archives (plain and enciphered, with and
// without a limit, and a TSZ archive read first, then inflated charged to a
// budget) from arbitrary bytes; what is inflated within a limit never passes
// it, a file read without one never passes the default, and an archive
// inflates to exactly its stated length.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/TSCostBudget.h"
#include "files/ZipUtils.h"
#include "fuzz_scratch.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool keySet = false;
    if (!keySet) {
        ZipUtils::tsSetPvrDecodeKey(0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u);
        keySet = true;
    }

    // The first byte picks the hint (0 included, which must fail cleanly), the
    // rest is the stream.
    const unsigned int hint = size > 0 ? data[0] * 16u : 0u;
    unsigned char* out = nullptr;
    const unsigned int length = ZipUtils::tsInflateMemoryWithHint(
        size > 0 ? data + 1 : data, static_cast<unsigned>(size > 0 ? size - 1 : 0), &out, hint);
    if (!out && length != 0)
        abort();
    if (out)
        std::memset(out, 0, length); // the whole reported length must be ours
    delete[] out;
    // The same byte as a limit, in units of 64 bytes.
    const unsigned int limit = size > 0 ? data[0] * 64u : 0u;
    out = nullptr;
    const unsigned int limited = ZipUtils::tsInflateMemoryWithLimit(
        size > 0 ? data + 1 : data, static_cast<unsigned>(size > 0 ? size - 1 : 0), &out, limit);
    if ((!out && limited != 0) || limited > limit)
        abort();
    if (out)
        std::memset(out, 0, limited);
    delete[] out;

    // Charged to a budget: within the limit, the budget holding what it
    // hands over and nothing once it fails.
    TSCostBudget budget("inflation", "fuzz", uint64_t(limit) + (256 << 10));
    out = nullptr;
    const unsigned int charged = ZipUtils::tsInflateMemoryCharged(
        size > 0 ? data + 1 : data, static_cast<unsigned>(size > 0 ? size - 1 : 0), &out, limit, budget);
    if ((!out && (charged != 0 || budget.bytesHeld() != 0)) || charged > limit ||
        (out && (budget.bytesHeld() < charged || budget.bytesHeld() > uint64_t(limit) + 1)))
        abort();
    if (out)
        std::memset(out, 0, charged);
    delete[] out;

    static const std::string input = fuzz::scratchFolder("inflate") + "input";
    if (!fuzz::writeFile(input, data, size))
        return 0;
    out = nullptr;
    int fileLength = ZipUtils::tsInflateGZipFile(input.c_str(), &out);
    if ((fileLength < 0) != (out == nullptr) ||
        (fileLength >= 0 && size_t(fileLength) > ZipUtils::kInflateLimitDefault))
        abort();
    if (out)
        std::memset(out, 0, static_cast<size_t>(fileLength));
    std::free(out);

    out = nullptr;
    fileLength = ZipUtils::tsInflateTSZFile(input.c_str(), &out);
    if ((fileLength < 0) != (out == nullptr) ||
        (fileLength >= 0 && size_t(fileLength) > ZipUtils::kInflateLimitDefault))
        abort();
    if (out)
        std::memset(out, 0, static_cast<size_t>(fileLength));
    std::free(out);

    TSZArchive archive;
    if (ZipUtils::tsReadTSZArchive(input.c_str(), archive)) {
        TSCostBudget archiveBudget("archive", "fuzz", uint64_t(limit) + ZipUtils::kInflateRoom);
        out = nullptr;
        const unsigned int inflated = ZipUtils::tsInflateTSZArchive(archive, &out, limit, archiveBudget);
        if ((!out && inflated != 0) || (out && (inflated != archive.statedLength || inflated > limit)))
            abort();
        if (out)
            std::memset(out, 0, inflated);
        delete[] out;
    }

    // Both files again within the limit.
    for (int tsz = 0; tsz < 2; ++tsz) {
        out = nullptr;
        fileLength = tsz ? ZipUtils::tsInflateTSZFile(input.c_str(), &out, limit)
                         : ZipUtils::tsInflateGZipFile(input.c_str(), &out, limit);
        if ((fileLength < 0) != (out == nullptr) || (fileLength >= 0 && static_cast<unsigned>(fileLength) > limit))
            abort();
        if (out)
            std::memset(out, 0, static_cast<size_t>(fileLength));
        std::free(out);
    }

    // Deciphering twice restores the words.
    std::vector<uint32_t> words(size / 4);
    if (!words.empty()) {
        std::memcpy(words.data(), data, words.size() * 4);
        ZipUtils::tsDecodeEncodedPvr(words.data(), static_cast<int>(words.size()));
        ZipUtils::tsDecodeEncodedPvr(words.data(), static_cast<int>(words.size()));
        if (std::memcmp(words.data(), data, words.size() * 4) != 0)
            abort();
    }
    return 0;
}
