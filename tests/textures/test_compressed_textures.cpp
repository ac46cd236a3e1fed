/*
 * Builds PVR and PKM files byte by byte, writes them to a temporary folder and checks that the
 * textures loaded from them draw the right pixels, or that bad files are refused. The builders at
 * the top feed load(), the shared texture cache or the unpackers directly. Pixels are checked by
 * drawing a sprite and reading the framebuffer back, which relies on the projection and blending
 * left by SetUp. Expected results follow the GPU's abilities where a format is optional. Inflation
 * tests also bound peak memory, so they build their archives before the meter starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "AllocationMeter.h"
#include "CompressedData.h"
#include "TempFolder.h"
#include "TextureTestFixture.h"
#include "director/TSConfiguration.h"
#include "sprites/TSSprite.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"
#include "textures/TSTextureETC.h"
#include "textures/TSTexturePVR.h"

using namespace tessera;
using namespace tessera_test;

namespace {

// The same two codes as in the RGBA8888 row of formatCases(), named because most tests need just
// one plain format.
constexpr uint64_t kV3RGBA8888 = 0x0808080861626772ull;
constexpr uint32_t kV2RGBA8888 = 0x12;

/** A version-2 file: header, then `texels`; the data length is that of the texels unless given. */
std::string pvrV2(uint32_t formatCode, uint32_t width, uint32_t height, const std::string& texels,
                  int64_t dataLength = -1)
{
    // A negative argument means "as long as the texels"; an explicit 0 is kept, which lets a test
    // state an empty data section while texels still follow.
    const uint32_t length = dataLength < 0 ? static_cast<uint32_t>(texels.size()) : uint32_t(dataLength);
    // Thirteen fields of 4 bytes make the 52 bytes that the first field states. Height comes
    // before width, and "PVR!" lands at offset 44, where the "neither version" case overwrites it.
    return le32(52) + le32(height) + le32(width) + le32(0) + le32(formatCode) + le32(length) + le32(32) +
           le32(0xFF) + le32(0xFF00) + le32(0xFF0000) + le32(0xFF000000) + "PVR!" + le32(1) + texels;
}

/** A version-3 file: header, metadata, then `texels`. */
std::string pvrV3(uint64_t format, uint32_t width, uint32_t height, uint32_t mipmaps, const std::string& texels,
                  const std::string& metadata = "", uint32_t flags = 0)
{
    // The format takes 8 bytes and the other eleven fields 4 each, again 52 in all. The metadata
    // size is the last field, at offset 48, which is where tests patch in a false one with
    // replace(48, 4, ...).
    return le32(0x03525650) + le32(flags) + le64(format) + le32(0) + le32(0) + le32(height) + le32(width) +
           le32(1) + le32(1) + le32(1) + le32(mipmaps) + le32(static_cast<uint32_t>(metadata.size())) + metadata +
           texels;
}

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

std::string words16(std::initializer_list<uint16_t> values)
{
    std::string out;
    // Keeps the two low bytes of the little-endian word, so 0xF00F is stored as 0F F0.
    for (uint16_t v : values)
        out += le32(v).substr(0, 2);
    return out;
}

/** `count` pixels of one RGBA colour. */
std::string solid(Pixel colour, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += bytes({colour.r, colour.g, colour.b, colour.a});
    return out;
}

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};
const Pixel kYellow{255, 255, 0, 255};

/** PVR and ETC loading with the GPU's facts gathered (they decide which formats load). */
class CompressedTexture : public TextureTestFixture {
protected:
    void SetUp() override
    {
        TextureTestFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked again here before the GPU is asked anything.
        if (HasFatalFailure())
            return;
        TSConfiguration::sharedConfiguration()->gatherGPUInfo();
    }

    void TearDown() override
    {
        // The setting is static and would carry over into the next test of the same process.
        TSTexture2D::setPVRImagesHavePremultipliedAlpha(false);
        TextureTestFixture::TearDown();
    }

    /** A texture loaded from `content` written as `name`; null when it does not load. */
    TSTexture2D* load(const std::string& name, const std::string& content)
    {
        const std::string path = folder.write(name, content);
        auto* texture = new TSTexture2D();
        // The pool owns the texture from here on, whether or not it loads, so callers must not
        // release it. It stays alive until the pool lets go of it, in TearDown at the latest.
        texture->autorelease();
        return texture->initWithPVRFile(path.c_str()) ? texture : nullptr;
    }

