#ifndef TESSERA_BASE_TSDIRECTOR_H
#define TESSERA_BASE_TSDIRECTOR_H

#include "base/TSGeometry.h"
#include "base/TSObject.h"

namespace tessera {

class TSActionManager;
class TSScheduler;

/**
 * The one object that runs the engine: it owns the scheduler and the action
 * manager (stepped first in every frame, at the system priority). Reached
 * through sharedDirector.
 */
class TSDirector : public TSObject {
public:
    /** The director, created (and initialised) on first use. */
    static TSDirector* sharedDirector();

    ~TSDirector() override;

    /** Creates the scheduler and the action manager; always true. */
    virtual bool init();

    virtual TSScheduler* getScheduler();
    /** Retains the new scheduler and releases the old one. */
    virtual void setScheduler(TSScheduler* scheduler);
    virtual TSActionManager* getActionManager();
    /** Retains the new action manager and releases the old one. */
    virtual void setActionManager(TSActionManager* actionManager);
    /** Seconds since the previous frame. */
    virtual float getDeltaTime();

    /** The window size in points ((0, 0) until a GL view is set). */
    TSSize getWinSize();
    /** The window size in pixels. */
    TSSize getWinSizeInPixels();
    /** Pixels per point. */
    float getContentScaleFactor();

protected:
    TSDirector();

    TSScheduler* m_pScheduler;
    TSActionManager* m_pActionManager;
    float m_fDeltaTime;
    TSSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;
};

} // namespace tessera

#endif
