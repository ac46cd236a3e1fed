#include "files/ZipUtils.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include <zlib.h>

#include "core/TSCostBudget.h"
#include "files/TSFileUtils.h"

namespace tessera {

namespace {

constexpr size_t kTSZHeaderSize = 16;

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

void TSInflatedBytes::keep(const unsigned char* bytes, size_t count)
{
    if (buffer && length < capacity) {
        const uint64_t room = capacity - length;
        std::memcpy(buffer + length, bytes, count < room ? count : static_cast<size_t>(room));
    }
    length += count;
}

namespace {

/** What a pass does when the output buffer is full. */
enum class WhenFull { Fail, Stop };

/** The bytes of inflated output one step of a pass takes at a time. */
constexpr unsigned int kInflateWindow = 32 * 1024;
/** Outputs of at most this size are allocated at their limit and inflated once. */
constexpr unsigned int kSmallOutput = 64 * 1024;

voidpf chargedAlloc(voidpf opaque, uInt items, uInt size)
{
    if (size != 0 && items > SIZE_MAX / size) {
        return Z_NULL;
    }
    return static_cast<TSCostBudget*>(opaque)->allocate(size_t(items) * size, "inflation");
}

void chargedFree(voidpf opaque, voidpf address)
{
    static_cast<TSCostBudget*>(opaque)->release(address);
}

bool isGzip(const unsigned char* in, unsigned int inLength)
{
    return inLength >= 18 && in[0] == 0x1F && in[1] == 0x8B;
}

/** One zlib or gzip stream read from memory, zlib's memory charged to a budget. */
class Inflater {
public:
    Inflater(const unsigned char* in, unsigned int inLength, TSCostBudget& budget) : m_in(in), m_inLength(inLength)
    {
        std::memset(&m_stream, 0, sizeof m_stream);
        m_stream.zalloc = chargedAlloc;
        m_stream.zfree = chargedFree;
        m_stream.opaque = &budget;
        m_ready = in && inflateInit2(&m_stream, 15 + 32) == Z_OK; // zlib or gzip header, detected
        restart();
    }
    ~Inflater()
    {
        if (m_ready) {
            inflateEnd(&m_stream);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool ready() const { return m_ready; }

    /** Back to the stream's first byte. */
    void restart()
    {
        if (m_ready) {
            m_ready = inflateReset(&m_stream) == Z_OK;
        }
        m_stream.next_in = const_cast<Bytef*>(m_in);
        m_stream.avail_in = m_inLength;
    }

    /**
     * Runs the stream through `filter` (or keeps it all) into `kept`:
     * Z_STREAM_END for a whole stream (with `allMembers`, each gzip member
     * that follows too) or one the filter is finished with, Z_BUF_ERROR once the kept bytes pass `limit` or the
     * filter's limit, or pass a buffer's capacity (a full buffer ends the
     * pass as a whole stream when `whenFull` is Stop), else a zlib error.
     */
    int pass(TSInflatedBytes& kept, unsigned char* window, TSInflateFilter* filter, uint64_t limit,
             WhenFull whenFull, bool allMembers)
    {
        if (!m_ready) {
            return Z_STREAM_ERROR;
        }
        for (;;) {
            m_stream.next_out = window;
            m_stream.avail_out = kInflateWindow;
            int status = inflate(&m_stream, Z_NO_FLUSH);
            if (status == Z_NEED_DICT) {
                status = Z_DATA_ERROR;
            }
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                return status;
            }
            const size_t produced = kInflateWindow - m_stream.avail_out;
            if (filter) {
                filter->take(window, produced, kept);
            } else {
                kept.keep(window, produced);
            }
            if (kept.buffer && kept.length >= kept.capacity && whenFull == WhenFull::Stop) {
                return Z_STREAM_END;
            }
            if (kept.length > limit || (filter && (filter->limit() == 0 || kept.length > filter->limit())) ||
                (kept.buffer && kept.length > kept.capacity)) {
                return Z_BUF_ERROR;
            }
            // What the filter keeps is all there: the rest is not inflated.
            if (filter && filter->finished()) {
                return Z_STREAM_END;
            }
            if (status == Z_STREAM_END) {
                // A gzip member may follow; what else follows is not read.
                if (!allMembers || m_stream.avail_in < 2 || m_stream.next_in[0] != 0x1F ||
                    m_stream.next_in[1] != 0x8B) {
                    if (filter) {
                        filter->end();
                    }
                    return filter && (filter->limit() == 0 || kept.length > filter->limit()) ? Z_BUF_ERROR
                                                                                             : Z_STREAM_END;
                }
                if (inflateReset(&m_stream) != Z_OK) {
                    return Z_STREAM_ERROR;
                }
                continue;
            }
            // Output space left and no progress: the input ran out first.
            if (produced == 0 && m_stream.avail_in == 0) {
                return Z_DATA_ERROR;
            }
        }
    }

private:
    const unsigned char* m_in;
    unsigned int m_inLength;
    z_stream m_stream;
    bool m_ready = false;
};

/** A gzip stream's stated length (its last four bytes), or 0 for another stream. */
uint64_t statedLength(const unsigned char* in, unsigned int inLength)
{
    if (!in || !isGzip(in, inLength)) {
        return 0;
    }
    const unsigned char* p = in + inLength - 4;
    return uint64_t(p[0]) | (uint64_t(p[1]) << 8) | (uint64_t(p[2]) << 16) | (uint64_t(p[3]) << 24);
}

/** How an inflation goes, and where its memory is charged. */
struct InflateRequest {
    uint64_t limit;
    TSCostBudget& budget;
    /** Refused with the reason when the stream passes the limit (else the failure is quiet). */
    bool refuseOnLimit;
    TSInflateFilter* filter;
    WhenFull whenFull;
    bool allMembers;
    /** The buffer of the result is malloc'd (else new[]). */
    bool mallocated;
    /** What the limit stands for, in the refusal. */
    std::string limitNeed = std::string();
    /** The length the stream's container states (a TSZ archive's): the output is sized at it, never counted. */
    uint64_t known = 0;
};

unsigned char* allocateOutput(const InflateRequest& request, uint64_t size)
{
    const uint64_t bytes = size > 0 ? size : 1;
    if (!request.budget.chargeBytes(bytes, "inflated bytes")) {
        return nullptr;
    }
    auto* buffer = request.mallocated ? static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bytes)))
                                      : new (std::nothrow) unsigned char[static_cast<size_t>(bytes)];
    if (!buffer) {
        request.budget.releaseBytes(bytes);
        request.budget.refuse("out of memory for " + std::to_string(bytes) + " inflated bytes");
    }
    return buffer;
}

void freeOutput(const InflateRequest& request, unsigned char* buffer, uint64_t size)
{
    if (!buffer) {
        return;
    }
    request.budget.releaseBytes(size > 0 ? size : 1);
    if (request.mallocated) {
        std::free(buffer);
    } else {
        delete[] buffer;
    }
}

/**
 * The inflated length (the buffer in *out), or 0 and a null buffer. The
 * output is sized once: at the limit when that is small or the caller
 * wants a prefix, at a gzip stream's stated length when that holds, else
 * at what a counting pass finds.
 */
uint64_t inflateRequested(const unsigned char* in, unsigned int inLength, unsigned char** out,
                          const InflateRequest& request)
{
    *out = nullptr;
    if (!in || request.limit == 0 || request.budget.refused()) {
        return 0;
    }
    Inflater stream(in, inLength, request.budget);
    auto* window = static_cast<unsigned char*>(request.budget.allocate(kInflateWindow, "an inflation window"));
    if (!stream.ready() || !window) {
        request.budget.release(window);
        return 0;
    }
    auto fail = [&](int status, uint64_t length) {
        request.budget.release(window);
        if (status == Z_BUF_ERROR && request.refuseOnLimit && !request.budget.refused()) {
            const bool filtered = request.filter && length <= request.limit;
            request.budget.refuse(filtered ? request.filter->limitReason()
                                  : request.limitNeed.empty()
                                      ? "its compressed data inflates past " + std::to_string(request.limit) +
                                            " bytes"
                                      : "its data inflates past the " + std::to_string(request.limit) + " bytes " +
                                            request.limitNeed);
        }
        return uint64_t(0);
    };

    // Sized at once where the size is known before inflating: a stated
    // length counts when deflate can reach it from the stream's size.
    uint64_t size = 0;
    const uint64_t stated = request.known > 0 ? request.known : request.filter ? 0 : statedLength(in, inLength);
    if (request.whenFull == WhenFull::Stop || (!request.filter && request.limit <= kSmallOutput)) {
        size = request.limit;
    } else if (stated > 0 && stated <= request.limit && stated <= ZipUtils::tsInflateBound(inLength)) {
        size = stated;
    }
    if (size > 0) {
        TSInflatedBytes kept;
        kept.buffer = allocateOutput(request, size);
        kept.capacity = size;
        if (!kept.buffer) {
            return fail(Z_MEM_ERROR, 0);
        }
        const int status = stream.pass(kept, window, nullptr, request.limit, request.whenFull, request.allMembers);
        if (status == Z_STREAM_END) {
            request.budget.release(window);
            *out = kept.buffer;
            return kept.length < size ? kept.length : size;
        }
        freeOutput(request, kept.buffer, size);
        // A gzip stream's stated length that proves wrong is only a guess
        // gone bad: the stream is counted as any other. A limit passed is
        // final, and so is a length a container states.
        if (status != Z_BUF_ERROR || size == request.limit || kept.length > request.limit || request.known > 0) {
            return fail(status, kept.length);
        }
        stream.restart();
    }

    // A first pass counts what the stream gives, keeping nothing.
    TSInflatedBytes counted;
    if (request.filter) {
        request.filter->restart();
    }
    int status = stream.pass(counted, window, request.filter, request.limit, WhenFull::Fail, request.allMembers);
    if (status != Z_STREAM_END) {
        return fail(status, counted.length);
    }
    TSInflatedBytes kept;
    kept.capacity = counted.length;
    kept.buffer = allocateOutput(request, counted.length);
    if (!kept.buffer) {
        return fail(Z_MEM_ERROR, 0);
    }
    stream.restart();
    if (request.filter) {
        request.filter->restart();
    }
    status = stream.pass(kept, window, request.filter, request.limit, WhenFull::Fail, request.allMembers);
    request.budget.release(window);
    if (status != Z_STREAM_END || kept.length != counted.length) {
        freeOutput(request, kept.buffer, counted.length);
        return 0;
    }
    *out = kept.buffer;
    return kept.length;
}

/** An inflation whose memory no caller watches, within `limit` bytes of output. */
uint64_t inflateUncharged(const unsigned char* in, unsigned int inLength, unsigned char** out, uint64_t limit,
                          WhenFull whenFull, bool allMembers, bool mallocated)
{
    TSCostBudget budget("inflation", std::string(), TSCostBudget::kUnlimited);
    return inflateRequested(
        in, inLength, out,
        InflateRequest{limit, budget, false, nullptr, whenFull, allMembers, mallocated, std::string()});
}

/** Hands a new[] result over to `out`, or frees it where the caller takes none. */
unsigned int handOver(unsigned char* buffer, uint64_t length, unsigned char** out)
{
    if (out) {
        *out = buffer;
    } else {
        delete[] buffer;
    }
    return static_cast<unsigned int>(length);
}

} // namespace