    /**
     * The RGBA of the four texels of a 2 x 2 texture (top row first), as GL
     * samples them: drawn 16 times larger, colours copied as they are, then
     * alpha as the grey level of a white background.
     */
    std::array<Pixel, 4> drawnTexels(TSTexture2D* texture)
    {
        // Nearest sampling keeps neighbouring texels from blending into the enlarged squares. This
        // changes the texture's filter, so a test that checks the original filter must do so
        // before calling drawnTexels().
        texture->setAliasTexParameters();
        TSSprite* sprite = TSSprite::createWithTexture(texture);
        sprite->setAnchorPoint(TSPoint(0, 0));
        sprite->setScale(16);
        // The 2 x 2 texture covers 32 x 32 pixels, each texel a 16-pixel square with its centre at
        // 8 or 24. Framebuffer y grows upwards, so y = 24 is the top row.
        const int centres[4][2] = {{8, 24}, {24, 24}, {8, 8}, {24, 8}};
        std::array<Pixel, 4> texels{};
        clear(0, 0, 0);
        // Source times one plus destination times zero: the colour arrives unweighted by alpha, so
        // even a texel of alpha 0 shows its RGB.
        sprite->setBlendFunc({GL_ONE, GL_ZERO});
        sprite->visit();
        // The colours must be read before the second clear wipes them; the alpha stored here is
        // replaced below.
        for (int i = 0; i < 4; ++i)
            texels[i] = readPixel(centres[i][0], centres[i][1]);
        clear(1, 1, 1);
        // Destination times source alpha: over white, a texel of alpha 128 leaves grey 128, so the
        // red channel reads as the alpha. This works without an alpha channel in the framebuffer.
        sprite->setBlendFunc({GL_ZERO, GL_SRC_ALPHA});
        sprite->visit();
        for (int i = 0; i < 4; ++i)
            texels[i].a = readPixel(centres[i][0], centres[i][1]).r;
        return texels;
    }

    /** The colour at the middle of the texture drawn with its bottom-left corner at the origin, scaled. */
    Pixel drawnAtScale(TSTexture2D* texture, float scale)
    {
        TSSprite* sprite = TSSprite::createWithTexture(texture);
        sprite->setAnchorPoint(TSPoint(0, 0));
        sprite->setScale(scale);
        sprite->setBlendFunc({GL_ONE, GL_ZERO});
        clear(0, 0, 0);
        sprite->visit();
        // At scale 0.25 a texture 16 wide covers 4 pixels, and the middle is pixel 2. The same
        // number serves for x and y, so the texture has to be square.
        const int middle = static_cast<int>(texture->getPixelsWide() * scale / 2);
        return readPixel(middle, middle);
    }

    // Asks GL for the filter it really holds instead of trusting the texture object. The texture
    // stays bound afterwards.
    static GLint minFilter(TSTexture2D* texture)
    {
        tsGLBindTexture2D(texture->getName());
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    }

    // Destroyed with the fixture object, after TearDown, so files stay on disk for the whole test.
    TempFolder folder;
};

class TexturePVR : public CompressedTexture {};
class TextureETC : public CompressedTexture {};

/** Four texels in one format, and the RGBA GL gives for each. */
struct FormatCase {
    const char* name;
    // The same texels are wrapped once in each header version; both must give the same pixel
    // format and the same picture.
    uint32_t v2Code;
    uint64_t v3Format;
    TexturePixelFormat pixelFormat;
    std::string texels;
    std::array<Pixel, 4> expected;
};

std::vector<FormatCase> formatCases()
{
    // Narrow channels widen to 8 bits by c * 255 / max. In RGBA4444, 0x00F8 has blue 15 and alpha
    // 8, giving 255 and 136. In RGB565, 0x8410 has red 16 of 31, green 32 of 63 and blue 16 of 31,
    // giving 132, 130 and 132. A8 reads as black with the stored alpha, and L8 repeats its byte in
    // all three colours with alpha 255. The BGRA8888 row stores blue first but expects the same
    // colours as RGBA8888.
    return {
        {"RGBA8888",
         0x12,
         0x0808080861626772ull,
         kTexturePixelFormatRGBA8888,
         bytes({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 40, 80, 120, 0}),
         {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}, {40, 80, 120, 0}}}},
        {"RGBA4444",
         0x10,
         0x0404040461626772ull,
         kTexturePixelFormatRGBA4444,
         words16({0xF00F, 0x0F0F, 0x00F8, 0x2470}),
         {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 136}, {34, 68, 119, 0}}}},
        {"RGBA5551",
         0x11,
         0x0105050561626772ull,
         kTexturePixelFormatRGB5A1,
         words16({0xF801, 0x07C1, 0x003F, 0x8420}),
         {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {132, 132, 132, 0}}}},
        {"RGB565",
         0x13,
         0x0005060500626772ull,
         kTexturePixelFormatRGB565,
         words16({0xF800, 0x07E0, 0x001F, 0x8410}),
         {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {132, 130, 132, 255}}}},
        // Rows of 6 bytes: nothing is padded.
        {"RGB888",
         0x15,
         0x0008080800626772ull,
         kTexturePixelFormatRGB888,
         bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 40, 80, 120}),
         {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {40, 80, 120, 255}}}},
        {"A8",
         0x1B,
         0x0000000800000061ull,
         kTexturePixelFormatA8,
         bytes({255, 0, 128, 64}),
         {{{0, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 128}, {0, 0, 0, 64}}}},
        {"L8",
         0x16,
         0x000000080000006Cull,
         kTexturePixelFormatI8,
         bytes({255, 0, 128, 64}),
         {{{255, 255, 255, 255}, {0, 0, 0, 255}, {128, 128, 128, 255}, {64, 64, 64, 255}}}},
        {"LA88",
         0x17,
         0x000008080000616Cull,
         kTexturePixelFormatAI88,
         bytes({255, 255, 0, 128, 128, 0, 64, 64}),
         {{{255, 255, 255, 255}, {0, 0, 0, 128}, {128, 128, 128, 0}, {64, 64, 64, 64}}}},
        {"BGRA8888",
         0x1A,
         0x0808080861726762ull,
         kTexturePixelFormatRGBA8888,
         bytes({0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 128, 120, 80, 40, 0}),
         {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}, {40, 80, 120, 0}}}},
    };
}

