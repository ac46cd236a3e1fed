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
    return static_cast<TSTiffPlace*>(handle)->size;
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

/** A file of which some bytes are held, as libtiff reads it. */
struct HeldFile : TSTiffPlace {
    const TSHeldBytes* held;
    const std::vector<TSByteRun>* counting;
    bool unknown = false;
};

tmsize_t heldRead(thandle_t handle, void* out, tmsize_t length)
{
    HeldFile* file = static_cast<HeldFile*>(static_cast<TSTiffPlace*>(handle));
    if (length <= 0 || file->offset >= file->size) {
        return 0;
    }
    const uint64_t start = file->offset;
    const uint64_t end = start + std::min<uint64_t>(static_cast<uint64_t>(length), file->size - start);
    if (!file->held->holds(start, end)) {
        // Pixels, or metadata passed over: libtiff reads no such bytes for
        // the map. A value that counts, not held, leaves the map unknown.
        for (const TSByteRun& run : *file->counting) {
            const uint64_t from = std::max(start, run.start);
            const uint64_t to = std::min(end, run.end);
            if (from < to && !file->held->holds(from, to)) {
                file->unknown = true;
            }
        }
        return 0;
    }
    file->held->copy(start, end, static_cast<unsigned char*>(out));
    file->offset = end;
    return static_cast<tmsize_t>(end - start);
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

void TSHeldBytes::hold(const std::vector<TSByteRun>& runs)
{
    std::vector<TSByteRun> all = runs;
    for (const Piece& piece : m_pieces) {
        all.push_back({piece.start, piece.end()});
    }
    std::vector<Piece> pieces;
    for (const TSByteRun& run : tsMergedRuns(std::move(all))) {
        pieces.push_back({run.start, std::vector<unsigned char>(static_cast<size_t>(run.end - run.start), 0)});
    }
    for (const Piece& piece : m_pieces) {
        const auto into = std::upper_bound(pieces.begin(), pieces.end(), piece.start,
                                           [](uint64_t offset, const Piece& p) { return offset < p.start; }) -
                          1;
        std::copy(piece.bytes.begin(), piece.bytes.end(), into->bytes.begin() + (piece.start - into->start));
    }
    m_pieces = std::move(pieces);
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
    auto piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), at,
                                  [](uint64_t offset, const Piece& p) { return offset < p.end(); });
    for (; piece != m_pieces.end() && piece->start < end; ++piece) {
        const uint64_t from = std::max(at, piece->start);
        const uint64_t to = std::min(end, piece->end());
        std::memcpy(piece->bytes.data() + (from - piece->start), bytes + (from - at),
                    static_cast<size_t>(to - from));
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

bool TSTiffReadMap::operator==(const TSTiffReadMap& other) const
{
    return opened == other.opened && unknown == other.unknown && tiled == other.tiled &&
           compression == other.compression && offsets == other.offsets && byteCounts == other.byteCounts &&
           decodedBytes == other.decodedBytes && lastDecodedBytes == other.lastDecodedBytes &&
           stripsPerPlane == other.stripsPerPlane;
}

TSTiffReadMap tsTiffReadMap(const TSHeldBytes& held, uint64_t length, const std::vector<TSByteRun>& counting,
                            size_t mostStreams)
{
    TSTiffReadMap map;
    HeldFile file;
    file.size = length;
    file.held = &held;
    file.counting = &counting;
    // The offsets and counts of that many, or a value of the directory.
    TIFF* tiff = tsTiffOpen(&file, heldRead, std::max<uint64_t>(uint64_t(mostStreams) * 8, kMostValueBytes));
    if (!tiff) {
        map.unknown = file.unknown;
        return map;
    }
    map.opened = true;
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
        map.offsets.resize(static_cast<size_t>(count));
        map.byteCounts.resize(static_cast<size_t>(count));
        for (uint32_t i = 0; i < count; ++i) {
            map.offsets[i] = TIFFGetStrileOffset(tiff, i);
            map.byteCounts[i] = TIFFGetStrileByteCount(tiff, i);
        }
    }
    TIFFClose(tiff);
    map.unknown = map.unknown || file.unknown;
    return map;
}

} // namespace tessera
