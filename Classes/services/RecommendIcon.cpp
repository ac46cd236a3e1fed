#include "services/RecommendIcon.h"

#include <algorithm>
#include <string>

#include "base/Journal.h"
#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "director/TSDirector.h"
#include "input/TSTouch.h"
#include "input/TSTouchDispatcher.h"
#include "services/BundleInfo.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "state/GameUtilities.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;

namespace {

RecommendIcon* s_sharedRecommendIcon = nullptr;

// The first choice waits this long after the layer enters the stage.
constexpr float kFirstChoiceDelay = 0.1f;
constexpr float kChoiceInterval = 30.0f;

/**
 * One icon file on its way through the texture cache's loader. The cache
 * keeps it while the file is decoded and calls it back with the texture;
 * a file the loader gives up on is never called back, so a load that ends
 * without one is reported when the cache lets go of it.
 */
class IconLoad : public TSObject {
public:
    IconLoad(RecommendIcon* icon, std::string path) : m_icon(icon), m_path(std::move(path)) { m_icon->retain(); }
    ~IconLoad() override
    {
        if (!m_delivered)
            m_icon->onIconLoadFailed(m_path);
        m_icon->release();
    }
    IconLoad(const IconLoad&) = delete;
    IconLoad& operator=(const IconLoad&) = delete;

    void loaded(TSObject* texture)
    {
        m_delivered = true;
        m_icon->onIconLoaded(dynamic_cast<TSTexture2D*>(texture));
    }

private:
    RecommendIcon* m_icon;
    std::string m_path;
    bool m_delivered = false;
};

/**
 * Counts the pictures the main thread decodes while it lives into the
 * icon's tally: the icon's own work is never to decode on the main thread.
 */
class MainThreadDecodes {
public:
    explicit MainThreadDecodes(unsigned long& tally) : m_tally(tally), m_start(TSImage::decodesOnThisThread()) {}
    ~MainThreadDecodes() { m_tally = total(); }
    MainThreadDecodes(const MainThreadDecodes&) = delete;
    MainThreadDecodes& operator=(const MainThreadDecodes&) = delete;

    unsigned long total() const { return m_tally + (TSImage::decodesOnThisThread() - m_start); }

private:
    unsigned long& m_tally;
    unsigned long m_start;
};

} // namespace

RecommendIcon* RecommendIcon::sharedRecommendIcon()
{
    if (!s_sharedRecommendIcon)
        s_sharedRecommendIcon = new RecommendIcon();
    return s_sharedRecommendIcon;
}

RecommendIcon* RecommendIcon::create()
{
    auto* icon = new RecommendIcon();
    icon->autorelease();
    return icon;
}

RecommendIcon::RecommendIcon()
{
    TSLayer::init();
    setTouchEnabled(true);
    RecommendManage::sharedRecommendManage()->setDelegate(this);
    setVisible(false);
}

RecommendIcon::~RecommendIcon()
{
    RecommendManage* manager = RecommendManage::sharedRecommendManage();
    if (manager->getDelegate() == this)
        manager->setDelegate(nullptr);
    TS_SAFE_RELEASE_NULL(m_currentAppInfo);
    TS_SAFE_RELEASE_NULL(m_target);
    TS_SAFE_RELEASE_NULL(m_iconSprite);
}

void RecommendIcon::setCurrentAppInfo(TSDictionary* appInfo)
{
    TS_SAFE_RETAIN(appInfo);
    TS_SAFE_RELEASE(m_currentAppInfo);
    m_currentAppInfo = appInfo;
}

void RecommendIcon::setTarget(TSNode* target)
{
    TS_SAFE_RETAIN(target);
    TS_SAFE_RELEASE(m_target);
    m_target = target;
}

std::string RecommendIcon::storeUrl(const std::string& aid)
{
    return "itms-apps://" + BundleInfo::getString(BundleInfo::kStoreHostKey) + "/app/id" + aid;
}

void RecommendIcon::showIcon(bool show, TSNode* target)
{
    if (!canShowRecommend())
        return;
    if (getParent()) {
        if (!show) {
            removeFromParentAndCleanup(false);
            return;
        }
        if (target)
            setTarget(target);
        if (target == getParent())
            return;
    } else {
        if (!show)
            return;
        if (target)
            setTarget(target);
    }
    RecommendManage::sharedRecommendManage()->nextRecommend(0, m_currentAppInfo);
}

void RecommendIcon::onEnter()
{
    TSLayer::onEnter();
    unscheduleAllSelectors();
    schedule(static_cast<ScheduleSelector>(&RecommendIcon::update), kChoiceInterval, 0, kFirstChoiceDelay);
}

void RecommendIcon::onExit()
{
    TSLayer::onExit();
    unschedule(static_cast<ScheduleSelector>(&RecommendIcon::update));
}

