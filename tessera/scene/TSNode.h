#ifndef TESSERA_BASE_NODES_TSNODE_H
#define TESSERA_BASE_NODES_TSNODE_H

#include "core/TSAffineTransform.h"
#include "core/TSArray.h"
#include "core/TSGeometry.h"
#include "core/TSObject.h"
#include "core/TSScheduler.h"
#include "scene/TSScriptSupport.h"

namespace tessera {

class TSAction;
class TSActionManager;
class TSCamera;
class TSComponent;
class TSComponentContainer;
class TSGLProgram;
class TSGridBase;

/** Node event kinds handed to a script engine. */
enum NodeEventKind {
    kNodeEventEnter = 0,
    kNodeEventExit = 1,
    kNodeEventEnterTransitionFinished = 2,
    kNodeEventExitTransitionStarting = 3,
    kNodeEventCleanup = 4,
};

/**
 * Base class of everything in the scene tree. A node has a 2D transform
 * (position, rotation, scale, skew, anchor point, content size, vertex z),
 * children sorted by z order and order of arrival, a weak parent pointer,
 * identification (tag, user data, user object), a GL program and a grid,
 * and reaches the scheduler and the action manager for its timers and
 * actions. Angles are in degrees, positive clockwise on screen.
 *
 * Work started on a node that is not running (timers, update, actions)
 * is registered paused and starts with onEnter.
 */
class TSNode : public TSObject {
public:
    /** Takes the director's scheduler and action manager. */
    TSNode();
    ~TSNode() override;

    /** A new initialised node, autoreleased; null when init fails. */
    static TSNode* create();

    virtual bool init();

    // Transform properties.
    virtual void setZOrder(int zOrder);
    /** Stores the z order without re-sorting the parent's children. */
    virtual void assignZOrder(int zOrder);
    virtual int getZOrder();
    virtual void setVertexZ(float vertexZ);
    virtual float getVertexZ();
    virtual void setScaleX(float scaleX);
    virtual float getScaleX();
    virtual void setScaleY(float scaleY);
    virtual float getScaleY();
    /** Sets both axes. */
    virtual void setScale(float scale);
    /** The horizontal scale. */
    virtual float getScale();
    virtual void setScale(float scaleX, float scaleY);
    virtual void setPosition(const TSPoint& position);
    virtual const TSPoint& getPosition();
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y);
    virtual void setPositionX(float x);
    virtual float getPositionX();
    virtual void setPositionY(float y);
    virtual float getPositionY();
    virtual void setSkewX(float skewX);
    virtual float getSkewX();
    virtual void setSkewY(float skewY);
    virtual float getSkewY();
    /** Normalised anchor point (0..1 of the content size). */
    virtual void setAnchorPoint(const TSPoint& anchorPoint);
    virtual const TSPoint& getAnchorPoint();
    virtual const TSPoint& getAnchorPointInPoints();
    virtual void setContentSize(const TSSize& contentSize);
    virtual const TSSize& getContentSize();
    virtual void setVisible(bool visible);
    virtual bool isVisible();
    /** Sets both axes. */
    virtual void setRotation(float rotation);
    /** The rotation about the x axis. */
    virtual float getRotation();
    virtual void setRotationX(float rotationX);
    virtual float getRotationX();
    virtual void setRotationY(float rotationY);
    virtual float getRotationY();
    virtual void setArrivalOrder(unsigned int arrivalOrder);
    virtual unsigned int getArrivalOrder();
    virtual void setGLStateFlags(int flags);
    virtual int getGLStateFlags();
    /** When true the position places the node's origin rather than its anchor. */
    virtual void setIgnoreAnchorPoint(bool ignore);
    virtual bool isIgnoreAnchorPoint();

