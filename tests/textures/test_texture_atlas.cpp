/*
 * Checks a texture atlas as an ordered array of quads and as a batch drawn with few GL calls.
 * Editing cases tag quads with a number in a vertex position and read the order back. Drawing
 * cases place tinted squares, select the program, draw, then compare framebuffer pixels and the
 * change in the global draw call counter. Quads must be stored and the program selected before a
 * draw, and the counter is compared with a value saved just before, since it keeps counting across
 * draws.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TextureTestFixture.h"
#include "director/TSDirector.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera_test;

namespace {

/** A quad whose position x carries `id`, to follow it through edits. */
tsTexturedQuad taggedQuad(float id)
{
    // The other fields are zero, so a quad tagged 0 looks the same as an empty slot in the lists
    // that ids() returns.
    tsTexturedQuad quad = {};
    quad.tl.vertices.x = id;
    return quad;
}

// Lists the tags of the quads in use, stopping at the total, so slots beyond it have to be
// inspected through getQuads().
std::vector<int> ids(TSTextureAtlas* atlas)
{
    std::vector<int> out;
    const tsTexturedQuad* quads = atlas->getQuads();
    for (unsigned int i = 0; i < atlas->getTotalQuads(); ++i)
        out.push_back(static_cast<int>(quads[i].tl.vertices.x));
    return out;
}

/** An opaque white quad covering [x, x + size] x [y, y + size], tinted. */
tsTexturedQuad squareQuad(float x, float y, float size, tsColorRGBA8 color)
{
    // Texture v runs against y: the bottom corners take 1 and the top corners 0. The untouched
    // atlas slots stay zero-sized, which is why these squares can be checked alone.
    tsTexturedQuad q = {};
    q.bl = {{x, y, 0}, color, {0, 1}};
    q.br = {{x + size, y, 0}, color, {1, 1}};
    q.tl = {{x, y + size, 0}, color, {0, 0}};
    q.tr = {{x + size, y + size, 0}, color, {1, 0}};
    return q;
}

class TextureAtlas : public TextureTestFixture {
protected:
    TSTextureAtlas* makeAtlas(unsigned int capacity)
    {
        return TSTextureAtlas::createWithTexture(
            TSTextureCache::sharedTextureCache()->addImage(texturePath("white_half_8x8.png").c_str()), capacity);
    }

    // Needs a capacity of at least ten. It rewrites slots 0 to 9 and raises a smaller total to
    // ten, which resets the order between edits.
    void fillTen(TSTextureAtlas* atlas)
    {
        for (int i = 0; i < 10; ++i) {
            const tsTexturedQuad q = taggedQuad(static_cast<float>(i));
            atlas->updateQuad(&q, static_cast<unsigned int>(i));
        }
    }

    // Call this before drawing. The program is made current before its uniforms are set, and the
    // ONE, ZERO blend lets the source colour replace what is in the framebuffer, so the expected
    // pixels do not depend on the background.
    void useProgram()
    {
        TSGLProgram* program = TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColor);
        program->use();
        program->setUniformsForBuiltins();
        tsGLBlendFunc(GL_ONE, GL_ZERO);
    }
};

} // namespace

TEST_F(TextureAtlas, InitialStateAndIndexPattern)
{
    TSTextureAtlas* atlas = makeAtlas(4);
    ASSERT_NE(nullptr, atlas);
    EXPECT_EQ(0u, atlas->getTotalQuads());
    EXPECT_EQ(4u, atlas->getCapacity());
    EXPECT_NE(nullptr, atlas->getTexture());

    // Zero capacity is a valid atlas, unlike one above the limit, and drawing it must leave the
    // counter unchanged.
    TSTextureAtlas* empty = makeAtlas(0);
    ASSERT_NE(nullptr, empty);
    const unsigned int before = tsDrawCallCounter;
    empty->drawQuads();
    EXPECT_EQ(before, tsDrawCallCounter);

    // Above the largest capacity an atlas is refused, and a resize keeps what the atlas holds.
    EXPECT_EQ(nullptr, makeAtlas(kTextureAtlasMaxCapacity + 1));
    const tsTexturedQuad q7 = taggedQuad(7);
    // Writing slot 1 of an atlas with no quads raises the total to 2, and the skipped slot 0 reads
    // as 0, hence the list {0, 7} after the refused resize.
    atlas->updateQuad(&q7, 1);
    EXPECT_FALSE(atlas->resizeCapacity(kTextureAtlasMaxCapacity + 1));
    EXPECT_EQ(4u, atlas->getCapacity());
    EXPECT_EQ((std::vector<int>{0, 7}), ids(atlas));
}

