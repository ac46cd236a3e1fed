#ifndef TESSERA_STUDIO_ARMATURE_DISPLAY_TSSKIN_H
#define TESSERA_STUDIO_ARMATURE_DISPLAY_TSSKIN_H

#include <string>

#include "Studio/Armature/TSArmatureData.h"
#include "sprites/TSSprite.h"

namespace tessera {
namespace extension {

class TSArmature;
class TSBone;

/**
 * An image shown by a bone. It never draws itself: the armature's draw asks
 * it for its quad, placed by the skin's own transform relative to its bone
 * and the bone's transform in the armature, and appended to the atlas of its
 * texture.
 */
class TSSkin : public TSSprite {
public:
    static TSSkin* create();
    /** Null when the sprite frame cache has no frame of that name. */
    static TSSkin* createWithSpriteFrameName(const char* name);

    TSSkin();

    bool initWithSpriteFrameName(const char* name) override;
    bool initWithFile(const char* fileName) override;
    void updateTransform() override;
    AffineTransform nodeToWorldTransform() override;

    virtual const TSBaseData& getSkinData() { return m_skinData; }
    virtual void setSkinData(const TSBaseData& data);
    virtual TSBone* getBone() { return m_bone; }
    /**
     * Stores the bone and takes its armature and that armature's atlas for
     * the skin's texture; none of either when the bone has no armature.
     */
    virtual void setBone(TSBone* bone);
    virtual std::string getDisplayName() { return m_displayName; }

    /** Places the skin in the armature's space from its bone's transform. */
    void updateArmatureTransform();

    /** Asks the memory for what updateArmatureTransform() reads and writes; changes nothing. */
    void prefetch() const
    {
#if defined(__GNUC__)
        __builtin_prefetch(&m_skinTransform);
        __builtin_prefetch(&m_transform);
#endif
    }

private:
    TSBaseData m_skinData;
    TSBone* m_bone;
    TSArmature* m_armature;
    AffineTransform m_skinTransform;
    std::string m_displayName;
};

} // namespace extension
} // namespace tessera

#endif
