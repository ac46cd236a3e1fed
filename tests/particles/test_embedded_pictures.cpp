// Pictures embedded in particle descriptions: each is made with the pixels
// the plain decode of the same file gives, or refused; never with others.
// TIFF files are written by libtiff as tools write them (both byte orders,
// classic and BigTIFF, strips and tiles, with profiles, XMP and later
// pages), and changed a field at a time; PNG files with their chunks in
// orders libpng reads or refuses, animated; pictures that carry as much
// beside them as they weigh (frames, overviews, XMP). And what the embedded
// route costs: the bytes that arrive and are kept, not what a directory
// declares nor what the picture does not read, and one inflation of what
// it passes over.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AllocationMeter.h"
#include "CompressedData.h"
#include "EmbeddedRoute.h"
#include "ParticleTestSupport.h"
#include "SceneTestFixture.h"
#include "TempFolder.h"
#include "TiffWriting.h"
#include "core/TSAutoreleasePool.h"
#include "particles/TSParticleSystemQuad.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"

using namespace tessera;
using namespace tessera_test;

namespace {

/** A picture as made: its size and RGBA rows (none when refused), read back from a texture or decoded. */
struct Made {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> readBack;
    std::shared_ptr<TSImage> image;

    bool made() const { return width > 0; }
    const uint8_t* pixels() const { return image ? image->getData() : readBack.data(); }
    size_t bytes() const { return size_t(width) * height * 4; }
};

class EmbeddedPictures : public SceneTestFixture {
protected:
    /** A picture as made (null: refused), held until the last copy is let go of. */
    static Made madeOf(TSImage* image)
    {
        Made made;
        if (image) {
            made.width = static_cast<unsigned>(image->getWidth());
            made.height = static_cast<unsigned>(image->getHeight());
            made.image.reset(image, [](TSImage* held) { held->release(); });
        }
        return made;
    }

    /** A file's `bytes` as the picture decoders make them. */
    static Made decoded(const void* bytes, size_t count)
    {
        auto* image = new TSImage();
        if (!image->initWithImageData(bytes, static_cast<long>(count))) {
            image->release();
            image = nullptr;
        }
        return madeOf(image);
    }

    /** The file as the picture decoders make it from its bytes. */
    static Made plain(const std::string& file) { return decoded(file.data(), file.size()); }

    /**
     * The file as a particle description's zlib `stream` of it makes it:
     * inflated through the embedded-picture filter (recording what it keeps
     * after `recordAfter` bytes passed over) and decoded.
     */
    static Made filtered(const std::string& stream, uint64_t recordAfter = kRecordAfterPictureNeed)
    {
        return madeOf(embeddedRoutePicture(stream, recordAfter));
    }

    /** A particle description that embeds `stream` (a zlib or gzip stream) as its picture; its path. */
    std::string describe(const std::string& stream, const std::string& name = "embedded.plist")
    {
        Description description = gravityDescription();
        description["textureFileName"] = "";
        description["textureImageData"] = base64Encode(stream);
        m_files.folder.write("res/" + name, plistText(description));
        return m_files.folder.path() + "res/" + name;
    }

    /** The file embedded (gzip at `level`, base64) in a particle description: the texture it makes, read back. */
    Made embedded(const std::string& file, int level = Z_BEST_COMPRESSION)
    {
        return load(describe(gzipBytes(file, level)));
    }

    /**
     * The texture the particle description at `path` makes, read back; with
     * `peak`, the most heap bytes the making of the system held at once.
     */
    static Made load(const std::string& path, size_t* peak = nullptr)
    {
        Made made;
        AutoreleasePoolManager::sharedPoolManager()->push();
        std::optional<AllocationMeter> meter;
        if (peak)
            meter.emplace();
        TSParticleSystemQuad* system = TSParticleSystemQuad::create(path.c_str());
        if (peak)
            *peak = meter->peakBytes();
        meter.reset();
        if (system && system->getTexture()) {
            TSTexture2D* texture = system->getTexture();
            made.width = texture->getPixelsWide();
            made.height = texture->getPixelsHigh();
            made.readBack = texturePixels(texture);
        }
        AutoreleasePoolManager::sharedPoolManager()->pop();
        return made;
    }

