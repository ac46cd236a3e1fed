#ifndef TESSERA_STUDIO_ARMATURE_DISPLAY_TSDISPLAYMANAGER_H
#define TESSERA_STUDIO_ARMATURE_DISPLAY_TSDISPLAYMANAGER_H

#include "Studio/Armature/TSArmatureData.h"
#include "core/TSArray.h"
#include "core/TSGeometry.h"
#include "scene/TSNode.h"

namespace tessera {
namespace extension {

class TSBone;
class TSColliderDetector;

/** One display of a bone: its data and the node made for it. */
class TSDecorativeDisplay : public TSObject {
public:
    static TSDecorativeDisplay* create();

    TSDecorativeDisplay();
    ~TSDecorativeDisplay() override;

    virtual bool init() { return true; }
    virtual TSNode* getDisplay() { return m_display; }
    virtual void setDisplay(TSNode* display);
    virtual TSDisplayData* getDisplayData() { return m_displayData; }
    virtual void setDisplayData(TSDisplayData* data);
    virtual TSColliderDetector* getColliderDetector() { return m_colliderDetector; }
    virtual void setColliderDetector(TSColliderDetector* detector);

private:
    TSDecorativeDisplay(const TSDecorativeDisplay&) = delete;
    TSDecorativeDisplay& operator=(const TSDecorativeDisplay&) = delete;

    TSNode* m_display;
    TSDisplayData* m_displayData;
    TSColliderDetector* m_colliderDetector;
};

/** A bone's displays and the one it shows. */
class TSDisplayManager : public TSObject {
public:
    TSDisplayManager();
    ~TSDisplayManager() override;

    bool init(TSBone* bone);

    /** Makes one decorative display per display record of `boneData`. */
    virtual void initDisplayList(TSBoneData* boneData);
    virtual void setCurrentDecorativeDisplay(TSDecorativeDisplay* decoDisplay);
    virtual TSDecorativeDisplay* getCurrentDecorativeDisplay() { return m_currentDecoDisplay; }
    /** The display at `index`, or null outside the list. */
    virtual TSDecorativeDisplay* getDecorativeDisplayByIndex(int index);
    virtual void setVisible(bool visible);
    virtual bool isVisible() { return m_visible; }
    /**
     * Whether the world point lies on the image shown: the display node's
     * child of tag 0 when it has one, else the image itself. False while
     * hidden, without a display, and for a display that is not an image.
     */
    virtual bool containPoint(const TSPoint& point);
    virtual bool containPoint(float x, float y);
    virtual bool getForceChangeDisplay() { return m_forceChangeDisplay; }
    virtual void setForceChangeDisplay(bool force) { m_forceChangeDisplay = force; }

    /**
     * Shows the display at `index`; a negative index shows nothing, and so
     * does an index past the end of the list (logged). `force` keeps key
     * frames from changing the display until a call without it.
     */
    void changeDisplayWithIndex(int index, bool force);
    TSNode* getDisplayRenderNode() { return m_displayRenderNode; }
    int getDisplayRenderNodeType() { return m_displayType; }
    /** Asks the memory for the display node and its type; changes nothing. */
    void prefetch() const
    {
#if defined(__GNUC__)
        __builtin_prefetch(&m_displayRenderNode);
        __builtin_prefetch(&m_displayType);
#endif
    }
    int getCurrentDisplayIndex() const
    {
        return m_displayIndex;
    }
    /**
     * The displays follow the bone into its armature, or out of it: skins
     * take its atlases, child armatures (those of the displays and one
     * given to the bone in code) the atlases of its tree, particle systems
     * it as their parent; none of them keeps an armature the bone left.
     * Called whenever the bone's armature is set.
     */
    void followArmature();
    /** Display nodes that name `parent` without being its children forget it. */
    void forgetParent(TSNode* parent);
    /** The current display's box in the armature's space; zero without one. */
    Rect getBoundingBox();

private:
    TSDisplayManager(const TSDisplayManager&) = delete;
    TSDisplayManager& operator=(const TSDisplayManager&) = delete;

    /** Lets go of the display list; the armatures in it hang on the bone no more. */
    void dropDisplayList();

    TSArray* m_decoDisplayList;
    TSNode* m_displayRenderNode;
    int m_displayType;
    TSDecorativeDisplay* m_currentDecoDisplay;
    int m_displayIndex;
    bool m_forceChangeDisplay;
    bool m_visible;
    TSBone* m_bone;
};

} // namespace extension
} // namespace tessera

#endif
