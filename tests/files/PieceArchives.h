#ifndef TESSERA_TESTS_FILES_PIECEARCHIVES_H
#define TESSERA_TESTS_FILES_PIECEARCHIVES_H

// Large files that the readers take, made cheaply: bytes made of pieces,
// some repeated, deflated without ever holding or deflating the whole. Each
// distinct piece is deflated once, by a deflater of its own (so nothing in
// it refers back to another piece), and the pieces' blocks follow one
// another in the order of the bytes: a GiB of zeros is a MiB deflated once
// and 1 MB of file. Then written as a zip archive (its records written
// here, so a test may make them lie), a gzip file or a TSZ archive.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../fixtures/CompressedData.h"

namespace tessera_test {

/** Bytes made of pieces: `order` says which of the distinct `pieces` comes at each place. */
struct PieceBytes {
    std::vector<std::string> pieces;
    std::vector<size_t> order;

    uint64_t size() const
    {
        uint64_t total = 0;
        for (size_t piece : order)
            total += pieces[piece].size();
        return total;
    }

    /** True when `data` holds exactly these bytes. */
    bool sameAs(const unsigned char* data, uint64_t length) const
    {
        uint64_t at = 0;
        for (size_t piece : order) {
            const std::string& bytes = pieces[piece];
            if (length - at < bytes.size() || std::memcmp(data + at, bytes.data(), bytes.size()) != 0)
                return false;
            at += bytes.size();
        }
        return at == length;
    }
};

/** `count` copies of one piece. */
inline PieceBytes repeated(const std::string& piece, size_t count)
{
    return {{piece}, std::vector<size_t>(count, 0)};
}

/**
 * `size` bytes of text rows as a tile map's CSV layer or level data holds
 * them (which rows, and in what order, varies with `seed`), in pieces of
 * 64,000 bytes drawn from eight distinct ones.
 */
inline PieceBytes rowText(uint64_t size, unsigned seed)
{
    constexpr size_t kPiece = 64000;
    PieceBytes bytes;
    for (unsigned k = 0; k < 8; ++k) {
        std::string piece;
        for (unsigned y = 0; piece.size() < kPiece; ++y) {
            char cell[16];
            for (unsigned x = 0; x < 64; ++x) {
                std::snprintf(cell, sizeof cell, "%u,", 1 + (x / 4 + y / 2 + k * 5 + seed) % 37);
                piece += cell;
            }
            piece += '\n';
        }
        piece.resize(kPiece);
        bytes.pieces.push_back(piece);
    }
    for (uint64_t i = 0; i < size / kPiece; ++i)
        bytes.order.push_back(static_cast<size_t>((i * 5 + i / 7 + seed) % 8));
    if (size % kPiece > 0) {
        bytes.pieces.push_back(bytes.pieces[seed % 8].substr(0, static_cast<size_t>(size % kPiece)));
        bytes.order.push_back(8);
    }
    return bytes;
}

/** A raw deflate stream of some bytes (as a zip entry holds them), with what the framings need. */
struct RawStream {
    std::string data;
    uint64_t size = 0;
    uint32_t crc = 0;
    uint32_t adler = 1;
};

/** One piece's blocks, flushed to a byte; with `last`, the stream's last block follows. */
inline std::string deflatePiece(const std::string& piece, bool last)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(piece.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

inline RawStream deflatePieces(const PieceBytes& bytes)
{
    std::vector<std::string> blocks;
    std::vector<uLong> crcs;
    std::vector<uLong> adlers;
    for (const std::string& piece : bytes.pieces) {
        blocks.push_back(deflatePiece(piece, false));
        const auto* p = reinterpret_cast<const Bytef*>(piece.data());
        crcs.push_back(crc32(0, p, static_cast<uInt>(piece.size())));
        adlers.push_back(adler32(1, p, static_cast<uInt>(piece.size())));
    }
    RawStream stream;
    uLong crc = 0;
    uLong adler = 1;
    for (size_t piece : bytes.order) {
        const auto length = static_cast<z_off_t>(bytes.pieces[piece].size());
        stream.data += blocks[piece];
        crc = crc32_combine(crc, crcs[piece], length);
        adler = adler32_combine(adler, adlers[piece], length);
        stream.size += bytes.pieces[piece].size();
    }
    stream.data += deflatePiece(std::string(), true);
    stream.crc = static_cast<uint32_t>(crc);
    stream.adler = static_cast<uint32_t>(adler);
    return stream;
}

/** A gzip file of one member: its trailer states the length, modulo 4 GiB. */
inline std::string gzipOf(const RawStream& stream)
{
    static const char kHeader[10] = {'\x1F', '\x8B', 8, 0, 0, 0, 0, 0, 0, 3};
    return std::string(kHeader, sizeof kHeader) + stream.data + le32(stream.crc) +
           le32(static_cast<uint32_t>(stream.size));
}

/** A plain TSZ archive (version 2) stating `stated` bytes, its stream the zlib framing of `stream`. */
inline std::string tszOf(const RawStream& stream, uint32_t stated)
{
    return std::string("TSZ!\0\0\0\2\0\0\0\0", 12) + be32(stated) + "\x78\x9C" + stream.data + be32(stream.adler);
}

inline std::string le16(uint16_t value)
{
    return le32(value).substr(0, 2);
}

/** One entry as a zip archive stores it: its data as stored, and what its records say of it. */
struct ZipRecord {
    std::string name;
    std::string data;
    uint16_t method; // 0 stored, 8 deflated
    uint32_t crc;
    uint32_t declared;    // the uncompressed size the records give
    uint32_t claimed = 0; // the stored size the records give, where they lie about it
};

inline ZipRecord storedEntry(const std::string& name, const std::string& bytes)
{
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return {name, bytes, 0, crc, static_cast<uint32_t>(bytes.size()), 0};
}

inline ZipRecord deflatedEntry(const std::string& name, const PieceBytes& bytes)
{
    const RawStream stream = deflatePieces(bytes);
    return {name, stream.data, 8, stream.crc, static_cast<uint32_t>(stream.size), 0};
}

/** A zip archive of the entries, each record saying what its entry says. */
inline std::string zipOf(const std::vector<ZipRecord>& entries)
{
    std::string local;
    std::string central;
    for (const ZipRecord& e : entries) {
        // From the version needed to the extra field's length, local and central records agree.
        const std::string fields = le16(20) + le16(0) + le16(e.method) + le16(0) + le16(0) + le32(e.crc) +
                                   le32(e.claimed > 0 ? e.claimed : static_cast<uint32_t>(e.data.size())) +
                                   le32(e.declared) + le16(static_cast<uint16_t>(e.name.size())) + le16(0);
        central += le32(0x02014B50) + le16(20) + fields + le16(0) + le16(0) + le16(0) + le32(0) +
                   le32(static_cast<uint32_t>(local.size())) + e.name;
        local += le32(0x04034B50) + fields + e.name + e.data;
    }
    const uint16_t count = static_cast<uint16_t>(entries.size());
    return local + central + le32(0x06054B50) + le16(0) + le16(0) + le16(count) + le16(count) +
           le32(static_cast<uint32_t>(central.size())) + le32(static_cast<uint32_t>(local.size())) + le16(0);
}

} // namespace tessera_test

#endif
