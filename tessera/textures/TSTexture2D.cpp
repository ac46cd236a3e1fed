/*
 * Creates GL textures from raw pixels, images, rendered text and PVR or ETC files, and records the
 * size, format and flags that drawing code asks for. Text is painted into a temporary TSImage,
 * which takes the same path as any image: initWithImage checks the size, uploadImage picks a
 * format and converts the pixels, and initWithData makes the GL texture. PVR and ETC files skip
 * that path, as their loaders create the texture and hand over its name. The two file-wide
 * settings are read at load time, so they have to be set before loading and leave existing
 * textures alone.
 */
#include "textures/TSTexture2D.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <new>

#include "director/TSConfiguration.h"
#include "director/TSDirector.h"
#include "labels/tsLabelTypes.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSImage.h"
#include "textures/TSTextureETC.h"
#include "textures/TSTexturePVR.h"
#include "textures/internal/tsTextureUpload.h"

namespace tessera {

namespace {

// Consulted by uploadImage for images with alpha; images without alpha get their format from their
// component depth instead.
TexturePixelFormat s_defaultAlphaPixelFormat = kTexturePixelFormatDefault;
bool s_PVRHaveAlphaPremultiplied = false;

/** Largest texture side the GL accepts; asked of GL when the configuration has no GPU facts yet. */
int maxTextureSize()
{
    int size = TSConfiguration::sharedConfiguration()->getMaxTextureSize();
    if (size <= 0) {
        // Starts at 0 so that a query that fails without writing gives a limit of 0, and
        // initWithImage then refuses every image with a nonzero side.
        GLint value = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
        size = value;
    }
    return size;
}

} // namespace

// Name 0 stands for no GL texture, which is what the destructor tests; one of the init methods has
// to succeed before there is anything to draw.
TSTexture2D::TSTexture2D()
    : m_pixelFormat(kTexturePixelFormatDefault), m_pixelsWide(0), m_pixelsHigh(0), m_name(0), m_maxS(0), m_maxT(0),
      m_contentSize(0, 0), m_hasPremultipliedAlpha(false), m_hasMipmaps(false), m_shaderProgram(nullptr)
{
}

TSTexture2D::~TSTexture2D()
{
    TS_SAFE_RELEASE(m_shaderProgram);
    if (m_name) {
        // This also deletes names taken over from a loader, which is why initWithPVRFile tells its
        // loader to leave the name alone.
        tsGLDeleteTexture(m_name);
    }
}

TSSize TSTexture2D::getContentSize()
{
    // The stored size stays in pixels and is divided at each call, so a new scale factor takes
    // effect at once: 200 pixels at a factor of 2 are 100 points.
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    return TSSize(m_contentSize.width / scale, m_contentSize.height / scale);
}

void TSTexture2D::setShaderProgram(TSGLProgram* program)
{
    // Retaining comes first because the program passed in may be the one already held; releasing
    // it first could destroy it. Null simply drops the current program.
    TS_SAFE_RETAIN(program);
    TS_SAFE_RELEASE(m_shaderProgram);
    m_shaderProgram = program;
}

unsigned int TSTexture2D::bitsPerPixelForFormat(TexturePixelFormat format)
{
    switch (format) {
    case kTexturePixelFormatRGBA8888:
    // RGB888 counts as 32 bits here although its uploaded pixels take 24, so this result must not
    // be used to work out the row length of RGB888 data.
    case kTexturePixelFormatRGB888:
        return 32;
    case kTexturePixelFormatRGB565:
    case kTexturePixelFormatAI88:
    case kTexturePixelFormatRGBA4444:
    case kTexturePixelFormatRGB5A1:
        return 16;
    case kTexturePixelFormatA8:
    case kTexturePixelFormatI8:
        return 8;
    case kTexturePixelFormatPVRTC4:
        return 4;
    case kTexturePixelFormatPVRTC2:
        return 2;
    }
    return static_cast<unsigned int>(-1);
}

bool TSTexture2D::initWithData(const void* data, TexturePixelFormat pixelFormat, unsigned int pixelsWide,
                               unsigned int pixelsHigh, const TSSize& contentSize)
{
    // Rows of RGB888 are packed at three bytes a pixel. A row of 5 pixels is 15 bytes and needs
    // alignment 1; counted at 32 bits it would seem to be 20 bytes and get alignment 4, and GL
    // would then step 16 bytes per row and skew the picture.
    const unsigned int bitsPerPixel =
        pixelFormat == kTexturePixelFormatRGB888 ? 24 : bitsPerPixelForFormat(pixelFormat);
    // The product is formed in 64 bits so that a large width cannot wrap before the division by 8.
    const unsigned int bytesPerRow =
        static_cast<unsigned int>((static_cast<uint64_t>(pixelsWide) * bitsPerPixel) / 8);
    // GL pads each source row up to the unpack alignment, while the rows here are tightly packed,
    // so the largest alignment that divides the row length is chosen. A 12-byte row gets 4 and a
    // 6-byte row gets 2. The setting is GL state shared by all uploads, hence it is set anew each
    // time.
    if (bytesPerRow % 8 == 0) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    } else if (bytesPerRow % 4 == 0) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    } else if (bytesPerRow % 2 == 0) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    // The glTexImage2D calls below write to whatever is bound to GL_TEXTURE_2D, so they depend on
    // this call leaving the new texture bound.
    m_name = tsGLGenTexture2D(GL_LINEAR);

    const GLsizei w = static_cast<GLsizei>(pixelsWide);
    const GLsizei h = static_cast<GLsizei>(pixelsHigh);
    switch (pixelFormat) {
    case kTexturePixelFormatRGBA8888:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
        break;
    case kTexturePixelFormatRGB888:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, data);
        break;
    // OpenGL ES 2.0 requires the internal format and the format to be equal, so 565 shares GL_RGB
    // with RGB888 and the type alone tells the packing. The same holds for RGBA4444 and RGB5A1
    // under GL_RGBA.
    case kTexturePixelFormatRGB565:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, data);
        break;
    case kTexturePixelFormatA8:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, w, h, 0, GL_ALPHA, GL_UNSIGNED_BYTE, data);
        break;
    case kTexturePixelFormatI8:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, data);
        break;
    case kTexturePixelFormatAI88:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, w, h, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, data);
        break;
    case kTexturePixelFormatRGBA4444:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, data);
        break;
    case kTexturePixelFormatRGB5A1:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, data);
        break;
    default:
        // Compressed formats are uploaded by their own loaders.
        break;
    }

    m_contentSize = contentSize;
    m_pixelsWide = pixelsWide;
    m_pixelsHigh = pixelsHigh;
    m_pixelFormat = pixelFormat;
    // The share of the texture that holds content: 100 content pixels in a texture 128 wide give
    // 0.78125, and equal sizes give 1.
    m_maxS = contentSize.width / static_cast<float>(pixelsWide);
    m_maxT = contentSize.height / static_cast<float>(pixelsHigh);
    // Raw data carries no word about premultiplication, so the flag is cleared here; a caller that
    // knows better has to set it after this call, as uploadImage does.
    m_hasPremultipliedAlpha = false;
    m_hasMipmaps = false;
    setShaderProgram(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTexture));
    return true;
}

