#include "textures/internal/tsEmbeddedPicture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "core/TSCostBudget.h"
#include "textures/TSImage.h"
#include "textures/internal/TSJpegMarkerReader.h"
#include "textures/internal/tsTiffReading.h"

namespace tessera {

namespace {

/**
 * The values a TIFF file's first directory may keep beside its picture
 * that are not passed over (texts and tables of no tag known as metadata,
 * a metadata value of a type that no entry holds): tools write well under
 * this.
 */
constexpr uint64_t kTiffMetadataBytes = uint64_t(1) << 20;

/** The most entries of a directory that libtiff reads; it refuses a file whose first directory holds more. */
constexpr uint64_t kTiffMostEntries = 4096;

/** The most strips or tiles of a TIFF picture read apart; the file of a picture of more is kept whole. */
constexpr size_t kTiffMostStreams = size_t(1) << 20;

/** A length past any offset a TIFF file's directory can give (a BigTIFF's included). */
constexpr uint64_t kTiffFarLength = uint64_t(1) << 62;

/**
 * What a picture may pass over before a pass records what it keeps after,
 * for the next pass to give without inflating that again, where its
 * picture's own need (the filter's limit) is less: inflating a few MiB
 * twice costs some milliseconds, and the metadata of an ordinary picture is
 * not worth holding its data twice for.
 */
constexpr uint64_t kPassedOverTwiceBytes = uint64_t(4) << 20;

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

/** Field types of whole numbers, which strip or tile offsets may be given in. */
bool tiffWholeNumberType(uint64_t type)
{
    return type != 2 && type != 5 && type != 7 && type != 10 && type != 11 && type != 12 &&
           tiffTypeBytes(type) > 0;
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
 * A file rewritten as it streams: which of its bytes are kept, and what
 * some of the kept ones are replaced with.
 */
class KeptBytes {
public:
    KeptBytes() { keepAll(); }

    /** Keeps every byte as it is. */
    void keepAll()
    {
        m_runs = {{0, UINT64_MAX}};
        m_before = {0};
        m_replaced.clear();
    }

    bool keepsAll() const { return m_runs.size() == 1 && m_runs[0].start == 0 && m_runs[0].end == UINT64_MAX; }

    /** Where the last run kept ends. */
    uint64_t end() const { return m_runs.empty() ? 0 : m_runs.back().end; }

    /** Keeps the bytes of `runs` (in any order, overlapping or not) and no others, as they are. */
    void keep(std::vector<TSByteRun> runs)
    {
        m_runs = tsMergedRuns(std::move(runs));
        m_before.clear();
        m_replaced.clear();
        uint64_t before = 0;
        for (const TSByteRun& run : m_runs) {
            m_before.push_back(before);
            before += run.end - run.start;
        }
    }

    /**
     * Where byte `offset` of the file stands in what is kept: the kept
     * bytes before it (of a byte not kept, where the next kept one stands).
     */
    uint64_t counted(uint64_t offset) const
    {
        const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), offset,
                                          [](uint64_t at, const TSByteRun& r) { return at < r.end; });
        if (run == m_runs.end()) {
            return m_runs.empty() ? 0 : m_before.back() + (m_runs.back().end - m_runs.back().start);
        }
        const size_t index = static_cast<size_t>(run - m_runs.begin());
        return m_before[index] + (offset > run->start ? offset - run->start : 0);
    }

    /** Kept bytes at `at` read `bytes` instead; false where another replacement meets them. */
    bool replace(uint64_t at, std::vector<unsigned char> bytes)
    {
        const auto next = std::upper_bound(m_replaced.begin(), m_replaced.end(), at,
                                           [](uint64_t offset, const Replacement& r) { return offset < r.at; });
        if ((next != m_replaced.end() && next->at < at + bytes.size()) ||
            (next != m_replaced.begin() && (next - 1)->at + (next - 1)->bytes.size() > at)) {
            return false;
        }
        m_replaced.insert(next, {at, std::move(bytes)});
        return true;
    }

    /** The runs replaced. */
    std::vector<TSByteRun> replaced() const
    {
        std::vector<TSByteRun> runs;
        for (const Replacement& r : m_replaced) {
            runs.push_back({r.at, r.at + r.bytes.size()});
        }
        return runs;
    }

    /** Of the file's `count` bytes at `at`, the kept ones, as replaced, go to `kept` (anything that keeps bytes). */
    template <class Kept>
    void keepFrom(const unsigned char* bytes, size_t count, uint64_t at, Kept& kept) const
    {
        const uint64_t end = at + count;
        auto run = std::upper_bound(m_runs.begin(), m_runs.end(), at,
                                    [](uint64_t offset, const TSByteRun& r) { return offset < r.end; });
        for (; run != m_runs.end() && run->start < end; ++run) {
            keepReplaced(bytes, at, std::max(at, run->start), std::min(end, run->end), kept);
        }
    }

    /** The bytes `held` as they stand in what is kept. */
    TSHeldBytes keptOf(const TSHeldBytes& held) const
    {
        TSHeldBytes kept;
        std::vector<unsigned char> bytes;
        for (const TSHeldBytes::Piece& piece : held.pieces()) {
            bytes.clear();
            TSInflatedBytes out;
            out.capacity = piece.bytes.size();
            bytes.resize(piece.bytes.size());
            out.buffer = bytes.data();
            keepFrom(piece.bytes.data(), piece.bytes.size(), piece.start, out);
            kept.append(counted(piece.start), bytes.data(), static_cast<size_t>(out.length));
        }
        return kept;
    }

private:
    struct Replacement {
        uint64_t at;
        std::vector<unsigned char> bytes;
    };

