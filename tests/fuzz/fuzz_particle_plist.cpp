// Particle property lists: any file handed to the particle system as its
// description makes a system or none; a system made steps, draws, and
// leaves a batch node, whatever its values. Embedded textures (base64 of
// zlib- or gzip-compressed images) are decoded on the way. Runs on a
// headless GL context of its own.
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "core/TSAutoreleasePool.h"
#include "fuzz_gl_context.h"
#include "fuzz_scratch.h"
#include "particles/TSParticleBatchNode.h"
#include "particles/TSParticleSystemQuad.h"
#include "textures/TSTextureCache.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::requireGLContext("fuzz_particle_plist");
    const std::string input = fuzz::scratchFolder("particle_plist") + "effect.plist";
    if (!fuzz::writeFile(input, data, size))
        return 0;
    // What the system autoreleases goes with this input.
    AutoreleasePoolManager::sharedPoolManager()->push();
    if (TSParticleSystemQuad* system = TSParticleSystemQuad::create(input.c_str())) {
        if (system->getTotalParticles() == 0 || system->getTotalParticles() > kParticleSystemMaxParticles)
            abort();
        for (int i = 0; i < 3; ++i)
            system->update(0.1f);
        system->visit();
        // Through a batch node and out again.
        if (TSParticleBatchNode* batch = TSParticleBatchNode::createWithTexture(system->getTexture(), 0)) {
            batch->addChild(system);
            system->update(0.1f);
            batch->visit();
            batch->removeChild(system, true);
        }
        system->update(0.1f);
        system->visit();
        system->cleanup();
    }
    AutoreleasePoolManager::sharedPoolManager()->pop();
    TSTextureCache::purgeSharedTextureCache();
    return 0;
}
