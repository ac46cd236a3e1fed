// File formats: a 1 MB sprite-sheet property list read into a dictionary, and
// a 4 MB TSZ archive inflated, each beside the bare library doing the same
// work on the same bytes (tinyxml2 parsing, zlib uncompress). Then files as
// large as games ship read whole (a 48 MB map in a zip, 27 MB of gzip'd level
// data, a 20 MiB TSZ archive), through the calls that name no limit and with
// a limit named, beside zlib inflating the map's stream into a buffer made
// ready: the time, and the most heap the reading holds at once (peak_MiB).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <tinyxml2.h>
#include <zlib.h>

#include "../tests/files/PieceArchives.h"
#include "core/TSDictionary.h"
#include "files/TSFileUtils.h"
#include "files/ZipUtils.h"

using namespace tessera;

// The heap held, counted at every allocation and release of the program.
extern "C" {
// These glibc entry points reach the allocator itself. The definitions of malloc and free below
// replace the library's for the whole program, so calling those names from inside them would
// recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

// Sums the usable size of live blocks rather than the size asked for, because malloc_usable_size
// can give the same figure again at release without a size being stored beside the block. Atomic,
// since any thread may allocate.
std::atomic<int64_t> s_heldBytes{0};
std::atomic<int64_t> s_peakBytes{0};

// Adds a new block to the held total and raises the peak if needed, then hands the block back, so
// each allocation function can wrap its call in one expression. A null from a failed allocation
// passes through uncounted.
void* counted(void* block)
{
    if (block) {
        // fetch_add returns the total before the addition, so the size is added again to get the
        // total with this block in it.
        const int64_t held = s_heldBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block))) +
                             static_cast<int64_t>(malloc_usable_size(block));
        int64_t peak = s_peakBytes.load();
        // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
        // one. With held 500 and peak 400, a rival store of 600 makes the exchange fail, peak
        // becomes 600 and 500 is dropped.
        while (held > peak && !s_peakBytes.compare_exchange_weak(peak, held)) {
        }
    }
    return block;
}

// Has to run while the block is still allocated, since malloc_usable_size reads the allocator's
// own record of it. Null is skipped, as free(nullptr) and realloc(nullptr, n) are valid calls.
void uncounted(void* block)
{
    if (block)
        s_heldBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
}

/** The most heap held at once since the last call, beyond what was held then, in MiB. */
double peakHeapMiB()
{
    // Heap held at the previous call, kept as the zero point. If 10 MiB were held then and the
    // total has since touched 58 MiB, the result is 48, even if everything has been freed again.
    static int64_t s_start = 0;
    const double peak = static_cast<double>(s_peakBytes.load() - s_start) / (1 << 20);
    s_start = s_heldBytes.load();
    // Restarts the peak from what is held now, not from zero; otherwise the fixtures' long-lived
    // data would count in the next figure.
    s_peakBytes.store(s_start);
    return peak;
}

} // namespace

extern "C" {
void* malloc(size_t size)
{
    return counted(__libc_malloc(size));
}
void* calloc(size_t count, size_t size)
{
    return counted(__libc_calloc(count, size));
}
void* realloc(void* block, size_t size)
{
    // The old block's size is taken off before the call, because afterwards the block may have
    // moved or been freed and can no longer be measured.
    uncounted(block);
    return counted(__libc_realloc(block, size));
}
void* aligned_alloc(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** block, size_t alignment, size_t size)
{
    *block = counted(__libc_memalign(alignment, size));
    // posix_memalign reports failure through its return value rather than through errno.
    return *block ? 0 : ENOMEM;
}
void free(void* block)
{
    // Measured first: once the block is released its size must not be read.
    uncounted(block);
    __libc_free(block);
}
}

namespace {

// Gives an empty string for a file that cannot be opened, which the tinyxml2 benchmark then
// reports as unparsable.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds the small inputs once, both as files for the engine's calls and as bytes in memory for
// the baselines and the throughput figures.
struct Fixture {
    std::string folder;
    std::string plistPath;
    std::string tszPath;
    std::string plistBytes;
    std::string tszBytes;
    // Set before the constructor body runs, which sizes the pixels from it. The TSZ benchmark
    // accepts exactly this length and no other.
    size_t inflatedSize = 4 * 1024 * 1024;

