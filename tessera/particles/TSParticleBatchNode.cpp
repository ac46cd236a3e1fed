/*
 * Packs the quads of many particle systems into one texture atlas and draws them with a single
 * call. Adding, reordering and removing a child work on three things together: the child array
 * sorted by z order, the runs of quads in the atlas, and the systems' atlas indexes, which
 * updateAllAtlasIndexes rebuilds from the array. A system learns of its node through setBatchNode
 * and from then on writes its quads itself. When it leaves, that pointer is cleared, so a system
 * that lives on does not write to an atlas it has left.
 */
#include "particles/TSParticleBatchNode.h"

#include <GLES2/gl2.h>

#include "core/TSArray.h"
#include "particles/TSParticleSystem.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"

namespace tessera {

namespace {

TSParticleSystem* systemAt(TSArray* children, unsigned int index)
{
    // The unchecked cast rests on addChild, which lets nothing but particle systems into the
    // array.
    return static_cast<TSParticleSystem*>(children->objectAtIndex(index));
}

} // namespace

TSParticleBatchNode* TSParticleBatchNode::createWithTexture(TSTexture2D* texture, unsigned int capacity)
{
    auto* node = new TSParticleBatchNode();
    if (!node->initWithTexture(texture, capacity)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

TSParticleBatchNode::TSParticleBatchNode() : m_textureAtlas(nullptr), m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}
{
}

TSParticleBatchNode::~TSParticleBatchNode()
{
    // Systems that outlive the node draw themselves again.
    if (m_children) {
        for (TSObject* object : *m_children) {
            static_cast<TSParticleSystem*>(object)->setBatchNode(nullptr);
        }
    }
    TS_SAFE_RELEASE(m_textureAtlas);
}

bool TSParticleBatchNode::initWithTexture(TSTexture2D* texture, unsigned int capacity)
{
    // The new atlas is complete before the old one is released, so a failure leaves the node as it
    // was.
    auto* atlas = new TSTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    TS_SAFE_RELEASE(m_textureAtlas);
    m_textureAtlas = atlas;
    TS_SAFE_RELEASE(m_children);
    m_children = new TSArray();
    m_children->initWithCapacity(capacity);
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    setShaderProgram(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColor));
    return true;
}

// ---------------------------------------------------------------------------
// Children

void TSParticleBatchNode::addChild(TSNode* child, int zOrder, int tag)
{
    auto* system = dynamic_cast<TSParticleSystem*>(child);
    if (!system || system->getParent() || !m_textureAtlas) {
        return;
    }
    // Room for the system's run first: a system the atlas cannot hold stays out.
    const unsigned int need = system->getTotalParticles();
    const unsigned int total = m_textureAtlas->getTotalQuads();
    // Subtracting from the limit avoids the sum total + need, which could wrap around for a huge
    // count and pass the test. This holds while the total itself is within the limit.
    if (need > kTextureAtlasMaxCapacity - total) {
        return;
    }
    if (total + need > m_textureAtlas->getCapacity() && !m_textureAtlas->resizeCapacity(total + need)) {
        return;
    }
    // Has to be asked before the insertion, while the array is still empty for a first child.
    if (!m_children || m_children->count() == 0) {
        m_blendFunc = system->getBlendFunc();
    }
    const unsigned int position = insertChildInZOrder(system, zOrder, tag);
    unsigned int atlasIndex = 0;
    // The run starts where the previous sibling's ends: after systems of 100 and 50 particles,
    // which start at 0 and 100, the new one starts at 150. Room is counted by possible particles,
    // not by living ones.
    if (position > 0) {
        TSParticleSystem* previous = systemAt(m_children, position - 1);
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    reserveQuadsForSystem(system, atlasIndex);
    system->setBatchNode(this);
}

unsigned int TSParticleBatchNode::insertChildInZOrder(TSParticleSystem* child, int zOrder, int tag)
{
    if (!m_children) {
        m_children = new TSArray();
        m_children->initWithCapacity(4);
    }
    const unsigned int position = searchPositionForZ(zOrder);
    m_children->insertObject(child, position);
    child->setTag(tag);
    child->assignZOrder(zOrder);
    child->setParent(this);
    // A child added to a node that is already running has missed the enter calls, so they are made
    // here.
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionFinished();
    }
    return position;
}

unsigned int TSParticleBatchNode::searchPositionForZ(int zOrder)
{
    const unsigned int count = m_children ? m_children->count() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        // Strictly greater, so a child goes after those of equal z order and the order of
        // insertion is kept: among z orders 0, 1, 1, 2 a new 1 gets position 3.
        if (systemAt(m_children, i)->getZOrder() > zOrder) {
            return i;
        }
    }
    return count;
}

void TSParticleBatchNode::reserveQuadsForSystem(TSParticleSystem* system, unsigned int index)
{
    const unsigned int count = system->getTotalParticles();
    system->setAtlasIndex(index);
    if (index + count != m_textureAtlas->getTotalQuads()) {
        // The runs after this one move up to make room.
        m_textureAtlas->moveQuadsFromIndex(index, index + count);
    }
    m_textureAtlas->increaseTotalQuadsWith(count);
    // The children after the new one still carry their old starts, and this pass shifts them by
    // its run.
    updateAllAtlasIndexes();
}

