#ifndef TESSERA_TEXTURES_TSTEXTURE2D_H
#define TESSERA_TEXTURES_TSTEXTURE2D_H

#include "core/TSGeometry.h"
#include "core/TSObject.h"

namespace tessera {

class TSGLProgram;
class TSImage;
struct ImageTextExtent;
class ImageTextLayout;
struct _tsFontDefinition;

/** Pixel layouts of textures. */
enum TexturePixelFormat {
    kTexturePixelFormatRGBA8888 = 0,
    kTexturePixelFormatRGB888 = 1,
    kTexturePixelFormatRGB565 = 2,
    kTexturePixelFormatA8 = 3,
    kTexturePixelFormatI8 = 4,
    kTexturePixelFormatAI88 = 5,
    kTexturePixelFormatRGBA4444 = 6,
    kTexturePixelFormatRGB5A1 = 7,
    kTexturePixelFormatPVRTC4 = 8,
    kTexturePixelFormatPVRTC2 = 9,
    kTexturePixelFormatDefault = kTexturePixelFormatRGBA8888,
};

/**
 * One GL 2D texture: its pixel format, its size in pixels, the part of it
 * holding content (content size, largest texture coordinates S and T),
 * whether its colours are premultiplied by alpha and whether it has
 * mipmaps. Images are uploaded at their own size. GL thread only.
 */
class TSTexture2D : public TSObject {
public:
    TSTexture2D();
    ~TSTexture2D() override;

    virtual TexturePixelFormat getPixelFormat() { return m_pixelFormat; }
    virtual unsigned int getPixelsWide() { return m_pixelsWide; }
    virtual unsigned int getPixelsHigh() { return m_pixelsHigh; }
    virtual unsigned int getName() { return m_name; }
    virtual float getMaxS() { return m_maxS; }
    virtual void setMaxS(float maxS) { m_maxS = maxS; }
    virtual float getMaxT() { return m_maxT; }
    virtual void setMaxT(float maxT) { m_maxT = maxT; }
    /** The content size in points (pixels divided by the content scale factor). */
    virtual TSSize getContentSize();
    virtual TSGLProgram* getShaderProgram() { return m_shaderProgram; }
    /** Retains the new program, then releases the old one. */
    virtual void setShaderProgram(TSGLProgram* program);

    const TSSize& getContentSizeInPixels() { return m_contentSize; }
    bool hasPremultipliedAlpha() { return m_hasPremultipliedAlpha; }
    bool hasMipmaps() { return m_hasMipmaps; }

    /**
     * Creates the GL texture from `data` (may be null: uninitialised pixels)
     * in `pixelFormat`; always true.
     */
    bool initWithData(const void* data, TexturePixelFormat pixelFormat, unsigned int pixelsWide,
                      unsigned int pixelsHigh, const TSSize& contentSize);
    /** False for a null image or one larger than the GL maximum texture size. */
    bool initWithImage(TSImage* image);
    /**
     * The text rendered with the definition's font, size, box, alignments,
     * fill colour, shadow and stroke (sizes in pixels). False when the
     * vertical alignment is not one of the three or the text cannot be
     * rendered (the texture then stays empty).
     */
    bool initWithString(const char* text, const _tsFontDefinition& textDefinition);
    /**
     * Lays the text out as initWithString would (nothing painted) into
     * `layout`, which then gives the bitmap's pixel size; a layout that
     * holds the same text and definition keeps what it has. False where it
     * fails.
     */
    static bool layOutString(const char* text, const _tsFontDefinition& textDefinition, ImageTextLayout* layout);
    /**
     * The text of `layout` rendered only where it paints
     * (TSImage::initWithStringExtent), not laid out again: the texture holds
     * that part, and `extent` (unless null) says where it lies in the bitmap
     * initWithString would make. Its cost follows the text, not the box.
     */
    bool initWithStringExtent(ImageTextLayout& layout, ImageTextExtent* extent);
    /** Loads a PVR file (version 2 or 3, also TSZ or gzip compressed). */
    bool initWithPVRFile(const char* path);
    /** Loads an ETC1 file (".pkm"); false where the GPU does not decode ETC1. */
    bool initWithETCFile(const char* path);

    /** Nearest-neighbour filtering (mipmapped when the texture has mipmaps). */
    void setAliasTexParameters();

    /** Bits per pixel of a format; -1 (all bits) for unknown formats. */
    static unsigned int bitsPerPixelForFormat(TexturePixelFormat format);

    /** The pixel format of textures made from images with alpha. */
    static void setDefaultAlphaPixelFormat(TexturePixelFormat format);
    static TexturePixelFormat getDefaultAlphaPixelFormat();
    /** Whether PVR files hold premultiplied alpha (copied into their textures). */
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool getPVRImagesHavePremultipliedAlpha();

private:
    TSTexture2D(const TSTexture2D&) = delete;
    TSTexture2D& operator=(const TSTexture2D&) = delete;

    bool uploadImage(TSImage* image, unsigned int width, unsigned int height);

    TexturePixelFormat m_pixelFormat;
    unsigned int m_pixelsWide;
    unsigned int m_pixelsHigh;
    unsigned int m_name;
    float m_maxS;
    float m_maxT;
    TSSize m_contentSize;
    bool m_hasPremultipliedAlpha;
    bool m_hasMipmaps;
    TSGLProgram* m_shaderProgram;
};

} // namespace tessera

#endif
