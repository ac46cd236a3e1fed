#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AllocationMeter.h"
#include "CompressedData.h"
#include "DirectorTestFixture.h"
#include "PictureFiles.h"
#include "TempFolder.h"
#include "director/TSConfiguration.h"
#include "files/TSFileUtils.h"
#include "textures/TSImage.h"

#include <jpeglib.h>

using namespace tessera;
using namespace tessera_test;

namespace {

const std::string kDir = std::string(TESSERA_TEST_DATA_DIR) + "/textures/";

struct Rgba {
    int r, g, b, a;
};

::testing::AssertionResult pixelNear(const TSImage* image, int x, int y, Rgba want, int tolerance)
{
    TSImage* img = const_cast<TSImage*>(image);
    const unsigned char* p = img->getData() + (static_cast<size_t>(y) * img->getWidth() + x) * 4;
    const int got[4] = {p[0], p[1], p[2], p[3]};
    const int expected[4] = {want.r, want.g, want.b, want.a};
    for (int i = 0; i < 4; ++i) {
        if (std::abs(got[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is (" << got[0] << ", " << got[1] << ", " << got[2] << ", "
                   << got[3] << "), expected (" << want.r << ", " << want.g << ", " << want.b << ", " << want.a
                   << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// How many scans libjpeg itself decodes of a JPEG file (its warnings
// ignored); -1 when it refuses the file.
int scansLibjpegDecodes(const std::string& jpeg)
{
    struct Error {
        jpeg_error_mgr manager;
        jmp_buf jump;
    };
    jpeg_decompress_struct info;
    Error error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr common) {
        longjmp(reinterpret_cast<Error*>(common->err)->jump, 1);
    };
    error.manager.emit_message = [](j_common_ptr, int) {};
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return -1;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    std::vector<unsigned char> row(static_cast<size_t>(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    const int scans = info.input_scan_number;
    jpeg_destroy_decompress(&info);
    return scans;
}

// The JPEG with `before` put in front of every start of scan after its first.
std::string beforeLaterScans(const std::string& jpeg, const std::string& before)
{
    const size_t first = jpeg.find("\xff\xda");
    std::string out = jpeg.substr(0, first + 2);
    size_t at = first + 2;
    for (size_t next; (next = jpeg.find("\xff\xda", at)) != std::string::npos; at = next + 2)
        out += jpeg.substr(at, next - at) + before + "\xff\xda";
    return out + jpeg.substr(at);
}

class Image : public ::testing::Test {
protected:
    void SetUp() override { image = new TSImage(); }
    void TearDown() override { image->release(); }

    bool load(const char* name, ImageFormat format)
    {
        return image->initWithImageFile((kDir + name).c_str(), format);
    }

    TSImage* image = nullptr;
};

} // namespace

TEST_F(Image, FreshImageIsEmpty)
{
    EXPECT_EQ(0, image->getWidth());
    EXPECT_EQ(0, image->getHeight());
    EXPECT_EQ(0, image->getBitsPerComponent());
    EXPECT_EQ(nullptr, image->getData());
    EXPECT_FALSE(image->hasAlpha());
    EXPECT_FALSE(image->isPremultipliedAlpha());
}

TEST_F(Image, RejectsMissingOrUndecodableInput)
{
    const unsigned char bytes[4] = {1, 2, 3, 4};
    EXPECT_FALSE(image->initWithImageData(nullptr, 10, kImageFormatPNG));
    EXPECT_FALSE(image->initWithImageData(bytes, 0, kImageFormatPNG));
    EXPECT_FALSE(image->initWithImageData(bytes, -1, kImageFormatPNG));
    EXPECT_FALSE(image->initWithImageData(bytes, 4, kImageFormatUnknown));
    EXPECT_FALSE(image->initWithImageData(bytes, 4, kImageFormatWEBP));
    EXPECT_FALSE(load("not_an_image.png", kImageFormatPNG));
    EXPECT_FALSE(load("no_such_file.png", kImageFormatPNG));
    EXPECT_EQ(nullptr, image->getData());
    EXPECT_EQ(0, image->getWidth());
}

TEST_F(Image, TruncatedFilesFailWithoutABuffer)
{
    for (const char* name : {"rgba_4x2.png", "opaque_8x8.jpg", "rgba_4x2.tiff", "rgba_4x2.webp"}) {
        unsigned long size = 0;
        unsigned char* data = TSFileUtils::sharedFileUtils()->getFileData((kDir + name).c_str(), "rb", &size);
        ASSERT_NE(nullptr, data) << name;
        const bool webp = std::strstr(name, ".webp") != nullptr;
        TSImage* cut = new TSImage();
        EXPECT_FALSE(cut->initWithImageData(data, static_cast<long>(size / 2),
                                            webp ? kImageFormatWEBP : kImageFormatUnknown))
            << name;
        EXPECT_EQ(nullptr, cut->getData()) << name;
        cut->release();
        delete[] data;
    }
}

TEST_F(Image, PngWithAlphaIsPremultiplied)
{
    ASSERT_TRUE(load("rgba_4x2.png", kImageFormatPNG));
    EXPECT_EQ(4, image->getWidth());
    EXPECT_EQ(2, image->getHeight());
    EXPECT_EQ(8, image->getBitsPerComponent());
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_TRUE(image->isPremultipliedAlpha());
    EXPECT_TRUE(pixelNear(image, 0, 0, {255, 0, 0, 255}, 0)); // rows from the top
    EXPECT_TRUE(pixelNear(image, 3, 0, {255, 255, 255, 255}, 0));
    EXPECT_TRUE(pixelNear(image, 0, 1, {128, 64, 0, 128}, 1));
    EXPECT_TRUE(pixelNear(image, 1, 1, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(pixelNear(image, 3, 1, {0, 0, 64, 64}, 1));
}

TEST_F(Image, EveryFormatDecodesToTheSamePixels)
{
    // Pictures with alpha: PNG (plain and interlaced) and TIFF premultiply, WebP stays straight.
    struct Case {
        const char* name;
        ImageFormat format;
        bool premultiplied;
    };
    const Case withAlpha[] = {
        {"rgba_4x2.png", kImageFormatPNG, true},
        {"rgba_4x2_interlaced.png", kImageFormatPNG, true},
        {"rgba_4x2.tiff", kImageFormatTIFF, true},
        {"rgba_4x2.webp", kImageFormatWEBP, false},
    };
    for (const Case& c : withAlpha) {
        SCOPED_TRACE(c.name);
        TSImage* img = new TSImage();
        ASSERT_TRUE(img->initWithImageFile((kDir + c.name).c_str(), c.format));
        EXPECT_EQ(4, img->getWidth());
        EXPECT_EQ(2, img->getHeight());
        EXPECT_TRUE(img->hasAlpha());
        EXPECT_EQ(c.premultiplied, img->isPremultipliedAlpha());
        EXPECT_TRUE(pixelNear(img, 1, 0, {0, 255, 0, 255}, 0));
        if (c.premultiplied)
            EXPECT_TRUE(pixelNear(img, 0, 1, {128, 64, 0, 128}, 1));
        else
            EXPECT_TRUE(pixelNear(img, 0, 1, {255, 128, 0, 128}, 0));
        img->release();
    }

    // Opaque pictures: alpha 255, has alpha set, not premultiplied.
    const Case opaque[] = {
        {"opaque_8x8.png", kImageFormatPNG, false},
        {"opaque_8x8.jpg", kImageFormatJPG, false},
        {"opaque_8x8.tiff", kImageFormatTIFF, false},
        {"opaque_8x8.webp", kImageFormatWEBP, false},
        {"cmyk_8x8.jpg", kImageFormatJPG, false},
        // The format a caller announces does not matter for PNG, JPEG and TIFF.
        {"opaque_8x8.jpg", kImageFormatUnknown, false},
        {"opaque_8x8.png", kImageFormatTIFF, false},
    };
    for (const Case& c : opaque) {
        SCOPED_TRACE(std::string(c.name) + " as " + std::to_string(c.format));
        TSImage* img = new TSImage();
        ASSERT_TRUE(img->initWithImageFile((kDir + c.name).c_str(), c.format));
        EXPECT_EQ(8, img->getWidth());
        EXPECT_EQ(8, img->getHeight());
        EXPECT_TRUE(img->hasAlpha());
        EXPECT_FALSE(img->isPremultipliedAlpha());
        const int tolerance = std::strstr(c.name, ".jpg") ? 6 : 0;
        for (int y = 0; y < 8; y += 7)
            for (int x = 0; x < 8; x += 7)
                EXPECT_TRUE(pixelNear(img, x, y, {40, 160, 220, 255}, tolerance));
        img->release();
    }
}

TEST_F(Image, PngColourTypesExpandToRgba)
{
    ASSERT_TRUE(load("gray_3x3.png", kImageFormatPNG));
    EXPECT_FALSE(image->isPremultipliedAlpha());
    EXPECT_TRUE(pixelNear(image, 2, 2, {77, 77, 77, 255}, 0));

    TSImage* palette = new TSImage();
    ASSERT_TRUE(palette->initWithImageFile((kDir + "palette_trns_2x1.png").c_str(), kImageFormatPNG));
    EXPECT_TRUE(palette->isPremultipliedAlpha());
    EXPECT_TRUE(pixelNear(palette, 0, 0, {255, 0, 0, 255}, 0));
    EXPECT_TRUE(pixelNear(palette, 1, 0, {0, 0, 0, 0}, 0));
    palette->release();

    TSImage* deep = new TSImage();
    ASSERT_TRUE(deep->initWithImageFile((kDir + "gray16_2x2.png").c_str(), kImageFormatPNG));
    EXPECT_EQ(8, deep->getBitsPerComponent());
    EXPECT_TRUE(pixelNear(deep, 1, 1, {0x80, 0x80, 0x80, 255}, 0));
    deep->release();
}

TEST_F(Image, PngChunksTheEngineDoesNotReadAreSkippedUnread)
{
    // Two pixels, one half transparent; the same file with chunks that the
    // decoder has no use for decodes to the same bytes.
    const std::string rgba("\x10\x20\x30\xff\x80\x40\x20\x80", 8);
    const std::string text = tessera_test::pngChunk("tEXt", std::string("Comment\0made by hand", 20));
    const std::string other = tessera_test::pngChunk("gAMA", tessera_test::be32(45455)) +
                              tessera_test::pngChunk("iTXt", std::string("Title\0\0\0\0\0stars", 15)) +
                              tessera_test::pngChunk("zTXt", std::string("Note\0\0", 6) +
                                                                 tessera_test::deflateBytes("a compressed note")) +
                              tessera_test::pngChunk("prVt", std::string(40, 'p'));
    TempFolder folder;
    const std::string plain = folder.write("plain.png", tessera_test::rgbaPng(2, 1, rgba));
    const std::string annotated = folder.write("annotated.png", tessera_test::rgbaPng(2, 1, rgba, text + other));
    ASSERT_TRUE(image->initWithImageFile(plain.c_str(), kImageFormatPNG));
    const std::string expected(reinterpret_cast<const char*>(image->getData()), 8);
    EXPECT_TRUE(pixelNear(image, 1, 0, {0x40, 0x20, 0x10, 0x80}, 0));
    TSImage* withChunks = new TSImage();
    ASSERT_TRUE(withChunks->initWithImageFile(annotated.c_str(), kImageFormatPNG));
    EXPECT_EQ(expected, std::string(reinterpret_cast<const char*>(withChunks->getData()), 8));
    withChunks->release();

    // A chunk that claims far more bytes than the file holds is refused at
    // once, before anything is allocated for it: text, compressed text,
    // international text (1,667,457,891 bytes claimed in a file of about a
    // hundred) and a profile.
    TESSERA_REQUIRE_ALLOCATION_METER();
    const std::string header = tessera_test::rgbaPng(1, 1, std::string(4, '\xff'));
    const std::string start = header.substr(0, 33); // the signature and the header chunk
    struct Case {
        const char* type;
        uint32_t claimed;
    } cases[] = {{"tEXt", 256u << 20}, {"zTXt", 256u << 20}, {"iTXt", 0x63636363u}, {"iCCP", 256u << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string file =
            folder.write("lying.png", start + tessera_test::be32(c.claimed) + c.type + std::string(60, 'c'));
        TSImage* lying = new TSImage();
        tessera_test::AllocationMeter meter;
        EXPECT_FALSE(lying->initWithImageFile(file.c_str(), kImageFormatPNG));
        EXPECT_LT(meter.peakBytes(), size_t(64) << 10);
        lying->release();
    }
}

TEST(ImageFileLimit, WhatAFileIsWorthInflatingFollowsItsHead)
{
    const size_t budget = tsImageDataLimit(size_t(4096) * 4096);
    const std::string rgba8 = tessera_test::rgbaPng(64, 32, std::string(64 * 32 * 4, 'a'));
    std::string gray16 = rgba8;
    gray16[24] = 16; // bit depth
    gray16[25] = 0;  // grey
    const std::string jpeg("\xff\xd8\xff\xe0", 4);
    const std::string tiff("II*\0", 4);
    std::string huge = rgba8;
    huge.replace(16, 8, tessera_test::be32(8192) + tessera_test::be32(8192));
    const struct {
        const char* what;
        std::string head;
        size_t limit;
    } cases[] = {
        // Rows of 64 x 4 bytes and a filter byte, 8 filter bytes a row more, an eighth more, the headers' room.
        {"RGBA PNG", rgba8, (257 * 32 + 8 * 32) * 9 / 8 + kImageDataHeaderBytes},
        {"16-bit grey PNG", gray16, (129 * 32 + 8 * 32) * 9 / 8 + kImageDataHeaderBytes},
        {"PNG past the pixel limit", huge, 0},
        {"PNG cut before its header", rgba8.substr(0, 30), 0},
        {"JPEG", jpeg, budget},
        {"TIFF", tiff, budget},
        {"no picture", std::string(64, '\0'), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.limit, tsImageFileLimit(reinterpret_cast<const unsigned char*>(c.head.data()), c.head.size(),
                                            size_t(4096) * 4096))
            << c.what;
}

TEST_F(Image, RawDataIsCopiedAsGiven)
{
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(i * 13);
    ASSERT_TRUE(image->initWithImageData(bytes, sizeof(bytes), kImageFormatRawData, 2, 2, 8));
    EXPECT_EQ(2, image->getWidth());
    EXPECT_EQ(2, image->getHeight());
    EXPECT_EQ(8, image->getBitsPerComponent());
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_FALSE(image->isPremultipliedAlpha());
    EXPECT_NE(static_cast<const void*>(bytes), image->getData());
    EXPECT_EQ(0, std::memcmp(bytes, image->getData(), sizeof(bytes)));

    TSImage* other = new TSImage();
    EXPECT_FALSE(other->initWithImageData(bytes, sizeof(bytes), kImageFormatRawData, 0, 2, 8));
    EXPECT_FALSE(other->initWithImageData(bytes, sizeof(bytes), kImageFormatRawData, 2, -1, 8));
    // A buffer shorter than width x height x 4 is refused instead of over-read.
    EXPECT_FALSE(other->initWithImageData(bytes, sizeof(bytes), kImageFormatRawData, 3, 2, 8));
    EXPECT_FALSE(other->initWithImageData(bytes, sizeof(bytes), kImageFormatRawData, 70000, 1, 8));
    EXPECT_EQ(nullptr, other->getData());
    other->release();
}

TEST_F(Image, ASecondInitReplacesTheFirstPicture)
{
    ASSERT_TRUE(load("rgba_4x2.png", kImageFormatPNG));
    ASSERT_TRUE(load("opaque_8x8.png", kImageFormatPNG));
    EXPECT_EQ(8, image->getWidth());
    EXPECT_FALSE(image->isPremultipliedAlpha());
    EXPECT_TRUE(pixelNear(image, 7, 7, {40, 160, 220, 255}, 0));
}

TEST_F(Image, ThreadSafeInitTakesTheFullPath)
{
    EXPECT_TRUE(image->initWithImageFileThreadSafe((kDir + "rgba_4x2.webp").c_str(), kImageFormatWEBP));
    EXPECT_EQ(4, image->getWidth());
}

TEST(ImagePixelLimit, TheSmallerOfTheBudgetAndTheTextureSize)
{
    // The sizes alone, as before a GL view has told the texture side.
    const int textureSide = tsImageMaxTextureSize();
    tsImageSetMaxTextureSize(0);
    EXPECT_EQ(size_t(8192) * 8192, kImagePixelBudget);
    EXPECT_EQ(kImagePixelBudget, tsImagePixelLimit(0)); // no GL view yet
    EXPECT_EQ(kImagePixelBudget, tsImagePixelLimit(-1));
    EXPECT_EQ(kImagePixelBudget, tsImagePixelLimit(16384));
    EXPECT_EQ(kImagePixelBudget, tsImagePixelLimit(8192));
    EXPECT_EQ(size_t(4096) * 4096, tsImagePixelLimit(4096));

    struct Case {
        unsigned long width, height;
        size_t limit;
        bool allowed;
    };
    const Case cases[] = {
        {8192, 8192, kImagePixelBudget, true},    {8193, 8192, kImagePixelBudget, false},
        {65535, 1024, kImagePixelBudget, true},   {65535, 1025, kImagePixelBudget, false},
        {65536, 1, kImagePixelBudget, false},     {1, 65536, kImagePixelBudget, false},
        {0, 1, kImagePixelBudget, false},         {1, 0, kImagePixelBudget, false},
        {65283, 18688, kImagePixelBudget, false}, {4096, 4097, size_t(4096) * 4096, false},
        {65535, 65535, ~size_t(0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, tsImageSizeAllowed(c.width, c.height, c.limit)) << c.width << " x " << c.height;
    tsImageSetMaxTextureSize(textureSide);
}

TEST_F(Image, PicturesOverThePixelBudgetAreRefused)
{
    // Each would decode (the JPEG with its missing rows filled) but for its size.
    struct Case {
        const char* name;
        ImageFormat format;
    };
    const Case cases[] = {
        {"over_budget.png", kImageFormatPNG},          {"over_budget.jpg", kImageFormatJPG},
        {"over_budget.tiff", kImageFormatTIFF},        {"over_budget.webp", kImageFormatWEBP},
        {"huge_declared_size.tiff", kImageFormatTIFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSImage* img = new TSImage();
        EXPECT_FALSE(img->initWithImageFile((kDir + c.name).c_str(), c.format));
        EXPECT_FALSE(img->initWithImageFileThreadSafe((kDir + c.name).c_str(), c.format));
        EXPECT_EQ(nullptr, img->getData());
        EXPECT_EQ(0, img->getWidth());
        img->release();
    }

    // Raw pixels follow the same rule; the buffer is never read.
    static const unsigned char pixel[4] = {};
    EXPECT_FALSE(image->initWithImageData(pixel, 1L << 40, kImageFormatRawData, 8193, 8192, 8));
    EXPECT_EQ(nullptr, image->getData());
}

TEST_F(Image, RepeatedScansAreRefusedFromTheirMarkersBeforeAnyIsDecoded)
{
    // Each picture decodes as its encoder wrote it. With its last scan (a
    // refinement of one component) repeated, it is refused from the
    // markers of its JPEG streams before anything is decoded, on every
    // route to libjpeg: a JPEG file, and a TIFF file's JPEG strips, which
    // libtiff decodes with its own libjpeg. Nothing is decoded (libjpeg
    // warns of the first repeat it decodes) and the refusal holds a small
    // part of the memory that the picture without repeats takes.
    const std::string rgb = jpegPicture(512, 512, JCS_RGB, true);
    const std::string cmyk = jpegPicture(512, 512, JCS_CMYK, true);
    const std::string strip = jpegPicture(1024, 16, JCS_GRAYSCALE, true);
    const std::string tile = jpegPicture(256, 256, JCS_GRAYSCALE, true);
    const struct {
        const char* what;
        std::string plain;
        unsigned width;
        std::string repeated;
        const char* reason;
    } cases[] = {
        {"RGB JPEG, 1000 repeats", rgb, 512, withLastScanRepeated(rgb, 1000),
         "its JPEG scans pass over the blocks of component 1 more than 16 times"},
        {"CMYK JPEG, 200 repeats of its black", cmyk, 512, withLastScanRepeated(cmyk, 200),
         "its JPEG scans pass over the blocks of component 4 more than 16 times"},
        {"grey TIFF whose 64 JPEG strips hold one stream, 93 repeats", jpegStripsTiff(1024, 1024, 16, strip), 1024,
         jpegStripsTiff(1024, 1024, 16, withLastScanRepeated(strip, 93)),
         "the JPEG scans of its strip 1 pass over the blocks of component 1 more than 16 times"},
        {"grey TIFF whose 16 JPEG tiles hold one stream, 93 repeats", jpegTilesTiff(1024, 1024, 256, tile), 1024,
         jpegTilesTiff(1024, 1024, 256, withLastScanRepeated(tile, 93)),
         "the JPEG scans of its tile 1 pass over the blocks of component 1 more than 16 times"},
    };
    TESSERA_REQUIRE_ALLOCATION_METER();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSImage* plain = new TSImage();
        size_t plainPeak = 0;
        {
            AllocationMeter meter;
            ASSERT_TRUE(plain->initWithImageData(c.plain.data(), static_cast<long>(c.plain.size())));
            plainPeak = meter.peakBytes();
        }
        EXPECT_EQ(c.width, plain->getWidth());
        plain->release();

        testing::internal::CaptureStderr();
        TSImage* refused = new TSImage();
        size_t peak = 0;
        {
            AllocationMeter meter;
            EXPECT_FALSE(refused->initWithImageData(c.repeated.data(), static_cast<long>(c.repeated.size())));
            peak = meter.peakBytes();
        }
        EXPECT_EQ(nullptr, refused->getData());
        refused->release();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, log.find(std::string("picture refused: ") + c.reason)) << log;
        EXPECT_EQ(std::string::npos, log.find("Inconsistent progression")) << log;
        EXPECT_LT(peak, plainPeak / 16) << "peak " << peak << " bytes, without repeats " << plainPeak;
    }
}

TEST_F(Image, RepeatedScansAreCountedWhereverLibjpegFindsThem)
{
    // However the repeats are dressed, libjpeg decodes every one of them,
    // and the counting finds them all: fill bytes and bytes it passes over
    // before their markers, stray restart markers and metadata between
    // them, restart intervals inside them, arithmetic coding.
    const std::string rgb = jpegPicture(64, 64, JCS_RGB, true);
    const struct {
        const char* what;
        std::string jpeg;
    } cases[] = {
        {"as written", withLastScanRepeated(rgb, 100)},
        {"fill bytes", beforeLaterScans(withLastScanRepeated(rgb, 100), "\xff\xff\xff")},
        {"bytes passed over", beforeLaterScans(withLastScanRepeated(rgb, 100), "junk\xff\x00junk")},
        {"restart markers", beforeLaterScans(withLastScanRepeated(rgb, 100), "\xff\xd3\xff\xd0")},
        {"metadata",
         beforeLaterScans(withLastScanRepeated(rgb, 100), jpegSegment(0xFE, "note") + exifSegment(40))},
        {"restart intervals", withLastScanRepeated(jpegPicture(64, 64, JCS_RGB, true, false, 2), 100)},
        {"arithmetic coding", withLastScanRepeated(jpegPicture(64, 64, JCS_RGB, true, true), 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(scansLibjpegDecodes(c.jpeg), 100);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(image->initWithImageData(c.jpeg.data(), static_cast<long>(c.jpeg.size())));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, log.find("more than 16 times")) << log;
    }
}

TEST_F(Image, ATiffsJpegStripsAndTilesDecodeAsTheirStreams)
{
    // A 64 x 64 grey TIFF whose four strips (64 x 16) or tiles (32 x 32)
    // hold one stream shows that stream four times, as libjpeg decodes it
    // alone.
    for (const bool progressive : {false, true}) {
        for (const bool tiled : {false, true}) {
            SCOPED_TRACE(std::string(progressive ? "progressive" : "sequential") + (tiled ? " tiles" : " strips"));
            const int width = tiled ? 32 : 64;
            const int height = tiled ? 32 : 16;
            const std::string stream = jpegPicture(width, height, JCS_GRAYSCALE, progressive);
            ASSERT_TRUE(image->initWithImageData(stream.data(), static_cast<long>(stream.size())));
            const std::vector<unsigned char> alone(image->getData(), image->getData() + width * height * 4);
            const std::string tiff =
                tiled ? jpegTilesTiff(64, 64, 32, stream) : jpegStripsTiff(64, 64, 16, stream);
            TSImage* four = new TSImage();
            ASSERT_TRUE(four->initWithImageData(tiff.data(), static_cast<long>(tiff.size())));
            ASSERT_EQ(64, four->getHeight());
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; x += width)
                    EXPECT_EQ(0, std::memcmp(&alone[((y % height) * width) * 4],
                                             four->getData() + (y * 64 + x) * 4, static_cast<size_t>(width) * 4))
                        << "row " << y << " from " << x;
            four->release();
        }
    }
}

namespace {

/** What the calling thread's picture decoders read between two of its readings. */
ImageDataWork dataWorkSince(const ImageDataWork& before)
{
    const ImageDataWork now = TSImage::dataWorkOnThisThread();
    ImageDataWork work;
    work.passBytes = now.passBytes - before.passBytes;
    work.tiffBytes = now.tiffBytes - before.tiffBytes;
    return work;
}

} // namespace

TEST_F(Image, StripsAndTilesThatShareTheirBytesCostNoMoreThanTheirDeflateTwins)
{
    // A 1024 x 1024 grey TIFF whose 4096 tiles (16 x 16) or 64 strips (1024
    // x 16) hold one run of 2 MiB: a JPEG or Deflate stream grown with bytes
    // its decoder passes over. libtiff reads of each
    // no more than ten times what it decodes to and 4096 bytes, and decodes
    // every one as its stream alone. The engine reads the markers of the
    // JPEG run once, as far as libtiff reads it: the JPEG picture costs what
    // its Deflate twin costs and no more than one reading of its file.
    for (const bool tiled : {true, false}) {
        SCOPED_TRACE(tiled ? "tiles" : "strips");
        const int width = tiled ? 16 : 1024;
        const std::string jpeg = jpegPicture(width, 16, JCS_GRAYSCALE, false);
        ASSERT_TRUE(image->initWithImageData(jpeg.data(), static_cast<long>(jpeg.size())));
        const std::vector<unsigned char> jpegAlone(image->getData(), image->getData() + width * 16 * 4);
        std::vector<unsigned char> deflateAlone;
        for (const unsigned char sample : pictureSamples(width, 16, 1))
            deflateAlone.insert(deflateAlone.end(), {sample, sample, sample, 255});
        ImageDataWork cost[2];
        size_t fileBytes = 0;
        for (const uint16_t compression : {7, 8}) {
            SCOPED_TRACE(compression == 7 ? "JPEG" : "Deflate");
            const std::string tiff = sharedRunTiff(1024, 1024, 16, tiled, compression, size_t(2) << 20);
            fileBytes = tiff.size();
            const ImageDataWork before = TSImage::dataWorkOnThisThread();
            TSImage* picture = new TSImage();
            ASSERT_TRUE(picture->initWithImageData(tiff.data(), static_cast<long>(tiff.size())));
            cost[compression - 7] = dataWorkSince(before);
            ASSERT_EQ(1024, picture->getWidth());
            ASSERT_EQ(1024, picture->getHeight());
            const std::vector<unsigned char>& alone = compression == 7 ? jpegAlone : deflateAlone;
            int differing = 0;
            for (int y = 0; y < 1024; ++y)
                for (int x = 0; x < 1024; x += width)
                    differing += std::memcmp(&alone[static_cast<size_t>(y % 16) * width * 4],
                                             picture->getData() + (static_cast<size_t>(y) * 1024 + x) * 4,
                                             static_cast<size_t>(width) * 4) != 0;
            EXPECT_EQ(0, differing) << "rows of strips or tiles unlike their stream";
            picture->release();
        }
        const uint64_t view = uint64_t(width) * 16 * 10 + 4096;
        EXPECT_LE(cost[0].passBytes, view);
        EXPECT_EQ(0u, cost[1].passBytes);
        EXPECT_LE(cost[1].tiffBytes, 2 * fileBytes + (tiled ? 4096 : 64) * view);
        EXPECT_LE(cost[0].passBytes + cost[0].tiffBytes, cost[1].tiffBytes + fileBytes)
            << "the JPEG picture's passes read " << cost[0].passBytes << " bytes and libtiff " << cost[0].tiffBytes
            << "; its Deflate twin's libtiff " << cost[1].tiffBytes;
    }
}

TEST_F(Image, LibtiffReadsNoMoreOfStripsAndTilesThanTheyCanNeed)
{
    // Counts of 1 MiB libtiff reads whole, whatever the strip or tile
    // decodes to: 4096 tiles sharing one such run cost it 4 GiB. The picture
    // is refused at the first read of a strip or tile longer than it can
    // need (ten times what it decodes to and 4096 bytes), JPEG or Deflate
    // alike, libtiff having read no more than its file; the JPEG run's
    // markers are read once.
    for (const bool tiled : {true, false}) {
        for (const uint16_t compression : {7, 8}) {
            SCOPED_TRACE(std::string(tiled ? "tiles, " : "strips, ") + (compression == 7 ? "JPEG" : "Deflate"));
            const std::string tiff = sharedRunTiff(1024, 1024, 16, tiled, compression, size_t(1) << 20);
            const uint64_t most = (tiled ? 256 : 16384) * 10 + 4096;
            testing::internal::CaptureStderr();
            const ImageDataWork before = TSImage::dataWorkOnThisThread();
            EXPECT_FALSE(image->initWithImageData(tiff.data(), static_cast<long>(tiff.size())));
            const ImageDataWork cost = dataWorkSince(before);
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_LE(cost.passBytes, size_t(1) << 20);
            EXPECT_LE(cost.tiffBytes, tiff.size());
            EXPECT_NE(std::string::npos,
                      log.find("picture refused: libtiff reads more of one strip or tile than the " +
                               std::to_string(most) + " bytes one can need"))
                << log;
        }
    }
}

using ImageWithGLView = tessera_test::DirectorTestFixture;

TEST_F(ImageWithGLView, PicturesWiderOrTallerThanTheLargestTextureAreRefusedOnEveryThread)
{
    const int side = TSConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(side, 0);
    ASSERT_LT(side, 20996);
    // A valid 20996 x 2306 picture: within the pixel budget, wider than any texture.
    const std::string wide = kDir + "wider_than_textures.tiff";
    TSImage* image = new TSImage();
    EXPECT_FALSE(image->initWithImageFile(wide.c_str(), kImageFormatTIFF));
    bool loaded = true;
    std::thread loader([&] { loaded = image->initWithImageFileThreadSafe(wide.c_str(), kImageFormatTIFF); });
    loader.join();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(nullptr, image->getData());

    // Raw pixels: one pixel beyond the side either way is refused, the side itself taken.
    const std::vector<unsigned char> row(static_cast<size_t>(side + 1) * 4);
    const long length = static_cast<long>(row.size());
    EXPECT_FALSE(image->initWithImageData(row.data(), length, kImageFormatRawData, side + 1, 1, 8));
    EXPECT_FALSE(image->initWithImageData(row.data(), length, kImageFormatRawData, 1, side + 1, 8));
    EXPECT_TRUE(image->initWithImageData(row.data(), length, kImageFormatRawData, 1, side, 8));
    EXPECT_EQ(side, image->getHeight());
    image->release();
}

TEST_F(Image, AssociatedAlphaNeverLeavesAColourAboveItsAlpha)
{
    // The file claims premultiplied colours but stores some above their alpha.
    ASSERT_TRUE(load("associated_alpha_above.tiff", kImageFormatTIFF));
    ASSERT_TRUE(image->isPremultipliedAlpha());
    const unsigned char* p = image->getData();
    int clamped = 0;
    for (size_t i = 0; i < static_cast<size_t>(image->getWidth()) * image->getHeight(); ++i, p += 4) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_LE(p[c], p[3]) << "pixel " << i << " channel " << c;
            clamped += p[c] == p[3] ? 1 : 0;
        }
    }
    EXPECT_GT(clamped, 0);
}
