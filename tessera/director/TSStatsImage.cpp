/*
 * Builds the small digit strip used by the statistics labels in memory, so no image file has to be
 * shipped. tsDrawFPSImage paints the glyph table into an RGBA buffer, and encodePNG wraps those
 * pixels as a PNG with the help of zlib. The result is made on first use and kept, and the data
 * and length functions both read that one copy. If compression fails, the copy is empty and they
 * return null and 0.
 */
#include "director/TSStatsImage.h"

#include <cstdint>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace tessera {

namespace {

// 5 x 7 glyphs, one byte per row (bit 4 = leftmost column), in cell order.
const uint8_t kGlyphs[kFPSImageCellCount][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, // .
    {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}, // /
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
};

// Each glyph pixel becomes a 2 x 3 block: glyphs are 10 x 21 pixels, one
// pixel in from the cell's left edge and vertically centred.
constexpr int kScaleX = 2;
constexpr int kScaleY = 3;
constexpr int kGlyphLeft = 1;
// Seven rows of three pixels make 21, so a height of 32 gives (32 - 21) / 2 = 5 blank rows above
// and 6 below.
constexpr int kGlyphTop = (kFPSImageHeight - 7 * kScaleY) / 2;
constexpr uint8_t kOutlineAlpha = 128;

// Accepts coordinates outside the cell, which the outline search relies on. The bounds test must
// come before the divisions: -1 / 3 is 0 in C++, so a position just above the glyph would
// otherwise read its first row.
bool glyphPixel(int cell, int x, int y)
{
    int gx = x - kGlyphLeft;
    int gy = y - kGlyphTop;
    if (gx < 0 || gy < 0 || gx >= 5 * kScaleX || gy >= 7 * kScaleY)
        return false;
    return (kGlyphs[cell][gy / kScaleY] >> (4 - gx / kScaleX)) & 1;
}

// PNG stores its integers with the highest byte first. Shifting gives that order on any host: 300
// is written as 0, 0, 1, 44.
void appendBigEndian(std::vector<unsigned char>& out, uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value >> 24));
    out.push_back(static_cast<unsigned char>(value >> 16));
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

void appendChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, size_t length)
{
    appendBigEndian(out, static_cast<uint32_t>(length));
    // An offset and not a pointer, because the inserts below may reallocate the buffer. It lies
    // after the length field, since the checksum covers the type and the data but not the length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (length)
        out.insert(out.end(), data, data + length);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, static_cast<uInt>(4 + length));
    appendBigEndian(out, static_cast<uint32_t>(crc));
}

// Returns a complete file, or an empty vector when compression fails. Each row needs a leading
// filter byte, which is why raw is one byte per row larger than the pixels.
std::vector<unsigned char> encodePNG()
{
    std::vector<unsigned char> pixels(kFPSImageWidth * kFPSImageHeight * 4);
    tsDrawFPSImage(pixels.data());

    // Every row with filter type 0.
    const size_t rowBytes = kFPSImageWidth * 4;
    std::vector<unsigned char> raw;
    raw.reserve((rowBytes + 1) * kFPSImageHeight);
    for (int y = 0; y < kFPSImageHeight; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + static_cast<long>(y * rowBytes),
                   pixels.begin() + static_cast<long>((y + 1) * rowBytes));
    }
    // Goes in as the buffer's capacity, an upper bound for this input, and comes back as the size
    // actually written. The resize below then cuts off the unused tail.
    uLongf packedLength = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedLength);
    if (compress2(packed.data(), &packedLength, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) !=
        Z_OK)
        return {};
    packed.resize(packedLength);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    appendBigEndian(header, kFPSImageWidth);
    appendBigEndian(header, kFPSImageHeight);
    header.push_back(8); // bits per component
    header.push_back(6); // RGBA
    header.push_back(0); // deflate
    header.push_back(0); // adaptive filtering
    header.push_back(0); // not interlaced
    appendChunk(png, "IHDR", header.data(), header.size());
    appendChunk(png, "IDAT", packed.data(), packed.size());
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

const std::vector<unsigned char>& fpsImage()
{
    // Initialised once, on the first call, and never changed, so pointers into it stay valid until
    // the program's statics are destroyed. An empty result is kept as well and not tried again.
    static const std::vector<unsigned char> image = encodePNG();
    return image;
}

} // namespace

// The buffer must hold width * height * 4 bytes. Pixels that are neither glyph nor outline stay
// fully transparent from the initial clearing.
void tsDrawFPSImage(unsigned char* rgba)
{
    std::memset(rgba, 0, kFPSImageWidth * kFPSImageHeight * 4);
    for (int cell = 0; cell < kFPSImageCellCount; ++cell) {
        for (int y = 0; y < kFPSImageHeight; ++y) {
            for (int x = 0; x < kFPSImageCellWidth; ++x) {
                unsigned char* pixel = rgba + (y * kFPSImageWidth + cell * kFPSImageCellWidth + x) * 4;
                if (glyphPixel(cell, x, y)) {
                    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
                    continue;
                }
                // The outline: pixels touching a glyph pixel (8 neighbours).
                bool touches = false;
                // The search asks only about this cell's glyph, so an outline never spills into a
                // neighbouring cell. Matching pixels get alpha alone and keep the cleared colour,
                // which makes a half-transparent black edge that keeps white digits legible on
                // bright scenes.
                for (int dy = -1; dy <= 1 && !touches; ++dy)
                    for (int dx = -1; dx <= 1 && !touches; ++dx)
                        touches = glyphPixel(cell, x + dx, y + dy);
                if (touches)
                    pixel[3] = kOutlineAlpha;
            }
        }
    }
}

const unsigned char* tsFPSImageData()
{
    const std::vector<unsigned char>& image = fpsImage();
    return image.empty() ? nullptr : image.data();
}

int tsFPSImageLength()
{
    return static_cast<int>(fpsImage().size());
}

} // namespace tessera
