/*
 * Provides full-window layers that receive input, and variants that draw a solid or gradient
 * rectangle. TSLayer records which inputs are wanted, registers with the director's dispatchers
 * while it is running, and passes events to the script engine when scripted. TSLayerRGBA adds a
 * real colour and opacity, as set, and displayed ones, as combined with the parent's. TSLayerColor
 * copies the displayed values into four vertex colours through updateColor, which draw then sends
 * to GL; TSLayerGradient replaces that step with a blend between two colours. A change to a
 * displayed value therefore has to be followed by updateColor to be seen.
 */
#include "layers_scenes_transitions_nodes/TSLayer.h"

#include <cmath>

#include "base/TSDirector.h"
#include "base_nodes/internal/tsRGBACascade.h"
#include "keypad_dispatcher/TSKeypadDispatcher.h"
#include "platform/linux/TSAccelerometer.h"
#include "script_support/TSScriptSupport.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "textures/tsTextureTypes.h"
#include "touch_dispatcher/TSTouchDispatcher.h"

namespace tessera {

namespace {

/** Key codes handed to a script engine. */
enum KeypadEvent {
    kKeypadBack = 0x0001,
    kKeypadMenu = 0x0002,
};

// Can yield null when no engine is set, which the callers in this file test before using it.
ScriptEngineProtocol* scriptEngine()
{
    return TSScriptEngineManager::sharedManager()->getScriptEngine();
}

} // namespace

// ---------------------------------------------------------------------------
// TSLayer

TSLayer::TSLayer()
    : m_bTouchEnabled(false), m_bAccelerometerEnabled(false), m_bKeypadEnabled(false),
      m_pScriptTouchHandlerEntry(nullptr), m_pScriptKeypadHandlerEntry(nullptr),
      m_pScriptAccelerateHandlerEntry(nullptr), m_nTouchPriority(0), m_eTouchMode(kTouchesAllAtOnce)
{
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(TSPoint(0.5f, 0.5f));
}

TSLayer::~TSLayer()
{
    TS_SAFE_RELEASE(m_pScriptTouchHandlerEntry);
    TS_SAFE_RELEASE(m_pScriptKeypadHandlerEntry);
    TS_SAFE_RELEASE(m_pScriptAccelerateHandlerEntry);
}

TSLayer* TSLayer::create()
{
    auto* layer = new TSLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    // The new layer is handed to the autorelease pool, so a caller that keeps it beyond the pool's
    // drain must retain it.
    layer->autorelease();
    return layer;
}

bool TSLayer::init()
{
    TSDirector* director = TSDirector::sharedDirector();
    if (!director)
        return false;
    setContentSize(director->getWinSize());
    // Flags switched on before init are lost here, so enable touch and accelerometer afterwards.
    m_bTouchEnabled = false;
    m_bAccelerometerEnabled = false;
    return true;
}

// Chooses how touches are delivered. A script handler entry takes precedence over the layer's own
// mode and priority. Otherwise kTouchesOneByOne registers a targeted delegate that swallows
// touches, at m_nTouchPriority, and the other mode registers a standard delegate at priority 0,
// where m_nTouchPriority has no effect.
void TSLayer::registerWithTouchDispatcher()
{
    TSTouchDispatcher* dispatcher = TSDirector::sharedDirector()->getTouchDispatcher();
    if (m_pScriptTouchHandlerEntry) {
        if (m_pScriptTouchHandlerEntry->isMultiTouches())
            dispatcher->addStandardDelegate(this, 0);
        else
            dispatcher->addTargetedDelegate(this, m_pScriptTouchHandlerEntry->getPriority(),
                                            m_pScriptTouchHandlerEntry->getSwallowsTouches());
        return;
    }
    if (m_eTouchMode == kTouchesOneByOne)
        dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
    else
        dispatcher->addStandardDelegate(this, 0);
}

void TSLayer::registerScriptTouchHandler(int handler, bool isMultiTouches, int priority, bool swallowsTouches)
{
    // Releases the previous entry, so registering twice does not leak it.
    unregisterScriptTouchHandler();
    m_pScriptTouchHandlerEntry = TSTouchScriptHandlerEntry::create(handler, isMultiTouches, priority, swallowsTouches);
    // This reference is the layer's own; unregisterScriptTouchHandler or the destructor gives it
    // back.
    m_pScriptTouchHandlerEntry->retain();
}

void TSLayer::unregisterScriptTouchHandler()
{
    // Only the entry goes away here. A registration already made with the dispatcher stands until
    // touch is disabled or the layer exits, because the entry is read only in
    // registerWithTouchDispatcher.
    TS_SAFE_RELEASE_NULL(m_pScriptTouchHandlerEntry);
}

bool TSLayer::isTouchEnabled()
{
    return m_bTouchEnabled;
}

void TSLayer::setTouchEnabled(bool enabled)
{
    // Returning on an unchanged value keeps a running layer from registering twice.
    if (m_bTouchEnabled == enabled)
        return;
    m_bTouchEnabled = enabled;
    // Outside the running state only the flag is kept; onEnter registers from it later.
    if (!m_bRunning)
        return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        TSDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
}

void TSLayer::setTouchMode(TouchesMode mode)
{
    if (m_eTouchMode == mode)
        return;
    m_eTouchMode = mode;
    if (m_bTouchEnabled) {
        // Switching off and on again re-registers a running layer under the new mode. Calling
        // setTouchEnabled(true) alone would return early, since the flag is already set.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int TSLayer::getTouchMode()
{
    return m_eTouchMode;
}

void TSLayer::setTouchPriority(int priority)
{
    if (m_nTouchPriority == priority)
        return;
    m_nTouchPriority = priority;
    if (m_bTouchEnabled) {
        // The same off and on pair as in setTouchMode, so that the dispatcher receives the new
        // priority.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int TSLayer::getTouchPriority()
{
    return m_nTouchPriority;
}

bool TSLayer::isAccelerometerEnabled()
{
    return m_bAccelerometerEnabled;
}

void TSLayer::setAccelerometerEnabled(bool enabled)
{
    if (m_bAccelerometerEnabled == enabled)
        return;
    m_bAccelerometerEnabled = enabled;
    if (m_bRunning)
        TSDirector::sharedDirector()->getAccelerometer()->setDelegate(enabled ? this : nullptr);
}

void TSLayer::setAccelerometerInterval(double interval)
{
    // The interval is not stored: a call made while the layer is not running or the accelerometer
    // is off has no effect and must be repeated later.
    if (m_bAccelerometerEnabled && m_bRunning)
        TSDirector::sharedDirector()->getAccelerometer()->setAccelerometerInterval(static_cast<float>(interval));
}

bool TSLayer::isKeypadEnabled()
{
    return m_bKeypadEnabled;
}

void TSLayer::setKeypadEnabled(bool enabled)
{
    if (m_bKeypadEnabled == enabled)
        return;
    m_bKeypadEnabled = enabled;
    if (!m_bRunning)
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
    // Registers directly because setTouchEnabled(true) would return early with the flag already
    // set.
    if (m_bTouchEnabled)
        registerWithTouchDispatcher();

    TSNode::onEnter();

    if (m_bAccelerometerEnabled)
        director->getAccelerometer()->setDelegate(this);
    if (m_bKeypadEnabled)
        director->getKeypadDispatcher()->addDelegate(this);
}

void TSLayer::onEnterTransitionFinished()
{
    // Claims the accelerometer again. During a transition the outgoing layer's onExit may run
    // after this layer's onEnter and set the delegate to null, which would leave this layer
    // without readings.
    if (m_bAccelerometerEnabled)
        TSDirector::sharedDirector()->getAccelerometer()->setDelegate(this);
    TSNode::onEnterTransitionFinished();
}

void TSLayer::onExit()
{
    TSDirector* director = TSDirector::sharedDirector();
    // The registrations are undone but the flags stay, so a later onEnter restores the same
    // inputs.
    if (m_bTouchEnabled)
        director->getTouchDispatcher()->removeDelegate(this);
    if (m_bAccelerometerEnabled)
        director->getAccelerometer()->setDelegate(nullptr);
    if (m_bKeypadEnabled)
        director->getKeypadDispatcher()->removeDelegate(this);

    TSNode::onExit();
}

// The result tells the dispatcher whether this layer claims the touch. An unscripted layer claims
// it; a scripted one claims it only when the engine returns nonzero, and not at all without an
// engine.
bool TSLayer::tsTouchBegan(TSTouch* touch, TSEvent* event)
{
    (void)event;
    if (m_eScriptType != kScriptTypeNone) {
        ScriptEngineProtocol* engine = scriptEngine();
        return engine && engine->executeLayerTouchEvent(this, kTouchPhaseBegan, touch) != 0;
    }
    return true;
}

void TSLayer::tsTouchMoved(TSTouch* touch, TSEvent* event)
{
    (void)event;
    // An unscripted layer ignores the event; a subclass that wants it overrides the method.
    if (m_eScriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchEvent(this, kTouchPhaseMoved, touch);
}

void TSLayer::tsTouchEnded(TSTouch* touch, TSEvent* event)
{
    (void)event;
    if (m_eScriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchEvent(this, kTouchPhaseEnded, touch);
}

void TSLayer::tsTouchCancelled(TSTouch* touch, TSEvent* event)
{
    (void)event;
    if (m_eScriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchEvent(this, kTouchPhaseCancelled, touch);
}

// The set-based handlers serve standard delegates, the registration used for kTouchesAllAtOnce.
// They return nothing, since there is no single touch to claim.
void TSLayer::tsTouchesBegan(TSSet* touches, TSEvent* event)
{
    (void)event;
    if (m_eScriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchesEvent(this, kTouchPhaseBegan, touches);
}

void TSLayer::tsTouchesMoved(TSSet* touches, TSEvent* event)
{
    (void)event;
    if (m_eScriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchesEvent(this, kTouchPhaseMoved, touches);
}

void TSLayer::tsTouchesEnded(TSSet* touches, TSEvent* event)
{
    (void)event;
    if (m_eScriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchesEvent(this, kTouchPhaseEnded, touches);
}

void TSLayer::tsTouchesCancelled(TSSet* touches, TSEvent* event)
{
    (void)event;
    if (m_eScriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerTouchesEvent(this, kTouchPhaseCancelled, touches);
}

void TSLayer::didAccelerate(TSAcceleration* acceleration)
{
    if (m_eScriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeAccelerometerEvent(this, acceleration);
}

void TSLayer::keyBackClicked()
{
    // JavaScript layers get the back key even without a registered keypad handler; the menu key
    // below needs the handler in all cases.
    if (m_pScriptKeypadHandlerEntry || m_eScriptType == kScriptTypeJavascript)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerKeypadEvent(this, kKeypadBack);
}

void TSLayer::keyMenuClicked()
{
    if (m_pScriptKeypadHandlerEntry)
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeLayerKeypadEvent(this, kKeypadMenu);
}

// ---------------------------------------------------------------------------
// TSLayerRGBA

TSLayerRGBA::TSLayerRGBA()
    : m_cDisplayedOpacity(255), m_cRealOpacity(255), m_tDisplayedColor{255, 255, 255}, m_tRealColor{255, 255, 255},
      m_bCascadeOpacityEnabled(false), m_bCascadeColorEnabled(false)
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
    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = tsColorRGB8{255, 255, 255};
    m_bCascadeOpacityEnabled = m_bCascadeColorEnabled = false;
    return true;
}

unsigned char TSLayerRGBA::getOpacity()
{
    return m_cRealOpacity;
}

unsigned char TSLayerRGBA::getDisplayedOpacity()
{
    return m_cDisplayedOpacity;
}

void TSLayerRGBA::setOpacity(unsigned char opacity)
{
    // Displayed and real start out equal. With cascading on, updateDisplayedOpacity then
    // recomputes the displayed value from the parent and passes it to the children.
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled)
        updateDisplayedOpacity(tsOpacityFromParent(m_pParent));
}

void TSLayerRGBA::updateDisplayedOpacity(unsigned char parentOpacity)
{
    // Derived from the real opacity rather than the previous displayed one, so repeated parent
    // updates do not compound. Children receive the displayed value, which carries the ancestors'
    // fading down the tree.
    m_cDisplayedOpacity = tsCascadedComponent(parentOpacity, m_cRealOpacity);
    if (m_bCascadeOpacityEnabled)
        tsCascadeOpacityToChildren(m_pChildren, m_cDisplayedOpacity);
}

bool TSLayerRGBA::isCascadeOpacityEnabled()
{
    return m_bCascadeOpacityEnabled;
}

void TSLayerRGBA::setCascadeOpacityEnabled(bool enabled)
{
    // Sets the flag only. Displayed values, here and in the children, stay as they are until the
    // next opacity update.
    m_bCascadeOpacityEnabled = enabled;
}

const tsColorRGB8& TSLayerRGBA::getColor()
{
    return m_tRealColor;
}

const tsColorRGB8& TSLayerRGBA::getDisplayedColor()
{
    return m_tDisplayedColor;
}

void TSLayerRGBA::setColor(const tsColorRGB8& color)
{
    m_tDisplayedColor = m_tRealColor = color;
    if (m_bCascadeColorEnabled)
        updateDisplayedColor(tsColorFromParent(m_pParent));
}

void TSLayerRGBA::updateDisplayedColor(const tsColorRGB8& parentColor)
{
    // Follows the same scheme as opacity: the real colour is left untouched, and children are
    // tinted by the combined result.
    m_tDisplayedColor = tsCascadedColor(parentColor, m_tRealColor);
    if (m_bCascadeColorEnabled)
        tsCascadeColorToChildren(m_pChildren, m_tDisplayedColor);
}

bool TSLayerRGBA::isCascadeColorEnabled()
{
    return m_bCascadeColorEnabled;
}

void TSLayerRGBA::setCascadeColorEnabled(bool enabled)
{
    m_bCascadeColorEnabled = enabled;
}

// The request is ignored, and isOpacityModifyRGB reports false accordingly.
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

TSLayerColor::TSLayerColor() : m_pSquareVertices(), m_pSquareColors(), m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}
{
    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = tsColorRGB8{255, 255, 255};
    m_bCascadeOpacityEnabled = m_bCascadeColorEnabled = false;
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
    // Starts fully transparent, so the layer shows nothing until it gets an opacity.
    return initWithColor(tsColorRGBA8{0, 0, 0, 0}, size.width, size.height);
}

bool TSLayerColor::initWithColor(const tsColorRGBA8& color)
{
    const TSSize size = TSDirector::sharedDirector()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool TSLayerColor::initWithColor(const tsColorRGBA8& color, float width, float height)
{
    if (!TSLayer::init())
        return false;

    // Vertex colours hold RGB not multiplied by alpha, so the blend has to apply the source alpha
    // itself. This replaces the constructor's GL_ONE source factor.
    m_tBlendFunc = _tsBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    m_tDisplayedColor = m_tRealColor = tsColorRGB8{color.r, color.g, color.b};
    m_cDisplayedOpacity = m_cRealOpacity = color.a;
    for (tsVertex2F& vertex : m_pSquareVertices)
        vertex = tsVertex2F{0.0f, 0.0f};
    updateColor();
    // Must follow TSLayer::init, which sets the content size to the window's.
    setContentSize(TSSize(width, height));
    setShaderProgram(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionColor));
    return true;
}

_tsBlendFunc TSLayerColor::getBlendFunc()
{
    return m_tBlendFunc;
}

void TSLayerColor::setBlendFunc(_tsBlendFunc blendFunc)
{
    m_tBlendFunc = blendFunc;
}

void TSLayerColor::setContentSize(const TSSize& size)
{
    // The order is bottom-left, bottom-right, top-left, top-right, as GL_TRIANGLE_STRIP needs to
    // cover the rectangle with triangles 0-1-2 and 1-2-3. The gradient's corner weights rely on
    // the same order.
    m_pSquareVertices[0] = tsVertex2F{0.0f, 0.0f};
    m_pSquareVertices[1] = tsVertex2F{size.width, 0.0f};
    m_pSquareVertices[2] = tsVertex2F{0.0f, size.height};
    m_pSquareVertices[3] = tsVertex2F{size.width, size.height};
    TSLayerRGBA::setContentSize(size);
}

void TSLayerColor::updateColor()
{
    // Converts bytes to the 0..1 range, so 255 becomes 1.0. It reads displayed values, so a
    // parent's tint and fade are included.
    const tsColorRGBAF colour = {m_tDisplayedColor.r / 255.0f, m_tDisplayedColor.g / 255.0f,
                                 m_tDisplayedColor.b / 255.0f, m_cDisplayedOpacity / 255.0f};
    for (tsColorRGBAF& corner : m_pSquareColors)
        corner = colour;
}

void TSLayerColor::draw()
{
    // No program is set until initWithColor has run, so an uninitialised layer draws nothing.
    if (!m_pShaderProgram)
        return;
    tsGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();

    tsGLEnableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagColor);
    // These are addresses in client memory, which GL treats as such only while no buffer is bound
    // to GL_ARRAY_BUFFER. It reads them at glDrawArrays, so the member arrays must hold their
    // final values by then.
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(kVertexAttribColor, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);

    tsGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++tsDrawCallCounter;
}

void TSLayerColor::setColor(const tsColorRGB8& color)
{
    // The base has to settle the displayed colour first, because updateColor copies it into the
    // corners.
    TSLayerRGBA::setColor(color);
    updateColor();
}

void TSLayerColor::setOpacity(unsigned char opacity)
{
    TSLayerRGBA::setOpacity(opacity);
    updateColor();
}

void TSLayerColor::updateDisplayedColor(const tsColorRGB8& parentColor)
{
    // Reached when a parent's colour cascades down; without the updateColor after it the corners
    // would keep the old tint.
    TSLayerRGBA::updateDisplayedColor(parentColor);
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
    : m_endColor{0, 0, 0}, m_cStartOpacity(255), m_cEndOpacity(255), m_AlongVector(0.0f, -1.0f),
      m_bCompressedInterpolation(true)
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
    // The gradient's fields are set before the base initialiser, because that one calls
    // updateColor, which needs them.
    m_endColor = tsColorRGB8{end.r, end.g, end.b};
    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    m_AlongVector = vector;
    m_bCompressedInterpolation = true;
    // Alpha is passed as 255 because the layer's opacity is a separate factor applied to both
    // ends. Passing start.a would count the start opacity twice, as it is already in
    // m_cStartOpacity.
    return TSLayerColor::initWithColor(tsColorRGBA8{start.r, start.g, start.b, 255});
}

// Gives each corner a mix of the start and end colours according to how far it lies along the
// vector. GL interpolates between the corners, so four colours suffice for the whole gradient.
void TSLayerGradient::updateColor()
{
    // Fills the corners with the flat start colour, which remains when the vector has zero length
    // and no direction can be derived.
    TSLayerColor::updateColor();

    float h = sqrtf(m_AlongVector.x * m_AlongVector.x + m_AlongVector.y * m_AlongVector.y);
    if (h == 0.0f)
        return;

    const float c = 1.4142135f;
    TSPoint u(m_AlongVector.x / h, m_AlongVector.y / h);
    // Rescales the direction so that |x| + |y| equals c, the square root of 2. Two opposite
    // corners or edges then get weights of exactly 0 and 1. For (0, -1) the weights are 0 and 1
    // with compression, but about 0.15 and 0.85 without it, so the pure end colours would not
    // appear.
    if (m_bCompressedInterpolation) {
        const float hInv = 1.0f / (std::fabs(u.x) + std::fabs(u.y));
        u = TSPoint(u.x * hInv * c, u.y * hInv * c);
    }

    // Scales both ends alike: a start opacity of 255 under a displayed opacity of 128 gives an
    // alpha of about 0.5.
    const float opacityf = m_cDisplayedOpacity / 255.0f;
    const tsColorRGBAF S = {m_tDisplayedColor.r / 255.0f, m_tDisplayedColor.g / 255.0f,
                            m_tDisplayedColor.b / 255.0f, m_cStartOpacity * opacityf / 255.0f};
    const tsColorRGBAF E = {m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                            m_cEndOpacity * opacityf / 255.0f};

    // A weight of 1 means the start colour and 0 the end colour. With the default vector (0, -1),
    // compressed, u.y is -c: the bottom corners get (c - c) / 2c = 0 and the top ones 2c / 2c = 1,
    // so the gradient runs from start at the top to end at the bottom.
    const float weights[4] = {(c + u.x + u.y) / (2.0f * c), (c - u.x + u.y) / (2.0f * c),
                              (c + u.x - u.y) / (2.0f * c), (c - u.x - u.y) / (2.0f * c)};
    for (int i = 0; i < 4; ++i) {
        const float w = weights[i];
        m_pSquareColors[i] = tsColorRGBAF{E.r + (S.r - E.r) * w, E.g + (S.g - E.g) * w, E.b + (S.b - E.b) * w,
                                          E.a + (S.a - E.a) * w};
    }
}

const tsColorRGB8& TSLayerGradient::getStartColor()
{
    // The start colour is the layer's own real colour, so setColor and setStartColor change the
    // same value.
    return m_tRealColor;
}

void TSLayerGradient::setStartColor(const tsColorRGB8& color)
{
    setColor(color);
}

const tsColorRGB8& TSLayerGradient::getEndColor()
{
    return m_endColor;
}

void TSLayerGradient::setEndColor(const tsColorRGB8& color)
{
    // The end colour exists only in this field, so the corners have to be recomputed by hand here.
    m_endColor = color;
    updateColor();
}

unsigned char TSLayerGradient::getStartOpacity()
{
    return m_cStartOpacity;
}

void TSLayerGradient::setStartOpacity(unsigned char opacity)
{
    // Independent of setOpacity, which fades the gradient as a whole; the two are multiplied in
    // updateColor.
    m_cStartOpacity = opacity;
    updateColor();
}

unsigned char TSLayerGradient::getEndOpacity()
{
    return m_cEndOpacity;
}

void TSLayerGradient::setEndOpacity(unsigned char opacity)
{
    m_cEndOpacity = opacity;
    updateColor();
}

const TSPoint& TSLayerGradient::getVector()
{
    return m_AlongVector;
}

void TSLayerGradient::setVector(const TSPoint& vector)
{
    // Only the direction counts, since updateColor normalises the vector: (0, -5) looks the same
    // as (0, -1). A zero vector gives a flat start colour.
    m_AlongVector = vector;
    updateColor();
}

void TSLayerGradient::setCompressedInterpolation(bool compress)
{
    // Makes no difference on an exact diagonal, where |x| + |y| of the unit vector is already the
    // square root of 2.
    m_bCompressedInterpolation = compress;
    updateColor();
}

bool TSLayerGradient::isCompressedInterpolation()
{
    return m_bCompressedInterpolation;
}

} // namespace tessera
