/*
 * Builds a scene tree out of nodes that own their children and know their parent through an
 * unowned pointer. Setters store a property and mark the cached matrices stale; the matrices are
 * rebuilt when next asked for. Drawing runs down from visit, which applies the node's transform,
 * sorts the children by z order and arrival, and draws the node between those behind and those in
 * front. Entering and leaving the running tree spread to the children and resume or pause the
 * node's timers and actions. TSNodeRGBA adds opacity and colour that can pass from parent to
 * child.
 */
#include "scene/TSNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "actions/TSAction.h"
#include "actions/TSActionManager.h"
#include "director/TSDirector.h"
#include "effects/TSGrid.h"
#include "math/GL/matrix.h"
#include "scene/TSCamera.h"
#include "scene/TSComponent.h"
#include "scene/TSComponentContainer.h"
#include "scene/internal/tsChildOrder.h"
#include "scene/internal/tsRGBACascade.h"
#include "shaders/TSGLProgram.h"

namespace tessera {

namespace {

/** Order of arrival handed to children; it only ever grows. */
unsigned int s_globalArrivalOrder = 1;

/** The comparisons of two children made by the sorts so far. */
uint64_t s_childComparisons = 0;

/** Degrees to radians, single precision. */
constexpr float kDegreesToRadians = 0.017453292f;

// Looked up at each call and not stored, since the engine can be null: callers test the result
// before they use it.
ScriptEngineProtocol* scriptEngine()
{
    return TSScriptEngineManager::sharedManager()->getScriptEngine();
}

// Compares exactly, with no tolerance. A matrix that is off by a rounding error counts as a real
// transform and is still multiplied in by nodeToParentTransform.
bool isIdentity(const AffineTransform& t)
{
    return t.a == 1.0f && t.b == 0.0f && t.c == 0.0f && t.d == 1.0f && t.tx == 0.0f && t.ty == 0.0f;
}

/**
 * The children of `node` as they are when a life-cycle walk begins, each
 * retained with the node itself until the walk ends. A callback may take any
 * of them (or the node) out of the tree: no sibling is skipped or reached
 * twice, and none is freed while the walk still holds it. Up to 16 children
 * are held without allocating. `children` is the node's own array: a
 * subclass whose getChildren answers with a list of its own (a widget's
 * widget children) still enters, exits and cleans up every child node.
 */
class ChildrenWalk {
public:
    ChildrenWalk(TSNode* node, TSArray* children) : m_node(node), m_nodes(m_inline), m_count(0)
    {
        if (!children || children->count() == 0) {
            return;
        }
        // Up to 16 pointers stay in m_inline; a 17th child moves the whole list to the heap.
        // m_nodes points at whichever block is in use, so the other methods need not care.
        if (children->count() > kInlineCount) {
            m_heap.reset(new TSNode*[children->count()]);
            m_nodes = m_heap.get();
        }
        for (TSObject* object : *children) {
            if (object) {
                m_nodes[m_count] = static_cast<TSNode*>(object);
                // The reference taken here keeps the child alive even if a callback drops it from
                // the array, which may hold the last other reference.
                m_nodes[m_count]->retain();
                ++m_count;
            }
        }
        // The node is held too, because a callback on a child may take the node itself out of its
        // parent while the loop is still comparing m_parent with it.
        m_node->retain();
    }
    ~ChildrenWalk()
    {
        if (m_count == 0) {
            return;
        }
        for (unsigned int i = 0; i < m_count; ++i) {
            m_nodes[i]->release();
        }
        // The node goes last, after its children; this may be the final reference to it, so
        // nothing in the walk touches it afterwards.
        m_node->release();
    }
    // A copy would release the same children a second time, and its m_nodes could point into the
    // m_inline of the object it was copied from.
    ChildrenWalk(const ChildrenWalk&) = delete;
    ChildrenWalk& operator=(const ChildrenWalk&) = delete;

    TSNode** begin() const { return m_nodes; }
    TSNode** end() const { return m_nodes + m_count; }

private:
    static constexpr unsigned int kInlineCount = 16;

    TSNode* m_node;
    TSNode* m_inline[kInlineCount];
    std::unique_ptr<TSNode*[]> m_heap;
    TSNode** m_nodes;
    unsigned int m_count;
};

} // namespace

// ---------------------------------------------------------------------------
// Construction

TSNode::TSNode()
    : m_rotationX(0.0f), m_rotationY(0.0f), m_scaleX(1.0f), m_scaleY(1.0f), m_vertexZ(0.0f), m_position(),
      m_skewX(0.0f), m_skewY(0.0f), m_anchorPointInPoints(), m_anchorPoint(), m_contentSize(),
      m_additionalTransform(AffineTransformIdentity), m_transform(AffineTransformIdentity),
      m_inverse(AffineTransformIdentity), m_camera(nullptr), m_grid(nullptr), m_zOrder(0), m_children(nullptr),
      m_parent(nullptr), m_tag(-1), m_userData(nullptr), m_userObject(nullptr), m_shaderProgram(nullptr),
      m_glServerState(0), m_arrivalOrder(0), m_scheduler(nullptr), m_actionManager(nullptr), m_running(false),
      m_transformDirty(true), m_inverseDirty(true), m_additionalTransformDirty(false), m_visible(true),
      m_ignoreAnchorPointForPosition(false), m_reorderChildDirty(false), m_scriptHandler(0),
      m_updateScriptHandler(0), m_scriptType(kScriptTypeNone), m_componentContainer(nullptr),
      m_updateScheduledByNode(false)
{
    // Scheduler and action manager come from the director and are retained, so that the node can
    // still reach them for as long as it lives or until setScheduler or setActionManager swaps
    // them.
    TSDirector* director = TSDirector::sharedDirector();
    m_scheduler = director->getScheduler();
    TS_SAFE_RETAIN(m_scheduler);
    m_actionManager = director->getActionManager();
    TS_SAFE_RETAIN(m_actionManager);

    ScriptEngineProtocol* engine = scriptEngine();
    // Read once, here. The life-cycle methods test this stored value before they look for the
    // engine, so a node constructed while there is no engine sends no node events even if one is
    // set later.
    m_scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

TSNode::~TSNode()
{
    unregisterScriptHandler();
    if (m_updateScriptHandler) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->removeScriptHandler(m_updateScriptHandler);
        }
        m_updateScriptHandler = 0;
    }

