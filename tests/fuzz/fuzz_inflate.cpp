// Inflation: memory streams with a small hint, gzip files and TSZ archives
// (plain and enciphered) from arbitrary bytes.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/zip_support/ZipUtils.h"

using namespace tessera;

namespace {

std::string scratchFile()
{
    static std::string path;
    if (path.empty()) {
        char pattern[] = "/tmp/tessera-fuzz-inflate-XXXXXX";
        if (!mkdtemp(pattern))
            abort();
        path = std::string(pattern) + "/input";
        static const std::string folder = pattern;
        std::atexit([] { std::filesystem::remove_all(folder); });
    }
    return path;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

} // namespace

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
    const unsigned int length = ZipUtils::tsInflateMemoryWithHint(size > 0 ? data + 1 : data,
                                                                  static_cast<unsigned>(size > 0 ? size - 1 : 0),
                                                                  &out, hint);
    if (!out && length != 0)
        abort();
    if (out)
        std::memset(out, 0, length); // the whole reported length must be ours
    delete[] out;

    if (!writeFile(scratchFile(), data, size))
        return 0;
    out = nullptr;
    int fileLength = ZipUtils::tsInflateGZipFile(scratchFile().c_str(), &out);
    if ((fileLength < 0) != (out == nullptr))
        abort();
    if (out)
        std::memset(out, 0, static_cast<size_t>(fileLength));
    std::free(out);

    out = nullptr;
    fileLength = ZipUtils::tsInflateTSZFile(scratchFile().c_str(), &out);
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
