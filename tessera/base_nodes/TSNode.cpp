/*
 * Implements the scene tree: a node holds an array of children, a placement in its parent's space,
 * and the timers and actions tied to it. Property setters store values and mark two cached
 * matrices dirty; nodeToParentTransform and parentToNodeTransform rebuild them when next asked.
 * Drawing starts at visit, which applies the matrix, sorts the children if needed, and draws those
 * with negative z before the node and the rest after it. Entering and leaving the stage passes
 * down the tree and resumes or pauses timers and actions. TSNodeRGBA adds an opacity and a color
 * that can cascade from parent to child.
 */
#include "base_nodes/TSNode.h"

#include <cfloat>
#include <cmath>

#include "actions/TSAction.h"
#include "actions/TSActionManager.h"
#include "base/TSDirector.h"
#include "base_nodes/TSCamera.h"
#include "base_nodes/internal/tsRGBACascade.h"
#include "effects/TSGrid.h"
#include "math/GL/matrix.h"
#include "shaders/TSGLProgram.h"
#include "support/component/TSComponent.h"
#include "support/component/TSComponentContainer.h"

namespace tessera {

namespace {

/** Order of arrival handed to children; it only ever grows. */
unsigned int s_globalArrivalOrder = 1;

/** Degrees to radians, single precision. */
constexpr float kDegreesToRadians = 0.017453292f;

ScriptEngineProtocol* scriptEngine()
{
    return TSScriptEngineManager::sharedManager()->getScriptEngine();
}

bool isIdentity(const AffineTransform& t)
{
    return t.a == 1.0f && t.b == 0.0f && t.c == 0.0f && t.d == 1.0f && t.tx == 0.0f &&
           t.ty == 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

TSNode::TSNode()
    : m_fRotationX(0.0f), m_fRotationY(0.0f), m_fScaleX(1.0f), m_fScaleY(1.0f), m_fVertexZ(0.0f),
      m_obPosition(), m_fSkewX(0.0f), m_fSkewY(0.0f), m_obAnchorPointInPoints(), m_obAnchorPoint(),
      m_obContentSize(), m_sAdditionalTransform(AffineTransformIdentity),
      m_sTransform(AffineTransformIdentity), m_sInverse(AffineTransformIdentity),
      m_pCamera(nullptr), m_pGrid(nullptr), m_nZOrder(0), m_pChildren(nullptr),
      m_pParent(nullptr), m_nTag(-1), m_pUserData(nullptr), m_pUserObject(nullptr),
      m_pShaderProgram(nullptr), m_eGLServerState(0), m_uArrivalOrder(0), m_pScheduler(nullptr),
      m_pActionManager(nullptr), m_bRunning(false), m_bTransformDirty(true),
      m_bInverseDirty(true), m_bAdditionalTransformDirty(false), m_bVisible(true),
      m_bIgnoreAnchorPointForPosition(false), m_bReorderChildDirty(false), m_nScriptHandler(0),
      m_nUpdateScriptHandler(0), m_eScriptType(kScriptTypeNone),
      m_pComponentContainer(nullptr), m_bUpdateScheduledByNode(false)
{
    // The node keeps its own references, so a scheduler or action manager set on the director
    // later does not reach nodes that already exist; they need setScheduler or setActionManager.
    TSDirector* director = TSDirector::sharedDirector();
    m_pScheduler = director->getScheduler();
    TS_SAFE_RETAIN(m_pScheduler);
    m_pActionManager = director->getActionManager();
    TS_SAFE_RETAIN(m_pActionManager);

    ScriptEngineProtocol* engine = scriptEngine();
    // The type is sampled once. While it stays kScriptTypeNone, the life cycle methods below
    // forward no events to a script engine, even if one is installed after this node was built.
    m_eScriptType = engine ? engine->getScriptType() : kScriptTypeNone;

    m_pComponentContainer = new TSComponentContainer(this);
}

TSNode::~TSNode()
{
    unregisterScriptHandler();
    if (m_nUpdateScriptHandler) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->removeScriptHandler(m_nUpdateScriptHandler);
        }
        m_nUpdateScriptHandler = 0;
    }

    // The components leave while the scheduler is still known.
    m_pComponentContainer->removeAll();
    TS_SAFE_DELETE(m_pComponentContainer);

    TS_SAFE_RELEASE(m_pActionManager);
    TS_SAFE_RELEASE(m_pScheduler);
    TS_SAFE_RELEASE(m_pCamera);
    TS_SAFE_RELEASE(m_pGrid);
    TS_SAFE_RELEASE(m_pShaderProgram);
    TS_SAFE_RELEASE(m_pUserObject);