unsigned int ZipUtils::tsInflateMemoryCharged(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                              unsigned int limit, TSCostBudget& budget, TSInflateFilter* filter,
                                              const std::string& limitNeed)
{
    unsigned char* buffer = nullptr;
    const uint64_t length =
        inflateRequested(in, inLength, &buffer,
                         InflateRequest{limit, budget, true, filter, WhenFull::Fail, false, false, limitNeed});
    return handOver(buffer, length, out);
}

unsigned int ZipUtils::tsInflateMemoryWithLimit(const unsigned char* in, unsigned int inLength,
                                                unsigned char** out, unsigned int limit)
{
    unsigned char* buffer = nullptr;
    const uint64_t length = inflateUncharged(in, inLength, &buffer, limit, WhenFull::Fail, false, false);
    return handOver(buffer, length, out);
}

unsigned int ZipUtils::tsInflateMemoryPrefix(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                             unsigned int length)
{
    unsigned char* buffer = nullptr;
    const uint64_t inflated = inflateUncharged(in, inLength, &buffer, length, WhenFull::Stop, false, false);
    return handOver(buffer, inflated, out);
}

unsigned int ZipUtils::tsInflateMemoryWithHint(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                               unsigned int outLengthHint)
{
    if (outLengthHint == 0) {
        if (out) {
            *out = nullptr;
        }
        return 0;
    }
    return tsInflateMemoryWithLimit(in, inLength, out, static_cast<unsigned int>(kInflateLimitNone));
}

