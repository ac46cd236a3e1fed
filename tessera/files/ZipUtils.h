#ifndef TESSERA_SUPPORT_ZIP_SUPPORT_ZIPUTILS_H
#define TESSERA_SUPPORT_ZIP_SUPPORT_ZIPUTILS_H

#include <cstddef>
#include <cstdint>

namespace tessera {

/**
 * zlib helpers: memory inflation, gzip files and TSZ archives.
 *
 * A TSZ archive is a 16-byte header (big-endian fields: signature "TSZ!" or
 * "TSZp", compression type 0, version, 4 reserved bytes, uncompressed length)
 * followed by one zlib stream. In a "TSZp" archive everything from byte 12 on
 * is enciphered with the key set by tsSetPvrDecodeKey.
 */
class ZipUtils {
public:
    /**
     * Inflates a zlib or gzip stream into at most `limit` bytes: a stream
     * that would give more fails as soon as it passes the limit, so that
     * what is allocated never exceeds the limit (nor, with a small output,
     * the output). The out buffer (released with delete[]) holds the
     * returned number of bytes. 0 and a null buffer on failure, truncated
     * input and a limit of 0 included. Readers of outside data inflate with
     * the most they can use.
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
     * The same with the expected output size: the buffer starts at the hint and
     * doubles when it fills up (the hint is no limit). A hint of 0 fails.
     */
    static unsigned int tsInflateMemoryWithHint(const unsigned char* in, unsigned int inLength,
                                                unsigned char** out, unsigned int outLengthHint);
    /**
     * Reads a whole gzip file (the path is used as it is) of at most `limit`
     * inflated bytes: a longer one fails once its reading passes the limit.
     * The out buffer is released with free(). The length, or -1 (null
     * buffer) on failure.
     */
    static int tsInflateGZipFile(const char* path, unsigned char** out, size_t limit = kInflateLimitNone);
    /**
     * Reads a TSZ archive (the name is resolved through the search paths)
     * whose uncompressed length is at most `limit`; a longer one fails before
     * anything is allocated for it. The out buffer is released with free().
     * The uncompressed length, or -1 (null buffer) on failure.
     */
    static int tsInflateTSZFile(const char* fileName, unsigned char** out, size_t limit = kInflateLimitNone);

    /** The most bytes an inflation gives where its caller names no limit (2 GiB - 1: an int length). */
    static constexpr size_t kInflateLimitNone = 0x7FFFFFFF;

    /** Sets the 128-bit key of enciphered archives, one 32-bit part after the other. */
    static void tsSetPvrDecodeKey(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3);
    /** Deciphers (or enciphers: the transformation is its own inverse) words in place. */
    static void tsDecodeEncodedPvr(uint32_t* data, int count);
};

} // namespace tessera

#endif
