/*
 * Maps a design resolution in points onto a frame in pixels and turns platform touches into touch
 * objects for a delegate. setDesignResolutionSize derives the scales and the viewport rectangle
 * from the frame size; the viewport, scissor and touch methods then convert with these same
 * values. A touch gets a slot when it begins, is looked up by platform id while it moves, and
 * gives the slot back when it ends or is cancelled. The slot tables are shared by all views, and
 * the three of them have to change together.
 */
#include "platform/TSEGLViewProtocol.h"

#include <GLES2/gl2.h>
#include <cmath>
#include <cstring>

#include "core/TSDictionary.h"
#include "core/TSInteger.h"
#include "core/TSSet.h"
#include "director/TSDirector.h"
#include "input/EGLTouchDelegate.h"
#include "input/TSTouch.h"

namespace tessera {

namespace {

// Touches in progress, shared by every view: the touch object of each slot,
// the slots in use, and platform touch id -> slot number.
TSTouch* s_touches[kMaxTouches];
unsigned int s_indexBitsUsed = 0;

TSDictionary& touchIdReorderMap()
{
    static TSDictionary map;
    return map;
}

int getUnUsedIndex()
{
    // Takes the lowest free slot and marks it at once: with bits 00101 in use it returns 1 and
    // leaves 00111. With all five taken it returns -1.
    unsigned int bits = s_indexBitsUsed;
    for (int i = 0; i < kMaxTouches; ++i) {
        if (!(bits & 1u)) {
            s_indexBitsUsed |= (1u << i);
            return i;
        }
        bits >>= 1;
    }
    return -1;
}

void removeUsedIndexBit(int index)
{
    if (index < 0 || index >= kMaxTouches)
        return;
    s_indexBitsUsed &= ~(1u << index);
}

} // namespace

TSEGLViewProtocol::TSEGLViewProtocol()
    : m_delegate(nullptr), m_scaleX(1.0f), m_scaleY(1.0f), m_eResolutionPolicy(kResolutionUnKnown)
{
    // Scales of 1 keep the divisions in the conversions valid before a design resolution is set.
    std::memset(m_viewName, 0, sizeof m_viewName);
}

TSEGLViewProtocol::~TSEGLViewProtocol() = default;

void TSEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    if (width == 0.0f || height == 0.0f)
        return;

    m_designResolutionSize.setSize(width, height);
    // The frame size must be set before this point. Zero design sizes were turned away above
    // because they are divisors here.
    m_scaleX = m_screenSize.width / m_designResolutionSize.width;
    m_scaleY = m_screenSize.height / m_designResolutionSize.height;

    // For a 1920x1080 frame and a 960x640 design the raw scales are 2 and 1.6875. No-border uses 2
    // for both, giving a 1920x1280 viewport at (0, -100); show-all uses 1.6875, giving 1620x1080
    // at (150, 0). Fixed height widens the design to 1138 points, rounded up from 1137.8, and
    // fixed width lowers it to 540.
    switch (policy) {
    case kResolutionNoBorder:
        m_scaleX = m_scaleY = std::fmax(m_scaleX, m_scaleY);
        break;
    case kResolutionShowAll:
        m_scaleX = m_scaleY = std::fmin(m_scaleX, m_scaleY);
        break;
    case kResolutionFixedHeight:
        m_scaleX = m_scaleY;
        m_designResolutionSize.width = std::ceil(m_screenSize.width / m_scaleX);
        break;
    case kResolutionFixedWidth:
        m_scaleY = m_scaleX;
        m_designResolutionSize.height = std::ceil(m_screenSize.height / m_scaleY);
        break;
    default:
        break;
    }

    float viewPortW = m_designResolutionSize.width * m_scaleX;
    float viewPortH = m_designResolutionSize.height * m_scaleY;
    m_viewPortRect.setRect((m_screenSize.width - viewPortW) / 2, (m_screenSize.height - viewPortH) / 2, viewPortW,
                           viewPortH);

    m_eResolutionPolicy = policy;

    TSDirector* director = TSDirector::sharedDirector();
    // Set after the policy has run, so the director gets the adjusted width or height.
    director->m_winSizeInPoints = m_designResolutionSize;
    director->createStatsLabel();
    director->setGLDefaultValues();
}

const TSSize& TSEGLViewProtocol::getDesignResolutionSize() const
{
    return m_designResolutionSize;
}

const TSSize& TSEGLViewProtocol::getFrameSize() const
{
    return m_screenSize;
}

void TSEGLViewProtocol::setFrameSize(float width, float height)
{
    // The scales and the viewport keep their old values until setDesignResolutionSize is called
    // again.
    m_designResolutionSize = m_screenSize = TSSize(width, height);
}

TSSize TSEGLViewProtocol::getVisibleSize() const
{
    // No-border alone crops the design on purpose. A 960x640 design on a 1920x1080 frame has scale
    // 2, so 960x540 points are visible, starting at (0, 50).
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return TSSize(m_screenSize.width / m_scaleX, m_screenSize.height / m_scaleY);
    return m_designResolutionSize;
}

TSPoint TSEGLViewProtocol::getVisibleOrigin() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return TSPoint((m_designResolutionSize.width - m_screenSize.width / m_scaleX) / 2,
                       (m_designResolutionSize.height - m_screenSize.height / m_scaleY) / 2);
    return TSPoint(0, 0);
}

void TSEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* delegate)
{
    m_delegate = delegate;
}

void TSEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h)
{
    // Scaled to pixels, then shifted by the viewport's origin; the casts drop fractions. With
    // scale 2 and an origin of -100, y = 50 becomes pixel 0.
    glViewport(static_cast<GLint>(x * m_scaleX + m_viewPortRect.origin.x),
               static_cast<GLint>(y * m_scaleY + m_viewPortRect.origin.y), static_cast<GLsizei>(w * m_scaleX),
               static_cast<GLsizei>(h * m_scaleY));
}

void TSEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h)
{
    glScissor(static_cast<GLint>(x * m_scaleX + m_viewPortRect.origin.x),
              static_cast<GLint>(y * m_scaleY + m_viewPortRect.origin.y), static_cast<GLsizei>(w * m_scaleX),
              static_cast<GLsizei>(h * m_scaleY));
}

bool TSEGLViewProtocol::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

Rect TSEGLViewProtocol::getScissorRect()
{
    GLfloat box[4];
    glGetFloatv(GL_SCISSOR_BOX, box);
    // The inverse of setScissorInPoints, except for the fractions lost in its casts.
    return Rect((box[0] - m_viewPortRect.origin.x) / m_scaleX, (box[1] - m_viewPortRect.origin.y) / m_scaleY,
                box[2] / m_scaleX, box[3] / m_scaleY);
}

void TSEGLViewProtocol::setViewName(const char* name)
{
    // Null or empty keeps the current name; up to 49 characters fit beside the terminator.
    if (name && name[0] != '\0') {
        // Always terminated: a longer name is cut.
        std::strncpy(m_viewName, name, sizeof m_viewName - 1);
        m_viewName[sizeof m_viewName - 1] = '\0';
    }
}

void TSEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[])
{
    TSSet set;
    TSDictionary& map = touchIdReorderMap();
    for (int i = 0; i < num; ++i) {
        if (map.count() > 0 && map.objectForIntKey(ids[i]))
            continue; // a known touch does not begin twice
        int slot = getUnUsedIndex();
        if (slot == -1)
            continue; // all slots taken: this touch is ignored for its whole life

        // The slot table owns this reference until the touch ends, is cancelled or resetTouches
        // runs. The touch carries its slot number as its id, not the platform's.
        TSTouch* touch = s_touches[slot] = new TSTouch();
        touch->setTouchInfo(slot, (xs[i] - m_viewPortRect.origin.x) / m_scaleX,
                            (ys[i] - m_viewPortRect.origin.y) / m_scaleY);
        auto* slotBox = new TSInteger(slot);
        map.setObjectForIntKey(slotBox, ids[i]);
        slotBox->release();
        set.addObject(touch);
    }

    // Without a delegate the touches are still registered, so one set later receives their moves
    // and ends.
    if (set.count() == 0 || !m_delegate)
        return;
    m_delegate->touchesBegan(&set, nullptr);
}

bool TSEGLViewProtocol::collectActiveTouches(TSSet& set, int num, int ids[], float xs[], float ys[],
                                             bool freeSlots)
{
    TSDictionary& map = touchIdReorderMap();
    for (int i = 0; i < num; ++i) {
        // Ids without an entry are skipped, such as a sixth finger that found no slot when it
        // began.
        auto* slotBox = map.count() > 0 ? static_cast<TSInteger*>(map.objectForIntKey(ids[i])) : nullptr;
        if (!slotBox)
            continue;
        int slot = slotBox->getValue();
        TSTouch* touch = s_touches[slot];
        if (!touch)
            return false; // inconsistent state: the caller decides what becomes of the event
        touch->setTouchInfo(slot, (xs[i] - m_viewPortRect.origin.x) / m_scaleX,
                            (ys[i] - m_viewPortRect.origin.y) / m_scaleY);
        set.addObject(touch);
        if (freeSlots) {
            // The set keeps the touch alive until the delegate has seen it.
            touch->release();
            // Table entry, usage bit and id mapping go together, so the slot can be reused and the
            // id can begin again.
            s_touches[slot] = nullptr;
            removeUsedIndexBit(slot);
            map.removeObjectForIntKey(ids[i]);
        }
    }
    return true;
}

void TSEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[])
{
    TSSet set;
    if (!collectActiveTouches(set, num, ids, xs, ys, false))
        return; // inconsistent state: the whole event is dropped

    if (set.count() == 0 || !m_delegate)
        return;
    m_delegate->touchesMoved(&set, nullptr);
}

void TSEGLViewProtocol::getSetOfTouchesEndOrCancel(TSSet& set, int num, int ids[], float xs[], float ys[])
{
    // On an inconsistent state collecting stops; what was collected is still
    // delivered.
    collectActiveTouches(set, num, ids, xs, ys, true);
}

void TSEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[])
{
    // The slots are already free when the delegate is called, and the set releases its touches on
    // return: a delegate that keeps one must retain it.
    TSSet set;
    getSetOfTouchesEndOrCancel(set, num, ids, xs, ys);
    if (m_delegate)
        m_delegate->touchesEnded(&set, nullptr);
}

void TSEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[])
{
    TSSet set;
    getSetOfTouchesEndOrCancel(set, num, ids, xs, ys);
    if (m_delegate)
        m_delegate->touchesCancelled(&set, nullptr);
}

void TSEGLViewProtocol::resetTouches()
{
    // Fingers still down become unknown ids, so their later moves and ends find no touch.
    for (TSTouch*& touch : s_touches)
        TS_SAFE_RELEASE_NULL(touch);
    s_indexBitsUsed = 0;
    touchIdReorderMap().removeAllObjects();
}

} // namespace tessera
