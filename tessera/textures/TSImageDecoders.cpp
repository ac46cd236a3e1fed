// Decoding of PNG, JPEG and TIFF into 8-bit RGBA rows from the top, with
// libpng, libjpeg(-turbo) and libtiff. A source with an alpha channel gives
// premultiplied colours; an opaque source gives alpha 255. Each decoder reads
// the picture's size from its header and applies the pixel limit before it
// allocates anything in proportion to the picture.
//
// Each picture has its cost budget (TSCostBudget): its pixels, and what the
// libraries hold while they decode it, where that can be seen (libpng's
// allocations through its allocator, libjpeg's coefficients of a multi-scan
// stream), within three times the bytes of the largest picture the pixel
// limit allows, and as work the scans of its JPEG streams (those of a JPEG
// file and those of a TIFF file's JPEG-compressed strips or tiles, counted
// the same way from their markers before they are decoded) and the bytes
// read to count them and to decode a TIFF file. A picture refused for its
// size or its cost is logged with its name and why.
//
// Reading follows one rule (DataReading): a pass of the engine over a
// picture's data reads each stream through the view the library reads (a
// whole JPEG file; a TIFF strip or tile as far as libtiff reads it), a run
// of bytes that several strips or tiles share once, and charges every byte
// it reads as it reads it: no pass reads more than the data once. libtiff's
// own reading of the strips and tiles is charged the same way, within what
// they can need.

#include "textures/TSImage.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "core/TSCostBudget.h"
#include "platform/TSCommon.h"
#include "textures/internal/TSJpegMarkerReader.h"
#include "textures/internal/tsTiffReading.h"

namespace tessera {

namespace {

/** Room for the libraries' own state beside a picture's buffers: tables, row buffers, inflate windows. */
constexpr uint64_t kDecoderStateBytes = uint64_t(16) << 20;

/**
 * The bytes a picture may hold while it decodes: its pixels, twice as much
 * for the decoder's working memory (a multi-scan JPEG of four components
 * keeps eight bytes of coefficients a pixel), and the libraries' state.
 */
uint64_t pictureByteLimit(size_t pixelLimit)
{
    return static_cast<uint64_t>(pixelLimit) * 4 * 3 + kDecoderStateBytes;
}

/** A picture within the pixel limit; one beyond it is refused with its size logged. */
bool pictureSizeAllowed(TSCostBudget* budget, unsigned long width, unsigned long height, size_t pixelLimit)
{
    if (tsImageSizeAllowed(width, height, pixelLimit)) {
        return true;
    }
    std::string why = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    const unsigned long textureSide = static_cast<unsigned long>(std::max(tsImageMaxTextureSize(), 0));
    if (width == 0 || height == 0) {
        why += ", no picture";
    } else if (textureSide > 0 && (width > textureSide || height > textureSide)) {
        why += ", a side longer than the largest texture's " + std::to_string(textureSide);
    } else if (width > static_cast<unsigned long>(kImageMaxDimension) ||
               height > static_cast<unsigned long>(kImageMaxDimension)) {
        why += ", a side longer than " + std::to_string(kImageMaxDimension);
    } else {
        why += ", more than its limit of " + std::to_string(pixelLimit);
    }
    budget->refuse(why);
    return false;
}

/** The RGBA buffer of a picture, charged to its budget; null when refused or out of memory. */
unsigned char* allocatePixels(TSCostBudget* budget, unsigned long width, unsigned long height)
{
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (!budget->chargeBytes(bytes, "pixels")) {
        return nullptr;
    }
    return new (std::nothrow) unsigned char[bytes];
}

/** Multiplies the colour channels of RGBA pixels by their alpha (rounded). */
void premultiply(unsigned char* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned a = pixels[3];
        if (a == 255) {
            continue;
        }
        pixels[0] = static_cast<unsigned char>((pixels[0] * a + 127) / 255);
        pixels[1] = static_cast<unsigned char>((pixels[1] * a + 127) / 255);
        pixels[2] = static_cast<unsigned char>((pixels[2] * a + 127) / 255);
    }
}

// ---------------------------------------------------------------- reading

thread_local ImageDataWork t_dataWork;

/** Why a reader is refused: the text before its figure of bytes, and after. */
struct ReadingLimit {
    const char* before;
    const char* after;
};

/**
 * One reader's share of a picture's work: a pass of the engine over the
 * picture's data before a library decodes it, or libtiff's reading of a
 * TIFF file's strips or tiles. Every byte the reader reads is charged to
 * the picture's budget as work as it is read, and counted on the thread
 * (`tally`, a field of TSImage::dataWorkOnThisThread). A read past the
 * reader's allowance, or longer than `mostAtOnce`, refuses the picture
 * with the reason and the figure passed in the log.
 */
class DataReading {
public:
    DataReading(TSCostBudget* budget, uint64_t allowance, ReadingLimit why, uint64_t* tally,
                uint64_t mostAtOnce = UINT64_MAX, ReadingLimit whyAtOnce = {})
        : m_budget(budget), m_allowance(allowance), m_why(why), m_tally(tally), m_mostAtOnce(mostAtOnce),
          m_whyAtOnce(whyAtOnce)
    {
    }

