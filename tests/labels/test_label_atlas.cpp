/*
 * Builds TSLabelAtlas objects over small character maps and checks them at two levels: the quads
 * they lay out, and the pixels on screen after visit(). A map made in memory goes through
 * textureFromPixels into the shared texture cache, label() turns it into an autoreleased label,
 * and cellCorners reads back the cells chosen for the text. The content scale factor lives in the
 * shared director, so it must be set before a label is laid out and is put back in teardown. The
 * final test calls the layout functions directly and needs no fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TextureTestFixture.h"
#include "director/TSDirector.h"
#include "labels/TSLabelAtlas.h"
#include "labels/tsCharMapLayout.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera_test;

namespace {

// A digit map of ten 4 x 6 cells in one row, each cell one solid colour.
constexpr int kCellW = 4;
constexpr int kCellH = 6;
// With '0' as the start character the index is the digit itself. Digit 6 must stay white, since
// the colour test tints that cell and expects the pure tint.
const Pixel kCellColours[10] = {
    {255, 0, 0, 255},   {0, 255, 0, 255},     {0, 0, 255, 255},     {255, 255, 0, 255}, {0, 255, 255, 255},
    {255, 0, 255, 255}, {255, 255, 255, 255}, {128, 128, 128, 255}, {255, 128, 0, 255}, {128, 0, 255, 255},
};

class LabelAtlas : public TextureTestFixture {
protected:
    void SetUp() override
    {
        TextureTestFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the texture would be made on a failed setup.
        if (HasFatalFailure())
            return;
        std::vector<unsigned char> pixels;
        for (int y = 0; y < kCellH; ++y)
            for (int x = 0; x < 10 * kCellW; ++x) {
                // Integer division maps a pixel column to its cell: x = 9 gives 9 / 4 = 2, the
                // blue cell.
                const Pixel& p = kCellColours[x / kCellW];
                pixels.insert(pixels.end(), {p.r, p.g, p.b, p.a});
            }
        digits = textureFromPixels(pixels.data(), 10 * kCellW, kCellH, "digits");
    }

    void TearDown() override
    {
        // The director is shared between tests, so a factor of 2 left behind would change the cell
        // sizes of the tests that follow.
        TSDirector::sharedDirector()->setContentScaleFactor(1.0f);
        TextureTestFixture::TearDown();
    }

    // Wraps raw RGBA bytes, 8 bits per channel, in an image and registers its texture under the
    // key. The image is released here; the texture is reached through the cache and the caller
    // must not release it. Each map uses a key of its own.
    static TSTexture2D* textureFromPixels(const unsigned char* rgba, int width, int height, const char* key)
    {
        auto* image = new TSImage();
        EXPECT_TRUE(image->initWithImageData(rgba, width * height * 4, kImageFormatRawData, width, height, 8));
        TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(image, key);
        image->release();
        return texture;
    }

    // Gives null when the initialisation refuses the arguments, which the tests of bad input rely
    // on. A refused label is not yet in the pool and is deleted directly; a successful one belongs
    // to the pool, so callers do not release it.
    TSLabelAtlas* label(const char* text, TSTexture2D* texture, unsigned int w = kCellW, unsigned int h = kCellH,
                        unsigned int start = '0')
    {
        auto* made = new TSLabelAtlas();
        if (!made->initWithString(text, texture, w, h, start)) {
            delete made;
            return nullptr;
        }
        made->autorelease();
        return made;
    }

    /** Left texture coordinate and top of each drawn quad. */
    static std::vector<std::pair<float, float>> cellCorners(TSLabelAtlas* l)
    {
        std::vector<std::pair<float, float>> corners;
        const tsTexturedQuad* quads = l->getTextureAtlas()->getQuads();
        // The bound is the number of quads drawn, not the atlas total, because after a shorter
        // text the atlas still holds quads that are not in use.
        for (unsigned int i = 0; i < l->getQuadsToDraw(); ++i)
            corners.emplace_back(quads[i].tl.texCoords.u, quads[i].tl.texCoords.v);
        return corners;
    }

    TSTexture2D* digits = nullptr;
};

} // namespace