bool TSTexture2D::initWithImage(TSImage* image)
{
    if (!image) {
        return false;
    }
    const unsigned int width = image->getWidth();
    const unsigned int height = image->getHeight();
    // A side equal to the limit is accepted. Larger images are refused before any GL texture is
    // made, not scaled down.
    const unsigned int maxSize = static_cast<unsigned int>(maxTextureSize());
    if (width > maxSize || height > maxSize) {
        return false;
    }
    return uploadImage(image, width, height);
}

namespace {

/** What a text definition asks of the image text renderer; false for a vertical alignment not of the three. */
bool imageTextRequest(const char* text, const _tsFontDefinition& textDefinition, ImageTextRequest* request)
{
    // The vertical choice fills the upper four bits and the horizontal one the lower four, so the
    // two can be joined with a bitwise or: centre in both directions gives 0x33.
    unsigned int vertical = 0;
    switch (textDefinition.vertAlignment) {
    case kTextVAlignmentTop:
        vertical = 0x10;
        break;
    case kTextVAlignmentCenter:
        vertical = 0x30;
        break;
    case kTextVAlignmentBottom:
        vertical = 0x20;
        break;
    default:
        return false;
    }
    // Any horizontal alignment other than centre or left ends up with this value, so unlike the
    // vertical one it cannot make the request fail.
    unsigned int horizontal = 0x2;
    if (textDefinition.alignment == kTextHAlignmentCenter) {
        horizontal = 0x3;
    } else if (textDefinition.alignment == kTextHAlignmentLeft) {
        horizontal = 0x1;
    }

    const tsFontShadow& shadow = textDefinition.shadow;
    const tsFontStroke& stroke = textDefinition.stroke;
    // Boxes beyond the int range are as unconstrained as a box of 0.
    auto whole = [](float value) { return value >= 1.0f && value < 2147483648.0f ? static_cast<int>(value) : 0; };
    request->text = text;
    // Fractions are cut off, so 120.7 becomes 120. Anything below 1, negative values and NaN give
    // 0, as NaN fails both comparisons.
    request->width = whole(textDefinition.dimensions.width);
    request->height = whole(textDefinition.dimensions.height);
    request->alignment = static_cast<ImageTextAlign>(vertical | horizontal);
    request->fontName = textDefinition.fontName.c_str();
    request->fontSize = textDefinition.fontSize;
    // Colour components are scaled from 0..255 to 0..1; 51 becomes 0.2.
    request->textTintR = textDefinition.fontFillColor.r / 255.0f;
    request->textTintG = textDefinition.fontFillColor.g / 255.0f;
    request->textTintB = textDefinition.fontFillColor.b / 255.0f;
    request->shadow = shadow.enabled;
    // A disabled shadow or stroke passes zeros whatever its other fields hold, so definitions that
    // differ only in unused values give the same request.
    request->shadowOffsetX = shadow.enabled ? shadow.offset.width : 0.0f;
    request->shadowOffsetY = shadow.enabled ? shadow.offset.height : 0.0f;
    request->shadowOpacity = shadow.enabled ? shadow.opacity : 0.0f;
    request->shadowBlur = shadow.enabled ? shadow.blur : 0.0f;
    request->stroke = stroke.enabled;
    request->strokeR = stroke.enabled ? stroke.color.r / 255.0f : 0.0f;
    request->strokeG = stroke.enabled ? stroke.color.g / 255.0f : 0.0f;
    request->strokeB = stroke.enabled ? stroke.color.b / 255.0f : 0.0f;
    request->strokeSize = stroke.enabled ? stroke.size : 0.0f;
    return true;
}

} // namespace

