/*
 * Checks that quad particle systems turn particles into the right vertices, colours and texture
 * coordinates, and that the result reaches the screen as expected. The first tests read quads
 * straight from a system's own atlas, without drawing. The later ones seed the C random generator,
 * step the emitter by hand, draw the scene and compare a fixed region of the frame with a stored
 * picture or with another way of drawing. A system's quads sit in its own atlas while it draws
 * itself and in the batch node's atlas while it is batched, so which atlas may be read depends on
 * its parent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "SceneTestFixture.h"
#include "TempFolder.h"
#include "director/TSDirector.h"
#include "particles/TSParticleBatchNode.h"
#include "particles/TSParticleSystemQuad.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera_test;

namespace {

// The region of the frame the seeded emitter at (160, 240) draws into.
constexpr int kRegionX = 40;
constexpr int kRegionY = 160;
// Covers x 40 to 280 and y 160 to 400: 120 to each side of the emitter, but 80 below it and 160
// above, since the particles are launched upwards.
constexpr int kRegionSize = 240;

class ParticleQuad : public SceneTestFixture {
protected:
    // Writes the list and its texture anew on each call, then loads by the bare name. Tests that
    // need two systems pass different names, while both lists refer to the same white.png and so
    // can share one batch.
    TSParticleSystemQuad* load(const Description& description, const std::string& name = "fire.plist")
    {
        m_files.folder.write("res/" + name, plistText(description));
        m_files.folder.write("res/white.png", whitePng());
        return TSParticleSystemQuad::create(name.c_str());
    }

    /** A system of `count` particles, configured by hand, without a texture. */
    static TSParticleSystemQuad* bare(unsigned int count)
    {
        // The autorelease below gives up the reference that new created, so callers must not
        // release the system, and must retain it to keep it beyond the pool.
        auto* system = new TSParticleSystemQuad();
        EXPECT_TRUE(system->initWithTotalParticles(count));
        system->autorelease();
        return system;
    }

    // Valid only while the system draws itself, as getQuadAtlas() is null inside a batch node. The
    // index is not checked here and must stay below the atlas capacity.
    static const tsTexturedQuad& ownQuad(TSParticleSystemQuad* system, unsigned int index)
    {
        return system->getQuadAtlas()->getQuads()[index];
    }

    /** The region as RGBA rows, top row first. */
    static std::vector<uint8_t> regionTopDown()
    {
        // OpenGL returns the bottom row first, while image files start at the top, so the rows are
        // swapped end for end. With rows of 960 bytes, output row 0 is copied from input row 239.
        const std::vector<uint8_t> bottomUp = readPixels(kRegionX, kRegionY, kRegionSize, kRegionSize);
        std::vector<uint8_t> topDown(bottomUp.size());
        const size_t row = static_cast<size_t>(kRegionSize) * 4;
        for (int y = 0; y < kRegionSize; ++y)
            std::memcpy(&topDown[y * row], &bottomUp[(kRegionSize - 1 - y) * row], row);
        return topDown;
    }

    FileUtilsSandbox m_files;
};

} // namespace

