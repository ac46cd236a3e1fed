/*
 * Connects nodes to touch, keypad and accelerometer input, and draws rectangles in one colour or a
 * gradient. Input switches are only stored while a layer is not running; onEnter turns them into
 * registrations and onExit withdraws these. Incoming events are passed on to the script engine for
 * scripted layers. The colour classes keep the value that was set apart from the displayed one,
 * which can include the parent's; updateColor turns the displayed values into vertex colours, and
 * draw hands those to GL.
 */
#include "scene/TSLayer.h"

#include <cmath>

#include "director/TSDirector.h"
#include "input/TSKeypadDispatcher.h"
#include "input/TSTouchDispatcher.h"
#include "platform/linux/TSAccelerometer.h"
#include "scene/TSScriptSupport.h"
#include "scene/internal/tsRGBACascade.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "textures/tsTextureTypes.h"

namespace tessera {

namespace {

/** Key codes handed to a script engine. */
enum KeypadEvent {
    kKeypadBack = 0x0001,
    kKeypadMenu = 0x0002,
};

// Can be null, so callers test the result before using it.
ScriptEngineProtocol* scriptEngine()
{
    return TSScriptEngineManager::sharedManager()->getScriptEngine();
}

} // namespace

// ---------------------------------------------------------------------------
// TSLayer

TSLayer::TSLayer()
    : m_touchEnabled(false), m_accelerometerEnabled(false), m_keypadEnabled(false),
      m_scriptTouchHandlerEntry(nullptr), m_scriptKeypadHandlerEntry(nullptr),
      m_scriptAccelerateHandlerEntry(nullptr), m_touchPriority(0), m_touchMode(kTouchesAllAtOnce)
{
    m_ignoreAnchorPointForPosition = true;
    setAnchorPoint(TSPoint(0.5f, 0.5f));
}

TSLayer::~TSLayer()
{
    TS_SAFE_RELEASE(m_scriptTouchHandlerEntry);
    TS_SAFE_RELEASE(m_scriptKeypadHandlerEntry);
    TS_SAFE_RELEASE(m_scriptAccelerateHandlerEntry);
}

TSLayer* TSLayer::create()
{
    auto* layer = new TSLayer();
    if (!layer->init()) {
        // The layer has not been autoreleased yet, so a failed one is deleted directly.
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool TSLayer::init()
{
    TSDirector* director = TSDirector::sharedDirector();
    if (!director)
        return false;
    // A virtual call: in a colour layer it also places the four vertices.
    setContentSize(director->getWinSize());
    // Plain assignments rather than the setters, so no dispatcher is involved. The keypad switch
    // keeps its value.
    m_touchEnabled = false;
    m_accelerometerEnabled = false;
    return true;
}

void TSLayer::registerWithTouchDispatcher()
{
    TSTouchDispatcher* dispatcher = TSDirector::sharedDirector()->getTouchDispatcher();
    // A script entry overrides the layer's own touch mode and priority. Its priority and
    // swallowing flag count only for single touches; a multi-touch entry is registered at priority
    // 0.
    if (m_scriptTouchHandlerEntry) {
        if (m_scriptTouchHandlerEntry->isMultiTouches())
            dispatcher->addStandardDelegate(this, 0);
        else
            dispatcher->addTargetedDelegate(this, m_scriptTouchHandlerEntry->getPriority(),
                                            m_scriptTouchHandlerEntry->getSwallowsTouches());
        return;
    }
    if (m_touchMode == kTouchesOneByOne)
        dispatcher->addTargetedDelegate(this, m_touchPriority, true);
    else
        dispatcher->addStandardDelegate(this, 0);
}

// Replaces the entry without contacting the dispatcher. A layer that is already registered keeps
// its present registration until registerWithTouchDispatcher runs again, for example when touch is
// switched off and on.
void TSLayer::registerScriptTouchHandler(int handler, bool isMultiTouches, int priority, bool swallowsTouches)
{
    unregisterScriptTouchHandler();
    m_scriptTouchHandlerEntry =
        TSTouchScriptHandlerEntry::create(handler, isMultiTouches, priority, swallowsTouches);
    // This reference is the one that unregisterScriptTouchHandler or the destructor releases.
    m_scriptTouchHandlerEntry->retain();
}

void TSLayer::unregisterScriptTouchHandler()
{
    TS_SAFE_RELEASE_NULL(m_scriptTouchHandlerEntry);
}

bool TSLayer::isTouchEnabled()
{
    return m_touchEnabled;
}

void TSLayer::setTouchEnabled(bool enabled)
{
    // Stops a repeated call from registering the same delegate twice.
    if (m_touchEnabled == enabled)
        return;
    m_touchEnabled = enabled;
    if (!m_running)
        return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        TSDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
}

void TSLayer::setTouchMode(TouchesMode mode)
{
    if (m_touchMode == mode)
        return;
    m_touchMode = mode;
    if (m_touchEnabled) {
        // The mode is read only at registration, so a running layer is removed and added again.
        // The new mode must be stored before this. On a layer that is not running, the two calls
        // just flip the flag and back.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int TSLayer::getTouchMode()
{
    return m_touchMode;
}

void TSLayer::setTouchPriority(int priority)
{
    if (m_touchPriority == priority)
        return;
    m_touchPriority = priority;
    if (m_touchEnabled) {
        // Registers again so that the dispatcher receives the new priority. It has an effect only
        // in one-by-one mode without a script entry; the other registrations do not use
        // m_touchPriority.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int TSLayer::getTouchPriority()
{
    return m_touchPriority;
}

bool TSLayer::isAccelerometerEnabled()
{
    return m_accelerometerEnabled;
}

void TSLayer::setAccelerometerEnabled(bool enabled)
{
    if (m_accelerometerEnabled == enabled)
        return;
    m_accelerometerEnabled = enabled;
    if (m_running)
        TSDirector::sharedDirector()->getAccelerometer()->setDelegate(enabled ? this : nullptr);
}

void TSLayer::setAccelerometerInterval(double interval)
{
    // An ignored interval is not remembered, so it has to be given again once the layer is running
    // with the accelerometer on.
    if (m_accelerometerEnabled && m_running)
        TSDirector::sharedDirector()->getAccelerometer()->setAccelerometerInterval(static_cast<float>(interval));
}

bool TSLayer::isKeypadEnabled()
{
    return m_keypadEnabled;
}

void TSLayer::setKeypadEnabled(bool enabled)
{
    if (m_keypadEnabled == enabled)
        return;
    m_keypadEnabled = enabled;
    if (!m_running)
        return;
    TSKeypadDispatcher* dispatcher = TSDirector::sharedDirector()->getKeypadDispatcher();
    if (enabled)
        dispatcher->addDelegate(this);
    else
        dispatcher->removeDelegate(this);
}

void TSLayer::onEnter()
{
    TSDirector* director = TSDirector::sharedDirector();
    // Registers directly because setTouchEnabled would return early with the switch already on.
    // Touch comes before the base call and the other inputs after it, so whatever registers during
    // TSNode::onEnter follows this layer for touches but precedes it for keys.
    if (m_touchEnabled)
        registerWithTouchDispatcher();

    TSNode::onEnter();

    if (m_accelerometerEnabled)
        director->getAccelerometer()->setDelegate(this);
    if (m_keypadEnabled)
        director->getKeypadDispatcher()->addDelegate(this);
}

void TSLayer::onEnterTransitionFinished()
{
    // Set a second time because a layer leaving in the same transition may run its onExit after
    // this layer's onEnter, and that passes null to setDelegate.
    if (m_accelerometerEnabled)
        TSDirector::sharedDirector()->getAccelerometer()->setDelegate(this);
    TSNode::onEnterTransitionFinished();
}

void TSLayer::onExit()
{
    TSDirector* director = TSDirector::sharedDirector();
    // The switches themselves stay on, which lets the next onEnter register the layer again.
    if (m_touchEnabled)
        director->getTouchDispatcher()->removeDelegate(this);
    if (m_accelerometerEnabled)
        director->getAccelerometer()->setDelegate(nullptr);
    if (m_keypadEnabled)
        director->getKeypadDispatcher()->removeDelegate(this);

    TSNode::onExit();
}

bool TSLayer::tsTouchBegan(TSTouch* touch, TSEvent* event)
{
    (void)event;
    // A layer without a script type accepts every touch. A scripted one accepts it only if there
    // is an engine and its handler returns a nonzero value, so a missing engine means false.
    if (m_scriptType != kScriptTypeNone) {
        ScriptEngineProtocol* engine = scriptEngine();
        return engine && engine->executeLayerTouchEvent(this, kTouchPhaseBegan, touch) != 0;
    }
    return true;
}

void TSLayer::tsTouchMoved(TSTouch* touch, TSEvent* event)
{
    (void)event;
    if (m_scriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchEvent(this, kTouchPhaseMoved, touch);
}

void TSLayer::tsTouchEnded(TSTouch* touch, TSEvent* event)
{
    (void)event;
    if (m_scriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchEvent(this, kTouchPhaseEnded, touch);
}

void TSLayer::tsTouchCancelled(TSTouch* touch, TSEvent* event)
{
    (void)event;
    if (m_scriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchEvent(this, kTouchPhaseCancelled, touch);
}

void TSLayer::tsTouchesBegan(TSSet* touches, TSEvent* event)
{
    (void)event;
    if (m_scriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchesEvent(this, kTouchPhaseBegan, touches);
}

void TSLayer::tsTouchesMoved(TSSet* touches, TSEvent* event)
{
    (void)event;
    if (m_scriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchesEvent(this, kTouchPhaseMoved, touches);
}

void TSLayer::tsTouchesEnded(TSSet* touches, TSEvent* event)
{
    (void)event;
    if (m_scriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchesEvent(this, kTouchPhaseEnded, touches);
}

void TSLayer::tsTouchesCancelled(TSSet* touches, TSEvent* event)
{
    (void)event;
    if (m_scriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchesEvent(this, kTouchPhaseCancelled, touches);
}

void TSLayer::didAccelerate(TSAcceleration* acceleration)
{
    if (m_scriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeAccelerometerEvent(this, acceleration);
}

void TSLayer::keyBackClicked()
{
    // A JavaScript layer gets the back key even without a keypad entry; the menu key below
    // requires the entry.
    if (m_scriptKeypadHandlerEntry || m_scriptType == kScriptTypeJavascript)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerKeypadEvent(this, kKeypadBack);
}

void TSLayer::keyMenuClicked()
{
    if (m_scriptKeypadHandlerEntry)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerKeypadEvent(this, kKeypadMenu);
}

// ---------------------------------------------------------------------------
// TSLayerRGBA

TSLayerRGBA::TSLayerRGBA()
    : m_displayedOpacity(255), m_realOpacity(255), m_displayedColor{255, 255, 255}, m_realColor{255, 255, 255},
      m_cascadeOpacityEnabled(false), m_cascadeColorEnabled(false)
{
}

TSLayerRGBA::~TSLayerRGBA() = default;

TSLayerRGBA* TSLayerRGBA::create()
{
    auto* layer = new TSLayerRGBA();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool TSLayerRGBA::init()
{
    if (!TSLayer::init())
        return false;
    m_displayedOpacity = m_realOpacity = 255;
    m_displayedColor = m_realColor = tsColorRGB8{255, 255, 255};
    m_cascadeOpacityEnabled = m_cascadeColorEnabled = false;
    return true;
}

unsigned char TSLayerRGBA::getOpacity()
{
    return m_realOpacity;
}

unsigned char TSLayerRGBA::getDisplayedOpacity()
{
    return m_displayedOpacity;
}

void TSLayerRGBA::setOpacity(unsigned char opacity)
{
    // Without cascading, the displayed opacity is simply the one set. With it, the next step
    // recomputes the displayed value from the parent's opacity and passes it down to the children.
    m_displayedOpacity = m_realOpacity = opacity;
    if (m_cascadeOpacityEnabled)
        updateDisplayedOpacity(tsOpacityFromParent(m_parent));
}

void TSLayerRGBA::updateDisplayedOpacity(unsigned char parentOpacity)
{
    // Computed from the real opacity, not from the previous displayed one, so repeated updates do
    // not compound. The parent's value is applied even when this layer's own cascading is off; the
    // switch decides only whether the children are updated.
    m_displayedOpacity = tsCascadedComponent(parentOpacity, m_realOpacity);
    if (m_cascadeOpacityEnabled)
        tsCascadeOpacityToChildren(m_children, m_displayedOpacity);
}

bool TSLayerRGBA::isCascadeOpacityEnabled()
{
    return m_cascadeOpacityEnabled;
}

void TSLayerRGBA::setCascadeOpacityEnabled(bool enabled)
{
    // Only stores the switch. Displayed values change at the next setOpacity or parent update.
    m_cascadeOpacityEnabled = enabled;
}

const tsColorRGB8& TSLayerRGBA::getColor()
{
    return m_realColor;
}

const tsColorRGB8& TSLayerRGBA::getDisplayedColor()
{
    return m_displayedColor;
}

void TSLayerRGBA::setColor(const tsColorRGB8& color)
{
    // Follows the same scheme as setOpacity: the real colour is kept unchanged for later
    // recomputation against a new parent colour.
    m_displayedColor = m_realColor = color;
    if (m_cascadeColorEnabled)
        updateDisplayedColor(tsColorFromParent(m_parent));
}

void TSLayerRGBA::updateDisplayedColor(const tsColorRGB8& parentColor)
{
    m_displayedColor = tsCascadedColor(parentColor, m_realColor);
    if (m_cascadeColorEnabled)
        tsCascadeColorToChildren(m_children, m_displayedColor);
}

bool TSLayerRGBA::isCascadeColorEnabled()
{
    return m_cascadeColorEnabled;
}

void TSLayerRGBA::setCascadeColorEnabled(bool enabled)
{
    m_cascadeColorEnabled = enabled;
}

// The request is ignored and isOpacityModifyRGB stays false: the colour classes here keep opacity
// in the alpha component alone.
void TSLayerRGBA::setOpacityModifyRGB(bool value)
{
    (void)value;
}

bool TSLayerRGBA::isOpacityModifyRGB()
{
    return false;
}

// ---------------------------------------------------------------------------
// TSLayerColor

TSLayerColor::TSLayerColor() : m_squareVertices(), m_squareColors(), m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}
{
    m_displayedOpacity = m_realOpacity = 255;
    m_displayedColor = m_realColor = tsColorRGB8{255, 255, 255};
    m_cascadeOpacityEnabled = m_cascadeColorEnabled = false;
}

TSLayerColor::~TSLayerColor() = default;

TSLayerColor* TSLayerColor::create()
{
    auto* layer = new TSLayerColor();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool TSLayerColor::init()
{
    const TSSize size = TSDirector::sharedDirector()->getWinSize();
    return initWithColor(tsColorRGBA8{0, 0, 0, 0}, size.width, size.height);
}

bool TSLayerColor::initWithColor(const tsColorRGBA8& color)
{
    const TSSize size = TSDirector::sharedDirector()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool TSLayerColor::initWithColor(const tsColorRGBA8& color, float width, float height)
{
    // Calls TSLayer::init rather than TSLayerRGBA::init, so the cascade switches keep their
    // values; colour and opacity are set below.
    if (!TSLayer::init())
        return false;

    // Vertex colours are not multiplied by their alpha, so the blend has to do it. This replaces
    // the constructor's GL_ONE source factor.
    m_blendFunc = _tsBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    m_displayedColor = m_realColor = tsColorRGB8{color.r, color.g, color.b};
    m_displayedOpacity = m_realOpacity = color.a;
    // Clears the window-sized corners that TSLayer::init set through the virtual setContentSize;
    // the call below places the final ones.
    for (tsVertex2F& vertex : m_squareVertices)
        vertex = tsVertex2F{0.0f, 0.0f};
    // Virtual: a gradient computes its corners here, so its own fields must be set before this
    // method is called.
    updateColor();
    setContentSize(TSSize(width, height));
    setShaderProgram(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionColor));
    return true;
}

_tsBlendFunc TSLayerColor::getBlendFunc()
{
    return m_blendFunc;
}

void TSLayerColor::setBlendFunc(_tsBlendFunc blendFunc)
{
    m_blendFunc = blendFunc;
}

void TSLayerColor::setContentSize(const TSSize& size)
{
    // The order suits a triangle strip. A size of 200 by 100 gives (0,0), (200,0), (0,100),
    // (200,100): two triangles sharing the edge between the second and third corners.
    m_squareVertices[0] = tsVertex2F{0.0f, 0.0f};
    m_squareVertices[1] = tsVertex2F{size.width, 0.0f};
    m_squareVertices[2] = tsVertex2F{0.0f, size.height};
    m_squareVertices[3] = tsVertex2F{size.width, size.height};
    TSLayerRGBA::setContentSize(size);
}

void TSLayerColor::updateColor()
{
    // Bytes from 0 to 255 become floats from 0 to 1; 51, for example, becomes 0.2.
    const tsColorRGBAF colour = {m_displayedColor.r / 255.0f, m_displayedColor.g / 255.0f,
                                 m_displayedColor.b / 255.0f, m_displayedOpacity / 255.0f};
    for (tsColorRGBAF& corner : m_squareColors)
        corner = colour;
}

void TSLayerColor::draw()
{
    if (!m_shaderProgram)
        return;
    tsGLEnable(m_glServerState);
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltins();

    tsGLEnableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagColor);
    // The pointers refer to the member arrays, which GL reads during the draw call, so no buffer
    // may be bound to GL_ARRAY_BUFFER here. Stride 0 means that the elements are tightly packed.
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, m_squareVertices);
    glVertexAttribPointer(kVertexAttribColor, 4, GL_FLOAT, GL_FALSE, 0, m_squareColors);

    tsGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    tsGLDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++tsDrawCallCounter;
}

void TSLayerColor::setColor(const tsColorRGB8& color)
{
    TSLayerRGBA::setColor(color);
    // Needed when cascading is off. When it is on, the base setter has already reached updateColor
    // through the virtual updateDisplayedColor, and this repeats the same result.
    updateColor();
}

void TSLayerColor::setOpacity(unsigned char opacity)
{
    TSLayerRGBA::setOpacity(opacity);
    updateColor();
}

void TSLayerColor::updateDisplayedColor(const tsColorRGB8& parentColor)
{
    TSLayerRGBA::updateDisplayedColor(parentColor);
    // Must follow the base call, which computes the displayed colour that updateColor reads.
    updateColor();
}

void TSLayerColor::updateDisplayedOpacity(unsigned char parentOpacity)
{
    TSLayerRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

// ---------------------------------------------------------------------------
// TSLayerGradient

TSLayerGradient::TSLayerGradient()
    : m_endColor{0, 0, 0}, m_startOpacity(255), m_endOpacity(255), m_alongVector(0.0f, -1.0f),
      m_compressedInterpolation(true)
{
}

TSLayerGradient::~TSLayerGradient() = default;

TSLayerGradient* TSLayerGradient::create()
{
    auto* layer = new TSLayerGradient();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool TSLayerGradient::init()
{
    return initWithColor(tsColorRGBA8{0, 0, 0, 255}, tsColorRGBA8{0, 0, 0, 255});
}

bool TSLayerGradient::initWithColor(const tsColorRGBA8& start, const tsColorRGBA8& end)
{
    return initWithColor(start, end, TSPoint(0.0f, -1.0f));
}

bool TSLayerGradient::initWithColor(const tsColorRGBA8& start, const tsColorRGBA8& end, const TSPoint& vector)
{
    // The gradient's fields are set before the base call, because that call runs the virtual
    // updateColor, which reads them.
    m_endColor = tsColorRGB8{end.r, end.g, end.b};
    m_endOpacity = end.a;
    m_startOpacity = start.a;
    m_alongVector = vector;
    m_compressedInterpolation = true;
    // The start alpha lives in m_startOpacity, so the layer's own opacity starts at 255. Passing
    // the alpha here too would apply it twice: 128 would give about 0.25 instead of 0.5.
    return TSLayerColor::initWithColor(tsColorRGBA8{start.r, start.g, start.b, 255});
}

void TSLayerGradient::updateColor()
{
    // Fills the corners with the plain start colour, which remains the result when the vector is
    // zero.
    TSLayerColor::updateColor();

    float h = sqrtf(m_alongVector.x * m_alongVector.x + m_alongVector.y * m_alongVector.y);
    // A zero vector has no direction, and dividing by its length would produce invalid numbers.
    if (h == 0.0f)
        return;

    // The square root of 2 is the largest sum of |u.x| and |u.y| for a unit vector, so the weights
    // below stay between 0 and 1, apart from rounding.
    const float c = 1.4142135f;
    TSPoint u(m_alongVector.x / h, m_alongVector.y / h);
    if (m_compressedInterpolation) {
        // Stretches u until |u.x| + |u.y| equals c, so that the extreme corners get exactly the
        // pure colours. For the vector (0, -1) the top weights are 1 and the bottom ones 0;
        // without compression they are about 0.854 and 0.146. The divisor is at least 1 for a unit
        // vector, rounding aside.
        const float hInv = 1.0f / (std::fabs(u.x) + std::fabs(u.y));
        u = TSPoint(u.x * hInv * c, u.y * hInv * c);
    }

    // The layer's displayed opacity scales both ends: at 128, an end with opacity 255 gets an
    // alpha of about 0.5.
    const float opacityf = m_displayedOpacity / 255.0f;
    const tsColorRGBAF S = {m_displayedColor.r / 255.0f, m_displayedColor.g / 255.0f, m_displayedColor.b / 255.0f,
                            m_startOpacity * opacityf / 255.0f};
    // The end colour is used as it was set. A cascaded parent colour affects only the start
    // colour, which is taken from m_displayedColor.
    const tsColorRGBAF E = {m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                            m_endOpacity * opacityf / 255.0f};

    // The start colour's share at each corner, in the order of m_squareVertices. The corner lying
    // furthest against the vector has the largest share.
    const float weights[4] = {(c + u.x + u.y) / (2.0f * c), (c - u.x + u.y) / (2.0f * c),
                              (c + u.x - u.y) / (2.0f * c), (c - u.x - u.y) / (2.0f * c)};
    for (int i = 0; i < 4; ++i) {
        const float w = weights[i];
        // Linear mix: a weight of 1 gives S and 0 gives E. With S.r = 1, E.r = 0.2 and w = 0.5,
        // red is 0.6.
        m_squareColors[i] = tsColorRGBAF{E.r + (S.r - E.r) * w, E.g + (S.g - E.g) * w, E.b + (S.b - E.b) * w,
                                         E.a + (S.a - E.a) * w};
    }
}

const tsColorRGB8& TSLayerGradient::getStartColor()
{
    return m_realColor;
}

void TSLayerGradient::setStartColor(const tsColorRGB8& color)
{
    // The start colour is the layer's own colour, so setColor and setStartColor are
    // interchangeable, and the inherited setter also refreshes the corners.
    setColor(color);
}

const tsColorRGB8& TSLayerGradient::getEndColor()
{
    return m_endColor;
}

void TSLayerGradient::setEndColor(const tsColorRGB8& color)
{
    m_endColor = color;
    // The corners hold finished colours, so a changed gradient setting shows only after they are
    // recomputed.
    updateColor();
}

unsigned char TSLayerGradient::getStartOpacity()
{
    return m_startOpacity;
}

void TSLayerGradient::setStartOpacity(unsigned char opacity)
{
    // Separate from setOpacity, which fades the whole gradient; the two are multiplied in
    // updateColor.
    m_startOpacity = opacity;
    updateColor();
}

unsigned char TSLayerGradient::getEndOpacity()
{
    return m_endOpacity;
}

void TSLayerGradient::setEndOpacity(unsigned char opacity)
{
    m_endOpacity = opacity;
    updateColor();
}

const TSPoint& TSLayerGradient::getVector()
{
    return m_alongVector;
}

void TSLayerGradient::setVector(const TSPoint& vector)
{
    // Only the direction matters, since updateColor normalises the vector: (0, -5) looks the same
    // as (0, -1).
    m_alongVector = vector;
    updateColor();
}

void TSLayerGradient::setCompressedInterpolation(bool compress)
{
    m_compressedInterpolation = compress;
    updateColor();
}

bool TSLayerGradient::isCompressedInterpolation()
{
    return m_compressedInterpolation;
}

} // namespace tessera
