#include "Studio/Armature/display/DisplayFactory.h"

#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/display/TSDisplayManager.h"
#include "Studio/Armature/display/TSSkin.h"
#include "Studio/Armature/utils/TSArmatureDataManager.h"

namespace tessera {
namespace extension {

std::string DisplayFactory::stripExtension(const std::string& name)
{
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
    default:
        break;
    }
}

void DisplayFactory::createSpriteDisplay(TSBone* bone, TSDecorativeDisplay* decoDisplay)
{
    TSDisplayData* data = decoDisplay->getDisplayData();
    const std::string textureName = stripExtension(data->displayName);
    TSSkin* skin =
        textureName.empty() ? TSSkin::create() : TSSkin::createWithSpriteFrameName((textureName + ".png").c_str());
    decoDisplay->setDisplay(skin);
    if (!skin)
        return;
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, data->displayName, skin);
    TSArmature* armature = bone->getArmature();
    if (!armature)
        return;
    TSArmatureData* armatureData = armature->getArmatureData();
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
    (void)bone;
    (void)decoDisplay;
    // Image records are named without extension by the exporters; a file
    // that names them as its displays do is found too.
    TSArmatureDataManager* manager = TSArmatureDataManager::sharedArmatureDataManager();
    TSTextureData* textureData = manager->getTextureData(stripExtension(displayName).c_str());
    if (!textureData)
        textureData = manager->getTextureData(displayName.c_str());
    if (!textureData)
        return;
    skin->setAnchorPoint(TSPoint(textureData->pivotX, textureData->pivotY));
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
        if (dirty)
            static_cast<TSSkin*>(display)->updateArmatureTransform();
        break;
    case kDisplayArmature:
        updateArmatureDisplay(bone, display, dt);
        break;
    default:
        display->setAdditionalTransform(bone->nodeToArmatureTransform());
        break;
    }
}

void DisplayFactory::updateArmatureDisplay(TSBone* bone, TSNode* display, float dt)
{
    (void)bone;
    display->sortAllChildren();
    display->update(dt);
}

} // namespace extension
} // namespace tessera