    // The components leave while the scheduler is still known.
    if (m_componentContainer) {
        m_componentContainer->removeAll();
        TS_SAFE_DELETE(m_componentContainer);
    }

    TS_SAFE_RELEASE(m_actionManager);
    TS_SAFE_RELEASE(m_scheduler);
    TS_SAFE_RELEASE(m_camera);
    TS_SAFE_RELEASE(m_grid);
    TS_SAFE_RELEASE(m_shaderProgram);
    TS_SAFE_RELEASE(m_userObject);

    if (m_children) {
        for (TSObject* object : *m_children) {
            if (object) {
                // Someone else may hold a reference to a child and keep it alive after this node.
                // Its m_parent is an unowned pointer, so it has to be cleared before this memory
                // goes.
                static_cast<TSNode*>(object)->m_parent = nullptr;
            }
        }
        m_children->release();
    }
}

// Construction is in two steps because init can report failure: the half-made node is then deleted
// and the caller gets null. On success the node is autoreleased, so a caller that wants to keep it
// must retain it or add it to a parent.
TSNode* TSNode::create()
{
    TSNode* node = new TSNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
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
    // Stored here first so that a node without a parent gets its z order too. With a parent,
    // reorderChild also hands out a new arrival number, so setting the same z order again moves
    // the node behind its equals in the sort, and it is drawn after them.
    assignZOrder(zOrder);
    if (m_parent) {
        m_parent->reorderChild(this, zOrder);
    }
}

// Stores the value and nothing else. addChild and reorderChild use it in place of setZOrder, which
// would call back into the parent's reorderChild.
void TSNode::assignZOrder(int zOrder)
{
    m_zOrder = zOrder;
}

int TSNode::getZOrder()
{
    return m_zOrder;
}

void TSNode::setVertexZ(float vertexZ)
{
    // No dirty flag is needed: the depth is not part of the affine matrix, and transform writes it
    // straight into the GL matrix at each draw.
    m_vertexZ = vertexZ;
}

float TSNode::getVertexZ()
{
    return m_vertexZ;
}

void TSNode::setScaleX(float scaleX)
{
    m_scaleX = scaleX;
    // The two flags are set together by the setters but cleared apart, one when the matrix is
    // rebuilt and the other when its inverse is. Setting just one would leave
    // parentToNodeTransform or nodeToParentTransform answering with an old value.
    m_transformDirty = m_inverseDirty = true;
}

float TSNode::getScaleX()
{
    return m_scaleX;
}

void TSNode::setScaleY(float scaleY)
{
    m_scaleY = scaleY;
    m_transformDirty = m_inverseDirty = true;
}

float TSNode::getScaleY()
{
    return m_scaleY;
}

void TSNode::setScale(float scale)
{
    m_scaleX = m_scaleY = scale;
    m_transformDirty = m_inverseDirty = true;
}

// Answers with the x scale alone, so it describes the node fully just when both scales are equal.
// getRotation does the same with the x angle.
float TSNode::getScale()
{
    return m_scaleX;
}

void TSNode::setScale(float scaleX, float scaleY)
{
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_transformDirty = m_inverseDirty = true;
}

void TSNode::setPosition(const TSPoint& position)
{
    m_position = position;
    m_transformDirty = m_inverseDirty = true;
}

const TSPoint& TSNode::getPosition()
{
    return m_position;
}

void TSNode::setPosition(float x, float y)
{
    setPosition(TSPoint(x, y));
}

// Both pointers are written without a test, so neither may be null.
void TSNode::getPosition(float* x, float* y)
{
    *x = m_position.x;
    *y = m_position.y;
}

void TSNode::setPositionX(float x)
{
    setPosition(TSPoint(x, m_position.y));
}

float TSNode::getPositionX()
{
    return m_position.x;
}

void TSNode::setPositionY(float y)
{
    setPosition(TSPoint(m_position.x, y));
}

float TSNode::getPositionY()
{
    return m_position.y;
}

void TSNode::setSkewX(float skewX)
{
    m_skewX = skewX;
    m_transformDirty = m_inverseDirty = true;
}

float TSNode::getSkewX()
{
    return m_skewX;
}

