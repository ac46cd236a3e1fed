#ifndef TESSERA_SUPPORT_ZIP_SUPPORT_ZIPUTILS_H
#define TESSERA_SUPPORT_ZIP_SUPPORT_ZIPUTILS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/tsLoadCeiling.h"

namespace tessera {

class TSCostBudget;

/** The bytes an inflation keeps: counted always, copied as far as the buffer has room. */
struct TSInflatedBytes {
    unsigned char* buffer = nullptr;
    uint64_t capacity = 0;
    uint64_t length = 0;

    void keep(const unsigned char* bytes, size_t count);
};

/**
 * Told the bytes a stream inflates to, in order, once for each pass over
 * the stream: which of them to keep (the parts of a file its reader skips
 * need not be), and the most the kept bytes may come to as far as what it
 * has seen tells (a header's picture size).
 */
class TSInflateFilter {
public:
    virtual ~TSInflateFilter() = default;
    /** A pass begins again at the stream's first byte. */
    virtual void restart() = 0;
    /** The next `count` bytes of the stream: the runs of them to keep go to `kept`, in order. */
    virtual void take(const unsigned char* bytes, size_t count, TSInflatedBytes& kept) = 0;
    /** The stream ended: what was seen is all there is (limit() may fall to what it tells). */
    virtual void end() {}
    /**
     * Whether the filter needs no more of the stream (all it keeps has come):
     * the pass then ends there as at the stream's end, end() not told, and
     * what follows (the stream's check sum included) is never inflated.
     */
    virtual bool finished() const { return false; }
    /** The most kept bytes the stream may give, as far as what was seen tells; 0 refuses the stream. */
    virtual uint64_t limit() const = 0;
    /** Why the kept bytes pass limit(), for the refusal's log line. */
    virtual std::string limitReason() const = 0;
};

/** A TSZ archive read and deciphered, not yet inflated (ZipUtils::tsReadTSZArchive). */
struct TSZArchive {
    /** The file's bytes. */
    std::unique_ptr<unsigned char[]> file;
    /** Its zlib stream, within `file`. */
    const unsigned char* stream = nullptr;
    unsigned int streamLength = 0;
    /** The length the archive states its stream inflates to. */
    uint32_t statedLength = 0;
};

class ZipUtils {
public:
    /**
     * Inflates a zlib or gzip stream, charged to `budget` where the memory
     * is spent: zlib's own through its allocator, a window of work, and the
     * output buffer. The output is sized once, never grown: from a gzip
     * stream's stated length when that is within the limit, within what
     * deflate can make of the stream's size, and proves true; else from a
     * first pass over the stream that counts what it gives without keeping
     * it. What `filter` (when given) keeps is the
     * output, up to where the filter is finished with the stream (what
     * follows is not inflated), at most `limit` bytes and the filter's own
     * limit: a stream
     * that gives more fails as it passes them, the budget refused with the
     * reason (logged; `limitNeed` says what the limit stands for: "its
     * 64 x 64 picture can need"). The out buffer (released with delete[]) holds the
     * returned number of bytes and stays charged to the budget. 0 and a null
     * buffer on failure: damaged or truncated input, a budget or limit
     * passed.
     */
    static unsigned int tsInflateMemoryCharged(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                               unsigned int limit, TSCostBudget& budget,
                                               TSInflateFilter* filter = nullptr,
                                               const std::string& limitNeed = std::string());
    /**
     * Inflates a zlib or gzip stream into at most `limit` bytes (the output
     * sized once, as tsInflateMemoryCharged does): a stream that would give
     * more fails as soon as it passes the limit. The out buffer (released
     * with delete[]) holds the returned number of bytes. 0 and a null buffer
     * on failure, truncated input and a limit of 0 included. Readers of
     * outside data inflate with the most they can use.
     */
    static unsigned int tsInflateMemoryWithLimit(const unsigned char* in, unsigned int inLength,
                                                 unsigned char** out, unsigned int limit);
    /**
     * The first `length` bytes a zlib or gzip stream inflates to (all of
     * them when it gives fewer), what follows them left unread: to judge
     * from its head what a stream is and how far it is worth inflating. The
     * out buffer (released with delete[]) holds the returned number of
     * bytes; 0 and a null buffer for a stream damaged or cut short before
     * them.
     */
    static unsigned int tsInflateMemoryPrefix(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                              unsigned int length);
    /**
     * Inflates a zlib or gzip stream, up to kInflateLimitNone bytes. The out
     * buffer (released with delete[]) holds the returned number of bytes. 0
     * and a null buffer on failure, truncated input included.
     */
    static unsigned int tsInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out);
    /**
     * The same; the expected output size is no longer needed (the buffer is
     * sized from the stream), but a hint of 0 still fails.
     */
    static unsigned int tsInflateMemoryWithHint(const unsigned char* in, unsigned int inLength,
                                                unsigned char** out, unsigned int outLengthHint);
    /**
     * Reads a whole gzip file (a regular file, the path used as it is; its
     * members one after the other) of at most `limit` inflated bytes (the
     * engine's largest ceiling for one load where its caller names none), the
     * output sized once, zlib's memory and the output charged to the file's
     * budget: a longer one fails once its reading passes the limit, logged
     * with the reason. The out buffer is released with free(). The length,
     * or -1 (null buffer) on failure.
     */
    static int tsInflateGZipFile(const char* path, unsigned char** out, size_t limit = kInflateLimitDefault);
    /**
     * Reads a TSZ archive (the name is resolved through the search paths)
     * whose uncompressed length is at most `limit` (the engine's largest
     * ceiling for one load where its caller names none), as tsInflateTSZArchive
     * does: one that states more fails before anything is allocated for it.
     * The out buffer is released with free(). The uncompressed length, or
     * -1 (null buffer) on failure.
     */
    static int tsInflateTSZFile(const char* fileName, unsigned char** out, size_t limit = kInflateLimitDefault);
    /**
     * Reads a TSZ archive (the name is resolved through the search paths)
     * and checks its header, deciphering an enciphered one, without
     * inflating it. False for a file that cannot be read or is no archive.
     */
    static bool tsReadTSZArchive(const char* fileName, TSZArchive& archive);
    /**
     * Inflates an archive's stream to exactly its stated length, charged to
     * `budget` as tsInflateMemoryCharged does, the output sized once at that
     * length. A stated length past `limit` (`limitNeed` says what the limit
     * stands for), or more than the stream can give, refuses the budget
     * before anything is allocated for it; a stream that gives another length
     * refuses it as it shows. The out buffer (released with delete[]) holds
     * the returned number of bytes; 0 and a null buffer on failure (a stated
     * length of 0 gives a buffer and 0).
     */
    static unsigned int tsInflateTSZArchive(const TSZArchive& archive, unsigned char** out, unsigned int limit,
                                            TSCostBudget& budget, const std::string& limitNeed = std::string());