    if (m_pChildren) {
        // Children can outlive this node when someone else retains them. Their parent pointers are
        // not counted references, so they are cleared before the array is released; otherwise such
        // a child would keep a dangling m_pParent.
        for (TSObject* object : *m_pChildren) {
            if (object) {
                static_cast<TSNode*>(object)->m_pParent = nullptr;
            }
        }
        m_pChildren->release();
    }
}

TSNode* TSNode::create()
{
    TSNode* node = new TSNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    // The creation reference goes to the pool, so a caller that wants to keep the node must retain
    // it or add it to a parent.
    node->autorelease();
    return node;
}

bool TSNode::init()
{
    return true;
}

// ---------------------------------------------------------------------------
// Transform properties

void TSNode::setZOrder(int zOrder)
{
    // With a parent, reorderChild stores the value again, marks the parent's list for sorting and
    // gives the node a new arrival number. It has to use assignZOrder, since calling setZOrder
    // from there would recurse without end.
    assignZOrder(zOrder);
    if (m_pParent) {
        m_pParent->reorderChild(this, zOrder);
    }
}

void TSNode::assignZOrder(int zOrder)
{
    m_nZOrder = zOrder;
}

int TSNode::getZOrder()
{
    return m_nZOrder;
}

// No matrix is marked dirty, because the depth is not part of the 2D transform: transform() writes
// it into the GL matrix at each draw.
void TSNode::setVertexZ(float vertexZ)
{
    m_fVertexZ = vertexZ;
}

float TSNode::getVertexZ()
{
    return m_fVertexZ;
}

void TSNode::setScaleX(float scaleX)
{
    m_fScaleX = scaleX;
    m_bTransformDirty = m_bInverseDirty = true;
}

float TSNode::getScaleX()
{
    return m_fScaleX;
}

void TSNode::setScaleY(float scaleY)
{
    m_fScaleY = scaleY;
    m_bTransformDirty = m_bInverseDirty = true;
}

float TSNode::getScaleY()
{
    return m_fScaleY;
}

void TSNode::setScale(float scale)
{
    m_fScaleX = m_fScaleY = scale;
    m_bTransformDirty = m_bInverseDirty = true;
}

float TSNode::getScale()
{
    return m_fScaleX;
}

void TSNode::setScale(float scaleX, float scaleY)
{
    m_fScaleX = scaleX;
    m_fScaleY = scaleY;
    m_bTransformDirty = m_bInverseDirty = true;
}

void TSNode::setPosition(const TSPoint& position)
{
    m_obPosition = position;
    m_bTransformDirty = m_bInverseDirty = true;
}

const TSPoint& TSNode::getPosition()
{
    return m_obPosition;
}

void TSNode::setPosition(float x, float y)
{
    setPosition(TSPoint(x, y));
}

void TSNode::getPosition(float* x, float* y)
{
    *x = m_obPosition.x;
    *y = m_obPosition.y;
}

void TSNode::setPositionX(float x)
{
    setPosition(TSPoint(x, m_obPosition.y));
}

float TSNode::getPositionX()
{
    return m_obPosition.x;
}

void TSNode::setPositionY(float y)
{
    setPosition(TSPoint(m_obPosition.x, y));
}

float TSNode::getPositionY()
{
    return m_obPosition.y;
}

void TSNode::setSkewX(float skewX)
{
    m_fSkewX = skewX;
    m_bTransformDirty = m_bInverseDirty = true;
}

float TSNode::getSkewX()
{
    return m_fSkewX;
}

void TSNode::setSkewY(float skewY)
{
    m_fSkewY = skewY;
    m_bTransformDirty = m_bInverseDirty = true;
}

float TSNode::getSkewY()
{
    return m_fSkewY;
}

void TSNode::setAnchorPoint(const TSPoint& anchorPoint)
{
    if (!anchorPoint.equals(m_obAnchorPoint)) {
        m_obAnchorPoint = anchorPoint;
        // Derived from both size and fraction, so setContentSize repeats this product. A size of
        // 200 x 100 with anchor (0.5, 0.5) gives (100, 50); a later size of 100 x 100 gives (50,
        // 50).
        m_obAnchorPointInPoints = TSPoint(m_obContentSize.width * m_obAnchorPoint.x,
                                          m_obContentSize.height * m_obAnchorPoint.y);
        m_bTransformDirty = m_bInverseDirty = true;
    }
}

const TSPoint& TSNode::getAnchorPoint()
{
    return m_obAnchorPoint;
}

const TSPoint& TSNode::getAnchorPointInPoints()
{
    return m_obAnchorPointInPoints;
}

void TSNode::setContentSize(const TSSize& contentSize)
{
    if (!contentSize.equals(m_obContentSize)) {
        m_obContentSize = contentSize;
        m_obAnchorPointInPoints = TSPoint(m_obContentSize.width * m_obAnchorPoint.x,
                                          m_obContentSize.height * m_obAnchorPoint.y);
        m_bTransformDirty = m_bInverseDirty = true;
    }
}

const TSSize& TSNode::getContentSize()
{
    return m_obContentSize;
}

void TSNode::setVisible(bool visible)
{
    m_bVisible = visible;
}

bool TSNode::isVisible()
{
    return m_bVisible;
}

void TSNode::setRotation(float rotation)
{
    m_fRotationX = m_fRotationY = rotation;
    m_bTransformDirty = m_bInverseDirty = true;
}

float TSNode::getRotation()
{
    return m_fRotationX;
}

void TSNode::setRotationX(float rotationX)
{
    m_fRotationX = rotationX;
    m_bTransformDirty = m_bInverseDirty = true;
}

float TSNode::getRotationX()
{
    return m_fRotationX;
}

void TSNode::setRotationY(float rotationY)
{
    m_fRotationY = rotationY;
    m_bTransformDirty = m_bInverseDirty = true;
}

float TSNode::getRotationY()
{
    return m_fRotationY;
}

void TSNode::setArrivalOrder(unsigned int arrivalOrder)
{
    m_uArrivalOrder = arrivalOrder;
}

unsigned int TSNode::getArrivalOrder()
{
    return m_uArrivalOrder;
}

void TSNode::setGLStateFlags(int flags)
{
    m_eGLServerState = flags;
}

int TSNode::getGLStateFlags()
{
    return m_eGLServerState;
}

void TSNode::setIgnoreAnchorPoint(bool ignore)
{
    if (ignore != m_bIgnoreAnchorPointForPosition) {
        m_bIgnoreAnchorPointForPosition = ignore;
        m_bTransformDirty = m_bInverseDirty = true;
    }
}

bool TSNode::isIgnoreAnchorPoint()
{
    return m_bIgnoreAnchorPointForPosition;
}

// ---------------------------------------------------------------------------
// The tree

void TSNode::childrenAlloc()
{
    m_pChildren = TSArray::createWithCapacity(4);
    m_pChildren->retain();
}

void TSNode::addChild(TSNode* child)
{
    addChild(child, child->m_nZOrder, child->m_nTag);
}

void TSNode::addChild(TSNode* child, int zOrder)
{
    addChild(child, zOrder, child->m_nTag);
}

// Appends the child and leaves sorting to the next visit. The child must not be null. Its parent
// is set before onEnter runs, so callbacks can already look up the tree. If this node is not
// running, the child enters later, together with it.
void TSNode::addChild(TSNode* child, int zOrder, int tag)
{
    if (!m_pChildren) {
        childrenAlloc();
    }
    m_bReorderChildDirty = true;
    m_pChildren->addObject(child);
    child->assignZOrder(zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    child->setArrivalOrder(s_globalArrivalOrder++);

    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionFinished();
    }
}

// Returns the first match in array order, which sorting can change. Nodes start with tag -1, so a
// search for -1 finds the first untagged child. Only direct children are searched.
TSNode* TSNode::getChildByTag(int tag)
{
    if (!m_pChildren) {
        return nullptr;
    }
    for (TSObject* object : *m_pChildren) {
        TSNode* child = static_cast<TSNode*>(object);
        if (child && child->m_nTag == tag) {
            return child;
        }
    }
    return nullptr;
}

TSArray* TSNode::getChildren()
{
    return m_pChildren;
}

unsigned int TSNode::getChildrenCount() const
{
    return m_pChildren ? m_pChildren->count() : 0;
}

void TSNode::setParent(TSNode* parent)
{
    m_pParent = parent;
}

TSNode* TSNode::getParent()
{
    return m_pParent;
}

void TSNode::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void TSNode::removeFromParentAndCleanup(bool cleanup)
{
    // The parent may hold the last reference, in which case this node is gone when removeChild
    // returns; nothing may touch its members after this call.
    if (m_pParent) {
        m_pParent->removeChild(this, cleanup);
    }
}

void TSNode::removeChild(TSNode* child)
{
    removeChild(child, true);
}

void TSNode::removeChild(TSNode* child, bool cleanup)
{
    if (!m_pChildren || !child) {
        return;
    }
    // A node that is not a child here is ignored; without this test it would get exit callbacks
    // and lose its real parent.
    if (m_pChildren->containsObject(child)) {
        detachChild(child, cleanup);
    }
}

void TSNode::removeChildByTag(int tag)
{
    removeChildByTag(tag, true);
}

void TSNode::removeChildByTag(int tag, bool cleanup)
{
    if (TSNode* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void TSNode::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void TSNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (!m_pChildren || m_pChildren->count() == 0) {
        return;
    }
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        TSNode* child = static_cast<TSNode*>(m_pChildren->objectAtIndex(i));
        if (!child) {
            continue;
        }
        child->retain(); // its callbacks may take it out of the array
        if (m_bRunning) {
            child->onExitTransitionStarting();
            child->onExit();
        }
        if (cleanup) {
            child->cleanup();
        }
        child->setParent(nullptr);
        // The callbacks may have removed children before this one: go on
        // after this child wherever it is now, so that none is skipped.
        if (i >= m_pChildren->count() || m_pChildren->objectAtIndex(i) != child) {
            // With [A, B, C] and i = 1, suppose B's callback removes A: B is now at 0, so i
            // becomes 0 and the loop goes on at 1, which is C. If B removed itself instead, i - 1
            // is 0 and the next index is again C.
            const unsigned int index = m_pChildren->indexOfObject(child);
            i = index != TS_INVALID_INDEX ? index : i - 1; // wraps below 0 on purpose: the loop increments next
        }
        child->release();
    }
    m_pChildren->removeAllObjects();
}

// Exit callbacks run while the child still has its parent, then cleanup, and the array lets go
// last, since that may destroy the child. The exit calls depend on this node running; cleanup does
// not.
void TSNode::detachChild(TSNode* child, bool doCleanup)
{
    if (m_bRunning) {
        child->onExitTransitionStarting();
        child->onExit();
    }
    if (doCleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
    m_pChildren->removeObject(child);
}

// Takes a fresh arrival number even if the z order is unchanged. If A and B share z 0 with numbers
// 5 and 6, reordering A to 0 gives it, say, 7, and the next sort puts it after B.
void TSNode::reorderChild(TSNode* child, int zOrder)
{
    m_bReorderChildDirty = true;
    child->setArrivalOrder(s_globalArrivalOrder++);
    child->assignZOrder(zOrder);
}

void TSNode::sortAllChildren()
{
    if (!m_bReorderChildDirty) {
        return;
    }
    if (m_pChildren) {
        // Stable insertion sort by z order, then order of arrival.
        TSObject** arr = m_pChildren->data->arr;
        const unsigned int count = m_pChildren->data->num;
        // An element moves left only past neighbours that must come after it, and equal keys stop
        // the scan. For z orders [2, 0, 1]: 0 passes 2, giving [0, 2, 1], then 1 passes 2 but not
        // 0, giving [0, 1, 2]. A sorted list costs one comparison per element.
        for (unsigned int i = 1; i < count; ++i) {
            TSNode* e = static_cast<TSNode*>(arr[i]);
            unsigned int j = i;
            while (j > 0) {
                TSNode* before = static_cast<TSNode*>(arr[j - 1]);
                if (before->m_nZOrder > e->m_nZOrder ||
                    (before->m_nZOrder == e->m_nZOrder && e->m_uArrivalOrder < before->m_uArrivalOrder)) {
                    arr[j] = arr[j - 1];
                    --j;
                } else {
                    break;
                }
            }
            arr[j] = e;
        }
    }
    m_bReorderChildDirty = false;
}

// ---------------------------------------------------------------------------
// Attachments

TSGridBase* TSNode::getGrid()
{
    return m_pGrid;
}

void TSNode::setGrid(TSGridBase* grid)
{
    // Retaining first matters when the same grid is set again: releasing first could drop the last
    // reference and free it. The user object and shader program setters follow the same order.
    TS_SAFE_RETAIN(grid);
    TS_SAFE_RELEASE(m_pGrid);
    m_pGrid = grid;
}

int TSNode::getTag() const
{
    return m_nTag;
}

void TSNode::setTag(int tag)
{
    m_nTag = tag;
}

void* TSNode::getUserData()
{
    return m_pUserData;
}

void TSNode::setUserData(void* userData)
{
    m_pUserData = userData;
}

TSObject* TSNode::getUserObject()
{
    return m_pUserObject;
}

void TSNode::setUserObject(TSObject* userObject)
{
    TS_SAFE_RETAIN(userObject);
    TS_SAFE_RELEASE(m_pUserObject);
    m_pUserObject = userObject;
}

TSGLProgram* TSNode::getShaderProgram()
{
    return m_pShaderProgram;
}

void TSNode::setShaderProgram(TSGLProgram* program)
{
    TS_SAFE_RETAIN(program);
    TS_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = program;
}

TSCamera* TSNode::getCamera()
{
    if (!m_pCamera) {
        // The node owns the camera through the reference it is born with, and the destructor
        // releases it. Once created, it is applied by transform() on each draw unless a grid is
        // active.
        m_pCamera = new TSCamera();
    }
    return m_pCamera;
}

bool TSNode::isRunning()
{
    return m_bRunning;
}

// ---------------------------------------------------------------------------
// Life cycle

void TSNode::registerScriptHandler(int handler)
{
    unregisterScriptHandler();
    m_nScriptHandler = handler;
}

void TSNode::unregisterScriptHandler()
{
    if (m_nScriptHandler) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->removeScriptHandler(m_nScriptHandler);
        }
        m_nScriptHandler = 0;
    }
}

