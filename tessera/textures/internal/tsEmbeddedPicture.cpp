#include "textures/internal/tsEmbeddedPicture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "textures/TSImage.h"
#include "textures/internal/TSJpegMarkerReader.h"

namespace tessera {

namespace {

/**
 * The metadata a TIFF file may keep beside its picture, where it cannot be
 * passed over (before the directory, or of tags not known as metadata):
 * tools write well under this.
 */
constexpr uint64_t kTiffMetadataBytes = uint64_t(1) << 20;

/** The most entries of a directory that libtiff reads; it refuses a file whose first directory holds more. */
constexpr uint64_t kTiffMostEntries = 4096;

/**
 * Tags whose values are metadata that no decoder of the picture reads:
 * texts, XMP, IPTC, Photoshop's resources and layers, the ICC profile.
 */
bool tiffMetadataTag(uint64_t tag)
{
    switch (tag) {
    case 270:   // image description
    case 271:   // make
    case 272:   // model
    case 305:   // software
    case 306:   // date and time
    case 315:   // artist
    case 316:   // host computer
    case 700:   // XMP
    case 33432: // copyright
    case 33723: // IPTC
    case 34377: // Photoshop's image resources
    case 34675: // ICC profile
    case 37724: // Photoshop's layers
        return true;
    default:
        return false;
    }
}

/** The bytes of one value of a TIFF field type; 0 for a type libtiff does not know. */
uint64_t tiffTypeBytes(uint64_t type)
{
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4:  // LONG
    case 9:  // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
    case 16: // LONG8
    case 17: // SLONG8
    case 18: // IFD8
        return 8;
    default:
        return 0;
    }
}

/** The bytes of an offset of a strip or tile of a TIFF field type: SHORT, LONG or LONG8; 0 for another type. */
uint64_t tiffOffsetBytes(uint64_t type)
{
    return type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
}

/** The tags whose values are offsets of the picture's strips or tiles. */
bool tiffStreamOffsetsTag(uint64_t tag)
{
    return tag == 273 || tag == 324;
}

/** The tags of the strips' or tiles' offsets and byte counts. */
bool tiffStreamTag(uint64_t tag)
{
    return tiffStreamOffsetsTag(tag) || tag == 279 || tag == 325;
}

/** The tags of an old-style JPEG file, whose values are offsets into the file too. */
bool tiffOldJpegOffsetTag(uint64_t tag)
{
    return tag == 513 || tag == 519 || tag == 520 || tag == 521;
}

uint64_t saturatedProduct(uint64_t a, uint64_t b)
{
    return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

uint64_t saturatedSum(uint64_t a, uint64_t b)
{
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

uint32_t bigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

/**
 * What of an embedded picture (a particle description's) is kept as it
 * inflates, and how much it may come to: what its decoder reads, within
 * what the picture its header announces can need as stored.
 *
 * A PNG keeps its signature and the chunks the decoder reads (the critical
 * ones and the transparency), within its rows as stored. A JPEG keeps its
 * frame, tables, scans and the segments libjpeg reads (APP0 and APP14);
 * the other application segments and comments before its first scan
 * (profiles, EXIF, XMP) are passed over as they stream, and so is whatever
 * follows its end of image; what is kept may come to twice the picture its
 * frame header (SOF) announces as stored and the headers' room. A TIFF file
 * is read wherever its offsets point: it keeps its bytes but the values of
 * its first directory (IFD) that are metadata (tiffMetadataTag) and follow
 * the directory, which are passed over as they stream: the directory's
 * entries then hold a value of nothing in their place, and its offsets
 * (of values and of strips or tiles) count without them. What it keeps may
 * come to twice what the directory announces as stored, the headers' room,
 * the directory and the offsets and counts of the strips or tiles its
 * layout has, and kTiffMetadataBytes for the metadata that cannot be
 * passed over. Bytes that begin no such picture are refused from their
 * head, and a file whose head never tells its picture's size when it ends.
 */
class EmbeddedPictureFilter : public TSInflateFilter, private TSJpegMarkerReader::Listener {
public:
    explicit EmbeddedPictureFilter(size_t pixelLimit) : m_pixelLimit(pixelLimit) { restart(); }

    void restart() override
    {
        m_kind = Kind::Unknown;
        m_offset = 0;
        m_start.clear();
        m_limit = tsImageDataLimit(m_pixelLimit);
        m_reason = "its data inflates past the " + std::to_string(m_limit) +
                   " bytes a picture within the pixel limit can need";
        m_sized = false;
        m_field.clear();
        m_skip = 0;
        m_keepChunk = true;
        m_pngEnded = false;
        m_jpeg.restart();
        m_kept = nullptr;
        m_ifdOffset = 0;
        m_directory.clear();
        m_directoryBytes = 0;
        m_regions.clear();
        m_skips.clear();
        m_region = 0;
    }

    void take(const unsigned char* bytes, size_t count, TSInflatedBytes& kept) override
    {
        // The first bytes say what the picture is; the kind's reader then
        // reads the stream from its first byte.
        while (m_kind == Kind::Unknown && count > 0) {
            m_start.push_back(*bytes++);
            --count;
            if (m_start.size() == kStartBytes) {
                judgeStart(kept);
            }
        }
        if (m_kind != Kind::Unknown) {
            read(bytes, count, kept);
        }
    }

    void end() override
    {
        if (!m_sized) {
            refuseAll(m_kind == Kind::Png    ? "its PNG ends before its header"
                      : m_kind == Kind::Jpeg ? "its JPEG has no frame header before its image data"
                      : m_kind == Kind::Tiff ? "its TIFF has no first directory that gives a picture size"
                                             : "its data is too short for a picture");
        }
    }

    uint64_t limit() const override { return m_limit; }
    std::string limitReason() const override { return m_reason; }

private:
    enum class Kind { Unknown, Png, Jpeg, Tiff, None };

    /** A PNG's signature and header chunk; a BigTIFF's directory offset. */
    static constexpr size_t kStartBytes = 33;

    void refuseAll(const std::string& reason)
    {
        m_limit = 0;
        m_reason = reason;
    }

    void sizeFrom(uint64_t width, uint64_t height, uint64_t bitsPerPixel, unsigned int eighths, const char* what,
                  uint64_t metadata = 0)
    {
        m_sized = true;
        m_limit = tsImageStoredLimit(width, height, bitsPerPixel, eighths, m_pixelLimit);
        if (m_limit != 0) {
            m_limit += metadata;
        }
        if (m_limit == 0) {
            refuseAll("its " + std::string(what) + " of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels passes the pixel limit");
        } else {
            m_reason = "its data inflates past the " + std::to_string(m_limit) + " bytes its " +
                       std::to_string(width) + " x " + std::to_string(height) + " " + what + " can need";
        }
    }

    void judgeStart(TSInflatedBytes& kept)
    {
        const unsigned char* head = m_start.data();
        if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
            m_kind = Kind::Png;
            // The header chunk comes first, whole in the first bytes.
            const size_t limit =
                std::memcmp(head + 12, "IHDR", 4) == 0 ? tsImageFileLimit(head, kStartBytes, m_pixelLimit) : 0;
            if (limit == 0) {
                refuseAll("its PNG header is damaged or its picture passes the pixel limit");
            } else {
                m_sized = true;
                m_limit = limit;
                m_reason = "its data inflates past the " + std::to_string(limit) + " bytes its " +
                           std::to_string(bigEndian32(head + 16)) + " x " +
                           std::to_string(bigEndian32(head + 20)) + " PNG can need";
            }
        } else if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
            m_kind = Kind::Jpeg;
        } else if ((head[0] == 'I' && head[1] == 'I' && head[3] == 0 && (head[2] == 42 || head[2] == 43)) ||
                   (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43))) {
            m_kind = Kind::Tiff;
            m_little = head[0] == 'I';
            m_big = (m_little ? head[2] : head[3]) == 43;
            m_ifdOffset = m_big ? number(head + 8, 8) : number(head + 4, 4);
            if (m_ifdOffset < (m_big ? 16u : 8u)) {
                refuseAll("its TIFF's first directory lies inside its header");
            }
        } else {
            m_kind = Kind::None;
            refuseAll("its data begins no PNG, JPEG or TIFF picture");
            return;
        }
        // The reader of the kind reads the first bytes as any others.
        const std::vector<unsigned char> start = m_start;
        read(start.data(), start.size(), kept);
    }

