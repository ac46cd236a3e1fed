// The game's particle property lists (made by tools/resgen into the build
// tree's resources) load, emit and draw through the particle system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestFixture.h"
#include "particles/TSParticleSystemQuad.h"
#include "textures/TSTexture2D.h"

using namespace tessera;
using namespace tessera_test;

#ifdef TESSERA_GAME_RESOURCE_DIR

namespace {

class GameParticles : public SceneTestFixture {};

} // namespace

TEST_F(GameParticles, EveryListLoadsEmitsAndDraws)
{
    struct Case {
        const char* name;
        // True means the effect must have detached itself by the end of the second loop below,
        // false that it must still be in the scene.
        bool finite;
    };
    const std::vector<Case> cases = {
        {"tessar.plist", true},     {"tooltail.plist", false},  {"bombfire.plist", false},
        {"bombedfire.plist", true}, {"fishtessar.plist", true}, {"winstar.plist", true},
        {"tail.plist", false},
    };
    for (const Case& c : cases) {
        const std::string path = std::string(TESSERA_GAME_RESOURCE_DIR) + "/particle/" + c.name;
        TSParticleSystemQuad* system = TSParticleSystemQuad::create(path.c_str());
        ASSERT_NE(nullptr, system) << c.name;
        ASSERT_NE(nullptr, system->getTexture()) << c.name;
        EXPECT_EQ(32u, system->getTexture()->getPixelsWide()) << c.name;
        // As the game does: placed, removed when done.
        system->setPositionType(kParticlePositionTypeGrouped);
        system->setAutoRemoveOnFinish(true);
        system->setPosition(TSPoint(320, 480));
        // Keeps the system alive past its own removal: finishing drops the scene's reference, yet
        // getParent() and release() are still called on it afterwards.
        system->retain();
        m_scene->addChild(system);

        unsigned int most = 0;
        // Twelve steps of 1/60 simulate 0.2 s. The highest count is kept, so particles that have
        // died again by the last step still count as emitted.
        for (int i = 0; i < 12; ++i) {
            system->update(1.0f / 60);
            most = system->getParticleCount() > most ? system->getParticleCount() : most;
        }
        EXPECT_GT(most, 0u) << c.name;
        drawScene();
        // The 200 by 200 region is centred on the emitter: 220 + 100 = 320 and 380 + 100 = 480.
        const std::vector<uint8_t> around = readPixels(220, 380, 200, 200);
        EXPECT_GT(differingPixels(std::vector<uint8_t>(around.size(), 0), around, 8), 20u) << c.name << " shows";

        // At most 300 more steps, or 5 s. A finite effect leaves the loop early, once it has no
        // parent.
        for (int i = 0; i < 300 && system->getParent(); ++i)
            system->update(1.0f / 60);
        EXPECT_EQ(c.finite, system->getParent() == nullptr) << c.name << ": only finite effects end";
        // Needed for the endless effects, which would otherwise remain in the scene and be drawn
        // in the next case's pixels.
        system->removeFromParent();
        system->release();
    }
}

#endif
