// The calls that read a file with no limit from their caller: a zip entry,
// a gzip file, a TSZ archive. They take what the engine takes for one load,
// read whole into one buffer of its size, and refuse a bomb at that ceiling.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "AllocationMeter.h"
#include "PieceArchives.h"
#include "TempFolder.h"
#include "core/tsLoadCeiling.h"
#include "files/TSFileUtils.h"
#include "files/ZipUtils.h"
#include "textures/TSImage.h"
#include "tilemaps/TSTMXMapInfo.h"

using namespace tessera;
using namespace tessera_test;

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

enum class Reader { ZipEntry, GZipFile, TSZFile };

/** A file as `reader` takes it, holding `bytes`. */
std::string fileOf(Reader reader, const PieceBytes& bytes)
{
    const RawStream stream = deflatePieces(bytes);
    switch (reader) {
    case Reader::ZipEntry:
        return zipOf({ZipRecord{"map.tmx", stream.data, 8, stream.crc, static_cast<uint32_t>(stream.size), 0}});
    case Reader::GZipFile:
        return gzipOf(stream);
    case Reader::TSZFile:
        return tszOf(stream, static_cast<uint32_t>(stream.size));
    }
    return std::string();
}

/** The file at `path` read by `reader`'s call that names no limit: true when it gives exactly `bytes`. */
bool readsAs(Reader reader, const std::string& path, const PieceBytes& bytes)
{
    if (reader == Reader::ZipEntry) {
        unsigned long size = 0;
        unsigned char* data = TSFileUtils::sharedFileUtils()->getFileDataFromZip(path.c_str(), "map.tmx", &size);
        const bool same = data && bytes.sameAs(data, size);
        delete[] data;
        return same;
    }
    unsigned char* data = nullptr;
    const int length = reader == Reader::GZipFile ? ZipUtils::tsInflateGZipFile(path.c_str(), &data)
                                                  : ZipUtils::tsInflateTSZFile(path.c_str(), &data);
    const bool same = data && length >= 0 && bytes.sameAs(data, static_cast<uint64_t>(length));
    std::free(data);
    return same;
}

} // namespace

TEST(ReadWithoutALimit, TheDefaultIsTheLargestCeilingOfOneLoad)
{
    // The ceiling is made of what a picture may need...
    EXPECT_EQ(kLoadPixelBudget, kImagePixelBudget);
    for (size_t pixels : {size_t(1), size_t(4096) * 4096, kImagePixelBudget})
        EXPECT_EQ(tsLoadPictureBytes(pixels), tsImageDataLimit(pixels)) << pixels;
    // ...the largest thing one load reads, a compressed texture file of the
    // largest picture, its header and metadata beside the picture's data.
    EXPECT_GE(ZipUtils::kInflateLimitDefault, tsImageDataLimit(kImagePixelBudget));
    EXPECT_LT(ZipUtils::kInflateLimitDefault, tsImageDataLimit(kImagePixelBudget) + kMiB);
    // Every other ceiling of one load is within it.
    const struct {
        const char* what;
        uint64_t bytes;
    } ceilings[] = {
        {"a map's tile GIDs", kTMXMapTileLimit * 4},
        {"a map's tile quads", kTMXMapQuadLimit * sizeof(tsTexturedQuad)},
    };
    for (const auto& c : ceilings)
        EXPECT_LE(c.bytes, ZipUtils::kInflateLimitDefault) << c.what;
}

TEST(ReadWithoutALimit, FilesAsLargeAsGamesShipAreReadWholeAndBombsRefused)
{
    // Files past the ceiling inflate to a GiB of zeros from 1 MB (a zip
    // entry that declares a GiB: ZipEntry's refusals).
    const std::string limit = std::to_string(ZipUtils::kInflateLimitDefault);
    const PieceBytes gib = repeated(std::string(kMiB, '\0'), 1024);
    const struct {
        const char* what;
        Reader reader;
        PieceBytes bytes;
        std::string refusal; // empty: read whole
    } cases[] = {
        {"a 48 MB map in a zip", Reader::ZipEntry, rowText(48000000, 1), ""},
        {"27 MB of gzip'd level data", Reader::GZipFile, rowText(27000000, 2), ""},
        {"a 20 MiB TSZ archive", Reader::TSZFile, rowText(20 * kMiB, 3), ""},
        {"a GiB gzip'd", Reader::GZipFile, gib, "its compressed data inflates past " + limit + " bytes"},
        {"a GiB in a TSZ archive", Reader::TSZFile, gib,
         "its archive states 1073741824 bytes, more than its limit of " + limit},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = fileOf(c.reader, c.bytes);
        const std::string path = folder.write("file", file);
        testing::internal::CaptureStderr();
        AllocationMeter meter;
        const bool read = readsAs(c.reader, path, c.bytes);
        const size_t peak = meter.peakBytes();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.refusal.empty(), read);
        EXPECT_NE(std::string::npos, log.find(c.refusal)) << log;
        if (!AllocationMeter::available())
            continue;
        // One buffer of the output's size, the file itself and a little
        // room to read with: never an old buffer and a new one together; a
        // refusal allocates nothing for what it would inflate to.
        EXPECT_LT(peak, c.refusal.empty() ? c.bytes.size() + file.size() + kMiB : file.size() + 256 * 1024);
    }
}
