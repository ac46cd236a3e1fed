#ifndef TESSERA_PLATFORM_TSIMAGE_H
#define TESSERA_PLATFORM_TSIMAGE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/TSObject.h"
#include "core/tsLoadCeiling.h"

namespace tessera {

/** The kind of data a caller announces; only WebP and raw data pick the decoder. */
enum ImageFormat {
    kImageFormatJPG = 0,
    kImageFormatPNG = 1,
    kImageFormatTIFF = 2,
    kImageFormatWEBP = 3,
    kImageFormatRawData = 4,
    kImageFormatUnknown = 5,
};

/**
 * Text alignment of initWithString: the high nibble is vertical (1 top,
 * 2 bottom, 3 centre), the low nibble horizontal (1 left, 2 right, 3 centre).
 */
enum ImageTextAlign {
    kImageAlignCenter = 0x33,
    kImageAlignTop = 0x13,
    kImageAlignTopRight = 0x12,
    kImageAlignRight = 0x32,
    kImageAlignBottomRight = 0x22,
    kImageAlignBottom = 0x23,
    kImageAlignBottomLeft = 0x21,
    kImageAlignLeft = 0x31,
    kImageAlignTopLeft = 0x11,
};

/** What TSImage::initWithString renders, as one value (each field as that function's parameter of its name). */
struct ImageTextRequest {
    const char* text = nullptr;
    int width = 0;
    int height = 0;
    ImageTextAlign alignment = kImageAlignCenter;
    const char* fontName = nullptr;
    int fontSize = 0;
    float textTintR = 1;
    float textTintG = 1;
    float textTintB = 1;
    bool shadow = false;
    float shadowOffsetX = 0;
    float shadowOffsetY = 0;
    float shadowOpacity = 0;
    float shadowBlur = 0;
    bool stroke = false;
    float strokeR = 1;
    float strokeG = 1;
    float strokeB = 1;
    float strokeSize = 1;
};

/**
 * Where the part of a text's bitmap that an image holds lies
 * (TSImage::initWithStringExtent), in pixels from the bitmap's top-left
 * corner.
 */
struct ImageTextExtent {
    /** The whole bitmap that initWithString would make. */
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    /** The part the image holds. */
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/**
 * A text laid out for TSImage::initWithStringExtent, kept so that it is
 * measured when it changes and rendered later without being laid out again
 * (a label's size follows its text at once; its pixels wait for the next
 * draw). It holds copies of the request's strings and a placed glyph for
 * each character until it is cleared or destroyed. Used by one thread at a
 * time.
 */
class ImageTextLayout {
public:
    ImageTextLayout();
    ~ImageTextLayout();
    ImageTextLayout(const ImageTextLayout&) = delete;
    ImageTextLayout& operator=(const ImageTextLayout&) = delete;

    /**
     * Lays the text of `request` out, unless this layout holds an equal
     * request already (then it answers as it did, doing nothing again).
     * False where TSImage::initWithStringExtent fails but for the pixel
     * limit.
     */
    bool layOut(const ImageTextRequest& request);
    /** Drops what was laid out: the layout then holds nothing, as a new one. */
    void clear();
    /** The size of the bitmap initWithString would make; 0 while nothing is laid out. */
    int bitmapWidth() const;
    int bitmapHeight() const;

private:
    friend class TSImage;
    struct Text;
    std::unique_ptr<Text> m_text;
};

/** What the text renderer of this process has done so far, and holds now: the cost of its texts. */
struct ImageTextWork {
    /** Texts laid out (their lines and glyphs placed). */
    uint64_t layouts = 0;
    /** Glyphs rasterised (a glyph's fill and its stroke count one each). */
    uint64_t glyphRasters = 0;
    /** Texts that ImageTextLayouts hold now (laid out or refused), and the glyphs placed in them. */
    uint64_t layoutsHeld = 0;
    uint64_t glyphsHeld = 0;
};

/**
 * What the picture decoders of one thread have read of their pictures' data
 * so far (TSImage::dataWorkOnThisThread).
 */
struct ImageDataWork {
    /**
     * Bytes the engine's own passes read before a library decoded: the
     * markers of JPEG files and of TIFF files' JPEG strips and tiles.
     */
    uint64_t passBytes = 0;
    /** Bytes libtiff read of TIFF files: their directories, strips and tiles. */
    uint64_t tiffBytes = 0;
};

/**
 * A decoded picture: 8-bit RGBA pixels, rows from the top, in a buffer the
 * image owns, with its size and two alpha flags. PNG, JPEG and TIFF are
 * recognised from their bytes; WebP and raw RGBA are chosen by the caller.
 * Images decoded from a source with an alpha channel hold premultiplied
 * colours (no colour channel above its alpha); opaque sources get alpha 255.
 * An image is used by one thread at a time.
 *
 * Every init refuses, from the picture's header and before allocating
 * pixels, a picture that no texture could hold (tsImageSizeAllowed): more
 * pixels than tsImagePixelLimit allows, or a side above the GPU's largest
 * texture side once that is known (tsImageSetMaxTextureSize). The loader
 * thread's init, initWithImageFileThreadSafe, applies the same limits and
 * reads no configuration.
 */
class TSImage : public TSObject {
public:
    TSImage();
    ~TSImage() override;

