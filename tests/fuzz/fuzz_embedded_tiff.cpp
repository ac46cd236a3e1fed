// TIFF pictures embedded in particle descriptions, against the plain decode
// of the same bytes (fuzz_embedded_route.h): a TIFF file (either byte order,
// classic or BigTIFF) is made through a particle description as the plain
// decode makes it, or refused.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "fuzz_embedded_route.h"

namespace {

bool isTiff(const uint8_t* d, size_t n)
{
    return n >= 4 && ((d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0) ||
                      (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (isTiff(data, size) && size <= UINT_MAX / 2)
        tessera_fuzz::checkEmbeddedRoute(data, size);
    return 0;
}
