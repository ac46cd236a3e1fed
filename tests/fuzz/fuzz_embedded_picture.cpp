// PNG and JPEG pictures embedded in particle descriptions, against the
// plain decode of the same bytes (fuzz_embedded_route.h): the chunks of a
// PNG (ancillary ones between or after its image data, animation frames)
// and the segments of a JPEG (metadata before its frame, between its scans)
// are passed over only where libpng and libjpeg pass over them, so that
// each file is made through a particle description as the plain decode
// makes it, or refused. A PNG is tried as it is and with the check sums of
// its chunks made right, without which libpng refuses most changes to a
// chunk it reads.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <zlib.h>

#include "fuzz_embedded_route.h"

namespace {

/** The PNG with the check sum of each of its chunks that lies whole within it made right. */
std::string withCheckSums(const uint8_t* data, size_t size)
{
    std::string png(reinterpret_cast<const char*>(data), size);
    for (size_t at = 8; at + 12 <= size;) {
        const uint64_t length = uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 |
                                uint64_t(data[at + 2]) << 8 | uint64_t(data[at + 3]);
        if (length > size - at - 12)
            break;
        const uLong sum = crc32(crc32(0, nullptr, 0), data + at + 4, static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + i] = static_cast<char>(sum >> (24 - 8 * i));
        at += length + 12;
    }
    return png;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool png = size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
    const bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    if (!(png || jpeg) || size > UINT_MAX / 2)
        return 0;
    tessera_fuzz::checkEmbeddedRoute(data, size);
    if (png) {
        const std::string summed = withCheckSums(data, size);
        if (std::memcmp(summed.data(), data, size) != 0)
            tessera_fuzz::checkEmbeddedRoute(reinterpret_cast<const uint8_t*>(summed.data()), size);
    }
    return 0;
}
