#include "base/TSDirector.h"

#include "actions/TSActionManager.h"
#include "base/TSAutoreleasePool.h"
#include "base/TSScheduler.h"

namespace tessera {

namespace {
TSDirector* s_sharedDirector = nullptr;
} // namespace

TSDirector* TSDirector::sharedDirector()
{
    if (!s_sharedDirector) {
        // Stored before init, so that code run from init may ask for it.
        s_sharedDirector = new TSDirector();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

TSDirector::TSDirector()
    : m_pScheduler(nullptr), m_pActionManager(nullptr), m_fDeltaTime(0.0f),
      m_obWinSizeInPoints(),
      m_fContentScaleFactor(1.0f)
{
}

TSDirector::~TSDirector()
{
    TS_SAFE_RELEASE(m_pScheduler);
    TS_SAFE_RELEASE(m_pActionManager);
    if (s_sharedDirector == this) {
        s_sharedDirector = nullptr;
    }
}

bool TSDirector::init()
{
    m_obWinSizeInPoints = TSSize(0.0f, 0.0f);
    m_fContentScaleFactor = 1.0f;

    m_pScheduler = new TSScheduler();
    m_pActionManager = new TSActionManager();
    // Actions step before every other per-frame update.
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kSchedulerPrioritySystem, false);

    AutoreleasePoolManager::sharedPoolManager()->push();
    return true;
}

TSScheduler* TSDirector::getScheduler()
{
    return m_pScheduler;
}

void TSDirector::setScheduler(TSScheduler* scheduler)
{
    if (m_pScheduler != scheduler) {
        TS_SAFE_RETAIN(scheduler);
        TS_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = scheduler;
    }
}

TSActionManager* TSDirector::getActionManager()
{
    return m_pActionManager;
}

void TSDirector::setActionManager(TSActionManager* actionManager)
{
    if (m_pActionManager != actionManager) {
        TS_SAFE_RETAIN(actionManager);
        TS_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = actionManager;
    }
}

float TSDirector::getDeltaTime()
{
    return m_fDeltaTime;
}

TSSize TSDirector::getWinSize()
{
    return m_obWinSizeInPoints;
}

TSSize TSDirector::getWinSizeInPixels()
{
    return TSSize(m_obWinSizeInPoints.width * m_fContentScaleFactor,
                  m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

float TSDirector::getContentScaleFactor()
{
    return m_fContentScaleFactor;
}

} // namespace tessera
