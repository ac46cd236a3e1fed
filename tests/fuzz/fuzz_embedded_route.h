#ifndef TESSERA_TESTS_FUZZ_FUZZ_EMBEDDED_ROUTE_H
#define TESSERA_TESTS_FUZZ_FUZZ_EMBEDDED_ROUTE_H

// What the differential targets of embedded pictures check: a picture's
// file inflated through the embedded-picture filter as a particle
// description's texture data is (in stored blocks: what a description
// embeds, without the cost of compressing), then decoded, gives the picture
// that decoding the file itself gives (the same size, alpha and pixels), or
// none; a picture the plain decode does not make, or another one, aborts.
// Each file takes the route twice: as a particle system's filter takes it,
// and with the filter recording what it keeps from the first byte it passes
// over (which the second pass of the inflation then gives).

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "CompressedData.h"
#include "EmbeddedRoute.h"
#include "textures/TSImage.h"

namespace tessera_fuzz {

inline void checkEmbeddedRoute(const uint8_t* data, size_t size)
{
    // Decoded as on a GPU whose textures are at most 2048 pixels a side.
    tessera::tsImageSetMaxTextureSize(2048);
    auto* plain = new tessera::TSImage();
    const bool made = plain->initWithImageData(data, static_cast<long>(size));
    const std::string stream = tessera_test::storedZlib(data, size);
    for (const uint64_t recordAfter : {tessera::kRecordAfterPictureNeed, uint64_t(0)}) {
        if (tessera::TSImage* embedded = tessera_test::embeddedRoutePicture(stream, recordAfter)) {
            if (!made || !tessera_test::samePicture(embedded, plain))
                abort();
            embedded->release();
        }
    }
    plain->release();
}

} // namespace tessera_fuzz

#endif