TEST_F(TextureAtlas, EditsKeepQuadOrder)
{
    TSTextureAtlas* atlas = makeAtlas(12);
    const tsTexturedQuad q5 = taggedQuad(5);
    // Updating past the end sets the total to index + 1, here 6, and slots 0 to 4 count as used
    // although nothing was written to them.
    atlas->updateQuad(&q5, 5);
    EXPECT_EQ(6u, atlas->getTotalQuads());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 5}), ids(atlas));

    fillTen(atlas);
    // The arguments are the old index, the amount and the new index. Quads 5 and 6 go to slot 1,
    // and 1 to 4 slide up by two.
    atlas->moveQuadsFromIndex(5, 2, 1);
    EXPECT_EQ((std::vector<int>{0, 5, 6, 1, 2, 3, 4, 7, 8, 9}), ids(atlas));
    fillTen(atlas);
    // Moving towards the end, the new index is where the block starts afterwards: 3 to 6 slide
    // down by two and quads 1 and 2 land in slots 5 and 6.
    atlas->moveQuadsFromIndex(1, 2, 5);
    EXPECT_EQ((std::vector<int>{0, 3, 4, 5, 6, 1, 2, 7, 8, 9}), ids(atlas));

    fillTen(atlas);
    const tsTexturedQuad q42 = taggedQuad(42);
    atlas->insertQuad(&q42, 2);
    EXPECT_EQ((std::vector<int>{0, 1, 42, 2, 3, 4, 5, 6, 7, 8, 9}), ids(atlas));
    atlas->removeQuadAtIndex(2);
    atlas->removeQuadsAtIndex(0, 3);
    EXPECT_EQ((std::vector<int>{3, 4, 5, 6, 7, 8, 9}), ids(atlas));
    // Index 6 is the last of seven quads, the edge case in which no tail has to be shifted down.
    atlas->removeQuadAtIndex(6);
    EXPECT_EQ((std::vector<int>{3, 4, 5, 6, 7, 8}), ids(atlas));

    // The two-argument move shifts the tail without changing the total.
    atlas->moveQuadsFromIndex(4, 6);
    EXPECT_EQ(6u, atlas->getTotalQuads());
    EXPECT_EQ(7, static_cast<int>(atlas->getQuads()[6].tl.vertices.x));
    atlas->fillWithEmptyQuadsFromIndex(4, 2);
    EXPECT_EQ((std::vector<int>{3, 4, 5, 6, 0, 0}), ids(atlas));
    atlas->increaseTotalQuadsWith(2);
    EXPECT_EQ(8u, atlas->getTotalQuads());
    // Never more quads in use than slots: the edits below would run off the arrays.
    atlas->increaseTotalQuadsWith(5);
    EXPECT_EQ(8u, atlas->getTotalQuads());
    atlas->removeQuadAtIndex(0);
    atlas->increaseTotalQuadsWith(5);
    EXPECT_EQ(12u, atlas->getTotalQuads());
    atlas->removeAllQuads();
    EXPECT_EQ(0u, atlas->getTotalQuads());
}

TEST_F(TextureAtlas, ResizeClipsOrZeroes)
{
    TSTextureAtlas* atlas = makeAtlas(12);
    fillTen(atlas);
    // Shrinking below the total cuts it to the new capacity, so quads 4 to 9 are lost and do not
    // come back when the atlas grows again.
    ASSERT_TRUE(atlas->resizeCapacity(4));
    EXPECT_EQ(4u, atlas->getCapacity());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), ids(atlas));
    ASSERT_TRUE(atlas->resizeCapacity(20));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), ids(atlas));
    const tsTexturedQuad* quads = atlas->getQuads();
    // Slots gained by growing must read as zero, since a later increase of the total can bring
    // them into use without writing them.
    for (unsigned int i = 4; i < 20; ++i)
        EXPECT_EQ(0.0f, quads[i].tl.vertices.x);
    // Asking for the current capacity counts as success.
    EXPECT_TRUE(atlas->resizeCapacity(20));
}

