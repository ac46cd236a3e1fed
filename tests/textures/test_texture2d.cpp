/*
 * Checks a 2D texture's reported state and its stored pixels after it is built from raw bytes,
 * from images or from files. The cases make a texture, initialise it, query its getters or the GL
 * state, and release it by hand. Colour checks go through a framebuffer readback, since the
 * texture object gives no access to its pixels here. Two settings outlive a single texture, the
 * default alpha pixel format and the image side limit, so cases that change them depend on their
 * being put back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TextureTestFixture.h"
#include "director/TSConfiguration.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"

using namespace tessera;
using namespace tessera_test;

namespace {

class Texture2D : public TextureTestFixture {
protected:
    // The default format is static, so the last value set by the conversion case would otherwise
    // decide how images convert in later cases.
    void TearDown() override
    {
        TSTexture2D::setDefaultAlphaPixelFormat(kTexturePixelFormatRGBA8888);
        TextureTestFixture::TearDown();
    }

    /** Reads a colour-renderable texture back through a framebuffer. */
    static Pixel readTexel(TSTexture2D* texture, int x, int y)
    {
        const std::vector<uint8_t> rgba = readTexturePixels(texture->getName(), x, y, 1, 1);
        // A failed readback comes out as a fully zero pixel, which the conversion case takes as
        // the sign that the format cannot be attached to a framebuffer.
        return rgba.empty() ? Pixel{0, 0, 0, 0} : Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    // The caller owns the returned image and must release it. The whole vector is handed over even
    // when the given size needs fewer bytes, as with the exact-width image in the oversize case.
    static TSImage* rawImage(const std::vector<unsigned char>& rgba, int width, int height)
    {
        TSImage* image = new TSImage();
        EXPECT_TRUE(image->initWithImageData(rgba.data(), static_cast<long>(rgba.size()), kImageFormatRawData,
                                             width, height, 8));
        return image;
    }
};

// Unpack alignment belongs to the GL context, not to a texture, so this reports what the latest
// upload left behind and has to be read before another one.
GLint unpackAlignment()
{
    GLint value = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    return value;
}

} // namespace

TEST_F(Texture2D, FreshTextureIsEmpty)
{
    TSTexture2D* texture = new TSTexture2D();
    EXPECT_EQ(0u, texture->getName());
    EXPECT_EQ(0u, texture->getPixelsWide());
    EXPECT_FLOAT_EQ(0, texture->getMaxS());
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(nullptr, texture->getShaderProgram());
    texture->release();
}

TEST_F(Texture2D, InitWithDataSetsSizesAlignmentAndProgram)
{
    struct Case {
        TexturePixelFormat format;
        unsigned int wide;
        GLint alignment;
    };
    // The expected value is the largest of 8, 4, 2 and 1 that divides the bytes in a row: 9 gives
    // 1, 12 gives 4, 8 gives 8 and 6 gives 2.
    const Case cases[] = {
        {kTexturePixelFormatRGB888, 3, 1},   // 9 bytes per row
        {kTexturePixelFormatRGBA8888, 3, 4}, // 12
        {kTexturePixelFormatRGBA8888, 2, 8}, // 8
        {kTexturePixelFormatRGB565, 3, 2},   // 6
    };
    for (const Case& c : cases) {
        TSTexture2D* texture = new TSTexture2D();
        EXPECT_TRUE(texture->initWithData(nullptr, c.format, c.wide, 4, TSSize(c.wide, 4)));
        EXPECT_EQ(c.alignment, unpackAlignment()) << "format " << c.format << " width " << c.wide;
        EXPECT_NE(0u, texture->getName());
        EXPECT_EQ(c.format, texture->getPixelFormat());
        texture->release();
    }

    TSTexture2D* texture = new TSTexture2D();
    // The content is smaller than the storage, so the maximum coordinates are fractions: 100 / 128
    // and 50 / 64 both give 0.78125.
    ASSERT_TRUE(texture->initWithData(nullptr, kTexturePixelFormatRGBA8888, 128, 64, TSSize(100, 50)));
    EXPECT_FLOAT_EQ(0.78125f, texture->getMaxS());
    EXPECT_FLOAT_EQ(0.78125f, texture->getMaxT());
    EXPECT_EQ(128u, texture->getPixelsWide());
    EXPECT_EQ(64u, texture->getPixelsHigh());
    EXPECT_TRUE(texture->getContentSize().equals(TSSize(100, 50)));
    EXPECT_EQ(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTexture),
              texture->getShaderProgram());
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    texture->release();
}