void TSNode::onEnter()
{
    // Set first, so that a child added from the script callback is entered by addChild at once;
    // the isRunning test below then keeps it from entering twice. Timers and actions resume last,
    // after the children have entered.
    m_bRunning = true;
    if (m_eScriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->executeNodeEvent(this, kNodeEventEnter);
        }
    }
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            TSNode* child = static_cast<TSNode*>(m_pChildren->objectAtIndex(i));
            if (child && !child->isRunning()) {
                child->onEnter();
            }
        }
    }
    if (m_pScheduler) {
        m_pScheduler->resumeTarget(this);
    }
    if (m_pActionManager) {
        m_pActionManager->resumeTarget(this);
    }
}

void TSNode::onEnterTransitionFinished()
{
    if (m_eScriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->executeNodeEvent(this, kNodeEventEnterTransitionFinished);
        }
    }
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (TSNode* child = static_cast<TSNode*>(m_pChildren->objectAtIndex(i))) {
                child->onEnterTransitionFinished();
            }
        }
    }
}

void TSNode::onExitTransitionStarting()
{
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (TSNode* child = static_cast<TSNode*>(m_pChildren->objectAtIndex(i))) {
                child->onExitTransitionStarting();
            }
        }
    }
    if (m_eScriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->executeNodeEvent(this, kNodeEventExitTransitionStarting);
        }
    }
}

