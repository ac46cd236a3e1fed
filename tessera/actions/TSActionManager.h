#ifndef TESSERA_ACTIONS_TSACTIONMANAGER_H
#define TESSERA_ACTIONS_TSACTIONMANAGER_H

#include "core/TSObject.h"

namespace tessera {

class TSAction;
struct ActionTargetEntry;

/**
 * Runs the actions of all nodes. The director registers it with the
 * scheduler at kSchedulerPrioritySystem, so its `update` steps every running
 * action before any other per-frame work. Each target (a node) has an entry
 * holding its actions in order of arrival; entries are visited in the order
 * they were created.
 *
 * An action may remove itself, other actions, or its whole target while it
 * is stepped: the action and the entry being run stay alive until the step
 * returns. A finished action is stopped and dropped; removal never calls
 * `stop`. The manager retains every action and every target that has one.
 */
class TSActionManager : public TSObject {
public:
    TSActionManager();
    ~TSActionManager() override;

    /**
     * Appends `action` to the actions of `target` and starts it at once
     * (`startWithTarget`). `paused` counts only when the target has no entry
     * yet. The action must not be in the target's list already.
     */
    void addAction(TSAction* action, TSObject* target, bool paused);
    /** Drops one action; nothing for null or an action that is not running. */
    void removeAction(TSAction* action);
    /** Drops every action of a target; nothing for null or an unknown target. */
    void removeAllActionsFromTarget(TSObject* target);

    /** A paused target keeps its actions, but none of them is stepped. */
    void pauseTarget(TSObject* target);
    void resumeTarget(TSObject* target);

    /** The number of actions of the target, paused or not. */
    unsigned int getNumberOfRunningActionsInTarget(TSObject* target);

    /** The frame step: every action of every unpaused target, once. */
    void update(float dt) override;

private:
    ActionTargetEntry* findEntry(TSObject* target) const;
    void removeActionAtIndex(unsigned int index, ActionTargetEntry* entry);
    void deleteTargetEntry(ActionTargetEntry* entry);

    /** Entries by target, in order of creation. */
    ActionTargetEntry* m_targets;
    /** The entry `update` is running. */
    ActionTargetEntry* m_currentTarget;
    /** The current entry lost all its actions during its run: delete it afterwards. */
    bool m_currentTargetSalvaged;
};

} // namespace tessera

#endif