    /** How a picture made through a particle file differs from the plain one; empty when alike, or refused. */
    static std::string otherwise(const Made& through, const Made& alone)
    {
        if (!through.made())
            return std::string();
        if (!alone.made())
            return "made, though the plain file is not";
        if (through.width != alone.width || through.height != alone.height)
            return "made " + std::to_string(through.width) + " x " + std::to_string(through.height) +
                   ", the plain file " + std::to_string(alone.width) + " x " + std::to_string(alone.height);
        if (std::memcmp(through.pixels(), alone.pixels(), through.bytes()) == 0)
            return std::string();
        size_t differing = 0;
        for (size_t i = 0; i < through.bytes(); ++i)
            differing += through.pixels()[i] != alone.pixels()[i];
        return differing == 0 ? std::string()
                              : std::to_string(differing) + " of " + std::to_string(through.bytes()) +
                                    " values differ from the plain file's";
    }

    /** A texture's RGBA rows, read back through a framebuffer. */
    static std::vector<uint8_t> texturePixels(TSTexture2D* texture)
    {
        return readTexturePixels(texture->getName(), 0, 0, static_cast<int>(texture->getPixelsWide()),
                                 static_cast<int>(texture->getPixelsHigh()));
    }

    FileUtilsSandbox m_files;
};

class EmbeddedTiff : public EmbeddedPictures {};

/** A profile and an XMP packet of some kilobytes, as editors write them. */
TiffMaking withMetadata(TiffMaking making)
{
    making.icc = metadataBytes(4000, 3);
    making.xmp = metadataBytes(3000, 7);
    return making;
}

/** The CPU time this thread has taken, in seconds. */
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/**
 * A little-endian BigTIFF of a header and a directory, no more: a picture
 * of 16 planes in 262,144 tiles of 16 x 16 (2048 x 2048), or strips of a
 * row (2048 x 16384), whose directory declares their offsets (2 MiB)
 * `repeats` times over and their byte counts, all of them past the end of
 * the file.
 */
std::string repeatedOffsets(int repeats, bool tiled)
{
    struct Field {
        uint16_t tag;
        uint16_t type;
        uint64_t count;
        uint64_t value;
    };
    const uint64_t pieces = 262144;
    const uint64_t far = uint64_t(1) << 32;
    const uint16_t offsets = tiled ? 324 : 273;
    std::vector<Field> fields = {{256, 3, 1, 2048}, {257, 3, 1, tiled ? 2048u : 16384u},
                                 {258, 3, 1, 8},    {259, 3, 1, 1},
                                 {262, 3, 1, 1},    {277, 3, 1, 16},
                                 {284, 3, 1, 2}};
    if (tiled)
        fields.insert(fields.end(), {{322, 3, 1, 16}, {323, 3, 1, 16}});
    else
        fields.push_back({278, 3, 1, 1});
    fields.push_back({offsets, 16, pieces, far});
    for (int i = 0; i < repeats; ++i)
        fields.push_back({offsets, 16, pieces, far + 8 * pieces * static_cast<uint64_t>(i + 1)});
    fields.push_back({static_cast<uint16_t>(tiled ? 325 : 279), 16, pieces, far / 2});
    // A directory's entries go by their tags.
    std::stable_sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
    std::string file = std::string("II+\0\x08\0\0\0", 8) + le64(16) + le64(fields.size());
    for (const Field& f : fields)
        file += le16(f.tag) + le16(f.type) + le64(f.count) + le64(f.value);
    return file + le64(0);
}

/** The GPU's largest texture side taken as `side` while it lasts: the decoders' pixel limit follows it. */
class TextureSide {
public:
    explicit TextureSide(int side) : m_was(tsImageMaxTextureSize()) { tsImageSetMaxTextureSize(side); }
    ~TextureSide() { tsImageSetMaxTextureSize(m_was); }
    TextureSide(const TextureSide&) = delete;
    TextureSide& operator=(const TextureSide&) = delete;

private:
    int m_was;
};

/** A 97 x 61 PNG of the test picture whose chunks between its header and its end are `chunks`, given its image data. */
std::string pngOfChunks(const std::function<std::string(const std::string& data)>& chunks)
{
    const std::string png = rgbaPng(97, 61, pictureSamples(97, 61, 4));
    const size_t data = png.find("IDAT") - 4;
    const size_t end = png.find("IEND") - 4;
    return png.substr(0, data) + chunks(png.substr(data + 8, end - data - 12)) + png.substr(end);
}

} // namespace