void TSNode::onExit()
{
    if (m_pScheduler) {
        m_pScheduler->pauseTarget(this);
    }
    if (m_pActionManager) {
        m_pActionManager->pauseTarget(this);
    }
    // Cleared before the children exit, so a child added by one of their callbacks is not entered
    // by addChild. Timers and actions are only paused here; cleanup is what drops them.
    m_bRunning = false;
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (TSNode* child = static_cast<TSNode*>(m_pChildren->objectAtIndex(i))) {
                child->onExit();
            }
        }
    }
    if (m_eScriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->executeNodeEvent(this, kNodeEventExit);
        }
    }
}

void TSNode::cleanup()
{
    stopAllActions();
    unscheduleAllSelectors();
    if (m_eScriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->executeNodeEvent(this, kNodeEventCleanup);
        }
    }
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (TSNode* child = static_cast<TSNode*>(m_pChildren->objectAtIndex(i))) {
                child->cleanup();
            }
        }
    }
}

void TSNode::draw()
{
}

void TSNode::visit()
{
    if (!m_bVisible) {
        return;
    }
    mxGLPushMatrix();

    const bool gridActive = m_pGrid && m_pGrid->isActive();
    if (gridActive) {
        m_pGrid->beforeDraw();
    }

    transform();

    if (m_pChildren && m_pChildren->data->num > 0) {
        // The split below relies on this order, as the first loop stops at the first z that is not
        // negative. With [-2, -1, 0, 3] it visits -2 and -1, the node draws itself, and the second
        // loop goes on with 0 and 3.
        sortAllChildren();
        tsObjectArray* children = m_pChildren->data;
        unsigned int i = 0;
        // Children behind the node (negative z).
        for (; i < children->num; ++i) {
            TSNode* child = static_cast<TSNode*>(children->arr[i]);
            if (!child || child->m_nZOrder >= 0) {
                break;
            }
            child->visit();
        }
        draw();
        // Children in front of the node.
        for (; i < children->num; ++i) {
            if (TSNode* child = static_cast<TSNode*>(children->arr[i])) {
                child->visit();
            }
        }
    } else {
        draw();
    }

    m_uArrivalOrder = 0;

    if (m_pGrid && m_pGrid->isActive()) {
        m_pGrid->afterDraw(this);
    }
    mxGLPopMatrix();
}

