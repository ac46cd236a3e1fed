#ifndef TESSERA_PARTICLES_TSPARTICLESYSTEMQUAD_H
#define TESSERA_PARTICLES_TSPARTICLESYSTEMQUAD_H

#include "particles/TSParticleSystem.h"
#include "textures/tsTextureTypes.h"

namespace tessera {

class TSTextureAtlas;

/**
 * The particle system that draws: every live particle becomes one textured,
 * coloured square quad, turned by its rotation. Drawn by itself it keeps
 * its quads in a texture atlas of its own (one slot per possible particle)
 * and draws the live ones with one call; inside a TSParticleBatchNode it
 * writes them into its run of the batch node's atlas instead and keeps no
 * GL objects.
 */
class TSParticleSystemQuad : public TSParticleSystem {
public:
    /** A system loaded from a particle property list; null when it cannot be loaded. */
    static TSParticleSystemQuad* create(const char* plistFile);

    TSParticleSystemQuad();
    ~TSParticleSystemQuad() override;

    /** Also makes the quads; refused while batched. */
    bool initWithTotalParticles(unsigned int count) override;
    void update(float dt) override;
    void draw() override;
    void setBatchNode(TSParticleBatchNode* batchNode) override;
    /**
     * A new total (1 .. kParticleSystemMaxParticles); growing past the
     * capacity makes room first. Every live particle dies at the next
     * update. Refused while batched, where the system's run of the batch
     * node's atlas has a fixed length.
     */
    void setTotalParticles(unsigned int total) override;
    /** The whole texture. */
    void setTexture(TSTexture2D* texture) override;
    /** `rect` (in points) of the texture. */
    void setTextureWithRect(TSTexture2D* texture, const Rect& rect);
    void updateQuadWithParticle(tsParticle* particle, const TSPoint& newPosition) override;

    /** The quads of a self-drawn system; null while batched. */
    TSTextureAtlas* getQuadAtlas() { return m_quadAtlas; }

protected:
    /** Fresh quads of its own for every particle slot, textured with the whole texture. */
    bool allocMemory();
    /** Texture coordinates of every quad of the system for `pointRect` of the texture. */
    void initTexCoordsWithRect(const Rect& pointRect);
    /** The system's quads wherever they live: its own or its run of the batch node's. */
    tsTexturedQuad* systemQuads();

    TSTextureAtlas* m_quadAtlas;
    /** Where the quads of the step under way go (systemQuads, looked up once per step); null between steps. */
    tsTexturedQuad* m_stepQuads;

private:
    TSParticleSystemQuad(const TSParticleSystemQuad&) = delete;
    TSParticleSystemQuad& operator=(const TSParticleSystemQuad&) = delete;
};

} // namespace tessera

#endif
