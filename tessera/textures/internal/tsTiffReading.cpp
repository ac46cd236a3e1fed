#include "textures/internal/tsTiffReading.h"

#include <algorithm>
#include <cstring>

namespace tessera {

namespace {

/** The most bytes of one value of a directory that libtiff is given room for while the map is read. */
constexpr uint64_t kMostValueBytes = uint64_t(1) << 20;

tmsize_t tiffWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    TSTiffPlace* place = static_cast<TSTiffPlace*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) {
        base = place->offset;
    } else if (whence == SEEK_END) {
        base = place->size;
        place->lengthAsked = true;
    } else if (whence != SEEK_SET) {
        return static_cast<toff_t>(-1);
    }
    // Offsets arrive as unsigned; a negative relative move wraps around.
    place->offset = base + offset;
    return place->offset;
}

int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    TSTiffPlace* place = static_cast<TSTiffPlace*>(handle);
    place->lengthAsked = true;
    return place->size;
}

int tiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

int tiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

/** A file of which some bytes are held, as libtiff reads it, its directory as shown. */
struct HeldFile : TSTiffPlace {
    const TSHeldBytes* held;
    const std::vector<TSByteRun>* counting;
    const TSTiffShownDirectory* shown;
    bool unknown = false;

    uint64_t shownEnd() const { return shown->at + shown->bytes.size(); }

    /** Whether the bytes of [start, end) that the shown directory does not give are held. */
    bool available(uint64_t start, uint64_t end) const
    {
        const uint64_t before = std::min(end, shown->at);
        const uint64_t after = std::max(start, shownEnd());
        return (start >= before || held->holds(start, before)) && (after >= end || held->holds(after, end));
    }

    /** Copies [start, end), available, to `out`. */
    void copy(uint64_t start, uint64_t end, unsigned char* out) const
    {
        for (uint64_t at = start; at < end;) {
            if (at >= shown->at && at < shownEnd()) {
                const uint64_t to = std::min(end, shownEnd());
                std::memcpy(out + (at - start), shown->bytes.data() + (at - shown->at),
                            static_cast<size_t>(to - at));
                at = to;
            } else {
                const uint64_t to = at < shown->at ? std::min(end, shown->at) : end;
                held->copy(at, to, out + (at - start));
                at = to;
            }
        }
    }
};

tmsize_t heldRead(thandle_t handle, void* out, tmsize_t length)
{
    HeldFile* file = static_cast<HeldFile*>(static_cast<TSTiffPlace*>(handle));
    if (length <= 0 || file->offset >= file->size) {
        return 0;
    }
    const uint64_t start = file->offset;
    const uint64_t end = start + std::min<uint64_t>(static_cast<uint64_t>(length), file->size - start);
    if (!file->available(start, end)) {
        // Pixels, or metadata passed over: libtiff reads no such bytes for
        // the map. A value that counts, not held, leaves the map unknown.
        for (const TSByteRun& run : *file->counting) {
            const uint64_t from = std::max(start, run.start);
            const uint64_t to = std::min(end, run.end);
            if (from < to && !file->available(from, to)) {
                file->unknown = true;
            }
        }
        return 0;
    }
    file->copy(start, end, static_cast<unsigned char*>(out));
    file->offset = end;
    return static_cast<tmsize_t>(end - start);
}

/** A file in memory, as libtiff reads it. */
struct MemoryFile : TSTiffPlace {
    const unsigned char* bytes;
};

tmsize_t memoryRead(thandle_t handle, void* out, tmsize_t length)
{
    MemoryFile* file = static_cast<MemoryFile*>(static_cast<TSTiffPlace*>(handle));
    if (length <= 0 || file->offset >= file->size) {
        return 0;
    }
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(length), file->size - file->offset);
    std::memcpy(out, file->bytes + file->offset, static_cast<size_t>(count));
    file->offset += count;
    return static_cast<tmsize_t>(count);
}

/**
 * The tags libtiff knows, its codecs' included: asked of libtiff itself
 * over a file of one grey pixel, each codec it has set on it in turn (a
 * codec's tags stay known once set).
 */
