/*
 * Turns a bone's display records into nodes and moves those nodes along with the bone. Creation
 * branches on the record's type and stores the node in the decorative display, which retains it; a
 * sprite also gets its anchor point and, if its texture has contours, a collider detector.
 * Updating starts from the node the bone currently shows and takes the branch for its type, then
 * moves the contours last because they are derived from the node's transform. The functions hold
 * no state of their own: everything lives in the bone, the decorative display and the node.
 */
#include "Studio/Armature/display/DisplayFactory.h"

#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/display/TSDisplayManager.h"
#include "Studio/Armature/display/TSSkin.h"
#include "Studio/Armature/physics/TSColliderDetector.h"
#include "Studio/Armature/utils/TSArmatureDataManager.h"
#include "Studio/Armature/utils/TransformUtil.h"
#include "particles/TSParticleSystemQuad.h"

namespace tessera {
namespace extension {

std::string DisplayFactory::stripExtension(const std::string& name)
{
    // Only the last dot counts: "hero.arm.png" gives "hero.arm", a name without a dot comes back
    // whole, and ".png" gives an empty string.
    const std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void DisplayFactory::createDisplay(TSBone* bone, TSDecorativeDisplay* decoDisplay)
{
    TSDisplayData* data = decoDisplay->getDisplayData();
    if (!data)
        return;
    switch (data->displayType) {
    case kDisplaySprite:
        createSpriteDisplay(bone, decoDisplay);
        break;
    case kDisplayArmature:
        createArmatureDisplay(bone, decoDisplay);
        break;
    case kDisplayParticle:
        createParticleDisplay(bone, decoDisplay);
        break;
    // A type without a branch here leaves the decorative display without a node, so selecting it
    // shows nothing.
    default:
        break;
    }
}

void DisplayFactory::createSpriteDisplay(TSBone* bone, TSDecorativeDisplay* decoDisplay)
{
    TSDisplayData* data = decoDisplay->getDisplayData();
    const std::string textureName = stripExtension(data->displayName);
    // The extension in the record is replaced, so "hero.psd" looks up the frame "hero.png". An
    // empty name gets a plain skin instead of a lookup; an unknown frame gives null.
    TSSkin* skin =
        textureName.empty() ? TSSkin::create() : TSSkin::createWithSpriteFrameName((textureName + ".png").c_str());
    decoDisplay->setDisplay(skin);
    if (!skin)
        return;
    // The bone must be set before the skin data, because setSkinData ends by combining the skin's
    // transform with the bone's and skips that step without a bone.
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, data->displayName, skin);
    TSArmature* armature = bone->getArmature();
    if (!armature)
        return;
    TSArmatureData* armatureData = armature->getArmatureData();
    // Newer data places the skin by the sprite record's own transform, while older data uses the
    // bone's. A newer record that is not a sprite record leaves the skin's transform at identity.
    if (armatureData && armatureData->dataVersion >= kArmatureDataVersionRelativeFrames) {
        if (TSSpriteDisplayData* spriteData = dynamic_cast<TSSpriteDisplayData*>(data))
            skin->setSkinData(spriteData->skinData);
    } else {
        skin->setSkinData(*bone->getBoneData());
    }
}

void DisplayFactory::initSpriteDisplay(TSBone* bone, TSDecorativeDisplay* decoDisplay,
                                       const std::string& displayName, TSNode* skin)
{
    // Image records are named without extension by the exporters; a file
    // that names them as its displays do is found too.
    TSArmatureDataManager* manager = TSArmatureDataManager::sharedArmatureDataManager();
    TSTextureData* textureData = manager->getTextureData(stripExtension(displayName).c_str());
    if (!textureData)
        textureData = manager->getTextureData(displayName.c_str());
    if (!textureData)
        return;
    skin->setAnchorPoint(TSPoint(textureData->pivotX, textureData->pivotY));
    // The detector is made only for textures with contours, so other displays carry none and
    // updateColliders passes over them.
    if (textureData->contourDataList.count() > 0) {
        TSColliderDetector* detector = TSColliderDetector::create(bone);
        detector->addContourDataList(&textureData->contourDataList);
        decoDisplay->setColliderDetector(detector);
    }
}

void DisplayFactory::createParticleDisplay(TSBone* bone, TSDecorativeDisplay* decoDisplay)
{
    TSParticleSystemQuad* system =
        TSParticleSystemQuad::create(decoDisplay->getDisplayData()->displayName.c_str());
    if (!system)
        return;
    system->removeFromParent();
    // The armature's draw visits the system; it is no child of the armature.
    if (TSArmature* armature = bone->getArmature())
        system->setParent(armature);
    decoDisplay->setDisplay(system);
}

void DisplayFactory::createArmatureDisplay(TSBone* bone, TSDecorativeDisplay* decoDisplay)
{
    decoDisplay->setDisplay(TSArmature::create(decoDisplay->getDisplayData()->displayName.c_str(), bone));
}

void DisplayFactory::updateDisplay(TSBone* bone, float dt, bool dirty)
{
    TSNode* display = bone->getDisplayRenderNode();
    if (!display)
        return;
    switch (bone->getDisplayRenderNodeType()) {
    case kDisplaySprite:
        // A skin's transform depends only on its own placement and the bone's, so the product from
        // an earlier frame still holds when nothing moved.
        if (dirty)
            static_cast<TSSkin*>(display)->updateArmatureTransform();
        break;
    case kDisplayArmature:
        updateArmatureDisplay(bone, display, dt);
        break;
    case kDisplayParticle:
        updateParticleDisplay(bone, display, dt);
        break;
    default:
        // Other nodes have the bone's transform handed to them every frame, whether or not it is
        // dirty.
        display->setAdditionalTransform(bone->nodeToArmatureTransform());
        break;
    }
    if (dirty)
        updateColliders(bone, display);
}

void DisplayFactory::updateColliders(TSBone* bone, TSNode* display)
{
    TSDecorativeDisplay* current = bone->getDisplayManager()->getCurrentDecorativeDisplay();
    TSColliderDetector* detector = current ? current->getColliderDetector() : nullptr;
    if (detector && bone->getArmature()) {
        // The contours are given in the image's own space: they follow the
        // display's transform with the anchor point's place as its origin.
        AffineTransform t = display->nodeToParentTransform();
        // The anchor is mapped while t still has its own translation. With an anchor at (50, 25)
        // and a pure translation of (10, 20), the contour origin becomes (60, 45).
        const TSPoint anchor = tsPointApplyAffineTransform(display->getAnchorPointInPoints(), t);
        t.tx = anchor.x;
        t.ty = anchor.y;
        detector->updateTransform(tsAffineTransformConcat(t, bone->getArmature()->nodeToParentTransform()));
    }
}

void DisplayFactory::updateParticleDisplay(TSBone* bone, TSNode* display, float dt)
{
    TSBaseData place;
    // The bone's matrix is split into parts, of which only position and scale reach the system;
    // rotation and skew are not passed on.
    TransformUtil::matrixToNode(bone->nodeToArmatureTransform(), place);
    display->setPosition(TSPoint(place.x, place.y));
    display->setScaleX(place.scaleX);
    display->setScaleY(place.scaleY);
    display->update(dt);
}

void DisplayFactory::updateArmatureDisplay(TSBone* bone, TSNode* display, float dt)
{
    // An armature that hangs on another bone, or on none, is not this
    // bone's to play: its events would not wait for this tree's walk.
    if (static_cast<TSArmature*>(display)->getParentBone() != bone)
        return;
    display->sortAllChildren();
    display->update(dt);
}

} // namespace extension
} // namespace tessera