// ---------------------------------------------------------------------------
// Engine objects

void TSNode::setActionManager(TSActionManager* actionManager)
{
    if (actionManager != m_pActionManager) {
        // Actions are stopped on the old manager, not carried over, so the caller has to start
        // them again. This must happen before the pointer changes. setScheduler treats timers
        // alike.
        stopAllActions();
        TS_SAFE_RETAIN(actionManager);
        TS_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = actionManager;
    }
}

TSActionManager* TSNode::getActionManager()
{
    return m_pActionManager;
}

void TSNode::setScheduler(TSScheduler* scheduler)
{
    if (scheduler != m_pScheduler) {
        unscheduleAllSelectors();
        TS_SAFE_RETAIN(scheduler);
        TS_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = scheduler;
    }
}

TSScheduler* TSNode::getScheduler()
{
    return m_pScheduler;
}

// ---------------------------------------------------------------------------
// Actions and timers

TSAction* TSNode::runAction(TSAction* action)
{
    // Off stage the action is added as paused, and onEnter resumes it. Without a manager nothing
    // starts, yet the action is still returned, so the result does not tell whether it runs.
    if (m_pActionManager && action) {
        m_pActionManager->addAction(action, this, !m_bRunning);
    }
    return action;
}

void TSNode::stopAction(TSAction* action)
{
    if (m_pActionManager) {
        m_pActionManager->removeAction(action);
    }
}