    // The tree.
    virtual void addChild(TSNode* child);
    virtual void addChild(TSNode* child, int zOrder);
    virtual void addChild(TSNode* child, int zOrder, int tag);
    virtual TSNode* getChildByTag(int tag);
    /** Null before the first child arrives. */
    virtual TSArray* getChildren();
    virtual unsigned int getChildrenCount() const;
    virtual void setParent(TSNode* parent);
    virtual TSNode* getParent();
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(TSNode* child);
    virtual void removeChild(TSNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    /** New z order for a child; it also moves behind its new equal-z siblings. */
    virtual void reorderChild(TSNode* child, int zOrder);
    /** Sorts the children by z order, then arrival, when they were marked dirty. */
    virtual void sortAllChildren();

    // Attachments.
    virtual TSGridBase* getGrid();
    virtual void setGrid(TSGridBase* grid);
    virtual int getTag() const;
    virtual void setTag(int tag);
    virtual void* getUserData();
    virtual void setUserData(void* userData);
    virtual TSObject* getUserObject();
    virtual void setUserObject(TSObject* userObject);
    virtual TSGLProgram* getShaderProgram();
    virtual void setShaderProgram(TSGLProgram* program);
    /** The node's camera, made on first use. */
    virtual TSCamera* getCamera();
    virtual bool isRunning();

    // Life cycle and drawing.
    virtual void registerScriptHandler(int handler);
    virtual void unregisterScriptHandler();
    virtual void onEnter();
    virtual void onEnterTransitionFinished();
    virtual void onExit();
    virtual void onExitTransitionStarting();
    /** Stops the node's actions and timers for good, then its children's. */
    virtual void cleanup();
    /** Draws the node itself; nothing in the base class. */
    virtual void draw();
    /** Draws the node and its subtree: negative-z children, the node, the rest. */
    virtual void visit();

    // Engine objects.
    virtual void setActionManager(TSActionManager* actionManager);
    virtual TSActionManager* getActionManager();
    virtual void setScheduler(TSScheduler* scheduler);
    virtual TSScheduler* getScheduler();

    // Transforms.
    virtual void updateTransform();
    virtual AffineTransform nodeToParentTransform();
    virtual AffineTransform parentToNodeTransform();
    virtual AffineTransform nodeToWorldTransform();
    virtual AffineTransform worldToNodeTransform();

    // Components.
    virtual bool addComponent(TSComponent* component);
    virtual bool removeComponent(const char* name);
    virtual bool removeComponent(TSComponent* component);
    virtual void removeAllComponents();

    /** Forwards the frame's update to the script handler and the components. */
    void update(float dt) override;

    // Not virtual.
    /** Runs the action on this node (paused while the node is not running); returns it. */
    TSAction* runAction(TSAction* action);
    void stopAction(TSAction* action);
    void stopAllActions();
    unsigned int getNumberOfRunningActions();

    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    /** Every frame, forever. */
    void schedule(ScheduleSelector selector);
    /** Every `interval` seconds, forever. */
    void schedule(ScheduleSelector selector, float interval);
    /** `repeat` + 1 calls, every `interval` seconds, the first after `delay`. */
    void schedule(ScheduleSelector selector, float interval, unsigned int repeat, float delay);
    /** One call after `delay` seconds. */
    void scheduleOnce(ScheduleSelector selector, float delay);
    void unschedule(ScheduleSelector selector);
    void unscheduleAllSelectors();

    /** The node's box in its parent's space. */
    Rect boundingBox();
    TSPoint convertToNodeSpace(const TSPoint& worldPoint);
    TSPoint convertToWorldSpace(const TSPoint& nodePoint);
    /**
     * An extra transform applied after the node's own (node-to-parent).
     * It stays in effect until it is replaced; the identity removes it.
     */
    void setAdditionalTransform(const AffineTransform& additionalTransform);
    /** Multiplies this node's transform into the current GL matrix. */
    void transform();
    /** Multiplies the transforms of all ancestors, outermost first. */
    void transformAncestors();

protected:
    /**
     * Opens the visit of a node that draws its whole subtree itself (batch
     * nodes, render textures): pushes the matrix, starts an active grid's
     * capture with the ancestors' transforms (which the capture does not
     * carry), then applies this node's transform. True when the grid
     * captures; closeOwnVisit ends what this opened.
     */
    bool openOwnVisit();
    void closeOwnVisit(bool gridCapturing);

    void detachChild(TSNode* child, bool doCleanup);
    void childrenAlloc();

    float m_rotationX;
    float m_rotationY;
    float m_scaleX;
    float m_scaleY;
    float m_vertexZ;
    TSPoint m_position;
    float m_skewX;
    float m_skewY;
    TSPoint m_anchorPointInPoints;
    TSPoint m_anchorPoint;
    TSSize m_contentSize;
    AffineTransform m_additionalTransform;
    AffineTransform m_transform;
    AffineTransform m_inverse;
    TSCamera* m_camera;
    TSGridBase* m_grid;
    int m_zOrder;
    TSArray* m_children;
    TSNode* m_parent;
    int m_tag;
    void* m_userData;
    TSObject* m_userObject;
    TSGLProgram* m_shaderProgram;
    int m_glServerState;
    unsigned int m_arrivalOrder;
    TSScheduler* m_scheduler;
    TSActionManager* m_actionManager;
    bool m_running;
    bool m_transformDirty;
    bool m_inverseDirty;
    /** An additional transform is in effect and folded into every recomputation. */
    bool m_additionalTransformDirty;
    bool m_visible;
    bool m_ignoreAnchorPointForPosition;
    bool m_reorderChildDirty;
    int m_scriptHandler;
    int m_updateScriptHandler;
    ScriptType m_scriptType;
    /** Made when the first component is added; null before. */
    TSComponentContainer* m_componentContainer;

private:
    friend class TSComponentContainer;
    /** The update is scheduled by the node's own scheduleUpdate (not by its components). */
    bool m_updateScheduledByNode;
};

/** Colour and opacity of a node, found on a node by a run-time downcast. */
class TSRGBAProtocol {
public:
    virtual ~TSRGBAProtocol() = default;
    virtual void setColor(const tsColorRGB8& color) = 0;
    virtual const tsColorRGB8& getColor() = 0;
    virtual const tsColorRGB8& getDisplayedColor() = 0;
    virtual unsigned char getDisplayedOpacity() = 0;
    virtual unsigned char getOpacity() = 0;
    virtual void setOpacity(unsigned char opacity) = 0;
    virtual void setOpacityModifyRGB(bool value) = 0;
    virtual bool isOpacityModifyRGB() = 0;
    virtual bool isCascadeColorEnabled() = 0;
    virtual void setCascadeColorEnabled(bool enabled) = 0;
    virtual void updateDisplayedColor(const tsColorRGB8& parentColor) = 0;
    virtual bool isCascadeOpacityEnabled() = 0;
    virtual void setCascadeOpacityEnabled(bool enabled) = 0;
    virtual void updateDisplayedOpacity(unsigned char parentOpacity) = 0;
};

/**
 * A node with colour and opacity. With cascading on, the displayed value is
 * the own (real) value times the parent's displayed value / 255, pushed down
 * to TSRGBAProtocol children when the value is set.
 */
class TSNodeRGBA : public TSNode, public TSRGBAProtocol {
public:
    TSNodeRGBA();
    ~TSNodeRGBA() override;

    static TSNodeRGBA* create();
    bool init() override;

    virtual unsigned char getOpacity() override;
    virtual unsigned char getDisplayedOpacity() override;
    virtual void setOpacity(unsigned char opacity) override;
    virtual void updateDisplayedOpacity(unsigned char parentOpacity) override;
    virtual bool isCascadeOpacityEnabled() override;
    virtual void setCascadeOpacityEnabled(bool enabled) override;
    virtual const tsColorRGB8& getColor() override;
    virtual const tsColorRGB8& getDisplayedColor() override;
    virtual void setColor(const tsColorRGB8& color) override;
    virtual void updateDisplayedColor(const tsColorRGB8& parentColor) override;
    virtual bool isCascadeColorEnabled() override;
    virtual void setCascadeColorEnabled(bool enabled) override;
    virtual void setOpacityModifyRGB(bool value) override;
    virtual bool isOpacityModifyRGB() override;

protected:
    unsigned char m_displayedOpacity;
    unsigned char m_realOpacity;
    tsColorRGB8 m_displayedColor;
    tsColorRGB8 m_realColor;
    bool m_cascadeColorEnabled;
    bool m_cascadeOpacityEnabled;
};

} // namespace tessera

#endif
