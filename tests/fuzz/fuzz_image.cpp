// Image decoding: arbitrary bytes given as PNG, JPEG, TIFF (recognised from
// the bytes) or WebP (RIFF container) either fail or give a buffer of
// width x height RGBA pixels, within the pixel budget and the largest
// texture side, whose alpha flags follow the decoder's rules.
#include <stdlib.h>

#include <cstdint>
#include <cstring>

#include "textures/TSImage.h"

using namespace tessera;

namespace {

// Decoded as on a GPU whose textures are at most 4096 pixels a side, as the
// director would have recorded it.
const int kTextureSide = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsImageSetMaxTextureSize(kTextureSide);
    const bool webp = size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
    TSImage* image = new TSImage();
    if (image->initWithImageData(data, static_cast<long>(size), webp ? kImageFormatWEBP : kImageFormatUnknown)) {
        const size_t bytes = static_cast<size_t>(image->getWidth()) * image->getHeight() * 4;
        if (bytes == 0 || bytes / 4 > kImagePixelBudget || image->getWidth() > kTextureSide ||
            image->getHeight() > kTextureSide || !image->getData() || !image->hasAlpha() ||
            image->getBitsPerComponent() != 8)
            abort();
        // Touch every byte so that a short buffer shows up under ASan.
        unsigned sum = 0;
        const unsigned char* p = image->getData();
        for (size_t i = 0; i < bytes; ++i)
            sum += p[i];
        if (image->isPremultipliedAlpha()) {
            for (size_t i = 0; i < bytes; i += 4) {
                if (p[i] > p[i + 3] || p[i + 1] > p[i + 3] || p[i + 2] > p[i + 3])
                    abort();
            }
        }
        (void)sum;
    }
    image->release();
    return 0;
}