bool TSTexture2D::initWithString(const char* text, const _tsFontDefinition& textDefinition)
{
    ImageTextRequest request;
    if (!imageTextRequest(text, textDefinition, &request)) {
        return false;
    }
    auto* image = new TSImage();
    // The image is uploaded only if the text was rendered. Either way the release below drops the
    // reference made here, which is fine after an upload because GL has its own copy of the
    // pixels.
    const bool ok = image->initWithString(request) && initWithImage(image);
    image->release();
    return ok;
}

bool TSTexture2D::layOutString(const char* text, const _tsFontDefinition& textDefinition, ImageTextLayout* layout)
{
    ImageTextRequest request;
    // When the definition is refused, `layout` is not touched and keeps its earlier contents.
    return imageTextRequest(text, textDefinition, &request) && layout->layOut(request);
}

bool TSTexture2D::initWithStringExtent(ImageTextLayout& layout, ImageTextExtent* extent)
{
    auto* image = new TSImage();
    // The layout has to be filled by layOutString beforehand. The size check in initWithImage
    // applies to the painted part, not to the whole text box.
    const bool ok = image->initWithStringExtent(layout, extent) && initWithImage(image);
    image->release();
    return ok;
}

bool TSTexture2D::uploadImage(TSImage* image, unsigned int width, unsigned int height)
{
    const bool hasAlpha = image->hasAlpha();
    TexturePixelFormat format;
    // The alpha setting wins for images with alpha. Without alpha, 8 or more bits per component
    // keep full RGB888, and shallower images lose little in 565.
    if (hasAlpha) {
        format = s_defaultAlphaPixelFormat;
    } else if (image->getBitsPerComponent() >= 8) {
        format = kTexturePixelFormatRGB888;
    } else {
        format = kTexturePixelFormatRGB565;
    }

    const TSSize contentSize(static_cast<float>(width), static_cast<float>(height));
    // Widened before multiplying so that the pixel count is computed in size_t.
    const size_t count = static_cast<size_t>(width) * height;
    const unsigned char* source = image->getData();
    // The 565 conversion serves both kinds of source: four-byte pixels when it is the chosen alpha
    // format, three-byte pixels for shallow images without alpha.
    const unsigned int sourceBytes = hasAlpha ? 4 : 3;

    // One pass of shifts and masks into a buffer for the whole image; the
    // formats without a conversion upload the image's own buffer.
    unsigned char* converted = nullptr;
    if (source) {
        switch (format) {
        case kTexturePixelFormatRGB565: {
            converted = new (std::nothrow) unsigned char[count * 2];
            if (converted) {
                uint16_t* out = reinterpret_cast<uint16_t*>(converted);
                for (size_t i = 0; i < count; ++i) {
                    const unsigned char* p = source + i * sourceBytes;
                    // Keeps the top 5, 6 and 5 bits of red, green and blue. The pixel (255, 128,
                    // 8) gives 31, 32 and 1, packed as 0xFC01.
                    out[i] = static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
                }
            }
            break;
        }
        case kTexturePixelFormatRGBA4444:
        case kTexturePixelFormatRGB5A1: {
            if (!hasAlpha) {
                break;
            }
            converted = new (std::nothrow) unsigned char[count * 2];
            if (converted) {
                uint16_t* out = reinterpret_cast<uint16_t*>(converted);
                const bool nibbles = format == kTexturePixelFormatRGBA4444;
                for (size_t i = 0; i < count; ++i) {
                    const unsigned char* p = source + i * 4;
                    // For the pixel (255, 128, 64, 255) the nibbles give 0xF84F and the 5-5-5-1
                    // packing gives 0xFC11. The latter keeps one bit of alpha, so values from 128
                    // up become opaque and lower ones transparent.
                    out[i] = nibbles ? static_cast<uint16_t>(((p[0] >> 4) << 12) | ((p[1] >> 4) << 8) |
                                                             ((p[2] >> 4) << 4) | (p[3] >> 4))
                                     : static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 3) << 6) |
                                                             ((p[2] >> 3) << 1) | (p[3] >> 7));
                }
            }
            break;
        }
        case kTexturePixelFormatA8:
            if (hasAlpha) {
                converted = new (std::nothrow) unsigned char[count];
                if (converted) {
                    for (size_t i = 0; i < count; ++i) {
                        // Only the fourth byte of each pixel is kept; the colour is dropped.
                        converted[i] = source[i * 4 + 3];
                    }
                }
            }
            break;
        case kTexturePixelFormatRGB888:
            if (hasAlpha) {
                converted = new (std::nothrow) unsigned char[count * 3];
                if (converted) {
                    for (size_t i = 0; i < count; ++i) {
                        // Drops the alpha byte and closes the gap: source bytes 8 to 10 of the
                        // third pixel land at 6 to 8.
                        converted[i * 3] = source[i * 4];
                        converted[i * 3 + 1] = source[i * 4 + 1];
                        converted[i * 3 + 2] = source[i * 4 + 2];
                    }
                }
            }
            break;
        default:
            break;
        }
    }

    // An image without data passes null, which reserves storage with undefined pixels. GL copies
    // the pixels before the call returns, so the buffer can be deleted right after.
    initWithData(converted ? converted : source, format, width, height, contentSize);
    delete[] converted;
    // Has to follow initWithData, which clears the flag.
    m_hasPremultipliedAlpha = image->isPremultipliedAlpha();
    return true;
}