    virtual unsigned short getWidth() { return m_width; }
    virtual unsigned short getHeight() { return m_height; }
    virtual int getBitsPerComponent() { return m_bitsPerComponent; }

    unsigned char* getData() { return m_data; }
    bool hasAlpha() { return m_hasAlpha; }
    bool isPremultipliedAlpha() { return m_preMulti; }

    /** kImageFormatPNG or kImageFormatJPG when the bytes begin as such an image does, else kImageFormatUnknown. */
    static ImageFormat formatOfData(const void* data, size_t length);
    /** How many pictures (not raw pixels) the calling thread has decoded so far. */
    static unsigned long decodesOnThisThread();
    /** What the calling thread's picture decoders have read of their data so far. */
    static ImageDataWork dataWorkOnThisThread();

    /** Resolves `path` through the file utilities, reads and decodes it. */
    bool initWithImageFile(const char* path, ImageFormat format = kImageFormatPNG);
    /** Reads and decodes a full path without resolving it (safe on the loader thread). */
    bool initWithImageFileThreadSafe(const char* fullPath, ImageFormat format = kImageFormatPNG);
    /**
     * Decodes `length` bytes. Raw data takes `width`, `height` and
     * `bitsPerComponent` and needs width x height x 4 bytes; the other
     * formats read the size from the data.
     */
    bool initWithImageData(const void* data, long length, ImageFormat format = kImageFormatUnknown, int width = 0,
                           int height = 0, int bitsPerComponent = 8);
    /** Copies width x height RGBA pixels; false when `length` is shorter than that. */
    bool initWithRawData(const void* data, long length, int width, int height, int bitsPerComponent);
    /** Decodes WebP into straight (not premultiplied) RGBA. */
    bool initWithWebpData(const void* data, long length);
    /**
     * Renders UTF-8 text into a premultiplied RGBA bitmap with a system
     * font (`fontName` reduced to its last path component without
     * extension; an unknown name gives the default font) at `fontSize`
     * pixels. `width` and `height` are the box (0: fit the text); lines
     * wrap at the box width, and the bitmap is the box grown to the text,
     * plus room for the stroke and the shadow. `alignment` places the lines
     * (ImageTextAlign); colours are 0..1; the shadow opacity is not used.
     * False, with the image unchanged, for a null text, a font size not
     * above 0, no usable font, or a bitmap beyond the pixel limit or empty
     * (an empty text in an unconstrained box).
     */
    bool initWithString(const char* text, int width = 0, int height = 0,
                        ImageTextAlign alignment = kImageAlignCenter, const char* fontName = nullptr,
                        int fontSize = 0, float textTintR = 1, float textTintG = 1, float textTintB = 1,
                        bool shadow = false, float shadowOffsetX = 0, float shadowOffsetY = 0,
                        float shadowOpacity = 0, float shadowBlur = 0, bool stroke = false, float strokeR = 1,
                        float strokeG = 1, float strokeB = 1, float strokeSize = 1);
    /** initWithString with its parameters in one value. */
    bool initWithString(const ImageTextRequest& request);
    /**
     * The text of initWithString rendered only where painting touches its
     * bitmap (the glyphs, their stroke, the shadow and its blur, and a clear
     * pixel around them, within the bitmap), whatever the size of the box:
     * the pixels are those of the whole bitmap's part, and `extent` (unless
     * null) says which part of which bitmap. A text that paints nothing
     * gives one clear pixel at the top-left corner. The pixel limit applies
     * to the part. False, with the image unchanged, where initWithString
     * fails but for the size of the whole bitmap, which needs only fit int.
     */
    bool initWithStringExtent(const ImageTextRequest& request, ImageTextExtent* extent);
    /** initWithStringExtent of the request `layout` holds, laid out there; false when it is not laid out. */
    bool initWithStringExtent(ImageTextLayout& layout, ImageTextExtent* extent);
    /**
     * The size of the bitmap initWithString would make (the text laid out,
     * nothing painted); false where initWithStringExtent fails but for the
     * pixel limit.
     */
    static bool measureString(const ImageTextRequest& request, int* bitmapWidth, int* bitmapHeight);
    /** The work of the text renderer so far. */
    static ImageTextWork textWork();

protected:
    /** Reads a file by its full path and decodes it within the pixel limit. */
    bool decodeFile(const char* fullPath, ImageFormat format, size_t pixelLimit);
    /** initWithImageData with an explicit pixel limit; `name` (a path, or null) names the picture in the log. */
    bool decodeData(const void* data, long length, ImageFormat format, int width, int height, int bitsPerComponent,
                    size_t pixelLimit, const char* name = nullptr);
    bool copyRawData(const void* data, long length, int width, int height, int bitsPerComponent,
                     size_t pixelLimit);
    bool decodeWebpData(const void* data, long length, size_t pixelLimit);
    /** PNG, JPEG or TIFF, recognised from the bytes, within a budget of its own (logged as `name`). */
    bool initWithPlatformData(const unsigned char* data, size_t length, size_t pixelLimit, const char* name);
    /** Takes `pixels` (new[]-allocated, width x height x 4) as the image's buffer. */
    void adoptPixels(unsigned char* pixels, int width, int height, int bitsPerComponent, bool hasAlpha,
                     bool premultiplied);