TEST_F(EmbeddedTiff, BigEndianFilesAreMadeWithThePlainFilesPixels)
{
    // "MM" files as image editors, scanners and libtiff write them, in each
    // layout, with their profile and XMP; "II" twins beside them.
    struct Case {
        const char* what;
        TiffMaking making;
    };
    std::vector<Case> cases;
    for (const bool bigEndian : {true, false}) {
        for (const bool big : {false, true}) {
            TiffMaking making = withMetadata({});
            making.bigEndian = bigEndian;
            making.big = big;
            TiffMaking tiles = making;
            tiles.tile = 16;
            tiles.compression = COMPRESSION_LZW;
            TiffMaking jpeg = making;
            jpeg.compression = COMPRESSION_JPEG;
            TiffMaking first = making;
            first.directoryFirst = true;
            first.compression = COMPRESSION_ADOBE_DEFLATE;
            first.samples = 4;
            TiffMaking grey = tiles;
            grey.samples = 1;
            grey.directoryFirst = true;
            cases.push_back({"uncompressed RGB strips", making});
            cases.push_back({"LZW RGB tiles", tiles});
            cases.push_back({"JPEG YCbCr strips", jpeg});
            cases.push_back({"Deflate RGBA strips after their directory", first});
            cases.push_back({"grey tiles after their directory", grey});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.making.bigEndian ? "MM " : "II ") + (c.making.big ? "BigTIFF, " : "TIFF, ") +
                     c.what);
        const std::string file = tiffPicture(c.making);
        ASSERT_FALSE(file.empty());
        const Made alone = plain(file);
        ASSERT_TRUE(alone.made());
        const Made through = embedded(file);
        EXPECT_TRUE(through.made());
        EXPECT_EQ("", otherwise(through, alone));
    }
}

TEST_F(EmbeddedTiff, StripsAndTilesThatMeetAPassedOverValueAreReadAsInThePlainFile)
{
    // Strips or tiles laid over the profile or the XMP of their directory,
    // which the particle file passes over elsewhere: the bytes they share
    // are read as the plain file reads them.
    TiffMaking strips = withMetadata({});
    strips.directoryFirst = true;
    strips.icc = metadataBytes(6000, 3);
    TiffMaking tiles = strips;
    tiles.tile = 16;
    tiles.bigEndian = true;
    tiles.samples = 4;
    const std::string stripFile = tiffPicture(strips);
    const std::string tileFile = tiffPicture(tiles);
    const TiffDirectoryBytes stripDirectory(stripFile);
    const TiffDirectoryBytes tileDirectory(tileFile);
    const TiffDirectoryBytes::Entry& icc = *stripDirectory.find(34675);
    const TiffDirectoryBytes::Entry& offsets = *stripDirectory.find(273);
    const TiffDirectoryBytes::Entry& tileIcc = *tileDirectory.find(34675);
    const TiffDirectoryBytes::Entry& xmp = *tileDirectory.find(700);
    const TiffDirectoryBytes::Entry& tileOffsets = *tileDirectory.find(324);
    const uint64_t strip2 = stripDirectory.value(offsets, 1);
    const int width = stripDirectory.offsetBytes();
    const int tileWidth = tileDirectory.offsetBytes();
    const size_t tileAt = static_cast<size_t>(tileOffsets.valueOffset) + 5 * sizeof(uint32_t);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"a profile that begins inside strip 2",
         stripDirectory.withNumber(stripFile, icc.valueAt, width, strip2 + 1000)},
        {"a profile that begins where strip 2 does",
         stripDirectory.withNumber(stripFile, icc.valueAt, width, strip2)},
        {"strip 2 beginning inside the profile",
         stripDirectory.withNumber(stripFile, static_cast<size_t>(offsets.valueOffset) + 4, 4,
                                   icc.valueOffset + 100)},
        {"strip 2 beginning before the profile and running into it",
         stripDirectory.withNumber(stripFile, static_cast<size_t>(offsets.valueOffset) + 4, 4,
                                   icc.valueOffset - 500)},
        {"a tile beginning inside the XMP", tileDirectory.withNumber(tileFile, tileAt, 4, xmp.valueOffset + 10)},
        {"a profile that begins inside the last tile",
         tileDirectory.withNumber(tileFile, tileIcc.valueAt, tileWidth, tileFile.size() - 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Made alone = plain(c.file);
        ASSERT_TRUE(alone.made());
        const Made through = embedded(c.file);
        EXPECT_TRUE(through.made());
        EXPECT_EQ("", otherwise(through, alone));
    }
}