void TSParticleBatchNode::updateAllAtlasIndexes()
{
    if (!m_children) {
        return;
    }
    // A running sum in array order: systems of 20, 30 and 10 particles get 0, 20 and 50. Only the
    // numbers change here; moving the quads to match is up to the caller.
    unsigned int index = 0;
    for (TSObject* object : *m_children) {
        auto* system = static_cast<TSParticleSystem*>(object);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

void TSParticleBatchNode::findReorderIndexes(TSParticleSystem* child, int zOrder, unsigned int* oldIndex,
                                             unsigned int* newIndex)
{
    const unsigned int count = m_children->count();
    *oldIndex = m_children->indexOfObject(child);
    *newIndex = count;
    // The search still counts the child in its old place. With z orders 1, 2, 3, moving the first
    // child to 2 finds position 2, and taking the child out turns that into 1.
    for (unsigned int i = 0; i < count; ++i) {
        if (systemAt(m_children, i)->getZOrder() > zOrder) {
            *newIndex = i;
            break;
        }
    }
    // The child leaves its place before it takes the new one.
    if (*oldIndex < *newIndex) {
        --*newIndex;
    }
}

void TSParticleBatchNode::reorderChild(TSNode* child, int zOrder)
{
    auto* system = dynamic_cast<TSParticleSystem*>(child);
    if (!system || system->getParent() != this || zOrder == system->getZOrder()) {
        return;
    }
    if (m_children->count() > 1) {
        unsigned int oldIndex = 0;
        unsigned int newIndex = 0;
        findReorderIndexes(system, zOrder, &oldIndex, &newIndex);
        if (oldIndex != newIndex) {
            // The array may hold the last reference, and the system is out of it between the
            // removal and the insertion.
            system->retain();
            m_children->removeObjectAtIndex(oldIndex);
            m_children->insertObject(system, newIndex);
            system->release();
            // Noted before the indexes are rebuilt, because the atlas move needs both the old and
            // the new start.
            const unsigned int oldAtlasIndex = system->getAtlasIndex();
            updateAllAtlasIndexes();
            m_textureAtlas->moveQuadsFromIndex(oldAtlasIndex, system->getTotalParticles(),
                                               system->getAtlasIndex());
            // A step of zero time writes a visible system's quads again at their new place without
            // ageing the particles.
            system->updateWithNoTime();
        }
    }
    system->assignZOrder(zOrder);
}

void TSParticleBatchNode::removeChild(TSNode* child, bool cleanup)
{
    auto* system = dynamic_cast<TSParticleSystem*>(child);
    if (!system || system->getParent() != this) {
        return;
    }
    // Leaving the tree may drop the last reference, and the system is still used below.
    system->retain();
    const unsigned int index = system->getAtlasIndex();
    const unsigned int count = system->getTotalParticles();
    TSNode::removeChild(system, cleanup);
    m_textureAtlas->removeQuadsAtIndex(index, count);
    // The slots freed at the end hold nothing.
    m_textureAtlas->fillWithEmptyQuadsFromIndex(m_textureAtlas->getTotalQuads(), count);
    system->setBatchNode(nullptr);
    // With runs of 100, 50 and 30 quads, taking out the second lets the third start at 100 instead
    // of 150.
    updateAllAtlasIndexes();
    system->release();
}

void TSParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_children) {
        // Done while the array still lists the systems; afterwards the node has no way to reach
        // them.
        for (TSObject* object : *m_children) {
            static_cast<TSParticleSystem*>(object)->setBatchNode(nullptr);
        }
    }
    TSNode::removeAllChildrenWithCleanup(cleanup);
    m_textureAtlas->removeAllQuads();
}

void TSParticleBatchNode::disableParticle(unsigned int particleIndex)
{
    // The index counts from the start of the atlas, not of the system's run: a system that starts
    // at 100 passes 103 for its slot 3.
    if (particleIndex >= m_textureAtlas->getCapacity()) {
        return;
    }
    tsTexturedQuad& quad = m_textureAtlas->getQuads()[particleIndex];
    // With all four corners in one point the quad has no area, so the shared draw call produces no
    // pixels for it.
    quad.bl.vertices.x = quad.bl.vertices.y = 0;
    quad.br.vertices.x = quad.br.vertices.y = 0;
    quad.tl.vertices.x = quad.tl.vertices.y = 0;
    quad.tr.vertices.x = quad.tr.vertices.y = 0;
}

// ---------------------------------------------------------------------------
// Drawing

void TSParticleBatchNode::visit()
{
    if (!m_visible) {
        return;
    }
    // closeOwnVisit needs the flag that openOwnVisit returned, so the two stay paired around the
    // draw.
    const bool gridCapturing = openOwnVisit();
    draw();
    closeOwnVisit(gridCapturing);
}

void TSParticleBatchNode::draw()
{
    if (!m_textureAtlas || m_textureAtlas->getTotalQuads() == 0) {
        return;
    }
    tsGLEnable(m_glServerState);
    // The program has to be current before its uniforms are set, as OpenGL writes them to the
    // program in use.
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltins();
    tsGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_textureAtlas->drawQuads();
}

// ---------------------------------------------------------------------------
// Texture and blending

TSTexture2D* TSParticleBatchNode::getTexture()
{
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

void TSParticleBatchNode::setTexture(TSTexture2D* texture)
{
    if (!m_textureAtlas) {
        return;
    }
    m_textureAtlas->setTexture(texture);
    // Only the default pair for premultiplied alpha is replaced. A pair chosen by the caller
    // stays, and a later premultiplied texture does not switch the pair back.
    if (texture && !texture->hasPremultipliedAlpha() && m_blendFunc.src == GL_ONE &&
        m_blendFunc.dst == GL_ONE_MINUS_SRC_ALPHA) {
        m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

} // namespace tessera
