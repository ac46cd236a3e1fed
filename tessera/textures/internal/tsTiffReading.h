#ifndef TESSERA_TEXTURES_INTERNAL_TSTIFFREADING_H
#define TESSERA_TEXTURES_INTERNAL_TSTIFFREADING_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <tiffio.h>

namespace tessera {

/**
 * Where a reader of a TIFF file through libtiff stands: the file's length
 * and its place in it, and whether libtiff asked the length (its size, or
 * a place from its end).
 */
struct TSTiffPlace {
    toff_t size = 0;
    toff_t offset = 0;
    bool lengthAsked = false;
};

/**
 * Opens the first directory of a TIFF file for libtiff, read through
 * `read` from `place` (the start of the reader's own state: the handle
 * libtiff passes back), never mapped nor written, quietly, and with no
 * single allocation of libtiff past `mostAllocated` bytes. Null when
 * libtiff refuses the file.
 */
TIFF* tsTiffOpen(TSTiffPlace* place, TIFFReadWriteProc read, uint64_t mostAllocated);

/** A run of a file's bytes: [start, end). */
struct TSByteRun {
    uint64_t start;
    uint64_t end;
};

/** `runs` in order, those that meet or touch made one, empty ones left out. */
std::vector<TSByteRun> tsMergedRuns(std::vector<TSByteRun> runs);

/**
 * Some runs of a file's bytes, held as they are given: in order, neither
 * overlapping nor touching. The runs wanted cost nothing until their bytes
 * come.
 */
class TSHeldBytes {
public:
    struct Piece {
        uint64_t start;
        std::vector<unsigned char> bytes;
        uint64_t end() const { return start + bytes.size(); }
    };

    /** Wants the bytes of `runs` too: those given from now on are held. */
    void hold(const std::vector<TSByteRun>& runs);
    /** Holds `count` bytes at `start`, at or past the end of what is held. */
    void append(uint64_t start, const unsigned char* bytes, size_t count);
    /** The file's bytes [at, at + count): those of the runs wanted are held, in place of any held before. */
    void give(const unsigned char* bytes, size_t count, uint64_t at);
    /** Whether every byte of [start, end) is held. */
    bool holds(uint64_t start, uint64_t end) const;
    /** Copies [start, end), held whole, to `out`. */
    void copy(uint64_t start, uint64_t end, unsigned char* out) const;
    const std::vector<Piece>& pieces() const { return m_pieces; }
    void clear()
    {
        m_pieces = std::vector<Piece>();
        m_wanted = std::vector<TSByteRun>();
    }

private:
    /** Holds the bytes of [start, end), which `bytes` holds. */
    void put(const unsigned char* bytes, uint64_t start, uint64_t end);

    std::vector<Piece> m_pieces;
    /** The runs wanted, merged. */
    std::vector<TSByteRun> m_wanted;
};

/**
 * A directory as libtiff is shown it for a map, in place of the bytes held
 * where it lies: without the entries of tags libtiff does not know, which
 * it would only keep aside (tsTiffKnownTag), but registers one by one at a
 * cost that grows faster than their number.
 */
struct TSTiffShownDirectory {
    uint64_t at = 0;
    std::vector<unsigned char> bytes;
    /** The tags of the entries left out. */
    std::vector<uint16_t> leftOut;
};

/** Whether libtiff knows `tag`, or one of its codecs does: it reads the value for the picture, or as a field of its own. */
bool tsTiffKnownTag(uint64_t tag);

/**
 * How libtiff reads the picture of a TIFF file's first directory: its
 * strips or tiles, each from its offset for its byte count as libtiff
 * takes them once it has read the directory (estimated where the
 * directory has none that it trusts, a single uncompressed strip cut into
 * several), and what each decodes to.
 */
struct TSTiffReadMap {
    /** libtiff read the directory. */
    bool opened = false;
    /** libtiff read bytes that count and that were not held: the map may not be what the file gives. */
    bool unknown = false;
    /** libtiff asked the file's length: the map may depend on it (not compared). */
    bool lengthAsked = false;
    bool tiled = false;
    uint16_t compression = COMPRESSION_NONE;
    std::vector<uint64_t> offsets;
    std::vector<uint64_t> byteCounts;
    /** What a strip or tile decodes to; the last strip of each plane, which may hold fewer rows. */
    uint64_t decodedBytes = 0;
    uint64_t lastDecodedBytes = 0;
    uint64_t stripsPerPlane = 1;

    /**
     * The bytes libtiff may read of strip or tile `index`: its byte count
     * from its offset, and, when the picture is not compressed, what it
     * decodes to (libtiff reads that much, whatever the count says).
     */
    TSByteRun run(size_t index) const;
    /** The same but, perhaps, where the strips or tiles lie. */
    bool sameLayout(const TSTiffReadMap& other) const;
    bool operator==(const TSTiffReadMap& other) const;
};

/**
 * libtiff's own reading of the first directory of a TIFF file of `length`
 * bytes, of which `held` are known (its header, its directory and the
 * values that libtiff reads), the directory as `shown`: a read of other
 * bytes gives nothing, and leaves the map unknown where it meets a byte
 * not held of `counting`, the values whose bytes the map may depend on. A
 * picture of more than `mostStreams` strips or tiles leaves it unknown too,
 * and so does one whose directory libtiff cannot read within the memory
 * that many take, or whose entries left out libtiff knows after all.
 */
TSTiffReadMap tsTiffReadMap(const TSHeldBytes& held, uint64_t length, const std::vector<TSByteRun>& counting,
                            size_t mostStreams, const TSTiffShownDirectory& shown);

} // namespace tessera

#endif
