// PNG and JPEG pictures embedded in particle descriptions, against the
// plain decode of the same bytes (fuzz_embedded_route.h): the chunks of a
// PNG (ancillary ones between or after its image data, animation frames)
// and the segments of a JPEG (metadata before its frame, between its scans)
// are passed over only where libpng and libjpeg pass over them, so that
// each file is made through a particle description as the plain decode
// makes it, or refused.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_embedded_route.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool png = size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
    const bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    if ((png || jpeg) && size <= UINT_MAX / 2)
        tessera_fuzz::checkEmbeddedRoute(data, size);
    return 0;
}
