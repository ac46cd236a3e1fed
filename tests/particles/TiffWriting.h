#ifndef TESSERA_TESTS_PARTICLES_TIFFWRITING_H
#define TESSERA_TESTS_PARTICLES_TIFFWRITING_H

// TIFF files written with libtiff's own writer into memory, as tools that
// use it lay them out: either byte order, classic or BigTIFF, in strips or
// tiles, compressed or not, with an ICC profile and XMP on each of their
// pages; and the first directory of such a file, read so that a test may
// change one of its fields (as a file whose XMP is too large to make whole
// is made).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <tiffio.h>

#include "PictureFiles.h"

namespace tessera_test {

/** How tiffPicture writes its file. */
struct TiffMaking {
    int width = 64;
    int height = 48;
    /** "MM" rather than "II". */
    bool bigEndian = false;
    /** BigTIFF rather than classic TIFF. */
    bool big = false;
    /** Tiles of `tile` x `tile` pixels; 0: strips of `rowsPerStrip` rows. */
    int tile = 0;
    int rowsPerStrip = 16;
    /** COMPRESSION_NONE, _LZW, _ADOBE_DEFLATE or _JPEG (RGB written as YCbCr). */
    uint16_t compression = COMPRESSION_NONE;
    /** 1 grey, 3 RGB, 4 RGB and unassociated alpha. */
    int samples = 3;
    /** Each page's ICC profile and XMP packet (none when empty). */
    std::string icc;
    std::string xmp;
    int pages = 1;
    /**
     * Each page's directory and values written before its strips or tiles
     * (libtiff's deferred strip arrays), as writers that stream do, rather
     * than after them.
     */
    bool directoryFirst = false;
};

namespace tiff_writing {

struct MemoryFile {
    std::string bytes;
    toff_t at = 0;
};

inline tmsize_t read(thandle_t handle, void* out, tmsize_t count)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const toff_t size = file->bytes.size();
    const toff_t n = file->at >= size ? 0 : std::min<toff_t>(static_cast<toff_t>(count), size - file->at);
    std::memcpy(out, file->bytes.data() + file->at, static_cast<size_t>(n));
    file->at += n;
    return static_cast<tmsize_t>(n);
}

inline tmsize_t write(thandle_t handle, void* in, tmsize_t count)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const size_t end = static_cast<size_t>(file->at) + static_cast<size_t>(count);
    if (file->bytes.size() < end)
        file->bytes.resize(end);
    std::memcpy(&file->bytes[static_cast<size_t>(file->at)], in, static_cast<size_t>(count));
    file->at = end;
    return count;
}

inline toff_t seek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    file->at = (whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->bytes.size() : 0) + offset;
    return file->at;
}

inline int close(thandle_t)
{
    return 0;
}

inline toff_t size(thandle_t handle)
{
    return static_cast<MemoryFile*>(handle)->bytes.size();
}

inline int map(thandle_t, void**, toff_t*)
{
    return 0;
}

inline void unmap(thandle_t, void*, toff_t) {}

inline int quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