/** A PKM header: version, data type, padded and original size. */
std::string pkmHeader(unsigned int paddedWidth, unsigned int paddedHeight, unsigned int width, unsigned int height,
                      const char* version = "10", unsigned int type = 0)
{
    // Sixteen bytes in all: four of signature, two of version and five 16-bit fields.
    std::string header = std::string("PKM ") + version;
    for (unsigned int v : {type, paddedWidth, paddedHeight, width, height}) {
        // High byte first, the opposite of the PVR headers above: a width of 8 is stored as 00 08.
        header += static_cast<char>(v >> 8);
        header += static_cast<char>(v & 0xFF);
    }
    return header;
}

/**
 * One ETC1 block of a single colour: both halves the 4-bit base colour,
 * modifier table 0, every pixel index 0 (+2 on each component).
 */
std::string solidBlock(int r4, int g4, int b4)
{
    // Byte 3 stays zero, which selects modifier table 0 and separate base colours for the two
    // halves; bytes 4 to 7 are the pixel indices, all zero.
    std::string block(8, '\0');
    // One nibble for each half: 15 gives 0xFF and 8 gives 0x88.
    block[0] = static_cast<char>(r4 << 4 | r4);
    block[1] = static_cast<char>(g4 << 4 | g4);
    block[2] = static_cast<char>(b4 << 4 | b4);
    return block;
}

/** What GL decodes a solid block to. */
Pixel solidColour(int r4, int g4, int b4)
{
    // A 4-bit value widens by 17, then the modifier adds 2: 0 becomes 2, 8 becomes 138, and 15
    // would be 257 but is clamped to 255.
    auto channel = [](int c4) { return static_cast<uint8_t>(std::min(255, c4 * 17 + 2)); };
    return Pixel{channel(r4), channel(g4), channel(b4), 255};
}

} // namespace

TEST_F(TexturePVR, EveryUncompressedFormatDrawsItsPixels)
{
    const bool bgra = TSConfiguration::sharedConfiguration()->supportsBGRA8888();
    for (const FormatCase& c : formatCases()) {
        // BGRA8888 is the one format here whose loading depends on the GPU; the others must load
        // everywhere.
        const bool supported = std::string(c.name) != "BGRA8888" || bgra;
        for (int version : {2, 3}) {
            SCOPED_TRACE(std::string(c.name) + " version " + std::to_string(version));
            const std::string file =
                version == 2 ? pvrV2(c.v2Code, 2, 2, c.texels) : pvrV3(c.v3Format, 2, 2, 1, c.texels);
            TSTexture2D* texture = load("texels.pvr", file);
            if (!supported) {
                EXPECT_EQ(nullptr, texture); // the GPU does not take BGRA8888 here
                continue;
            }
            ASSERT_NE(nullptr, texture);
            EXPECT_EQ(c.pixelFormat, texture->getPixelFormat());
            EXPECT_EQ(2u, texture->getPixelsWide());
            EXPECT_EQ(2u, texture->getPixelsHigh());
            EXPECT_FLOAT_EQ(1, texture->getMaxS());
            EXPECT_TRUE(texture->getContentSizeInPixels().equals(TSSize(2, 2)));
            EXPECT_FALSE(texture->hasMipmaps());
            // Checked before drawnTexels(), which switches the texture to nearest sampling.
            EXPECT_EQ(GL_LINEAR, minFilter(texture));
            const std::array<Pixel, 4> texels = drawnTexels(texture);
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(pixelNear(c.expected[i], texels[i], m_tolerance))
                    << "texel " << i << " is " << texels[i] << ", expected " << c.expected[i];
        }
    }
    // Also covers the refused BGRA8888 files: a load that fails must not leave a GL error behind.
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(TexturePVR, MipLevelsAreUploadedAndSampled)
{
    // 16 x 16 down to 1 x 1, each level its own colour.
    const Pixel colours[5] = {kRed, kGreen, kBlue, kWhite, kYellow};
    std::string texels;
    // Sides 16, 8, 4, 2 and 1 give 256, 64, 16, 4 and 1 pixels: 341 pixels, or 1364 bytes.
    for (int level = 0, side = 16; level < 5; ++level, side /= 2)
        texels += solid(colours[level], size_t(side) * side);

    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        // pvrV2() writes no level count, so for version 2 the five levels have to follow from the
        // data length; version 3 states them in its header.
        TSTexture2D* texture = load("mips.pvr", version == 2 ? pvrV2(kV2RGBA8888, 16, 16, texels)
                                                             : pvrV3(kV3RGBA8888, 16, 16, 5, texels));
        ASSERT_NE(nullptr, texture);
        EXPECT_TRUE(texture->hasMipmaps());
        // This filter picks a single level and does not mix two, so each colour below names
        // exactly one level.
        EXPECT_EQ(GL_LINEAR_MIPMAP_NEAREST, minFilter(texture));
        EXPECT_TRUE(pixelNear(kRed, drawnAtScale(texture, 1), m_tolerance));
        // Two texels fall on each pixel at half size, which selects level 1; at a quarter it is
        // four texels and level 2. The two smallest levels are uploaded but not drawn.
        EXPECT_TRUE(pixelNear(kGreen, drawnAtScale(texture, 0.5f), m_tolerance));
        EXPECT_TRUE(pixelNear(kBlue, drawnAtScale(texture, 0.25f), m_tolerance));
        texture->setAliasTexParameters();
        // Turning smoothing off must keep a mipmap filter, or the smaller levels would no longer
        // be used.
        EXPECT_EQ(GL_NEAREST_MIPMAP_NEAREST, minFilter(texture));
    }
}

