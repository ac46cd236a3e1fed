#ifndef TESSERA_SUPPORT_ZIP_SUPPORT_ZIPUTILS_H
#define TESSERA_SUPPORT_ZIP_SUPPORT_ZIPUTILS_H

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
     * Inflates a zlib or gzip stream. The out buffer (released with delete[])
     * holds the returned number of bytes. 0 and a null buffer on failure,
     * truncated input included.
     */
    static unsigned int tsInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out);
    /**
     * The same with the expected output size: the buffer starts at the hint and
     * doubles when it fills up. A hint of 0 fails.
     */
    static unsigned int tsInflateMemoryWithHint(const unsigned char* in, unsigned int inLength,
                                                unsigned char** out, unsigned int outLengthHint);
    /**
     * Reads a whole gzip file (the path is used as it is). The out buffer is
     * released with free(). The length, or -1 (null buffer) on failure.
     */
    static int tsInflateGZipFile(const char* path, unsigned char** out);
    /**
     * Reads a TSZ archive (the name is resolved through the search paths). The
     * out buffer is released with free(). The uncompressed length, or -1 (null
     * buffer) on failure.
     */
    static int tsInflateTSZFile(const char* fileName, unsigned char** out);

    /** Sets the 128-bit key of enciphered archives, one 32-bit part after the other. */
    static void tsSetPvrDecodeKey(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3);
    /** Deciphers (or enciphers: the transformation is its own inverse) words in place. */
    static void tsDecodeEncodedPvr(uint32_t* data, int count);

private:
    /** 0 on success, else a zlib status; *outLength is the inflated size. */
    static int inflateMemoryWithHint(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                     unsigned int* outLength, unsigned int outLengthHint);
};

} // namespace tessera

#endif
