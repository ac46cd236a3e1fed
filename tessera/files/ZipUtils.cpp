#include "files/ZipUtils.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <zlib.h>

#include "files/TSFileUtils.h"

namespace tessera {

namespace {

constexpr unsigned int kDefaultInflateHint = 256 * 1024;
constexpr unsigned int kGZipFirstChunk = 512 * 1024;
constexpr size_t kTSZHeaderSize = 16;
/** Deflate cannot expand data by more than about 1032 to 1. */
constexpr unsigned long long kMaxDeflateRatio = 1032;

// Archive key state.
constexpr int kStreamWords = 1024;
uint32_t s_key[4] = {0, 0, 0, 0};
uint32_t s_keyStream[kStreamWords];
bool s_keyStreamMade = false;
std::mutex s_keyMutex;

/** The key stream: a zero block enciphered with XXTEA under the key. */
void makeKeyStream()
{
    constexpr uint32_t kDelta = 0x9E3779B9u;
    uint32_t* v = s_keyStream;
    const int n = kStreamWords;
    std::memset(v, 0, sizeof s_keyStream);
    int rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    uint32_t y;
    do {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        int p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (s_key[(p & 3) ^ e] ^ z));
        }
        y = v[0];
        z = v[n - 1] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (s_key[(p & 3) ^ e] ^ z));
    } while (--rounds);
    s_keyStreamMade = true;
}

/**
 * XORs the key stream into the words: all of the first 512, then every 64th.
 * Word i is read and written through the accessor, so byte buffers need no
 * particular alignment.
 */
template <typename Word>
void applyKeyStream(Word word, size_t count)
{
    // Held while the stream is read too: a new key remakes it in place.
    std::lock_guard<std::mutex> lock(s_keyMutex);
    if (!s_keyStreamMade)
        makeKeyStream();
    size_t b = 0;
    size_t i = 0;
    for (; i < count && i < 512; ++i) {
        word(i, s_keyStream[b]);
        b = (b + 1) % kStreamWords;
    }
    for (i = 512; i < count; i += 64) {
        word(i, s_keyStream[b]);
        b = (b + 1) % kStreamWords;
    }
}

uint32_t readBigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t readBigEndian16(const unsigned char* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

} // namespace

void ZipUtils::tsSetPvrDecodeKey(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3)
{
    std::lock_guard<std::mutex> lock(s_keyMutex);
    const uint32_t parts[4] = {part0, part1, part2, part3};
    for (int i = 0; i < 4; ++i) {
        if (s_key[i] != parts[i]) {
            s_key[i] = parts[i];
            s_keyStreamMade = false;
        }
    }
}

void ZipUtils::tsDecodeEncodedPvr(uint32_t* data, int count)
{
    if (!data || count <= 0)
        return;
    applyKeyStream([data](size_t i, uint32_t key) { data[i] ^= key; }, static_cast<size_t>(count));
}

// ---------------------------------------------------------------------------
// Memory inflation

namespace {

/** What an inflation does with a stream that goes on past its limit. */
enum class PastTheLimit { Fail, Stop };

/**
 * 0 on success, else a zlib status (Z_BUF_ERROR for a stream past the limit
 * that fails there); *outLength is the inflated size. The buffer starts at
 * the hint (at most the limit) and doubles up to the limit.
 */
int inflateStream(const unsigned char* in, unsigned int inLength, unsigned char** out, unsigned int* outLength,
                  unsigned int outLengthHint, unsigned int limit, PastTheLimit past)
{
    *out = nullptr;
    *outLength = 0;
    // A zero-sized buffer could never grow by doubling.
    if (!in || outLengthHint == 0 || limit == 0)
        return Z_BUF_ERROR;

    unsigned int bufferSize = outLengthHint < limit ? outLengthHint : limit;
    unsigned char* buffer = new (std::nothrow) unsigned char[bufferSize];
    if (!buffer)
        return Z_MEM_ERROR;

    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = inLength;
    stream.next_out = buffer;
    stream.avail_out = bufferSize;

    int status = inflateInit2(&stream, 15 + 32); // zlib or gzip header, detected
    if (status != Z_OK) {
        delete[] buffer;
        return status;
    }

    for (;;) {
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            break;
        if (status == Z_NEED_DICT)
            status = Z_DATA_ERROR;
        if (status != Z_OK && status != Z_BUF_ERROR)
            break;
        // Not finished: only a full output buffer is worth growing. Space left
        // means zlib ran out of input: the stream is truncated.
        if (stream.avail_out != 0) {
            status = Z_DATA_ERROR;
            break;
        }
        if (bufferSize == limit && past == PastTheLimit::Stop) {
            status = Z_STREAM_END;
            break;
        }
        if (bufferSize == limit) {
            // Full at the limit: the stream may still end without another
            // byte (its last block or checksum unread); one byte more passes
            // the limit.
            unsigned char extra = 0;
            do {
                stream.next_out = &extra;
                stream.avail_out = 1;
                status = inflate(&stream, Z_NO_FLUSH);
            } while (status == Z_OK && stream.avail_out != 0);
            if (stream.avail_out == 0)
                status = Z_BUF_ERROR;
            else if (status == Z_BUF_ERROR || status == Z_NEED_DICT)
                status = Z_DATA_ERROR;
            break;
        }
        const unsigned int larger = bufferSize <= limit / 2 ? bufferSize * 2 : limit;
        unsigned char* grown = new (std::nothrow) unsigned char[larger];
        if (!grown) {
            status = Z_MEM_ERROR;
            break;
        }
        std::memcpy(grown, buffer, bufferSize);
        delete[] buffer;
        buffer = grown;
        stream.next_out = buffer + bufferSize;
        stream.avail_out = larger - bufferSize;
        bufferSize = larger;
    }

    const unsigned int inflated = static_cast<unsigned int>(stream.total_out);
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        delete[] buffer;
        return status == Z_OK ? Z_DATA_ERROR : status;
    }
    *outLength = inflated;
    *out = buffer;
    return Z_OK;
}