TEST_F(LabelAtlas, EachCharacterShowsItsCell)
{
    TSLabelAtlas* year = label("2024", digits);
    ASSERT_NE(nullptr, year);
    // The map is 40 x 6 and a cell 4 x 6, which gives 10 cells per row and one row. Four
    // characters of width 4 make the content 16 wide.
    EXPECT_EQ(10u, year->getItemsPerRow());
    EXPECT_EQ(1u, year->getItemsPerColumn());
    EXPECT_TRUE(year->getContentSize().equals(TSSize(16, 6)));
    const auto corners = cellCorners(year);
    ASSERT_EQ(4u, corners.size());
    // Each cell is the character less '0'. A cell covers 4 / 40 = 0.1 of the texture width, so
    // cell 4 starts at 0.4.
    const int cells[4] = {2, 0, 2, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(cells[i] * 0.1f, corners[i].first);
        EXPECT_FLOAT_EQ(0.0f, corners[i].second);
    }
    // Quad i spans x from 4i to 4i + 4 and y from 0 to 6 (points).
    const tsTexturedQuad& last = year->getTextureAtlas()->getQuads()[3];
    EXPECT_FLOAT_EQ(12.0f, last.bl.vertices.x);
    EXPECT_FLOAT_EQ(16.0f, last.tr.vertices.x);
    EXPECT_FLOAT_EQ(6.0f, last.tr.vertices.y);

    // Drawn eight times larger: the middle of each character has its cell's colour.
    year->setAnchorPoint(TSPoint(0, 0));
    year->setPosition(TSPoint(100, 100));
    year->setScale(8);
    const unsigned int draws = tsDrawCallCounter;
    year->visit();
    // The four characters go out in a single draw call.
    EXPECT_EQ(draws + 1, tsDrawCallCounter);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(rgbAt(100 + 32 * i + 16, 124, kCellColours[cells[i]])) << "character " << i;
    // The text ends at 100 + 4 * 32 = 228, so x = 244 lies beyond it and keeps the black
    // background.
    EXPECT_TRUE(rgbAt(100 + 32 * 4 + 16, 124, Pixel{0, 0, 0, 255}));
}