std::vector<bool> knownTags()
{
    // A little-endian TIFF file: its header, a directory of eight entries
    // (width, length, bits, compression, photometric, strip offset,
    // samples, strip byte count), no next one, and its pixel.
    static const unsigned char s_pixel[] = {
        'I',  'I',  42, 0, 8, 0, 0, 0, 8,   0,                   //
        0x00, 0x01, 3,  0, 1, 0, 0, 0, 1,   0, 0, 0,             // width 1
        0x01, 0x01, 3,  0, 1, 0, 0, 0, 1,   0, 0, 0,             // length 1
        0x02, 0x01, 3,  0, 1, 0, 0, 0, 8,   0, 0, 0,             // 8 bits
        0x03, 0x01, 3,  0, 1, 0, 0, 0, 1,   0, 0, 0,             // no compression
        0x06, 0x01, 3,  0, 1, 0, 0, 0, 1,   0, 0, 0,             // black is zero
        0x11, 0x01, 4,  0, 1, 0, 0, 0, 110, 0, 0, 0,             // the strip at 110
        0x15, 0x01, 3,  0, 1, 0, 0, 0, 1,   0, 0, 0,             // one sample
        0x17, 0x01, 4,  0, 1, 0, 0, 0, 1,   0, 0, 0, 0, 0, 0, 0, // one byte; no next directory
        0x7F,
    };
    std::vector<bool> known(65536, true);
    MemoryFile file;
    file.size = sizeof s_pixel;
    file.bytes = s_pixel;
    TIFF* tiff = tsTiffOpen(&file, memoryRead, kMostValueBytes);
    if (!tiff) {
        // Every tag is then shown to libtiff.
        return known;
    }
    if (TIFFCodec* codecs = TIFFGetConfiguredCODECs()) {
        for (const TIFFCodec* codec = codecs; codec->name; ++codec) {
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, codec->scheme);
        }
        _TIFFfree(codecs);
    }
    for (uint32_t tag = 0; tag < known.size(); ++tag) {
        known[tag] = TIFFFindField(tiff, tag, TIFF_ANY) != nullptr;
    }
    TIFFClose(tiff);
    return known;
}

} // namespace

TIFF* tsTiffOpen(TSTiffPlace* place, TIFFReadWriteProc read, uint64_t mostAllocated)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        options, static_cast<tmsize_t>(std::min<uint64_t>(mostAllocated, TIFF_TMSIZE_T_MAX)));
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", place, read, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                   tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

std::vector<TSByteRun> tsMergedRuns(std::vector<TSByteRun> runs)
{
    std::sort(runs.begin(), runs.end(), [](const TSByteRun& a, const TSByteRun& b) { return a.start < b.start; });
    std::vector<TSByteRun> merged;
    for (const TSByteRun& run : runs) {
        if (run.start >= run.end) {
            continue;
        }
        if (!merged.empty() && run.start <= merged.back().end) {
            merged.back().end = std::max(merged.back().end, run.end);
        } else {
            merged.push_back(run);
        }
    }
    return merged;
}

bool tsTiffKnownTag(uint64_t tag)
{
    static const std::vector<bool> s_known = knownTags();
    return tag < s_known.size() && s_known[static_cast<size_t>(tag)];
}

void TSHeldBytes::hold(const std::vector<TSByteRun>& runs)
{
    std::vector<TSByteRun> all = runs;
    all.insert(all.end(), m_wanted.begin(), m_wanted.end());
    m_wanted = tsMergedRuns(std::move(all));
}

void TSHeldBytes::append(uint64_t start, const unsigned char* bytes, size_t count)
{
    if (count == 0) {
        return;
    }
    if (m_pieces.empty() || start > m_pieces.back().end()) {
        m_pieces.push_back({start, std::vector<unsigned char>()});
    }
    m_pieces.back().bytes.insert(m_pieces.back().bytes.end(), bytes, bytes + count);
}

void TSHeldBytes::give(const unsigned char* bytes, size_t count, uint64_t at)
{
    const uint64_t end = at + count;
    auto run = std::upper_bound(m_wanted.begin(), m_wanted.end(), at,
                                [](uint64_t offset, const TSByteRun& r) { return offset < r.end; });
    for (; run != m_wanted.end() && run->start < end; ++run) {
        const uint64_t from = std::max(at, run->start);
        put(bytes + (from - at), from, std::min(end, run->end));
    }
}