/** Writes one page's fields, and its pixels: the test picture, each page's shifted by its number. */
inline bool writePage(TIFF* tiff, const TiffMaking& making, int page)
{
    const bool jpeg = making.compression == COMPRESSION_JPEG;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(making.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(making.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, making.samples);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, making.compression);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 making.samples == 1           ? PHOTOMETRIC_MINISBLACK
                 : jpeg && making.samples == 3 ? PHOTOMETRIC_YCBCR
                                               : PHOTOMETRIC_RGB);
    if (making.samples == 4) {
        const uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    }
    if (jpeg) {
        TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
        if (making.samples == 3)
            TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (making.tile > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(making.tile));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, static_cast<uint32_t>(making.tile));
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(making.rowsPerStrip));
    }
    if (making.pages > 1) {
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, making.pages);
    }
    if (!making.icc.empty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(making.icc.size()), making.icc.data());
    if (!making.xmp.empty())
        TIFFSetField(tiff, TIFFTAG_XMLPACKET, static_cast<uint32_t>(making.xmp.size()), making.xmp.data());
    if (making.directoryFirst) {
        TIFFDeferStrileArrayWriting(tiff);
        if (!TIFFWriteCheck(tiff, making.tile > 0, "tiffPicture") || !TIFFWriteDirectory(tiff) ||
            !TIFFSetDirectory(tiff, static_cast<tdir_t>(page)))
            return false;
    }

    std::string samples = pictureSamples(making.width, making.height, making.samples);
    for (char& sample : samples)
        sample = static_cast<char>(static_cast<uint8_t>(sample) + 40 * page);
    const size_t rowBytes = static_cast<size_t>(making.width) * making.samples;
    if (making.tile > 0) {
        const int side = making.tile;
        std::string tile(static_cast<size_t>(side) * side * making.samples, '\0');
        for (int y = 0; y < making.height; y += side)
            for (int x = 0; x < making.width; x += side) {
                std::fill(tile.begin(), tile.end(), '\0');
                for (int row = 0; row < side && y + row < making.height; ++row) {
                    const int across = std::min(side, making.width - x);
                    std::memcpy(&tile[static_cast<size_t>(row) * side * making.samples],
                                &samples[static_cast<size_t>(y + row) * rowBytes +
                                         static_cast<size_t>(x) * making.samples],
                                static_cast<size_t>(across) * making.samples);
                }
                if (TIFFWriteTile(tiff, &tile[0], static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0, 0) < 0)
                    return false;
            }
    } else {
        for (int row = 0; row < making.height; ++row)
            if (TIFFWriteScanline(tiff, &samples[static_cast<size_t>(row) * rowBytes], static_cast<uint32_t>(row),
                                  0) < 0)
                return false;
    }
    if (making.directoryFirst)
        return TIFFFlushData(tiff) && TIFFForceStrileArrayWriting(tiff) &&
               (page + 1 == making.pages || TIFFWriteDirectory(tiff));
    return TIFFWriteDirectory(tiff) != 0;
}

} // namespace tiff_writing

