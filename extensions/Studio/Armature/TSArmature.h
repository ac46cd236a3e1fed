#ifndef TESSERA_STUDIO_ARMATURE_TSARMATURE_H
#define TESSERA_STUDIO_ARMATURE_TSARMATURE_H

#include <string>

#include "Studio/Armature/TSArmatureData.h"
#include "core/TSDictionary.h"
#include "scene/TSNode.h"
#include "textures/TSTextureProtocol.h"

namespace tessera {
class TSTexture2D;
class TSTextureAtlas;
namespace extension {

class TSArmatureAnimation;
class TSBatchNode;
class TSBone;

/**
 * The node of one skeletal animation, built by name from the data manager's
 * armature and animation records. It holds its bones as node children and
 * draws their displays itself in one pass, batching images by texture; a
 * child armature (the display of another armature's bone) draws into its
 * top armature's atlases.
 */
class TSArmature : public TSNodeRGBA, public TSBlendProtocol {
public:
    /** Armatures nested deeper than this (a child armature showing itself) are not built. */
    static constexpr int kMaxNesting = 8;
    /**
     * At most this many armatures are built by one call of create: the
     * armature and all those nested in it (each bone builds the armatures of
     * all its displays). The others are not built, with one log line.
     */
    static constexpr int kMaxBuiltTogether = 256;

    static TSArmature* create(const char* name);
    static TSArmature* create(const char* name, TSBone* parentBone);

    TSArmature();
    ~TSArmature() override;

    void update(float dt) override;
    bool init() override { return init(nullptr); }
    void onEnter() override;
    void onExit() override;
    void draw() override;
    void visit() override;
    AffineTransform nodeToParentTransform() override;

    /**
     * Rebuilds the armature from the records of `name`: bones, first pose,
     * offset. A name without armature records builds an empty armature and
     * logs it; an empty name builds a new empty armature "new_armature".
     */
    virtual bool init(const char* name);
    virtual bool init(const char* name, TSBone* parentBone);
    virtual void addBone(TSBone* bone, const char* parentName);
    virtual TSBone* getBone(const char* name) const;
    virtual void changeBoneParent(TSBone* bone, const char* parentName);
    virtual void removeBone(TSBone* bone, bool recursion);
    /** The bones' displays' box in the armature's parent space. */
    virtual Rect boundingBox();
    virtual void updateOffsetPoint();
    void setBlendFunc(_tsBlendFunc blendFunc) override { m_blendFunc = blendFunc; }
    _tsBlendFunc getBlendFunc() override { return m_blendFunc; }
    /** Replaces the player (the armature owns it and releases the old one). */
    virtual void setAnimation(TSArmatureAnimation* animation);
    virtual TSArmatureAnimation* getAnimation() { return m_animation; }
    /** The atlas for quads of `texture` (the top armature's when nested). */
    virtual TSTextureAtlas* getTextureAtlasWithTexture(TSTexture2D* texture);
    /**
     * Outlines every bone's collision contours (those of the displays shown)
     * with the drawing primitives, where they stand in the armature's parent
     * space: for seeing them, from a draw in that space.
     */
    virtual void drawContour();

    virtual TSArmatureData* getArmatureData() { return m_armatureData; }
    /** Kept (retained) while the armature uses it: the file it came from may be unloaded meanwhile. */
    virtual void setArmatureData(TSArmatureData* data);
    /** A batch node kept for the caller; the armature draws without it. */
    virtual TSBatchNode* getBatchNode() { return m_batchNode; }
    virtual void setBatchNode(TSBatchNode* batchNode) { m_batchNode = batchNode; }
    virtual std::string getName() { return m_name; }
    virtual void setName(std::string name) { m_name = std::move(name); }
    /**
     * The atlas of the batch being gathered while the armature draws (not
     * retained; null between draws). An armature drawn by its parent
     * armature's draw adds to the batch of the armature whose draw runs and
     * gathers none of its own.
     */
    virtual TSTextureAtlas* getTextureAtlas() { return m_textureAtlas; }
    virtual void setTextureAtlas(TSTextureAtlas* atlas) { m_textureAtlas = atlas; }
    virtual TSBone* getParentBone() { return m_parentBone; }
    /** Stores the bone and has every bone take its place again. */
    virtual void setParentBone(TSBone* parentBone);
    virtual float getVersion() { return m_version; }
    virtual void setVersion(float version) { m_version = version; }
    virtual bool getArmatureTransformDirty() { return m_armatureTransformDirty; }

    TSDictionary* getBoneDic() { return m_boneDic; }
    TSAnimationData* getAnimationData() { return m_animationData; }
    /** How many armatures this one is nested in (0 for a top armature). */
    int getNesting();

private:
    TSArmature(const TSArmature&) = delete;
    TSArmature& operator=(const TSArmature&) = delete;

    TSBone* createBone(const char* name);
    /**
     * Before the bones are let go of: those kept elsewhere belong to no
     * armature any more, and their displays forget this one.
     */
    void releaseBones();
    /**
     * Adds the bones' displays, and those of the child armatures they show,
     * to the batch of `batch` (the armature whose draw runs), drawing it
     * wherever it must break. False when an atlas could not grow: the draw
     * ends there.
     */
    bool drawBones(TSArmature* batch);
    /** Draws the batch gathered so far and empties it. */
    void flushBatch();
    void drawSetup();

    TSArmatureData* m_armatureData;
    TSBatchNode* m_batchNode = nullptr;
    TSAnimationData* m_animationData;
    std::string m_name;
    TSTextureAtlas* m_textureAtlas;
    TSBone* m_parentBone;
    float m_version;
    bool m_armatureTransformDirty;
    TSDictionary* m_boneDic;
    TSArray* m_topBoneList;
    _tsBlendFunc m_blendFunc;
    TSPoint m_offsetPoint;
    TSArmatureAnimation* m_animation;
    TSDictionary* m_textureAtlasDic;
};

} // namespace extension
} // namespace tessera

#endif