    unsigned short m_width;
    unsigned short m_height;
    int m_bitsPerComponent;
    unsigned char* m_data;
    bool m_hasAlpha;
    bool m_preMulti;

private:
    TSImage(const TSImage&) = delete;
    TSImage& operator=(const TSImage&) = delete;
};

/** Largest width or height an image can hold. */
constexpr int kImageMaxDimension = 65535;

/**
 * The most pixels an image may hold wherever the GPU's texture size is not
 * consulted (on the texture loader thread, before the director has a GL
 * view): the engine's pixel budget of one load, 8192 x 8192, a 256 MiB RGBA
 * buffer. A decoder's own working memory stays within a small multiple of
 * the pixel buffer.
 */
constexpr size_t kImagePixelBudget = kLoadPixelBudget;

/**
 * The pixel limit of a decode: kImagePixelBudget, or the square of
 * `maxTextureSize` (the GPU's largest texture side, 0 when not known yet)
 * when that is smaller.
 */
size_t tsImagePixelLimit(int maxTextureSize);
/** The pixel limit of a decode now: tsImagePixelLimit of the kept largest texture side. */
size_t tsImagePixelLimit();

/** Room for the headers, metadata and framing of encoded picture data (see tsImageDataLimit). */
constexpr size_t kImageDataHeaderBytes = kLoadPictureRoomBytes;

/**
 * The most bytes of encoded picture data that a picture within
 * `pixelLimit` needs, and so the most that a reader inflates for one (an
 * image file embedded in a particle description, a compressed texture
 * file): four bytes a pixel, a third more for the smaller levels of a
 * texture, and kImageDataHeaderBytes.
 */
size_t tsImageDataLimit(size_t pixelLimit);

/**
 * The most bytes an image file of a `width` x `height` picture at
 * `bitsPerPixel` as stored is worth inflating: its rows uncompressed (a
 * byte more a row, and 8 more for an interlaced picture's passes),
 * `eighths` / 8 times for what its coding may add, and
 * kImageDataHeaderBytes; at most tsImageDataLimit. 0 for a picture beyond
 * `pixelLimit`.
 */
size_t tsImageStoredLimit(uint64_t width, uint64_t height, uint64_t bitsPerPixel, unsigned int eighths,
                          size_t pixelLimit);

/** The first bytes of an image file that tsImageFileLimit reads. */
constexpr size_t kImageFileHeadBytes = 64;

/**
 * The most bytes an image file whose first bytes are `head` is worth
 * inflating: for a PNG, its rows as stored uncompressed at the depth its
 * header gives, an eighth more and kImageDataHeaderBytes (at most
 * tsImageDataLimit); for a JPEG or TIFF file, tsImageDataLimit. 0 for bytes
 * that begin no picture the decoders read, or a PNG beyond `pixelLimit`.
 */
size_t tsImageFileLimit(const unsigned char* head, size_t length, size_t pixelLimit);

/**
 * Keeps the GPU's largest texture side for the image decoders of every
 * thread; the configuration hands it over when it first reads the GPU (once
 * the director has its GL view). 0, the start, means not known: the pixel
 * budget alone applies. Safe from any thread.
 */
void tsImageSetMaxTextureSize(int size);
/** The kept largest texture side, 0 when not known. */
int tsImageMaxTextureSize();

/**
 * The rule every decoder applies before it allocates pixels: both sides
 * between 1 and kImageMaxDimension and at most the kept largest texture
 * side (when known), and width x height at most `pixelLimit`.
 */
bool tsImageSizeAllowed(unsigned long width, unsigned long height, size_t pixelLimit);

} // namespace tessera

#endif
