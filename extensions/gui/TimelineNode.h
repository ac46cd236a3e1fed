#ifndef TESSERA_GUI_TIMELINENODE_H
#define TESSERA_GUI_TIMELINENODE_H

#include <rapidjson/document.h>

#include "core/TSArray.h"
#include "core/TSObject.h"
#include "gui/TimelineFrame.h"

namespace tessera {

class TSNode;
class TSSequence;
class TSSpawn;

namespace ui {
class WidgetReference;
}

namespace extension {

/**
 * The key frames of one widget in one UI animation, one list per kind of
 * frame in the order of the file. The frames of each kind become a sequence
 * of actions (the first reached at once, each later one over the time since
 * the one before) and all kinds run side by side in one spawn. The node can
 * play that spawn on its widget, stop it, or put the widget straight into
 * the state of any time.
 *
 * The widget is found in the tree by its action tag and is not retained:
 * the tree owns it. The node learns of its end, after which it has no
 * object and plays nothing.
 */
class ActionNode : public TSObject {
public:
    ActionNode();
    ~ActionNode() override;

    /**
     * Puts the object into the state the frames give for `time` (seconds);
     * a kind whose frames all lie before `time` holds its last value. True when the last kind that had a frame at or after `time` lay on or
     * between its frames; false when `time` came before that kind's first
     * frame, no kind reached it or there is no object.
     */
    virtual bool updateActionToTimeLine(float time);
    /** Runs the frames' spawn on the object from the start; nothing without object or frames. */
    virtual void playAction();
    /** Stops the running play. */
    virtual void stopAction();
    /** Reads the node's action tag and frames from one element of an animation's node list, then finds its widget under root. */
    virtual void initWithDictionary(const rapidjson::Value& dic, TSObject* root);
    /** True when nothing has been played or the last play has ended. */
    virtual bool isActionDoneOnce();
    /** The object as a node; null when there is none or it is no node. */
    virtual TSNode* getActionNode();
    /** Builds the spawn again from the frames and the unit time; null without object or frames. */
    virtual TSSpawn* refreshActionProperty();
    /** Runs the played action on the object. */
    virtual void runAction();
    /** Makes the widget under `root` (a widget) with this node's action tag the object, when there is one. */
    virtual void initActionNodeFromRoot(TSObject* root);
    /** Starts the action to destFrame (from srcFrame) on the object and sets it at `delayTime` (0 to 1) of its way. */
    virtual void easingToFrame(float duration, float delayTime, ActionFrame* srcFrame, ActionFrame* destFrame);

    void setActionTag(int tag) { m_actionTag = tag; }
    int getActionTag() const { return m_actionTag; }
    /**
     * Not retained. A widget is followed to its end (the object is null
     * from then on); any other object must outlive the node or be replaced.
     */
    void setObject(TSObject* object);
    TSObject* getObject() const;
    /** Seconds per frame index; builds the spawn again. */
    void setUnitTime(float unitTime);
    float getUnitTime() const { return m_unitTime; }
    /** The smallest index among the first frames of each kind; 0 without frames. */
    int getFirstFrameIndex();
    /** The largest index among the last frames of each kind; 0 without frames. */
    int getLastFrameIndex();
    /** The frames of one kind (ActionFrameType), in file order. */
    TSArray* getFrames(int frameType) const { return m_frameLists[frameType]; }

private:
    void addFrame(ActionFrame* frame, int index, int easingType, const std::vector<float>& parameters);

    float m_unitTime;
    int m_actionTag;
    TSObject* m_object;
    /** The object's weak reference when it is a widget. */
    ui::WidgetReference* m_widget;
    TSSpawn* m_spawn;
    TSSequence* m_action;
    TSArray* m_frameLists[kKeyframeMax];
};

} // namespace extension
} // namespace tessera

#endif
