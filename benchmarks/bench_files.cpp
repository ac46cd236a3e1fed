// File formats: a 1 MB sprite-sheet property list read into a dictionary, and
// a 4 MB TSZ archive inflated, each beside the bare library doing the same
// work on the same bytes (tinyxml2 parsing, zlib uncompress).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <tinyxml2.h>
#include <zlib.h>

#include "core/TSDictionary.h"
#include "files/TSFileUtils.h"
#include "files/ZipUtils.h"

using namespace tessera;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Fixture {
    std::string folder;
    std::string plistPath;
    std::string tszPath;
    std::string plistBytes;
    std::string tszBytes;
    size_t inflatedSize = 4 * 1024 * 1024;

    Fixture()
    {
        char pattern[] = "/tmp/tessera-bench-XXXXXX";
        folder = mkdtemp(pattern) ? std::string(pattern) + "/" : "/tmp/";
        plistPath = folder + "sheet.plist";
        tszPath = folder + "texture.tsz";

        // A sprite sheet's frame list, grown to about 1 MB.
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                          "    <key>frames</key>\n    <dict>\n";
        char entry[1024];
        for (int i = 0; xml.size() < 1024 * 1024 - 400; ++i) {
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
        xml += "    </dict>\n    <key>metadata</key>\n    <dict>\n        <key>format</key>\n"
               "        <integer>2</integer>\n        <key>textureFileName</key>\n"
               "        <string>cells.png</string>\n    </dict>\n</dict>\n</plist>\n";
        plistBytes = xml;
        std::ofstream(plistPath, std::ios::binary) << xml;

        // 4 MB of texture-like RGBA pixels: flat areas, gradients and noise.
        std::string pixels(inflatedSize, '\0');
        uint32_t noise = 12345;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const size_t p = i / 4, x = p % 1024, y = p / 1024;
            noise = noise * 1103515245u + 12345u;
            const bool flat = ((x / 64) + (y / 64)) % 3 == 0;
            pixels[i] = static_cast<char>(flat ? 200 : (x + y) & 0xFF);
            pixels[i + 1] = static_cast<char>(flat ? 40 : (x * 2) & 0xFF);
            pixels[i + 2] = static_cast<char>(flat ? 90 : ((y * 3) ^ (noise >> 28)) & 0xFF);
            pixels[i + 3] = static_cast<char>(255);
        }
        uLongf compressedSize = compressBound(pixels.size());
        std::string compressed(compressedSize, '\0');
        compress2(reinterpret_cast<Bytef*>(&compressed[0]), &compressedSize,
                  reinterpret_cast<const Bytef*>(pixels.data()), pixels.size(), 9);
        compressed.resize(compressedSize);
        const uint32_t n = static_cast<uint32_t>(pixels.size());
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
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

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
            break;
        }
        benchmark::DoNotOptimize(dict);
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
        if (length != static_cast<int>(f.inflatedSize)) {
            state.SkipWithError("not inflated");
            break;
        }
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.inflatedSize));
}
BENCHMARK(BM_TSZInflate)->Unit(benchmark::kMillisecond);

// Baseline: zlib uncompress of the same stream, already in memory.
void BM_ZlibUncompress(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<unsigned char> out(f.inflatedSize);
    for (auto _ : state) {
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

} // namespace