void TSNode::setSkewY(float skewY)
{
    m_skewY = skewY;
    m_transformDirty = m_inverseDirty = true;
}

float TSNode::getSkewY()
{
    return m_skewY;
}

void TSNode::setAnchorPoint(const TSPoint& anchorPoint)
{
    // An unchanged anchor leaves the cached matrices valid, which saves a rebuild.
    if (!anchorPoint.equals(m_anchorPoint)) {
        m_anchorPoint = anchorPoint;
        // The anchor is a fraction of the content size, kept in points as well for the matrix
        // code. A size of 200 x 100 with an anchor of (0.5, 0.5) gives (100, 50).
        m_anchorPointInPoints =
            TSPoint(m_contentSize.width * m_anchorPoint.x, m_contentSize.height * m_anchorPoint.y);
        m_transformDirty = m_inverseDirty = true;
    }
}

const TSPoint& TSNode::getAnchorPoint()
{
    return m_anchorPoint;
}

const TSPoint& TSNode::getAnchorPointInPoints()
{
    return m_anchorPointInPoints;
}

void TSNode::setContentSize(const TSSize& contentSize)
{
    if (!contentSize.equals(m_contentSize)) {
        m_contentSize = contentSize;
        // The fraction stays and the point moves: growing from 200 x 100 to 300 x 100 with an
        // anchor of (0.5, 0.5) shifts it from (100, 50) to (150, 50). Without this step the node
        // would go on turning and scaling around its old centre.
        m_anchorPointInPoints =
            TSPoint(m_contentSize.width * m_anchorPoint.x, m_contentSize.height * m_anchorPoint.y);
        m_transformDirty = m_inverseDirty = true;
    }
}

const TSSize& TSNode::getContentSize()
{
    return m_contentSize;
}

void TSNode::setVisible(bool visible)
{
    m_visible = visible;
}

bool TSNode::isVisible()
{
    return m_visible;
}

void TSNode::setRotation(float rotation)
{
    m_rotationX = m_rotationY = rotation;
    m_transformDirty = m_inverseDirty = true;
}

float TSNode::getRotation()
{
    return m_rotationX;
}

void TSNode::setRotationX(float rotationX)
{
    m_rotationX = rotationX;
    m_transformDirty = m_inverseDirty = true;
}

float TSNode::getRotationX()
{
    return m_rotationX;
}

void TSNode::setRotationY(float rotationY)
{
    m_rotationY = rotationY;
    m_transformDirty = m_inverseDirty = true;
}

float TSNode::getRotationY()
{
    return m_rotationY;
}

void TSNode::setArrivalOrder(unsigned int arrivalOrder)
{
    m_arrivalOrder = arrivalOrder;
}

unsigned int TSNode::getArrivalOrder()
{
    return m_arrivalOrder;
}

void TSNode::setGLStateFlags(int flags)
{
    m_glServerState = flags;
}

int TSNode::getGLStateFlags()
{
    return m_glServerState;
}

void TSNode::setIgnoreAnchorPoint(bool ignore)
{
    if (ignore != m_ignoreAnchorPointForPosition) {
        m_ignoreAnchorPointForPosition = ignore;
        m_transformDirty = m_inverseDirty = true;
    }
}

bool TSNode::isIgnoreAnchorPoint()
{
    return m_ignoreAnchorPointForPosition;
}

// ---------------------------------------------------------------------------
// The tree

void TSNode::childrenAlloc()
{
    // Made on the first addChild, so a leaf node has no array and m_children stays null; code that
    // reads it has to allow for that. The reference from new is given back in the destructor.
    m_children = new TSArray(4);
}

void TSNode::addChild(TSNode* child)
{
    // The child keeps the z order and tag it already has. Both are read here, so the child must
    // not be null.
    addChild(child, child->m_zOrder, child->m_tag);
}

void TSNode::addChild(TSNode* child, int zOrder)
{
    addChild(child, zOrder, child->m_tag);
}

void TSNode::addChild(TSNode* child, int zOrder, int tag)
{
    if (!m_children) {
        childrenAlloc();
    }
    // The child is appended at the end whatever its z order; the flag leaves the sorting to the
    // next visit, so adding many children costs one sort.
    m_reorderChildDirty = true;
    m_children->addObject(child);
    child->assignZOrder(zOrder);
    child->m_tag = tag;
    child->setParent(this);
    // Numbers rise with each call, which puts the newest child after its siblings of equal z
    // order.
    child->setArrivalOrder(s_globalArrivalOrder++);

    // Under a running node the child has missed the parent's own entering calls, so it gets both
    // at once. Otherwise it waits until onEnter of this node reaches it. The parent is already set
    // by now, so the callbacks can use it.
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionFinished();
    }
}