void RecommendIcon::update(float)
{
    RecommendManage::sharedRecommendManage()->nextRecommend(0, m_currentAppInfo);
}

void RecommendIcon::jsonDownloadSuccess()
{
    RecommendManage::sharedRecommendManage()->nextRecommend(0, m_currentAppInfo);
}

void RecommendIcon::registerWithTouchDispatcher()
{
    TSDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, false);
}

void RecommendIcon::nextRecommendSuccess(RecommandImageType type, TSDictionary* entry)
{
    if (type != kRecommandIcon || !entry)
        return;
    MainThreadDecodes decodes(m_mainThreadDecodes);
    setCurrentAppInfo(entry);
    const std::string path = RecommendManage::entryText(entry, RecommendManage::kIconFileNameKey);
    if (!RecommendManage::isImageKept(path))
        return;
    auto* load = new IconLoad(this, path);
    TSTextureCache::sharedTextureCache()->addImageAsync(path.c_str(), load,
                                                        static_cast<CallFuncOSelector>(&IconLoad::loaded));
    load->release();
}

void RecommendIcon::onIconLoaded(TSTexture2D* texture)
{
    if (!texture)
        return;
    MainThreadDecodes decodes(m_mainThreadDecodes);
    if (m_iconSprite && m_iconSprite->getParent() == this) {
        m_iconSprite->setTexture(texture);
        m_iconSprite->setTextureRect(
            Rect(0, 0, texture->getContentSize().width, texture->getContentSize().height));
    } else {
        // A sprite taken out of the layer is let go of, not kept beside the new one.
        if (m_iconSprite)
            m_iconSprite->removeFromParentAndCleanup(true);
        TS_SAFE_RELEASE_NULL(m_iconSprite);
        m_iconSprite = TSSprite::createWithTexture(texture);
        if (!m_iconSprite)
            return;
        m_iconSprite->retain();
        addChild(m_iconSprite, kIconZOrder);
    }
    // Its design size whatever its pixels: the larger side kIconSize points.
    const TSSize size = m_iconSprite->getContentSize();
    const float longer = std::max(size.width, size.height);
    const float scale = longer > 0.0f ? kIconSize / longer : 1.0f;
    const TSSize window = TSDirector::sharedDirector()->getWinSize();
    m_iconSprite->setScale(scale);
    m_iconSprite->setPosition(TSPoint(size.width * scale / 2, window.height - size.height * scale / 2));

    // Already in its host, the layer stays: leaving and entering again would
    // ask for an app anew, and again after that.
    if (m_target && getParent() != m_target) {
        if (getParent())
            removeFromParentAndCleanup(false);
        m_target->addChild(this, kLayerZOrder);
    }
    setVisible(true);
    Journal::sharedJournal()->write(
        "game", "recommend_icon",
        {{"aid", RecommendManage::entryText(m_currentAppInfo, RecommendManage::kAidKey)},
         {"width", size.width},
         {"height", size.height},
         {"in_host", m_target != nullptr && getParent() == m_target},
         {"main_thread_decodes", decodes.total()}});
}

void RecommendIcon::onIconLoadFailed(const std::string& path)
{
    // The loader drops a file that does not decode without a word, and also
    // lets go of its requests when the cache goes away: the file is decoded
    // again off the main thread, and deleted only when it does not decode.
    retain();
    RecommendManage::deleteIfNoImage(path, [this, path](bool deleted) {
        if (deleted) {
            MainThreadDecodes decodes(m_mainThreadDecodes);
            Journal::sharedJournal()->write("game", "recommend_icon",
                                            {{"file", path},
                                             {"deleted", true},
                                             {"reason", "the file is no image"},
                                             {"main_thread_decodes", decodes.total()}});
        }
        release();
    });
}

bool RecommendIcon::hostOnTop()
{
    if (!m_target || getParent() != m_target)
        return false;
    TSNode* holder = m_target->getParent();
    TSArray* layers = holder ? holder->getChildren() : nullptr;
    if (!layers)
        return true;
    const int z = m_target->getZOrder();
    const unsigned int arrival = m_target->getArrivalOrder();
    for (TSObject* object : *layers) {
        auto* layer = static_cast<TSNode*>(object);
        if (layer != m_target && layer->isVisible() &&
            (layer->getZOrder() > z || (layer->getZOrder() == z && layer->getArrivalOrder() > arrival)))
            return false;
    }
    return true;
}

bool RecommendIcon::tsTouchBegan(TSTouch* touch, TSEvent*)
{
    // Ahead of the screen's handlers, it must not answer through a dialog.
    if (!m_iconSprite || !m_currentAppInfo || !touch || !hostOnTop())
        return false;
    if (m_iconSprite->boundingBox().containsPoint(touch->getLocation()))
        PlatformBridge::openUrl(
            storeUrl(RecommendManage::entryText(m_currentAppInfo, RecommendManage::kAidKey)).c_str());
    return false;
}