bool TSTexture2D::initWithPVRFile(const char* path)
{
    TSTexturePVR* pvr = new TSTexturePVR();
    if (!pvr->initWithContentsOfFile(path)) {
        pvr->release();
        return false;
    }
    // The GL texture is ours from here on.
    pvr->setRetainName(true);
    m_name = pvr->getName();
    // The whole texture counts as content, so both coordinates run to 1.
    m_maxS = 1.0f;
    m_maxT = 1.0f;
    m_pixelsWide = pvr->getWidth();
    m_pixelsHigh = pvr->getHeight();
    m_contentSize = TSSize(static_cast<float>(m_pixelsWide), static_cast<float>(m_pixelsHigh));
    m_hasPremultipliedAlpha = s_PVRHaveAlphaPremultiplied;
    m_pixelFormat = pvr->getFormat();
    // A single level is just the base image; setAliasTexParameters picks a mipmap filter only when
    // there are more.
    m_hasMipmaps = pvr->getNumberOfMipmaps() > 1;
    // The name must have been claimed by setRetainName before this, since the release may destroy
    // the loader.
    pvr->release();
    return true;
}

bool TSTexture2D::initWithETCFile(const char* path)
{
    TSTextureETC* etc = new TSTextureETC();
    const bool loaded = etc->initWithFile(path);
    // Everything is copied out before the loader is released; on failure the fields keep their
    // earlier values.
    if (loaded) {
        m_name = etc->getName();
        m_maxS = 1.0f;
        m_maxT = 1.0f;
        m_pixelsWide = etc->getWidth();
        m_pixelsHigh = etc->getHeight();
        m_contentSize = TSSize(static_cast<float>(m_pixelsWide), static_cast<float>(m_pixelsHigh));
        // ETC1 stores no alpha, so the PVR setting plays no part here.
        m_hasPremultipliedAlpha = false;
        // The GPU decodes ETC1 blocks into 8-bit RGB.
        m_pixelFormat = kTexturePixelFormatRGB888;
        m_hasMipmaps = false;
    }
    etc->release();
    return loaded;
}

void TSTexture2D::setAliasTexParameters()
{
    tsGLBindTexture2D(m_name);
    // A mipmap filter on a texture without its full set of levels would make it incomplete and
    // sample as black, so it depends on the flag. The settings belong to the bound texture and
    // persist with it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void TSTexture2D::setDefaultAlphaPixelFormat(TexturePixelFormat format)
{
    s_defaultAlphaPixelFormat = format;
}

TexturePixelFormat TSTexture2D::getDefaultAlphaPixelFormat()
{
    return s_defaultAlphaPixelFormat;
}

void TSTexture2D::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    s_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

bool TSTexture2D::getPVRImagesHavePremultipliedAlpha()
{
    return s_PVRHaveAlphaPremultiplied;
}

} // namespace tessera
