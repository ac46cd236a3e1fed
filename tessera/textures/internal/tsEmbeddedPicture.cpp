#include "textures/internal/tsEmbeddedPicture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "textures/TSImage.h"
#include "textures/internal/TSJpegMarkerReader.h"

namespace tessera {

namespace {

/**
 * The metadata a TIFF file may hold beside its picture (ICC profiles, EXIF,
 * an editor's XMP history): tools write well under this.
 */
constexpr uint64_t kTiffMetadataBytes = uint64_t(1) << 20;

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
 * is read wherever its offsets point, so it keeps all its bytes, within
 * twice what its first directory (IFD) announces as stored, the headers'
 * room and kTiffMetadataBytes for what tools write beside the picture.
 * Bytes that begin no such picture are refused from their head, and a file
 * whose head never tells its picture's size when it ends.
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
        m_countRead = false;
        m_entriesLeft = 0;
        m_width = m_height = 0;
        m_bitsPerSample = 0;
        m_samples = 1;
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
            kept.keep(bytes, count);
            readTiff(bytes, count);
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

    /** The first directory, wherever it lies: its count, then its entries one by one. */
    void readTiff(const unsigned char* bytes, size_t count)
    {
        const size_t countBytes = m_big ? 8 : 2;
        const size_t entryBytes = m_big ? 20 : 12;
        uint64_t position = m_offset;
        size_t at = 0;
        while (at < count && !m_sized && m_limit != 0) {
            if (position < m_ifdOffset) {
                const uint64_t gap = m_ifdOffset - position;
                if (gap >= count - at) {
                    return; // the directory lies further on
                }
                at += static_cast<size_t>(gap);
                position += gap;
                continue;
            }
            // The directory's bytes follow each other from here.
            m_field.push_back(bytes[at++]);
            ++position;
            if (!m_countRead && m_field.size() == countBytes) {
                m_entriesLeft = number(m_field.data(), static_cast<int>(countBytes));
                m_countRead = true;
                m_field.clear();
            } else if (m_countRead && m_field.size() == entryBytes) {
                readTiffEntry(m_field.data());
                m_field.clear();
                --m_entriesLeft;
            }
            if (m_countRead && m_entriesLeft == 0) {
                if (m_width == 0 || m_height == 0) {
                    refuseAll("its TIFF's first directory gives no picture size");
                    return;
                }
                // Samples of an unknown depth count as 16 bits.
                const uint64_t bits = m_bitsPerSample > 0 && m_bitsPerSample <= 64 ? m_bitsPerSample : 16;
                sizeFrom(m_width, m_height, bits * std::min<uint64_t>(m_samples, 16), 16, "TIFF",
                         kTiffMetadataBytes);
            }
        }
    }

    void readTiffEntry(const unsigned char* entry)
    {
        const uint64_t tag = number(entry, 2);
        const uint64_t type = number(entry + 2, 2);
        const uint64_t items = m_big ? number(entry + 4, 8) : number(entry + 4, 4);
        const unsigned char* value = entry + (m_big ? 12 : 8);
        // Only a single SHORT, LONG or LONG8 held in the entry itself is read.
        uint64_t number1 = 0;
        if (items != 1) {
            return;
        }
        if (type == 3) {
            number1 = number(value, 2);
        } else if (type == 4) {
            number1 = number(value, 4);
        } else if (type == 16 && m_big) {
            number1 = number(value, 8);
        } else {
            return;
        }
        if (tag == 256) {
            m_width = number1;
        } else if (tag == 257) {
            m_height = number1;
        } else if (tag == 258) {
            m_bitsPerSample = number1;
        } else if (tag == 277) {
            m_samples = number1;
        }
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
    bool m_countRead = false;
    uint64_t m_entriesLeft = 0;
    uint64_t m_width;
    uint64_t m_height;
    uint64_t m_bitsPerSample;
    uint64_t m_samples;
};

} // namespace

std::unique_ptr<TSInflateFilter> tsEmbeddedPictureFilter(size_t pixelLimit)
{
    return std::make_unique<EmbeddedPictureFilter>(pixelLimit);
}

} // namespace tessera