void TSHeldBytes::put(const unsigned char* bytes, uint64_t start, uint64_t end)
{
    // The piece that holds `start` or ends where it stands, else a new one.
    auto piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), start,
                                  [](uint64_t offset, const Piece& p) { return offset < p.start; });
    if (piece != m_pieces.begin() && (piece - 1)->end() >= start) {
        --piece;
    } else {
        piece = m_pieces.insert(piece, Piece{start, std::vector<unsigned char>()});
    }
    const uint64_t within = std::min(end, piece->end());
    if (within > start) {
        std::memcpy(piece->bytes.data() + (start - piece->start), bytes, static_cast<size_t>(within - start));
    }
    piece->bytes.insert(piece->bytes.end(), bytes + (within - start), bytes + (end - start));
    // The pieces it now meets become part of it.
    auto next = piece + 1;
    while (next != m_pieces.end() && next->start <= piece->end()) {
        if (next->end() > piece->end()) {
            piece->bytes.insert(piece->bytes.end(), next->bytes.begin() + (piece->end() - next->start),
                                next->bytes.end());
        }
        next = m_pieces.erase(next);
    }
}

bool TSHeldBytes::holds(uint64_t start, uint64_t end) const
{
    const auto piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), start,
                                        [](uint64_t offset, const Piece& p) { return offset < p.end(); });
    return start >= end || (piece != m_pieces.end() && piece->start <= start && end <= piece->end());
}

void TSHeldBytes::copy(uint64_t start, uint64_t end, unsigned char* out) const
{
    const auto piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), start,
                                        [](uint64_t offset, const Piece& p) { return offset < p.end(); });
    std::memcpy(out, piece->bytes.data() + (start - piece->start), static_cast<size_t>(end - start));
}

TSByteRun TSTiffReadMap::run(size_t index) const
{
    uint64_t bytes = byteCounts[index];
    if (compression == COMPRESSION_NONE) {
        bytes = std::max(bytes, (index + 1) % stripsPerPlane == 0 ? lastDecodedBytes : decodedBytes);
    }
    const uint64_t start = offsets[index];
    return {start, bytes > UINT64_MAX - start ? UINT64_MAX : start + bytes};
}

bool TSTiffReadMap::sameLayout(const TSTiffReadMap& other) const
{
    return opened == other.opened && unknown == other.unknown && tiled == other.tiled &&
           compression == other.compression && offsets.size() == other.offsets.size() &&
           byteCounts == other.byteCounts && decodedBytes == other.decodedBytes &&
           lastDecodedBytes == other.lastDecodedBytes && stripsPerPlane == other.stripsPerPlane;
}

bool TSTiffReadMap::operator==(const TSTiffReadMap& other) const
{
    return sameLayout(other) && offsets == other.offsets;
}

TSTiffReadMap tsTiffReadMap(const TSHeldBytes& held, uint64_t length, const std::vector<TSByteRun>& counting,
                            size_t mostStreams, const TSTiffShownDirectory& shown)
{
    TSTiffReadMap map;
    HeldFile file;
    file.size = length;
    file.held = &held;
    file.counting = &counting;
    file.shown = &shown;
    // The offsets and counts of that many, or a value of the directory.
    TIFF* tiff = tsTiffOpen(&file, heldRead, std::max<uint64_t>(uint64_t(mostStreams) * 8, kMostValueBytes));
    if (!tiff) {
        map.unknown = file.unknown;
        map.lengthAsked = file.lengthAsked;
        return map;
    }
    map.opened = true;
    // A tag left out that libtiff knows (a codec's, say) may count.
    for (const uint16_t tag : shown.leftOut) {
        map.unknown = map.unknown || TIFFFindField(tiff, tag, TIFF_ANY) != nullptr;
    }
    map.tiled = TIFFIsTiled(tiff) != 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &map.compression);
    const uint64_t count = map.tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    map.decodedBytes = map.tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
    map.lastDecodedBytes = map.decodedBytes;
    // The last strip of a plane decodes to the rows left.
    uint32_t rows = 0;
    uint32_t rowsPerStrip = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &rows);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::min(rowsPerStrip, rows);
    if (!map.tiled && rowsPerStrip > 0) {
        map.stripsPerPlane = (rows - 1) / rowsPerStrip + 1;
        map.lastDecodedBytes = TIFFVStripSize64(tiff, rows - (map.stripsPerPlane - 1) * rowsPerStrip);
    }
    if (count > mostStreams) {
        map.unknown = true;
    } else {
        map.offsets.reserve(static_cast<size_t>(count));
        map.byteCounts.reserve(static_cast<size_t>(count));
        for (uint32_t i = 0; i < count; ++i) {
            map.offsets.push_back(TIFFGetStrileOffset(tiff, i));
            map.byteCounts.push_back(TIFFGetStrileByteCount(tiff, i));
        }
    }
    TIFFClose(tiff);
    map.unknown = map.unknown || file.unknown;
    map.lengthAsked = file.lengthAsked;
    return map;
}

} // namespace tessera