    Fixture()
    {
        // A writable array, because mkdtemp replaces the X's in place with a unique suffix.
        char pattern[] = "/tmp/tessera-bench-XXXXXX";
        folder = mkdtemp(pattern) ? std::string(pattern) + "/" : "/tmp/";
        plistPath = folder + "sheet.plist";
        tszPath = folder + "texture.tsz";

        // A sprite sheet's frame list, grown to about 1 MB.
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                          "    <key>frames</key>\n    <dict>\n";
        char entry[1024];
        // An entry takes a little over 400 bytes, so stopping 400 short of 1 MiB ends close to
        // that size, after about 2,500 entries. The index in each key keeps the keys distinct.
        for (int i = 0; xml.size() < 1024 * 1024 - 400; ++i) {
            // Varies the numbers without randomness, so each run parses the same text. Entry 100
            // gets x = 3700 % 2000 = 1700 and y = 9100 % 2000 = 1100, with a size of 47 by 41.
            const int x = (i * 37) % 2000, y = (i * 91) % 2000;
            std::snprintf(entry, sizeof entry,
                          "        <key>cell_%05d.png</key>\n        <dict>\n"
                          "            <key>frame</key>\n            <string>{{%d,%d},{%d,%d}}</string>\n"
                          "            <key>offset</key>\n            <string>{%d,%d}</string>\n"
                          "            <key>rotated</key>\n            <%s/>\n"
                          "            <key>sourceColorRect</key>\n            <string>{{0,0},{%d,%d}}</string>\n"
                          "            <key>sourceSize</key>\n            <string>{%d,%d}</string>\n"
                          "        </dict>\n",
                          i, x, y, 32 + i % 17, 32 + i % 13, i % 3, -(i % 5), i % 2 ? "true" : "false",
                          32 + i % 17, 32 + i % 13, 32 + i % 17, 32 + i % 13);
            xml += entry;
        }
        // Closes the frames dictionary before adding its sibling, metadata, and then the outer
        // elements; without the closing tags the baseline's parse would fail.
        xml += "    </dict>\n    <key>metadata</key>\n    <dict>\n        <key>format</key>\n"
               "        <integer>2</integer>\n        <key>textureFileName</key>\n"
               "        <string>cells.png</string>\n    </dict>\n</dict>\n</plist>\n";
        plistBytes = xml;
        std::ofstream(plistPath, std::ios::binary) << xml;

        // 4 MB of texture-like RGBA pixels: flat areas, gradients and noise.
        std::string pixels(inflatedSize, '\0');
        // A fixed seed gives the same pixels, and so the same compressed stream, in each run,
        // which keeps timings comparable.
        uint32_t noise = 12345;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // Treats the 4 MiB as a 1024 by 1024 image of 4-byte pixels. Offset 8200 is pixel
            // 2050, at x = 2, y = 2.
            const size_t p = i / 4, x = p % 1024, y = p / 1024;
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. It also steps
            // on flat pixels, so the sequence depends only on the pixel index.
            noise = noise * 1103515245u + 12345u;
            // Splits the image into 64-pixel tiles and makes every third diagonal a single colour:
            // tiles (0,0) and (2,1) are flat, tile (1,0) is not.
            const bool flat = ((x / 64) + (y / 64)) % 3 == 0;
            pixels[i] = static_cast<char>(flat ? 200 : (x + y) & 0xFF);
            pixels[i + 1] = static_cast<char>(flat ? 40 : (x * 2) & 0xFF);
            // Only the top four bits of the noise are used, so it disturbs just the low four bits
            // of blue. The gradient stays partly compressible, and the low bits of such a
            // generator repeat too soon to serve as noise.
            pixels[i + 2] = static_cast<char>(flat ? 90 : ((y * 3) ^ (noise >> 28)) & 0xFF);
            pixels[i + 3] = static_cast<char>(255);
        }
        // compress2 needs room for the worst case. The variable goes in as the capacity and comes
        // back as the length written, to which the string is then cut.
        uLongf compressedSize = compressBound(pixels.size());
        std::string compressed(compressedSize, '\0');
        compress2(reinterpret_cast<Bytef*>(&compressed[0]), &compressedSize,
                  reinterpret_cast<const Bytef*>(pixels.data()), pixels.size(), 9);
        compressed.resize(compressedSize);
        const uint32_t n = static_cast<uint32_t>(pixels.size());
        // The last four bytes hold the inflated length, most significant byte first: 4 MiB is
        // 0x00400000, stored as 0, 64, 0, 0. The zlib stream follows directly, so ZlibUncompress
        // skips exactly these 16 bytes.
        const unsigned char header[16] = {'T',
                                          'S',
                                          'Z',
                                          '!',
                                          0,
                                          0,
                                          0,
                                          2,
                                          0,
                                          0,
                                          0,
                                          0,
                                          static_cast<unsigned char>(n >> 24),
                                          static_cast<unsigned char>(n >> 16),
                                          static_cast<unsigned char>(n >> 8),
                                          static_cast<unsigned char>(n)};
        tszBytes = std::string(reinterpret_cast<const char*>(header), sizeof header) + compressed;
        std::ofstream(tszPath, std::ios::binary) << tszBytes;
    }
    ~Fixture()
    {
        // With an error_code, a file-system failure is reported there instead of thrown; an
        // exception leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// Built on the first call. Benchmarks call it ahead of their timed loop, so generating and
// compressing the data is not measured.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_PlistToDictionary(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        TSDictionary* dict = TSFileUtils::sharedFileUtils()->createTSDictionaryWithContentsOfFile(f.plistPath);
        if (!dict) {
            state.SkipWithError("unreadable");
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            break;
        }
        benchmark::DoNotOptimize(dict);
        // The create call leaves a reference with the caller. Releasing it here puts the teardown
        // of the dictionary inside the measured time, as the document's destruction is in the
        // tinyxml2 baseline.
        dict->release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.plistBytes.size()));
}
BENCHMARK(BM_PlistToDictionary)->Unit(benchmark::kMillisecond);