TEST_F(EmbeddedTiff, NoSingleFieldChangeOfTheFirstDirectoryIsDrawnOtherwise)
{
    // Ordinary files, each field of their first directory changed in turn
    // (tag, type, count, value or where the value lies, an element of the
    // strip or tile offsets and counts, the next directory), as a damaged or
    // crafted file holds it: each is made as the plain file is, or refused.
    TiffMaking first = withMetadata({});
    first.directoryFirst = true;
    TiffMaking tiles = withMetadata({});
    tiles.bigEndian = true;
    tiles.tile = 16;
    tiles.compression = COMPRESSION_LZW;
    TiffMaking big = withMetadata({});
    big.big = true;
    big.bigEndian = true;
    big.directoryFirst = true;
    big.rowsPerStrip = 8;
    size_t cases = 0;
    std::vector<std::string> drawnOtherwise;
    for (const TiffMaking& making : {first, tiles, big}) {
        const std::string file = tiffPicture(making);
        const TiffDirectoryBytes directory(file);
        const TiffDirectoryBytes::Entry& icc = *directory.find(34675);
        const TiffDirectoryBytes::Entry& xmp = *directory.find(700);
        const TiffDirectoryBytes::Entry& streams = *directory.find(making.tile > 0 ? 324 : 273);
        const int width = directory.offsetBytes();
        // What a field may be changed to: numbers near it, and the places
        // the file's own values and pixels lie (inside the second strip or tile).
        const uint64_t places[] = {0,
                                   8,
                                   directory.offset(),
                                   icc.valueOffset,
                                   icc.valueOffset + 64,
                                   xmp.valueOffset,
                                   directory.value(streams, 1) + 100,
                                   file.size() - 16};
        auto tryField = [&](const std::string& what, size_t at, int size, std::vector<uint64_t> values) {
            const uint64_t was = directory.number(at, size);
            for (const uint64_t value : values) {
                if (value == was)
                    continue;
                ++cases;
                const std::string changed = directory.withNumber(file, at, size, value);
                const Made through = embedded(changed);
                const std::string why = through.made() ? otherwise(through, plain(changed)) : std::string();
                if (!why.empty())
                    drawnOtherwise.push_back((making.bigEndian ? "MM " : "II ") + what + " " +
                                             std::to_string(was) + " -> " + std::to_string(value) + ": " + why);
            }
        };
        for (const TiffDirectoryBytes::Entry& e : directory.entries()) {
            const std::string name = "tag " + std::to_string(e.tag);
            tryField(name + " tag", e.at, 2, {e.tag + 1u, 34675});
            tryField(name + " type", e.typeAt, 2, {3, 4, 7, 16});
            tryField(name + " count", e.countAt, width, {0, 1, e.count + 1, e.count * 2 + 7});
            std::vector<uint64_t> values(std::begin(places), std::end(places));
            const uint64_t value = directory.number(e.valueAt, width);
            values.insert(values.end(), {value + 1, value > 0 ? value - 1 : 2, value + 300});
            tryField(name + " value", e.valueAt, width, values);
            const bool streams = e.tag == 273 || e.tag == 279 || e.tag == 324 || e.tag == 325;
            if (streams && e.valueBytes > directory.inlineBytes()) {
                const int size = static_cast<int>(TiffDirectoryBytes::typeBytes(e.type));
                for (const uint64_t index : {uint64_t(0), uint64_t(1), e.count - 1}) {
                    const size_t at = static_cast<size_t>(e.valueOffset + index * size);
                    const uint64_t element = directory.number(at, size);
                    std::vector<uint64_t> elements(std::begin(places), std::end(places));
                    elements.insert(elements.end(), {element + 1, element - 1, element + 500, element * 2});
                    tryField(name + " value " + std::to_string(index), at, size, elements);
                }
            }
        }
        tryField("next directory", directory.nextAt(), width, {8, directory.offset(), icc.valueOffset});
    }
    EXPECT_GT(cases, 500u);
    EXPECT_TRUE(drawnOtherwise.empty())
        << drawnOtherwise.size() << " of " << cases << " drawn otherwise, among them:\n"
        << drawnOtherwise.front() << "\n"
        << drawnOtherwise[drawnOtherwise.size() / 2] << "\n"
        << drawnOtherwise.back();
}

TEST_F(EmbeddedTiff, LaterPagesAndTheirProfilesAreNotCharged)
{
    // Three 64 x 48 pages of some 900 KB each, each with its own profile
    // and XMP, as PIL writes them (each directory before its strips) and as
    // libtiff does (after them), in both byte orders: the first page is
    // made, the later ones passed over.
    TiffMaking making;
    making.pages = 3;
    making.icc = metadataBytes(690 * 1000, 3);
    making.xmp = metadataBytes(200 * 1000, 7);
    for (const bool directoryFirst : {true, false}) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(directoryFirst ? "directories first, " : "directories last, ") +
                         (bigEndian ? "MM" : "II"));
            making.directoryFirst = directoryFirst;
            making.bigEndian = bigEndian;
            const std::string file = tiffPicture(making);
            ASSERT_GT(file.size(), 2000u * 1000);
            const Made alone = plain(file);
            ASSERT_TRUE(alone.made());
            const Made through = embedded(file);
            EXPECT_TRUE(through.made());
            EXPECT_EQ("", otherwise(through, alone));
        }
    }
    // One page with a 600 KB profile and 1.5 MB of XMP.
    TiffMaking heavy;
    heavy.icc = metadataBytes(600 * 1000, 3);
    heavy.xmp = metadataBytes(1500 * 1000, 7);
    const std::string file = tiffPicture(heavy);
    const Made through = embedded(file);
    EXPECT_TRUE(through.made());
}