    /** Bytes [from, to) of the file, which `bytes` holds from `at`, kept as replaced. */
    template <class Kept>
    void keepReplaced(const unsigned char* bytes, uint64_t at, uint64_t from, uint64_t to, Kept& kept) const
    {
        auto r =
            std::upper_bound(m_replaced.begin(), m_replaced.end(), from,
                             [](uint64_t offset, const Replacement& x) { return offset < x.at + x.bytes.size(); });
        while (from < to) {
            if (r == m_replaced.end() || r->at >= to) {
                kept.keep(bytes + (from - at), static_cast<size_t>(to - from));
                return;
            }
            if (r->at > from) {
                kept.keep(bytes + (from - at), static_cast<size_t>(r->at - from));
                from = r->at;
            }
            const uint64_t stop = std::min<uint64_t>(to, r->at + r->bytes.size());
            kept.keep(r->bytes.data() + (from - r->at), static_cast<size_t>(stop - from));
            from = stop;
            ++r;
        }
    }

    /** The runs kept, in order, neither overlapping nor touching; the bytes kept before each. */
    std::vector<TSByteRun> m_runs;
    std::vector<uint64_t> m_before;
    /** In order, none overlapping, each within a run kept. */
    std::vector<Replacement> m_replaced;
};

/**
 * Kept bytes in order, in blocks that never move as it grows: what a pass
 * keeps past where it began to record them, which the next pass gives in
 * place of inflating what they come from; and, until a TIFF file is
 * planned, the stream's bytes that are to be recorded as they are kept.
 * What it holds is charged to the inflation's budget as it grows, while
 * the room it must leave beside it (what the output may come to, and what
 * the record may still grow by) stays within the budget's limit; past that
 * the record is dropped: its kept bytes are let go of at once, and it keeps
 * nothing more until it is cleared.
 */
class KeptRecord {
public:
    explicit KeptRecord(TSCostBudget& budget) : m_budget(budget) {}
    ~KeptRecord() { clear(); }
    KeptRecord(const KeptRecord&) = delete;
    KeptRecord& operator=(const KeptRecord&) = delete;

    /** The bytes the budget must keep room for beside the record. */
    void leaveRoom(uint64_t bytes) { m_room = bytes; }

    void keep(const unsigned char* bytes, size_t count)
    {
        while (count > 0 && !m_dropped) {
            if (m_blocks.empty() || m_blocks.back().size() == m_blocks.back().capacity()) {
                // Blocks grow with what is held, up to a size that wastes little.
                const uint64_t size = std::min<uint64_t>(std::max<uint64_t>(m_bytes, 4096), kBlockBytes);
                if (!charge(size)) {
                    return;
                }
                m_blocks.emplace_back();
                m_blocks.back().reserve(static_cast<size_t>(size));
            }
            std::vector<unsigned char>& block = m_blocks.back();
            const size_t run = std::min(count, block.capacity() - block.size());
            block.insert(block.end(), bytes, bytes + run);
            bytes += run;
            count -= run;
            m_bytes += run;
        }
    }

    /** Holds `count` of the stream's bytes at `at`, to record once the file is planned. */
    void holdStream(uint64_t at, const unsigned char* bytes, size_t count)
    {
        if (!m_dropped && charge(count)) {
            m_stream.append(at, bytes, count);
            m_streamBytes += count;
        }
    }

    /** The stream's bytes held. */
    const TSHeldBytes& stream() const { return m_stream; }

    /** Lets go of the stream's bytes held. */
    void letGoOfStream()
    {
        m_stream.clear();
        m_budget.releaseBytes(m_streamBytes);
        m_charged -= m_streamBytes;
        m_streamBytes = 0;
    }

    /** Gives every byte kept to `kept`, in order. */
    void giveTo(TSInflatedBytes& kept) const
    {
        for (const std::vector<unsigned char>& block : m_blocks) {
            kept.keep(block.data(), block.size());
        }
    }

    uint64_t bytes() const { return m_bytes; }
    /** The record passed what the budget has room for: it holds no kept bytes and keeps nothing more. */
    bool dropped() const { return m_dropped; }

    void clear()
    {
        letGoOfStream();
        m_blocks = std::vector<std::vector<unsigned char>>();
        m_bytes = 0;
        m_budget.releaseBytes(m_charged);
        m_charged = 0;
        m_dropped = false;
    }

private:
    static constexpr uint64_t kBlockBytes = 256 * 1024;

    /** Charges `bytes` more held where they and the room fit the budget; else drops the record. */
    bool charge(uint64_t bytes)
    {
        if (!m_budget.refused() &&
            saturatedSum(saturatedSum(m_budget.bytesHeld(), bytes), m_room) <= m_budget.byteLimit() &&
            m_budget.chargeBytes(bytes, "kept bytes recorded")) {
            m_charged += bytes;
            return true;
        }
        // The stream's bytes may be being read: they go with clear().
        m_blocks = std::vector<std::vector<unsigned char>>();
        m_bytes = 0;
        m_budget.releaseBytes(m_charged - m_streamBytes);
        m_charged = m_streamBytes;
        m_dropped = true;
        return false;
    }

