#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AllocationMeter.h"
#include "CompressedData.h"
#include "ParticleTestSupport.h"
#include "PictureFiles.h"
#include "SceneTestFixture.h"
#include "TempFolder.h"
#include "particles/TSParticleSystemQuad.h"
#include "sprites/TSSprite.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera_test;

namespace {

class ParticleSystem : public SceneTestFixture {
protected:
    /** Writes a description (and the white texture beside it) under the resource root; its name there. */
    std::string writeList(const std::string& name, const Description& description)
    {
        m_files.folder.write("res/" + name, plistText(description));
        const size_t slash = name.rfind('/');
        m_files.folder.write("res/" + (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + "white.png",
                             whitePng());
        return name;
    }

    TSParticleSystemQuad* load(const Description& description, const std::string& name = "fire.plist")
    {
        return TSParticleSystemQuad::create(writeList(name, description).c_str());
    }

    /** A description whose texture is `file` gzipped and embedded, without a name. */
    static Description embedding(const std::string& file)
    {
        Description d = gravityDescription();
        d["textureFileName"] = "";
        d["textureImageData"] = base64Encode(gzipBytes(file));
        return d;
    }

    /** Steps the system `count` times by `dt`. */
    static void step(TSParticleSystem* system, int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            system->update(dt);
    }

    FileUtilsSandbox m_files;
};

} // namespace

TEST_F(ParticleSystem, ReadsEveryValueOfTheDescription)
{
    Description d = gravityDescription();
    d["sourcePositionx"] = "30";
    d["sourcePositiony"] = "40";
    d["rotationIsDir"] = "true";
    TSParticleSystemQuad* system = load(d);
    ASSERT_NE(nullptr, system);

    EXPECT_EQ(m_files.folder.path() + "res/fire.plist", system->getPlistFile());
    EXPECT_EQ(50u, system->getTotalParticles());
    EXPECT_FLOAT_EQ(50 / 1.5f, system->getEmissionRate());
    EXPECT_FLOAT_EQ(-1, system->getDuration());
    EXPECT_FLOAT_EQ(1.5f, system->getLife());
    EXPECT_FLOAT_EQ(0.25f, system->getLifeVar());
    EXPECT_FLOAT_EQ(90, system->getAngle());
    EXPECT_FLOAT_EQ(30, system->getAngleVar());
    EXPECT_FLOAT_EQ(0.25f, system->getStartColor().b);
    EXPECT_FLOAT_EQ(0.1f, system->getStartColorVar().g);
    EXPECT_FLOAT_EQ(0.5f, system->getEndColor().a);
    EXPECT_FLOAT_EQ(12, system->getStartSize());
    EXPECT_FLOAT_EQ(2, system->getEndSizeVar());
    EXPECT_FLOAT_EQ(90, system->getEndSpin());
    EXPECT_TRUE(TSPoint(10, 5).equals(system->getPosVar()));
    EXPECT_TRUE(TSPoint(0, -60).equals(system->getGravity()));
    EXPECT_FLOAT_EQ(120, system->getSpeed());
    EXPECT_FLOAT_EQ(5, system->getRadialAccelVar());
    EXPECT_FLOAT_EQ(20, system->getTangentialAccel());
    EXPECT_TRUE(system->getRotationIsDir());
    EXPECT_EQ(kParticleEmitterTypeGravity, system->getEmitterMode());
    EXPECT_EQ(kParticlePositionTypeFree, system->getPositionType());
    // The source position moves the node, not the emission point.
    EXPECT_TRUE(TSPoint(30, 40).equals(system->getPosition()));
    EXPECT_TRUE(TSPoint(0, 0).equals(system->getSourcePosition()));
    // A straight-alpha texture keeps the list's blend pair.
    ASSERT_NE(nullptr, system->getTexture());
    EXPECT_EQ(4u, system->getTexture()->getPixelsWide());
    EXPECT_EQ(770u, system->getBlendFunc().src);
    EXPECT_EQ(771u, system->getBlendFunc().dst);
    EXPECT_FALSE(system->isAutoRemoveOnFinish());
    EXPECT_TRUE(system->isActive());

    TSParticleSystemQuad* radius = load(radiusDescription(), "ring.plist");
    ASSERT_NE(nullptr, radius);
    EXPECT_EQ(kParticleEmitterTypeRadius, radius->getEmitterMode());
    EXPECT_FLOAT_EQ(80, radius->getStartRadius());
    EXPECT_FLOAT_EQ(10, radius->getStartRadiusVar());
    EXPECT_FLOAT_EQ(10, radius->getEndRadius());
    EXPECT_FLOAT_EQ(0, radius->getEndRadiusVar());
    EXPECT_FLOAT_EQ(180, radius->getRotatePerSecond());
}

TEST_F(ParticleSystem, BrokenDescriptionsMakeNoSystem)
{
    struct Case {
        const char* what;
        Description changes;
        std::vector<std::string> removed;
    };
    const std::vector<Case> cases = {
        {"an unknown emitter type", {{"emitterType", "2"}}, {}},
        {"no particles", {{"maxParticles", "0"}}, {}},
        {"a negative count", {{"maxParticles", "-3"}}, {}},
        {"more particles than 16-bit indices reach", {{"maxParticles", "16385"}}, {}},
        {"no count", {}, {"maxParticles"}},
        {"a texture that is not there", {{"textureFileName", "missing.png"}}, {}},
        {"embedded data that is not base64", {{"textureFileName", ""}, {"textureImageData", "!!!!"}}, {}},
        {"embedded data that is not compressed",
         {{"textureFileName", ""}, {"textureImageData", "aGVsbG8gd29ybGQ="}},
         {}},
        {"embedded data that is no picture",
         {{"textureFileName", ""},
          {"textureImageData", "H4sIAAAAAAACA8tIzcnJVyjPL8pJ0VHIyy9RSFQoyEwuKS1KBQB86eveGgAAAA=="}},
         {}},
    };
    for (const Case& c : cases) {
        Description d = gravityDescription();
        for (const auto& [key, value] : c.changes)
            d[key] = value;
        for (const std::string& key : c.removed)
            d.erase(key);
        EXPECT_EQ(nullptr, load(d)) << c.what;
    }
    EXPECT_EQ(nullptr, TSParticleSystemQuad::create("nothing-here.plist")) << "a missing list";
    m_files.folder.write("res/garbage.plist", "<plist><dict><key>maxParticles");
    EXPECT_EQ(nullptr, TSParticleSystemQuad::create("garbage.plist")) << "a list that does not parse";

    // The largest count is fine, and a description without any texture runs without one.
    Description largest = gravityDescription();
    largest["maxParticles"] = "16384";
    largest.erase("textureFileName");
    TSParticleSystemQuad* system = load(largest);
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(16384u, system->getTotalParticles());
    EXPECT_EQ(nullptr, system->getTexture());
}

TEST_F(ParticleSystem, TexturesAreFoundInTheFolderOfTheList)
{
    struct Case {
        std::string list;
        std::string texture;
        std::string loaded; // under the resource root
    };
    const std::vector<Case> cases = {
        {"fire.plist", "white.png", "white.png"},      {"sub/fire.plist", "white.png", "sub/white.png"},
        {"sub/fire.plist", "a/b.png", "sub/b.png"},    {"fire2.plist", "a/c.png", "c.png"},
        {"sub/fire3.plist", "sub/d.png", "sub/d.png"},
    };
    for (const Case& c : cases) {
        m_files.folder.write("res/" + c.loaded, whitePng());
        Description d = gravityDescription();
        d["textureFileName"] = c.texture;
        TSParticleSystemQuad* system = load(d, c.list);
        ASSERT_NE(nullptr, system) << c.list << " " << c.texture;
        const std::string key = m_files.folder.path() + "res/" + c.loaded;
        EXPECT_EQ(TSTextureCache::sharedTextureCache()->textureForKey(key.c_str()), system->getTexture())
            << c.list << " " << c.texture;
    }
}

TEST_F(ParticleSystem, EmbeddedTexturesAreDecodedAndCachedUnderTheirName)
{
    for (const char* data : {kWhitePngGzipBase64, kWhitePngZlibBase64}) {
        TSTextureCache::sharedTextureCache()->removeTextureForKey("gone.png");
        Description d = gravityDescription();
        d["textureFileName"] = "gone.png";
        d["textureImageData"] = data;
        TSParticleSystemQuad* system = load(d);
        ASSERT_NE(nullptr, system) << data;
        ASSERT_NE(nullptr, system->getTexture());
        EXPECT_EQ(4u, system->getTexture()->getPixelsHigh());
        EXPECT_EQ(system->getTexture(), TSTextureCache::sharedTextureCache()->textureForKey("gone.png"));
    }
    // Without a name the texture belongs to the system alone.
    Description d = gravityDescription();
    d["textureFileName"] = "";
    d["textureImageData"] = kWhitePngGzipBase64;
    TSParticleSystemQuad* unnamed = load(d);
    ASSERT_NE(nullptr, unnamed);
    ASSERT_NE(nullptr, unnamed->getTexture());
    EXPECT_EQ(nullptr, TSTextureCache::sharedTextureCache()->textureForKey(""));
}

TEST_F(ParticleSystem, EmbeddedTexturesInflateNoFurtherThanTheirPictureCanNeed)
{
    // A 64 x 64 picture loads; 16 MiB (from some 16 KiB) of bytes that are
    // no picture are refused from their first bytes, and the same picture
    // followed by them loads, the bytes past its end passed over as the
    // decoder passes them, never held.
    const std::string png = rgbaPng(64, 64, std::string(64 * 64 * 4, '\x7f'));
    const std::string zeros(size_t(16) << 20, '\0');
    TSParticleSystemQuad* fits = load(embedding(png), "fits.plist");
    ASSERT_NE(nullptr, fits);
    ASSERT_NE(nullptr, fits->getTexture());
    EXPECT_EQ(64u, fits->getTexture()->getPixelsWide());
    const std::string noPicture = writeList("zeros.plist", embedding(zeros));
    const std::string padded = writeList("padded.plist", embedding(png + zeros));
    TESSERA_REQUIRE_ALLOCATION_METER();
    AllocationMeter meter;
    EXPECT_EQ(nullptr, TSParticleSystemQuad::create(noPicture.c_str()));
    TSParticleSystemQuad* system = TSParticleSystemQuad::create(padded.c_str());
    ASSERT_NE(nullptr, system);
    ASSERT_NE(nullptr, system->getTexture());
    EXPECT_EQ(64u, system->getTexture()->getPixelsWide());
    EXPECT_LT(meter.peakBytes(), size_t(2) << 20);
}

TEST_F(ParticleSystem, AnEmbeddedPictureCostsWhatItsPictureNeedsAndEveryRefusalSaysWhy)
{
    auto slurp = [](const std::string& name) {
        std::ifstream in(std::string(TESSERA_TEST_DATA_DIR) + "/textures/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // An editor's XMP packet: text that deflate does not shrink to nothing.
    auto xmp = [](size_t bytes) {
        std::string packet = "XML:com.adobe.xmp";
        packet += std::string(5, '\0');
        for (size_t i = 0; packet.size() < bytes; ++i)
            packet += static_cast<char>('a' + (i * 7919 % 26));
        return pngChunk("iTXt", packet);
    };
    const std::string pixels = rgbaPng(64, 64, std::string(64 * 64 * 4, '\x7f'));
    const std::string eightMiB(size_t(8) << 20, '\0');
    std::string exifMiB;
    for (int i = 0; i < 64; ++i)
        exifMiB += exifSegment(65527);

    // What the decoders read loads as it does from a file: PNGs and JPEGs
    // with their metadata (passed over, never held), TIFF files with their
    // directory before or after their strips, JPEG and TIFF files and what
    // follows their picture (passed over too).
    const struct {
        const char* what;
        std::string file;
        unsigned int width;
    } loads[] = {
        {"PNG with a 100 KB XMP packet", rgbaPng(64, 64, std::string(64 * 64 * 4, '\x7f'), xmp(100 * 1024)), 64},
        {"PNG with a 4 MiB XMP packet", rgbaPng(64, 64, std::string(64 * 64 * 4, '\x7f'), xmp(4 << 20)), 64},
        {"TIFF with 4 MiB of XMP after its directory",
         rgbTiff(8, 8, {{700, 1, 4u << 20, metadataBytes(size_t(4) << 20, 7)}}), 8},
        {"TIFF, directory first", slurp("opaque_8x8.tiff"), 8},
        {"TIFF, directory last", slurp("rgba_4x2.tiff"), 4},
        {"TIFF and 8 MiB past its picture", slurp("rgba_4x2.tiff") + eightMiB, 4},
        {"JPEG", slurp("opaque_8x8.jpg"), 8},
        {"CMYK JPEG", slurp("cmyk_8x8.jpg"), 8},
        {"JPEG with 4 MiB of EXIF", withSegments(slurp("opaque_8x8.jpg"), exifMiB), 8},
        {"JPEG and 8 MiB past its end", slurp("opaque_8x8.jpg") + eightMiB, 8},
    };
    TESSERA_REQUIRE_ALLOCATION_METER();
    for (const auto& c : loads) {
        const std::string list = writeList("fits.plist", embedding(c.file));
        AllocationMeter meter;
        TSParticleSystemQuad* system = TSParticleSystemQuad::create(list.c_str());
        const size_t peak = meter.peakBytes();
        ASSERT_NE(nullptr, system) << c.what;
        ASSERT_NE(nullptr, system->getTexture()) << c.what;
        EXPECT_EQ(c.width, system->getTexture()->getPixelsWide()) << c.what;
        EXPECT_LT(peak, size_t(1) << 20) << c.what;
    }

    // Data past what the picture its head announces can need is refused as
    // it inflates, never held, and the log says what and why.
    const std::string jpeg = slurp("opaque_8x8.jpg");
    const std::string tiffFirst = slurp("opaque_8x8.tiff");
    std::string farDirectory = tiffFirst.substr(0, 4) + le32(8 + (8u << 20)) + eightMiB + tiffFirst.substr(8);
    const struct {
        const char* what;
        std::string file;
        const char* reason;
    } refusals[] = {
        {"TIFF whose directory lies past 8 MiB", farDirectory,
         "its data inflates past the 1115150 bytes its 8 x 8 TIFF can need"},
        {"JPEG and more before its end", jpeg.substr(0, jpeg.size() - 2) + eightMiB + jpeg.substr(jpeg.size() - 2),
         "its data inflates past the 66064 bytes its 8 x 8 JPEG can need"},
        {"PNG and more before its end", pixels.substr(0, pixels.size() - 12) + pngChunk("IDAT", eightMiB),
         "its data inflates past the 84616 bytes its 64 x 64 PNG can need"},
        {"a TIFF head whose directory is not there", tiffFirst.substr(0, 4) + le32(1u << 30) + eightMiB,
         "its TIFF has no first directory that gives a picture size"},
        {"no picture", eightMiB, "its data begins no PNG, JPEG or TIFF picture"},
        {"a picture that does not decode", pixels.substr(0, 33) + pngChunk("IEND", ""),
         "its picture does not decode"},
    };
    for (const auto& c : refusals) {
        const std::string list = writeList("refused.plist", embedding(c.file));
        testing::internal::CaptureStderr();
        AllocationMeter meter;
        EXPECT_EQ(nullptr, TSParticleSystemQuad::create(list.c_str())) << c.what;
        const size_t peak = meter.peakBytes();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_LT(peak, size_t(1) << 20) << c.what;
        EXPECT_NE(std::string::npos,
                  log.find("embedded picture " + m_files.folder.path() + "res/refused.plist refused: " + c.reason))
            << c.what << ": " << log;
    }
    // The bytes that are not base64, not compressed, are said so too.
    Description d = gravityDescription();
    d["textureFileName"] = "";
    d["textureImageData"] = "aGVsbG8gd29ybGQ=";
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, load(d, "plain.plist"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("plain.plist refused: its textureImageData is no zlib or gzip stream"))
        << log;
}

TEST_F(ParticleSystem, EmbeddedPicturesWithMetadataAreMadeAndDrawnAsThePlainOnes)
{
    // The metadata cameras and editors write beside a picture (profiles,
    // EXIF, XMP histories) costs a JPEG nothing, nor a TIFF file where it
    // follows the directory, as tools write it, whatever the size of its
    // picture: each 64 x 64 picture draws the same pixels as the same
    // picture without it.
    const std::string jpeg = jpegPicture(64, 64, JCS_RGB, false);
    const std::string icc = metadataBytes(120 * 1024, 3);
    const std::string xmp = metadataBytes(228 * 1024, 7);
    const std::string printIcc = metadataBytes(1800 * 1000, 3);
    const std::string history = metadataBytes(1500 * 1000, 7);
    const TiffEntry printProfile = {34675, 7, static_cast<uint32_t>(printIcc.size()), printIcc};
    const TiffEntry xmpHistory = {700, 1, static_cast<uint32_t>(history.size()), history};
    const struct {
        const char* what;
        std::string plain;
        std::string annotated;
    } cases[] = {
        {"JPEG with a 120 KB ICC profile", jpeg, withSegments(jpeg, iccSegments(120 * 1024))},
        {"JPEG with 60 KB of EXIF and a 40 KB ICC profile", jpeg,
         withSegments(jpeg, exifSegment(60 * 1024) + iccSegments(40 * 1024))},
        {"JPEG with fill bytes before its metadata and bytes libjpeg passes over after it", jpeg,
         withSegments(jpeg, "\xff\xff" + exifSegment(1024) + "junk" + jpegSegment(0xFE, "made by hand") + "junk")},
        {"TIFF with a 120 KB ICC profile", rgbTiff(64, 64),
         rgbTiff(64, 64, {{34675, 7, static_cast<uint32_t>(icc.size()), icc}})},
        {"TIFF with 228 KB of XMP", rgbTiff(64, 64),
         rgbTiff(64, 64, {{700, 1, static_cast<uint32_t>(xmp.size()), xmp}})},
        {"CMYK TIFF with a 1.8 MB print ICC profile", pictureTiff(64, 64, true),
         pictureTiff(64, 64, true, {printProfile})},
        {"TIFF with 1.5 MB of XMP history", rgbTiff(64, 64), rgbTiff(64, 64, {xmpHistory})},
        {"TIFF in strips after its directory, 1.5 MB of XMP and a 1.8 MB ICC profile between",
         pictureTiff(64, 64, false, {}, {true, 16}),
         pictureTiff(64, 64, false, {xmpHistory, printProfile}, {true, 16})},
        {"CMYK BigTIFF, the same", pictureTiff(64, 64, true, {}, {true, 16, true}),
         pictureTiff(64, 64, true, {xmpHistory, printProfile}, {true, 16, true})},
    };
    // Drawn at (320, 480), its top row at the top: a pixel near its
    // top-left and top-right corners, as the test picture's ramps make them.
    auto draw = [this](const std::string& file) {
        TSParticleSystemQuad* system = load(embedding(file), "picture.plist");
        EXPECT_NE(nullptr, system);
        if (!system || !system->getTexture())
            return std::vector<uint8_t>();
        EXPECT_EQ(64u, system->getTexture()->getPixelsWide());
        TSSprite* sprite = TSSprite::createWithTexture(system->getTexture());
        sprite->setPosition(TSPoint(320, 480));
        m_scene->addChild(sprite);
        drawScene();
        m_scene->removeChild(sprite);
        EXPECT_TRUE(rgbNear(292, 507, {15, 15, 7, 255}, 8));
        EXPECT_TRUE(rgbNear(348, 507, {239, 15, 63, 255}, 8));
        return readPixels(288, 448, 64, 64);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> plain = draw(c.plain);
        ASSERT_FALSE(plain.empty());
        testing::internal::CaptureStderr();
        const std::vector<uint8_t> annotated = draw(c.annotated);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string::npos, log.find("refused")) << log;
        ASSERT_EQ(plain.size(), annotated.size());
        EXPECT_EQ(0u, differingPixels(plain, annotated, 0));
    }
}

TEST_F(ParticleSystem, AnEmbeddedPictureWhoseTilesShareTheirBytesCostsNoMoreThanItsDeflateTwin)
{
    // A 1024 x 1024 grey TIFF whose 4096 tiles hold one run of 2 MiB (a
    // JPEG or a Deflate stream and what its decoder passes over), embedded:
    // a description of some kilobytes. The JPEG picture is made as its twin
    // is, the markers of its run read once: it costs what its twin costs
    // and no more than one reading of its file.
    ImageDataWork cost[2];
    size_t fileBytes = 0;
    for (const uint16_t compression : {7, 8}) {
        SCOPED_TRACE(compression == 7 ? "JPEG" : "Deflate");
        const std::string tiff = sharedRunTiff(1024, 1024, 16, true, compression, size_t(2) << 20);
        fileBytes = tiff.size();
        const Description description = embedding(tiff);
        EXPECT_LT(plistText(description).size(), 8u * 1024);
        const std::string list = writeList(compression == 7 ? "jpeg.plist" : "deflate.plist", description);
        const ImageDataWork before = TSImage::dataWorkOnThisThread();
        TSParticleSystemQuad* system = TSParticleSystemQuad::create(list.c_str());
        const ImageDataWork after = TSImage::dataWorkOnThisThread();
        cost[compression - 7] = {after.passBytes - before.passBytes, after.tiffBytes - before.tiffBytes};
        ASSERT_NE(nullptr, system);
        ASSERT_NE(nullptr, system->getTexture());
        EXPECT_EQ(1024u, system->getTexture()->getPixelsWide());
    }
    EXPECT_LE(cost[0].passBytes, 16u * 16 * 10 + 4096);
    EXPECT_LE(cost[0].passBytes + cost[0].tiffBytes, cost[1].passBytes + cost[1].tiffBytes + fileBytes)
        << "the JPEG picture's passes read " << cost[0].passBytes << " bytes and libtiff " << cost[0].tiffBytes
        << "; its Deflate twin's libtiff " << cost[1].tiffBytes;
}

TEST_F(ParticleSystem, EachParticleTakesItsRandomDrawsInOrder)
{
    // Life, position (2), start and end colour (8), start and end size (2, or
    // 1 when the end size keeps the start), spins (2), angle, and three for
    // the mode: speed and the two accelerations, or the start and end radius
    // (the end radius drawn even when it keeps the start) and the turn rate.
    struct Case {
        const char* what;
        Description description;
        int draws;
    };
    Description keepSize = gravityDescription();
    keepSize["finishParticleSize"] = "-1";
    Description keepRadius = radiusDescription();
    keepRadius["minRadius"] = "-1";
    const std::vector<Case> cases = {
        {"gravity", gravityDescription(), 19},
        {"gravity, end size kept", keepSize, 18},
        {"radius", radiusDescription(), 19},
        {"radius, end radius kept", keepRadius, 19},
    };
    for (const Case& c : cases) {
        TSParticleSystemQuad* system = load(c.description);
        ASSERT_NE(nullptr, system) << c.what;
        std::srand(11);
        ASSERT_TRUE(system->addParticle());
        const int next = std::rand();
        std::srand(11);
        for (int i = 0; i < c.draws; ++i)
            std::rand();
        EXPECT_EQ(std::rand(), next) << c.what;
    }
}

TEST_F(ParticleSystem, SeededEmittersGiveTheSameParticles)
{
    // 60 steps of 1/30 s after srand(42), the emitter at (160, 240): 47
    // particles alive, the first ones already replaced by later births.
    struct Golden {
        float x, y, r, g, b, a, size, rotation;
    };
    struct Case {
        const char* what;
        Description description;
        std::vector<Golden> first;
    };
    const std::vector<Case> cases = {
        {"gravity",
         gravityDescription(),
         {{13.1487f, 71.8642f, 0.5586f, 0.4838f, 0.5978f, 0.7793f, 9.2643f, 27.9311f},
          {-9.8853f, 46.7227f, 0.6878f, 0.4372f, 0.4240f, 0.8439f, 10.4467f, 31.6461f},
          {-3.2993f, 14.4881f, 0.8062f, 0.4512f, 0.4358f, 0.9201f, 8.8731f, 40.9983f}}},
        {"radius",
         radiusDescription(),
         {{48.6753f, 15.2309f, 0.5586f, 0.4838f, 0.5978f, 0.7793f, 9.2643f, 27.9311f},
          {57.9751f, -10.6051f, 0.6878f, 0.4372f, 0.4240f, 0.8439f, 10.4467f, 31.6461f},
          {58.3067f, -25.3983f, 0.8062f, 0.4512f, 0.4358f, 0.9201f, 8.8731f, 40.9983f}}},
    };
    for (const Case& c : cases) {
        TSParticleSystemQuad* system = load(c.description);
        ASSERT_NE(nullptr, system);
        system->setPosition(TSPoint(160, 240));
        m_scene->addChild(system);
        std::srand(42);
        step(system, 60, 1.0f / 30);
        ASSERT_EQ(47u, system->getParticleCount()) << c.what;
        for (size_t i = 0; i < c.first.size(); ++i) {
            const tsParticle& p = system->getParticles()[i];
            const Golden& g = c.first[i];
            const float got[] = {p.pos.x, p.pos.y, p.color.r, p.color.g, p.color.b, p.color.a, p.size, p.rotation};
            const float want[] = {g.x, g.y, g.r, g.g, g.b, g.a, g.size, g.rotation};
            for (size_t k = 0; k < 8; ++k)
                EXPECT_NEAR(want[k], got[k], 2e-3f) << c.what << " particle " << i << " value " << k;
        }
    }
}

TEST_F(ParticleSystem, EmissionFollowsItsRateDurationAndVisibility)
{
    // A duration of 0.5 s stepped by 0.25 s stops at the third step.
    Description timed = gravityDescription();
    timed["duration"] = "0.5";
    TSParticleSystemQuad* system = load(timed);
    ASSERT_NE(nullptr, system);
    step(system, 2, 0.25f);
    EXPECT_TRUE(system->isActive());
    step(system, 1, 0.25f);
    EXPECT_FALSE(system->isActive());
    EXPECT_FLOAT_EQ(0.5f, system->getElapsed());
    const unsigned int emitted = system->getParticleCount();
    step(system, 1, 0.25f);
    EXPECT_EQ(emitted, system->getParticleCount()) << "a stopped system emits nothing";

    // Without a lifespan the rate is infinite: one step fills the system.
    // Invisible, the particles neither age nor move (nor die).
    Description burst = gravityDescription();
    burst.erase("particleLifespan");
    TSParticleSystemQuad* full = load(burst);
    ASSERT_NE(nullptr, full);
    full->setVisible(false);
    full->update(0.01f);
    EXPECT_EQ(50u, full->getParticleCount());
    const tsParticle first = full->getParticles()[0];
    step(full, 10, 0.5f);
    EXPECT_EQ(50u, full->getParticleCount());
    EXPECT_EQ(first.timeToLive, full->getParticles()[0].timeToLive);
    EXPECT_EQ(first.pos.y, full->getParticles()[0].pos.y);
}

TEST_F(ParticleSystem, AutoRemovalWaitsUntilEmissionHasStoppedAndNoParticleIsLeft)
{
    // One particle at a time, each dying before the next is born: the
    // count touches zero again and again while the emitter goes on.
    Description sparse = gravityDescription();
    sparse["maxParticles"] = "1";
    sparse["particleLifespan"] = "0.1";
    sparse["particleLifespanVariance"] = "0";
    TSParticleSystemQuad* endless = load(sparse);
    ASSERT_NE(nullptr, endless);
    endless->setAutoRemoveOnFinish(true);
    m_scene->addChild(endless);
    for (int i = 0; i < 20; ++i) {
        endless->update(0.15f);
        ASSERT_EQ(m_scene, endless->getParent()) << "step " << i << " with " << endless->getParticleCount();
    }

    // With a duration it leaves in the step in which its last particle dies.
    sparse["duration"] = "0.5";
    sparse["maxParticles"] = "3";
    TSParticleSystemQuad* finite = load(sparse);
    ASSERT_NE(nullptr, finite);
    finite->retain();
    finite->setAutoRemoveOnFinish(true);
    m_scene->addChild(finite);
    int steps = 0;
    while (finite->getParent() && steps < 100) {
        const bool alive = finite->isActive() || finite->getParticleCount() > 0;
        finite->update(0.05f);
        ++steps;
        EXPECT_TRUE(alive) << "left only after the last particle died";
    }
    EXPECT_EQ(nullptr, finite->getParent());
    EXPECT_FALSE(finite->isActive());
    EXPECT_EQ(0u, finite->getParticleCount());
    EXPECT_LT(steps, 20);
    finite->release();
}
