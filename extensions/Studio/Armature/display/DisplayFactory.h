#ifndef TESSERA_STUDIO_ARMATURE_DISPLAY_DISPLAYFACTORY_H
#define TESSERA_STUDIO_ARMATURE_DISPLAY_DISPLAYFACTORY_H

#include <string>

namespace tessera {
class TSNode;
namespace extension {

class TSBone;
class TSDecorativeDisplay;

/** Makes the node of each kind of display and keeps it on its bone every frame. */
class DisplayFactory {
public:
    static void createDisplay(TSBone* bone, TSDecorativeDisplay* decoDisplay);
    static void createSpriteDisplay(TSBone* bone, TSDecorativeDisplay* decoDisplay);
    static void createArmatureDisplay(TSBone* bone, TSDecorativeDisplay* decoDisplay);
    static void createParticleDisplay(TSBone* bone, TSDecorativeDisplay* decoDisplay);
    static void initSpriteDisplay(TSBone* bone, TSDecorativeDisplay* decoDisplay, const std::string& displayName,
                                  TSNode* skin);

    /** `dirty`: the bone or its armature moved since the last frame. */
    static void updateDisplay(TSBone* bone, float dt, bool dirty);
    static void updateArmatureDisplay(TSBone* bone, TSNode* display, float dt);
    /** Moves the contours of the bone's current display, if it has any, after the bone or armature moved. */
    static void updateColliders(TSBone* bone, TSNode* display);
    static void updateParticleDisplay(TSBone* bone, TSNode* display, float dt);

    /** The name cut at its last dot. */
    static std::string stripExtension(const std::string& name);
};

} // namespace extension
} // namespace tessera

#endif