TEST_F(TexturePVR, ArchivesAndTheCacheReadTheSameFile)
{
    // Two red texels on top and two blue below, so a picture loaded upside down would fail the
    // checks on texels 1 and 2.
    const std::string file = pvrV2(kV2RGBA8888, 2, 2, solid(kRed, 2) + solid(kBlue, 2));
    const std::string plain = folder.write("plain.pvr", file);
    const std::string tsz = folder.write("sheet.pvr.tsz", tszArchive(file));
    // The upper-case extension checks that the cache recognises archives regardless of case.
    const std::string gz = folder.write("Sheet.PVR.GZ", gzipBytes(file));
    for (const std::string& path : {plain, tsz, gz}) {
        SCOPED_TRACE(path);
        TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(path.c_str());
        ASSERT_NE(nullptr, texture);
        // The second request must give back the cached texture, not load the file again.
        EXPECT_EQ(texture, TSTextureCache::sharedTextureCache()->addImage(path.c_str()));
        const std::array<Pixel, 4> texels = drawnTexels(texture);
        EXPECT_TRUE(pixelNear(kRed, texels[1], m_tolerance)) << texels[1];
        EXPECT_TRUE(pixelNear(kBlue, texels[2], m_tolerance)) << texels[2];
    }
    // A damaged archive is a failed load, not a crash.
    const std::string damaged = gzipBytes(file);
    // Half of the gzip data ends in mid-stream; the other archive keeps only its first 30 bytes,
    // enough for the stated length at offset 12 but not for the whole stream.
    EXPECT_EQ(nullptr, load("damaged.pvr.gz", damaged.substr(0, damaged.size() / 2)));
    EXPECT_EQ(nullptr, load("damaged.pvr.tsz", tszArchive(file).substr(0, 30)));
}

TEST_F(TexturePVR, ArchivesInflateNoFurtherThanATextureCanNeed)
{
    // Textures of at most 64 x 64 pixels: an archive is worth inflating up
    // to tsImageDataLimit of 4096 pixels, some 85 KiB.
    tsImageSetMaxTextureSize(64);
    // One level of 64 x 64 RGBA is 16384 bytes plus the 52 of the header, well inside the limit,
    // so the plain archives must load.
    const std::string file = pvrV2(kV2RGBA8888, 64, 64, solid(kGreen, 64 * 64));
    EXPECT_NE(nullptr, load("fits.pvr.gz", gzipBytes(file)));
    EXPECT_NE(nullptr, load("fits.pvr.tsz", tszArchive(file)));
    // The same texture followed by 16 MiB that no level reads.
    const std::string padded = file + std::string(size_t(16) << 20, '\0');
    // Both archives are made before the meter exists, so the 16 MiB they are built from stay out
    // of its peak.
    const std::string gz = gzipBytes(padded);
    const std::string tsz = tszArchive(padded);
    if (AllocationMeter::available()) {
        AllocationMeter meter;
        EXPECT_EQ(nullptr, load("padded.pvr.gz", gz));
        EXPECT_EQ(nullptr, load("padded.pvr.tsz", tsz));
        // Inflating the padding even once would take 16 MiB, so a peak under 2 MiB shows that the
        // stream was stopped early.
        EXPECT_LT(meter.peakBytes(), size_t(2) << 20);
    }
    // The limit is shared by the whole process, so it goes back to the GPU's own value. The checks
    // above are EXPECTs and not ASSERTs, so a failure there still reaches this line.
    tsImageSetMaxTextureSize(TSConfiguration::sharedConfiguration()->getMaxTextureSize());
}

