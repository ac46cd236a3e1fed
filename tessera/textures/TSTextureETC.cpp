/*
 * Loads a PKM file into one GL texture with its ETC1 blocks still compressed. initWithFile owns
 * the file buffer, unpackPKMData checks the header and points m_blocks into that buffer, and the
 * upload follows while the buffer is alive. The size fields and m_blocks are set only once the
 * whole header and the block count have passed, so a refused file leaves them at zero and null.
 */
#include "textures/TSTextureETC.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstring>

#include "director/TSConfiguration.h"
#include "files/TSFileUtils.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSImage.h"
#include "textures/internal/tsTextureUpload.h"

namespace tessera {

namespace {

constexpr GLenum kGLETC1RGB8 = 0x8D64;
constexpr size_t kPKMHeaderSize = 16;
/** The one data type read: ETC1 RGB without mip levels. */
constexpr unsigned int kPKMTypeETC1RGB = 0;

unsigned int readBE16(const unsigned char* p)
{
    return (static_cast<unsigned int>(p[0]) << 8) | p[1];
}

unsigned int roundUpToBlock(unsigned int side)
{
    // A side of 5 gives 8 / 4 * 4 = 8, and a side of 8 gives 11 / 4 * 4 = 8 again.
    return (side + 3) / 4 * 4;
}

} // namespace

TSTextureETC::TSTextureETC() : m_name(0), m_width(0), m_height(0), m_blocks(nullptr), m_blocksLength(0) {}

bool TSTextureETC::deviceSupportsETC1()
{
    return TSConfiguration::sharedConfiguration()->checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
}

bool TSTextureETC::unpackPKMData(const unsigned char* data, size_t length, size_t pixelLimit)
{
    m_width = 0;
    m_height = 0;
    m_blocks = nullptr;
    m_blocksLength = 0;
    if (!data || length < kPKMHeaderSize || std::memcmp(data, "PKM ", 4) != 0 ||
        (std::memcmp(data + 4, "10", 2) != 0 && std::memcmp(data + 4, "20", 2) != 0) ||
        readBE16(data + 6) != kPKMTypeETC1RGB) {
        return false;
    }
    const unsigned int blocksWide = readBE16(data + 8);
    const unsigned int blocksHigh = readBE16(data + 10);
    const unsigned int width = readBE16(data + 12);
    const unsigned int height = readBE16(data + 14);
    // GL lays the blocks out from the texture's own size: the padded size
    // must be exactly that rounded up to whole blocks.
    if (!tsImageSizeAllowed(width, height, pixelLimit) || blocksWide != roundUpToBlock(width) ||
        blocksHigh != roundUpToBlock(height)) {
        return false;
    }
    // Each 4 x 4 block takes 8 bytes: a 5 x 4 picture is padded to 8 x 4, which is 2 * 1 * 8 = 16
    // bytes. Longer data is accepted and the surplus ignored.
    const uint64_t size = uint64_t(blocksWide / 4) * (blocksHigh / 4) * 8;
    if (size > length - kPKMHeaderSize) {
        return false;
    }
    m_width = width;
    m_height = height;
    m_blocks = data + kPKMHeaderSize;
    m_blocksLength = static_cast<unsigned int>(size);
    return true;
}

bool TSTextureETC::initWithFile(const char* path)
{
    if (!path || !deviceSupportsETC1()) {
        return false;
    }
    unsigned long size = 0;
    unsigned char* data = TSFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
    if (!data) {
        return false;
    }
    const size_t pixelLimit = tsImagePixelLimit();
    bool loaded = false;
    if (unpackPKMData(data, size, pixelLimit)) {
        // GL keeps an error until it is asked for, so older ones must go first for the glGetError
        // below to speak for this upload alone.
        tsGLDropErrors();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        m_name = tsGLGenTexture2D(GL_LINEAR);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, kGLETC1RGB8, static_cast<GLsizei>(m_width),
                               static_cast<GLsizei>(m_height), 0, static_cast<GLsizei>(m_blocksLength), m_blocks);
        loaded = glGetError() == GL_NO_ERROR;
        if (!loaded) {
            tsGLDeleteTexture(m_name);
            m_name = 0;
        }
    }
    // Cleared on both outcomes, because the buffer it points into goes next.
    m_blocks = nullptr;
    delete[] data;
    return loaded;
}

} // namespace tessera
