#include "Studio/Armature/TSBone.h"

#include <new>
#include <utility>
#include <vector>

#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/animation/TSTween.h"
#include "Studio/Armature/display/DisplayFactory.h"
#include "Studio/Armature/display/TSDisplayManager.h"
#include "Studio/Armature/display/TSSkin.h"
#include "Studio/Armature/physics/TSColliderDetector.h"
#include "Studio/Armature/utils/TransformUtil.h"
#include "Studio/Armature/utils/armatureNumbers.h"
#include "core/TSArray.h"
#include "platform/TSCommon.h"

namespace tessera {
namespace extension {

TSBone* TSBone::create(const char* name)
{
    TSBone* bone = new TSBone();
    if (bone->init(name)) {
        bone->autorelease();
        return bone;
    }
    delete bone;
    return nullptr;
}

TSBone::TSBone()
    : m_boneData(nullptr), m_armature(nullptr), m_childArmature(nullptr), m_displayManager(nullptr),
      m_ignoreMovementBoneData(false), m_tween(nullptr), m_tweenData(&m_tweenDataStorage), m_parentBone(nullptr),
      m_boneTransformDirty(true), m_worldTransform(tsAffineTransformMakeIdentity()), m_armatureParentBone(nullptr),
      m_dataVersion(0.0f), m_blendFunc{1, 771}, m_blendDirty(false)
{
}

TSBone::~TSBone()
{
    if (m_tween)
        m_tween->release();
    // Child armatures kept elsewhere outlive the bone: they hang on it no more.
    detachArmature(m_childArmature);
    delete m_displayManager;
    if (m_boneData)
        m_boneData->release();
    if (m_childArmature)
        m_childArmature->release();

    // The child bones are let go here, one array after another, not each
    // inside its parent's destructor: a chain of bones would otherwise go
    // as deep into the stack as it is long.
    if (!m_children)
        return;
    for (TSObject* object : *m_children) {
        TSBone* child = dynamic_cast<TSBone*>(object);
        if (child && child->m_parentBone == this)
            child->m_parentBone = nullptr;
        TSNode* node = static_cast<TSNode*>(object);
        if (node->getParent() == this)
            node->setParent(nullptr);
    }
    static std::vector<TSArray*> s_letGo;
    static bool s_lettingGo = false;
    s_letGo.push_back(m_children);
    m_children = nullptr;
    if (s_lettingGo)
        return;
    s_lettingGo = true;
    while (!s_letGo.empty()) {
        TSArray* children = s_letGo.back();
        s_letGo.pop_back();
        children->release();
    }
    s_lettingGo = false;
}

bool TSBone::init(const char* name)
{
    TSNodeRGBA::init();
    if (name)
        m_name = name;
    // A fresh record, as a new bone has.
    m_tweenDataStorage.~TSFrameData();
    new (&m_tweenDataStorage) TSFrameData();
    if (m_tween)
        m_tween->release();
    m_tween = new TSTween();
    m_tween->init(this);
    delete m_displayManager;
    m_displayManager = new TSDisplayManager();
    m_displayManager->init(this);
    m_worldInfo = TSBaseData();
    if (m_boneData)
        m_boneData->release();
    m_boneData = new TSBoneData();
    m_boneData->init();
    return true;
}

void TSBone::setBoneData(TSBoneData* boneData)
{
    if (!boneData)
        return;
    if (boneData != m_boneData) {
        boneData->retain();
        if (m_boneData)
            m_boneData->release();
        m_boneData = boneData;
    }
    m_name = m_boneData->name;
    m_zOrder = m_boneData->zOrder;
    m_displayManager->initDisplayList(m_boneData);
}

void TSBone::setArmature(TSArmature* armature)
{
    m_armature = armature;
    if (armature) {
        m_tween->setAnimation(armature->getAnimation());
        m_dataVersion = armature->getArmatureData() ? armature->getArmatureData()->dataVersion : 0.0f;
        m_armatureParentBone = armature->getParentBone();
    } else {
        m_tween->setAnimation(nullptr);
        m_armatureParentBone = nullptr;
    }
    m_boneTransformDirty = true;
    m_displayManager->followArmature();
}

void TSBone::setChildArmature(TSArmature* armature)
{
    if (armature && hangsIn(armature)) {
        tsLog("armature bone \"%s\": cannot show armature \"%s\", which it hangs in; showing none", m_name.c_str(),
              armature->getName().c_str());
        armature = nullptr;
    }
    if (armature != m_childArmature) {
        detachArmature(m_childArmature);
        if (armature)
            armature->retain();
        if (m_childArmature)
            m_childArmature->release();
        m_childArmature = armature;
    }
    // The bone that shows an armature is its parent bone, however it came
    // to show it (shown again after a key frame took it away, or taken from
    // another bone): it is placed under this bone, draws into this tree's
    // atlases and hands its events to this tree's top armature.
    if (armature && armature->getParentBone() != this)
        armature->setParentBone(this);
}

bool TSBone::hangsIn(TSArmature* armature)
{
    for (TSArmature* outer = m_armature; outer;
         outer = outer->getParentBone() ? outer->getParentBone()->getArmature() : nullptr) {
        if (outer == armature)
            return true;
    }
    return false;
}

void TSBone::detachArmature(TSArmature* armature)
{
    if (armature && armature->getParentBone() == this)
        armature->setParentBone(nullptr);
}

void TSBone::setBlendFunc(const _tsBlendFunc& blendFunc)
{
    if (m_blendFunc.src != blendFunc.src || m_blendFunc.dst != blendFunc.dst) {
        m_blendFunc = blendFunc;
        m_blendDirty = true;
    }
}

void TSBone::update(float dt)
{
    // The bone and every bone below it, parents before children, without
    // recursion: a chain is as long as its file makes it. A bone's dirty flag
    // is read by everything below it and cleared after them. A child
    // armature's walk runs inside one bone's turn, on the same stack above
    // this walk's entries, and leaves it as it found it.
    static std::vector<std::pair<TSBone*, bool>> s_walk;
    const size_t base = s_walk.size();
    TSBone* bone = this;
    for (;;) {
        bone->updateOwn(dt);
        TSArray* children = bone->m_children;
        const unsigned int count = children ? children->count() : 0;
        if (count > 0) {
            // Its flag is cleared when the walk comes back to it; the first
            // child goes next, the others wait in their order.
            s_walk.emplace_back(bone, true);
            for (unsigned int i = count - 1; i > 0; --i)
                s_walk.emplace_back(static_cast<TSBone*>(children->objectAtIndex(i)), false);
            bone = static_cast<TSBone*>(children->objectAtIndex(0));
            continue;
        }
        bone->m_boneTransformDirty = false;
        for (;;) {
            if (s_walk.size() == base)
                return;
            const std::pair<TSBone*, bool> entry = s_walk.back();
            s_walk.pop_back();
            if (!entry.second) {
                bone = entry.first;
                break;
            }
            entry.first->m_boneTransformDirty = false;
        }
    }
}

void TSBone::updateOwn(float dt)
{
    if (m_parentBone)
        m_boneTransformDirty = m_boneTransformDirty || m_parentBone->m_boneTransformDirty;
    if (m_armatureParentBone && !m_boneTransformDirty)
        m_boneTransformDirty = m_armatureParentBone->m_boneTransformDirty;

    // The children are updated next: their records are asked for now so
    // that they arrive while this bone computes.
    if (m_children) {
        for (TSObject* object : *m_children)
            static_cast<TSBone*>(object)->prefetch();
    }
    // This bone's display manager was asked for by its parent: the skin
    // that follows the bone is asked for in turn.
    if (TSNode* display = m_displayManager->getDisplayRenderNode()) {
        if (m_displayManager->getDisplayRenderNodeType() == kDisplaySprite)
            static_cast<TSSkin*>(display)->prefetch();
    }

    if (m_boneTransformDirty) {
        // From version 0.3 on the animated data is relative to the rest
        // transform: the absolute values are computed here and the tween data
        // itself stays relative, so a bone moved only by its parent keeps its
        // place however many frames pass.
        const TSBaseData& tween = *m_tweenData;
        float x = tween.x;
        float y = tween.y;
        float skewX = tween.skewX;
        float skewY = tween.skewY;
        float scaleX = tween.scaleX;
        float scaleY = tween.scaleY;
        if (m_dataVersion >= kArmatureDataVersionRelativeFrames) {
            x += m_boneData->x;
            y += m_boneData->y;
            skewX += m_boneData->skewX;
            skewY += m_boneData->skewY;
            scaleX += m_boneData->scaleX - 1.0f;
            scaleY += m_boneData->scaleY - 1.0f;
        }
        m_worldInfo.x = x + m_position.x;
        m_worldInfo.y = y + m_position.y;
        m_worldInfo.scaleX = scaleX * m_scaleX;
        m_worldInfo.scaleY = scaleY * m_scaleY;
        m_worldInfo.skewX = skewX + m_skewX + m_rotationX;
        m_worldInfo.skewY = skewY + m_skewY - m_rotationY;

        if (m_parentBone)
            applyParentTransform(m_parentBone);
        else if (m_armatureParentBone)
            applyParentTransform(m_armatureParentBone);

        TransformUtil::nodeToMatrix(m_worldInfo, m_worldTransform);
        if (m_armatureParentBone && m_armature)
            m_worldTransform = tsAffineTransformConcat(m_worldTransform, m_armature->nodeToParentTransform());
    }

    if (m_children) {
        for (TSObject* object : *m_children) {
            if (TSDisplayManager* manager = static_cast<TSBone*>(object)->m_displayManager)
                manager->prefetch();
        }
    }

    // A sprite display follows the bone here; a sprite display has nothing to
    // follow while neither the bone nor the armature moved. Other displays
    // are updated by the factory every frame.
    const bool displayDirty = m_boneTransformDirty || (m_armature && m_armature->getArmatureTransformDirty());
    if (TSNode* display = m_displayManager->getDisplayRenderNode()) {
        if (m_displayManager->getDisplayRenderNodeType() != kDisplaySprite) {
            DisplayFactory::updateDisplay(this, dt, displayDirty);
        } else if (displayDirty) {
            static_cast<TSSkin*>(display)->updateArmatureTransform();
            DisplayFactory::updateColliders(this, display);
        }
    }
}

void TSBone::onExit()
{
    // The armature takes its child bones out of the running tree itself, one
    // after another; the node's own walk would take each bone's children from
    // inside it, as deep down the stack as a chain is long. A node hung on
    // the bone as its real child still leaves with it.
    TSArray* children = m_children;
    m_children = nullptr;
    TSNodeRGBA::onExit();
    m_children = children;
    if (!m_children)
        return;
    for (unsigned int i = 0; i < m_children->count(); ++i) {
        TSNode* node = static_cast<TSNode*>(m_children->objectAtIndex(i));
        if (node->getParent() == this && node->isRunning())
            node->onExit();
    }
}

void TSBone::applyParentTransform(TSBone* parent)
{
    const float x = m_worldInfo.x;
    const float y = m_worldInfo.y;
    const AffineTransform& t = parent->m_worldTransform;
    const TSBaseData& info = parent->m_worldInfo;
    m_worldInfo.x = x * t.a + y * t.c + info.x;
    m_worldInfo.y = x * t.b + y * t.d + info.y;
    m_worldInfo.scaleX *= info.scaleX;
    m_worldInfo.scaleY *= info.scaleY;
    m_worldInfo.skewX += info.skewX;
    m_worldInfo.skewY += info.skewY;
}

void TSBone::setZOrder(int zOrder)
{
    if (m_zOrder != zOrder)
        TSNode::setZOrder(zOrder);
}

void TSBone::updateZOrder()
{
    // From version 0.3 on the key frame's order is added to the rest order,
    // both anywhere in the int range: the sum stops at its limits.
    if (m_dataVersion >= kArmatureDataVersionRelativeFrames)
        setZOrder(static_cast<int>(clampToInt(static_cast<long long>(m_tweenData->zOrder) + m_boneData->zOrder)));
    else
        setZOrder(m_tweenData->zOrder);
}

AffineTransform TSBone::nodeToWorldTransform()
{
    if (!m_armature)
        return m_worldTransform;
    return tsAffineTransformConcat(m_worldTransform, m_armature->nodeToWorldTransform());
}

void TSBone::setOpacity(unsigned char opacity)
{
    TSNodeRGBA::setOpacity(opacity);
    updateColor();
}

void TSBone::setColor(const tsColorRGB8& color)
{
    TSNodeRGBA::setColor(color);
    updateColor();
}

void TSBone::updateDisplayedOpacity(unsigned char parentOpacity)
{
    m_realOpacity = 255;
    TSNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void TSBone::updateDisplayedColor(const tsColorRGB8& parentColor)
{
    m_realColor = tsColorRGB8{255, 255, 255};
    TSNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void TSBone::updateColor()
{
    TSNode* display = getDisplayRenderNode();
    TSRGBAProtocol* rgba = dynamic_cast<TSRGBAProtocol*>(display);
    if (!rgba)
        return;
    rgba->setColor(
        tsColorRGB8{static_cast<unsigned char>(m_displayedColor.r * colorChannel(m_tweenData->r) / 255),
                    static_cast<unsigned char>(m_displayedColor.g * colorChannel(m_tweenData->g) / 255),
                    static_cast<unsigned char>(m_displayedColor.b * colorChannel(m_tweenData->b) / 255)});
    rgba->setOpacity(static_cast<unsigned char>(m_displayedOpacity * colorChannel(m_tweenData->a) / 255));
}

void TSBone::addChildBone(TSBone* child)
{
    if (!child || child == this)
        return;
    if (!m_children)
        childrenAlloc();
    if (!m_children->containsObject(child)) {
        m_children->addObject(child);
        child->setParentBone(this);
    }
}

void TSBone::removeChildBone(TSBone* child, bool recursion)
{
    if (!m_children || !child || !m_children->containsObject(child))
        return;
    if (recursion && child->m_children) {
        // Everything below the child goes first, the last child of each bone
        // before the others and its own children before it, without recursion.
        std::vector<TSBone*> path{child};
        while (!path.empty()) {
            TSBone* bone = path.back();
            if (bone->m_children && bone->m_children->count() > 0) {
                path.push_back(static_cast<TSBone*>(bone->m_children->lastObject()));
                continue;
            }
            path.pop_back();
            if (!path.empty())
                path.back()->removeChildBone(bone, false);
        }
    }
    child->setParentBone(nullptr);
    child->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    m_children->removeObject(child);
}

void TSBone::removeFromParent(bool recursion)
{
    if (m_parentBone)
        m_parentBone->removeChildBone(this, recursion);
}

TSArray* TSBone::getColliderBodyList()
{
    TSDecorativeDisplay* current = m_displayManager->getCurrentDecorativeDisplay();
    TSColliderDetector* detector = current ? current->getColliderDetector() : nullptr;
    return detector ? detector->getColliderBodyList() : nullptr;
}

TSNode* TSBone::getDisplayRenderNode()
{
    return m_displayManager->getDisplayRenderNode();
}

int TSBone::getDisplayRenderNodeType()
{
    return m_displayManager->getDisplayRenderNodeType();
}

void TSBone::changeDisplayWithIndex(int index, bool force)
{
    m_displayManager->changeDisplayWithIndex(index, force);
}

} // namespace extension
} // namespace tessera