// Baseline: read the same file and parse it with tinyxml2 alone (same white-space mode).
void BM_Tinyxml2Parse(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Read again in each iteration, because the dictionary call it is compared with also reads
        // its file each time.
        const std::string bytes = readFile(f.plistPath);
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
            state.SkipWithError("unparsable");
            break;
        }
        benchmark::DoNotOptimize(doc.RootElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.plistBytes.size()));
}
BENCHMARK(BM_Tinyxml2Parse)->Unit(benchmark::kMillisecond);

// Inflated bytes per second: the whole archive read from its file.
void BM_TSZInflate(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        unsigned char* out = nullptr;
        const int length = ZipUtils::tsInflateTSZFile(f.tszPath.c_str(), &out);
        // Also catches a failed read, whose length cannot equal the expected one.
        if (length != static_cast<int>(f.inflatedSize)) {
            state.SkipWithError("not inflated");
            break;
        }
        benchmark::DoNotOptimize(out);
        // The ZipUtils buffer belongs to the caller and goes back through free, not delete[].
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.inflatedSize));
}
BENCHMARK(BM_TSZInflate)->Unit(benchmark::kMillisecond);

// Baseline: zlib uncompress of the same stream, already in memory.
void BM_ZlibUncompress(benchmark::State& state)
{
    Fixture& f = fixture();
    // Allocated once outside the loop, so the baseline pays nothing for memory during the timed
    // work.
    std::vector<unsigned char> out(f.inflatedSize);
    for (auto _ : state) {
        // uncompress takes the capacity in this variable and overwrites it with the length
        // produced, so it is set anew each time.
        uLongf length = out.size();
        if (uncompress(out.data(), &length, reinterpret_cast<const Bytef*>(f.tszBytes.data()) + 16,
                       f.tszBytes.size() - 16) != Z_OK) {
            state.SkipWithError("not inflated");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.inflatedSize));
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Files as large as games ship

struct LargeFiles {
    const tessera_test::PieceBytes map = tessera_test::rowText(48000000, 1);
    const tessera_test::PieceBytes level = tessera_test::rowText(27000000, 2);
    const tessera_test::PieceBytes archive = tessera_test::rowText(20 << 20, 3);
    // Members are initialised in the order they are declared, so this must stay below map. It is
    // kept as a member because BM_ZlibInflateMap inflates it straight from memory.
    const tessera_test::RawStream mapStream = tessera_test::deflatePieces(map);
    std::string zipPath;
    std::string gzipPath;
    std::string tszPath;

    LargeFiles()
    {
        // Writing into the fixture's folder leaves the clean-up to the fixture. Calling fixture()
        // here also completes it before this object, so it is destroyed after it.
        const std::string& folder = fixture().folder;
        zipPath = folder + "map.zip";
        gzipPath = folder + "level.gz";
        tszPath = folder + "archive.tsz";
        std::ofstream(zipPath, std::ios::binary) << tessera_test::zipOf({tessera_test::ZipRecord{
            "map.tmx", mapStream.data, 8, mapStream.crc, static_cast<uint32_t>(mapStream.size), 0}});
        std::ofstream(gzipPath, std::ios::binary) << tessera_test::gzipOf(tessera_test::deflatePieces(level));
        // Needed only to write the file, so it is local and its memory is gone before anything is
        // measured.
        const tessera_test::RawStream archiveStream = tessera_test::deflatePieces(this->archive);
        std::ofstream(tszPath, std::ios::binary)
            << tessera_test::tszOf(archiveStream, static_cast<uint32_t>(archiveStream.size));
    }
};

LargeFiles& largeFiles()
{
    static LargeFiles f;
    return f;
}

/** The limit a benchmark names: none (0), or one the file is within (1). */
constexpr size_t kNamedLimit = size_t(64) << 20;

/**
 * Runs `read` (the inflated length, or -1) over the iterations: the bytes
 * read per second and the most heap one reading held at once.
 */
template <typename Read>
void measureReading(benchmark::State& state, uint64_t expected, Read read)
{
    // The result is dropped: this call only moves the zero point, so that the generated inputs
    // already in memory are left out of the first reading's peak.
    peakHeapMiB();
    double peak = 0;
    for (auto _ : state) {
        // Reads the benchmark's first argument, so a benchmark that uses this function must be
        // registered with Arg.
        const int64_t length = read(state.range(0) != 0);
        // Taken after the reading has released its buffer, so the next one starts from a clean
        // zero point, and the largest single reading is kept rather than a sum.
        peak = std::max(peak, peakHeapMiB());
        if (length != static_cast<int64_t>(expected)) {
            state.SkipWithError("not read whole");
            break;
        }
    }
    state.counters["peak_MiB"] = peak;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * expected));
}

