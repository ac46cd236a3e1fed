#ifndef TESSERA_TEXTURES_TSTEXTUREETC_H
#define TESSERA_TEXTURES_TSTEXTUREETC_H

#include <cstddef>

#include "core/TSObject.h"

namespace tessera {

/**
 * Reads ETC1 texture files (".pkm": a 16-byte header, then the compressed
 * blocks) into a GL texture, where the GPU decodes ETC1. Anywhere else the
 * load fails and nothing is read. GL thread only (except unpackPKMData).
 */
class TSTextureETC : public TSObject {
public:
    TSTextureETC();

    /**
     * Reads the file (through the search paths) and uploads it. On success
     * the GL texture belongs to the caller; on failure none is left behind.
     */
    bool initWithFile(const char* path);

    /** Whether the current GPU takes ETC1 textures. */
    static bool deviceSupportsETC1();

    /**
     * Reads the header and checks that the blocks are all there (no GL
     * involved): false for another format, a size of 0 or beyond
     * `pixelLimit`, or data cut short. The texture is the header's original
     * size; the blocks cover it rounded up to whole 4 x 4 blocks.
     */
    bool unpackPKMData(const unsigned char* data, size_t length, size_t pixelLimit);

    unsigned int getName() const { return m_name; }
    unsigned int getWidth() const { return m_width; }
    unsigned int getHeight() const { return m_height; }

private:
    TSTextureETC(const TSTextureETC&) = delete;
    TSTextureETC& operator=(const TSTextureETC&) = delete;

    unsigned int m_name;
    unsigned int m_width;
    unsigned int m_height;
    /** The blocks of the last unpacked file; valid only while its buffer is. */
    const unsigned char* m_blocks;
    unsigned int m_blocksLength;
};

} // namespace tessera

#endif