    TSCostBudget& m_budget;
    uint64_t m_room = 0;
    std::vector<std::vector<unsigned char>> m_blocks;
    uint64_t m_bytes = 0;
    TSHeldBytes m_stream;
    uint64_t m_streamBytes = 0;
    /** The bytes charged to the budget: the blocks' and the stream's. */
    uint64_t m_charged = 0;
    bool m_dropped = false;
};

/**
 * What of an embedded picture (a particle description's) is kept as it
 * inflates, and how much it may come to: what its decoder reads, within
 * what the picture its header announces can need as stored. What it
 * passes over on the way to the last byte its decoder reads may come to
 * kEmbeddedPicturePassLimit, whatever the pixel limit; once that byte has
 * come, the rest of the stream is not inflated (finished()).
 *
 * The inflation makes two passes over the stream, one that counts what is
 * kept and one that keeps it. Once the counting pass has passed over more
 * than recordAfter() (the limit, and at least kPassedOverTwiceBytes, unless
 * given), it records what it keeps from there on, and the keeping pass stops
 * inflating there and gives the record: what is passed over past that point
 * is inflated once and never held, and the record holds kept bytes alone
 * (within the limit). The record is charged to the inflation's budget as it
 * grows, room left beside it for the most the output may come to (which
 * the keeping pass allocates while the record is held) and, once the
 * picture's size is known, for the most the record may still grow by; one
 * that would pass that is dropped, and the keeping pass inflates the whole
 * stream again, as without a record. It is let go as soon as it is given.
 *
 * A PNG keeps its signature and the chunks the decoder reads (the critical
 * ones and the transparency), within its rows as stored, up to its end
 * chunk. libpng reads the head of every chunk up to the end chunk: one
 * whose type is not four letters, or whose length passes 2^31 - 1, refuses
 * the picture, as libpng refuses it. The other ancillary chunks are passed
 * over; past the first image data chunk, where libpng takes any other chunk
 * for the end of the image data, one empty chunk of the first one's type
 * stands for each run of them, so that image data split around them is
 * read as libpng reads it (and refused alike).
 *
 * A JPEG keeps its frame, tables, scans and the segments libjpeg reads
 * (APP0 and APP14); the other application segments and comments before its
 * first scan (profiles, EXIF, XMP) are passed over as they stream, up to
 * its end of image; what is kept may come to twice the picture its frame
 * header (SOF) announces as stored and the headers' room.
 *
 * A TIFF file (either byte order, classic or BigTIFF) keeps what libtiff
 * reads of it for its picture, and nothing else: its header, its first
 * directory (IFD), the values of the directory but those of metadata
 * (tiffMetadataTag) and the repeats of its strip or tile offsets and
 * counts that libtiff never reads, and its strips or tiles as libtiff
 * reads them. Which those are is libtiff's own reading of the directory
 * (tsTiffReadMap, once, shown the directory without the tags it does not
 * know), once the stream has given the directory and the values it reads;
 * until then the bytes are counted as they come, the values passed over as
 * such, and only the values libtiff reads are held, as their bytes come.
 * The directory is kept as it reads without what is passed over: such an
 * entry holds a value of nothing, every offset counts without what is not
 * kept, and there is no next directory. A file whose map depends on its
 * length otherwise than any file holding every kept byte would give it, or
 * that libtiff would read otherwise rewritten (a strip or tile over the
 * directory, the header or the offsets that change, an old-style JPEG,
 * values before the directory), is kept whole. What it keeps may come to
 * twice what the directory announces as stored, the headers' room, the
 * directory and the offsets and counts of the strips or tiles its layout
 * has, and kTiffMetadataBytes for the values kept beside them. Bytes that
 * begin no such picture are refused from their head, and a file whose head
 * never tells its picture's size when it ends.
 */
class EmbeddedPictureFilter : public TSInflateFilter, private TSJpegMarkerReader::Listener {
public:
    EmbeddedPictureFilter(size_t pixelLimit, TSCostBudget& budget, uint64_t recordAfter)
        : m_pixelLimit(pixelLimit), m_recordAfter(recordAfter), m_record(budget)
    {
        restart();
    }

    void restart() override
    {
        // A pass that went to its end recording hands the record on: the
        // next one gives it where it began.
        m_replaying = m_recording && m_ended && m_limit != 0;
        m_recording = false;
        m_recordDropped = false;
        if (!m_replaying) {
            m_record.clear();
            m_recordFrom = UINT64_MAX;
        }
        m_record.letGoOfStream();
        m_offset = 0;
        m_passedOver = 0;
        m_finished = false;
        // The file's second pass keeps what its first counted.
        if (m_kind == Kind::Tiff && m_planned && m_ended && m_limit != 0) {
            m_ended = false;
            return;
        }
        m_kind = Kind::Unknown;
        m_start.clear();
        m_limit = tsImageDataLimit(m_pixelLimit);
        m_reason = "its data inflates past the " + std::to_string(m_limit) +
                   " bytes a picture within the pixel limit can need";
        m_sized = false;
        m_field.clear();
        m_skip = 0;
        m_keepChunk = true;
        m_pngEnded = false;
        m_pngData = false;
        m_standingIn = false;
        m_jpeg.restart();
        m_ifdOffset = 0;
        m_directory.clear();
        m_directoryBytes = 0;
        m_entries.clear();
        m_held.clear();
        m_values.clear();
        m_metadata.clear();
        m_holdEnd = 0;
        m_holdable = true;
        m_streamed = 0;
        m_planned = false;
        m_planPosition = 0;
        m_ended = false;
        m_rewrite.keepAll();
        m_lastKeptEnd = UINT64_MAX;
        m_map = TSTiffReadMap();
        m_lengthCounts = false;
        m_shown = TSTiffShownDirectory();
        m_keptShown = TSTiffShownDirectory();
    }

    void take(const unsigned char* bytes, size_t count, TSInflatedBytes& kept) override
    {
        m_out = &kept;
        if (m_replaying && taken() + count >= m_recordFrom) {
            // What was recorded from here on is given, not inflated again.
            takeStream(bytes, static_cast<size_t>(m_recordFrom - taken()));
            if (m_limit != 0 && !m_finished) {
                m_record.giveTo(kept);
                finish();
            }
            m_record.clear();
        } else {
            takeStream(bytes, count);
            if (!m_replaying && !m_recording && !m_recordDropped && !kept.buffer && !m_finished && m_limit != 0 &&
                m_passedOver > recordAfter()) {
                m_recording = true;
                m_recordFrom = taken();
            }
        }
        m_out = nullptr;
    }

    void end() override
    {
        if (!m_sized) {
            refuseAll(m_kind == Kind::Png    ? "its PNG ends before its header"
                      : m_kind == Kind::Jpeg ? "its JPEG has no frame header before its image data"
                      : m_kind == Kind::Tiff ? "its TIFF has no first directory that gives a picture size"
                                             : "its data is too short for a picture");
        } else if (m_kind == Kind::Tiff && m_limit != 0) {
            endTiff();
        }
        m_ended = true;
    }

    bool finished() const override { return m_finished; }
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

    /** All the decoder reads has come: the rest of the stream is not inflated. */
    void finish()
    {
        m_finished = true;
        m_ended = true;
        m_held.clear();
        m_record.letGoOfStream();
    }

    /** Where kept bytes go: the pass's output, and the record while the pass records. */
    struct Output {
        EmbeddedPictureFilter& filter;
        void keep(const unsigned char* bytes, size_t count) const { filter.keep(bytes, count); }
    };