    /** The most bytes an inflation of memory gives where its caller names no limit (2 GiB - 1: an int length). */
    static constexpr size_t kInflateLimitNone = 0x7FFFFFFF;
    /**
     * The most bytes a file is read to where its caller names no limit (a
     * gzip file, a TSZ archive, a zip entry): the engine's largest ceiling
     * for one load (kLoadByteCeiling, some 342 MiB), so that a file as large
     * as anything the engine loads is read whole, and a bomb is refused there.
     * A caller that knows what its files can legitimately need names less.
     */
    static constexpr size_t kInflateLimitDefault = kLoadByteCeiling;
    /**
     * The most bytes `compressedLength` bytes of deflate data can inflate
     * to: deflate makes at most some 1032 bytes of one (a 258-byte match in
     * two bits), and a few more for a stream's first bytes.
     */
    static constexpr uint64_t tsInflateBound(uint64_t compressedLength)
    {
        return compressedLength < (UINT64_MAX - 64) / 1032 ? compressedLength * 1032 + 64 : UINT64_MAX;
    }
    /** What a budget needs beside the inflated bytes: zlib's state and window, and a window of work. */
    static constexpr size_t kInflateRoom = 256 * 1024;

    /** Sets the 128-bit key of enciphered archives, one 32-bit part after the other. */
    static void tsSetPvrDecodeKey(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3);
    /** Deciphers (or enciphers: the transformation is its own inverse) words in place. */
    static void tsDecodeEncodedPvr(uint32_t* data, int count);
};

} // namespace tessera

#endif
