/*
 * Animates one widget from key frames kept in one list per kind. Reading the dictionary fills the
 * lists and looks the widget up by its action tag; setting the unit time then turns each list into
 * a sequence and joins them in a spawn, which playAction runs. updateActionToTimeLine instead puts
 * the widget straight into its state at a given time, without running anything on it. Both ways
 * take neighbouring frames of a list as consecutive in time.
 */
#include "gui/TimelineNode.h"

#include "actions/TSActionInterval.h"
#include "gui/JsonValueHelper.h"
#include "gui/UIWidget.h"
#include "gui/UIWidgetFinder.h"
#include "scene/TSNode.h"

namespace tessera {
namespace extension {

namespace {

// Frames from one key frame to the next (negative when they stand out of order), without overflow.
float framesBetween(ActionFrame* from, ActionFrame* to)
{
    // Every int is exact in a double, so even the difference of the extreme indices is held.
    return float(double(to->getFrameIndex()) - double(from->getFrameIndex()));
}

} // namespace

ActionNode::ActionNode()
    : m_unitTime(0.1f), m_actionTag(0), m_object(nullptr), m_widget(nullptr), m_spawn(nullptr),
      m_action(nullptr), m_frameLists{}
{
    // By reference, so that the new array lands in the member and not in a loop copy. The retain
    // is balanced in the destructor.
    for (TSArray*& list : m_frameLists) {
        list = TSArray::create();
        list->retain();
    }
}

ActionNode::~ActionNode()
{
    // The played action holds the spawn with a reference of its own: both go.
    TS_SAFE_RELEASE(m_action);
    TS_SAFE_RELEASE(m_spawn);
    TS_SAFE_RELEASE(m_widget);
    for (TSArray* list : m_frameLists) {
        list->removeAllObjects();
        list->release();
    }
}

void ActionNode::addFrame(ActionFrame* frame, int index, int easingType, const std::vector<float>& parameters)
{
    // Takes over the reference that came with new; from here on the list's own reference keeps the
    // frame.
    frame->autorelease();
    frame->setEasingType(easingType);
    frame->setEasingParameter(parameters);
    frame->setFrameIndex(index);
    // Frames are appended in reading order and never sorted, so the file's order is the playing
    // order.
    m_frameLists[frame->getFrameType()]->addObject(frame);
}

void ActionNode::initWithDictionary(const rapidjson::Value& dic, TSObject* root)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    setActionTag(json->getIntValue(dic, "ActionTag"));
    const rapidjson::Value& frames = json->getSubValue(dic, "actionframelist");
    const int frameCount = JsonValueHelper::sizeOf(frames);
    for (int i = 0; i < frameCount; ++i) {
        const rapidjson::Value& entry = json->getValueAt(frames, i);
        int index = json->getIntValue(entry, "frameid");
        int easingType = json->getIntValue(entry, "tweenType");
        std::vector<float> parameters;
        const rapidjson::Value& tween = json->getSubValue(entry, "tweenParameter");
        const int parameterCount = JsonValueHelper::sizeOf(tween);
        for (int j = 0; j < parameterCount; ++j)
            parameters.push_back(JsonValueHelper::floatOf(json->getValueAt(tween, j)));

        // One entry can yield a frame of each kind, all with the same index and easing. The first
        // key of a group decides alone: an entry with "positiony" but no "positionx" makes no move
        // frame.
        if (json->hasMember(entry, "positionx")) {
            auto* frame = new ActionMoveFrame();
            frame->setPosition(
                TSPoint(json->getFloatValue(entry, "positionx"), json->getFloatValue(entry, "positiony")));
            addFrame(frame, index, easingType, parameters);
        }
        if (json->hasMember(entry, "scalex")) {
            auto* frame = new ActionScaleFrame();
            frame->setScaleX(json->getFloatValue(entry, "scalex"));
            frame->setScaleY(json->getFloatValue(entry, "scaley"));
            addFrame(frame, index, easingType, parameters);
        }
        if (json->hasMember(entry, "rotation")) {
            auto* frame = new ActionRotationFrame();
            frame->setRotation(json->getFloatValue(entry, "rotation"));
            addFrame(frame, index, easingType, parameters);
        }
        if (json->hasMember(entry, "opacity")) {
            auto* frame = new ActionFadeFrame();
            frame->setOpacity(json->getIntValue(entry, "opacity"));
            addFrame(frame, index, easingType, parameters);
        }
        if (json->hasMember(entry, "colorr")) {
            auto* frame = new ActionTintFrame();
            auto byte = [&](const char* key) {
                // Keeps the low byte, so 256 becomes 0 and -1 becomes 255.
                return static_cast<unsigned char>(json->getIntValue(entry, key) & 0xff);
            };
            frame->setColor(tsColorRGB8{byte("colorr"), byte("colorg"), byte("colorb")});
            addFrame(frame, index, easingType, parameters);
        }
    }
    // The search needs the action tag read above. No actions are built yet; that waits for
    // setUnitTime.
    initActionNodeFromRoot(root);
}

void ActionNode::initActionNodeFromRoot(TSObject* root)
{
    auto* widget = dynamic_cast<ui::Widget*>(root);
    if (!widget)
        return;
    // When no widget carries the tag, the object set before stays.
    if (ui::Widget* found = ui::WidgetFinder::findWidgetByActionTag(widget, m_actionTag))
        setObject(found);
}

void ActionNode::setObject(TSObject* object)
{
    ui::WidgetReference* widget = nullptr;
    if (auto* asWidget = dynamic_cast<ui::Widget*>(object)) {
        widget = asWidget->getReference();
        // Retained before the old one is released, so that setting the same widget again can't
        // drop its reference object to zero in between. Only the reference object is retained, not
        // the widget.
        widget->retain();
    }
    TS_SAFE_RELEASE(m_widget);
    m_widget = widget;
    m_object = object;
}

TSObject* ActionNode::getObject() const
{
    // A widget is asked for through its reference each time, never through m_object. Any other
    // object is a plain pointer without a retain, so its owner must keep it alive while this node
    // uses it.
    if (m_widget)
        return m_widget->get();
    return m_object;
}

TSNode* ActionNode::getActionNode()
{
    // Null when there is no object or when it is not a node, which the callers test before acting.
    return dynamic_cast<TSNode*>(getObject());
}

void ActionNode::setUnitTime(float unitTime)
{
    m_unitTime = unitTime;
    refreshActionProperty();
}

TSSpawn* ActionNode::refreshActionProperty()
{
    // Without an object the spawn built earlier, if any, is left as it is.
    if (!getObject())
        return nullptr;
    TSArray* sequences = TSArray::create();
    for (TSArray* list : m_frameLists) {
        if (list->count() == 0)
            continue;
        TSArray* steps = TSArray::create();
        for (unsigned int j = 0; j < list->count(); ++j) {
            auto* frame = static_cast<ActionFrame*>(list->objectAtIndex(j));
            if (j == 0) {
                // The first frame becomes a step of no duration that puts the property at its
                // starting value. Frames 0, 10 and 25 at 0.1 seconds give steps of 0, 1 and 1.5
                // seconds.
                if (TSActionInterval* step = frame->getAction(0))
                    steps->addObject(step);
                continue;
            }
            auto* previous = static_cast<ActionFrame*>(list->objectAtIndex(j - 1));
            float duration = framesBetween(previous, frame) * m_unitTime;
            // The previous frame is passed along because a rotation turns by the difference from
            // it.
            if (TSActionInterval* step = frame->getAction(duration, previous))
                steps->addObject(step);
        }
        if (TSSequence* sequence = TSSequence::create(steps))
            sequences->addObject(sequence);
    }
    // The last play's action wraps the old spawn, so both are dropped together. Until the next
    // playAction, isActionDoneOnce reports true.
    TS_SAFE_RELEASE_NULL(m_action);
    TS_SAFE_RELEASE_NULL(m_spawn);
    m_spawn = TSSpawn::create(sequences);
    TS_SAFE_RETAIN(m_spawn);
    return m_spawn;
}

void ActionNode::playAction()
{
    if (!getObject() || !m_spawn)
        return;
    TS_SAFE_RELEASE_NULL(m_action);
    // Each play gets a fresh sequence around the same spawn, so the spawn can be played again
    // without being rebuilt. The nullptr ends the argument list.
    m_action = TSSequence::create(m_spawn, nullptr);
    TS_SAFE_RETAIN(m_action);
    runAction();
}

void ActionNode::runAction()
{
    TSNode* node = getActionNode();
    if (node && m_action)
        node->runAction(m_action);
}

void ActionNode::stopAction()
{
    TSNode* node = getActionNode();
    if (node && m_action)
        node->stopAction(m_action);
}

// A node that was never played counts as done too.
bool ActionNode::isActionDoneOnce()
{
    // A play whose widget went is over, wherever it stood.
    return !m_action || m_action->isDone() || !getObject();
}

// Looks only at the first frame of each list, which is the earliest as long as the file gives the
// frames in ascending order. Without any frames this and getLastFrameIndex both return 0, which
// makes the span 0.
int ActionNode::getFirstFrameIndex()
{
    int first = 99999;
    bool any = false;
    for (TSArray* list : m_frameLists) {
        if (list->count() == 0)
            continue;
        any = true;
        int index = static_cast<ActionFrame*>(list->objectAtIndex(0))->getFrameIndex();
        if (index < first)
            first = index;
    }
    return any ? first : 0;
}

int ActionNode::getLastFrameIndex()
{
    int last = -1;
    bool any = false;
    for (TSArray* list : m_frameLists) {
        if (list->count() == 0)
            continue;
        any = true;
        int index = static_cast<ActionFrame*>(list->lastObject())->getFrameIndex();
        if (index > last)
            last = index;
    }
    return any ? last : 0;
}

bool ActionNode::updateActionToTimeLine(float time)
{
    bool result = false;
    if (!getActionNode())
        return result; // nothing to put into that state
    for (TSArray* list : m_frameLists) {
        bool reached = false;
        for (unsigned int j = 0; j < list->count() && !reached; ++j) {
            auto* frame = static_cast<ActionFrame*>(list->objectAtIndex(j));
            float frameTime = float(frame->getFrameIndex()) * m_unitTime;
            if (frameTime == time) {
                easingToFrame(1.0f, 1.0f, nullptr, frame);
                result = true;
                reached = true;
            } else if (frameTime > time) {
                if (j == 0) {
                    // Before the kind's first frame the property already takes that frame's value.
                    easingToFrame(1.0f, 1.0f, nullptr, frame);
                    result = false;
                } else {
                    auto* src = static_cast<ActionFrame*>(list->objectAtIndex(j - 1));
                    // The previous frame met neither test, so its time lies before `time` and the
                    // duration is above zero. With frames 10 and 20 at 0.1 seconds and a time of
                    // 1.25, the duration is 1, the delay 0.25 and the progress 0.25.
                    float duration = framesBetween(src, frame) * m_unitTime;
                    float delay = time - float(src->getFrameIndex()) * m_unitTime;
                    // The source frame has to be applied in full first: the next action starts
                    // from the node's current value, so without this it would blend from whatever
                    // state the widget was in.
                    easingToFrame(duration, 1.0f, nullptr, src);
                    easingToFrame(duration, delay / duration, src, frame);
                    result = true;
                }
                reached = true;
            }
        }
        // Past the kind's last frame the property keeps that frame's value.
        if (!reached && list->count() > 0)
            easingToFrame(1.0f, 1.0f, nullptr, static_cast<ActionFrame*>(list->lastObject()));
    }
    return result;
}

void ActionNode::easingToFrame(float duration, float delayTime, ActionFrame* srcFrame, ActionFrame* destFrame)
{
    TSActionInterval* action = destFrame->getAction(duration, srcFrame);
    TSNode* node = getActionNode();
    if (!action || !node)
        return;
    // The action is started and updated by hand and never handed to the node to run. The argument
    // of update is a progress, where 1 means the frame's full value, not a time in seconds.
    action->startWithTarget(node);
    action->update(delayTime);
}

} // namespace extension
} // namespace tessera