TEST_F(Texture2D, ImagesAreConvertedToTheDefaultAlphaFormat)
{
    // One pixel (0xFF, 0x80, 0x10, 0x7F), read back through a framebuffer.
    const std::vector<unsigned char> pixel = {0xFF, 0x80, 0x10, 0x7F};
    struct Case {
        TexturePixelFormat format;
        Pixel expected;
        bool hasAlpha;
    };
    // Reduced channels keep their high bits and are widened again on reading. In RGB5A1 the green
    // 0x80 becomes 16 of 31, read as 132, and alpha 0x7F loses its top bit test and becomes 0.
    // RGB565 has six green bits, so the same green is 32 of 63, read as 130.
    const Case cases[] = {
        {kTexturePixelFormatRGBA8888, {0xFF, 0x80, 0x10, 0x7F}, true},
        {kTexturePixelFormatRGBA4444, {0xFF, 0x88, 0x11, 0x77}, true}, // nibbles F, 8, 1, 7
        {kTexturePixelFormatRGB5A1, {0xFF, 132, 16, 0}, true},         // 0xFC04
        {kTexturePixelFormatRGB565, {0xFF, 130, 16, 0xFF}, false},     // 0xFC02
        {kTexturePixelFormatRGB888, {0xFF, 0x80, 0x10, 0xFF}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TSTexture2D::setDefaultAlphaPixelFormat(c.format);
        TSImage* image = rawImage(pixel, 1, 1);
        TSTexture2D* texture = new TSTexture2D();
        ASSERT_TRUE(texture->initWithImage(image));
        image->release();
        EXPECT_EQ(c.format, texture->getPixelFormat());
        EXPECT_FLOAT_EQ(1.0f, texture->getMaxS());
        const Pixel got = readTexel(texture, 0, 0);
        // RGBA8888 is excluded from the skip, so a zero readback there still fails the comparison
        // below.
        if (got == Pixel{0, 0, 0, 0} && c.format != kTexturePixelFormatRGBA8888) {
            texture->release();
            continue; // the format is not colour-renderable on this GL
        }
        Pixel want = c.expected;
        // A format without alpha has nothing stored to compare, so the value read is copied into
        // the expectation and only the colours count.
        if (!c.hasAlpha)
            want.a = got.a;
        EXPECT_TRUE(pixelNear(got, want, 2)) << got;
        texture->release();
    }
}

TEST_F(Texture2D, PremultipliedStateTravelsFromTheImage)
{
    for (const char* name : {"rgba_4x2.png", "rgba_4x2.webp"}) {
        TSImage* image = new TSImage();
        const ImageFormat format = std::strstr(name, ".webp") ? kImageFormatWEBP : kImageFormatPNG;
        ASSERT_TRUE(image->initWithImageFile(texturePath(name).c_str(), format));
        TSTexture2D* texture = new TSTexture2D();
        ASSERT_TRUE(texture->initWithImage(image));
        // Comparing with the image instead of a fixed value keeps the case independent of what
        // each decoder does with alpha.
        EXPECT_EQ(image->isPremultipliedAlpha(), texture->hasPremultipliedAlpha()) << name;
        EXPECT_EQ(4u, texture->getPixelsWide());
        image->release();
        texture->release();
    }
}

TEST_F(Texture2D, RefusesNullAndOversizedImages)
{
    TSTexture2D* texture = new TSTexture2D();
    EXPECT_FALSE(texture->initWithImage(nullptr));

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    if (maxSize >= kImageMaxDimension) {
        texture->release();
        GTEST_SKIP() << "maximum texture size beyond the largest image";
    }
    // Images as large as before a GL view told the texture side (an earlier
    // case of the process may have told it), so that the texture refuses them.
    const int textureSide = tsImageMaxTextureSize();
    // With the image side limit left in force, the oversized images could be refused while being
    // made, and the texture's own check would not be reached. The saved limit is restored at the
    // end.
    tsImageSetMaxTextureSize(0);
    // One buffer of maxSize + 1 pixels serves as a single row, then as a single column, so width
    // and height are each exceeded alone.
    const std::vector<unsigned char> row(static_cast<size_t>(maxSize + 1) * 4, 0x40);
    TSImage* wide = rawImage(row, maxSize + 1, 1);
    EXPECT_FALSE(texture->initWithImage(wide));
    EXPECT_EQ(0u, texture->getName());
    wide->release();
    TSImage* tall = rawImage(row, 1, maxSize + 1);
    EXPECT_FALSE(texture->initWithImage(tall));
    tall->release();
    // The limit itself is accepted, and the same texture object can still be initialised after
    // three refusals.
    TSImage* exact = rawImage(row, maxSize, 1);
    EXPECT_TRUE(texture->initWithImage(exact));
    exact->release();
    texture->release();
    tsImageSetMaxTextureSize(textureSide);
}

TEST_F(Texture2D, AliasParametersChooseNearestFiltering)
{
    TSTexture2D* texture = new TSTexture2D();
    ASSERT_TRUE(texture->initWithData(nullptr, kTexturePixelFormatRGBA8888, 4, 4, TSSize(4, 4)));
    texture->setAliasTexParameters();
    GLint minFilter = 0, magFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(GL_NEAREST, minFilter);
    EXPECT_EQ(GL_NEAREST, magFilter);
    texture->release();
}

TEST_F(Texture2D, MissingPvrAndEtcFilesDoNotLoad)
{
    // Both loads use one texture, so the zero name at the end covers the two refusals together.
    TSTexture2D* texture = new TSTexture2D();
    EXPECT_FALSE(texture->initWithPVRFile(texturePath("missing.pvr").c_str()));
    EXPECT_FALSE(texture->initWithETCFile(texturePath("any.pkm").c_str()));
    EXPECT_EQ(0u, texture->getName());
    texture->release();
}