TEST_F(TexturePVR, AGzipFileInflatesWithinWhatItsHeadersPictureCanNeed)
{
    // A 1024 x 1024 header over 16 MiB of zeros (from some 16 KiB): past
    // the 5.4 MiB that picture can need (tsImageDataLimit of its pixels),
    // refused as the stream passes them with nothing held but the file,
    // zlib's memory and a window of work, and the log says why.
    const std::string bomb = pvrV2(kV2RGBA8888, 1024, 1024, std::string(size_t(16) << 20, '\0'), 1024 * 1024 * 4);
    // The bomb's header states 4 MiB of data, which is right for its size, so the header alone
    // gives no ground for refusal; only the length of the stream does.
    const std::string path = folder.write("bomb.pvr.gz", gzipBytes(bomb));
    testing::internal::CaptureStderr();
    TESSERA_REQUIRE_ALLOCATION_METER();
    AllocationMeter meter;
    auto* texture = new TSTexture2D();
    EXPECT_FALSE(texture->initWithPVRFile(path.c_str()));
    texture->release();
    // Read before the log is fetched, so the log's own string does not count.
    const size_t peak = meter.peakBytes();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_LT(peak, size_t(512) << 10);
    // 5657993 is the 52 bytes of header, plus 5592405 for 4 MiB of texels and a third more for the
    // smaller levels, plus 65536. For a single pixel the same sum is 52 + 5 + 65536 = 65593, the
    // figure in the next test.
    EXPECT_NE(std::string::npos, log.find("texture " + path +
                                          " refused: its data inflates past the 5657993 bytes its 1024 x 1024 "
                                          "picture can need"))
        << log;

    // The same picture with its levels alone loads, its output sized once
    // from the stream's stated length: the texture's bytes and the GL
    // driver's copy of them are all it holds.
    const std::string fits = pvrV2(kV2RGBA8888, 1024, 1024, std::string(size_t(4) << 20, '\x40'));
    const std::string fitsPath = folder.write("fits.pvr.gz", gzipBytes(fits));
    AllocationMeter second;
    texture = new TSTexture2D();
    EXPECT_TRUE(texture->initWithPVRFile(fitsPath.c_str()));
    texture->release();
    // About 9 MiB for a file of a little over 4 MiB: room for the inflated data and one copy, but
    // not for a third, so an output buffer that is copied as it grows would fail here.
    EXPECT_LT(second.peakBytes(), 2 * fits.size() + (size_t(1) << 20));
}

TEST_F(TexturePVR, AOnePixelArchiveInflatesNoFurtherThanItsPictureCanNeed)
{
    // One pixel followed by 16 MiB of zeros (some 16 KiB compressed):
    // whatever its header's metadata length or its archive's stated length
    // says, the file inflates no further than its header, metadata as tools
    // write it and that pixel can need, refused with nothing held but the
    // file, zlib's memory and a window of work, the log saying why. With
    // metadata as tools write it, the picture loads.
    const std::string pixel = solid(kRed, 1);
    const std::string padding(size_t(16) << 20, '\0');
    // Only the size field at offset 48 is false; the file holds no metadata at all, so the claim
    // has to be refused from the header alone.
    const std::string hugeMetadata = pvrV3(kV3RGBA8888, 1, 1, 1, pixel + padding).replace(48, 4, le32(0xFFFFFFF0));
    // The stated data length of 4 covers just the one pixel, which leaves the padding outside
    // anything the header describes.
    const std::string padded = pvrV2(kV2RGBA8888, 1, 1, pixel + padding, 4);
    // 56 is what an honest one-pixel file takes, 52 + 4, so the stated length looks right and the
    // excess shows only while inflating. The field at offset 12 is big-endian.
    const std::string understated = tszArchive(padded).replace(12, 4, be32(56));
    // A thousand bytes of metadata make a file of 1056 bytes, far below both limits, so honest
    // metadata must not be caught by them.
    const std::string tagged = pvrV3(kV3RGBA8888, 1, 1, 1, pixel, std::string(1000, 'm'));
    const std::string metadataReason = "its header's 4294967280 bytes of metadata pass the 262144 that texture "
                                       "tools write";
    const struct {
        const char* name;
        std::string content;
        std::string reason; // empty: it loads
    } cases[] = {
        {"metadata.pvr.gz", gzipBytes(hugeMetadata), metadataReason},
        {"metadata.pvr.tsz", tszArchive(hugeMetadata), metadataReason},
        {"padded.pvr.tsz", tszArchive(padded),
         "its archive states " + std::to_string(padded.size()) +
             " bytes, more than the 65593 bytes its 1 x 1 picture can need"},
        {"padded.pvr.gz", gzipBytes(padded), "its data inflates past the 65593 bytes its 1 x 1 picture can need"},
        {"understated.pvr.tsz", understated, "its data inflates past the 56 bytes its archive states"},
        {"tagged.pvr.gz", gzipBytes(tagged), ""},
        {"tagged.pvr.tsz", tszArchive(tagged), ""},
    };
    TESSERA_REQUIRE_ALLOCATION_METER();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write(c.name, c.content);
        testing::internal::CaptureStderr();
        AllocationMeter meter;
        auto* texture = new TSTexture2D();
        const bool loaded = texture->initWithPVRFile(path.c_str());
        // Released at once, not autoreleased, so no texture of one case lives on into the
        // measurement of the next.
        texture->release();
        const size_t peak = meter.peakBytes();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.reason.empty(), loaded);
        EXPECT_LT(peak, size_t(512) << 10);
        if (c.reason.empty()) {
            EXPECT_EQ(std::string::npos, log.find("refused")) << log;
        } else {
            EXPECT_NE(std::string::npos, log.find("texture " + path + " refused: " + c.reason)) << log;
            EXPECT_EQ(log.find("refused"), log.rfind("refused")) << log; // logged once
        }
    }
}

