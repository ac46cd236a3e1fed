/*
 * Builds PKM files byte by byte and checks that they become ETC1 textures, or are refused. The
 * helpers make a header and solid 4 x 4 blocks, and predict the colour GL decodes such a block to.
 * The tests write the bytes into a temporary folder and load them through the shared texture
 * cache, or hand them straight to an unpacker. The drawing test branches on what the GPU can
 * decode.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "TextureTestFixture.h"
#include "director/TSConfiguration.h"
#include "sprites/TSSprite.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"
#include "textures/TSTextureETC.h"

using namespace tessera;
using namespace tessera_test;

namespace {

/** A PKM header: version, data type, padded and original size. */
std::string pkmHeader(unsigned int paddedWidth, unsigned int paddedHeight, unsigned int width, unsigned int height,
                      const char* version = "10", unsigned int type = 0)
{
    std::string header = std::string("PKM ") + version;
    // Five 16-bit fields, high byte first, follow the six characters of signature and version: 16
    // bytes in all. A width of 8 becomes the bytes 0 and 8.
    for (unsigned int v : {type, paddedWidth, paddedHeight, width, height}) {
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
    std::string block(8, '\0');
    // Each colour byte holds the base colours of both halves, one in each nibble, so repeating the
    // nibble gives the halves the same colour: 8 becomes 0x88. The five bytes left at 0 select
    // individual mode, table 0 and index 0.
    block[0] = static_cast<char>(r4 << 4 | r4);
    block[1] = static_cast<char>(g4 << 4 | g4);
    block[2] = static_cast<char>(b4 << 4 | b4);
    return block;
}

/** What GL decodes a solid block to. */
Pixel solidColour(int r4, int g4, int b4)
{
    // A 4-bit component widens by 17 (0x8 to 0x88), then gains the modifier 2: 0 gives 2, 8 gives
    // 138, and 15 gives 257, clamped to 255.
    auto channel = [](int c4) { return static_cast<uint8_t>(std::min(255, c4 * 17 + 2)); };
    return Pixel{channel(r4), channel(g4), channel(b4), 255};
}

class TextureETC : public TextureTestFixture {
protected:
    void SetUp() override
    {
        TextureTestFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested for here before the GPU is queried.
        if (HasFatalFailure())
            return;
        TSConfiguration::sharedConfiguration()->gatherGPUInfo();
    }

    TempFolder folder;
};

} // namespace

TEST_F(TextureETC, BlocksDrawWhereTheGpuDecodesEtc1)
{
    // 8 x 8: four blocks, row by row from the top.
    const std::string blocks =
        solidBlock(15, 0, 0) + solidBlock(0, 15, 0) + solidBlock(0, 0, 15) + solidBlock(8, 8, 8);
    const std::string path = folder.write("quads.pkm", pkmHeader(8, 8, 8, 8) + blocks);
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(path.c_str());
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
    sprite->setScale(4);
    sprite->visit();
    // At scale 4 a block covers 16 x 16 pixels, so 8 and 24 are block centres. Screen y counts
    // from the bottom, which puts the first block, the top left one, at y 24.
    EXPECT_TRUE(rgbAt(8, 24, solidColour(15, 0, 0)));
    EXPECT_TRUE(rgbAt(24, 24, solidColour(0, 15, 0)));
    EXPECT_TRUE(rgbAt(8, 8, solidColour(0, 0, 15)));
    EXPECT_TRUE(rgbAt(24, 8, solidColour(8, 8, 8)));

    // A picture of 6 x 6 is stored as whole blocks; the texture is its own size.
    auto* small = new TSTexture2D();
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
        EXPECT_FALSE(etc->unpackPKMData(reinterpret_cast<const unsigned char*>(c.file.data()), c.file.size(),
                                        kImagePixelBudget));
        const std::string path = folder.write("bad.pkm", c.file);
        EXPECT_EQ(nullptr, TSTextureCache::sharedTextureCache()->addImage(path.c_str()));
    }
    const std::string good = pkmHeader(4, 4, 4, 4) + block;
    // The last argument is a pixel budget: 4 x 4 is 16 pixels, which fits 16 exactly and fails at
    // 15.
    EXPECT_TRUE(etc->unpackPKMData(reinterpret_cast<const unsigned char*>(good.data()), good.size(), 16));
    EXPECT_FALSE(etc->unpackPKMData(reinterpret_cast<const unsigned char*>(good.data()), good.size(), 15));
    EXPECT_FALSE(etc->initWithFile((folder / "missing.pkm").c_str()));
    etc->release();
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}