unsigned int ZipUtils::tsInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    return tsInflateMemoryWithLimit(in, inLength, out, static_cast<unsigned int>(kInflateLimitNone));
}

// ---------------------------------------------------------------------------
// gzip files

int ZipUtils::tsInflateGZipFile(const char* path, unsigned char** out, size_t limit)
{
    if (!out) {
        return -1;
    }
    *out = nullptr;
    if (!path) {
        return -1;
    }
    // The compressed file is read whole, then inflated as memory is.
    unsigned long size = 0;
    const std::unique_ptr<unsigned char[]> bytes(TSFileUtils::readRegularFile(path, &size));
    if (!bytes || size > UINT_MAX || !isGzip(bytes.get(), static_cast<unsigned int>(size))) {
        return -1;
    }
    const uint64_t most = limit < kInflateLimitNone ? limit : kInflateLimitNone;
    TSCostBudget budget("file", path, most + kInflateRoom);
    const uint64_t length =
        inflateRequested(bytes.get(), static_cast<unsigned int>(size), out,
                         InflateRequest{most, budget, true, nullptr, WhenFull::Fail, true, true, std::string()});
    return *out ? static_cast<int>(length) : -1;
}

// ---------------------------------------------------------------------------
// TSZ archives

bool ZipUtils::tsReadTSZArchive(const char* fileName, TSZArchive& archive)
{
    archive = TSZArchive();
    if (!fileName) {
        return false;
    }
    unsigned long fileLength = 0;
    std::unique_ptr<unsigned char[]> data(
        TSFileUtils::sharedFileUtils()->getFileData(fileName, "rb", &fileLength));
    if (!data || fileLength < kTSZHeaderSize || fileLength - kTSZHeaderSize > UINT_MAX) {
        return false;
    }

    const uint16_t compression = readBigEndian16(data.get() + 4);
    const uint16_t version = readBigEndian16(data.get() + 6);
    bool valid = data[0] == 'T' && data[1] == 'S' && data[2] == 'Z' && compression == 0;
    if (valid && data[3] == '!') {
        valid = version <= 2;
    } else if (valid && data[3] == 'p') {
        valid = version == 0;
        if (valid) {
            unsigned char* words = data.get() + 12;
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
    if (!valid) {
        return false;
    }
    archive.statedLength = readBigEndian32(data.get() + 12);
    archive.stream = data.get() + kTSZHeaderSize;
    archive.streamLength = static_cast<unsigned int>(fileLength - kTSZHeaderSize);
    archive.file = std::move(data);
    return true;
}

namespace {

/** An archive's stream inflated to its stated length (see tsInflateTSZArchive); the buffer malloc'd or new[]. */
uint64_t inflateArchive(const TSZArchive& archive, unsigned char** out, uint64_t limit, TSCostBudget& budget,
                        const std::string& limitNeed, bool mallocated)
{
    *out = nullptr;
    const uint64_t stated = archive.statedLength;
    if (!archive.stream || budget.refused()) {
        return 0;
    }
    // A length past the caller's limit, or one deflate cannot reach from
    // this much data, is refused before anything is allocated for it.
    if (stated > limit) {
        budget.refuse("its archive states " + std::to_string(stated) + " bytes, more than " +
                      (limitNeed.empty() ? "its limit of " + std::to_string(limit)
                                         : "the " + std::to_string(limit) + " bytes " + limitNeed));
        return 0;
    }
    if (stated > ZipUtils::tsInflateBound(archive.streamLength)) {
        budget.refuse("its archive states " + std::to_string(stated) + " bytes, more than its " +
                      std::to_string(archive.streamLength) + " compressed bytes can give");
        return 0;
    }
    // Inflated within the stated length (a byte for an empty one, whose
    // stream still has to end), and to all of it.
    const InflateRequest request{stated > 0 ? stated : 1, budget, true, nullptr, WhenFull::Fail, false, mallocated,
                                 "its archive states",    stated};
    unsigned char* buffer = nullptr;
    const uint64_t length = inflateRequested(archive.stream, archive.streamLength, &buffer, request);
    if (buffer && length != stated) {
        freeOutput(request, buffer, stated);
        budget.refuse("its data ends at " + std::to_string(length) + " bytes, short of the " +
                      std::to_string(stated) + " its archive states");
        return 0;
    }
    *out = buffer;
    return length;
}

} // namespace

unsigned int ZipUtils::tsInflateTSZArchive(const TSZArchive& archive, unsigned char** out, unsigned int limit,
                                           TSCostBudget& budget, const std::string& limitNeed)
{
    unsigned char* buffer = nullptr;
    const uint64_t length = inflateArchive(archive, &buffer, limit, budget, limitNeed, false);
    return handOver(buffer, length, out);
}

int ZipUtils::tsInflateTSZFile(const char* fileName, unsigned char** out, size_t limit)
{
    if (!out) {
        return -1;
    }
    *out = nullptr;
    TSZArchive archive;
    if (!tsReadTSZArchive(fileName, archive)) {
        return -1;
    }
    const uint64_t most = limit < kInflateLimitNone ? limit : kInflateLimitNone;
    TSCostBudget budget("file", fileName, most + kInflateRoom);
    const uint64_t length = inflateArchive(archive, out, most, budget, std::string(), true);
    return *out ? static_cast<int>(length) : -1;
}

} // namespace tessera
