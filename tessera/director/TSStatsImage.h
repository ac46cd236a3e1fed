#ifndef TESSERA_BASE_TSSTATSIMAGE_H
#define TESSERA_BASE_TSSTATSIMAGE_H

namespace tessera {

/*
 * The digit image of the director's statistics labels: a PNG of 256 x 32
 * pixels, 8-bit RGBA, white glyphs with a translucent black outline on a
 * transparent background, in twelve cells 12 pixels wide from the left edge
 * holding ".", "/" and "0" to "9" (the rest is empty). It is the character
 * map of the labels: item size 12 x 32, first character ".".
 */

constexpr int kFPSImageWidth = 256;
constexpr int kFPSImageHeight = 32;
constexpr int kFPSImageCellWidth = 12;
constexpr int kFPSImageCellCount = 12;

/** The PNG bytes (made on first use; main thread). */
const unsigned char* tsFPSImageData();
/** The number of bytes of tsFPSImageData. */
int tsFPSImageLength();

/** Draws the image's pixels into `rgba` (kFPSImageWidth x kFPSImageHeight x 4 bytes, rows top down). */
void tsDrawFPSImage(unsigned char* rgba);

} // namespace tessera

#endif
