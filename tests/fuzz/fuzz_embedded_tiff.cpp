// TIFF pictures embedded in particle descriptions, against the plain decode
// of the same bytes: a TIFF file (either byte order, classic or BigTIFF)
// inflated through the embedded-picture filter as a particle description's
// texture data is, then decoded, gives the picture that decoding the file
// itself gives (the same size, alpha and pixels), or none; a picture the
// plain decode does not make, or another one, aborts.
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/TSCostBudget.h"
#include "files/ZipUtils.h"
#include "textures/TSImage.h"
#include "textures/internal/tsEmbeddedPicture.h"

using namespace tessera;

namespace {

// Decoded as on a GPU whose textures are at most 2048 pixels a side.
const int kTextureSide = 2048;
// Room in the embedded picture's budget beside its bytes, as the particle system gives it.
const size_t kInflationRoom = 256 * 1024;

bool isTiff(const uint8_t* d, size_t n)
{
    return n >= 4 && ((d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0) ||
                      (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43)));
}

// The bytes as a zlib stream of stored blocks: what a particle description
// embeds, without the cost of compressing them.
std::string storedZlib(const uint8_t* data, size_t size)
{
    std::string stream("\x78\x01", 2);
    size_t at = 0;
    do {
        const size_t block = size - at < 65535 ? size - at : 65535;
        const bool last = at + block == size;
        stream += static_cast<char>(last ? 1 : 0);
        stream += static_cast<char>(block & 0xFF);
        stream += static_cast<char>(block >> 8);
        stream += static_cast<char>(~block & 0xFF);
        stream += static_cast<char>((~block >> 8) & 0xFF);
        stream.append(reinterpret_cast<const char*>(data) + at, block);
        at += block;
    } while (at < size);
    uint32_t a = 1;
    uint32_t b = 0;
    for (size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += static_cast<char>(adler >> shift);
    return stream;
}

// The picture the particle system makes of the bytes embedded; null when refused.
TSImage* embeddedPicture(const uint8_t* data, size_t size)
{
    const std::string stream = storedZlib(data, size);
    const size_t pixelLimit = tsImagePixelLimit();
    TSCostBudget budget("embedded picture", "fuzz", tsImageDataLimit(pixelLimit) + kInflationRoom);
    const std::unique_ptr<TSInflateFilter> filter = tsEmbeddedPictureFilter(pixelLimit);
    unsigned char* inflated = nullptr;
    const unsigned int length = ZipUtils::tsInflateMemoryCharged(
        reinterpret_cast<const unsigned char*>(stream.data()), static_cast<unsigned int>(stream.size()), &inflated,
        static_cast<unsigned int>(std::min<size_t>(tsImageDataLimit(pixelLimit), UINT_MAX)), budget, filter.get());
    TSImage* image = nullptr;
    if (inflated && length > 0) {
        image = new TSImage();
        if (!image->initWithImageData(inflated, static_cast<long>(length))) {
            image->release();
            image = nullptr;
        }
    }
    delete[] inflated;
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!isTiff(data, size) || size > UINT_MAX / 2)
        return 0;
    tsImageSetMaxTextureSize(kTextureSide);
    TSImage* plain = new TSImage();
    const bool made = plain->initWithImageData(data, static_cast<long>(size));
    if (TSImage* embedded = embeddedPicture(data, size)) {
        // Made through the particle description: the plain file's picture.
        if (!made || embedded->getWidth() != plain->getWidth() || embedded->getHeight() != plain->getHeight() ||
            embedded->hasAlpha() != plain->hasAlpha() ||
            embedded->isPremultipliedAlpha() != plain->isPremultipliedAlpha() ||
            std::memcmp(embedded->getData(), plain->getData(),
                        static_cast<size_t>(plain->getWidth()) * plain->getHeight() * 4) != 0)
            abort();
        embedded->release();
    }
    plain->release();
    return 0;
}
