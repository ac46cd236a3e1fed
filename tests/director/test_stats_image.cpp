/*
 * Checks the image of the statistics glyphs in two forms: as PNG bytes, whose header and chunks
 * are read by hand, and as raw RGBA pixels drawn into a buffer. The pixel test sorts each pixel by
 * its alpha into glyph, outline or empty and counts the glyph pixels of each cell.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "director/TSStatsImage.h"

using namespace tessera;

namespace {

// PNG stores numbers with the high byte first. Each byte is widened before the shift, since a byte
// of 0x80 or more shifted by 24 would overflow an int.
uint32_t bigEndian(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

} // namespace

TEST(StatsImage, IsAWellFormedRGBAPngOfTheRealLength)
{
    const unsigned char* png = tsFPSImageData();
    int length = tsFPSImageLength();
    ASSERT_NE(png, nullptr);
    // Signature, IHDR chunk, and the 12 bytes around the data of one more chunk and of IEND: 57
    // bytes before any image data.
    ASSERT_GT(length, 8 + 25 + 12 + 12);
    EXPECT_EQ(std::memcmp(png, "\x89PNG\r\n\x1A\n", 8), 0);
    EXPECT_EQ(std::memcmp(png + 12, "IHDR", 4), 0);
    EXPECT_EQ(bigEndian(png + 16), 256u);
    EXPECT_EQ(bigEndian(png + 20), 32u);
    EXPECT_EQ(png[24], 8); // bits per component
    EXPECT_EQ(png[25], 6); // RGBA

    // Walking the chunks ends exactly at IEND, at the reported length.
    int offset = 8;
    std::string last;
    // Each chunk has 12 bytes around its data: length, type and checksum. IHDR with its 13 data
    // bytes moves the offset from 8 to 33.
    while (offset + 12 <= length) {
        uint32_t chunk = bigEndian(png + offset);
        last.assign(reinterpret_cast<const char*>(png + offset + 4), 4);
        offset += 12 + static_cast<int>(chunk);
    }
    EXPECT_EQ(offset, length);
    EXPECT_EQ(last, "IEND");
    EXPECT_EQ(tsFPSImageData(), png); // made once
}

TEST(StatsImage, TwelveCellsOfTwelvePixelsHoldWhiteGlyphsWithATranslucentOutline)
{
    std::vector<unsigned char> rgba(kFPSImageWidth * kFPSImageHeight * 4);
    tsDrawFPSImage(rgba.data());
    auto at = [&](int x, int y) { return &rgba[(y * kFPSImageWidth + x) * 4]; };

    std::vector<int> whitePerCell(kFPSImageCellCount, 0);
    for (int y = 0; y < kFPSImageHeight; ++y) {
        for (int x = 0; x < kFPSImageWidth; ++x) {
            const unsigned char* p = at(x, y);
            if (x >= kFPSImageCellWidth * kFPSImageCellCount) {
                EXPECT_EQ(p[3], 0) << "right of the cells at " << x << "," << y;
                // Skipping these columns keeps the cell index below the size of whitePerCell.
                continue;
            }
            if (p[3] == 255) {
                EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255);
                ++whitePerCell[x / kFPSImageCellWidth];
            } else if (p[3] != 0) {
                EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0); // black outline
                EXPECT_LT(p[3], 255);
            }
        }
    }
    // The dot is in cell 0 and digit d in cell 2 + d, so "8" is in cell 10.
    for (int cell = 0; cell < kFPSImageCellCount; ++cell)
        EXPECT_GT(whitePerCell[cell], 0) << "cell " << cell;
    // "." is the smallest glyph, "8" among the largest.
    EXPECT_LT(whitePerCell[0], whitePerCell[2 + 8]);

    // Glyphs and outlines stay inside their cell: the cell edges touch no glyph.
    for (int cell = 0; cell < kFPSImageCellCount; ++cell)
        for (int y = 0; y < kFPSImageHeight; ++y) {
            // The first and last columns may hold outline but no opaque pixel.
            EXPECT_NE(at(cell * kFPSImageCellWidth, y)[3], 255);
            EXPECT_NE(at(cell * kFPSImageCellWidth + kFPSImageCellWidth - 1, y)[3], 255);
        }
}