void TSNode::stopAllActions()
{
    if (m_pActionManager) {
        m_pActionManager->removeAllActionsFromTarget(this);
    }
}

unsigned int TSNode::getNumberOfRunningActions()
{
    return m_pActionManager ? m_pActionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

void TSNode::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void TSNode::scheduleUpdateWithPriority(int priority)
{
    if (m_pScheduler) {
        m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
        // Set only when there is a scheduler to ask. unscheduleUpdate and unscheduleAllSelectors
        // reset it, so it tells whether the node itself has requested update calls.
        m_bUpdateScheduledByNode = true;
    }
}

void TSNode::unscheduleUpdate()
{
    m_bUpdateScheduledByNode = false;
    if (m_pScheduler) {
        m_pScheduler->unscheduleUpdateForTarget(this);
    }
    if (m_nUpdateScriptHandler) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->removeScriptHandler(m_nUpdateScriptHandler);
        }
        m_nUpdateScriptHandler = 0;
    }
}

void TSNode::schedule(ScheduleSelector selector)
{
    schedule(selector, 0.0f, kRepeatForever, 0.0f);
}

void TSNode::schedule(ScheduleSelector selector, float interval)
{
    schedule(selector, interval, kRepeatForever, 0.0f);
}

void TSNode::schedule(ScheduleSelector selector, float interval, unsigned int repeat, float delay)
{
    if (m_pScheduler && selector) {
        m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
    }
}

void TSNode::scheduleOnce(ScheduleSelector selector, float delay)
{
    // A repeat of 0 asks for no further runs after the first, and with an interval of 0 only the
    // delay decides when it comes.
    schedule(selector, 0.0f, 0, delay);
}

void TSNode::unschedule(ScheduleSelector selector)
{
    if (!selector || !m_pScheduler) {
        return;
    }
    m_pScheduler->unscheduleSelector(selector, this);
}

void TSNode::unscheduleAllSelectors()
{
    m_bUpdateScheduledByNode = false;
    if (m_pScheduler) {
        m_pScheduler->unscheduleAllForTarget(this);
    }
}

void TSNode::update(float dt)
{
    if (m_nUpdateScriptHandler) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->executeSchedule(m_nUpdateScriptHandler, dt, this);
        }
    }
    if (m_pComponentContainer && !m_pComponentContainer->isEmpty()) {
        m_pComponentContainer->visit(dt);
    }
}

// ---------------------------------------------------------------------------
// Geometry and transforms

Rect TSNode::boundingBox()
{
    // The content size in the parent's space; children that stick out do not count. A 100 x 50
    // node at (10, 20) with scale 2 and anchor (0, 0) gives origin (10, 20) and size 200 x 100.
    Rect rect(0.0f, 0.0f, m_obContentSize.width, m_obContentSize.height);
    return tsRectApplyAffineTransform(rect, nodeToParentTransform());
}

