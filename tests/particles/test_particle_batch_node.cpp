/*
 * Checks how a particle batch node packs its children's quads into one texture atlas and draws
 * them together. Each child owns a contiguous run of slots, so adding, reordering or removing one
 * shifts the runs behind it, and the tests follow this through the atlas indices and the quad
 * total. Systems come from the fixture's helpers and share its texture; tags identify them when
 * runs are listed. Where pixels are checked, a system is first attached and updated, which puts
 * its particles into the atlas, and then the scene is drawn.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "SceneTestFixture.h"
#include "core/TSArray.h"
#include "particles/TSParticleBatchNode.h"
#include "particles/TSParticleSystemQuad.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"

using namespace tessera;
using namespace tessera_test;

namespace {

class ParticleBatchNode : public SceneTestFixture {
protected:
    void SetUp() override
    {
        SceneTestFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        // 4 by 4 pixels of four bytes each, 64 in all. Pure white leaves the particle colour
        // unchanged when the two are multiplied.
        std::vector<uint8_t> white(4 * 4 * 4, 255);
        m_texture = new TSTexture2D();
        m_texture->initWithData(white.data(), kTexturePixelFormatRGBA8888, 4, 4, TSSize(4, 4));
        m_texture->autorelease();
    }

    /** A textured system of `count` particles, tagged. */
    TSParticleSystemQuad* system(unsigned int count, int tag = 0)
    {
        auto* s = new TSParticleSystemQuad();
        // EXPECT rather than ASSERT, because the fatal form needs a function returning void.
        EXPECT_TRUE(s->initWithTotalParticles(count));
        s->setTexture(m_texture);
        s->setTag(tag);
        s->autorelease();
        return s;
    }

    /** An emitter of `count` particles that stay where they are born, at (x, 100): opaque red squares. */
    TSParticleSystemQuad* still(float x, _tsBlendFunc blend, unsigned int count = 1)
    {
        TSParticleSystemQuad* s = system(count);
        s->setBlendFunc(blend);
        s->setPosition(TSPoint(x, 100));
        // A life of 10 s far outlasts the 0.01 s updates, and a rate of 1000 makes about ten
        // particles due in one such update, so a single-particle system is filled at once.
        s->setLife(10);
        s->setEmissionRate(1000);
        s->setStartSize(20);
        s->setEndSize(kParticleEndEqualToStart);
        s->setStartColor(tsColorRGBAF{1, 0, 0, 1});
        s->setEndColor(tsColorRGBAF{1, 0, 0, 1});
        return s;
    }

    /** (tag, atlas index) of every child in order. */
    static std::vector<std::pair<int, unsigned int>> runs(TSParticleBatchNode* node)
    {
        std::vector<std::pair<int, unsigned int>> out;
        // A node without a children array gives an empty list. The cast below is unchecked and
        // relies on the batch node accepting particle systems only.
        if (TSArray* children = node->getChildren())
            for (TSObject* object : *children) {
                auto* s = static_cast<TSParticleSystem*>(object);
                out.emplace_back(s->getTag(), s->getAtlasIndex());
            }
        return out;
    }

    TSTexture2D* m_texture = nullptr;
};

using Runs = std::vector<std::pair<int, unsigned int>>;

} // namespace

TEST_F(ParticleBatchNode, ChildrenOwnRunsOfTheAtlasInZOrder)
{
    TSParticleBatchNode* node = TSParticleBatchNode::createWithTexture(m_texture, 0);
    ASSERT_NE(nullptr, node);
    TSTextureAtlas* atlas = node->getTextureAtlas();
    TSParticleSystemQuad* a = system(100, 'A');
    TSParticleSystemQuad* b = system(50, 'B');
    TSParticleSystemQuad* c = system(30, 'C');

    node->addChild(a);
    node->addChild(b);
    EXPECT_EQ((Runs{{'A', 0}, {'B', 100}}), runs(node));
    EXPECT_EQ(150u, atlas->getTotalQuads());

    node->addChild(c, -1);
    // The lower z order puts C's 30 quads in front, so A moves from 0 to 30 and B from 100 to 130.
    EXPECT_EQ((Runs{{'C', 0}, {'A', 30}, {'B', 130}}), runs(node));
    EXPECT_EQ(180u, atlas->getTotalQuads());

    // The quads move with their runs: B's texture coordinates were written at 100, now they are at 130.
    EXPECT_EQ(1.0f, atlas->getQuads()[130 + 49].br.texCoords.u);

    // Reordering to the same z order changes nothing; to a new one moves the run.
    node->reorderChild(a, 0);
    EXPECT_EQ((Runs{{'C', 0}, {'A', 30}, {'B', 130}}), runs(node));
    node->reorderChild(c, 5);
    // With C behind them, A and B fall back to 0 and 100, and C starts at 100 + 50 = 150.
    EXPECT_EQ((Runs{{'A', 0}, {'B', 100}, {'C', 150}}), runs(node));
    EXPECT_EQ(5, c->getZOrder());
    // Returns C to the front, which leaves A in the middle, so removing it has to close a gap: B
    // moves from 130 to 30.
    node->reorderChild(c, -1);

    node->removeChild(a, true);
    EXPECT_EQ((Runs{{'C', 0}, {'B', 30}}), runs(node));
    EXPECT_EQ(80u, atlas->getTotalQuads());
    const tsTexturedQuad empty{};
    // A's 100 slots are given up at the end of the used range, 80 to 179, not where A itself was.
    for (unsigned int i = 80; i < 180; ++i)
        ASSERT_EQ(0, std::memcmp(&empty, &atlas->getQuads()[i], sizeof empty)) << "freed slot " << i;
    EXPECT_EQ(nullptr, a->getBatchNode());
    EXPECT_NE(nullptr, a->getQuadAtlas()) << "a system that left draws itself";

    node->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(0u, atlas->getTotalQuads());
    EXPECT_EQ(nullptr, b->getBatchNode());
}