TEST_F(TextureAtlas, DrawsAllQuadsInOneCall)
{
    TSTextureAtlas* atlas = makeAtlas(8);
    // The texture is half-transparent white (premultiplied 128): with blending
    // off the drawn colour is the vertex colour times 128 / 255.
    glDisable(GL_BLEND);
    const tsColorRGBA8 red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
    const tsTexturedQuad quads[3] = {squareQuad(10, 10, 20, red), squareQuad(40, 10, 20, green),
                                     squareQuad(70, 10, 20, blue)};
    for (unsigned int i = 0; i < 3; ++i)
        atlas->updateQuad(&quads[i], i);

    useProgram();
    const unsigned int before = tsDrawCallCounter;
    atlas->drawQuads();
    EXPECT_EQ(before + 1, tsDrawCallCounter);
    EXPECT_TRUE(rgbAt(20, 20, {128, 0, 0, 255}));
    EXPECT_TRUE(rgbAt(50, 20, {0, 128, 0, 255}));
    EXPECT_TRUE(rgbAt(80, 20, {0, 0, 128, 255}));
    // This point lies in the gap between the first two squares, which end at x 30 and start at x
    // 40, so it shows that neighbouring quads are not joined.
    EXPECT_TRUE(rgbAt(35, 20, {0, 0, 0, 255}));

    // Nothing to draw: no call.
    atlas->removeAllQuads();
    atlas->drawQuads();
    EXPECT_EQ(before + 1, tsDrawCallCounter);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(TextureAtlas, DrawingFromAStartSlotUploadsWhatItReads)
{
    TSTextureAtlas* atlas = makeAtlas(8);
    glDisable(GL_BLEND);
    const tsColorRGBA8 red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, white = {255, 255, 255, 255};
    const tsTexturedQuad first = squareQuad(10, 10, 20, red);
    const tsTexturedQuad second = squareQuad(40, 10, 20, green);
    const tsTexturedQuad third = squareQuad(70, 10, 20, white);
    atlas->updateQuad(&first, 0);
    useProgram();
    atlas->drawQuads(); // uploads slot 0 only

    atlas->updateQuad(&second, 1);
    atlas->updateQuad(&third, 2);
    clear(0, 0, 0);
    // The first argument is the count and the second the start slot. An upload sized by the count
    // alone would cover slots 0 and 1 and miss slot 2, which is the white square checked below.
    atlas->drawNumberOfQuads(2, 1); // slots 1 and 2
    EXPECT_TRUE(rgbAt(20, 20, {0, 0, 0, 255}));
    EXPECT_TRUE(rgbAt(50, 20, {0, 128, 0, 255}));
    EXPECT_TRUE(rgbAt(80, 20, {128, 128, 128, 255}));

    // Editing through getQuads marks the atlas dirty: the next draw shows the change.
    atlas->getQuads()[2].bl.colors = atlas->getQuads()[2].br.colors = atlas->getQuads()[2].tl.colors =
        atlas->getQuads()[2].tr.colors = red;
    // Clearing first removes the earlier squares, so the black pixel at x 50 proves that slot 1
    // was not drawn this time.
    clear(0, 0, 0);
    atlas->drawNumberOfQuads(1, 2);
    EXPECT_TRUE(rgbAt(80, 20, {128, 0, 0, 255}));
    EXPECT_TRUE(rgbAt(50, 20, {0, 0, 0, 255}));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(TextureAtlas, MoreQuadsThanSixteenBitIndicesReachDrawInRuns)
{
    // Two full runs and one quad more, so a complete draw takes three calls. A 16-bit index
    // reaches 65536 vertices, and with four per quad a single run cannot go past 16384 quads.
    const unsigned int capacity = kTextureAtlasQuadsPerDraw * 2 + 1;
    TSTextureAtlas* atlas = makeAtlas(capacity);
    ASSERT_NE(nullptr, atlas);
    glDisable(GL_BLEND);
    const tsColorRGBA8 red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
    const struct {
        unsigned int slot;
        float x;
        tsColorRGBA8 color;
    } placed[] = {{0, 10, red},
                  {kTextureAtlasQuadsPerDraw - 1, 40, green},
                  {kTextureAtlasQuadsPerDraw, 70, blue},
                  {capacity - 1, 100, red}};
    atlas->increaseTotalQuadsWith(capacity); // zero quads cover nothing
    for (const auto& p : placed) {
        const tsTexturedQuad q = squareQuad(p.x, 10, 20, p.color);
        atlas->updateQuad(&q, p.slot);
    }
    useProgram();
    for (int pass = 0; pass < 2; ++pass) { // the second pass starts from moved attribute pointers
        clear(0, 0, 0);
        const unsigned int before = tsDrawCallCounter;
        atlas->drawQuads();
        EXPECT_EQ(before + 3, tsDrawCallCounter);
        EXPECT_TRUE(rgbAt(20, 20, {128, 0, 0, 255}));
        EXPECT_TRUE(rgbAt(50, 20, {0, 128, 0, 255}));
        EXPECT_TRUE(rgbAt(80, 20, {0, 0, 128, 255}));
        EXPECT_TRUE(rgbAt(110, 20, {128, 0, 0, 255}));
    }
    // A draw of the first run alone is one call again.
    clear(0, 0, 0);
    const unsigned int before = tsDrawCallCounter;
    // Exactly one full run must not spill into a second call, and the blue square in the next slot
    // must stay undrawn.
    atlas->drawNumberOfQuads(kTextureAtlasQuadsPerDraw, 0);
    EXPECT_EQ(before + 1, tsDrawCallCounter);
    EXPECT_TRUE(rgbAt(50, 20, {0, 128, 0, 255}));
    EXPECT_TRUE(rgbAt(80, 20, {0, 0, 0, 255}));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(TextureAtlas, AnOwnerThatChargedALargerAtlasMayRaiseItsLimit)
{
    TSTexture2D* texture =
        TSTextureCache::sharedTextureCache()->addImage(texturePath("white_half_8x8.png").c_str());
    const unsigned int capacity = kTextureAtlasMaxCapacity + 1;
    // The third argument replaces the default limit for this atlas. One quad above it is refused,
    // while a capacity equal to it is accepted.
    EXPECT_EQ(nullptr, TSTextureAtlas::createWithTexture(texture, capacity + 1, capacity));
    TSTextureAtlas* atlas = TSTextureAtlas::createWithTexture(texture, capacity, capacity);
    ASSERT_NE(nullptr, atlas);
    EXPECT_EQ(capacity, atlas->getCapacity());
    // Growing stays bounded by the largest capacity, and keeps the quads.
    EXPECT_FALSE(atlas->resizeCapacity(capacity + 1));
    EXPECT_EQ(capacity, atlas->getCapacity());

    // Its quads past the largest capacity draw with the others, a call per run.
    glDisable(GL_BLEND);
    const tsColorRGBA8 red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
    atlas->increaseTotalQuadsWith(capacity); // zero quads cover nothing
    const struct {
        unsigned int slot;
        float x;
        // The middle square is in the last slot the default limit would allow, and the last one is
        // in the extra slot beyond it.
        tsColorRGBA8 color;
    } placed[] = {{0, 10, red}, {kTextureAtlasMaxCapacity - 1, 40, green}, {capacity - 1, 70, blue}};
    for (const auto& p : placed) {
        const tsTexturedQuad q = squareQuad(p.x, 10, 20, p.color);
        atlas->updateQuad(&q, p.slot);
    }
    useProgram();
    const unsigned int before = tsDrawCallCounter;
    atlas->drawQuads();
    // The count is the capacity divided by the quads per draw, rounded up. Five calls mean that
    // the default limit holds at least four full runs, so this number depends on both constants.
    EXPECT_EQ(before + 5, tsDrawCallCounter);
    EXPECT_TRUE(rgbAt(20, 20, {128, 0, 0, 255}));
    EXPECT_TRUE(rgbAt(50, 20, {0, 128, 0, 255}));
    EXPECT_TRUE(rgbAt(80, 20, {0, 0, 128, 255}));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}
