/*
 * Turns the particles stepped by the base class into textured, coloured quads, and draws them when
 * the system is not batched. Colours, corners and texture coordinates are written through
 * systemQuads, which picks the system's own atlas or its run in the batch node's. Texture
 * coordinates are set for all slots together when the texture, rectangle or storage changes, so a
 * step rewrites only colours and positions. setBatchNode moves the quads between the two homes and
 * drops m_quadAtlas on entering a batch, which makes draw do nothing.
 */
#include "particles/TSParticleSystemQuad.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "director/TSDirector.h"
#include "particles/TSParticleBatchNode.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"

namespace tessera {

namespace {

/** A colour channel (nominally 0..1) as a byte, truncated; out-of-range values clamp. */
inline unsigned char channelByte(float channel)
{
    // NaN fails the comparison and becomes 0, as negatives do; casting a value a byte cannot hold
    // would be undefined. 0.5 gives 127.5, cut to 127.
    const float value = channel * 255.0f;
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 255.0f ? 255 : static_cast<unsigned char>(value);
}

} // namespace

TSParticleSystemQuad* TSParticleSystemQuad::create(const char* plistFile)
{
    auto* system = new TSParticleSystemQuad();
    if (!system->initWithFile(plistFile)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

TSParticleSystemQuad::TSParticleSystemQuad() : m_quadAtlas(nullptr), m_stepQuads(nullptr) {}

TSParticleSystemQuad::~TSParticleSystemQuad()
{
    TS_SAFE_RELEASE(m_quadAtlas);
}

bool TSParticleSystemQuad::initWithTotalParticles(unsigned int count)
{
    // A batched system's run of quads has a fixed length.
    if (m_batchNode || !TSParticleSystem::initWithTotalParticles(count)) {
        return false;
    }
    if (!allocMemory()) {
        unscheduleUpdate();
        return false;
    }
    setShaderProgram(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColor));
    return true;
}

bool TSParticleSystemQuad::allocMemory()
{
    // The new atlas is complete before the old one is released, so a failure leaves m_quadAtlas as
    // it was. It must be in place before initTexCoordsWithRect, which finds the quads through
    // systemQuads.
    auto* atlas = new TSTextureAtlas();
    if (!atlas->initWithTexture(m_texture, m_totalParticles)) {
        atlas->release();
        return false;
    }
    TS_SAFE_RELEASE(m_quadAtlas);
    m_quadAtlas = atlas;
    if (m_texture) {
        const TSSize size = m_texture->getContentSize();
        initTexCoordsWithRect(Rect(0, 0, size.width, size.height));
    }
    return true;
}

tsTexturedQuad* TSParticleSystemQuad::systemQuads()
{
    if (m_batchNode) {
        TSTextureAtlas* atlas = m_batchNode->getTextureAtlas();
        // The whole run must fit: with a capacity of 100, 40 quads from index 60 are accepted and
        // 41 give null, on which callers skip their writes.
        if (!atlas || m_atlasIndex + m_totalParticles > atlas->getCapacity()) {
            return nullptr;
        }
        return atlas->getQuads() + m_atlasIndex;
    }
    return m_quadAtlas ? m_quadAtlas->getQuads() : nullptr;
}

void TSParticleSystemQuad::setTexture(TSTexture2D* texture)
{
    if (!texture) {
        TSParticleSystem::setTexture(nullptr);
        if (m_quadAtlas) {
            m_quadAtlas->setTexture(nullptr);
        }
        return;
    }
    const TSSize size = texture->getContentSize();
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

void TSParticleSystemQuad::setTextureWithRect(TSTexture2D* texture, const Rect& rect)
{
    if (!texture) {
        setTexture(nullptr);
        return;
    }
    // The same GL name means only the rectangle changes. The base setter is called by its
    // qualified name, since the virtual one would lead back here.
    if (!m_texture || texture->getName() != m_texture->getName()) {
        TSParticleSystem::setTexture(texture);
        if (m_quadAtlas) {
            m_quadAtlas->setTexture(m_texture);
        }
    }
    initTexCoordsWithRect(rect);
}

void TSParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect)
{
    // Points become pixels because the divisor is the texture's pixel size. At factor 2, a
    // rectangle 16 points wide at x = 0 covers 32 pixels; in a texture 64 pixels wide, left is 0
    // and right is 0.5.
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    const float x = pointRect.origin.x * scale;
    const float y = pointRect.origin.y * scale;
    const float width = pointRect.size.width * scale;
    const float height = pointRect.size.height * scale;
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (m_texture) {
        wide = static_cast<float>(m_texture->getPixelsWide());
        high = static_cast<float>(m_texture->getPixelsHigh());
    }
    const float left = x / wide;
    const float bottom = y / high;
    const float right = left + width / wide;
    const float top = bottom + height / high;

    tsTexturedQuad* quads = systemQuads();
    if (!quads) {
        return;
    }
    // Image rows run from the top: the bottom vertices take the larger v.
    for (unsigned int i = 0; i < m_totalParticles; ++i) {
        tsTexturedQuad& quad = quads[i];
        quad.bl.texCoords = {left, top};
        quad.br.texCoords = {right, top};
        quad.tl.texCoords = {left, bottom};
        quad.tr.texCoords = {right, bottom};
    }
}

void TSParticleSystemQuad::update(float dt)
{
    // The step may take the system out of its parent, and so end its life:
    // it stays alive until the step is over.
    retain();
    // Must not outlive the step: a later change of batch node or capacity can move the quads and
    // leave this pointer dangling.
    m_stepQuads = systemQuads();
    TSParticleSystem::update(dt);
    m_stepQuads = nullptr;
    release();
}

void TSParticleSystemQuad::updateQuadWithParticle(tsParticle* particle, const TSPoint& newPosition)
{
    tsTexturedQuad* quads = m_stepQuads ? m_stepQuads : systemQuads();
    if (!quads) {
        return;
    }
    // A batched particle's atlasIndex counts from the start of the run, since quads already
    // includes m_atlasIndex.
    tsTexturedQuad& quad = quads[m_batchNode ? particle->atlasIndex : m_particleIdx];

    // With m_opacityModifyRGB the colour is premultiplied by alpha: (1, 0.5, 0, 0.5) becomes (127,
    // 63, 0, 127).
    const tsColorRGBAF& c = particle->color;
    const tsColorRGBA8 color =
        m_opacityModifyRGB ? tsColorRGBA8{channelByte(c.r * c.a), channelByte(c.g * c.a), channelByte(c.b * c.a),
                                          channelByte(c.a)}
                           : tsColorRGBA8{channelByte(c.r), channelByte(c.g), channelByte(c.b), channelByte(c.a)};
    quad.bl.colors = color;
    quad.br.colors = color;
    quad.tl.colors = color;
    quad.tr.colors = color;

    const float h = particle->size * 0.5f;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (particle->rotation == 0.0f) {
        quad.bl.vertices.x = x - h;
        quad.bl.vertices.y = y - h;
        quad.br.vertices.x = x + h;
        quad.br.vertices.y = y - h;
        quad.tl.vertices.x = x - h;
        quad.tl.vertices.y = y + h;
        quad.tr.vertices.x = x + h;
        quad.tr.vertices.y = y + h;
        return;
    }
    // Positive degrees turn the quad clockwise on screen.
    float sine = 0;
    float cosine = 0;
    ::sincosf(particle->rotation * 0.017453292f, &sine, &cosine);
    // At 90 degrees hs is -h and hc is 0, so the bottom-left corner lands at (x - h, y + h), where
    // the top-left one was.
    const float hs = h * -sine;
    const float hc = h * cosine;
    quad.bl.vertices.x = x + hs - hc;
    quad.bl.vertices.y = y - hc - hs;
    quad.br.vertices.x = x + hc + hs;
    quad.br.vertices.y = y + hs - hc;
    quad.tl.vertices.x = x - hc - hs;
    quad.tl.vertices.y = y + hc - hs;
    quad.tr.vertices.x = x + hc - hs;
    quad.tr.vertices.y = y + hc + hs;
}

void TSParticleSystemQuad::draw()
{
    if (!m_texture || !m_quadAtlas || m_particleIdx == 0) {
        return;
    }
    tsGLEnable(m_glServerState);
    // The program must be current before its uniforms are set: GL ES 2 writes uniforms to the
    // program in use.
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltins();
    tsGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_quadAtlas->drawNumberOfQuads(m_particleIdx, 0);
}

void TSParticleSystemQuad::setTotalParticles(unsigned int total)
{
    if (m_batchNode || total == 0 || total > kParticleSystemMaxParticles || !m_quadAtlas) {
        return;
    }
    // m_allocatedParticles is the capacity, m_totalParticles the part in use. With a capacity of
    // 100, a total of 50 only lowers the limit and a return to 100 allocates nothing; 250 has to
    // grow.
    if (total > m_allocatedParticles) {
        auto* particles = static_cast<tsParticle*>(std::realloc(m_particles, total * sizeof(tsParticle)));
        if (!particles) {
            return;
        }
        m_particles = particles;
        if (!m_quadAtlas->resizeCapacity(total)) {
            return;
        }
        // Old slots are reset along with the new ones. Clearing the quads also wipes their texture
        // coordinates, so these are written again below.
        std::fill_n(m_particles, total, tsParticle{});
        std::memset(m_quadAtlas->getQuads(), 0, total * sizeof(tsTexturedQuad));
        m_allocatedParticles = total;
        m_totalParticles = total;
        if (m_texture) {
            const TSSize size = m_texture->getContentSize();
            initTexCoordsWithRect(Rect(0, 0, size.width, size.height));
        }
    } else {
        m_totalParticles = total;
    }
    resetSystem();
}

void TSParticleSystemQuad::setBatchNode(TSParticleBatchNode* batchNode)
{
    if (batchNode == m_batchNode) {
        return;
    }
    TSParticleBatchNode* oldBatch = m_batchNode;
    // Comes first because allocMemory and initTexCoordsWithRect reach the quads through
    // systemQuads, which goes by m_batchNode.
    TSParticleSystem::setBatchNode(batchNode);

    if (!batchNode) {
        // Drawing itself again: fresh quads, textured as before.
        if (!allocMemory()) {
            return;
        }
        TSTexture2D* texture = oldBatch ? oldBatch->getTexture() : nullptr;
        if (!texture) {
            texture = m_texture;
        }
        if (texture) {
            const TSSize size = texture->getContentSize();
            setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
        }
        return;
    }
    TSTextureAtlas* atlas = batchNode->getTextureAtlas();
    // Only a self-drawn system has quads to copy, and m_atlasIndex must already hold the start of
    // its run. Otherwise, as in a move between two batch nodes, just the texture coordinates are
    // written.
    if (!oldBatch && m_quadAtlas && atlas && m_atlasIndex + m_totalParticles <= atlas->getCapacity()) {
        // The quads move into the batch node's atlas; those of particles no
        // longer alive are collapsed, since the batch draws its whole run.
        tsTexturedQuad* run = atlas->getQuads() + m_atlasIndex;
        std::memcpy(run, m_quadAtlas->getQuads(), m_totalParticles * sizeof(tsTexturedQuad));
        // Live particles fill the slots below m_particleCount: with 10 alive of 40, slots 10 to 39
        // are collapsed.
        for (unsigned int i = m_particleCount; i < m_totalParticles; ++i) {
            batchNode->disableParticle(m_atlasIndex + i);
        }
    } else if (m_texture) {
        const TSSize size = m_texture->getContentSize();
        initTexCoordsWithRect(Rect(0, 0, size.width, size.height));
    }
    TS_SAFE_RELEASE_NULL(m_quadAtlas);
}

} // namespace tessera
