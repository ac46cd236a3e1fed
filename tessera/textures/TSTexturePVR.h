#ifndef TESSERA_TEXTURES_TSTEXTUREPVR_H
#define TESSERA_TEXTURES_TSTEXTUREPVR_H

#include <cstddef>
#include <cstdint>

#include "core/TSObject.h"
#include "textures/TSTexture2D.h"

namespace tessera {

/** How texels of one PVR pixel format reach GL. */
struct PVRPixelFormatInfo {
    unsigned int internalFormat;
    /** GL format and type; all bits set for compressed formats. */
    unsigned int format;
    unsigned int type;
    unsigned int bpp;
    bool compressed;
    bool alpha;
    TexturePixelFormat pixelFormat;
};

/** One mip level: its first texel in the file buffer and its byte count. */
struct PVRMipmap {
    const unsigned char* address;
    unsigned int len;
};

/** What the GPU accepts, as far as PVR files are concerned. */
struct PVRSupport {
    /** Sides that are not powers of two (version-2 files). */
    bool npot;
    bool pvrtc;
    bool bgra8888;
    /** The most pixels level 0 may hold (tsImagePixelLimit). */
    size_t pixelLimit;
};

/** Most mip levels a PVR texture may have. */
constexpr unsigned int kPVRMipmapMax = 16;

/**
 * Reads PowerVR texture files of version 2 and 3, also wrapped in a TSZ
 * archive (".tsz" in the name) or gzip (".gz"), and creates one GL texture
 * holding every mip level. Uncompressed levels are uploaded as they are;
 * PVRTC levels only where the GPU has PVRTC, BGRA8888 only where it has
 * that format.
 *
 * A file is refused as a whole when anything in it does not add up: a data
 * length or metadata beyond the end of the file, a level cut short, no level
 * at all or more than kPVRMipmapMax, a side of 0 or a picture beyond the
 * pixel limit. GL thread only (except the unpack functions, which need no GL).
 */
class TSTexturePVR : public TSObject {
public:
    TSTexturePVR();
    /** Deletes the GL texture unless the name is retained (handed over to a TSTexture2D). */
    ~TSTexturePVR() override;

    /**
     * Reads the file (the name lower-cased picks the TSZ or gzip reader),
     * unpacks version 2 or else version 3 and creates the GL texture. A
     * compressed file's header is inflated first; the file then inflates no
     * further than its header, its metadata (at most what texture tools
     * write) and tsImageDataLimit of the picture it announces, charged to
     * the texture's budget, a refusal logged with its reason. False on any
     * failure, with no GL texture left behind.
     */
    bool initWithContentsOfFile(const char* path);

    /** The current GPU's support, from the configuration. */
    static PVRSupport deviceSupport();

    /**
     * Reads a version-2 header and cuts the texel data into levels (no GL
     * involved). The level addresses point into `data`.
     */
    bool unpackPVRv2Data(const unsigned char* data, size_t length, const PVRSupport& support);
    /** The same for a version-3 header. */
    bool unpackPVRv3Data(const unsigned char* data, size_t length, const PVRSupport& support);
    /** Uploads the unpacked levels into a new GL texture; false without levels or on a GL error. */
    bool createGLTexture();

    unsigned int getName() const { return m_name; }
    unsigned int getWidth() const { return m_width; }
    unsigned int getHeight() const { return m_height; }
    unsigned int getNumberOfMipmaps() const { return m_numberOfMipmaps; }
    const PVRMipmap& getMipmap(unsigned int level) const { return m_mipmaps[level]; }
    bool hasAlpha() const { return m_hasAlpha; }
    /** The premultiplied flag of a version-3 header. */
    bool hasPremultipliedAlpha() const { return m_hasPremultipliedAlpha; }
    bool isForcePremultipliedAlpha() const { return m_forcePremultipliedAlpha; }
    bool isRetainName() const { return m_retainName; }
    /** Keeps the GL texture alive when the loader goes. */
    void setRetainName(bool retainName) { m_retainName = retainName; }
    TexturePixelFormat getFormat() const { return m_format; }
    const PVRPixelFormatInfo* getPixelFormatInfo() const { return m_pixelFormatInfo; }

private:
    TSTexturePVR(const TSTexturePVR&) = delete;
    TSTexturePVR& operator=(const TSTexturePVR&) = delete;

    /** Forgets the levels and the format (not the GL name). */
    void resetLevels();
    /**
     * Cuts levels from `available` bytes at `texels`: `count` of them, or
     * with a count of 0 as many as exactly use the bytes up. `pvrtcBits` is
     * 2 or 4 for PVRTC data, else 0.
     */
    bool cutLevels(const unsigned char* texels, uint64_t available, unsigned int count, unsigned int pvrtcBits);

    PVRMipmap m_mipmaps[kPVRMipmapMax];
    unsigned int m_numberOfMipmaps;
    unsigned int m_width;
    unsigned int m_height;
    unsigned int m_name;
    bool m_hasAlpha;
    bool m_hasPremultipliedAlpha;
    bool m_forcePremultipliedAlpha;
    bool m_retainName;
    TexturePixelFormat m_format;
    const PVRPixelFormatInfo* m_pixelFormatInfo;
    /** Whether the GPU of the unpacking has PVRTC. */
    bool m_pvrtcSupported;
};

} // namespace tessera

#endif
