// Inflation: memory streams with a small hint, gzip files and TSZ archives
// (plain and enciphered) from arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

    static const std::string input = fuzz::scratchFolder("inflate") + "input";
    if (!fuzz::writeFile(input, data, size))
        return 0;
    out = nullptr;
    int fileLength = ZipUtils::tsInflateGZipFile(input.c_str(), &out);
    if ((fileLength < 0) != (out == nullptr))
        abort();
    if (out)
        std::memset(out, 0, static_cast<size_t>(fileLength));
    std::free(out);

    out = nullptr;
    fileLength = ZipUtils::tsInflateTSZFile(input.c_str(), &out);
    if ((fileLength < 0) != (out == nullptr))
        abort();
    if (out)
        std::memset(out, 0, static_cast<size_t>(fileLength));
    std::free(out);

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