// Looks at direct children alone and answers with the first match in array order. That order
// changes when the children are sorted, so with duplicate tags the answer can change as well.
// Children that were given no tag hold -1.
TSNode* TSNode::getChildByTag(int tag)
{
    if (!m_children) {
        return nullptr;
    }
    for (TSObject* object : *m_children) {
        TSNode* child = static_cast<TSNode*>(object);
        if (child && child->m_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

TSArray* TSNode::getChildren()
{
    return m_children;
}

unsigned int TSNode::getChildrenCount() const
{
    return m_children ? m_children->count() : 0;
}

void TSNode::setParent(TSNode* parent)
{
    // Not retained: the parent already holds its children through the array, and a reference in
    // the other direction would form a cycle that keeps both alive.
    m_parent = parent;
}

TSNode* TSNode::getParent()
{
    return m_parent;
}

void TSNode::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void TSNode::removeFromParentAndCleanup(bool cleanup)
{
    if (m_parent) {
        m_parent->removeChild(this, cleanup);
    }
}

void TSNode::removeChild(TSNode* child)
{
    removeChild(child, true);
}

void TSNode::removeChild(TSNode* child, bool cleanup)
{
    if (!m_children || !child) {
        return;
    }
    // A node that is not a child of this one is ignored, so it is neither exited nor loses its
    // real parent.
    if (m_children->containsObject(child)) {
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
    if (!m_children || m_children->count() == 0) {
        return;
    }
    for (unsigned int i = 0; i < m_children->count(); ++i) {
        TSNode* child = static_cast<TSNode*>(m_children->objectAtIndex(i));
        if (!child) {
            continue;
        }
        child->retain(); // its callbacks may take it out of the array
        if (m_running) {
            child->onExitTransitionStarting();
            child->onExit();
        }
        if (cleanup) {
            child->cleanup();
        }
        child->setParent(nullptr);
        // The callbacks may have removed children before this one: go on
        // after this child wherever it is now, so that none is skipped.
        if (i >= m_children->count() || m_children->objectAtIndex(i) != child) {
            const unsigned int index = m_children->indexOfObject(child);
            i = index != TS_INVALID_INDEX ? index : i - 1; // wraps below 0 on purpose: the loop increments next
        }
        child->release();
    }
    // The array is emptied in one go at the end, since removing entries inside the loop would
    // shift the rest at each step.
    m_children->removeAllObjects();
}

void TSNode::detachChild(TSNode* child, bool doCleanup)
{
    // Exit comes first, while the child still has its parent and its timers, then cleanup, then
    // the parent link. Leaving the array is last because that may drop the final reference and
    // free the child.
    if (m_running) {
        child->onExitTransitionStarting();
        child->onExit();
    }
    // Without cleanup the child's actions and timers are just paused by onExit, and onEnter
    // resumes them if it is added again. With cleanup they are gone.
    if (doCleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
    m_children->removeObject(child);
}

void TSNode::reorderChild(TSNode* child, int zOrder)
{
    // Nothing moves yet: the flag makes the next visit sort. The new arrival number puts the child
    // after siblings that share its new z order.
    m_reorderChildDirty = true;
    child->setArrivalOrder(s_globalArrivalOrder++);
    child->assignZOrder(zOrder);
}

void TSNode::sortAllChildren()
{
    if (!m_reorderChildDirty) {
        return;
    }
    if (m_children) {
        // By z order, then order of arrival; children equal in both keep
        // their places. Most frames find them sorted already: one pass
        // tells, and only then are they sorted (a stable merge sort, n log n
        // however they arrived).
        auto comesBefore = [](TSObject* a, TSObject* b) {
            ++s_childComparisons;
            const TSNode* first = static_cast<TSNode*>(a);
            const TSNode* second = static_cast<TSNode*>(b);
            // For example, children given as (z order, arrival) of (0, 7), (-1, 9) and (0, 5) end
            // up as (-1, 9), (0, 5), (0, 7).
            return first->m_zOrder < second->m_zOrder ||
                   (first->m_zOrder == second->m_zOrder && first->m_arrivalOrder < second->m_arrivalOrder);
        };
        // Sorts the pointers in place in the array's storage. They change places without being
        // added or removed, so no reference counts are touched.
        TSObject** begin = m_children->data->arr;
        TSObject** end = begin + m_children->data->num;
        // A list of n children that is already in order costs n - 1 comparisons here and no sort.
        if (!std::is_sorted(begin, end, comesBefore)) {
            std::stable_sort(begin, end, comesBefore);
        }
    }
    m_reorderChildDirty = false;
}

// A running total over all nodes that this code does not reset. To measure one piece of work, take
// the difference between two readings.
uint64_t tsChildComparisons()
{
    return s_childComparisons;
}

// ---------------------------------------------------------------------------
// Attachments

TSGridBase* TSNode::getGrid()
{
    return m_grid;
}

void TSNode::setGrid(TSGridBase* grid)
{
    // Retained before the old one is released: if both are the same object, the reverse order
    // could free it before it is stored again. The other retaining setters keep this order too.
    TS_SAFE_RETAIN(grid);
    TS_SAFE_RELEASE(m_grid);
    m_grid = grid;
}

int TSNode::getTag() const
{
    return m_tag;
}

void TSNode::setTag(int tag)
{
    m_tag = tag;
}

void* TSNode::getUserData()
{
    return m_userData;
}

void TSNode::setUserData(void* userData)
{
    // A bare pointer that the node neither retains nor frees; its owner must keep it valid.
    // setUserObject is the retaining counterpart.
    m_userData = userData;
}

TSObject* TSNode::getUserObject()
{
    return m_userObject;
}

void TSNode::setUserObject(TSObject* userObject)
{
    TS_SAFE_RETAIN(userObject);
    TS_SAFE_RELEASE(m_userObject);
    m_userObject = userObject;
}

TSGLProgram* TSNode::getShaderProgram()
{
    return m_shaderProgram;
}

void TSNode::setShaderProgram(TSGLProgram* program)
{
    TS_SAFE_RETAIN(program);
    TS_SAFE_RELEASE(m_shaderProgram);
    m_shaderProgram = program;
}

TSCamera* TSNode::getCamera()
{
    // Made on first request. From then on transform applies it, so merely asking for the camera
    // adds a look-at step to the node's drawing.
    if (!m_camera) {
        m_camera = new TSCamera();
    }
    return m_camera;
}

bool TSNode::isRunning()
{
    return m_running;
}

// ---------------------------------------------------------------------------
// Life cycle

void TSNode::registerScriptHandler(int handler)
{
    // A node has one handler at a time: the earlier one is handed back to the engine before its
    // number is overwritten. A value of 0 means none.
    unregisterScriptHandler();
    m_scriptHandler = handler;
}

void TSNode::unregisterScriptHandler()
{
    if (m_scriptHandler) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->removeScriptHandler(m_scriptHandler);
        }
        m_scriptHandler = 0;
    }
}

void TSNode::onEnter()
{
    // Set before the script event and the children's turn, so that a child added from one of those
    // callbacks is entered at once by addChild.
    m_running = true;
    if (m_scriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->executeNodeEvent(this, kNodeEventEnter);
        }
    }
    // A child taken out before its turn stays out of the running tree.
    for (TSNode* child : ChildrenWalk(this, m_children)) {
        // The second test skips children that addChild has already entered, for instance those
        // added by this node's script event just above; otherwise they would enter twice.
        if (child->m_parent == this && !child->isRunning()) {
            child->onEnter();
        }
    }
    // Timers and actions resume after the children have entered. Those started while the node was
    // not running were registered as paused and begin here.
    if (m_scheduler) {
        m_scheduler->resumeTarget(this);
    }
    if (m_actionManager) {
        m_actionManager->resumeTarget(this);
    }
}

void TSNode::onEnterTransitionFinished()
{
    if (m_scriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->executeNodeEvent(this, kNodeEventEnterTransitionFinished);
        }
    }
    for (TSNode* child : ChildrenWalk(this, m_children)) {
        if (child->m_parent == this) {
            child->onEnterTransitionFinished();
        }
    }
}

void TSNode::onExitTransitionStarting()
{
    // A child taken out before its turn had the whole exit from its removal.
    for (TSNode* child : ChildrenWalk(this, m_children)) {
        if (child->m_parent == this) {
            child->onExitTransitionStarting();
        }
    }
    if (m_scriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->executeNodeEvent(this, kNodeEventExitTransitionStarting);
        }
    }
}

