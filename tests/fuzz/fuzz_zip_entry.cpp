// Zip entries: arbitrary bytes written as an archive, each entry that its
// central records name (the first eight) read within a small limit and
// within the default one. A read either fails (no buffer, a size of 0) or
// gives at most its limit, a NUL after the data; an entry read within the
// small limit reads the same within the default.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/TSFileUtils.h"
#include "files/ZipUtils.h"
#include "fuzz_scratch.h"

using namespace tessera;

namespace {

/** The names the central records of the bytes give ("PK\1\2", the name's length at 28, the name at 46). */
std::vector<std::string> entryNames(const uint8_t* data, size_t size)
{
    std::vector<std::string> names;
    for (size_t at = 0; at + 46 <= size && names.size() < 8; ++at) {
        if (std::memcmp(data + at, "PK\x01\x02", 4) != 0)
            continue;
        const size_t length = data[at + 28] | (size_t(data[at + 29]) << 8);
        if (length <= size - at - 46)
            names.emplace_back(reinterpret_cast<const char*>(data + at + 46), length);
    }
    return names;
}

/** The entry read within `limit`, checked; empty when it fails. */
std::string readEntry(const std::string& archive, const std::string& name, size_t limit, bool* read)
{
    unsigned long size = 99;
    unsigned char* bytes =
        TSFileUtils::sharedFileUtils()->getFileDataFromZip(archive.c_str(), name.c_str(), &size, limit);
    *read = bytes != nullptr;
    if (!bytes) {
        if (size != 0)
            abort();
        return std::string();
    }
    if (size > limit || bytes[size] != 0)
        abort();
    std::string copy(reinterpret_cast<const char*>(bytes), size);
    delete[] bytes;
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string archive = fuzz::scratchFolder("zip_entry") + "input.zip";
    if (!fuzz::writeFile(archive, data, size))
        return 0;
    for (const std::string& name : entryNames(data, size)) {
        bool small = false;
        bool whole = false;
        const std::string withinSmall = readEntry(archive, name, 4096, &small);
        const std::string withinDefault = readEntry(archive, name, ZipUtils::kInflateLimitDefault, &whole);
        if (small && (!whole || withinSmall != withinDefault))
            abort();
    }
    return 0;
}