TEST_F(ParticleBatchNode, RefusesWhatItCannotHold)
{
    TSParticleBatchNode* node = TSParticleBatchNode::createWithTexture(m_texture, 0);
    // Children that are not particle systems.
    node->addChild(TSNode::create());
    EXPECT_EQ(0u, node->getChildrenCount());

    // The atlas stops growing at kTextureAtlasMaxCapacity quads. The last
    // system's quads lie past the reach of 16-bit indices from slot 0, and
    // still show.
    for (int i = 0; i < 3; ++i)
        node->addChild(system(kParticleSystemMaxParticles, i));
    // Starts at slot 3 * 16384 = 49152, while 16-bit indices address 65536 vertices, or 16384
    // quads of four.
    TSParticleSystemQuad* last =
        still(300, _tsBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, kParticleSystemMaxParticles);
    last->setTag(3);
    node->addChild(last);
    EXPECT_EQ(4u, node->getChildrenCount());
    m_scene->addChild(node);
    // Updated only after joining the node, so that the particles land in the atlas that is drawn.
    last->update(0.01f);
    ASSERT_GT(last->getParticleCount(), 0u);
    drawScene();
    EXPECT_TRUE(rgbNear(300, 100, Pixel{255, 0, 0, 255}));
    // The four systems fill all 4 * 16384 = 65536 slots, so even one more quad is too many. The
    // refused child must be left without a parent or batch node.
    TSParticleSystemQuad* extra = system(1, 9);
    node->addChild(extra);
    EXPECT_EQ(4u, node->getChildrenCount());
    EXPECT_EQ(nullptr, extra->getParent());
    EXPECT_EQ(nullptr, extra->getBatchNode());
    EXPECT_EQ(kTextureAtlasMaxCapacity, node->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ((Runs{{0, 0}, {1, 16384}, {2, 32768}, {3, 49152}}), runs(node));
}

TEST_F(ParticleBatchNode, DrawsEveryChildInOneCallWithTheFirstChildsBlending)
{
    TSParticleBatchNode* node = TSParticleBatchNode::createWithTexture(m_texture, 0);
    m_scene->addChild(node);
    // The counter is global and keeps running, so only differences between two readings are
    // compared.
    unsigned int before = tsDrawCallCounter;
    drawScene();
    EXPECT_EQ(before, tsDrawCallCounter) << "nothing to draw";

    // Two still, one-particle emitters at either side, opaque red.
    TSParticleSystemQuad* left = still(100, _tsBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    // This pair keeps the destination and discards the source, so the right square can show only
    // if the left child's pair is used for both.
    TSParticleSystemQuad* right = still(300, _tsBlendFunc{GL_ZERO, GL_ONE});
    node->addChild(left);
    node->addChild(right);
    EXPECT_EQ(static_cast<GLenum>(GL_SRC_ALPHA), node->getBlendFunc().src);
    left->update(0.01f);
    right->update(0.01f);
    before = tsDrawCallCounter;
    drawScene();
    EXPECT_EQ(before + 1, tsDrawCallCounter);
    EXPECT_TRUE(rgbNear(100, 100, Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(300, 100, Pixel{255, 0, 0, 255})) << "drawn with the first child's blend pair";
    EXPECT_TRUE(rgbNear(200, 100, Pixel{0, 0, 0, 255}));

    // A particle that dies is collapsed in the atlas, keeping its colours.
    left->resetSystem();
    // With no emission after the reset, the update cannot give birth to a replacement particle.
    left->setEmissionRate(0);
    left->update(0.01f);
    const tsTexturedQuad& dead = node->getTextureAtlas()->getQuads()[left->getAtlasIndex()];
    // A live square around (100, 100) would have neither coordinate at zero. The colour that
    // remains shows that the slot was collapsed rather than cleared.
    EXPECT_EQ(0.0f, dead.tr.vertices.x);
    EXPECT_EQ(0.0f, dead.bl.vertices.y);
    EXPECT_EQ(255, dead.tr.colors.r);
    drawScene();
    EXPECT_TRUE(rgbNear(100, 100, Pixel{0, 0, 0, 255}));
    // The right child's run is untouched by its neighbour's empty slot.
    EXPECT_TRUE(rgbNear(300, 100, Pixel{255, 0, 0, 255}));
}