    /** How many of `count` bytes may still be read: all, or what is left of the allowance. */
    uint64_t room(uint64_t count) const { return std::min(count, m_allowance - m_read); }

    /** Charges `count` bytes read; false once the picture is refused. */
    bool charge(uint64_t count)
    {
        m_read += count;
        *m_tally += count;
        return m_budget->chargeWork(count, "the bytes read of its data");
    }

    /** Reads `count` bytes whole or not at all: false, the picture refused, past a limit. */
    bool take(uint64_t count)
    {
        if (count > m_mostAtOnce) {
            refuse(m_whyAtOnce, m_mostAtOnce);
            return false;
        }
        if (room(count) < count) {
            refuse();
            return false;
        }
        return charge(count);
    }

    /** Refuses the picture: its reader needed more than the allowance. */
    void refuse() { refuse(m_why, m_allowance); }

private:
    void refuse(ReadingLimit why, uint64_t bytes)
    {
        m_budget->refuse(std::string(why.before) + std::to_string(bytes) + why.after);
    }

    TSCostBudget* m_budget;
    uint64_t m_allowance;
    ReadingLimit m_why;
    uint64_t* m_tally;
    uint64_t m_mostAtOnce;
    ReadingLimit m_whyAtOnce;
    uint64_t m_read = 0;
};

/** a + b, or UINT64_MAX when that does not fit. */
uint64_t saturatedSum(uint64_t a, uint64_t b)
{
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

/** a x b, or UINT64_MAX when that does not fit. */
uint64_t saturatedProduct(uint64_t a, uint64_t b)
{
    return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

// ---------------------------------------------------------------- PNG

/** Ancillary chunks the library may keep, and the bytes of any one chunk it may allocate. */
constexpr png_uint_32 kPngChunkCacheLimit = 32;
constexpr png_alloc_size_t kPngChunkByteLimit = 64 * 1024;

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void pngRead(png_structp png, png_bytep out, png_size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) {
        png_error(png, "truncated");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void pngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

png_voidp pngAllocate(png_structp png, png_alloc_size_t size)
{
    return static_cast<TSCostBudget*>(png_get_mem_ptr(png))->allocate(size, "decoder memory");
}

void pngFree(png_structp png, png_voidp block)
{
    static_cast<TSCostBudget*>(png_get_mem_ptr(png))->release(block);
}

struct PngResult {
    unsigned char* pixels = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool hasAlpha = false;
};

// Kept free of objects with destructors: png_error unwinds with longjmp. What
// libpng allocates is charged to the budget as it is held: a chunk it passes
// over is never allocated, and so costs nothing.
bool decodePng(const unsigned char* data, size_t length, size_t pixelLimit, TSCostBudget* budget,
               PngResult* result)
{
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning, budget,
                                               pngAllocate, pngFree);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source = {data, length, 0};
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        delete[] pixels;
        delete[] rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, pngRead);
    png_set_user_limits(png, kImageMaxDimension, kImageMaxDimension);
    // The pixels need the header, the palette, transparency and the image
    // data alone. Every other chunk (text, profiles, gamma and the like,
    // known or not) is passed over as it is read, never allocated for: one
    // that claims more bytes than the file holds fails at its first missing
    // byte. The limits on what the library keeps stand behind that.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max(png, kPngChunkCacheLimit);
    png_set_chunk_malloc_max(png, kPngChunkByteLimit);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (!pictureSizeAllowed(budget, width, height, pixelLimit)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;

    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (hasTrns) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if (!hasAlpha) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    pixels = allocatePixels(budget, width, height);
    rows = budget->chargeBytes(uint64_t(height) * sizeof(png_bytep), "rows") ? new (std::nothrow) png_bytep[height]
                                                                             : nullptr;
    if (!pixels || !rows) {
        delete[] pixels;
        delete[] rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = pixels + static_cast<size_t>(y) * width * 4;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    delete[] rows;

    result->pixels = pixels;
    result->width = width;
    result->height = height;
    result->hasAlpha = hasAlpha;
    return true;
}

// ---------------------------------------------------------------- JPEG

/**
 * The passes that the scans of one JPEG stream may make over the blocks of
 * any one of its components: libjpeg's own progressive scripts make up to
 * six, other encoders about as many; a stream whose scans go on refining a
 * component past this is refused.
 */
constexpr uint64_t kJpegPassesPerComponent = 16;

/** Why a picture is refused whose JPEG markers would be read past its bytes. */
constexpr ReadingLimit kMarkersPassed = {"the markers of its JPEG streams are read past its ", " bytes"};

/**
 * Charges the scans of JPEG streams to their picture's budget from the
 * streams' markers alone, before libjpeg decodes anything: each scan as the
 * blocks of the components it passes over, and no stream's component
 * passed over more than kJpegPassesPerComponent times. The same for a JPEG
 * file and for the JPEG-compressed strips or tiles of a TIFF file, which
 * libtiff decodes with a libjpeg of its own; the reader reports every scan
 * that libjpeg decodes. The markers are read through a DataReading.
 */
class JpegScanCharge : public TSJpegMarkerReader::Listener {
public:
    JpegScanCharge(TSCostBudget* budget, DataReading* reading) : m_budget(budget), m_reading(reading) {}

    /**
     * Charges the scans of the stream of `length` bytes at `data`, named
     * in the log by `kind` and `number` ("tile", 3: the JPEG scans of its
     * tile 3; no kind: its JPEG scans). The blocks its scans were charged
     * go to `blocks`. False once the picture is refused.
     */
    bool chargeStream(const unsigned char* data, size_t length, const char* kind, uint64_t number,
                      uint64_t* blocks)
    {
        m_kind = kind;
        m_number = number;
        std::fill(std::begin(m_passes), std::end(m_passes), 0);
        m_scans = 0;
        m_blocks = 0;
        TSJpegMarkerReader reader;
        const size_t allowed = static_cast<size_t>(m_reading->room(length));
        const bool read = m_reading->charge(reader.read(data, allowed, *this));
        if (read && allowed < length && !reader.stopped()) {
            m_reading->refuse();
        }
        *blocks = m_blocks;
        return !m_budget->refused();
    }

    /** Charges again the `blocks` of a stream whose bytes another shares: libjpeg decodes each. */
    bool chargeAgain(uint64_t blocks) { return m_budget->chargeWork(blocks, kBlocksReason); }

    /**
     * The most that libjpeg keeps for one stream charged: every
     * coefficient of a multi-scan stream (progressive, or whose first scan
     * leaves out components), from its start to its last scan.
     */
    uint64_t coefficientBytes() const { return m_coefficientBytes; }

    bool scan(const TSJpegFrame& frame, const int* components, int count) override
    {
        if (++m_scans == 1 && (frame.progressive || count < frame.componentCount)) {
            m_coefficientBytes = std::max(m_coefficientBytes, frame.allBlocks() * DCTSIZE2 * sizeof(JCOEF));
        }
        uint64_t blocks = 0;
        for (int i = 0; i < count; ++i) {
            const int component = components[i];
            if (++m_passes[component] > kJpegPassesPerComponent) {
                const std::string what =
                    m_kind ? "the JPEG scans of its " + std::string(m_kind) + " " + std::to_string(m_number)
                           : std::string("its JPEG scans");
                m_budget->refuse(what + " pass over the blocks of component " + std::to_string(component + 1) +
                                 " more than " + std::to_string(kJpegPassesPerComponent) + " times");
                return false;
            }
            blocks += frame.blocks(component);
        }
        m_blocks += blocks;
        return m_budget->chargeWork(blocks, kBlocksReason);
    }

private:
    static constexpr const char* kBlocksReason = "the blocks its JPEG scans decode";

    TSCostBudget* m_budget;
    DataReading* m_reading;
    const char* m_kind = nullptr;
    uint64_t m_number = 0;
    uint64_t m_passes[kJpegMaxComponents] = {};
    int m_scans = 0;
    uint64_t m_blocks = 0;
    uint64_t m_coefficientBytes = 0;
};

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
    const char* name;
};

/** A decode under way: libjpeg's state, and the hooks it calls back. */
struct JpegDecode {
    jpeg_decompress_struct info;
    JpegError error;
};

void jpegErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegOutputMessage(j_common_ptr) {}

/** Warnings (level -1): the first of a picture is logged and the rest counted, as libjpeg does itself. */
void jpegEmitMessage(j_common_ptr info, int level)
{
    if (level >= 0 || info->err->num_warnings++ > 0) {
        return;
    }
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    const char* name = reinterpret_cast<JpegError*>(info->err)->name;
    tsLog("picture%s%s: %s", *name ? " " : "", name, text);
}

// Kept free of objects with destructors: errors unwind with longjmp.
bool readJpegHeader(const unsigned char* data, size_t length, const char* name, JpegDecode* decode)
{
    jpeg_decompress_struct& info = decode->info;
    std::memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&decode->error.manager);
    decode->error.manager.error_exit = jpegErrorExit;
    decode->error.manager.output_message = jpegOutputMessage;
    decode->error.manager.emit_message = jpegEmitMessage;
    decode->error.name = name;
    if (setjmp(decode->error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    return true;
}

/**
 * Decodes a picture whose header is read, its size allowed and its scans
 * charged, and destroys the decoder. Kept free of objects with destructors.
 */
bool decodeJpegPixels(JpegDecode* decode, size_t pixelLimit, TSCostBudget* budget, unsigned char** outPixels,
                      JDIMENSION* outWidth, JDIMENSION* outHeight)
{
    jpeg_decompress_struct& info = decode->info;
    unsigned char* volatile pixels = nullptr;
    if (setjmp(decode->error.jump)) {
        delete[] pixels;
        jpeg_destroy_decompress(&info);
        return false;
    }
    // libjpeg's own large buffers (the coefficients among them) stay within
    // what the budget leaves beside the pixels.
    const uint64_t pixelBytes = uint64_t(info.image_width) * info.image_height * 4;
    info.mem->max_memory_to_use =
        static_cast<long>(std::min<uint64_t>(budget->byteLimit() - pixelBytes, LONG_MAX));

    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const JDIMENSION width = info.output_width;
    const JDIMENSION height = info.output_height;
    if (!pictureSizeAllowed(budget, width, height, pixelLimit) || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    pixels = allocatePixels(budget, width, height);
    if (!pixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < height) {
        JSAMPROW row = pixels + static_cast<size_t>(info.output_scanline) * width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    const bool adobeInverted = info.saw_Adobe_marker;
    jpeg_destroy_decompress(&info);

    if (cmyk) {
        // Ink coverage to RGB; Adobe files store the channels inverted.
        unsigned char* p = pixels;
        const size_t count = static_cast<size_t>(width) * height;
        for (size_t i = 0; i < count; ++i, p += 4) {
            unsigned c = p[0], m = p[1], y = p[2], k = p[3];
            if (!adobeInverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            p[0] = static_cast<unsigned char>((c * k + 127) / 255);
            p[1] = static_cast<unsigned char>((m * k + 127) / 255);
            p[2] = static_cast<unsigned char>((y * k + 127) / 255);
            p[3] = 255;
        }
    }
    *outPixels = pixels;
    *outWidth = width;
    *outHeight = height;
    return true;
}

/**
 * The picture's budget is set once its header is read: its scans may pass
 * over the blocks of each component kJpegPassesPerComponent times, and
 * their markers are read through the file once. Its size is checked, its
 * scans charged and a multi-scan file's coefficients (up to twice the RGBA
 * buffer, kept from jpeg_start_decompress on) charged before libjpeg
 * decodes anything.
 */
bool decodeJpeg(const unsigned char* data, size_t length, size_t pixelLimit, const char* name,
                unsigned char** outPixels, JDIMENSION* outWidth, JDIMENSION* outHeight)
{
    JpegDecode decode;
    if (!readJpegHeader(data, length, name, &decode)) {
        return false;
    }
    uint64_t blocks = 0;
    for (int i = 0; i < decode.info.num_components; ++i) {
        const jpeg_component_info& component = decode.info.comp_info[i];
        blocks += static_cast<uint64_t>(component.width_in_blocks) * component.height_in_blocks;
    }
    TSCostBudget budget("picture", name, pictureByteLimit(pixelLimit),
                        saturatedSum(blocks * kJpegPassesPerComponent, length));
    DataReading markers(&budget, length, kMarkersPassed, &t_dataWork.passBytes);
    JpegScanCharge scans(&budget, &markers);
    uint64_t scanned = 0;
    if (!pictureSizeAllowed(&budget, decode.info.image_width, decode.info.image_height, pixelLimit) ||
        !scans.chargeStream(data, length, nullptr, 0, &scanned) ||
        !budget.chargeBytes(scans.coefficientBytes(), "coefficients")) {
        jpeg_destroy_decompress(&decode.info);
        return false;
    }
    return decodeJpegPixels(&decode, pixelLimit, &budget, outPixels, outWidth, outHeight);
}

// ---------------------------------------------------------------- TIFF

/** A TIFF file in memory as libtiff reads it. */
struct TiffSource : TSTiffPlace {
    const unsigned char* data = nullptr;
    /** Charged what libtiff reads once the picture's budget is set; null while it reads the directory. */
    DataReading* reading = nullptr;
    /** The picture libtiff reads meanwhile: told to stop at its next strip or tile once it is refused. */
    TIFFRGBAImage* image = nullptr;
};

tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t length)
{
    TiffSource* source = static_cast<TiffSource*>(static_cast<TSTiffPlace*>(handle));
    if (length <= 0 || source->offset >= source->size) {
        return 0;
    }
    toff_t available = source->size - source->offset;
    toff_t count = static_cast<toff_t>(length) < available ? static_cast<toff_t>(length) : available;
    if (!source->reading) {
        t_dataWork.tiffBytes += count;
    } else if (!source->reading->take(count)) {
        // libtiff goes on past a strip or tile it cannot read, unless told to stop.
        source->image->stoponerr = 1;
        return 0;
    }
    std::memcpy(out, source->data + source->offset, static_cast<size_t>(count));
    source->offset += count;
    return static_cast<tmsize_t>(count);
}

/**
 * libtiff reads a strip or tile whole before it decodes it: the bytes its
 * count gives from its offset, but, once the count passes
 * kTiffWholeReadBytes, no more than kTiffReadRatio times what the strip or
 * tile decodes to and kTiffReadMargin. No codec's strip or tile needs more.
 */
constexpr uint64_t kTiffWholeReadBytes = uint64_t(1) << 20;
constexpr uint64_t kTiffReadRatio = 10;
constexpr uint64_t kTiffReadMargin = 4096;

/** The bytes of a TIFF file that libtiff reads for one strip or tile. */
struct TiffStreamView {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t index = 0;
};

/**
 * The strips or tiles of a TIFF file as libtiff reads them: how many, what
 * each decodes to, and what they can need read.
 */
class TiffStreams {
public:
    TiffStreams(TIFF* tiff, size_t length) : m_tiff(tiff), m_length(length)
    {
        m_tiled = TIFFIsTiled(tiff) != 0;
        m_count = m_tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
        const tmsize_t decoded = m_tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
        m_decodedBytes = decoded > 0 ? static_cast<uint64_t>(decoded) : 0;
    }

    const char* kind() const { return m_tiled ? "tile" : "strip"; }
    uint32_t count() const { return m_count; }

    /** What libtiff reads of strip or tile `index`, within the file. */
    TiffStreamView view(uint32_t index) const
    {
        TiffStreamView view;
        view.index = index;
        view.offset = TIFFGetStrileOffset(m_tiff, index);
        uint64_t bytes = TIFFGetStrileByteCount(m_tiff, index);
        if (bytes > kTiffWholeReadBytes && m_decodedBytes != 0 &&
            (bytes - kTiffReadMargin) / kTiffReadRatio > m_decodedBytes) {
            bytes = m_decodedBytes * kTiffReadRatio + kTiffReadMargin;
        }
        view.size = view.offset < m_length ? std::min<uint64_t>(bytes, m_length - view.offset) : 0;
        return view;
    }

    /**
     * What libtiff may read to decode the picture: each strip or tile as
     * it reads it but, whatever its count, no more than mostRead, and the
     * file once more (the tables of old-style JPEG files).
     */
    uint64_t readingAllowance() const
    {
        const uint64_t most = mostRead();
        uint64_t allowance = m_length;
        for (uint32_t i = 0; i < m_count; ++i) {
            allowance = saturatedSum(allowance, std::min(view(i).size, most));
        }
        return allowance;
    }

    /** The most libtiff may read of one strip or tile (nothing can be said when what it decodes to is not known). */
    uint64_t mostRead() const
    {
        return m_decodedBytes == 0
                   ? UINT64_MAX
                   : saturatedSum(saturatedProduct(m_decodedBytes, kTiffReadRatio), kTiffReadMargin);
    }

private:
    TIFF* m_tiff;
    size_t m_length;
    bool m_tiled;
    uint32_t m_count;
    uint64_t m_decodedBytes;
};

/**
 * The strips or tiles of a JPEG-compressed TIFF that its picture is read
 * from (those of its colour and alpha planes), and the blocks they hold as
 * its directory lays them out: what libtiff may have libjpeg decode. An
 * old-style JPEG file (compression 6) has none: libtiff writes the frame
 * and the one scan header of each of its strips itself, and libjpeg refuses
 * a second scan of a single-scan frame.
 */
struct TiffJpegStreams {
    uint32_t count = 0;
    uint64_t blocks = 0;
};

TiffJpegStreams tiffJpegStreams(TIFF* tiff, const TiffStreams& all)
{
    TiffJpegStreams streams;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_JPEG) {
        return streams;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 1;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    uint32_t segmentWidth = width;
    uint32_t segmentHeight = height;
    if (TIFFIsTiled(tiff)) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &segmentWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &segmentHeight);
    } else {
        uint32_t rows = height;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
        segmentHeight = std::min(rows, height);
    }
    // Separate planes: each its own strips or tiles of one component; the
    // picture reads at most four of them.
    const bool separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
    streams.count = separate ? all.count() / samples * std::min<uint32_t>(samples, 4) : all.count();
    const uint64_t components = separate ? 1 : std::min<uint64_t>(samples, kJpegMaxComponents);
    const uint64_t segmentBlocks =
        saturatedProduct((uint64_t(segmentWidth) + 7) / 8, (uint64_t(segmentHeight) + 7) / 8);
    streams.blocks = saturatedProduct(saturatedProduct(segmentBlocks, components), streams.count);
    return streams;
}

/**
 * Charges the scans of the JPEG streams of a TIFF file's strips or tiles,
 * each read through what libtiff reads of it: strips or tiles that share
 * their bytes are read once and charged their blocks each, libjpeg
 * decoding each. False once the picture is refused.
 */
bool chargeTiffJpegScans(const unsigned char* data, const TiffStreams& all, uint32_t count, TSCostBudget* budget,
                         JpegScanCharge* scans)
{
    const uint64_t viewBytes = uint64_t(count) * sizeof(TiffStreamView);
    if (!budget->chargeBytes(viewBytes, "the views of its strips or tiles")) {
        return false;
    }
    std::vector<TiffStreamView> views;
    views.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        views.push_back(all.view(i));
    }
    std::sort(views.begin(), views.end(), [](const TiffStreamView& a, const TiffStreamView& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.size != b.size ? a.size < b.size : a.index < b.index;
    });
    bool charged = true;
    uint64_t blocks = 0;
    for (size_t i = 0; i < views.size() && charged; ++i) {
        const TiffStreamView& view = views[i];
        if (i > 0 && view.offset == views[i - 1].offset && view.size == views[i - 1].size) {
            charged = scans->chargeAgain(blocks);
        } else if (view.size == 0) {
            blocks = 0;
        } else {
            charged = scans->chargeStream(data + view.offset, static_cast<size_t>(view.size), all.kind(),
                                          uint64_t(view.index) + 1, &blocks);
        }
    }
    views = std::vector<TiffStreamView>();
    budget->releaseBytes(viewBytes);
    return charged;
}

/**
 * The picture's budget is set once its directory is read: the strips or
 * tiles of a JPEG-compressed file may pass over the blocks of each
 * component kJpegPassesPerComponent times, their scans charged, and the
 * coefficients of the largest multi-scan one, before libtiff decodes any;
 * libtiff reads within what the strips or tiles can need.
 */
bool decodeTiff(const unsigned char* data, size_t length, size_t pixelLimit, const char* name,
                unsigned char** outPixels, uint32_t* outWidth, uint32_t* outHeight, bool* outHasAlpha)
{
    TiffSource source;
    source.size = length;
    source.data = data;
    // No single allocation inside libtiff (a strip or tile of up to 16 bits per
    // sample) may exceed twice the largest RGBA buffer we accept.
    TIFF* tiff = tsTiffOpen(&source, tiffRead, uint64_t(pixelLimit) * 8);
    if (!tiff) {
        return false;
    }
    bool ok = false;
    char message[1024];
    TIFFRGBAImage image;
    if (TIFFRGBAImageOK(tiff, message) && TIFFRGBAImageBegin(&image, tiff, 0, message)) {
        const uint32_t width = image.width;
        const uint32_t height = image.height;
        const bool hasAlpha = image.alpha != 0;
        const TiffStreams all(tiff, length);
        const TiffJpegStreams streams = tiffJpegStreams(tiff, all);
        const uint64_t markerAllowance = streams.count > 0 ? length : 0;
        const uint64_t readingAllowance =
            tsImageSizeAllowed(width, height, pixelLimit) ? all.readingAllowance() : 0;
        TSCostBudget budget(
            "picture", name, pictureByteLimit(pixelLimit),
            saturatedSum(saturatedSum(saturatedProduct(streams.blocks, kJpegPassesPerComponent), markerAllowance),
                         readingAllowance));
        DataReading markers(&budget, markerAllowance, kMarkersPassed, &t_dataWork.passBytes);
        DataReading reading(&budget, readingAllowance,
                            {"libtiff reads more than the ", " bytes its strips or tiles can need"},
                            &t_dataWork.tiffBytes, all.mostRead(),
                            {"libtiff reads more of one strip or tile than the ", " bytes one can need"});
        bool charged = pictureSizeAllowed(&budget, width, height, pixelLimit);
        if (charged && streams.count > 0) {
            JpegScanCharge scans(&budget, &markers);
            // libtiff decodes its strips or tiles one at a time.
            charged = chargeTiffJpegScans(data, all, streams.count, &budget, &scans) &&
                      budget.chargeBytes(scans.coefficientBytes(), "coefficients");
        }
        unsigned char* pixels = charged ? allocatePixels(&budget, width, height) : nullptr;
        if (pixels) {
            image.req_orientation = ORIENTATION_TOPLEFT;
            uint32_t* raster = reinterpret_cast<uint32_t*>(pixels);
            source.reading = &reading;
            source.image = &image;
            const bool got = TIFFRGBAImageGet(&image, raster, width, height) && !budget.refused();
            source.reading = nullptr;
            if (got) {
                // Packed words to bytes R, G, B, A. libtiff premultiplies
                // unassociated alpha and passes associated alpha through as
                // stored: a file that claims premultiplied colours may still
                // hold a colour above its alpha, which is clamped.
                const size_t count = static_cast<size_t>(width) * height;
                for (size_t i = 0; i < count; ++i) {
                    const uint32_t word = raster[i];
                    unsigned char* p = pixels + i * 4;
                    const uint32_t a = hasAlpha ? TIFFGetA(word) : 255;
                    p[0] = static_cast<unsigned char>(std::min(TIFFGetR(word), a));
                    p[1] = static_cast<unsigned char>(std::min(TIFFGetG(word), a));
                    p[2] = static_cast<unsigned char>(std::min(TIFFGetB(word), a));
                    p[3] = static_cast<unsigned char>(a);
                }
                *outPixels = pixels;
                *outWidth = width;
                *outHeight = height;
                *outHasAlpha = hasAlpha;
                ok = true;
            } else {
                delete[] pixels;
            }
        }
        TIFFRGBAImageEnd(&image);
    }
    TIFFClose(tiff);
    return ok;
}

bool isPng(const unsigned char* d, size_t n)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return n >= 8 && std::memcmp(d, signature, 8) == 0;
}

bool isJpeg(const unsigned char* d, size_t n)
{
    return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

bool isTiff(const unsigned char* d, size_t n)
{
    return n >= 4 && ((d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0) ||
                      (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43)));
}

uint32_t readBigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

size_t tsImageStoredLimit(uint64_t width, uint64_t height, uint64_t bitsPerPixel, unsigned int eighths,
                          size_t pixelLimit)
{
    if (!tsImageSizeAllowed(static_cast<unsigned long>(std::min<uint64_t>(width, ULONG_MAX)),
                            static_cast<unsigned long>(std::min<uint64_t>(height, ULONG_MAX)), pixelLimit)) {
        return 0;
    }
    const size_t budget = tsImageDataLimit(pixelLimit);
    // Each row with a byte of its own (a PNG's filter byte); an interlaced
    // picture's passes take a few rows' bytes more. Within 64 bits: the
    // sides are within the pixel limit, the bits a pixel are few.
    const uint64_t bits = bitsPerPixel < 256 ? bitsPerPixel : 256;
    const uint64_t rows = ((width * bits + 7) / 8 + 1) * height + 8 * height;
    const uint64_t needed = rows / 8 * eighths + rows % 8 * eighths / 8 + kImageDataHeaderBytes;
    return needed < budget ? static_cast<size_t>(needed) : budget;
}

size_t tsImageFileLimit(const unsigned char* head, size_t length, size_t pixelLimit)
{
    if (!head) {
        return 0;
    }
    if (isJpeg(head, length) || isTiff(head, length)) {
        return tsImageDataLimit(pixelLimit);
    }
    // A PNG's header chunk comes first: its size, bit depth and colour type.
    if (!isPng(head, length) || length < 33 || std::memcmp(head + 12, "IHDR", 4) != 0) {
        return 0;
    }
    static const uint64_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4}; // by colour type
    const uint64_t depth = head[24] <= 16 ? head[24] : 16;
    const uint64_t channels = head[25] < 7 && kChannels[head[25]] != 0 ? kChannels[head[25]] : 4;
    // Deflate's stored blocks add little: an eighth is room enough.
    return tsImageStoredLimit(readBigEndian32(head + 16), readBigEndian32(head + 20), channels * depth, 9,
                              pixelLimit);
}

ImageDataWork TSImage::dataWorkOnThisThread()
{
    return t_dataWork;
}

ImageFormat TSImage::formatOfData(const void* data, size_t length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes && isPng(bytes, length)) {
        return kImageFormatPNG;
    }
    if (bytes && isJpeg(bytes, length)) {
        return kImageFormatJPG;
    }
    return kImageFormatUnknown;
}