/** The inflated bytes in a new[] buffer, or 0 and a null buffer (in `out` unless null, else freed). */
unsigned int inflateInto(const unsigned char* in, unsigned int inLength, unsigned char** out, unsigned int hint,
                         unsigned int limit, PastTheLimit past = PastTheLimit::Fail)
{
    unsigned char* buffer = nullptr;
    unsigned int length = 0;
    if (inflateStream(in, inLength, &buffer, &length, hint, limit, past) != Z_OK) {
        delete[] buffer;
        buffer = nullptr;
        length = 0;
    }
    if (out)
        *out = buffer;
    else
        delete[] buffer;
    return length;
}

} // namespace

unsigned int ZipUtils::tsInflateMemoryWithLimit(const unsigned char* in, unsigned int inLength,
                                                unsigned char** out, unsigned int limit)
{
    // Small outputs take one allocation of their size; larger ones grow.
    return inflateInto(in, inLength, out, limit < kDefaultInflateHint ? limit : kDefaultInflateHint, limit);
}

unsigned int ZipUtils::tsInflateMemoryPrefix(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                             unsigned int length)
{
    return inflateInto(in, inLength, out, length, length, PastTheLimit::Stop);
}

unsigned int ZipUtils::tsInflateMemoryWithHint(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                               unsigned int outLengthHint)
{
    return inflateInto(in, inLength, out, outLengthHint, static_cast<unsigned int>(kInflateLimitNone));
}

unsigned int ZipUtils::tsInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    return tsInflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

// ---------------------------------------------------------------------------
// gzip files

int ZipUtils::tsInflateGZipFile(const char* path, unsigned char** out, size_t limit)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!path)
        return -1;
    gzFile file = gzopen(path, "rb");
    if (!file)
        return -1;

    // Room for one byte past the limit at the most: a file that fills it is too long.
    const size_t most = (limit < kInflateLimitNone ? limit : kInflateLimitNone) + 1;
    size_t capacity = kGZipFirstChunk < most ? kGZipFirstChunk : most;
    size_t offset = 0;
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    while (buffer) {
        const size_t wanted = capacity - offset;
        const int got = gzread(file, buffer + offset, static_cast<unsigned>(wanted));
        if (got < 0)
            break;
        offset += static_cast<size_t>(got);
        if (static_cast<size_t>(got) < wanted) {
            // A short read ends the file; a truncated or damaged stream ends
            // it too, and is a failure rather than short data.
            int error = Z_OK;
            gzerror(file, &error);
            if (error != Z_OK)
                break;
            gzclose(file);
            *out = buffer;
            return static_cast<int>(offset);
        }
        if (capacity == most)
            break;
        capacity = capacity <= most / 2 ? capacity * 2 : most;
        auto* larger = static_cast<unsigned char*>(std::realloc(buffer, capacity));
        if (!larger)
            break;
        buffer = larger;
    }
    std::free(buffer);
    gzclose(file);
    return -1;
}

// ---------------------------------------------------------------------------
// TSZ archives

int ZipUtils::tsInflateTSZFile(const char* fileName, unsigned char** out, size_t limit)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!fileName)
        return -1;

    unsigned long fileLength = 0;
    unsigned char* data = TSFileUtils::sharedFileUtils()->getFileData(fileName, "rb", &fileLength);
    if (!data || fileLength < kTSZHeaderSize) {
        delete[] data;
        return -1;
    }

    const uint16_t compression = readBigEndian16(data + 4);
    const uint16_t version = readBigEndian16(data + 6);
    bool valid = data[0] == 'T' && data[1] == 'S' && data[2] == 'Z' && compression == 0;
    if (valid && data[3] == '!') {
        valid = version <= 2;
    } else if (valid && data[3] == 'p') {
        valid = version == 0;
        if (valid) {
            unsigned char* words = data + 12;
            applyKeyStream(
                [words](size_t i, uint32_t key) {
                    uint32_t word;
                    std::memcpy(&word, words + i * 4, 4);
                    word ^= key;
                    std::memcpy(words + i * 4, &word, 4);
                },
                (fileLength - 12) / 4);
        }
    } else {
        valid = false;
    }

    const uint32_t expected = readBigEndian32(data + 12);
    const unsigned long compressedLength = fileLength - kTSZHeaderSize;
    // A length deflate cannot reach from this much data, one past the
    // caller's limit, or one the result could not report, is rejected before
    // anything is allocated.
    if (!valid || expected > static_cast<uint32_t>(INT_MAX) || expected > limit ||
        expected > compressedLength * kMaxDeflateRatio + 64) {
        delete[] data;
        return -1;
    }

    auto* buffer = static_cast<unsigned char*>(std::malloc(expected > 0 ? expected : 1));
    if (!buffer) {
        delete[] data;
        return -1;
    }
    uLongf inflated = expected;
    const int status = uncompress(buffer, &inflated, data + kTSZHeaderSize, compressedLength);
    delete[] data;
    if (status != Z_OK || inflated != expected) {
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return static_cast<int>(expected);
}

} // namespace tessera