    /** What the pass may pass over before it records what it keeps. */
    uint64_t recordAfter() const
    {
        return m_recordAfter != kRecordAfterPictureNeed ? m_recordAfter
                                                        : std::max(kPassedOverTwiceBytes, m_sized ? m_limit : 0);
    }

    /** The bytes of the stream taken so far. */
    uint64_t taken() const { return m_kind == Kind::Unknown ? m_start.size() : m_offset; }

    /** The stream's next bytes, read as its picture's kind reads them. */
    void takeStream(const unsigned char* bytes, size_t count)
    {
        // The first bytes say what the picture is; the kind's reader then
        // reads the stream from its first byte.
        while (m_kind == Kind::Unknown && count > 0) {
            m_start.push_back(*bytes++);
            --count;
            if (m_start.size() == kStartBytes) {
                judgeStart();
            }
        }
        if (m_kind != Kind::Unknown) {
            read(bytes, count);
        }
    }

    /** Keeps `count` bytes (none given: counted only), and records them once the pass records. */
    void keep(const unsigned char* bytes, size_t count)
    {
        m_out->keep(bytes, count);
        if (m_recording) {
            m_record.leaveRoom(recordRoom());
            m_record.keep(bytes, count);
            endDroppedRecord();
        }
    }

    /**
     * What the budget must have room for beside the record: the most the
     * output may come to (the keeping pass allocates it while the record is
     * held) and, once the picture's size is known, what the record may
     * still grow by, so that a record that may not fit is dropped as it
     * begins rather than once it has grown.
     */
    uint64_t recordRoom() const
    {
        const uint64_t output = std::min<uint64_t>(m_limit, tsImageDataLimit(m_pixelLimit));
        return m_sized ? saturatedSum(output, output - std::min(output, m_out->length)) : output;
    }

    /** A record dropped for want of room ends recording for the pass: the keeping pass inflates it all. */
    void endDroppedRecord()
    {
        if (m_record.dropped()) {
            m_recording = false;
            m_recordDropped = true;
            m_record.clear();
        }
    }

    /** Counts bytes passed over before the last one the decoder reads: refused past what a picture's data may be. */
    void passOver(uint64_t count)
    {
        m_passedOver = saturatedSum(m_passedOver, count);
        if (m_passedOver > kEmbeddedPicturePassLimit && m_limit != 0) {
            refuseAll("it passes over more than the " + std::to_string(kEmbeddedPicturePassLimit) +
                      " bytes a picture within the engine's pixel budget may have");
        }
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

    void judgeStart()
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
            if (m_ifdOffset < headerBytes()) {
                refuseAll("its TIFF's first directory lies inside its header");
            }
            // libtiff reads the header first.
            m_held.hold({{0, headerBytes()}});
            m_held.give(head, static_cast<size_t>(headerBytes()), 0);
        } else {
            m_kind = Kind::None;
            refuseAll("its data begins no PNG, JPEG or TIFF picture");
            return;
        }
        // The reader of the kind reads the first bytes as any others.
        const std::vector<unsigned char> start = m_start;
        read(start.data(), start.size());
    }

    void read(const unsigned char* bytes, size_t count)
    {
        switch (m_kind) {
        case Kind::Png:
            readPng(bytes, count);
            break;
        case Kind::Jpeg:
            m_jpeg.read(bytes, count, *this);
            if (m_jpeg.stopped() && !m_sized && m_limit != 0) {
                refuseAll("its JPEG has no frame header before its image data");
            } else if (m_jpeg.ended()) {
                // libjpeg reads nothing past the end of the image.
                finish();
            }
            break;
        case Kind::Tiff:
            readTiff(bytes, count);
            break;
        default:
            break;
        }
        m_offset += count;
    }

    /** Signature kept; each chunk's 8-byte head, then its data and CRC, kept or passed over whole. */
    void readPng(const unsigned char* bytes, size_t count)
    {
        size_t at = 0;
        if (m_offset < 8) {
            const size_t signature = std::min<size_t>(count, static_cast<size_t>(8 - m_offset));
            keep(bytes, signature);
            at = signature;
        }
        while (at < count && !m_finished && m_limit != 0) {
            if (m_skip > 0) {
                const size_t run = static_cast<size_t>(std::min<uint64_t>(m_skip, count - at));
                if (m_keepChunk) {
                    keep(bytes + at, run);
                } else {
                    passOver(run);
                }
                m_skip -= run;
                at += run;
            } else {
                m_field.push_back(bytes[at++]);
                if (m_field.size() == 8) {
                    readChunkHead();
                    m_field.clear();
                }
            }
            if (m_pngEnded && m_skip == 0) {
                finish();
            }
        }
    }