void TSNode::onExit()
{
    if (m_scheduler) {
        m_scheduler->pauseTarget(this);
    }
    if (m_actionManager) {
        m_actionManager->pauseTarget(this);
    }
    // Cleared before the children's turn, so that whatever the callbacks add to this node is not
    // entered while it is leaving.
    m_running = false;
    for (TSNode* child : ChildrenWalk(this, m_children)) {
        // A child taken out before its turn had no exit from its removal,
        // since this node no longer runs: it still needs one, unless it has
        // gone on under a running parent.
        TSNode* parent = child->m_parent;
        // If A's exit callback removes its sibling B, B has no parent but still runs, and gets its
        // exit here. If the callback moved B under another running node, B is left alone.
        if (parent == this || (child->isRunning() && !(parent && parent->isRunning()))) {
            child->onExit();
        }
    }
    // The node's own exit event is sent after those of its children, the reverse of onEnter, where
    // the parent's event comes first.
    if (m_scriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->executeNodeEvent(this, kNodeEventExit);
        }
    }
}

void TSNode::cleanup()
{
    // Removes actions and timers for good, where onExit merely pauses them. Adding the node to a
    // tree again does not bring them back.
    stopAllActions();
    unscheduleAllSelectors();
    if (m_scriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->executeNodeEvent(this, kNodeEventCleanup);
        }
    }
    // A child taken out before its turn was cleaned up by its removal, or
    // kept on purpose by a removal without cleanup.
    for (TSNode* child : ChildrenWalk(this, m_children)) {
        if (child->m_parent == this) {
            child->cleanup();
        }
    }
}

// Empty on purpose: a plain node shows nothing itself and serves to group and transform its
// children. Subclasses draw here, with the node's matrix already applied by visit.
void TSNode::draw() {}