TEST_F(LabelAtlas, TheColourComesFromTheUniformNotFromTheQuads)
{
    TSLabelAtlas* six = label("66", digits); // the white cell
    ASSERT_NE(nullptr, six);
    six->setAnchorPoint(TSPoint(0, 0));
    six->setPosition(TSPoint(50, 50));
    six->setScale(8);
    six->setColor(tsColorRGB8{255, 0, 0});
    // Vertex colours play no part: wipe them.
    tsTexturedQuad* quads = six->getTextureAtlas()->getQuads();
    for (int i = 0; i < 2; ++i)
        quads[i].tl.colors = quads[i].tr.colors = quads[i].bl.colors = quads[i].br.colors =
            tsColorRGBA8{0, 0, 0, 0};
    six->visit();
    // A scaled cell is 32 x 48, so the centres of the two characters are at 50 + 16 = 66 and 50 +
    // 48 = 98, at height 50 + 24 = 74.
    EXPECT_TRUE(rgbAt(66, 74, Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(rgbAt(98, 74, Pixel{255, 0, 0, 255}));

    // The red from the first drawing has to go, or the check for black below would fail even when
    // nothing is drawn.
    clear(0, 0, 0);
    six->setColor(tsColorRGB8{255, 255, 255});
    six->setOpacity(0);
    six->visit();
    EXPECT_TRUE(rgbAt(66, 74, Pixel{0, 0, 0, 255}));
}

TEST_F(LabelAtlas, TheAtlasGrowsWithTheLongestTextAndDrawsTheCurrentOne)
{
    TSLabelAtlas* score = label("", digits);
    ASSERT_NE(nullptr, score);
    // The steps build on one another: quads is the atlas size after the longest text so far, drawn
    // the length of the current one. Going from "12345" back to "1" keeps 5 quads and draws 1.
    struct Step {
        const char* text;
        unsigned int quads;
        unsigned int drawn;
        float width;
    } steps[] = {{"", 0, 0, 0}, {"1", 1, 1, 4}, {"12345", 5, 5, 20}, {"1", 5, 1, 4}, {"", 5, 0, 0}};
    for (const Step& step : steps) {
        score->setString(step.text);
        EXPECT_STREQ(step.text, score->getString());
        EXPECT_EQ(step.quads, score->getTextureAtlas()->getTotalQuads()) << step.text;
        EXPECT_EQ(step.drawn, score->getQuadsToDraw()) << step.text;
        EXPECT_TRUE(score->getContentSize().equals(TSSize(step.width, kCellH))) << step.text;
    }
    // The empty text draws nothing.
    const unsigned int draws = tsDrawCallCounter;
    score->visit();
    EXPECT_EQ(draws, tsDrawCallCounter);
    // A null string is taken as the empty text.
    score->setString(nullptr);
    EXPECT_STREQ("", score->getString());
}

TEST_F(LabelAtlas, CellsAreCountedFromTheStartCharacter)
{
    // A character below the start wraps around to a high cell: "/" (47) from
    // "0" (48) is cell 255, row 25 of a 10-cell row, outside the image.
    TSLabelAtlas* slash = label("/", digits);
    ASSERT_NE(nullptr, slash);
    const auto corners = cellCorners(slash);
    ASSERT_EQ(1u, corners.size());
    // Cell 255 is column 255 % 10 = 5, hence 0.5. The map is one row high, so each row adds 1.0
    // and row 25 starts at 25.0.
    EXPECT_FLOAT_EQ(0.5f, corners[0].first);
    EXPECT_FLOAT_EQ(25.0f, corners[0].second);

    // The statistics' layout: 12 x 32 cells from ".": "." cell 0, "/" cell 1, "0" cell 2.
    std::vector<unsigned char> blank(256 * 32 * 4, 255);
    TSTexture2D* stats = textureFromPixels(blank.data(), 256, 32, "stats");
    TSLabelAtlas* fps = label("./0", stats, 12, 32, '.');
    ASSERT_NE(nullptr, fps);
    // 256 / 12 is 21.33 and only whole cells count. Texture coordinates still divide by the full
    // width of 256, not by the 252 pixels that the cells cover.
    EXPECT_EQ(21u, fps->getItemsPerRow());
    const auto cells = cellCorners(fps);
    ASSERT_EQ(3u, cells.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(i * 12.0f / 256.0f, cells[i].first);
}

TEST_F(LabelAtlas, CellsAreInPointsUnlessTheContentScaleIsIgnored)
{
    // A 240 x 64 pixel map of 24 x 64 pixel cells, at 2 pixels per point.
    TSDirector::sharedDirector()->setContentScaleFactor(2.0f);
    std::vector<unsigned char> blank(240 * 64 * 4, 255);
    TSTexture2D* map = textureFromPixels(blank.data(), 240, 64, "hd");
    // The cell is given in points here: 12 x 32 points are the 24 x 64 pixels of one cell.
    TSLabelAtlas* points = label("19", map, 12, 32);
    ASSERT_NE(nullptr, points);
    EXPECT_EQ(10u, points->getItemsPerRow()); // 120 points wide
    const tsTexturedQuad* quads = points->getTextureAtlas()->getQuads();
    // Digit 1 is cell 1, which runs from 24 / 240 = 0.1 to 48 / 240 = 0.2.
    EXPECT_FLOAT_EQ(0.1f, quads[0].tl.texCoords.u);
    EXPECT_FLOAT_EQ(0.2f, quads[0].tr.texCoords.u); // 24 pixels wide
    EXPECT_FLOAT_EQ(1.0f, quads[0].bl.texCoords.v);
    EXPECT_FLOAT_EQ(12.0f, quads[0].br.vertices.x); // 12 points wide
    EXPECT_FLOAT_EQ(32.0f, quads[0].tl.vertices.y);
    EXPECT_TRUE(points->getContentSize().equals(TSSize(24, 32)));

    // The flag has to be set before the initialisation that lays out the quads, so label(), which
    // initialises at once, cannot be used.
    auto* pixels = new TSLabelAtlas();
    pixels->setIgnoreContentScaleFactor(true);
    ASSERT_TRUE(pixels->initWithString("19", map, 24, 64, '0'));
    EXPECT_EQ(10u, pixels->getItemsPerRow());
    const tsTexturedQuad* raw = pixels->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(0.1f, raw[0].tl.texCoords.u);
    EXPECT_FLOAT_EQ(0.2f, raw[0].tr.texCoords.u);
    // The texture coordinates match those of the label in points, but the quad is now 24 units
    // wide instead of 12.
    EXPECT_FLOAT_EQ(24.0f, raw[0].br.vertices.x);
    // This label was not autoreleased, so the reference from new is given up here.
    pixels->release();
}

TEST_F(LabelAtlas, OpacityFollowsIntoThePremultipliedColour)
{
    TSTexture2D* premultiplied =
        TSTextureCache::sharedTextureCache()->addImage(texturePath("white_half_8x8.png").c_str());
    ASSERT_NE(nullptr, premultiplied);
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
    TSLabelAtlas* l = label("0", premultiplied, 8, 8);
    ASSERT_NE(nullptr, l);
    EXPECT_TRUE(l->isOpacityModifyRGB());
    EXPECT_EQ(GLenum(GL_ONE), l->getBlendFunc().src);
    l->setColor(tsColorRGB8{255, 0, 0});
    l->setOpacity(128);
    // The displayed colour is scaled by the opacity, 255 * 128 / 255 = 128, while getColor() still
    // returns the colour that was set.
    EXPECT_EQ(128, l->getDisplayedColor().r);
    EXPECT_EQ(0, l->getDisplayedColor().g);
    EXPECT_EQ(255, l->getColor().r);
    // Without premultiplied colours the colour is kept as given.
    l->setOpacityModifyRGB(false);
    // Switching the flag off restores the full red at once, without setting the colour again.
    EXPECT_EQ(255, l->getDisplayedColor().r);
    EXPECT_EQ(255, l->getColor().r);

    TSLabelAtlas* straight = label("0", digits);
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    EXPECT_EQ(GLenum(GL_SRC_ALPHA), straight->getBlendFunc().src);
}

TEST_F(LabelAtlas, LabelsWithoutAWholeCellOrImageAreNotMade)
{
    // 40 / 41 leaves no whole cell in a row.
    EXPECT_EQ(nullptr, label("1", digits, 41, 6)); // wider than the map
    EXPECT_EQ(nullptr, label("1", digits, 0, 6));  // cells of no width
    EXPECT_EQ(nullptr, label("1", nullptr));       // no image
    EXPECT_EQ(nullptr, TSLabelAtlas::create("1", "/no/such/map.png", 4, 6, '0'));
    EXPECT_EQ(nullptr, TSLabelAtlas::create("1", nullptr, 4, 6, '0'));
    TSLabelAtlas* made = TSLabelAtlas::create("1", texturePath("quadrants_16x16.png").c_str(), 8, 8, '0');
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(2u, made->getItemsPerRow());
}

TEST(CharMapLayout, CellCountsStayDefined)
{
    EXPECT_EQ(10u, tsCharMapCellCount(120.0f, 12));
    EXPECT_EQ(9u, tsCharMapCellCount(119.9f, 12));
    EXPECT_EQ(0u, tsCharMapCellCount(120.0f, 0));
    EXPECT_EQ(0u, tsCharMapCellCount(-5.0f, 1));
    // Converting a float that does not fit the integer type is undefined in C++, so huge values
    // and NaN must be caught before the conversion; they count as 0 cells.
    EXPECT_EQ(0u, tsCharMapCellCount(1e30f, 1));
    EXPECT_EQ(0u, tsCharMapCellCount(std::numeric_limits<float>::quiet_NaN(), 1));
    // Nothing is laid out without cells per row.
    tsCharMapLayout layout;
    tsTexturedQuad quad;
    // The byte pattern makes a write visible: the first byte must still hold it after a call with
    // a default layout.
    std::memset(&quad, 0x5A, sizeof quad);
    tsCharMapFillQuads(layout, "1", 1, tsColorRGBA8{1, 2, 3, 4}, &quad);
    EXPECT_EQ(0x5A, reinterpret_cast<unsigned char*>(&quad)[0]);
}
