#include "platform/TSEGLViewProtocol.h"

#include <GLES2/gl2.h>
#include <cmath>
#include <cstring>

#include "base/TSDictionary.h"
#include "base/TSDirector.h"
#include "base/TSInteger.h"
#include "base/TSSet.h"
#include "touch_dispatcher/EGLTouchDelegate.h"
#include "touch_dispatcher/TSTouch.h"

namespace tessera {

namespace {

// Touches in progress, shared by every view: the touch object of each slot,
// the slots in use, and platform touch id -> slot number.
TSTouch* s_pTouches[kMaxTouches];
unsigned int s_indexBitsUsed = 0;

TSDictionary& touchIdReorderMap()
{
    static TSDictionary map;
    return map;
}

int getUnUsedIndex()
{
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
    : m_pDelegate(nullptr), m_fScaleX(1.0f), m_fScaleY(1.0f), m_eResolutionPolicy(kResolutionUnKnown)
{
    std::memset(m_szViewName, 0, sizeof m_szViewName);
}

TSEGLViewProtocol::~TSEGLViewProtocol() = default;

void TSEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    if (width == 0.0f || height == 0.0f)
        return;

    m_obDesignResolutionSize.setSize(width, height);
    m_fScaleX = m_obScreenSize.width / m_obDesignResolutionSize.width;
    m_fScaleY = m_obScreenSize.height / m_obDesignResolutionSize.height;

    switch (policy) {
    case kResolutionNoBorder:
        m_fScaleX = m_fScaleY = std::fmax(m_fScaleX, m_fScaleY);
        break;
    case kResolutionShowAll:
        m_fScaleX = m_fScaleY = std::fmin(m_fScaleX, m_fScaleY);
        break;
    case kResolutionFixedHeight:
        m_fScaleX = m_fScaleY;
        m_obDesignResolutionSize.width = std::ceil(m_obScreenSize.width / m_fScaleX);
        break;
    case kResolutionFixedWidth:
        m_fScaleY = m_fScaleX;
        m_obDesignResolutionSize.height = std::ceil(m_obScreenSize.height / m_fScaleY);
        break;
    default:
        break;
    }

    float viewPortW = m_obDesignResolutionSize.width * m_fScaleX;
    float viewPortH = m_obDesignResolutionSize.height * m_fScaleY;
    m_obViewPortRect.setRect((m_obScreenSize.width - viewPortW) / 2, (m_obScreenSize.height - viewPortH) / 2,
                             viewPortW, viewPortH);

    m_eResolutionPolicy = policy;

    TSDirector* director = TSDirector::sharedDirector();
    director->m_obWinSizeInPoints = m_obDesignResolutionSize;
    director->createStatsLabel();
    director->setGLDefaultValues();
}

const TSSize& TSEGLViewProtocol::getDesignResolutionSize() const
{
    return m_obDesignResolutionSize;
}

const TSSize& TSEGLViewProtocol::getFrameSize() const
{
    return m_obScreenSize;
}

void TSEGLViewProtocol::setFrameSize(float width, float height)
{
    m_obDesignResolutionSize = m_obScreenSize = TSSize(width, height);
}

TSSize TSEGLViewProtocol::getVisibleSize() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return TSSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    return m_obDesignResolutionSize;
}

TSPoint TSEGLViewProtocol::getVisibleOrigin() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return TSPoint((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                       (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    return TSPoint(0, 0);
}

void TSEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* delegate)
{
    m_pDelegate = delegate;
}

void TSEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h)
{
    glViewport(static_cast<GLint>(x * m_fScaleX + m_obViewPortRect.origin.x),
               static_cast<GLint>(y * m_fScaleY + m_obViewPortRect.origin.y), static_cast<GLsizei>(w * m_fScaleX),
               static_cast<GLsizei>(h * m_fScaleY));
}

void TSEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h)
{
    glScissor(static_cast<GLint>(x * m_fScaleX + m_obViewPortRect.origin.x),
              static_cast<GLint>(y * m_fScaleY + m_obViewPortRect.origin.y), static_cast<GLsizei>(w * m_fScaleX),
              static_cast<GLsizei>(h * m_fScaleY));
}

bool TSEGLViewProtocol::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

Rect TSEGLViewProtocol::getScissorRect()
{
    GLfloat box[4];
    glGetFloatv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - m_obViewPortRect.origin.x) / m_fScaleX, (box[1] - m_obViewPortRect.origin.y) / m_fScaleY,
                box[2] / m_fScaleX, box[3] / m_fScaleY);
}

void TSEGLViewProtocol::setViewName(const char* name)
{
    if (name && name[0] != '\0') {
        // Always terminated: a longer name is cut.
        std::strncpy(m_szViewName, name, sizeof m_szViewName - 1);
        m_szViewName[sizeof m_szViewName - 1] = '\0';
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

        TSTouch* touch = s_pTouches[slot] = new TSTouch();
        touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        auto* slotBox = new TSInteger(slot);
        map.setObjectForIntKey(slotBox, ids[i]);
        slotBox->release();
        set.addObject(touch);
    }

    if (set.count() == 0 || !m_pDelegate)
        return;
    m_pDelegate->touchesBegan(&set, nullptr);
}

bool TSEGLViewProtocol::collectActiveTouches(TSSet& set, int num, int ids[], float xs[], float ys[], bool freeSlots)
{
    TSDictionary& map = touchIdReorderMap();
    for (int i = 0; i < num; ++i) {
        auto* slotBox = map.count() > 0 ? static_cast<TSInteger*>(map.objectForIntKey(ids[i])) : nullptr;
        if (!slotBox)
            continue;
        int slot = slotBox->getValue();
        TSTouch* touch = s_pTouches[slot];
        if (!touch)
            return false; // inconsistent state: the caller decides what becomes of the event
        touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        set.addObject(touch);
        if (freeSlots) {
            // The set keeps the touch alive until the delegate has seen it.
            touch->release();
            s_pTouches[slot] = nullptr;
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

    if (set.count() == 0 || !m_pDelegate)
        return;
    m_pDelegate->touchesMoved(&set, nullptr);
}

void TSEGLViewProtocol::getSetOfTouchesEndOrCancel(TSSet& set, int num, int ids[], float xs[], float ys[])
{
    // On an inconsistent state collecting stops; what was collected is still
    // delivered.
    collectActiveTouches(set, num, ids, xs, ys, true);
}

void TSEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[])
{
    TSSet set;
    getSetOfTouchesEndOrCancel(set, num, ids, xs, ys);
    if (m_pDelegate)
        m_pDelegate->touchesEnded(&set, nullptr);
}

void TSEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[])
{
    TSSet set;
    getSetOfTouchesEndOrCancel(set, num, ids, xs, ys);
    if (m_pDelegate)
        m_pDelegate->touchesCancelled(&set, nullptr);
}

void TSEGLViewProtocol::resetTouches()
{
    for (TSTouch*& touch : s_pTouches)
        TS_SAFE_RELEASE_NULL(touch);
    s_indexBitsUsed = 0;
    touchIdReorderMap().removeAllObjects();
}

} // namespace tessera