    /** A chunk's head, whole in m_field: the chunk is kept, or passed over (perhaps with a stand-in kept). */
    void readChunkHead()
    {
        const uint32_t length = bigEndian32(m_field.data());
        const unsigned char* type = m_field.data() + 4;
        // libpng refuses such a head wherever it meets it, and it meets every one up to the end chunk.
        if (length > 0x7FFFFFFF || !std::all_of(type, type + 4, [](unsigned char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            })) {
            refuseAll("its PNG holds a chunk whose type is not four letters or whose length passes 2^31 - 1");
            return;
        }
        // Critical chunks (an upper-case first letter) and the transparency;
        // every other ancillary chunk is metadata.
        m_keepChunk = (type[0] & 0x20) == 0 || std::memcmp(type, "tRNS", 4) == 0;
        if (m_keepChunk) {
            keep(m_field.data(), 8);
            m_standingIn = false;
        } else {
            passOver(8);
            // Past the first image data, libpng ends the data at any other
            // chunk: an empty one of the same type stands for the run.
            if (m_pngData && !m_standingIn) {
                unsigned char standIn[12] = {0, 0, 0, 0, type[0], type[1], type[2], type[3]};
                const uLong sum = crc32(crc32(0, nullptr, 0), type, 4);
                for (int i = 0; i < 4; ++i) {
                    standIn[8 + i] = static_cast<unsigned char>(sum >> (24 - 8 * i));
                }
                keep(standIn, sizeof standIn);
                m_standingIn = true;
            }
        }
        m_skip = uint64_t(length) + 4;
        m_pngData = m_pngData || std::memcmp(type, "IDAT", 4) == 0;
        // The decoder reads nothing past the end chunk.
        m_pngEnded = std::memcmp(type, "IEND", 4) == 0;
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
            keep(bytes, count);
        } else if (!m_jpeg.ended()) {
            passOver(count);
        }
    }

    uint64_t number(const unsigned char* p, int size) const
    {
        uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            value |= uint64_t(p[m_little ? i : size - 1 - i]) << (8 * i);
        }
        return value;
    }

    void putNumber(unsigned char* p, uint64_t value, int size) const
    {
        for (int i = 0; i < size; ++i) {
            p[m_little ? i : size - 1 - i] = static_cast<unsigned char>(value >> (8 * i));
        }
    }

    uint64_t headerBytes() const { return m_big ? 16 : 8; }
    size_t countBytes() const { return m_big ? 8 : 2; }
    size_t entryBytes() const { return m_big ? 20 : 12; }
    /** The bytes of a value that stand in its entry, and of an offset. */
    uint64_t inlineBytes() const { return m_big ? 8 : 4; }
    size_t valueField() const { return m_big ? 12 : 8; }
    uint64_t directoryEnd() const { return m_ifdOffset + m_directoryBytes; }

    /**
     * Until its plan, the file's bytes are held where libtiff reads them
     * for the map (its header, its directory, the values that count) and
     * counted as they come, the metadata values as passed over; once it is
     * planned, the kept ones are kept, up to the last.
     */
    void readTiff(const unsigned char* bytes, size_t count)
    {
        uint64_t position = m_offset;
        size_t at = 0;
        while (at < count && m_limit != 0 && !m_finished) {
            if (m_planned) {
                keepPlanned(bytes + at, count - at, position);
                return;
            }
            size_t run = count - at;
            if (position < m_ifdOffset) {
                run = static_cast<size_t>(std::min<uint64_t>(run, m_ifdOffset - position));
            } else if (!m_sized) {
                run = readDirectory(bytes + at, run);
            } else {
                run = static_cast<size_t>(std::min<uint64_t>(run, m_holdEnd - position));
                m_held.give(bytes + at, run, position);
            }
            streamed(bytes + at, run, position);
            at += run;
            position += run;
            if (m_sized && m_limit != 0 && position >= m_holdEnd) {
                plan(position);
            }
        }
    }

    /**
     * Counts bytes that stream past before the plan (`count` at `position`):
     * those of the values passed over as such, the others against the limit.
     * While the pass records, the others are held, to record as they are
     * kept once the file is planned.
     */
    void streamed(const unsigned char* bytes, size_t count, uint64_t position)
    {
        const uint64_t end = position + count;
        uint64_t passed = 0;
        uint64_t counted = position;
        auto countTo = [&](uint64_t to) {
            if (m_recording && to > counted) {
                m_record.leaveRoom(recordRoom());
                m_record.holdStream(counted, bytes + (counted - position), static_cast<size_t>(to - counted));
                endDroppedRecord();
            }
        };
        for (const TSByteRun& metadata : m_metadata) {
            if (metadata.start < end && position < metadata.end) {
                const uint64_t from = std::max(position, metadata.start);
                passed += std::min(end, metadata.end) - from;
                countTo(from);
                counted = std::min(end, metadata.end);
            }
        }
        countTo(end);
        m_streamed = saturatedSum(m_streamed, count - passed);
        if (m_streamed > m_limit) {
            refuseAll(m_reason);
        }
        passOver(passed);
    }

    /**
     * The file's bytes once it is planned: the kept ones are kept; from
     * where it was planned on, those not kept before the last kept one are
     * passed over, and there the stream is done with.
     */
    void keepPlanned(const unsigned char* bytes, size_t count, uint64_t position)
    {
        Output out{*this};
        if (m_rewrite.keepsAll()) {
            m_rewrite.keepFrom(bytes, count, position, out);
            return;
        }
        const uint64_t end = std::min<uint64_t>(position + count, m_lastKeptEnd);
        if (end > position) {
            const uint64_t from = std::max(position, m_planPosition);
            if (end > from) {
                passOver((end - from) - (m_rewrite.counted(end) - m_rewrite.counted(from)));
            }
            m_rewrite.keepFrom(bytes, static_cast<size_t>(end - position), position, out);
        }
        if (end >= m_lastKeptEnd) {
            finish();
        }
    }

    /** Takes bytes of the directory, up to its end; how many. */
    size_t readDirectory(const unsigned char* bytes, size_t count)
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
            m_held.hold({{m_ifdOffset, directoryEnd()}});
            m_held.give(m_directory.data(), m_directory.size(), m_ifdOffset);
            readEntries();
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
        /** Of its values, the bytes held for the map. */
        uint64_t heldBytes;
        /** A later entry of strip or tile offsets or counts than the first: libtiff reads only the first. */
        bool repeat;
        /** Of a tag libtiff does not know: left out of the directory shown to it for the map. */
        bool leftOut;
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
        entry.heldBytes = 0;
        entry.repeat = false;
        entry.leftOut = !tsTiffKnownTag(entry.tag);
        return entry;
    }

    /**
     * Whether the value of `e` is one to pass over (metadata, or a repeat
     * that libtiff never reads): it lies apart from its entry, and a value
     * of its type stands in the entry in its place.
     */
    bool passesOver(const Entry& e) const
    {
        return (tiffMetadataTag(e.tag) || e.repeat) && !e.inlined && tiffTypeBytes(e.type) <= inlineBytes();
    }

    /** Whether the value of `e` lies apart from its entry and is kept. */
    bool keptApart(const Entry& e) const { return !e.inlined && !passesOver(e); }

    /** Whether libtiff reads the value of `e`, kept apart, for the map: held as it streams past. */
    bool heldApart(const Entry& e) const { return keptApart(e) && !e.repeat && !e.leftOut; }

    /** The offsets of the strips or tiles that libtiff reads, kept apart. */
    bool streamOffsetsApart(const Entry& e) const { return tiffStreamOffsetsTag(e.tag) && heldApart(e); }

    TSByteRun valueRun(const Entry& e) const { return {e.valueOffset, saturatedSum(e.valueOffset, e.valueBytes)}; }
    TSByteRun heldRun(const Entry& e) const { return {e.valueOffset, saturatedSum(e.valueOffset, e.heldBytes)}; }

    /**
     * Reads the whole directory: the picture's size and layout, and so the
     * limit; the values to pass over, and those to hold for the map.
     */
    void readEntries()
    {
        const size_t entries = (m_directory.size() - countBytes() - inlineBytes()) / entryBytes();
        uint64_t width = 0, height = 0, bitsPerSample = 0, samples = 1, rowsPerStrip = 0, tileWidth = 0,
                 tileLength = 0, planar = 1;
        bool seen[4] = {};
        for (size_t i = 0; i < entries; ++i) {
            Entry e = entry(i);
            if (tiffStreamTag(e.tag)) {
                bool& first = seen[e.tag == 273 ? 0 : e.tag == 279 ? 1 : e.tag == 324 ? 2 : 3];
                e.repeat = first;
                first = true;
            }
            m_entries.push_back(e);
            // Only a single SHORT, LONG or LONG8 held in the entry itself is read.
            if (e.count != 1 || !(e.type == 3 || e.type == 4 || (e.type == 16 && m_big))) {
                continue;
            }
            const uint64_t single = number(m_directory.data() + e.at + valueField(), e.type == 3   ? 2
                                                                                     : e.type == 4 ? 4
                                                                                                   : 8);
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
        for (const Entry& e : m_entries) {
            if (tiffStreamTag(e.tag) && !e.inlined && !e.repeat) {
                directory = saturatedSum(directory, std::min(e.valueBytes, saturatedProduct(streams, 8)));
            }
        }
        // Samples of an unknown depth count as 16 bits.
        const uint64_t bits = bitsPerSample > 0 && bitsPerSample <= 64 ? bitsPerSample : 16;
        sizeFrom(width, height, bits * std::min<uint64_t>(samples, 16), 16, "TIFF",
                 saturatedSum(kTiffMetadataBytes, directory));
        if (m_limit != 0) {
            holdValues(streams);
        }
    }

    /**
     * The values libtiff reads for the map are held as they stream past:
     * the first offsets and counts of as many strips or tiles as the layout
     * has (`streams`, within those a map is read for), the other values of
     * the tags it knows within kTiffMetadataBytes. A value that lies before
     * the end of the directory has streamed past already (or lies within
     * it): the file is then kept whole.
     */
    void holdValues(uint64_t streams)
    {
        std::vector<TSByteRun> holds;
        uint64_t room = kTiffMetadataBytes;
        for (Entry& e : m_entries) {
            if (passesOver(e)) {
                m_metadata.push_back(valueRun(e));
                continue;
            }
            if (!heldApart(e)) {
                continue;
            }
            e.heldBytes = e.valueBytes;
            if (tiffStreamTag(e.tag)) {
                e.heldBytes =
                    std::min(e.valueBytes, saturatedProduct(std::min<uint64_t>(streams, kTiffMostStreams),
                                                            tiffTypeBytes(e.type)));
            } else {
                e.heldBytes = std::min(e.valueBytes, room);
                room -= e.heldBytes;
            }
            const TSByteRun held = heldRun(e);
            m_holdable = m_holdable && held.start >= directoryEnd();
            m_values.push_back(valueRun(e));
            holds.push_back(held);
            m_holdEnd = std::max(m_holdEnd, held.end);
        }
        m_metadata = tsMergedRuns(std::move(m_metadata));
        if (m_holdable) {
            m_held.hold(holds);
            m_holdEnd = std::max(m_holdEnd, directoryEnd());
            // libtiff reads the directory for the map as it reads it
            // rewritten: without the metadata values, whose bytes are not held.
            std::vector<unsigned char> directory = m_directory;
            for (const Entry& e : m_entries) {
                if (passesOver(e)) {
                    emptyEntry(directory.data() + e.at);
                }
            }
            m_held.give(directory.data(), directory.size(), m_ifdOffset);
            m_shown = shownDirectory(directory, m_ifdOffset);
        } else {
            m_holdEnd = directoryEnd();
        }
    }

    /** `directory` (at `at`) as libtiff is shown it for a map: without the entries left out. */
    TSTiffShownDirectory shownDirectory(const std::vector<unsigned char>& directory, uint64_t at) const
    {
        TSTiffShownDirectory shown;
        for (const Entry& e : m_entries) {
            if (e.leftOut) {
                shown.leftOut.push_back(static_cast<uint16_t>(e.tag));
            }
        }
        if (shown.leftOut.empty()) {
            return shown;
        }
        shown.at = at;
        shown.bytes.resize(countBytes());
        putNumber(shown.bytes.data(), m_entries.size() - shown.leftOut.size(), static_cast<int>(countBytes()));
        for (const Entry& e : m_entries) {
            if (!e.leftOut) {
                shown.bytes.insert(shown.bytes.end(), directory.begin() + static_cast<long>(e.at),
                                   directory.begin() + static_cast<long>(e.at + entryBytes()));
            }
        }
        shown.bytes.insert(shown.bytes.end(), directory.end() - static_cast<long>(inlineBytes()), directory.end());
        return shown;
    }

    /** The entry at `entry` given a value of nothing: one value of its type, zero, in the entry. */
    void emptyEntry(unsigned char* entry) const
    {
        putNumber(entry + 4, 1, static_cast<int>(inlineBytes()));
        std::fill(entry + valueField(), entry + valueField() + inlineBytes(), 0);
    }

    /**
     * Plans which bytes of the file are kept, once the stream has given the
     * directory and the values libtiff reads for the map: what libtiff
     * reads of the file rewritten, or the whole file. The counting pass
     * plans (the next starts planned) and holds no bytes: those kept before
     * the plan are counted without them. A file rewritten is done with at
     * the end of its last kept byte.
     */
    void plan(uint64_t position)
    {
        m_planned = true;
        m_planPosition = position;
        if (!m_holdable || !planRewrite()) {
            m_rewrite.keepAll();
            m_held.clear();
        }
        if (m_out->buffer) {
            refuseAll("its TIFF was planned after its bytes were kept");
            return;
        }
        m_out->keep(nullptr, static_cast<size_t>(m_rewrite.counted(position)));
        if (m_recording) {
            // What streamed past since the record began, as it is kept; a
            // kept byte not held (one of a value passed over) ends the record.
            const uint64_t recorded = m_record.bytes();
            m_record.leaveRoom(recordRoom());
            for (const TSHeldBytes::Piece& piece : m_record.stream().pieces()) {
                m_rewrite.keepFrom(piece.bytes.data(), piece.bytes.size(), piece.start, m_record);
            }
            m_record.letGoOfStream();
            endDroppedRecord();
            if (m_recording &&
                m_record.bytes() - recorded != m_rewrite.counted(position) - m_rewrite.counted(m_recordFrom)) {
                m_recording = false;
                m_record.clear();
            }
        }
        if (!m_rewrite.keepsAll()) {
            m_lastKeptEnd = m_rewrite.end();
            if (position >= m_lastKeptEnd) {
                finish();
            }
        }
    }

    /**
     * The file rewritten as libtiff reads it, where libtiff reads it the
     * same whatever the file's length (its directory read once, at a far
     * length; again at the end of the last kept byte where it asks the
     * length), of a picture whose codec reads no more than its strips or
     * tiles (not an old-style JPEG, which reads its tables where its
     * offsets say), and where the rewritten file is read alike.
     */
    bool planRewrite()
    {
        TSTiffReadMap map = tsTiffReadMap(m_held, kTiffFarLength, m_values, kTiffMostStreams, m_shown);
        if (!map.opened || map.unknown || map.compression == COMPRESSION_OJPEG || !rewriteFrom(map)) {
            return false;
        }
        if (map.lengthAsked &&
            !(tsTiffReadMap(m_held, m_rewrite.end(), m_values, kTiffMostStreams, m_shown) == map)) {
            return false;
        }
        const TSTiffReadMap kept = keptMap(m_rewrite.end());
        if (!readAlike(kept, map)) {
            return false;
        }
        m_lengthCounts = map.lengthAsked || kept.lengthAsked;
        m_map = std::move(map);
        return true;
    }

    /**
     * Plans the file rewritten as libtiff reads it: its header, its
     * directory, the values kept apart and every strip or tile of `map`
     * kept, nothing else; the directory's offsets counted without what is
     * passed over, its metadata entries given a value of nothing and no
     * next directory; the header's offset of the directory and the offsets
     * of the strips or tiles counted the same way. False where a byte
     * replaced is one libtiff reads for something else too.
     */
    bool rewriteFrom(const TSTiffReadMap& map)
    {
        std::vector<TSByteRun> reads = {{0, headerBytes()}, {m_ifdOffset, directoryEnd()}};
        for (const Entry& e : m_entries) {
            if (keptApart(e)) {
                reads.push_back(tiffStreamTag(e.tag) && heldApart(e) ? heldRun(e) : valueRun(e));
            }
        }
        // The strips or tiles, those that meet the one before made one as
        // they come (they mostly follow each other, or share their bytes):
        // a replaced byte that one of them reads is read as something else
        // too, whether they are one read or several.
        const size_t others = reads.size();
        for (size_t i = 0; i < map.offsets.size(); ++i) {
            const TSByteRun run = map.run(i);
            if (reads.size() > others && run.start >= reads.back().start && run.start <= reads.back().end) {
                reads.back().end = std::max(reads.back().end, run.end);
            } else {
                reads.push_back(run);
            }
        }
        m_rewrite.keep(reads);

        std::vector<unsigned char> header(static_cast<size_t>(headerBytes()));
        m_held.copy(0, headerBytes(), header.data());
        putNumber(header.data() + (m_big ? 8 : 4), m_rewrite.counted(m_ifdOffset),
                  static_cast<int>(inlineBytes()));
        std::vector<unsigned char> directory = m_directory;
        for (const Entry& e : m_entries) {
            unsigned char* value = directory.data() + e.at + valueField();
            if (passesOver(e)) {
                emptyEntry(directory.data() + e.at);
            } else if (keptApart(e)) {
                putNumber(value, m_rewrite.counted(e.valueOffset), static_cast<int>(inlineBytes()));
            } else if (tiffStreamOffsetsTag(e.tag) && !e.repeat) {
                relocate(value, e.valueBytes, e.type);
            }
        }
        std::fill(directory.end() - static_cast<long>(inlineBytes()), directory.end(), 0);
        m_keptShown = shownDirectory(directory, m_rewrite.counted(m_ifdOffset));
        if (!replaceChanged(0, std::move(header)) ||
            !replaceChanged(m_ifdOffset, std::move(directory), m_directory)) {
            return false;
        }
        for (const Entry& e : m_entries) {
            if (streamOffsetsApart(e)) {
                std::vector<unsigned char> offsets(static_cast<size_t>(e.heldBytes));
                m_held.copy(e.valueOffset, e.valueOffset + e.heldBytes, offsets.data());
                relocate(offsets.data(), offsets.size(), e.type);
                if (!replaceChanged(e.valueOffset, std::move(offsets))) {
                    return false;
                }
            }
        }
        return replacedAlone(reads);
    }

    /** Strip or tile offsets of `type` in `bytes`, counted as they stand in what is kept. */
    void relocate(unsigned char* offsets, uint64_t bytes, uint64_t type) const
    {
        if (!tiffWholeNumberType(type)) {
            return;
        }
        const int size = static_cast<int>(tiffTypeBytes(type));
        for (uint64_t at = 0; at + size <= bytes; at += static_cast<uint64_t>(size)) {
            putNumber(offsets + at, m_rewrite.counted(number(offsets + at, size)), size);
        }
    }

    /** The kept bytes at `at` replaced with `bytes` where these differ; false where another replacement meets them. */
    bool replaceChanged(uint64_t at, std::vector<unsigned char> bytes)
    {
        std::vector<unsigned char> was(bytes.size());
        m_held.copy(at, at + bytes.size(), was.data());
        return replaceChanged(at, std::move(bytes), was);
    }

    /** The same, the file's bytes there being `was`. */
    bool replaceChanged(uint64_t at, std::vector<unsigned char> bytes, const std::vector<unsigned char>& was)
    {
        return was == bytes || m_rewrite.replace(at, std::move(bytes));
    }

    /** Whether each run replaced is read (`reads`) as one thing alone: the header, the directory, its offsets. */
    bool replacedAlone(const std::vector<TSByteRun>& reads) const
    {
        const std::vector<TSByteRun> replaced = m_rewrite.replaced();
        std::vector<int> meeting(replaced.size(), 0);
        for (const TSByteRun& read : reads) {
            for (size_t i = 0; i < replaced.size(); ++i) {
                meeting[i] +=
                    read.start < read.end && read.start < replaced[i].end && replaced[i].start < read.end;
            }
        }
        return std::all_of(meeting.begin(), meeting.end(), [](int count) { return count == 1; });
    }

    /** libtiff's reading of the file rewritten, of what is kept of `length` bytes. */
    TSTiffReadMap keptMap(uint64_t length) const
    {
        std::vector<TSByteRun> counting;
        for (const TSByteRun& value : m_values) {
            counting.push_back({m_rewrite.counted(value.start), m_rewrite.counted(value.end)});
        }
        return tsTiffReadMap(m_rewrite.keptOf(m_held), m_rewrite.counted(length), counting, kTiffMostStreams,
                             m_keptShown);
    }

    /** Whether `kept`, a reading of the file rewritten, reads the same strips or tiles as `map`, each where its bytes are kept. */
    bool readAlike(const TSTiffReadMap& kept, const TSTiffReadMap& map) const
    {
        if (!kept.sameLayout(map)) {
            return false;
        }
        for (size_t i = 0; i < map.offsets.size(); ++i) {
            if (kept.offsets[i] != m_rewrite.counted(map.offsets[i])) {
                return false;
            }
        }
        return true;
    }

    /**
     * The counting pass reaches the stream's end: a file never planned
     * gives values past its end; a file rewritten whose map depends on the
     * length, cut short before its last kept byte, must be read as planned
     * at its true length.
     */
    void endTiff()
    {
        if (!m_planned) {
            refuseAll("its TIFF's first directory gives values past the end of its data");
        } else if (m_lengthCounts && !m_rewrite.keepsAll() && !m_held.pieces().empty() &&
                   (!(tsTiffReadMap(m_held, m_offset, m_values, kTiffMostStreams, m_shown) == m_map) ||
                    !readAlike(keptMap(m_offset), m_map))) {
            refuseAll("its TIFF is not read alike without its metadata and later pages");
        }
        m_held.clear();
    }

    size_t m_pixelLimit;
    uint64_t m_recordAfter;
    Kind m_kind = Kind::Unknown;
    uint64_t m_offset = 0;
    std::vector<unsigned char> m_start;
    uint64_t m_limit = 0;
    std::string m_reason;
    /** The limit follows the picture's size (or a refusal). */
    bool m_sized;
    /** The bytes of a field being read: a chunk head, a directory entry. */
    std::vector<unsigned char> m_field;
    /** Bytes of the chunk still to pass. */
    uint64_t m_skip;
    bool m_keepChunk;
    bool m_pngEnded;
    /** An image data chunk has come; an empty chunk stands for the chunks passed over since the last kept one. */
    bool m_pngData = false;
    bool m_standingIn = false;
    TSJpegMarkerReader m_jpeg;
    bool m_little = true;
    bool m_big = false;
    /** Where the first directory lies. */
    uint64_t m_ifdOffset;
    /** The directory while it is read; its bytes once its count is read (else 0). */
    std::vector<unsigned char> m_directory;
    uint64_t m_directoryBytes = 0;
    std::vector<Entry> m_entries;
    /** What libtiff reads of the file for the map: its header, its directory, the values kept apart. */
    TSHeldBytes m_held;
    /** The values kept apart, which the map depends on; where the last held ends. */
    std::vector<TSByteRun> m_values;
    uint64_t m_holdEnd = 0;
    /** Whether the values are still to stream past (none lies before the directory's end). */
    bool m_holdable = true;
    /** The metadata values passed over, merged, in order. */
    std::vector<TSByteRun> m_metadata;
    /** The bytes counted before the plan. */
    uint64_t m_streamed = 0;
    /** The file's bytes kept are planned (where the stream stood); a pass with the plan went to its end. */
    bool m_planned = false;
    uint64_t m_planPosition = 0;
    bool m_ended = false;
    KeptBytes m_rewrite;
    /** Where the last kept byte ends (the file rewritten); the stream is done with there. */
    uint64_t m_lastKeptEnd = UINT64_MAX;
    /** libtiff's reading of the file, which the rewritten file is read as; whether either asked the length. */
    TSTiffReadMap m_map;
    bool m_lengthCounts = false;
    /** The directory libtiff is shown for the map, in the file and as kept. */
    TSTiffShownDirectory m_shown;
    TSTiffShownDirectory m_keptShown;
    /** Bytes passed over before the last one the decoder reads; all it reads has come. */
    uint64_t m_passedOver = 0;
    bool m_finished = false;
    /** Where the pass's kept bytes go, while it takes some. */
    TSInflatedBytes* m_out = nullptr;
    /**
     * The pass records what it keeps from m_recordFrom (a byte of the
     * stream) on; a TIFF's bytes that stream past before its plan are held
     * in the record until then, those of the values passed over left out.
     * The pass replays the record of the one before. A record dropped for
     * want of room is not begun again in the pass.
     */
    bool m_recording = false;
    bool m_replaying = false;
    bool m_recordDropped = false;
    uint64_t m_recordFrom = UINT64_MAX;
    KeptRecord m_record;
};

} // namespace

std::unique_ptr<TSInflateFilter> tsEmbeddedPictureFilter(size_t pixelLimit, TSCostBudget& budget,
                                                         uint64_t recordAfter)
{
    return std::make_unique<EmbeddedPictureFilter>(pixelLimit, budget, recordAfter);
}

} // namespace tessera
