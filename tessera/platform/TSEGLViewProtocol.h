#ifndef TESSERA_PLATFORM_TSEGLVIEWPROTOCOL_H
#define TESSERA_PLATFORM_TSEGLVIEWPROTOCOL_H

#include "core/TSGeometry.h"

namespace tessera {

class EGLTouchDelegate;
class TSSet;

/** How the design resolution is mapped onto the frame. */
enum ResolutionPolicy {
    /** Stretched to the frame; the two scales are independent. */
    kResolutionExactFit = 0,
    /** Covers the frame, cropping the overflow. */
    kResolutionNoBorder = 1,
    /** Fits inside the frame, with bars on two sides. */
    kResolutionShowAll = 2,
    /** The height stays; the width follows the frame's shape. */
    kResolutionFixedHeight = 3,
    /** The width stays; the height follows the frame's shape. */
    kResolutionFixedWidth = 4,
    kResolutionUnKnown = 5,
};

/** The largest number of simultaneous touches. */
constexpr int kMaxTouches = 5;

/**
 * The engine's side of the window it draws into: frame size (pixels), design
 * resolution (points) with its policy, scale factors and viewport, GL
 * viewport and scissor in design points, and the touch entry points that turn
 * platform touches into TSTouch sets for the touch delegate.
 */
class TSEGLViewProtocol {
public:
    TSEGLViewProtocol();
    virtual ~TSEGLViewProtocol();

    /** Closes the view and stops the frame timer. */
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    /** Presents the frame. */
    virtual void swapBuffers() = 0;
    /** Shows (true) or hides (false) the keyboard. */
    virtual void setIMEKeyboardState(bool open) = 0;

    virtual const TSSize& getFrameSize() const;
    /** Sets the frame size and the design resolution to (width, height). */
    virtual void setFrameSize(float width, float height);
    /** The part of the design area that is on screen, in points. */
    virtual TSSize getVisibleSize() const;
    virtual TSPoint getVisibleOrigin() const;
    /** Lays the design out on the frame by `policy`; a zero width or height is ignored. */
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const TSSize& getDesignResolutionSize() const;
    virtual void setTouchDelegate(EGLTouchDelegate* delegate);
    /** glViewport of a rectangle in design points. */
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    /** glScissor of a rectangle in design points. */
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    /** The current scissor box in design points. */
    virtual Rect getScissorRect();
    virtual void setViewName(const char* name);

    /**
     * Platform touches of one event: platform ids and positions in frame
     * pixels (origin top-left, y down).
     */
    virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);

    const Rect& getViewPortRect() const { return m_viewPortRect; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }
    EGLTouchDelegate* getTouchDelegate() const { return m_delegate; }
    const char* getViewName() const { return m_viewName; }

    /** Frees every touch slot (the touches are forgotten without notice). */
    static void resetTouches();

private:
    // Updates the touches of the known ids among `ids` and adds them to `set`;
    // with `freeSlots` their slots are given back too. False as soon as an id
    // leads to an empty slot (the rest of the event is not looked at).
    bool collectActiveTouches(TSSet& set, int num, int ids[], float xs[], float ys[], bool freeSlots);
    void getSetOfTouchesEndOrCancel(TSSet& set, int num, int ids[], float xs[], float ys[]);

protected:
    EGLTouchDelegate* m_delegate;
    TSSize m_screenSize;
    TSSize m_designResolutionSize;
    Rect m_viewPortRect;
    char m_viewName[50];
    float m_scaleX;
    float m_scaleY;
    ResolutionPolicy m_eResolutionPolicy;
};

} // namespace tessera

#endif