void BM_ZipEntryRead(benchmark::State& state)
{
    LargeFiles& f = largeFiles();
    measureReading(state, f.map.size(), [&](bool named) {
        unsigned long size = 0;
        TSFileUtils* files = TSFileUtils::sharedFileUtils();
        // The buffer comes back as an array for delete[], unlike those from ZipUtils. The limit of
        // 64 MiB (67,108,864 bytes) leaves room for the map of about 48 million.
        unsigned char* data = named ? files->getFileDataFromZip(f.zipPath.c_str(), "map.tmx", &size, kNamedLimit)
                                    : files->getFileDataFromZip(f.zipPath.c_str(), "map.tmx", &size);
        benchmark::DoNotOptimize(data);
        delete[] data;
        return data ? static_cast<int64_t>(size) : -1;
    });
}
BENCHMARK(BM_ZipEntryRead)->ArgName("named_limit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/** A gzip file or a TSZ archive read whole, with a limit named or not: its length, or -1. */
int64_t readInflatedFile(bool tsz, const std::string& path, bool named)
{
    // Starts as null so that the free below is harmless if the call fails without setting it.
    unsigned char* data = nullptr;
    const int length = tsz ? (named ? ZipUtils::tsInflateTSZFile(path.c_str(), &data, kNamedLimit)
                                    : ZipUtils::tsInflateTSZFile(path.c_str(), &data))
                           : (named ? ZipUtils::tsInflateGZipFile(path.c_str(), &data, kNamedLimit)
                                    : ZipUtils::tsInflateGZipFile(path.c_str(), &data));
    benchmark::DoNotOptimize(data);
    std::free(data);
    return static_cast<int64_t>(length);
}

void BM_GZipFileRead(benchmark::State& state)
{
    LargeFiles& f = largeFiles();
    measureReading(state, f.level.size(), [&](bool named) { return readInflatedFile(false, f.gzipPath, named); });
}
// Registers two cases, 0 for the call without a limit and 1 for the call with one, shown under the
// name named_limit.
BENCHMARK(BM_GZipFileRead)->ArgName("named_limit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TSZFileRead(benchmark::State& state)
{
    LargeFiles& f = largeFiles();
    measureReading(state, f.archive.size(), [&](bool named) { return readInflatedFile(true, f.tszPath, named); });
}
BENCHMARK(BM_TSZFileRead)->ArgName("named_limit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Baseline: zlib inflating the map's raw stream, already in memory, into a
// buffer of its size (the work of reading it, and nothing else).
void BM_ZlibInflateMap(benchmark::State& state)
{
    LargeFiles& f = largeFiles();
    std::vector<unsigned char> out(f.map.size());
    for (auto _ : state) {
        // Zeroed because inflateInit2 reads the allocator and input fields; null allocators select
        // zlib's defaults.
        z_stream stream{};
        // Negative window bits tell zlib to expect raw deflate data with no header or checksum; 15
        // is the largest window, 32 KiB.
        inflateInit2(&stream, -15);
        // The cast is needed because next_in is not a pointer to const by default; inflate does
        // not write to its input.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(f.mapStream.data.data()));
        stream.avail_in = static_cast<uInt>(f.mapStream.data.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        // One call with Z_FINISH is enough, since the whole input and room for the whole output
        // are both present.
        const int status = inflate(&stream, Z_FINISH);
        // Runs ahead of the check so that zlib's state is freed on the failing path too; total_out
        // can still be read afterwards.
        inflateEnd(&stream);
        if (status != Z_STREAM_END || stream.total_out != out.size()) {
            state.SkipWithError("not inflated");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.map.size()));
}
BENCHMARK(BM_ZlibInflateMap)->Unit(benchmark::kMillisecond);

} // namespace