/** What the embedded route costs: the bytes that arrive and are kept. */
class EmbeddedPictureRoute : public EmbeddedPictures {
protected:
    /** Whether the description at `path` makes a system with a texture. */
    static bool made(const std::string& path) { return load(path).made(); }
};

TEST_F(EmbeddedPictureRoute, MemoryForTheMapIsGivenAsItsBytesArrive)
{
    // A 2 KB BigTIFF whose directory declares its 2 MiB of tile or strip
    // offsets a hundred times over, and one that repeats them 4,000 times
    // (8 GiB declared): what is declared and never arrives costs nothing,
    // and libtiff reads only the first of them anyway. Each is refused (its
    // values lie past its end).
    TESSERA_REQUIRE_ALLOCATION_METER();
    for (const bool tiled : {true, false}) {
        for (const int repeats : {100, 4000}) {
            SCOPED_TRACE(std::to_string(repeats) +
                         (tiled ? " repeats of tile offsets" : " repeats of strip offsets"));
            const std::string file = repeatedOffsets(repeats, tiled);
            const std::string path = describe(deflateBytes(file));
            AllocationMeter meter;
            EXPECT_FALSE(made(path));
            EXPECT_LT(meter.peakBytes(), size_t(4) << 20);
        }
    }
}

TEST_F(EmbeddedPictureRoute, WhatThePictureDoesNotReadIsNotInflated)
{
    // Pictures followed by data their decoders never read (a TIFF by 1 GiB
    // of zeros, a particle file of 1.4 MB; a TIFF, a PNG and a JPEG by 256
    // MiB) are made without inflating it; a TIFF whose 256 MiB XMP lies
    // before its strip is made, its XMP inflated once and never held.
    const std::string tiff = tiffPicture({});
    const std::string png = rgbaPng(16, 16, std::string(16 * 16 * 4, '\x5a'));
    const std::string jpeg = jpegPicture(16, 16, JCS_RGB, false);
    const uint64_t xmpBytes = uint64_t(256) << 20;
    const auto xmpFirst = aroundXmp(xmpBytes);
    const struct {
        const char* what;
        std::string stream;
    } cases[] = {
        {"TIFF and 1 GiB", zlibWithZeros(tiff, uint64_t(1) << 30, "")},
        {"TIFF and 256 MiB", zlibWithZeros(tiff, uint64_t(256) << 20, "")},
        {"PNG and 256 MiB", zlibWithZeros(png, uint64_t(256) << 20, "")},
        {"JPEG and 256 MiB", zlibWithZeros(jpeg, uint64_t(256) << 20, "")},
        {"TIFF whose 256 MiB XMP lies before its strip", zlibWithZeros(xmpFirst.first, xmpBytes, xmpFirst.second)},
    };
    double seconds = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = describe(c.stream);
        testing::internal::CaptureStderr();
        const double start = threadSeconds();
        EXPECT_TRUE(made(path));
        seconds += threadSeconds() - start;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string::npos, log.find("refused")) << log;
    }
    EXPECT_LT(seconds, 2.5) << "inflating what the pictures do not read takes some 12 s of CPU";
}

TEST_F(EmbeddedPictureRoute, ADirectoryOfManyPrivateTagsCostsWhatThePlainDecodeCosts)
{
    // A 16 x 8 TIFF whose directory holds 4,085 private tags: libtiff
    // registers each tag it does not know as it reads, at a cost that grows
    // faster than their number. Made through a particle file, it costs about
    // what the plain decode of the file costs, not that several times over.
    TESSERA_REQUIRE_ALLOCATION_METER();
    std::vector<TiffEntry> tags;
    for (int i = 0; i < 4085; ++i)
        tags.push_back(tiffShort(static_cast<uint16_t>(40000 + i), static_cast<uint16_t>(i)));
    const std::string file = pictureTiff(16, 8, false, tags);
    const std::string path = describe(deflateBytes(file));
    size_t plainBytes = 0;
    {
        AllocationMeter meter;
        ASSERT_TRUE(plain(file).made());
        plainBytes = meter.allocatedBytes();
    }
    AllocationMeter meter;
    const Made through = embedded(file);
    EXPECT_TRUE(through.made());
    EXPECT_LT(meter.allocatedBytes(), 2 * plainBytes + (size_t(4) << 20))
        << "the plain decode allocates " << plainBytes << " bytes in all";
}

