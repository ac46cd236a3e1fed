#ifndef TESSERA_STUDIO_ARMATURE_TSBONE_H
#define TESSERA_STUDIO_ARMATURE_TSBONE_H

#include <string>

#include "Studio/Armature/TSArmatureData.h"
#include "core/TSAffineTransform.h"
#include "scene/TSNode.h"

namespace tessera {
namespace extension {

class TSArmature;
class TSDisplayManager;
class TSTween;

/**
 * One bone of an armature: a node child of its armature that holds its rest
 * data, its animated (tween) data, its transform in the armature's space and
 * what it shows. Child bones hang in the node's child array without being
 * node children of it; the armature updates its top bones every frame and
 * each bone updates its children.
 */
class TSBone : public TSNodeRGBA {
public:
    static TSBone* create(const char* name);

    TSBone();
    ~TSBone() override;

    bool init() override { return init(nullptr); }
    virtual bool init(const char* name);

    void update(float dt) override;
    /** Leaves the running tree without walking the child bones: they are the armature's children. */
    void onExit() override;
    void setZOrder(int zOrder) override;
    AffineTransform nodeToWorldTransform() override;
    void setOpacity(unsigned char opacity) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    void setColor(const tsColorRGB8& color) override;
    void updateDisplayedColor(const tsColorRGB8& parentColor) override;

    virtual void setTransformDirty(bool dirty) { m_boneTransformDirty = dirty; }
    virtual bool isTransformDirty() { return m_boneTransformDirty; }
    /** Stores the function and marks the blend dirty when it differs in either factor. */
    virtual void setBlendFunc(const _tsBlendFunc& blendFunc);
    virtual _tsBlendFunc getBlendFunc() { return m_blendFunc; }
    virtual void setBlendDirty(bool dirty) { m_blendDirty = dirty; }
    virtual bool isBlendDirty() { return m_blendDirty; }
    /** The bone's transform in its armature's space. */
    virtual AffineTransform nodeToArmatureTransform() { return m_worldTransform; }
    /** The collision bodies of the current display, or null. */
    virtual TSArray* getColliderBodyList();
    virtual TSBoneData* getBoneData() { return m_boneData; }
    virtual void setBoneData(TSBoneData* boneData);
    virtual TSArmature* getArmature() { return m_armature; }
    virtual void setArmature(TSArmature* armature);
    virtual TSArmature* getChildArmature() { return m_childArmature; }
    /**
     * Shows `armature` as this bone's child armature (null: none); the bone
     * becomes its parent bone. The one let go of hangs on no bone any more,
     * unless another bone took it. An armature the bone hangs in (its own,
     * or one above it) is not taken: logged, and the bone shows none.
     */
    virtual void setChildArmature(TSArmature* armature);
    virtual TSDisplayManager* getDisplayManager() { return m_displayManager; }
    virtual void setDisplayManager(TSDisplayManager* manager) { m_displayManager = manager; }
    virtual bool getIgnoreMovementBoneData() { return m_ignoreMovementBoneData; }
    virtual void setIgnoreMovementBoneData(bool ignore) { m_ignoreMovementBoneData = ignore; }
    virtual void applyParentTransform(TSBone* parent);
    /** The animated transform, z order and colour (relative to the rest data from version 0.3). */
    virtual TSFrameData* getTweenData() { return m_tweenData; }
    virtual std::string getName() { return m_name; }
    virtual void setName(std::string name) { m_name = std::move(name); }
    /** The transform in the armature's space as a record. */
    virtual TSBaseData* getWorldInfo() { return &m_worldInfo; }

    void addChildBone(TSBone* child);
    void removeChildBone(TSBone* child, bool recursion);
    void removeFromParent(bool recursion);
    TSTween* getTween() { return m_tween; }
    TSBone* getParentBone() { return m_parentBone; }
    void setParentBone(TSBone* parent) { m_parentBone = parent; }
    void updateZOrder();
    void updateColor();
    /**
     * `armature`, one of this bone's displays, hangs on no bone any more
     * when it names this one as its parent bone: called whenever the bone
     * lets go of it, so that it never keeps a bone that may be gone.
     */
    void detachArmature(TSArmature* armature);
    TSNode* getDisplayRenderNode();
    int getDisplayRenderNodeType();
    void changeDisplayWithIndex(int index, bool force);
    /** Asks the memory for what the frame's update reads of the bone; changes nothing. */
    void prefetch() const
    {
#if defined(__GNUC__)
        __builtin_prefetch(this);
        __builtin_prefetch(&m_position);
        __builtin_prefetch(&m_children);
        __builtin_prefetch(&m_boneTransformDirty);
        __builtin_prefetch(&m_worldInfo.skewY);
        __builtin_prefetch(&m_tweenDataStorage.x);
#endif
    }

private:
    TSBone(const TSBone&) = delete;
    TSBone& operator=(const TSBone&) = delete;

    /** Whether `armature` is this bone's armature or one that it hangs in, further up. */
    bool hangsIn(TSArmature* armature);
    /** Places this bone and its display from its tween data and its parent; its children are left. */
    void updateOwn(float dt);

    TSBoneData* m_boneData;
    TSArmature* m_armature;
    TSArmature* m_childArmature;
    TSDisplayManager* m_displayManager;
    bool m_ignoreMovementBoneData;
    /** Reference-counted: the playing animation may still list it when the bone goes. */
    TSTween* m_tween;
    /** Points to the record kept in the bone below, read with it every frame. */
    TSFrameData* m_tweenData;
    std::string m_name;
    TSBone* m_parentBone;
    bool m_boneTransformDirty;
    AffineTransform m_worldTransform;
    /** Kept in the bone, beside the transform it feeds. */
    TSBaseData m_worldInfo;
    TSBone* m_armatureParentBone;
    float m_dataVersion;
    _tsBlendFunc m_blendFunc;
    bool m_blendDirty;
    TSFrameData m_tweenDataStorage;
};

} // namespace extension
} // namespace tessera

#endif