TEST_F(TexturePVR, FilesThatDoNotAddUpAreRefused)
{
    const std::string rgba2x2 = solid(kRed, 4);
    struct Case {
        const char* name;
        std::string file;
    };
    // Each file breaks one rule, mostly by the smallest step. A 2 x 2 texture has 16 bytes, so the
    // data length says 17 and the short version-3 level has 15. The 4 x 4 file has its 64 bytes,
    // then 8 where the next level needs 16. A level of a 1 x 1 texture stays one pixel, so 17
    // pixels mean 17 levels, one over the limit. The "neither version" file spoils both places
    // where a version could be recognised.
    const Case cases[] = {
        {"shorter than a header", pvrV2(kV2RGBA8888, 2, 2, "").substr(0, 51)},
        {"neither version",
         "PVR?" + pvrV2(kV2RGBA8888, 2, 2, rgba2x2).substr(4, 40) + "PVR?" + std::string(20, 0)},
        {"v2 data length past the end", pvrV2(kV2RGBA8888, 2, 2, rgba2x2, 17)},
        {"v2 level cut short", pvrV2(kV2RGBA8888, 4, 4, solid(kRed, 16) + solid(kRed, 2))},
        {"v2 no data", pvrV2(kV2RGBA8888, 2, 2, rgba2x2, 0)},
        {"v2 more than 16 levels", pvrV2(kV2RGBA8888, 1, 1, solid(kRed, 17))},
        {"v2 unknown format", pvrV2(0x14, 2, 2, rgba2x2)},
        {"v2 zero width", pvrV2(kV2RGBA8888, 0, 2, rgba2x2)},
        {"v3 zero height", pvrV3(kV3RGBA8888, 2, 0, 1, rgba2x2)},
        {"v3 no mip level", pvrV3(kV3RGBA8888, 2, 2, 0, rgba2x2)},
        {"v3 more than 16 levels", pvrV3(kV3RGBA8888, 1, 1, 17, solid(kRed, 17))},
        {"v3 metadata past the end", pvrV3(kV3RGBA8888, 2, 2, 1, rgba2x2).replace(48, 4, le32(0xFFFFFFF0))},
        {"v3 level past the end", pvrV3(kV3RGBA8888, 2, 2, 1, rgba2x2.substr(0, 15))},
        {"v3 unknown format", pvrV3(0x0808080861626773ull, 2, 2, 1, rgba2x2)},
        // Within the pixel limit but wider than GL takes: the upload's error.
        {"wider than the GPU takes", pvrV3(0x0000000800000061ull, 65535, 1, 1, std::string(65535, 'a'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nullptr, load("bad.pvr", c.file));
        // Holds for the last case too, where GL itself rejects the upload: the loader has to
        // consume that error.
        EXPECT_EQ(GL_NO_ERROR, glGetError());
    }
    // Made by hand because load() writes its file first, so it cannot test a missing one.
    auto* texture = new TSTexture2D();
    EXPECT_FALSE(texture->initWithPVRFile((folder / "missing.pvr").c_str()));
    // Name 0 means that no GL texture was left behind.
    EXPECT_EQ(0u, texture->getName());
    texture->release();
}

TEST_F(TexturePVR, CompressedFormatsNeedPvrtcOnTheGpu)
{
    // 8 x 8 PVRTC 4 bits: 2 x 2 blocks of 8 bytes.
    const std::string blocks(32, '\x55');
    const bool pvrtc = TSConfiguration::sharedConfiguration()->supportsPVRTC();
    TSTexture2D* v2 = load("c.pvr", pvrV2(0x19, 8, 8, blocks));
    TSTexture2D* v3 = load("c.pvr", pvrV3(2, 8, 8, 1, blocks));
    // Tests both outcomes with one line: the file must load where the GPU has PVRTC and must be
    // refused where it has not.
    EXPECT_EQ(pvrtc, v2 != nullptr);
    EXPECT_EQ(pvrtc, v3 != nullptr);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(TexturePVR, UnpackingCutsLevelsByFormat)
{
    // The first flag allows sizes that are not powers of two, the second allows PVRTC, and the
    // last value is the pixel limit. Passing them in lets every combination be tested whatever the
    // real GPU supports.
    const PVRSupport all{true, true, true, kImagePixelBudget};
    // One object serves for all the files below, so each unpacking must replace what the one
    // before it left, including after a refusal.
    TSTexturePVR* pvr = new TSTexturePVR();

    // PVRTC 4 bits, 256 x 256 and every level: 32768 bytes first, never
    // fewer than 2 x 2 blocks (32 bytes) however small.
    std::vector<unsigned int> sizes;
    // Nine levels from 256 down to 1. Side 256 gives 64 x 64 blocks of 8 bytes, 32768; side 8
    // gives 2 x 2 blocks, 32, and the sides 4, 2 and 1 stay at 32. Halving 1 gives 0, which ends
    // the loop.
    for (unsigned int side = 256; side >= 1; side /= 2)
        sizes.push_back(side >= 8 ? (side / 4) * (side / 4) * 8 : 32);
    std::string data;
    for (unsigned int size : sizes)
        data += std::string(size, '\0');
    const std::string v2 = pvrV2(0x19, 256, 256, data);
    ASSERT_TRUE(pvr->unpackPVRv2Data(reinterpret_cast<const unsigned char*>(v2.data()), v2.size(), all));
    ASSERT_EQ(sizes.size(), pvr->getNumberOfMipmaps());
    for (unsigned int i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], pvr->getMipmap(i).len) << i;
    EXPECT_EQ(kTexturePixelFormatPVRTC4, pvr->getFormat());
    // Without PVRTC the code is not even known.
    EXPECT_FALSE(pvr->unpackPVRv2Data(reinterpret_cast<const unsigned char*>(v2.data()), v2.size(),
                                      PVRSupport{true, false, true, kImagePixelBudget}));

    // Version 3: texels start after the metadata; the premultiplied flag
    // is the loader's only.
    const std::string v3 = pvrV3(kV3RGBA8888, 2, 2, 1, solid(kRed, 4), "metadata", 0x2);
    const auto* v3Data = reinterpret_cast<const unsigned char*>(v3.data());
    ASSERT_TRUE(pvr->unpackPVRv3Data(v3Data, v3.size(), all));
    // The 52 bytes of header and the 8 of "metadata" come first. The address points into the
    // caller's buffer and is no copy, so that buffer must outlive any use of the mipmaps.
    EXPECT_EQ(v3Data + 52 + 8, pvr->getMipmap(0).address);
    EXPECT_TRUE(pvr->hasPremultipliedAlpha());
    EXPECT_TRUE(pvr->isForcePremultipliedAlpha());

    // Version 2 without NPOT support takes powers of two only.
    const PVRSupport pot{false, false, false, kImagePixelBudget};
    const std::string npot = pvrV2(kV2RGBA8888, 3, 2, solid(kRed, 6));
    // 4 x 2 despite its name: each side is a power of two, which is all that is asked. Its 8
    // pixels are also one more than the limit of 7 used in the last check.
    const std::string square = pvrV2(kV2RGBA8888, 4, 2, solid(kRed, 8));
    EXPECT_FALSE(pvr->unpackPVRv2Data(reinterpret_cast<const unsigned char*>(npot.data()), npot.size(), pot));
    EXPECT_TRUE(pvr->unpackPVRv2Data(reinterpret_cast<const unsigned char*>(square.data()), square.size(), pot));
    // Nor beyond the pixel limit.
    EXPECT_FALSE(pvr->unpackPVRv2Data(reinterpret_cast<const unsigned char*>(square.data()), square.size(),
                                      PVRSupport{true, false, false, 7}));
    pvr->release();
}

TEST_F(TexturePVR, PremultipliedStateComesFromTheSetting)
{
    // The header's premultiplied flag (0x2) is set, yet the texture must report straight alpha
    // while the setting is off. The version-2 file below has no such flag and still reports
    // premultiplied once the setting is on.
    const std::string file = pvrV3(kV3RGBA8888, 2, 2, 1, solid(kRed, 4), "", 0x2);
    TSTexture2D* straight = load("a.pvr", file);
    ASSERT_NE(nullptr, straight);
    EXPECT_FALSE(straight->hasPremultipliedAlpha());
    // TearDown switches this off again, even when the ASSERT below ends the test early.
    TSTexture2D::setPVRImagesHavePremultipliedAlpha(true);
    TSTexture2D* premultiplied = load("b.pvr", pvrV2(kV2RGBA8888, 2, 2, solid(kRed, 4)));
    ASSERT_NE(nullptr, premultiplied);
    EXPECT_TRUE(premultiplied->hasPremultipliedAlpha());
}

TEST_F(TexturePVR, AnEarlierGLErrorDoesNotFailTheLoad)
{
    glEnable(0xFFFF); // GL_INVALID_ENUM, left pending
    // A loader that looks at glGetError() after its upload would take the old error for its own
    // unless it clears pending errors first.
    EXPECT_NE(nullptr, load("a.pvr", pvrV2(kV2RGBA8888, 2, 2, solid(kRed, 4))));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(TextureETC, BlocksDrawWhereTheGpuDecodesEtc1)
{
    // 8 x 8: four blocks, row by row from the top.
    const std::string blocks =
        solidBlock(15, 0, 0) + solidBlock(0, 15, 0) + solidBlock(0, 0, 15) + solidBlock(8, 8, 8);
    const std::string path = folder.write("quads.pkm", pkmHeader(8, 8, 8, 8) + blocks);
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(path.c_str());
    // Without ETC1 decoding the right result is no texture, and there is nothing left to draw.
    if (!TSTextureETC::deviceSupportsETC1()) {
        EXPECT_EQ(nullptr, texture);
        return;
    }
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(8u, texture->getPixelsWide());
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture, TSTextureCache::sharedTextureCache()->addImage(path.c_str()));

    texture->setAliasTexParameters();
    TSSprite* sprite = TSSprite::createWithTexture(texture);
    sprite->setAnchorPoint(TSPoint(0, 0));
    // The 8 x 8 texture covers 32 x 32 pixels and each 4 x 4 block 16 of them, so 8 and 24 are
    // block centres. The first block is at the top left, hence y = 24.
    sprite->setScale(4);
    sprite->visit();
    EXPECT_TRUE(rgbAt(8, 24, solidColour(15, 0, 0)));
    EXPECT_TRUE(rgbAt(24, 24, solidColour(0, 15, 0)));
    EXPECT_TRUE(rgbAt(8, 8, solidColour(0, 0, 15)));
    EXPECT_TRUE(rgbAt(24, 8, solidColour(8, 8, 8)));

    // A picture of 6 x 6 is stored as whole blocks; the texture is its own size.
    auto* small = new TSTexture2D();
    // Rounding 6 up to whole blocks of 4 gives the padded 8 x 8, so the same four blocks fit. The
    // header also carries the other accepted version, "20".
    const std::string smallPath = folder.write("small.pkm", pkmHeader(8, 8, 6, 6, "20") + blocks);
    EXPECT_TRUE(small->initWithETCFile(smallPath.c_str()));
    EXPECT_EQ(6u, small->getPixelsWide());
    EXPECT_TRUE(small->getContentSizeInPixels().equals(TSSize(6, 6)));
    small->release();
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(TextureETC, HeadersThatDoNotMatchTheBlocksAreRefused)
{
    const std::string block = solidBlock(15, 0, 0);
    struct Case {
        const char* name;
        std::string file;
    };
    // The file with wrong padding does contain the two blocks its 8 x 4 asks for, so it can only
    // be refused because a width of 4 needs no padding. In the last case 8 x 8 needs four blocks
    // and gets three.
    const Case cases[] = {
        {"no header", "PKM 10"},
        {"another signature", "PKX " + pkmHeader(4, 4, 4, 4).substr(4) + block},
        {"another version", pkmHeader(4, 4, 4, 4, "11") + block},
        {"another data type", pkmHeader(4, 4, 4, 4, "10", 1) + block},
        {"padding other than whole blocks", pkmHeader(8, 4, 4, 4) + block + block},
        {"size 0", pkmHeader(0, 4, 0, 4)},
        {"blocks cut short", pkmHeader(8, 8, 8, 8) + block + block + block},
    };
    TSTextureETC* etc = new TSTextureETC();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unpacking is tested apart from the cache because, without ETC1 support, the cache would
        // refuse every file and prove nothing about the headers.
        EXPECT_FALSE(etc->unpackPKMData(reinterpret_cast<const unsigned char*>(c.file.data()), c.file.size(),
                                        kImagePixelBudget));
        const std::string path = folder.write("bad.pkm", c.file);
        EXPECT_EQ(nullptr, TSTextureCache::sharedTextureCache()->addImage(path.c_str()));
    }
    const std::string good = pkmHeader(4, 4, 4, 4) + block;
    // The limit is inclusive: 4 x 4 is 16 pixels, accepted at 16 and refused at 15.
    EXPECT_TRUE(etc->unpackPKMData(reinterpret_cast<const unsigned char*>(good.data()), good.size(), 16));
    EXPECT_FALSE(etc->unpackPKMData(reinterpret_cast<const unsigned char*>(good.data()), good.size(), 15));
    EXPECT_FALSE(etc->initWithFile((folder / "missing.pkm").c_str()));
    etc->release();
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}