    void read(const unsigned char* bytes, size_t count, TSInflatedBytes& kept)
    {
        switch (m_kind) {
        case Kind::Png:
            readPng(bytes, count, kept);
            break;
        case Kind::Jpeg:
            m_kept = &kept;
            m_jpeg.read(bytes, count, *this);
            m_kept = nullptr;
            if (m_jpeg.stopped() && !m_sized && m_limit != 0) {
                refuseAll("its JPEG has no frame header before its image data");
            }
            break;
        case Kind::Tiff:
            readTiff(bytes, count, kept);
            break;
        default:
            break;
        }
        m_offset += count;
    }

    /** Signature kept; each chunk's 8-byte head, then its data and CRC, kept or passed over whole. */
    void readPng(const unsigned char* bytes, size_t count, TSInflatedBytes& kept)
    {
        size_t at = 0;
        if (m_offset < 8) {
            const size_t signature = std::min<size_t>(count, static_cast<size_t>(8 - m_offset));
            kept.keep(bytes, signature);
            at = signature;
        }
        while (at < count && !(m_pngEnded && m_skip == 0)) {
            if (m_skip > 0) {
                const size_t run = static_cast<size_t>(std::min<uint64_t>(m_skip, count - at));
                if (m_keepChunk) {
                    kept.keep(bytes + at, run);
                }
                m_skip -= run;
                at += run;
                continue;
            }
            m_field.push_back(bytes[at++]);
            if (m_field.size() == 8) {
                const unsigned char* type = m_field.data() + 4;
                // Critical chunks (an upper-case first letter) and the
                // transparency; every other ancillary chunk is metadata.
                m_keepChunk = (type[0] & 0x20) == 0 || std::memcmp(type, "tRNS", 4) == 0;
                if (m_keepChunk) {
                    kept.keep(m_field.data(), 8);
                }
                m_skip = uint64_t(bigEndian32(m_field.data())) + 4;
                // The decoder reads nothing past the end chunk.
                m_pngEnded = std::memcmp(type, "IEND", 4) == 0;
                m_field.clear();
            }
        }
    }