// Applies anchor shift, skew, scale, rotation, position and the additional transform, in that
// order, and caches the result. Code that changes one of these fields directly must set both dirty
// flags, or the old matrix stays in use.
AffineTransform TSNode::nodeToParentTransform()
{
    if (!m_bTransformDirty) {
        return m_sTransform;
    }

    float x = m_obPosition.x;
    float y = m_obPosition.y;
    if (m_bIgnoreAnchorPointForPosition) {
        // Makes the position name the corner, while scale and rotation still act about the anchor.
        // Anchor (50, 25) and position (10, 10) give (60, 35); at scale 1 without rotation, the
        // anchor shift below brings the origin back to (10, 10).
        x += m_obAnchorPointInPoints.x;
        y += m_obAnchorPointInPoints.y;
    }

    float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
    if (m_fRotationX != 0.0f || m_fRotationY != 0.0f) {
        // The sign is flipped so that positive angles turn clockwise with y pointing up: at 90
        // degrees the cosine is 0 and the sine -1, which sends (1, 0) to (0, -1).
        const float radiansX = -m_fRotationX * kDegreesToRadians;
        const float radiansY = -m_fRotationY * kDegreesToRadians;
        cx = std::cos(radiansX);
        sx = std::sin(radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(radiansY);
    }

    const bool needsSkew = m_fSkewX != 0.0f || m_fSkewY != 0.0f;
    const float apx = m_obAnchorPointInPoints.x;
    const float apy = m_obAnchorPointInPoints.y;
    const bool hasAnchor = !m_obAnchorPointInPoints.equals(PointZero);

    // Fold the anchor point into the translation (no skew: no matrix product needed).
    if (!needsSkew && hasAnchor) {
        // Subtracts the scaled and rotated anchor, so that the anchor point itself lands on the
        // position. With anchor (50, 25), scale 2, no rotation and position (200, 200), the
        // translation becomes (100, 150), and (50, 25) maps to (100 + 100, 150 + 50) = (200, 200).
        x += -cy * apx * m_fScaleX + sx * apy * m_fScaleY;
        y += -sy * apx * m_fScaleX - cx * apy * m_fScaleY;
    }

    m_sTransform = tsAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY,
                                         cx * m_fScaleY, x, y);

    if (needsSkew) {
        // The skew acts before scale and rotation. A skewX of 45 degrees has a tangent of 1 and
        // sends (0, 10) to (10, 10). The anchor shift could not be folded in above, as it has to
        // pass through the skew too.
        const AffineTransform skew = tsAffineTransformMake(
            1.0f, std::tan(m_fSkewY * kDegreesToRadians), std::tan(m_fSkewX * kDegreesToRadians), 1.0f,
            0.0f, 0.0f);
        m_sTransform = tsAffineTransformConcat(skew, m_sTransform);
        if (hasAnchor) {
            m_sTransform = tsAffineTransformTranslate(m_sTransform, -apx, -apy);
        }
    }

    // The additional transform stays in effect until it is replaced.
    if (m_bAdditionalTransformDirty) {
        m_sTransform = tsAffineTransformConcat(m_sTransform, m_sAdditionalTransform);
    }

    m_bTransformDirty = false;
    return m_sTransform;
}