/** The test picture (each later page's samples shifted) written by libtiff as `making` says; empty on failure. */
inline std::string tiffPicture(const TiffMaking& making)
{
    using namespace tiff_writing;
    MemoryFile file;
    std::string mode = "w";
    mode += making.bigEndian ? "b" : "l";
    if (making.big)
        mode += "8";
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF* tiff = TIFFClientOpenExt("memory", mode.c_str(), &file, tiff_writing::read, tiff_writing::write,
                                   tiff_writing::seek, tiff_writing::close, tiff_writing::size, tiff_writing::map,
                                   tiff_writing::unmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return std::string();
    bool written = true;
    for (int page = 0; page < making.pages && written; ++page)
        written = writePage(tiff, making, page);
    TIFFClose(tiff);
    return written ? file.bytes : std::string();
}

/**
 * The first directory of a TIFF file (either byte order, classic or
 * BigTIFF) as it lies in the file: where each entry's fields are, to read
 * or change them in place.
 */
class TiffDirectoryBytes {
public:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint64_t count;
        /** Where the entry's tag, type, count and value (or value offset) fields lie in the file. */
        size_t at;
        size_t typeAt;
        size_t countAt;
        size_t valueAt;
        /** The bytes of its values, and where they lie (in the entry when they fit). */
        uint64_t valueBytes;
        uint64_t valueOffset;
    };

    explicit TiffDirectoryBytes(const std::string& file) : m_file(file)
    {
        m_little = file.size() > 2 && file[0] == 'I';
        m_big = file.size() > 3 && static_cast<uint8_t>(file[m_little ? 2 : 3]) == 43;
        m_offset = static_cast<size_t>(m_big ? number(8, 8) : number(4, 4));
        const uint64_t count = number(m_offset, countBytes());
        for (uint64_t i = 0; i < count; ++i) {
            Entry e;
            e.at = m_offset + countBytes() + static_cast<size_t>(i) * (m_big ? 20 : 12);
            e.tag = static_cast<uint16_t>(number(e.at, 2));
            e.typeAt = e.at + 2;
            e.type = static_cast<uint16_t>(number(e.typeAt, 2));
            e.countAt = e.at + 4;
            e.count = number(e.countAt, m_big ? 8 : 4);
            e.valueAt = e.at + (m_big ? 12 : 8);
            e.valueBytes = e.count * typeBytes(e.type);
            e.valueOffset = e.valueBytes > inlineBytes() ? number(e.valueAt, offsetBytes()) : e.valueAt;
            m_entries.push_back(e);
        }
    }

    const std::vector<Entry>& entries() const { return m_entries; }
    /** The entry of `tag`, or null. */
    const Entry* find(uint16_t tag) const
    {
        for (const Entry& e : m_entries)
            if (e.tag == tag)
                return &e;
        return nullptr;
    }
    size_t offset() const { return m_offset; }
    /** Bytes of an offset (and of a count) field; bytes of a value that stand in an entry. */
    int offsetBytes() const { return m_big ? 8 : 4; }
    uint64_t inlineBytes() const { return m_big ? 8 : 4; }
    int countBytes() const { return m_big ? 8 : 2; }
    /** Where the offset of the next directory lies. */
    size_t nextAt() const { return m_offset + countBytes() + m_entries.size() * (m_big ? 20 : 12); }

    /** Value `index` of an entry (a SHORT, LONG or LONG8), wherever it lies. */
    uint64_t value(const Entry& e, size_t index) const
    {
        const int size = static_cast<int>(typeBytes(e.type));
        return number(static_cast<size_t>(e.valueOffset) + index * size, size);
    }

    uint64_t number(size_t at, int size) const
    {
        uint64_t value = 0;
        for (int i = 0; i < size && at + i < m_file.size(); ++i) {
            const uint64_t byte = static_cast<uint8_t>(m_file[at + i]);
            value |= byte << (8 * (m_little ? i : size - 1 - i));
        }
        return value;
    }

    /** `file` (this one, or a copy) with the number at `at` of `size` bytes set to `value`. */
    std::string withNumber(std::string file, size_t at, int size, uint64_t value) const
    {
        for (int i = 0; i < size && at + i < file.size(); ++i)
            file[at + i] = static_cast<char>(value >> (8 * (m_little ? i : size - 1 - i)));
        return file;
    }

    static uint64_t typeBytes(uint16_t type)
    {
        static const uint64_t bytes[19] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
        return type < 19 ? bytes[type] : 0;
    }

private:
    std::string m_file;
    bool m_little = true;
    bool m_big = false;
    size_t m_offset = 0;
    std::vector<Entry> m_entries;
};

/**
 * A 16 x 8 TIFF whose directory comes first and whose XMP of `xmpBytes`
 * lies among its values, before its strip (and, `valueAfter`, before a
 * colour matrix that libtiff reads): the file before its XMP, and after it.
 */
inline std::pair<std::string, std::string> aroundXmp(uint64_t xmpBytes, bool valueAfter = false)
{
    std::vector<TiffEntry> extra = {{700, 1, 8, std::string(8, ' ')}};
    if (valueAfter)
        extra.push_back({50721, 10, 9, std::string(72, '\x01')});
    std::string file = pictureTiff(16, 8, false, extra, {true});
    const TiffDirectoryBytes directory(file);
    const TiffDirectoryBytes::Entry& xmp = *directory.find(700);
    file = directory.withNumber(file, xmp.countAt, 4, xmpBytes);
    for (const TiffDirectoryBytes::Entry& e : directory.entries())
        if (e.valueBytes > directory.inlineBytes() && e.valueOffset > xmp.valueOffset)
            file = directory.withNumber(file, e.valueAt, 4, e.valueOffset + xmpBytes - 8);
    file = directory.withNumber(file, directory.find(273)->valueAt, 4,
                                directory.value(*directory.find(273), 0) + xmpBytes - 8);
    const size_t xmpAt = static_cast<size_t>(xmp.valueOffset);
    return {file.substr(0, xmpAt), file.substr(xmpAt + 8)};
}

} // namespace tessera_test

#endif