    // The JPEG's reader tells what it meets.

    /** Application segments other than APP0 and APP14, and comments: metadata libjpeg passes over. */
    bool keepSegment(unsigned char code) override
    {
        return !((code >= 0xE1 && code <= 0xEF && code != 0xEE) || code == 0xFE);
    }

    void frame(const TSJpegFrame& frame) override
    {
        sizeFrom(frame.width, frame.height, uint64_t(8) * frame.componentCount, 16, "JPEG");
    }

    void bytes(const unsigned char* bytes, size_t count, bool kept) override
    {
        if (kept) {
            m_kept->keep(bytes, count);
        }
    }

    uint64_t number(const unsigned char* p, int size) const
    {
        uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            value |= uint64_t(p[m_little ? i : size - 1 - i]) << (8 * (m_little ? i : size - 1 - i));
        }
        return value;
    }

    void putNumber(unsigned char* p, uint64_t value, int size) const
    {
        for (int i = 0; i < size; ++i) {
            p[m_little ? i : size - 1 - i] = static_cast<unsigned char>(value >> (8 * i));
        }
    }

    /**
     * The bytes before the first directory kept as they are; the directory
     * held until it is whole, then kept as it reads without the metadata
     * passed over; what follows it kept but the metadata, the offsets of
     * strips or tiles kept as they count without it.
     */
    void readTiff(const unsigned char* bytes, size_t count, TSInflatedBytes& kept)
    {
        uint64_t position = m_offset;
        size_t at = 0;
        while (at < count && m_limit != 0) {
            size_t run = count - at;
            if (position < m_ifdOffset) {
                run = static_cast<size_t>(std::min<uint64_t>(run, m_ifdOffset - position));
                kept.keep(bytes + at, run);
            } else if (!m_sized) {
                run = readDirectory(bytes + at, run, kept);
            } else {
                run = readAfterDirectory(bytes + at, run, position, kept);
            }
            at += run;
            position += run;
        }
    }

    size_t countBytes() const { return m_big ? 8 : 2; }
    size_t entryBytes() const { return m_big ? 20 : 12; }
    /** The bytes of a value that stand in its entry. */
    uint64_t inlineBytes() const { return m_big ? 8 : 4; }

    /** Takes bytes of the directory, up to its end; how many. */
    size_t readDirectory(const unsigned char* bytes, size_t count, TSInflatedBytes& kept)
    {
        if (m_directoryBytes == 0) {
            const size_t run = std::min(count, countBytes() - m_directory.size());
            m_directory.insert(m_directory.end(), bytes, bytes + run);
            if (m_directory.size() == countBytes()) {
                const uint64_t entries = number(m_directory.data(), static_cast<int>(countBytes()));
                if (entries == 0) {
                    refuseAll("its TIFF's first directory gives no picture size");
                } else if (entries > kTiffMostEntries) {
                    refuseAll("its TIFF's first directory holds " + std::to_string(entries) +
                              " entries, more than the " + std::to_string(kTiffMostEntries) + " libtiff reads");
                } else {
                    m_directoryBytes = countBytes() + entries * entryBytes() + inlineBytes();
                }
            }
            return run;
        }
        const size_t run = static_cast<size_t>(std::min<uint64_t>(count, m_directoryBytes - m_directory.size()));
        m_directory.insert(m_directory.end(), bytes, bytes + run);
        if (m_directory.size() == m_directoryBytes) {
            readEntries();
            if (m_limit != 0) {
                kept.keep(m_directory.data(), m_directory.size());
            }
            m_directory = std::vector<unsigned char>();
        }
        return run;
    }

    /** One entry of the directory, as it stands. */
    struct Entry {
        uint64_t tag;
        uint64_t type;
        uint64_t count;
        /** Where the entry lies in the directory. */
        size_t at;
        /** The bytes of its values; where they lie when they do not stand in the entry. */
        uint64_t valueBytes;
        bool inlined;
        uint64_t valueOffset;
    };

    /** A run of bytes after the directory: passed over, or offsets of `valueSize` bytes each. */
    struct Region {
        uint64_t start;
        uint64_t end;
        uint64_t valueSize;
        /** Of a run passed over: the bytes passed over up to its end. */
        uint64_t passed;
    };

    Entry entry(size_t index) const
    {
        Entry entry;
        entry.at = countBytes() + index * entryBytes();
        const unsigned char* p = m_directory.data() + entry.at;
        entry.tag = number(p, 2);
        entry.type = number(p + 2, 2);
        entry.count = m_big ? number(p + 4, 8) : number(p + 4, 4);
        entry.valueBytes = saturatedProduct(entry.count, tiffTypeBytes(entry.type));
        entry.inlined = entry.valueBytes <= inlineBytes();
        entry.valueOffset = entry.inlined ? 0 : number(p + valueField(), static_cast<int>(inlineBytes()));
        return entry;
    }

    size_t valueField() const { return m_big ? 12 : 8; }

    /** Reads the whole directory: the picture's size and layout, what is passed over, the limit. */
    void readEntries()
    {
        const size_t entries = (m_directory.size() - countBytes() - inlineBytes()) / entryBytes();
        const uint64_t end = m_ifdOffset + m_directoryBytes;
        uint64_t width = 0, height = 0, bitsPerSample = 0, samples = 1, rowsPerStrip = 0, tileWidth = 0,
                 tileLength = 0, planar = 1;
        bool oldJpeg = false;
        for (size_t i = 0; i < entries; ++i) {
            const Entry e = entry(i);
            // Only a single SHORT, LONG or LONG8 held in the entry itself is read.
            const unsigned char* value = m_directory.data() + e.at + valueField();
            uint64_t single = 0;
            const bool readable = e.count == 1 && (e.type == 3 || e.type == 4 || (e.type == 16 && m_big));
            if (readable) {
                single = number(value, e.type == 3 ? 2 : e.type == 4 ? 4 : 8);
            }
            oldJpeg = oldJpeg || tiffOldJpegOffsetTag(e.tag);
            if (!readable) {
                continue;
            }
            switch (e.tag) {
            case 256:
                width = single;
                break;
            case 257:
                height = single;
                break;
            case 258:
                bitsPerSample = single;
                break;
            case 277:
                samples = single;
                break;
            case 278:
                rowsPerStrip = single;
                break;
            case 284:
                planar = single;
                break;
            case 322:
                tileWidth = single;
                break;
            case 323:
                tileLength = single;
                break;
            default:
                break;
            }
        }
        if (width == 0 || height == 0) {
            refuseAll("its TIFF's first directory gives no picture size");
            return;
        }

        // The streams its layout has (tiles of at least 16 x 16, as TIFF
        // writes them), whose offsets and counts the directory holds.
        const uint64_t planes = planar == 2 ? std::min<uint64_t>(std::max<uint64_t>(samples, 1), 16) : 1;
        const uint64_t across =
            tileWidth > 0 ? (width + std::max<uint64_t>(tileWidth, 16) - 1) / std::max<uint64_t>(tileWidth, 16)
                          : 1;
        const uint64_t rows = tileWidth > 0                               ? std::max<uint64_t>(tileLength, 16)
                              : rowsPerStrip > 0 && rowsPerStrip < height ? rowsPerStrip
                                                                          : height;
        const uint64_t streams = saturatedProduct(saturatedProduct(across, (height + rows - 1) / rows), planes);
        uint64_t directory = m_directoryBytes;
        for (size_t i = 0; i < entries; ++i) {
            const Entry e = entry(i);
            if (tiffStreamTag(e.tag) && !e.inlined) {
                directory = saturatedSum(directory, std::min(e.valueBytes, saturatedProduct(streams, 8)));
            }
        }
        passOverMetadata(entries, end, oldJpeg);

        // Samples of an unknown depth count as 16 bits.
        const uint64_t bits = bitsPerSample > 0 && bitsPerSample <= 64 ? bitsPerSample : 16;
        sizeFrom(width, height, bits * std::min<uint64_t>(samples, 16), 16, "TIFF",
                 saturatedSum(kTiffMetadataBytes, directory));
    }

    /**
     * The values of metadata tags that follow the directory are passed
     * over and their entries given a value of nothing, unless the offsets
     * the file would keep cannot all be counted again without them: those
     * of an old-style JPEG file, of strips or tiles held before the
     * directory, or values that meet what is passed over.
     */
    void passOverMetadata(size_t entries, uint64_t end, bool oldJpeg)
    {
        m_skips.clear();
        m_regions.clear();
        m_region = 0;
        if (oldJpeg) {
            return;
        }
        for (size_t i = 0; i < entries; ++i) {
            const Entry e = entry(i);
            if (passesOver(e, end)) {
                m_skips.push_back({e.valueOffset, saturatedSum(e.valueOffset, e.valueBytes), 0, 0});
            }
        }
        if (m_skips.empty()) {
            return;
        }
        std::sort(m_skips.begin(), m_skips.end(),
                  [](const Region& a, const Region& b) { return a.start < b.start; });
        std::vector<Region> merged;
        for (const Region& skip : m_skips) {
            if (!merged.empty() && skip.start <= merged.back().end) {
                merged.back().end = std::max(merged.back().end, skip.end);
            } else {
                merged.push_back(skip);
            }
        }
        uint64_t passed = 0;
        for (Region& skip : merged) {
            passed = saturatedSum(passed, skip.end - skip.start);
            skip.passed = passed;
        }
        m_skips = merged;
        std::vector<Region> regions = m_skips;
        for (size_t i = 0; i < entries; ++i) {
            const Entry e = entry(i);
            if (tiffStreamOffsetsTag(e.tag) && tiffOffsetBytes(e.type) == 0) {
                m_skips.clear();
                return;
            }
            if (e.inlined || passesOver(e, end)) {
                continue;
            }
            const uint64_t valueEnd = saturatedSum(e.valueOffset, e.valueBytes);
            const bool meets = std::any_of(m_skips.begin(), m_skips.end(), [&](const Region& skip) {
                return e.valueOffset < skip.end && skip.start < valueEnd;
            });
            if (meets || (tiffStreamOffsetsTag(e.tag) && e.valueOffset < end)) {
                m_skips.clear();
                return;
            }
            if (tiffStreamOffsetsTag(e.tag)) {
                regions.push_back({e.valueOffset, valueEnd, tiffOffsetBytes(e.type), 0});
            }
        }
        std::sort(regions.begin(), regions.end(),
                  [](const Region& a, const Region& b) { return a.start < b.start; });
        for (size_t i = 1; i < regions.size(); ++i) {
            if (regions[i].start < regions[i - 1].end) {
                m_skips.clear();
                return;
            }
        }
        m_regions = regions;

        // The directory as it reads without what is passed over.
        for (size_t i = 0; i < entries; ++i) {
            const Entry e = entry(i);
            unsigned char* p = m_directory.data() + e.at;
            unsigned char* value = p + valueField();
            if (passesOver(e, end)) {
                putNumber(p + 4, 1, m_big ? 8 : 4);
                std::fill(value, value + inlineBytes(), 0);
            } else if (!e.inlined && e.valueOffset >= end) {
                putNumber(value, counted(e.valueOffset), static_cast<int>(inlineBytes()));
            } else if (e.inlined && tiffStreamOffsetsTag(e.tag)) {
                const int size = static_cast<int>(tiffOffsetBytes(e.type));
                for (uint64_t at = 0; at < e.valueBytes; at += static_cast<uint64_t>(size)) {
                    putNumber(value + at, counted(number(value + at, size)), size);
                }
            }
        }
        // Only this directory is read; what follows it counts for nothing.
        std::fill(m_directory.end() - static_cast<long>(inlineBytes()), m_directory.end(), 0);
    }

    /**
     * Whether the value of `e` is metadata to pass over: it follows the
     * directory that ends at `end`, and a value of its type stands in the
     * entry in its place.
     */
    bool passesOver(const Entry& e, uint64_t end) const
    {
        return tiffMetadataTag(e.tag) && !e.inlined && e.valueOffset >= end &&
               tiffTypeBytes(e.type) <= inlineBytes();
    }

    /** An offset of the file as it counts in what is kept. */
    uint64_t counted(uint64_t offset) const
    {
        // The last run passed over that begins at or before the offset.
        const auto after = std::upper_bound(m_skips.begin(), m_skips.end(), offset,
                                            [](uint64_t at, const Region& skip) { return at < skip.start; });
        if (after == m_skips.begin()) {
            return offset;
        }
        const Region& skip = *(after - 1);
        const uint64_t before = skip.passed - (skip.end - skip.start);
        return offset < skip.end ? skip.start - before : offset - skip.passed;
    }

    /** Takes bytes that follow the directory; how many. */
    size_t readAfterDirectory(const unsigned char* bytes, size_t count, uint64_t position, TSInflatedBytes& kept)
    {
        while (m_region < m_regions.size() && m_regions[m_region].end <= position) {
            ++m_region;
        }
        if (m_region == m_regions.size() || position < m_regions[m_region].start) {
            const size_t run =
                m_region == m_regions.size()
                    ? count
                    : static_cast<size_t>(std::min<uint64_t>(count, m_regions[m_region].start - position));
            kept.keep(bytes, run);
            return run;
        }
        const Region& region = m_regions[m_region];
        const size_t run = static_cast<size_t>(std::min<uint64_t>(count, region.end - position));
        if (region.valueSize == 0) {
            return run; // passed over
        }
        for (size_t i = 0; i < run; ++i) {
            m_field.push_back(bytes[i]);
            if (m_field.size() == region.valueSize) {
                const int size = static_cast<int>(region.valueSize);
                putNumber(m_field.data(), counted(number(m_field.data(), size)), size);
                kept.keep(m_field.data(), m_field.size());
                m_field.clear();
            }
        }
        return run;
    }

    size_t m_pixelLimit;
    Kind m_kind;
    uint64_t m_offset;
    std::vector<unsigned char> m_start;
    uint64_t m_limit;
    std::string m_reason;
    /** The limit follows the picture's size (or a refusal). */
    bool m_sized;
    /** The bytes of a field being read: a chunk head, a directory entry. */
    std::vector<unsigned char> m_field;
    /** Bytes of the chunk still to pass. */
    uint64_t m_skip;
    bool m_keepChunk;
    bool m_pngEnded;
    TSJpegMarkerReader m_jpeg;
    /** Where the JPEG's kept bytes go while it reads. */
    TSInflatedBytes* m_kept = nullptr;
    bool m_little = true;
    bool m_big = false;
    /** Where the first directory lies. */
    uint64_t m_ifdOffset;
    /** The directory while it is read; its bytes once its count is read (else 0). */
    std::vector<unsigned char> m_directory;
    uint64_t m_directoryBytes = 0;
    /** The values passed over after the directory, merged, in order. */
    std::vector<Region> m_skips;
    /** Those and the offsets of strips or tiles after the directory, in order; the one reached. */
    std::vector<Region> m_regions;
    size_t m_region = 0;
};

} // namespace

std::unique_ptr<TSInflateFilter> tsEmbeddedPictureFilter(size_t pixelLimit)
{
    return std::make_unique<EmbeddedPictureFilter>(pixelLimit);
}

} // namespace tessera