void TSNode::visit()
{
    // Returning here hides the whole subtree, since children are reached through their parent's
    // visit.
    if (!m_visible) {
        return;
    }
    // Paired with the pop at the end. It confines this node's matrix to its own subtree, so the
    // next sibling starts from the parent's matrix again.
    mxGLPushMatrix();

    const bool gridActive = m_grid && m_grid->isActive();
    if (gridActive) {
        m_grid->beforeDraw();
    }

    transform();

    if (m_children && m_children->data->num > 0) {
        // Must run before the loops: the first one stops at the first child whose z order is not
        // negative, which is right just for a sorted list.
        sortAllChildren();
        tsObjectArray* children = m_children->data;
        unsigned int i = 0;
        // Children behind the node (negative z).
        for (; i < children->num; ++i) {
            TSNode* child = static_cast<TSNode*>(children->arr[i]);
            // With z orders -2, -1, 0 and 3 this loop stops at index 2; the node draws, and the
            // second loop goes on from the same i with 0 and 3. A child at 0 is therefore drawn in
            // front of its parent.
            if (!child || child->m_zOrder >= 0) {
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

    // Arrival numbers handed out start at 1, so a child added later at the same z order sorts
    // after siblings already drawn, which now hold 0. Those siblings tie with each other and keep
    // their places because the sort is stable; an unstable sort could swap them.
    m_arrivalOrder = 0;

    if (m_grid && m_grid->isActive()) {
        m_grid->afterDraw(this);
    }
    mxGLPopMatrix();
}

// First half of a visit for callers that draw their own content in place of the usual children. It
// pushes a matrix, so each call needs a matching closeOwnVisit, which takes the value returned
// here.
bool TSNode::openOwnVisit()
{
    mxGLPushMatrix();
    const bool gridActive = m_grid && m_grid->isActive();
    if (gridActive) {
        m_grid->beforeDraw();
        transformAncestors();
    }
    transform();
    return gridActive;
}

void TSNode::closeOwnVisit(bool gridCapturing)
{
    // Uses the answer from the opening call and does not ask the grid again, so afterDraw follows
    // beforeDraw even if the grid became inactive in between. The grid must stay set until then.
    if (gridCapturing) {
        m_grid->afterDraw(this);
    }
    mxGLPopMatrix();
}

// ---------------------------------------------------------------------------
// Engine objects

void TSNode::setActionManager(TSActionManager* actionManager)
{
    if (actionManager != m_actionManager) {
        // Running actions are registered with the old manager under this node, so they are removed
        // while it is still reachable. They are stopped, not carried over to the new one.
        // setScheduler treats timers the same way.
        stopAllActions();
        TS_SAFE_RETAIN(actionManager);
        TS_SAFE_RELEASE(m_actionManager);
        m_actionManager = actionManager;
    }
}

TSActionManager* TSNode::getActionManager()
{
    return m_actionManager;
}

void TSNode::setScheduler(TSScheduler* scheduler)
{
    if (scheduler != m_scheduler) {
        unscheduleAllSelectors();
        TS_SAFE_RETAIN(scheduler);
        TS_SAFE_RELEASE(m_scheduler);
        m_scheduler = scheduler;
    }
}

TSScheduler* TSNode::getScheduler()
{
    return m_scheduler;
}

// ---------------------------------------------------------------------------
// Actions and timers

TSAction* TSNode::runAction(TSAction* action)
{
    if (m_actionManager && action) {
        // The last argument starts the action paused if the node is not running; onEnter then
        // resumes it. The action is returned even if there was no manager to add it to.
        m_actionManager->addAction(action, this, !m_running);
    }
    return action;
}

void TSNode::stopAction(TSAction* action)
{
    if (m_actionManager) {
        m_actionManager->removeAction(action);
    }
}

void TSNode::stopAllActions()
{
    if (m_actionManager) {
        m_actionManager->removeAllActionsFromTarget(this);
    }
}

unsigned int TSNode::getNumberOfRunningActions()
{
    return m_actionManager ? m_actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

void TSNode::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void TSNode::scheduleUpdateWithPriority(int priority)
{
    if (m_scheduler) {
        m_scheduler->scheduleUpdateForTarget(this, priority, !m_running);
        // Records that this node asked for its update calls. unscheduleUpdate and
        // unscheduleAllSelectors clear it again.
        m_updateScheduledByNode = true;
    }
}

void TSNode::unscheduleUpdate()
{
    m_updateScheduledByNode = false;
    if (m_scheduler) {
        m_scheduler->unscheduleUpdateForTarget(this);
    }
    // The script handler that update calls goes along with the timer. unscheduleAllSelectors, by
    // contrast, leaves m_updateScriptHandler in place.
    if (m_updateScriptHandler) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->removeScriptHandler(m_updateScriptHandler);
        }
        m_updateScriptHandler = 0;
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
    if (m_scheduler && selector) {
        m_scheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_running);
    }
}

void TSNode::scheduleOnce(ScheduleSelector selector, float delay)
{
    // Passes 0 repeats where the shorter schedule overloads pass kRepeatForever.
    schedule(selector, 0.0f, 0, delay);
}

void TSNode::unschedule(ScheduleSelector selector)
{
    if (!selector || !m_scheduler) {
        return;
    }
    m_scheduler->unscheduleSelector(selector, this);
}

void TSNode::unscheduleAllSelectors()
{
    m_updateScheduledByNode = false;
    if (m_scheduler) {
        m_scheduler->unscheduleAllForTarget(this);
    }
}

// Runs the script handler first, then the components. A subclass that overrides this without
// calling it loses both.
void TSNode::update(float dt)
{
    if (m_updateScriptHandler) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            engine->executeSchedule(m_updateScriptHandler, dt, this);
        }
    }
    if (m_componentContainer && !m_componentContainer->isEmpty()) {
        m_componentContainer->visit(dt);
    }
}

// ---------------------------------------------------------------------------
// Geometry and transforms

