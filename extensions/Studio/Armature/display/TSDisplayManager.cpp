/*
 * Keeps the list of displays made from a bone's data and switches which of them is shown.
 * Selection by index ends in setCurrentDecorativeDisplay, which moves the active collider, takes
 * the old node out of the tree, and gives the new one the bone's colour and the stored visibility.
 * The list owns the decorative displays and they retain their nodes; the manager holds one more
 * reference to the shown node, while the current display is only a borrowed pointer into the list.
 * Whatever replaces the list must therefore clear the current display first. Skins, child
 * armatures and particle systems each need their own handling when the bone changes armature.
 */
#include "Studio/Armature/display/TSDisplayManager.h"

#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/display/DisplayFactory.h"
#include "Studio/Armature/display/TSSkin.h"
#include "Studio/Armature/physics/TSColliderDetector.h"
#include "Studio/Armature/utils/ArmatureMath.h"
#include "particles/TSParticleSystem.h"
#include "platform/TSCommon.h"
#include "sprites/TSSprite.h"

namespace tessera {
namespace extension {

// The result is autoreleased, so a caller that keeps it must retain it or put it in an array, as
// initDisplayList does.
TSDecorativeDisplay* TSDecorativeDisplay::create()
{
    TSDecorativeDisplay* display = new TSDecorativeDisplay();
    display->init();
    display->autorelease();
    return display;
}

TSDecorativeDisplay::TSDecorativeDisplay()
    : m_display(nullptr), m_displayData(nullptr), m_colliderDetector(nullptr)
{
}

TSDecorativeDisplay::~TSDecorativeDisplay()
{
    if (m_display)
        m_display->release();
    if (m_displayData)
        m_displayData->release();
    if (m_colliderDetector)
        m_colliderDetector->release();
}

void TSDecorativeDisplay::setColliderDetector(TSColliderDetector* detector)
{
    if (detector == m_colliderDetector)
        return;
    // The new object is retained before the old one is released, so it survives even if the old
    // one held the last other reference to it. The two setters below keep the same order.
    if (detector)
        detector->retain();
    if (m_colliderDetector)
        m_colliderDetector->release();
    m_colliderDetector = detector;
}

void TSDecorativeDisplay::setDisplay(TSNode* display)
{
    if (display == m_display)
        return;
    if (display)
        display->retain();
    if (m_display)
        m_display->release();
    m_display = display;
}

void TSDecorativeDisplay::setDisplayData(TSDisplayData* data)
{
    if (data == m_displayData)
        return;
    if (data)
        data->retain();
    if (m_displayData)
        m_displayData->release();
    m_displayData = data;
}

namespace {

/** Whether the node is among its parent's children, not only naming it as its parent. */
bool isChildOfItsParent(TSNode* node)
{
    TSNode* parent = node->getParent();
    // A parent pointer alone proves nothing here, since setParent can name a parent that never
    // received the node through its child list.
    return parent && parent->getChildren() && parent->getChildren()->containsObject(node);
}

/**
 * Takes a display node out of the tree. A particle system only names the
 * armature as its parent (the armature's draw visits it): it is not among
 * the armature's children and just forgets that parent.
 */
void detachDisplayNode(TSNode* node)
{
    if (isChildOfItsParent(node)) {
        node->removeFromParentAndCleanup(true);
    } else {
        // Removal through the parent would not find this node, so its cleanup is run directly and
        // the parent pointer cleared by hand.
        node->cleanup();
        node->setParent(nullptr);
    }
}

} // namespace

TSDisplayManager::TSDisplayManager()
    : m_decoDisplayList(nullptr), m_displayRenderNode(nullptr), m_displayType(kDisplayNone),
      m_currentDecoDisplay(nullptr), m_displayIndex(-1), m_forceChangeDisplay(false), m_visible(true),
      m_bone(nullptr)
{
}

TSDisplayManager::~TSDisplayManager()
{
    // The list can go first because the manager's own reference keeps the shown node alive until
    // it is detached and released below.
    dropDisplayList();
    if (m_displayRenderNode) {
        detachDisplayNode(m_displayRenderNode);
        m_displayRenderNode->release();
    }
}

void TSDisplayManager::forgetParent(TSNode* parent)
{
    if (!m_decoDisplayList)
        return;
    for (TSObject* object : *m_decoDisplayList) {
        TSNode* node = static_cast<TSDecorativeDisplay*>(object)->getDisplay();
        // Comparing with the given parent leaves alone any node that already names another one.
        if (node && node->getParent() == parent)
            node->setParent(nullptr);
    }
}

void TSDisplayManager::followArmature()
{
    if (!m_decoDisplayList || !m_bone)
        return;
    // An armature hanging on the bone has its bones take the atlases of the
    // tree it now hangs in: one of the displays, or one given to the bone
    // in code (which no display holds).
    TSArmature* shown = m_bone->getChildArmature();
    // Records whether the loop met the bone's child armature, so that one is rehung exactly once:
    // in the loop if a display holds it, after the loop if not.
    bool shownListed = false;
    auto rehang = [this](TSArmature* child) {
        // An armature that has since been hung on a different bone is left where it is.
        if (child->getParentBone() == m_bone)
            child->setParentBone(m_bone);
    };
    TSArmature* armature = m_bone->getArmature();
    for (TSObject* object : *m_decoDisplayList) {
        TSNode* node = static_cast<TSDecorativeDisplay*>(object)->getDisplay();
        if (!node)
            continue;
        if (TSSkin* skin = dynamic_cast<TSSkin*>(node)) {
            // Setting the same bone again is not redundant: the skin then reads the bone's
            // armature anew and picks the matching atlas, or drops both if there is none.
            skin->setBone(m_bone);
        } else if (TSArmature* child = dynamic_cast<TSArmature*>(node)) {
            shownListed = shownListed || child == shown;
            rehang(child);
        } else if (!isChildOfItsParent(node)) {
            // A particle system names the armature that draws it as its parent.
            node->setParent(armature);
        }
    }
    if (shown && !shownListed)
        rehang(shown);
}

void TSDisplayManager::dropDisplayList()
{
    if (!m_decoDisplayList)
        return;
    // The bone lets go of the armatures while the list still keeps them alive; after the release
    // below their pointers could be dangling.
    if (m_bone) {
        for (TSObject* object : *m_decoDisplayList)
            m_bone->detachArmature(
                dynamic_cast<TSArmature*>(static_cast<TSDecorativeDisplay*>(object)->getDisplay()));
    }
    m_decoDisplayList->release();
    m_decoDisplayList = nullptr;
}

bool TSDisplayManager::init(TSBone* bone)
{
    m_bone = bone;
    // Without a bone the manager still gets a list, just an empty one.
    initDisplayList(bone ? bone->getBoneData() : nullptr);
    return true;
}

void TSDisplayManager::initDisplayList(TSBoneData* boneData)
{
    // The old displays go, and with them whatever was shown.
    setCurrentDecorativeDisplay(nullptr);
    // With the index reset, a later request for display 0 counts as a change even if 0 was shown
    // before the rebuild.
    m_displayIndex = -1;
    dropDisplayList();
    m_decoDisplayList = TSArray::create();
    m_decoDisplayList->retain();
    if (!boneData)
        return;
    for (TSObject* object : boneData->displayDataList) {
        TSDisplayData* data = static_cast<TSDisplayData*>(object);
        TSDecorativeDisplay* decoDisplay = TSDecorativeDisplay::create();
        // The data has to be in place first, as the factory reads the display type and name from
        // it.
        decoDisplay->setDisplayData(data);
        DisplayFactory::createDisplay(m_bone, decoDisplay);
        m_decoDisplayList->addObject(decoDisplay);
    }
}

TSDecorativeDisplay* TSDisplayManager::getDecorativeDisplayByIndex(int index)
{
    if (!m_decoDisplayList || index < 0 || index >= static_cast<int>(m_decoDisplayList->count()))
        return nullptr;
    return static_cast<TSDecorativeDisplay*>(m_decoDisplayList->objectAtIndex(static_cast<unsigned int>(index)));
}

void TSDisplayManager::changeDisplayWithIndex(int index, bool force)
{
    // The flag is stored before the early return, so asking for the index already shown can still
    // turn forcing on or off.
    m_forceChangeDisplay = force;
    if (index == m_displayIndex)
        return;
    const int count = m_decoDisplayList ? static_cast<int>(m_decoDisplayList->count()) : 0;
    if (index >= count) {
        tsLog("armature bone \"%s\": no display %d (it has %d); showing nothing",
              m_bone ? m_bone->getName().c_str() : "", index, count);
        // With 3 displays, index 5 is logged and treated as -1. If nothing was selected already,
        // there is nothing left to change.
        index = -1;
        if (m_displayIndex == -1)
            return;
    }
    m_displayIndex = index;
    if (index < 0) {
        if (m_displayRenderNode)
            setCurrentDecorativeDisplay(nullptr);
        return;
    }
    setCurrentDecorativeDisplay(getDecorativeDisplayByIndex(index));
}

void TSDisplayManager::setCurrentDecorativeDisplay(TSDecorativeDisplay* decoDisplay)
{
    // The old collider is switched off before the new one is switched on, so passing the same
    // display again leaves its collider active.
    if (m_currentDecoDisplay && m_currentDecoDisplay->getColliderDetector())
        m_currentDecoDisplay->getColliderDetector()->setActive(false);
    m_currentDecoDisplay = decoDisplay;
    if (m_currentDecoDisplay && m_currentDecoDisplay->getColliderDetector())
        m_currentDecoDisplay->getColliderDetector()->setActive(true);
    TSNode* newNode = decoDisplay ? decoDisplay->getDisplay() : nullptr;

    if (m_displayRenderNode) {
        // The bone forgets its child armature before the node is detached and this reference to it
        // is dropped.
        if (dynamic_cast<TSArmature*>(m_displayRenderNode) && m_bone)
            m_bone->setChildArmature(nullptr);
        detachDisplayNode(m_displayRenderNode);
        m_displayRenderNode->release();
        m_displayRenderNode = nullptr;
    }

    m_displayRenderNode = newNode;
    if (!newNode) {
        m_displayType = kDisplayNone;
        return;
    }
    if (TSArmature* armature = dynamic_cast<TSArmature*>(newNode)) {
        if (m_bone)
            m_bone->setChildArmature(armature);
    } else if (TSParticleSystem* particles = dynamic_cast<TSParticleSystem*>(newNode)) {
        // A particle effect starts over each time it is selected instead of resuming where it was.
        particles->resetSystem();
    }
    // Colour and opacity are copied at the switch because the bone may have changed them while
    // this node was not shown.
    if (TSRGBAProtocol* rgba = dynamic_cast<TSRGBAProtocol*>(newNode)) {
        if (m_bone) {
            rgba->setColor(m_bone->getDisplayedColor());
            rgba->setOpacity(m_bone->getDisplayedOpacity());
        }
    }
    // This reference is separate from the decorative display's and is balanced by the release at
    // the next switch or in the destructor.
    newNode->retain();
    newNode->setVisible(m_visible);
    // The type comes from the record, not from the node: a node set on a display without data
    // counts as kDisplayNone, and containPoint then rejects it.
    m_displayType = decoDisplay->getDisplayData() ? decoDisplay->getDisplayData()->displayType : kDisplayNone;
    if (m_bone)
        m_bone->updateColor();
}

void TSDisplayManager::setVisible(bool visible)
{
    // Without a node the call is ignored and the flag keeps its value. Otherwise the flag outlasts
    // the node and is applied to the displays chosen later.
    if (!m_displayRenderNode)
        return;
    m_visible = visible;
    m_displayRenderNode->setVisible(visible);
}

bool TSDisplayManager::containPoint(const TSPoint& point)
{
    if (!m_visible || m_displayIndex < 0 || m_displayType != kDisplaySprite || !m_displayRenderNode)
        return false;
    TSNode* tagged = m_displayRenderNode->getChildByTag(0);
    // The cast also covers a tagged child that is not a sprite, for which the answer is false.
    auto* sprite = dynamic_cast<TSSprite*>(tagged ? tagged : m_displayRenderNode);
    if (!sprite)
        return false;
    // Receives the point in the sprite's space, which this test has no use for.
    TSPoint inSprite;
    return ArmatureMath::isSpriteContainPoint(sprite, point, inSprite);
}

bool TSDisplayManager::containPoint(float x, float y)
{
    return containPoint(TSPoint(x, y));
}

Rect TSDisplayManager::getBoundingBox()
{
    if (!m_displayRenderNode)
        return Rect(0, 0, 0, 0);
    return m_displayRenderNode->boundingBox();
}

} // namespace extension
} // namespace tessera