bool TSImage::initWithPlatformData(const unsigned char* data, size_t length, size_t pixelLimit, const char* name)
{
    if (!data || length == 0) {
        return false;
    }
    if (!name) {
        name = "";
    }
    if (isPng(data, length)) {
        TSCostBudget budget("picture", name, pictureByteLimit(pixelLimit));
        PngResult png;
        if (!decodePng(data, length, pixelLimit, &budget, &png)) {
            return false;
        }
        if (png.hasAlpha) {
            premultiply(png.pixels, static_cast<size_t>(png.width) * png.height);
        }
        adoptPixels(png.pixels, static_cast<int>(png.width), static_cast<int>(png.height), 8, true, png.hasAlpha);
        return true;
    }
    if (isJpeg(data, length)) {
        unsigned char* pixels = nullptr;
        JDIMENSION width = 0;
        JDIMENSION height = 0;
        if (!decodeJpeg(data, length, pixelLimit, name, &pixels, &width, &height)) {
            return false;
        }
        adoptPixels(pixels, static_cast<int>(width), static_cast<int>(height), 8, true, false);
        return true;
    }
    if (isTiff(data, length)) {
        unsigned char* pixels = nullptr;
        uint32_t width = 0;
        uint32_t height = 0;
        bool hasAlpha = false;
        if (!decodeTiff(data, length, pixelLimit, name, &pixels, &width, &height, &hasAlpha)) {
            return false;
        }
        adoptPixels(pixels, static_cast<int>(width), static_cast<int>(height), 8, true, hasAlpha);
        return true;
    }
    return false;
}

} // namespace tessera