TEST_F(EmbeddedTiff, AFileOf262144TilesIsMadeWithThePlainPicture)
{
    // An 8192 x 8192 grey picture whose 262,144 Deflate tiles of 16 x 16 all
    // hold one stream: made through a particle file, every tile is the plain
    // decode of a file of that one tile.
    const Made tile = plain(sharedRunTiff(16, 16, 16, true, 8, 4096));
    ASSERT_TRUE(tile.made());
    const Made through = embedded(sharedRunTiff(8192, 8192, 16, true, 8, 4096));
    ASSERT_TRUE(through.made());
    ASSERT_EQ(8192u, through.width);
    ASSERT_EQ(8192u, through.height);
    size_t differing = 0;
    for (size_t y = 0; y < 8192; ++y)
        for (size_t x = 0; x < 8192; x += 16)
            differing +=
                std::memcmp(tile.pixels() + (y % 16) * 16 * 4, through.pixels() + (y * 8192 + x) * 4, 16 * 4) != 0;
    EXPECT_EQ(0u, differing) << "rows of tiles unlike the plain decode of their stream";
}

TEST_F(EmbeddedPictures, PngChunksArePassedOverOnlyWhereLibpngPassesOverThem)
{
    // libpng takes any chunk after image data for the end of the data, and
    // refuses a chunk whose type is not four letters wherever it meets one:
    // a particle file refuses such PNGs alike, and makes the others as the
    // plain decode does, whether the inflation's second pass inflates what
    // is passed over again or gives what it recorded after it.
    auto animated = [](const std::string& frameType) {
        std::string png = animatedPng(24, 16, 3);
        const size_t frame = png.rfind("fdAT");
        return png.replace(frame, 4, frameType);
    };
    const struct {
        const char* what;
        std::string file;
        bool made;
    } cases[] = {
        {"image data, a text chunk, image data", pngOfChunks([](const std::string& data) {
             return pngChunk("IDAT", data.substr(0, 400)) +
                    pngChunk("tEXt", std::string("Comment\0", 8) + "made") + pngChunk("IDAT", data.substr(400));
         }),
         false},
        {"image data, XMP and a frame control chunk, image data", pngOfChunks([](const std::string& data) {
             return pngChunk("IDAT", data.substr(0, 400)) + xmpChunk("<x:xmpmeta/>") +
                    pngChunk("fcTL", std::string(26, '\0')) + pngChunk("IDAT", data.substr(400));
         }),
         false},
        {"an animation's frame chunk whose type begins with a digit", animated("5dAT"), false},
        {"a chunk before the image data whose type holds a space",
         pngOfChunks([](const std::string& data) { return pngChunk("tE t", "text") + pngChunk("IDAT", data); }),
         false},
        {"an animation whose frame chunks follow its image data", animated("fdAT"), true},
        {"image data in two chunks", pngOfChunks([](const std::string& data) {
             return pngChunk("IDAT", data.substr(0, 400)) + pngChunk("IDAT", data.substr(400));
         }),
         true},
        {"whole image data, a text chunk, empty image data", pngOfChunks([](const std::string& data) {
             return pngChunk("IDAT", data) + pngChunk("tEXt", std::string("Comment\0", 8) + "made") +
                    pngChunk("IDAT", "");
         }),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Made alone = plain(c.file);
        EXPECT_EQ(c.made, alone.made());
        for (const uint64_t recordAfter : {kRecordAfterPictureNeed, uint64_t(0)}) {
            const Made through = filtered(deflateBytes(c.file), recordAfter);
            EXPECT_EQ(c.made, through.made());
            EXPECT_EQ("", otherwise(through, alone));
        }
    }
}

TEST_F(EmbeddedPictures, WhatAFileCarriesBesideItsPictureAtItsOwnSizeIsPassedOver)
{
    // A map raster whose overviews (38 MB) come before its picture, and a
    // picture whose XMP holds an editor's document-ancestors list of
    // 700,000 entries (40 MB) as each kind of file carries it: made through
    // a particle file with the plain decode's pixels.
    const std::string xmp = ancestorsXmp(700000);
    ASSERT_GT(xmp.size(), 39u * 1000 * 1000);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"6000 x 6000 TIFF after its overviews", overviewsFirstTiff(6000, 6000)},
        {"TIFF with XMP among its values before its strip",
         pictureTiff(128, 96, false, {{700, 1, static_cast<uint32_t>(xmp.size()), xmp}}, {true})},
        {"PNG with XMP before its image data", rgbaPng(128, 96, pictureSamples(128, 96, 4), xmpChunk(xmp))},
        {"JPEG with extended XMP", withSegments(jpegPicture(128, 96, JCS_RGB, false), extendedXmpSegments(xmp))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Made alone = plain(c.file);
        ASSERT_TRUE(alone.made());
        const Made through = filtered(deflateBytes(c.file, false, Z_BEST_SPEED));
        EXPECT_TRUE(through.made());
        EXPECT_EQ("", otherwise(through, alone));
    }
}

