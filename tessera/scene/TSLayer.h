#ifndef TESSERA_LAYERS_SCENES_TRANSITIONS_NODES_TSLAYER_H
#define TESSERA_LAYERS_SCENES_TRANSITIONS_NODES_TSLAYER_H

#include "input/TSAccelerometerDelegate.h"
#include "input/TSKeypadDelegate.h"
#include "input/TSTouchDelegateProtocol.h"
#include "scene/TSNode.h"
#include "textures/TSTextureProtocol.h"
#include "textures/tsTextureTypes.h"

namespace tessera {

class TSScriptHandlerEntry;
class TSTouchScriptHandlerEntry;

/** How a layer receives touches. */
enum TouchesMode {
    /** Whole touch sets, as a standard delegate at priority 0. */
    kTouchesAllAtOnce = 0,
    /** One touch at a time, as a swallowing targeted delegate at the layer's priority. */
    kTouchesOneByOne = 1,
};

/**
 * A window-sized node through which a screen receives input: while running
 * it registers with the touch dispatcher, the keypad dispatcher and the
 * accelerometer when the matching switch is on.
 */
class TSLayer : public TSNode, public TSTouchDelegate, public TSAccelerometerDelegate, public TSKeypadDelegate {
public:
    TSLayer();
    ~TSLayer() override;

    /** A new layer, autoreleased; null when init fails. */
    static TSLayer* create();

    /** Content size = the window size; false without a director. */
    bool init() override;

    bool tsTouchBegan(TSTouch* touch, TSEvent* event) override;
    void tsTouchMoved(TSTouch* touch, TSEvent* event) override;
    void tsTouchEnded(TSTouch* touch, TSEvent* event) override;
    void tsTouchCancelled(TSTouch* touch, TSEvent* event) override;
    void tsTouchesBegan(TSSet* touches, TSEvent* event) override;
    void tsTouchesMoved(TSSet* touches, TSEvent* event) override;
    void tsTouchesEnded(TSSet* touches, TSEvent* event) override;
    void tsTouchesCancelled(TSSet* touches, TSEvent* event) override;
    void didAccelerate(TSAcceleration* acceleration) override;

    /** Registers with the director's touch dispatcher by the touch mode (or the script entry). */
    virtual void registerWithTouchDispatcher();
    virtual void registerScriptTouchHandler(int handler, bool isMultiTouches = false, int priority = 0,
                                            bool swallowsTouches = false);
    virtual void unregisterScriptTouchHandler();

    virtual bool isTouchEnabled();
    virtual void setTouchEnabled(bool enabled);
    virtual void setTouchMode(TouchesMode mode);
    virtual int getTouchMode();
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority();
    virtual bool isAccelerometerEnabled();
    virtual void setAccelerometerEnabled(bool enabled);
    /** Only while running and accelerometer-enabled; otherwise ignored. */
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeypadEnabled();
    virtual void setKeypadEnabled(bool enabled);

    void keyBackClicked() override;
    void keyMenuClicked() override;

    void onEnter() override;
    void onEnterTransitionFinished() override;
    void onExit() override;

    TSTouchScriptHandlerEntry* getScriptTouchHandlerEntry() { return m_scriptTouchHandlerEntry; }

protected:
    bool m_touchEnabled;
    bool m_accelerometerEnabled;
    bool m_keypadEnabled;
    TSTouchScriptHandlerEntry* m_scriptTouchHandlerEntry;
    TSScriptHandlerEntry* m_scriptKeypadHandlerEntry;
    TSScriptHandlerEntry* m_scriptAccelerateHandlerEntry;
    int m_touchPriority;
    TouchesMode m_touchMode;
};

/** A layer with colour and opacity (cascading as TSNodeRGBA does). */
class TSLayerRGBA : public TSLayer, public TSRGBAProtocol {
public:
    TSLayerRGBA();
    ~TSLayerRGBA() override;

    static TSLayerRGBA* create();
    bool init() override;

    unsigned char getOpacity() override;
    unsigned char getDisplayedOpacity() override;
    void setOpacity(unsigned char opacity) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    bool isCascadeOpacityEnabled() override;
    void setCascadeOpacityEnabled(bool enabled) override;
    const tsColorRGB8& getColor() override;
    const tsColorRGB8& getDisplayedColor() override;
    void setColor(const tsColorRGB8& color) override;
    void updateDisplayedColor(const tsColorRGB8& parentColor) override;
    bool isCascadeColorEnabled() override;
    void setCascadeColorEnabled(bool enabled) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override;

protected:
    unsigned char m_displayedOpacity;
    unsigned char m_realOpacity;
    tsColorRGB8 m_displayedColor;
    tsColorRGB8 m_realColor;
    bool m_cascadeOpacityEnabled;
    bool m_cascadeColorEnabled;
};

/** A layer that fills its content rectangle with one colour. */
class TSLayerColor : public TSLayerRGBA, public TSBlendProtocol {
public:
    TSLayerColor();
    ~TSLayerColor() override;

    /** Transparent black of window size, autoreleased. */
    static TSLayerColor* create();

    bool init() override;
    /** False when the layer's base initialisation fails. */
    virtual bool initWithColor(const tsColorRGBA8& color, float width, float height);
    virtual bool initWithColor(const tsColorRGBA8& color);

    _tsBlendFunc getBlendFunc() override;
    void setBlendFunc(_tsBlendFunc blendFunc) override;

    void setContentSize(const TSSize& size) override;
    void draw() override;
    void setOpacity(unsigned char opacity) override;
    void setColor(const tsColorRGB8& color) override;
    /** Cascaded colour and opacity also recolour the vertices. */
    void updateDisplayedColor(const tsColorRGB8& parentColor) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;

    /** Bottom-left, bottom-right, top-left, top-right. */
    const tsVertex2F* getSquareVertices() const { return m_squareVertices; }
    const tsColorRGBAF* getSquareColors() const { return m_squareColors; }

    /** Recomputes the four vertex colours from the displayed colour and opacity. */
    virtual void updateColor();

protected:
    tsVertex2F m_squareVertices[4];
    tsColorRGBAF m_squareColors[4];
    _tsBlendFunc m_blendFunc;
};

/** A colour layer with a linear two-colour gradient along a vector. */
class TSLayerGradient : public TSLayerColor {
public:
    TSLayerGradient();
    ~TSLayerGradient() override;

    /** Opaque black to opaque black, autoreleased. */
    static TSLayerGradient* create();

    bool init() override;
    /** From the top (start) to the bottom (end). */
    virtual bool initWithColor(const tsColorRGBA8& start, const tsColorRGBA8& end);
    virtual bool initWithColor(const tsColorRGBA8& start, const tsColorRGBA8& end, const TSPoint& vector);
    using TSLayerColor::initWithColor;

    virtual const tsColorRGB8& getStartColor();
    virtual void setStartColor(const tsColorRGB8& color);
    virtual const tsColorRGB8& getEndColor();
    virtual void setEndColor(const tsColorRGB8& color);
    virtual unsigned char getStartOpacity();
    virtual void setStartOpacity(unsigned char opacity);
    virtual unsigned char getEndOpacity();
    virtual void setEndOpacity(unsigned char opacity);
    virtual const TSPoint& getVector();
    virtual void setVector(const TSPoint& vector);
    virtual void setCompressedInterpolation(bool compress);
    virtual bool isCompressedInterpolation();

    void updateColor() override;

protected:
    tsColorRGB8 m_endColor;
    unsigned char m_startOpacity;
    unsigned char m_endOpacity;
    TSPoint m_alongVector;
    bool m_compressedInterpolation;
};

} // namespace tessera

#endif
