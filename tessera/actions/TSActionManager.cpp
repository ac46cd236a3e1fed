#include "actions/TSActionManager.h"

#include <cstdlib>

#include <uthash.h>

#include "actions/TSAction.h"
#include "core/tsObjectArray.h"
#include "scene/TSNode.h"

namespace tessera {

/** The actions of one target. */
struct ActionTargetEntry {
    /** The target's actions in order of arrival, retained. */
    tsObjectArray* actions;
    /** The key; retained while the entry exists. */
    TSObject* target;
    /**
     * Slot of the action being stepped. Signed so that removing the action
     * in slot 0 can move it "before the first slot" and the stepping loop
     * resumes at slot 0 without skipping or repeating anything.
     */
    int actionIndex;
    TSAction* currentAction;
    /** The current action was removed during its step and is kept alive by an extra reference. */
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

TSActionManager::TSActionManager() : m_targets(nullptr), m_currentTarget(nullptr), m_currentTargetSalvaged(false)
{
}

TSActionManager::~TSActionManager()
{
    for (ActionTargetEntry* entry = m_targets; entry != nullptr;) {
        auto* next = static_cast<ActionTargetEntry*>(entry->hh.next);
        removeAllActionsFromTarget(entry->target);
        entry = next;
    }
}

ActionTargetEntry* TSActionManager::findEntry(TSObject* target) const
{
    ActionTargetEntry* entry = nullptr;
    // Keyed by the whole pointer: two targets never share an entry.
    HASH_FIND_PTR(m_targets, &target, entry);
    return entry;
}

void TSActionManager::deleteTargetEntry(ActionTargetEntry* entry)
{
    // Out of the table first: whatever the releases below set off no longer
    // finds this entry.
    HASH_DEL(m_targets, entry);
    tsObjectArrayFree(&entry->actions);
    TSObject* target = entry->target;
    std::free(entry);
    target->release();
}

void TSActionManager::addAction(TSAction* action, TSObject* target, bool paused)
{
    if (!action || !target)
        return;

    ActionTargetEntry* entry = findEntry(target);
    if (!entry) {
        entry = static_cast<ActionTargetEntry*>(std::calloc(1, sizeof(ActionTargetEntry)));
        if (!entry)
            std::abort();
        entry->paused = paused;
        entry->target = target;
        entry->actions = tsObjectArrayNew(4);
        target->retain();
        HASH_ADD_PTR(m_targets, target, entry);
    }

    tsObjectArrayAppendObjectWithResize(entry->actions, action);
    action->startWithTarget(static_cast<TSNode*>(target));
}

void TSActionManager::removeActionAtIndex(unsigned int index, ActionTargetEntry* entry)
{
    auto* action = static_cast<TSAction*>(entry->actions->arr[index]);
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        // It is being stepped right now: keep it alive until the step returns.
        action->retain();
        entry->currentActionSalvaged = true;
    }

    tsObjectArrayRemoveObjectAtIndex(entry->actions, index, false);
    if (entry->actionIndex >= static_cast<int>(index))
        --entry->actionIndex;

    if (entry->actions->num == 0) {
        if (entry == m_currentTarget)
            m_currentTargetSalvaged = true;
        else
            deleteTargetEntry(entry);
    }
    action->release();
}

void TSActionManager::removeAction(TSAction* action)
{
    if (!action)
        return;
    ActionTargetEntry* entry = findEntry(action->m_originalTarget);
    if (!entry)
        return;
    const unsigned int index = tsObjectArrayIndexOfObject(entry->actions, action);
    if (index != TS_INVALID_INDEX)
        removeActionAtIndex(index, entry);
}

void TSActionManager::removeAllActionsFromTarget(TSObject* target)
{
    if (!target)
        return;
    ActionTargetEntry* entry = findEntry(target);
    if (!entry)
        return;

    if (entry->currentAction && !entry->currentActionSalvaged &&
        tsObjectArrayContainsObject(entry->actions, entry->currentAction)) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    // Any action added later during this run is stepped from the first slot.
    entry->actionIndex = -1;
    tsObjectArrayRemoveAllObjects(entry->actions);

    if (entry == m_currentTarget)
        m_currentTargetSalvaged = true;
    else
        deleteTargetEntry(entry);
}

void TSActionManager::pauseTarget(TSObject* target)
{
    if (ActionTargetEntry* entry = target ? findEntry(target) : nullptr)
        entry->paused = true;
}

void TSActionManager::resumeTarget(TSObject* target)
{
    if (ActionTargetEntry* entry = target ? findEntry(target) : nullptr)
        entry->paused = false;
}

unsigned int TSActionManager::getNumberOfRunningActionsInTarget(TSObject* target)
{
    ActionTargetEntry* entry = target ? findEntry(target) : nullptr;
    return entry && entry->actions ? entry->actions->num : 0;
}

void TSActionManager::update(float dt)
{
    for (ActionTargetEntry* entry = m_targets; entry != nullptr;) {
        m_currentTarget = entry;
        m_currentTargetSalvaged = false;

        if (!entry->paused) {
            // The count is read anew for every slot: actions may come and go
            // while one of them is stepped.
            for (entry->actionIndex = 0; entry->actionIndex < static_cast<int>(entry->actions->num);
                 ++entry->actionIndex) {
                auto* action = static_cast<TSAction*>(entry->actions->arr[entry->actionIndex]);
                if (!action)
                    continue;
                entry->currentAction = action;
                entry->currentActionSalvaged = false;

                action->step(dt);

                if (!entry->currentActionSalvaged && action->isDone()) {
                    action->stop();
                    if (!entry->currentActionSalvaged) {
                        // Not salvaged: it is still in the list, normally in its own slot.
                        entry->currentAction = nullptr;
                        unsigned int index = static_cast<unsigned int>(entry->actionIndex);
                        if (entry->actionIndex < 0 || index >= entry->actions->num ||
                            entry->actions->arr[index] != action)
                            index = tsObjectArrayIndexOfObject(entry->actions, action);
                        if (index != TS_INVALID_INDEX)
                            removeActionAtIndex(index, entry);
                    }
                }
                if (entry->currentActionSalvaged) {
                    // Removed while it ran: drop the reference that kept it alive.
                    entry->currentActionSalvaged = false;
                    action->release();
                }
                entry->currentAction = nullptr;
            }
        }

        // Taken only now: the run may have deleted the entry that followed.
        auto* next = static_cast<ActionTargetEntry*>(entry->hh.next);
        if (m_currentTargetSalvaged && entry->actions->num == 0)
            deleteTargetEntry(entry);
        entry = next;
    }
    m_currentTarget = nullptr;
}

} // namespace tessera