TEST_F(EmbeddedPictures, WhatAPictureMayPassOverIsTheSameOnEveryGpu)
{
    // What a file carries beside its picture does not shrink with the GPU:
    // where the largest texture side is 2048 or 1024 (a picture's data
    // within the pixel limit then comes to 21.4 or 5.4 MiB), 128 x 96
    // pictures whose XMP holds a document-ancestors list of 27 MB, and an
    // animated PNG of 90 frames of 256 x 256 (23 MB), are made through a
    // particle file with the plain decode's pixels; the animated PNG's
    // particle file makes its texture.
    const std::string xmp = ancestorsXmp(480000);
    ASSERT_GT(xmp.size(), 25u * 1000 * 1000);
    ASSERT_LT(xmp.size(), 28u * 1000 * 1000);
    const std::string animated = animatedPng(256, 256, 90);
    ASSERT_GT(animated.size(), 20u * 1000 * 1000);
    ASSERT_LT(animated.size(), 25u * 1000 * 1000);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"TIFF with XMP among its values before its strip",
         pictureTiff(128, 96, false, {{700, 1, static_cast<uint32_t>(xmp.size()), xmp}}, {true})},
        {"PNG with XMP before its image data", rgbaPng(128, 96, pictureSamples(128, 96, 4), xmpChunk(xmp))},
        {"JPEG with extended XMP", withSegments(jpegPicture(128, 96, JCS_RGB, false), extendedXmpSegments(xmp))},
        {"animated PNG", animated},
    };
    std::vector<std::string> streams;
    for (const auto& c : cases)
        streams.push_back(deflateBytes(c.file, false, Z_NO_COMPRESSION));
    for (const int side : {2048, 1024}) {
        const TextureSide gpu(side);
        for (size_t i = 0; i < streams.size(); ++i) {
            SCOPED_TRACE(std::string(cases[i].what) + ", textures of at most " + std::to_string(side));
            const Made alone = plain(cases[i].file);
            ASSERT_TRUE(alone.made());
            const Made through = filtered(streams[i]);
            EXPECT_TRUE(through.made());
            EXPECT_EQ("", otherwise(through, alone));
        }
    }
    const TextureSide gpu(2048);
    const Made through = embedded(animated, Z_BEST_SPEED);
    EXPECT_TRUE(through.made());
    EXPECT_EQ("", otherwise(through, plain(animated)));
}

TEST_F(EmbeddedPictureRoute, AnAnimatedPngsParticleFileMakesItsTexture)
{
    // An animated PNG as PIL writes it: 140 frames of 256 x 256, 37 MB of
    // them after the default image's data; its particle file (gzip, base64)
    // of 49 MB makes the system, with the default image's texture.
    const std::string png = animatedPng(256, 256, 140);
    ASSERT_GT(png.size(), 36u * 1000 * 1000);
    const Made alone = plain(png);
    ASSERT_TRUE(alone.made());
    const Made through = embedded(png, Z_BEST_SPEED);
    ASSERT_TRUE(through.made());
    EXPECT_EQ(256u, through.width);
    EXPECT_EQ(256u, through.height);
    EXPECT_EQ("", otherwise(through, alone));
}