Rect TSNode::boundingBox()
{
    Rect rect(0.0f, 0.0f, m_contentSize.width, m_contentSize.height);
    return tsRectApplyAffineTransform(rect, nodeToParentTransform());
}

AffineTransform TSNode::nodeToParentTransform()
{
    if (!m_transformDirty) {
        return m_transform;
    }

    float x = m_position.x;
    float y = m_position.y;
    // Cancels the anchor's effect on placement. With an anchor at (100, 50) in points, scale 1 and
    // no rotation, the folding below takes away what is added here, so the position marks the
    // node's origin and not its anchor.
    if (m_ignoreAnchorPointForPosition) {
        x += m_anchorPointInPoints.x;
        y += m_anchorPointInPoints.y;
    }

    float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
    // Without rotation the defaults above already hold cosine 1 and sine 0, which spares four
    // trigonometric calls.
    if (m_rotationX != 0.0f || m_rotationY != 0.0f) {
        // Negated so that positive angles turn clockwise with y pointing up: at 90 degrees the
        // node's point (1, 0) lands on (0, -1).
        const float radiansX = -m_rotationX * kDegreesToRadians;
        const float radiansY = -m_rotationY * kDegreesToRadians;
        cx = std::cos(radiansX);
        sx = std::sin(radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(radiansY);
    }

    const bool needsSkew = m_skewX != 0.0f || m_skewY != 0.0f;
    const float apx = m_anchorPointInPoints.x;
    const float apy = m_anchorPointInPoints.y;
    const bool hasAnchor = !m_anchorPointInPoints.equals(PointZero);

    // Fold the anchor point into the translation (no skew: no matrix product needed).
    if (!needsSkew && hasAnchor) {
        // Makes the anchor land exactly on the position. With an anchor at (50, 50), scale 2 and
        // position (100, 100), the translation becomes 100 - 2 * 50 = 0 on both axes, and the
        // node's point (50, 50) maps to (100, 100).
        x += -cy * apx * m_scaleX + sx * apy * m_scaleY;
        y += -sy * apx * m_scaleX - cx * apy * m_scaleY;
    }

    m_transform = tsAffineTransformMake(cy * m_scaleX, sy * m_scaleX, -sx * m_scaleY, cx * m_scaleY, x, y);

    if (needsSkew) {
        const AffineTransform skew = tsAffineTransformMake(
            1.0f, std::tan(m_skewY * kDegreesToRadians), std::tan(m_skewX * kDegreesToRadians), 1.0f, 0.0f, 0.0f);
        // Skew acts first, then scale and rotation. A skewX of 45 degrees moves the node's point
        // (0, 10) to about (10, 10) before they apply.
        m_transform = tsAffineTransformConcat(skew, m_transform);
        if (hasAnchor) {
            // The anchor is moved to the origin ahead of the skew, so that the skew pivots on it
            // too. It was left out of the translation above for this case; doing both would shift
            // the node twice.
            m_transform = tsAffineTransformTranslate(m_transform, -apx, -apy);
        }
    }

    // The additional transform stays in effect until it is replaced.
    if (m_additionalTransformDirty) {
        m_transform = tsAffineTransformConcat(m_transform, m_additionalTransform);
    }

    m_transformDirty = false;
    return m_transform;
}

AffineTransform TSNode::parentToNodeTransform()
{
    // Has its own flag because drawing refreshes the matrix without needing the inverse, which
    // stays stale until it is asked for here.
    if (m_inverseDirty) {
        m_inverse = tsAffineTransformInvert(nodeToParentTransform());
        m_inverseDirty = false;
    }
    return m_inverse;
}

AffineTransform TSNode::nodeToWorldTransform()
{
    AffineTransform t = nodeToParentTransform();
    // Multiplies from the node outwards to the root. The product is not cached, as a change in an
    // ancestor does not mark its descendants; the cost grows with the depth. A node at (10, 5) in
    // a parent at (100, 0), both unscaled and without anchors, has its origin at (110, 5).
    for (TSNode* p = m_parent; p; p = p->getParent()) {
        t = tsAffineTransformConcat(t, p->nodeToParentTransform());
    }
    return t;
}

AffineTransform TSNode::worldToNodeTransform()
{
    return tsAffineTransformInvert(nodeToWorldTransform());
}

TSPoint TSNode::convertToNodeSpace(const TSPoint& worldPoint)
{
    return tsPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

// The point is measured from the node's origin, not from its anchor.
TSPoint TSNode::convertToWorldSpace(const TSPoint& nodePoint)
{
    return tsPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

void TSNode::setAdditionalTransform(const AffineTransform& additionalTransform)
{
    m_additionalTransform = additionalTransform;
    // Passing the identity turns the additional transform off, and the next rebuild skips the
    // multiplication.
    m_additionalTransformDirty = !isIdentity(additionalTransform);
    m_transformDirty = true;
    m_inverseDirty = true;
}

void TSNode::transform()
{
    mxMat4 m;
    tsAffineTransformToGLMatrix(nodeToParentTransform(), m.m);
    // Element 14 is the z translation in GL's column-major layout.
    m.m[14] = m_vertexZ;
    mxGLMultMatrix(&m);

    // While a grid is active the camera is not applied here.
    if (m_camera && !(m_grid && m_grid->isActive())) {
        const float apx = m_anchorPointInPoints.x;
        const float apy = m_anchorPointInPoints.y;
        const bool translate = apx != 0.0f || apy != 0.0f;
        // Moves the origin to the anchor for the look-at step and back again, so that the camera
        // turns the node around its anchor and not its corner.
        if (translate) {
            mxGLTranslatef(apx, apy, 0.0f);
        }
        m_camera->applyLookAt();
        if (translate) {
            mxGLTranslatef(-apx, -apy, 0.0f);
        }
    }
}

void TSNode::transformAncestors()
{
    if (m_parent) {
        // Recurses before applying, so the root's matrix is multiplied first and the direct
        // parent's last. This node's own transform is left to the caller.
        m_parent->transformAncestors();
        m_parent->transform();
    }
}

// Does nothing for the node itself but pass the call down; a subclass that overrides it must call
// it to keep its children reached.
void TSNode::updateTransform()
{
    if (!m_children) {
        return;
    }
    for (unsigned int i = 0; i < m_children->count(); ++i) {
        if (TSNode* child = static_cast<TSNode*>(m_children->objectAtIndex(i))) {
            child->updateTransform();
        }
    }
}

// ---------------------------------------------------------------------------
// Components

bool TSNode::addComponent(TSComponent* component)
{
    // Most nodes never hold a component: the container is made for the first.
    if (!m_componentContainer) {
        m_componentContainer = new TSComponentContainer(this);
    }
    return m_componentContainer->add(component);
}

bool TSNode::removeComponent(const char* name)
{
    // With no container there is nothing to remove, and the answer is false.
    return m_componentContainer && m_componentContainer->remove(name);
}

bool TSNode::removeComponent(TSComponent* component)
{
    return m_componentContainer && m_componentContainer->remove(component);
}

void TSNode::removeAllComponents()
{
    if (m_componentContainer) {
        m_componentContainer->removeAll();
    }
}

// ---------------------------------------------------------------------------
// TSNodeRGBA

TSNodeRGBA::TSNodeRGBA()
    : m_displayedOpacity(255), m_realOpacity(255), m_displayedColor{255, 255, 255}, m_realColor{255, 255, 255},
      m_cascadeColorEnabled(false), m_cascadeOpacityEnabled(false)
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
    m_displayedOpacity = m_realOpacity = 255;
    m_displayedColor = m_realColor = tsColorRGB8{255, 255, 255};
    m_cascadeOpacityEnabled = m_cascadeColorEnabled = false;
    return true;
}

unsigned char TSNodeRGBA::getOpacity()
{
    return m_realOpacity;
}

unsigned char TSNodeRGBA::getDisplayedOpacity()
{
    return m_displayedOpacity;
}

void TSNodeRGBA::setOpacity(unsigned char opacity)
{
    // The real value is what was asked for; the displayed one is what results under the parent.
    // Without cascading they are equal here and the parent is not consulted.
    m_displayedOpacity = m_realOpacity = opacity;
    if (m_cascadeOpacityEnabled)
        updateDisplayedOpacity(tsOpacityFromParent(m_parent));
}

void TSNodeRGBA::updateDisplayedOpacity(unsigned char parentOpacity)
{
    // Starts from the real value each time. Building on the displayed one would darken the node a
    // little more with every call.
    m_displayedOpacity = tsCascadedComponent(parentOpacity, m_realOpacity);
    if (m_cascadeOpacityEnabled)
        tsCascadeOpacityToChildren(m_children, m_displayedOpacity);
}

bool TSNodeRGBA::isCascadeOpacityEnabled()
{
    return m_cascadeOpacityEnabled;
}

void TSNodeRGBA::setCascadeOpacityEnabled(bool enabled)
{
    // Just stores the switch. The displayed values of this node and its children stay as they are
    // until the next setOpacity or updateDisplayedOpacity.
    m_cascadeOpacityEnabled = enabled;
}

const tsColorRGB8& TSNodeRGBA::getColor()
{
    return m_realColor;
}

const tsColorRGB8& TSNodeRGBA::getDisplayedColor()
{
    return m_displayedColor;
}

void TSNodeRGBA::setColor(const tsColorRGB8& color)
{
    m_displayedColor = m_realColor = color;
    // Same scheme as setOpacity: the parent's colour counts just when this node has cascading on,
    // and updateDisplayedColor then passes the result to the children.
    if (m_cascadeColorEnabled)
        updateDisplayedColor(tsColorFromParent(m_parent));
}

void TSNodeRGBA::updateDisplayedColor(const tsColorRGB8& parentColor)
{
    m_displayedColor = tsCascadedColor(parentColor, m_realColor);
    if (m_cascadeColorEnabled)
        tsCascadeColorToChildren(m_children, m_displayedColor);
}

bool TSNodeRGBA::isCascadeColorEnabled()
{
    return m_cascadeColorEnabled;
}

void TSNodeRGBA::setCascadeColorEnabled(bool enabled)
{
    m_cascadeColorEnabled = enabled;
}

void TSNodeRGBA::setOpacityModifyRGB(bool value)
{
    (void)value;
}

// Fixed at false, as the setter ignores its argument in this class.
bool TSNodeRGBA::isOpacityModifyRGB()
{
    return false;
}

} // namespace tessera