TEST_F(ParticleQuad, ParticlesBecomeTurnedColouredSquares)
{
    TSParticleSystemQuad* system = bare(4);
    ASSERT_NE(nullptr, system->getQuadAtlas());
    EXPECT_EQ(4u, system->getQuadAtlas()->getCapacity());

    struct Case {
        float rotation;
        tsColorRGBAF color;
        bool opacityModifyRGB;
        float corners[8]; // bl, br, tl, tr
        // Channels are cut down to whole bytes, not rounded: 0.5 * 255 = 127.5 gives 127. With
        // opacityModifyRGB the colour is first multiplied by alpha, so green becomes 0.5 * 0.5 *
        // 255 = 63.75, stored as 63.
        tsColorRGBA8 bytes;
    };
    const std::vector<Case> cases = {
        {0, {1, 0.5f, 0, 0.5f}, false, {9, 9, 11, 9, 9, 11, 11, 11}, {255, 127, 0, 127}},
        {0, {1, 0.5f, 0, 0.5f}, true, {9, 9, 11, 9, 9, 11, 11, 11}, {127, 63, 0, 127}},
        // Positive degrees turn clockwise: the bottom-left corner goes to the top left.
        {90, {0, 0, 1, 1}, false, {9, 11, 9, 9, 11, 11, 11, 9}, {0, 0, 255, 255}},
        {-90, {0, 0, 1, 1}, false, {11, 9, 11, 11, 9, 9, 9, 11}, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        tsParticle particle{};
        // Half the size goes to each side of the centre (10, 10), so the unturned corners lie at 9
        // and 11.
        particle.size = 2;
        particle.rotation = c.rotation;
        particle.color = c.color;
        // Must come before the quad is written, because the flag decides the colour bytes stored
        // in the vertices.
        system->setOpacityModifyRGB(c.opacityModifyRGB);
        system->updateQuadWithParticle(&particle, TSPoint(10, 10));
        const tsTexturedQuad& q = ownQuad(system, 0);
        const float got[] = {q.bl.vertices.x, q.bl.vertices.y, q.br.vertices.x, q.br.vertices.y,
                             q.tl.vertices.x, q.tl.vertices.y, q.tr.vertices.x, q.tr.vertices.y};
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(c.corners[k], got[k], 1e-4f) << "rotation " << c.rotation << " value " << k;
        for (const tsTexturedVertex3D* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
            EXPECT_EQ(c.bytes.r, v->colors.r);
            EXPECT_EQ(c.bytes.g, v->colors.g);
            EXPECT_EQ(c.bytes.b, v->colors.b);
            EXPECT_EQ(c.bytes.a, v->colors.a);
            EXPECT_EQ(0.0f, v->vertices.z);
        }
    }
}

TEST_F(ParticleQuad, TextureCoordinatesCoverTheTextureUprightInEveryQuad)
{
    TSParticleSystemQuad* system = bare(3);
    std::vector<uint8_t> pixels(64 * 32 * 4, 255);
    auto* texture = new TSTexture2D();
    texture->initWithData(pixels.data(), kTexturePixelFormatRGBA8888, 64, 32, TSSize(64, 32));
    system->setTexture(texture);
    // Balances the new above; from here on the test reaches the texture only through the system.
    texture->release();
    for (unsigned int i = 0; i < 3; ++i) {
        const tsTexturedQuad& q = ownQuad(system, i);
        EXPECT_EQ(0.0f, q.bl.texCoords.u);
        EXPECT_EQ(1.0f, q.br.texCoords.u);
        EXPECT_EQ(1.0f, q.bl.texCoords.v) << "image rows run from the top";
        EXPECT_EQ(1.0f, q.br.texCoords.v);
        EXPECT_EQ(0.0f, q.tl.texCoords.v);
        EXPECT_EQ(1.0f, q.tr.texCoords.u);
        EXPECT_EQ(0.0f, q.tr.texCoords.v);
    }
    // A premultiplied-alpha-free texture with the default pair draws with straight alpha.
    EXPECT_EQ(static_cast<GLenum>(GL_SRC_ALPHA), system->getBlendFunc().src);
    EXPECT_FALSE(system->getOpacityModifyRGB());
}

TEST_F(ParticleQuad, ResizingKillsTheParticlesKeepsTheTextureAndIsRefusedWhileBatched)
{
    TSParticleSystemQuad* system = load(gravityDescription());
    ASSERT_NE(nullptr, system);
    // At 50 / 1.5, or about 33 births a second, half a second yields some 16 particles, and none
    // is old enough to die: the shortest life is 1.25 s.
    system->update(0.5f);
    ASSERT_GT(system->getParticleCount(), 0u);

    system->setTotalParticles(80);
    EXPECT_EQ(80u, system->getTotalParticles());
    EXPECT_EQ(80u, system->getQuadAtlas()->getCapacity());
    // Index 79 is the last quad of the enlarged atlas and did not exist when there were 50, so it
    // shows that growth also fills in texture coordinates.
    EXPECT_EQ(1.0f, ownQuad(system, 79).br.texCoords.u) << "new quads are textured";
    // Steps of zero length add no age and no births, so the count can only fall to 0 if the resize
    // itself ended the particles' lives. A hidden system does not remove its dead; the visible
    // step does.
    system->setVisible(false);
    system->update(0.0f);
    system->setVisible(true);
    system->update(0.0f);
    EXPECT_EQ(0u, system->getParticleCount()) << "every live particle died";

    // Shrinking keeps the room.
    system->setTotalParticles(20);
    EXPECT_EQ(20u, system->getTotalParticles());
    EXPECT_EQ(80u, system->getQuadAtlas()->getCapacity());
    // Four vertices a quad make 16384 quads use indices 0 to 65535, all that 16 bits can hold.
    // 16385 is the first count beyond that.
    for (unsigned int refused : {0u, 16385u}) {
        system->setTotalParticles(refused);
        EXPECT_EQ(20u, system->getTotalParticles()) << refused;
    }

    // Inside a batch node the run of each system is fixed: a new total is refused.
    TSParticleBatchNode* batch = TSParticleBatchNode::createWithTexture(system->getTexture(), 0);
    TSParticleSystemQuad* other = load(gravityDescription(), "other.plist");
    batch->addChild(system);
    batch->addChild(other);
    // The first system occupies quads 0 to 19 and this one the 50 after it, which makes the 70
    // quads compared below.
    ASSERT_EQ(20u, other->getAtlasIndex());
    const std::vector<tsTexturedQuad> before(batch->getTextureAtlas()->getQuads(),
                                             batch->getTextureAtlas()->getQuads() + 70);
    system->setTotalParticles(60);
    EXPECT_EQ(20u, system->getTotalParticles());
    EXPECT_EQ(20u, other->getAtlasIndex());
    EXPECT_EQ(0, std::memcmp(before.data(), batch->getTextureAtlas()->getQuads(), 70 * sizeof(tsTexturedQuad)));
}

TEST_F(ParticleQuad, ASeededEmitterDrawsTheGoldenPicture)
{
    TSParticleSystemQuad* system = load(gravityDescription());
    ASSERT_NE(nullptr, system);
    system->setPosition(TSPoint(160, 240));
    m_scene->addChild(system);
    // Seeded after loading and just before stepping, so that the particles alone consume the
    // sequence. The 60 steps cover 2 s, longer than the longest life of 1.75 s, so the picture
    // includes particles born in place of dead ones.
    std::srand(42);
    for (int i = 0; i < 60; ++i)
        system->update(1.0f / 30);
    // The counter keeps running across draws, so only its difference counts.
    const unsigned int before = tsDrawCallCounter;
    drawScene();
    EXPECT_EQ(before + 1, tsDrawCallCounter) << "one draw call for all the particles";
    const std::vector<uint8_t> picture = regionTopDown();

    const std::string golden = std::string(TESSERA_TEST_DATA_DIR) + "/particles/gravity_golden.png";
    // Setting the variable only adds an output file. The comparison below still runs against the
    // stored PNG, so it can fail in the very run that writes a new picture.
    if (const char* out = std::getenv("TESSERA_WRITE_GOLDEN")) {
        // Written as a binary PPM; convert it to the PNG above.
        FILE* file = std::fopen(out, "wb");
        ASSERT_NE(nullptr, file);
        // P6 takes three bytes a pixel, so the loop below steps by four and drops alpha.
        std::fprintf(file, "P6\n%d %d\n255\n", kRegionSize, kRegionSize);
        for (size_t i = 0; i < picture.size(); i += 4)
            std::fwrite(&picture[i], 1, 3, file);
        std::fclose(file);
    }
    TSImage* image = new TSImage();
    ASSERT_TRUE(image->initWithImageFile(golden.c_str()));
    ASSERT_EQ(kRegionSize, image->getWidth());
    // Copied before the release, since the pixels belong to the image.
    const std::vector<uint8_t> expected(image->getData(), image->getData() + picture.size());
    image->release();
    // Rasterisers may differ on a few edge pixels; nothing else.
    EXPECT_LE(differingPixels(expected, picture, 8), 40u);
    // Guards against a blank frame passing because the stored picture is blank too.
    EXPECT_GT(differingPixels(std::vector<uint8_t>(picture.size(), 0), picture, 8), 2000u) << "the particles show";
}

TEST_F(ParticleQuad, BatchedAndSelfDrawnSystemsDrawTheSamePixels)
{
    // One colour for every particle, so that the picture does not depend on
    // the order in which overlapping particles are drawn.
    Description uniform = gravityDescription();
    // Zero variance makes all particles start alike, and a finish colour equal to the start keeps
    // them so as they age.
    for (const char* channel : {"Red", "Green", "Blue", "Alpha"}) {
        uniform[std::string("startColorVariance") + channel] = "0";
        uniform[std::string("finishColorVariance") + channel] = "0";
        uniform[std::string("finishColor") + channel] = uniform[std::string("startColor") + channel];
    }
    // Both systems restart from the same seed after loading, so they draw the same random numbers
    // and their particles match one for one.
    auto seeded = [&](const char* name) {
        TSParticleSystemQuad* system = load(uniform, name);
        system->setPosition(TSPoint(160, 240));
        std::srand(7);
        return system;
    };
    auto run = [](TSParticleSystemQuad* system) {
        for (int i = 0; i < 45; ++i)
            system->update(1.0f / 30);
    };

    TSParticleSystemQuad* alone = seeded("alone.plist");
    ASSERT_NE(nullptr, alone);
    m_scene->addChild(alone);
    run(alone);
    drawScene();
    const std::vector<uint8_t> expected = regionTopDown();
    ASSERT_GT(differingPixels(std::vector<uint8_t>(expected.size(), 0), expected, 8), 1000u);
    // Taken out so that the next frame shows the batched system only.
    m_scene->removeChild(alone);

    TSParticleBatchNode* batch = TSParticleBatchNode::createWithTexture(alone->getTexture(), 10);
    ASSERT_NE(nullptr, batch);
    m_scene->addChild(batch);
    TSParticleSystemQuad* batched = seeded("batched.plist");
    // Keeps the system alive when the batch node lets go of it below; the release at the end of
    // the test balances it.
    batched->retain();
    batch->addChild(batched);
    ASSERT_EQ(batch, batched->getBatchNode());
    EXPECT_EQ(nullptr, batched->getQuadAtlas()) << "a batched system keeps no quads of its own";
    run(batched);
    const unsigned int before = tsDrawCallCounter;
    drawScene();
    EXPECT_EQ(before + 1, tsDrawCallCounter);
    // Tighter than the golden comparison, since the same rasteriser makes both pictures.
    EXPECT_LE(differingPixels(expected, regionTopDown(), 2), 4u);

    // Leaving the batch, it draws the same particles itself.
    batch->removeChild(batched, false);
    EXPECT_EQ(nullptr, batched->getBatchNode());
    EXPECT_EQ(0u, batch->getTextureAtlas()->getTotalQuads());
    m_scene->addChild(batched);
    // Out of the batch, the system needs its own quads filled from its live particles. Doing this
    // without passing time keeps them where they were, so the picture must still match.
    batched->updateWithNoTime();
    drawScene();
    EXPECT_LE(differingPixels(expected, regionTopDown(), 2), 4u);
    batched->release();
}