TEST_F(EmbeddedPictureRoute, WhatAPicturePassesOverIsInflatedOnceAndNeverHeld)
{
    // A 16 x 8 TIFF whose 256 MiB XMP lies before its strip (and before a
    // value libtiff reads, which the filter waits for) is made with its
    // picture's pixels, the XMP inflated once (the stream's bytes given to
    // the filter over both passes of the inflation) and never held. With 512
    // MiB, more than a picture's data may be, it is refused once that much
    // has passed. The streams are of some hundreds of KB.
    TESSERA_REQUIRE_ALLOCATION_METER();
    const uint64_t passLimit = kEmbeddedPicturePassLimit;
    const struct {
        uint64_t xmpBytes;
        bool valueAfter;
    } cases[] = {{uint64_t(256) << 20, false}, {uint64_t(256) << 20, true}, {uint64_t(512) << 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.xmpBytes >> 20) + " MiB of XMP" + (c.valueAfter ? " before a value" : ""));
        const bool fits = c.xmpBytes < passLimit;
        const auto file = aroundXmp(c.xmpBytes, c.valueAfter);
        const std::string stream = zlibWithZeros(file.first, c.xmpBytes, file.second);
        const uint64_t fileBytes = file.first.size() + c.xmpBytes + file.second.size();
        testing::internal::CaptureStderr();
        AllocationMeter meter;
        const EmbeddedBytes kept = embeddedRouteBytes(stream);
        const size_t peak = meter.peakBytes();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_LT(peak, size_t(1) << 20);
        EXPECT_EQ(fits, kept.length > 0) << log;
        if (fits) {
            EXPECT_LT(kept.taken, fileBytes + fileBytes / 32);
            const Made through = decoded(kept.bytes.get(), kept.length);
            EXPECT_TRUE(through.made());
            // The plain decode of the file with 8 bytes of XMP (libtiff holds the XMP it reads).
            const auto small = aroundXmp(8, c.valueAfter);
            EXPECT_EQ("", otherwise(through, plain(small.first + std::string(8, ' ') + small.second)));
        } else {
            EXPECT_LT(kept.taken, passLimit + (size_t(1) << 20));
            EXPECT_NE(std::string::npos, log.find("passes over more than the " + std::to_string(passLimit)))
                << log;
        }
    }
}

TEST_F(EmbeddedPictureRoute, WhatIsKeptAfterMoreThanThePictureCanNeedIsHeldWithinItsBudget)
{
    // Pictures whose data follow more than the picture can need: a 1024 x
    // 1024 PNG's (stored blocks, 4.2 MB) after a private chunk of 5 MiB, a
    // 640 x 640 RGB TIFF's strip (1.2 MB) after 8 MiB of XMP. The
    // inflation records what it keeps after that within the picture's
    // budget, beside the output (with textures of at most 2048, a budget of
    // 21.6 MiB), or drops the record and inflates again where the two may
    // not fit (1024: 5.6 MiB): it holds no more than the budget, and the
    // picture is made with the plain decode's pixels. The PNG's particle
    // file makes it at the peak of the same picture after 1 MiB, which
    // nothing records: the record is let go once given.
    TESSERA_REQUIRE_ALLOCATION_METER();
    const std::string rgba = pictureSamples(1024, 1024, 4);
    const uint64_t chunkBytes = uint64_t(5) << 20;
    const auto png = aroundPrivateChunk(1024, 1024, rgba, chunkBytes);
    const std::string xmp(size_t(8) << 20, '\0');
    const std::string tiff =
        pictureTiff(640, 640, false, {{700, 1, static_cast<uint32_t>(xmp.size()), xmp}}, {true});
    const struct {
        const char* what;
        std::string file;
        std::string stream;
    } cases[] = {
        {"PNG", png.first + std::string(chunkBytes, '\0') + png.second,
         zlibWithZeros(png.first, chunkBytes, png.second)},
        {"TIFF", tiff, deflateBytes(tiff, false, Z_BEST_SPEED)},
    };
    const auto shorter = aroundPrivateChunk(1024, 1024, rgba, uint64_t(1) << 20);
    const std::string unrecorded = describe(zlibWithZeros(shorter.first, uint64_t(1) << 20, shorter.second));
    const std::string recorded = describe(cases[0].stream, "recorded.plist");
    for (const int side : {2048, 1024}) {
        const TextureSide gpu(side);
        const uint64_t budget = tsImageDataLimit(tsImagePixelLimit()) + ZipUtils::kInflateRoom;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", textures of at most " + std::to_string(side));
            AllocationMeter meter;
            const EmbeddedBytes kept = embeddedRouteBytes(c.stream);
            EXPECT_LE(meter.peakBytes(), budget);
            const Made through = decoded(kept.bytes.get(), kept.length);
            EXPECT_TRUE(through.made());
            EXPECT_EQ("", otherwise(through, plain(c.file)));
        }
        SCOPED_TRACE("PNG's particle file, textures of at most " + std::to_string(side));
        // The first making of a system compiles its shaders.
        ASSERT_TRUE(load(unrecorded).made());
        size_t unrecordedPeak = 0;
        ASSERT_TRUE(load(unrecorded, &unrecordedPeak).made());
        size_t peak = 0;
        const Made through = load(recorded, &peak);
        EXPECT_TRUE(through.made());
        EXPECT_EQ("", otherwise(through, plain(cases[0].file)));
        EXPECT_LT(peak, unrecordedPeak + (size_t(2) << 20))
            << "the same picture after 1 MiB peaks at " << unrecordedPeak;
    }
}