AffineTransform TSNode::parentToNodeTransform()
{
    // The inverse has its own flag because nodeToParentTransform clears only the other one. A
    // scale of 0 flattens the node, and then no inverse exists.
    if (m_bInverseDirty) {
        m_sInverse = tsAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

AffineTransform TSNode::nodeToWorldTransform()
{
    // Each step applies the parent's matrix after the product so far. A node at (10, 0) in a root
    // at (100, 50) with scale 2, both with anchor (0, 0), has its origin at (2 * 10 + 100, 50) =
    // (120, 50).
    AffineTransform t = nodeToParentTransform();
    for (TSNode* p = m_pParent; p; p = p->getParent()) {
        t = tsAffineTransformConcat(t, p->nodeToParentTransform());
    }
    return t;
}

AffineTransform TSNode::worldToNodeTransform()
{
    // Computed afresh on each call: a move of an ancestor does not mark this node dirty, so a
    // cached world matrix could be stale.
    return tsAffineTransformInvert(nodeToWorldTransform());
}

TSPoint TSNode::convertToNodeSpace(const TSPoint& worldPoint)
{
    return tsPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

TSPoint TSNode::convertToWorldSpace(const TSPoint& nodePoint)
{
    return tsPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

void TSNode::setAdditionalTransform(const AffineTransform& additionalTransform)
{
    m_sAdditionalTransform = additionalTransform;
    // Despite its name, the flag means that a transform other than the identity is set, and
    // building the matrix does not clear it. Passing the identity turns it off and saves the extra
    // product.
    m_bAdditionalTransformDirty = !isIdentity(additionalTransform);
    m_bTransformDirty = true;
    m_bInverseDirty = true;
}

void TSNode::transform()
{
    mxMat4 m;
    tsAffineTransformToGLMatrix(nodeToParentTransform(), m.m);
    // Element 14 is the z translation of a column-major 4x4 matrix.
    m.m[14] = m_fVertexZ;
    mxGLMultMatrix(&m);

    // The look-at turns about the anchor: shift to it, apply the matrix, shift back. The camera is
    // left out while a grid is active.
    if (m_pCamera && !(m_pGrid && m_pGrid->isActive())) {
        const float apx = m_obAnchorPointInPoints.x;
        const float apy = m_obAnchorPointInPoints.y;
        const bool translate = apx != 0.0f || apy != 0.0f;
        if (translate) {
            mxGLTranslatef(apx, apy, 0.0f);
        }
        m_pCamera->applyLookAt();
        if (translate) {
            mxGLTranslatef(-apx, -apy, 0.0f);
        }
    }
}

// Recursion reaches the root first, so the matrices are multiplied from the root down to the
// parent. The node's own transform is not included.
void TSNode::transformAncestors()
{
    if (m_pParent) {
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

void TSNode::updateTransform()
{
    if (!m_pChildren) {
        return;
    }
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        if (TSNode* child = static_cast<TSNode*>(m_pChildren->objectAtIndex(i))) {
            child->updateTransform();
        }
    }
}

// ---------------------------------------------------------------------------
// Components

bool TSNode::addComponent(TSComponent* component)
{
    return m_pComponentContainer->add(component);
}

bool TSNode::removeComponent(const char* name)
{
    return m_pComponentContainer->remove(name);
}

bool TSNode::removeComponent(TSComponent* component)
{
    return m_pComponentContainer->remove(component);
}

void TSNode::removeAllComponents()
{
    m_pComponentContainer->removeAll();
}

// ---------------------------------------------------------------------------
// TSNodeRGBA

TSNodeRGBA::TSNodeRGBA()
    : m_cDisplayedOpacity(255), m_cRealOpacity(255), m_sDisplayedColor{255, 255, 255},
      m_sRealColor{255, 255, 255}, m_bCascadeColorEnabled(false), m_bCascadeOpacityEnabled(false)
{
}

TSNodeRGBA::~TSNodeRGBA() = default;

TSNodeRGBA* TSNodeRGBA::create()
{
    TSNodeRGBA* node = new TSNodeRGBA();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool TSNodeRGBA::init()
{
    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_sDisplayedColor = m_sRealColor = tsColorRGB8{255, 255, 255};
    m_bCascadeOpacityEnabled = m_bCascadeColorEnabled = false;
    return true;
}

unsigned char TSNodeRGBA::getOpacity()
{
    return m_cRealOpacity;
}

unsigned char TSNodeRGBA::getDisplayedOpacity()
{
    return m_cDisplayedOpacity;
}

void TSNodeRGBA::setOpacity(unsigned char opacity)
{
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled)
        updateDisplayedOpacity(tsOpacityFromParent(m_pParent));
}

void TSNodeRGBA::updateDisplayedOpacity(unsigned char parentOpacity)
{
    // Starts from the real value each time, so repeated calls do not compound. Children receive
    // the displayed value, so an ancestor's opacity carries on through each cascading level.
    m_cDisplayedOpacity = tsCascadedComponent(parentOpacity, m_cRealOpacity);
    if (m_bCascadeOpacityEnabled)
        tsCascadeOpacityToChildren(m_pChildren, m_cDisplayedOpacity);
}

bool TSNodeRGBA::isCascadeOpacityEnabled()
{
    return m_bCascadeOpacityEnabled;
}

void TSNodeRGBA::setCascadeOpacityEnabled(bool enabled)
{
    // Changes only the flag; displayed values stay as they are until the next setOpacity or
    // updateDisplayedOpacity. The color switch works the same way.
    m_bCascadeOpacityEnabled = enabled;
}

const tsColorRGB8& TSNodeRGBA::getColor()
{
    return m_sRealColor;
}

const tsColorRGB8& TSNodeRGBA::getDisplayedColor()
{
    return m_sDisplayedColor;
}

void TSNodeRGBA::setColor(const tsColorRGB8& color)
{
    m_sDisplayedColor = m_sRealColor = color;
    if (m_bCascadeColorEnabled)
        updateDisplayedColor(tsColorFromParent(m_pParent));
}

void TSNodeRGBA::updateDisplayedColor(const tsColorRGB8& parentColor)
{
    m_sDisplayedColor = tsCascadedColor(parentColor, m_sRealColor);
    if (m_bCascadeColorEnabled)
        tsCascadeColorToChildren(m_pChildren, m_sDisplayedColor);
}

bool TSNodeRGBA::isCascadeColorEnabled()
{
    return m_bCascadeColorEnabled;
}

void TSNodeRGBA::setCascadeColorEnabled(bool enabled)
{
    m_bCascadeColorEnabled = enabled;
}

// The request is ignored here, and isOpacityModifyRGB answers false whatever was passed.
void TSNodeRGBA::setOpacityModifyRGB(bool value)
{
    (void)value;
}

bool TSNodeRGBA::isOpacityModifyRGB()
{
    return false;
}

} // namespace tessera
