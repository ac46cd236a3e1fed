#ifndef TESSERA_STARS_COMMON_RECOMMENDICON_H
#define TESSERA_STARS_COMMON_RECOMMENDICON_H

#include <string>

#include "scene/TSLayer.h"
#include "services/RecommendManage.h"

namespace tessera {
class TSDictionary;
class TSSprite;
class TSTexture2D;
} // namespace tessera

/**
 * The icon of a promoted app in the top-left corner of its host (the main
 * menu), kIconSize points across whatever its pixels. It asks the
 * cross-promotion manager for an app, loads the app's icon from the
 * writable folder on the texture cache's loader thread, then
 * puts itself into the host, visible; a tap on the icon opens the app's
 * store page ("itms-apps://<store host>/app/id<aid>") whenever the host is
 * on top, and goes on to what lies below. The icon is known as PNG or JPEG
 * by its bytes, whatever its name, and never decoded on the main thread.
 * An icon file that does not load is decoded again off the main thread
 * and, when it does not decode there either (cut short, or damaged
 * inside), deleted, so that the manager fetches it again.
 *
 * One instance, hidden and without a parent until an icon has loaded.
 * Each entry into the stage asks for an app once, 0.1 s later; so does
 * each list the manager stores. Shown icons are journaled (service "game",
 * "recommend_icon", with the pictures its work decoded on the main thread
 * so far as "main_thread_decodes"). Main thread only.
 */
class RecommendIcon : public tessera::TSLayer, public RecommendManageDelegate {
public:
    /** The icon sprite's z-order in the layer, and the layer's in its host. */
    static constexpr int kIconZOrder = 200;
    static constexpr int kLayerZOrder = 100;
    /**
     * The icon's larger side in points, whatever its picture's pixels: in
     * the main menu's top-left corner it stays clear of the title, whose
     * ink starts 44 points from the left and 30 from the top.
     */
    static constexpr float kIconSize = 40.0f;
    /**
     * Its touch handler's priority: ahead of the screen's own handlers at 0
     * (the menu's water takes every touch on it and is registered anew each
     * time the menu is given back), whatever the order they registered in;
     * behind the menus' buttons (-128), none of which it covers.
     */
    static constexpr int kTouchPriority = -1;

    /** The icon layer, made on the first call and kept until the process ends. */
    static RecommendIcon* sharedRecommendIcon();
    /**
     * A layer of its own (autoreleased), which becomes the manager's
     * delegate in place of the shared one: for tests.
     */
    static RecommendIcon* create();

    /**
     * With true and a host, asks for the next app to show there (nothing
     * when the icon shows in that host already); with false takes the icon
     * away from its host.
     */
    void showIcon(bool show, tessera::TSNode* target);

    /** The app whose icon shows or is loading (retained); null before one. */
    virtual tessera::TSDictionary* getCurrentAppInfo() { return m_currentAppInfo; }
    virtual void setCurrentAppInfo(tessera::TSDictionary* appInfo);
    /** Loads the app's icon when that is the image on disk; posters are not shown. */
    void nextRecommendSuccess(RecommandImageType type, tessera::TSDictionary* entry) override;
    /** A new list: asks for an app again. */
    void jsonDownloadSuccess() override;
    /** The host (retained); null before one. */
    virtual tessera::TSNode* getTarget() { return m_target; }
    virtual void setTarget(tessera::TSNode* target);

    /** Shows the loaded icon and puts the layer into its host; a null texture changes nothing. */
    void onIconLoaded(tessera::TSTexture2D* texture);
    /** The loader gave up on the file: it is deleted unless it decodes after all (see above). */
    void onIconLoadFailed(const std::string& path);

    /** Asks the manager for an app. */
    void update(float dt) override;
    /** Registers the tap handler and asks for an app 0.1 s later. */
    void onEnter() override;
    void onExit() override;
    void registerWithTouchDispatcher() override;
    /**
     * Opens the store page when the touch is on the icon and its host is on
     * top (no layer of the host's parent over it, as a dialog over the menu
     * is); never claims the touch.
     */
    bool tsTouchBegan(tessera::TSTouch* touch, tessera::TSEvent* event) override;

    tessera::TSSprite* getIconSprite() { return m_iconSprite; }
    /** The store page of the app with that store identifier. */
    static std::string storeUrl(const std::string& aid);

private:
    RecommendIcon();
    ~RecommendIcon() override;
    RecommendIcon(const RecommendIcon&) = delete;
    RecommendIcon& operator=(const RecommendIcon&) = delete;

    /** The layer shows in its host, and no visible sibling of the host is drawn over it. */
    bool hostOnTop();

    tessera::TSDictionary* m_currentAppInfo = nullptr;
    tessera::TSNode* m_target = nullptr;
    tessera::TSSprite* m_iconSprite = nullptr;
    /** The pictures decoded on the main thread by the icon's work (journaled; it should stay 0). */
    unsigned long m_mainThreadDecodes = 0;
};

#endif
