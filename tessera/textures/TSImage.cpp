/*
 * Loads pictures into an RGBA buffer that the image owns, from files, encoded bytes or raw pixels.
 * The public inits take the current pixel limit and lead to a WebP decoder, a raw copy or the
 * decoder that recognises the format from the bytes. Each route checks the size before it
 * allocates pixels and hands over its buffer through adoptPixels only on success, so a failed init
 * leaves the earlier picture in place. The largest texture side is shared by all threads through
 * an atomic, while the decode count is kept per thread.
 */
#include "textures/TSImage.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include <webp/decode.h>

#include "files/TSFileUtils.h"

namespace tessera {

namespace {

// Written on the main thread when the GPU is read, read by the loader thread.
std::atomic<int> s_maxTextureSize{0};

// One counter per thread needs no locking. It counts attempts: it rises before the decoding
// starts, so failed decodes are included.
thread_local unsigned long t_decodes = 0;

} // namespace

unsigned long TSImage::decodesOnThisThread()
{
    return t_decodes;
}

void tsImageSetMaxTextureSize(int size)
{
    // Negative sizes become 0, which means not known. Relaxed order is enough because no other
    // data is published through this value.
    s_maxTextureSize.store(size > 0 ? size : 0, std::memory_order_relaxed);
}

int tsImageMaxTextureSize()
{
    return s_maxTextureSize.load(std::memory_order_relaxed);
}

size_t tsImagePixelLimit(int maxTextureSize)
{
    if (maxTextureSize <= 0) {
        return kImagePixelBudget;
    }
    // Widened before multiplying, so that a large side does not overflow int. A side of 4096 gives
    // 16777216 pixels, below the budget of 67108864; a side of 16384 gives more, so the budget
    // applies.
    const size_t textureLimit = static_cast<size_t>(maxTextureSize) * static_cast<size_t>(maxTextureSize);
    return textureLimit < kImagePixelBudget ? textureLimit : kImagePixelBudget;
}

size_t tsImagePixelLimit()
{
    return tsImagePixelLimit(tsImageMaxTextureSize());
}

size_t tsImageDataLimit(size_t pixelLimit)
{
    // Within 64 bits for any limit an image can reach (65535 x 65535 pixels).
    return tsLoadPictureBytes(pixelLimit);
}

bool tsImageSizeAllowed(unsigned long width, unsigned long height, size_t pixelLimit)
{
    const unsigned long side = static_cast<unsigned long>(kImageMaxDimension);
    if (width == 0 || height == 0 || width > side || height > side) {
        return false;
    }
    // A picture no texture can hold is not worth decoding.
    const int textureSide = tsImageMaxTextureSize();
    if (textureSide > 0 &&
        (width > static_cast<unsigned long>(textureSide) || height > static_cast<unsigned long>(textureSide))) {
        return false;
    }
    // Both sides fit in 16 bits: the product cannot overflow.
    return static_cast<size_t>(width) * static_cast<size_t>(height) <= pixelLimit;
}

TSImage::TSImage()
    : m_width(0), m_height(0), m_bitsPerComponent(0), m_data(nullptr), m_hasAlpha(false), m_preMulti(false)
{
}

TSImage::~TSImage()
{
    delete[] m_data;
}

void TSImage::adoptPixels(unsigned char* pixels, int width, int height, int bitsPerComponent, bool hasAlpha,
                          bool premultiplied)
{
    // A second successful init replaces the first picture instead of leaking it.
    delete[] m_data;
    // Takes ownership, so the buffer must come from new[] to match the destructor. The casts to
    // unsigned short lose nothing, as callers have passed both sides through tsImageSizeAllowed,
    // which stops at 65535.
    m_data = pixels;
    m_width = static_cast<unsigned short>(width);
    m_height = static_cast<unsigned short>(height);
    m_bitsPerComponent = bitsPerComponent;
    m_hasAlpha = hasAlpha;
    m_preMulti = premultiplied;
}

bool TSImage::initWithImageFile(const char* path, ImageFormat format)
{
    if (!path) {
        return false;
    }
    // The temporary string behind c_str lives until decodeFile returns.
    return decodeFile(TSFileUtils::sharedFileUtils()->fullPathForFilename(path).c_str(), format,
                      tsImagePixelLimit());
}

bool TSImage::initWithImageFileThreadSafe(const char* fullPath, ImageFormat format)
{
    if (!fullPath) {
        return false;
    }
    return decodeFile(fullPath, format, tsImagePixelLimit());
}

bool TSImage::decodeFile(const char* fullPath, ImageFormat format, size_t pixelLimit)
{
    unsigned long size = 0;
    unsigned char* buffer = TSFileUtils::sharedFileUtils()->getFileData(fullPath, "rb", &size);
    // A file gives no size for raw pixels, so the zeros passed here make the raw format fail. The
    // file buffer can go right after decoding because the image keeps pixels in a buffer of its
    // own.
    const bool ok =
        buffer && size != 0 && decodeData(buffer, static_cast<long>(size), format, 0, 0, 8, pixelLimit, fullPath);
    delete[] buffer;
    return ok;
}

bool TSImage::initWithImageData(const void* data, long length, ImageFormat format, int width, int height,
                                int bitsPerComponent)
{
    if (!data || length <= 0) {
        return false;
    }
    return decodeData(data, length, format, width, height, bitsPerComponent, tsImagePixelLimit());
}

bool TSImage::decodeData(const void* data, long length, ImageFormat format, int width, int height,
                         int bitsPerComponent, size_t pixelLimit, const char* name)
{
    if (!data || length <= 0) {
        return false;
    }
    // Raw pixels are copied rather than decoded and are not counted.
    if (format != kImageFormatRawData) {
        ++t_decodes;
    }
    switch (format) {
    case kImageFormatWEBP:
        return decodeWebpData(data, length, pixelLimit);
    case kImageFormatRawData:
        return copyRawData(data, length, width, height, bitsPerComponent, pixelLimit);
    default:
        // For every other format the announced kind is ignored and the first bytes decide. WebP is
        // not among the kinds recognised there, so a caller has to announce it.
        return initWithPlatformData(static_cast<const unsigned char*>(data), static_cast<size_t>(length),
                                    pixelLimit, name);
    }
}

bool TSImage::initWithRawData(const void* data, long length, int width, int height, int bitsPerComponent)
{
    return copyRawData(data, length, width, height, bitsPerComponent, tsImagePixelLimit());
}

bool TSImage::copyRawData(const void* data, long length, int width, int height, int bitsPerComponent,
                          size_t pixelLimit)
{
    if (!data || width <= 0 || height <= 0 ||
        !tsImageSizeAllowed(static_cast<unsigned long>(width), static_cast<unsigned long>(height), pixelLimit)) {
        return false;
    }
    // Four bytes a pixel, whatever bitsPerComponent says. A 2 x 3 picture needs 24 bytes: a length
    // of 23 is refused, and with 30 the last 6 are ignored.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // Never read past the caller's buffer.
    if (length < 0 || static_cast<size_t>(length) < bytes) {
        return false;
    }
    unsigned char* pixels = new (std::nothrow) unsigned char[bytes];
    if (!pixels) {
        return false;
    }
    std::memcpy(pixels, data, bytes);
    // Raw data does not tell whether its colours are premultiplied, so the image's present flag is
    // kept; it is false in a new image.
    const bool premultiplied = m_preMulti;
    adoptPixels(pixels, width, height, bitsPerComponent, true, premultiplied);
    return true;
}

bool TSImage::initWithWebpData(const void* data, long length)
{
    // Counted here because this path goes round decodeData; decodeWebpData itself does not count,
    // so no decode is counted twice.
    ++t_decodes;
    return decodeWebpData(data, length, tsImagePixelLimit());
}

bool TSImage::decodeWebpData(const void* data, long length, size_t pixelLimit)
{
    if (!data || length <= 0) {
        return false;
    }
    WebPDecoderConfig config;
    // Fails when the libwebp headers and the linked library have incompatible versions.
    if (!WebPInitDecoderConfig(&config)) {
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const size_t size = static_cast<size_t>(length);
    // Reads only the header, so the size can be checked before any pixels are allocated.
    if (WebPGetFeatures(bytes, size, &config.input) != VP8_STATUS_OK) {
        return false;
    }
    const int width = config.input.width;
    const int height = config.input.height;
    if (width <= 0 || height <= 0 ||
        !tsImageSizeAllowed(static_cast<unsigned long>(width), static_cast<unsigned long>(height), pixelLimit)) {
        return false;
    }
    // Rows are packed without padding. A 100 x 50 picture has a stride of 400 and needs 20000
    // bytes.
    const size_t stride = static_cast<size_t>(width) * 4;
    const size_t bytesNeeded = stride * static_cast<size_t>(height);
    unsigned char* pixels = new (std::nothrow) unsigned char[bytesNeeded];
    if (!pixels) {
        return false;
    }
    config.output.colorspace = MODE_RGBA;
    // Makes libwebp write straight into our buffer and leave its ownership with us.
    // WebPFreeDecBuffer therefore does not free the pixels, and the failure path below has to
    // delete them itself.
    config.output.is_external_memory = 1;
    config.output.width = width;
    config.output.height = height;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    // libwebp checks this size against the stride and height and fails rather than write past the
    // end.
    config.output.u.RGBA.size = bytesNeeded;
    if (WebPDecode(bytes, size, &config) != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        delete[] pixels;
        return false;
    }
    WebPFreeDecBuffer(&config.output);
    // Straight alpha; an image without alpha decodes with alpha 255.
    adoptPixels(pixels, width, height, 8, true, false);
    return true;
}

} // namespace tessera
