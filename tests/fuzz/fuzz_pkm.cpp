// ETC1 files: arbitrary bytes read as a PKM header either fail or describe a
// picture within the pixel limit whose blocks all lie inside the data.
#include <stdlib.h>

#include <cstdint>

#include "textures/TSImage.h"
#include "textures/TSTextureETC.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSTextureETC* etc = new TSTextureETC();
    if (etc->unpackPKMData(data, size, kImagePixelBudget)) {
        const uint64_t blocks = uint64_t((etc->getWidth() + 3) / 4) * ((etc->getHeight() + 3) / 4);
        if (!tsImageSizeAllowed(etc->getWidth(), etc->getHeight(), kImagePixelBudget) || size < 16 + blocks * 8)
            abort();
    }
    etc->release();
    return 0;
}
