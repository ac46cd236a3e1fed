#ifndef TESSERA_PARTICLES_TSPARTICLEBATCHNODE_H
#define TESSERA_PARTICLES_TSPARTICLEBATCHNODE_H

#include "scene/TSNode.h"
#include "textures/TSTextureProtocol.h"

namespace tessera {

class TSParticleSystem;
class TSTextureAtlas;

/**
 * Draws particle systems that share its texture with one draw call. Every
 * child is a particle system owning a run of quads of the node's atlas, one
 * per possible particle, in the children's z order; the systems write their
 * quads there in their own updates. The first child's blend pair is used
 * for all. A child that is not a particle system, or that the atlas cannot
 * grow to hold, is refused and left out of the tree.
 */
class TSParticleBatchNode : public TSNode, public TSTextureProtocol {
public:
    /** A new autoreleased node; null when its atlas cannot be made. */
    static TSParticleBatchNode* createWithTexture(TSTexture2D* texture, unsigned int capacity);

    TSParticleBatchNode();
    ~TSParticleBatchNode() override;

    bool initWithTexture(TSTexture2D* texture, unsigned int capacity);

    using TSNode::addChild;
    void addChild(TSNode* child, int zOrder, int tag) override;
    using TSNode::removeChild;
    void removeChild(TSNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(TSNode* child, int zOrder) override;
    void draw() override;
    /** Draws the node and the whole batch; the children are not visited. */
    void visit() override;

    TSTexture2D* getTexture() override;
    /** Also chooses the straight-alpha blend pair for a texture without premultiplied alpha. */
    void setTexture(TSTexture2D* texture) override;
    void setBlendFunc(_tsBlendFunc blendFunc) override { m_blendFunc = blendFunc; }
    _tsBlendFunc getBlendFunc() override { return m_blendFunc; }
    virtual TSTextureAtlas* getTextureAtlas() { return m_textureAtlas; }
    /** Replaces the atlas pointer (neither retained nor released). */
    virtual void setTextureAtlas(TSTextureAtlas* atlas) { m_textureAtlas = atlas; }

    /** Collapses the quad of a particle that died, so that nothing of it is drawn. */
    void disableParticle(unsigned int particleIndex);

protected:
    /** Puts the child among the children by z order; its position. */
    unsigned int insertChildInZOrder(TSParticleSystem* child, int zOrder, int tag);
    /** The index of the first child with a greater z order. */
    unsigned int searchPositionForZ(int zOrder);
    /** Opens the system's run of quads at `index` (the atlas already has room). */
    void reserveQuadsForSystem(TSParticleSystem* system, unsigned int index);
    /** The child's position now and the one it takes with `zOrder`. */
    void findReorderIndexes(TSParticleSystem* child, int zOrder, unsigned int* oldIndex, unsigned int* newIndex);
    /** Every child's run starts after the runs of the children before it. */
    void updateAllAtlasIndexes();

    TSTextureAtlas* m_textureAtlas;
    _tsBlendFunc m_blendFunc;

private:
    TSParticleBatchNode(const TSParticleBatchNode&) = delete;
    TSParticleBatchNode& operator=(const TSParticleBatchNode&) = delete;
};

} // namespace tessera

#endif
