#ifndef TESSERA_STARS_COMMON_PLATFORMWINDOW_H
#define TESSERA_STARS_COMMON_PLATFORMWINDOW_H

#include <vector>

#include "core/TSGeometry.h"

namespace tessera {
class TSEGLView;
}

class RootViewController;

/**
 * The application's window on this platform: a frame in points over the
 * main screen that shows either its root view controller's view or views
 * added to it. Drawing happens in the GL view; the window keeps the
 * arrangement that the platform services look up (the key window and its
 * root view controller).
 */
class PlatformWindow {
public:
    explicit PlatformWindow(const tessera::Rect& frame) : m_frame(frame) {}
    ~PlatformWindow();
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    const tessera::Rect& getFrame() const { return m_frame; }
    /** The screen changed size (the desktop window was resized). */
    void setFrame(const tessera::Rect& frame) { m_frame = frame; }
    /** The window's own coordinates: its frame at the origin. */
    tessera::Rect getBounds() const;

    /** Adds a view; `controller` is the view controller whose view it is, if any (not owned). */
    void addSubview(tessera::TSEGLView* view, RootViewController* controller = nullptr);
    const std::vector<tessera::TSEGLView*>& getSubviews() const { return m_subviews; }

    /** Not owned: the application controller owns its view controller. */
    void setRootViewController(RootViewController* controller) { m_rootViewController = controller; }
    RootViewController* getRootViewController() const { return m_rootViewController; }
    /**
     * The view controller in charge of the window: its root view controller,
     * else the controller of its first subview that has one (how the
     * controller's view is installed before system 6.0); null when neither.
     */
    RootViewController* findViewController() const;

    /** Shows the window and makes it the key window. */
    void makeKeyAndVisible();
    bool isVisible() const { return m_visible; }
    /** The window that takes the input (null before one is made key). */
    static PlatformWindow* getKeyWindow();

    /** Pixels kept above a window on a desktop for its title bar. */
    static constexpr int kTitleBarRoom = 40;
    /**
     * The pixels per point of the first window on a desktop for a screen of
     * `width` x `height` points: the largest scale up to 2 at which the
     * screen, keeping its aspect, fits inside a usable display area of
     * `usableWidth` x `usableHeight` pixels less the title bar's room. The
     * frame it gives is whole pixels across (width x scale) and at least 1.
     */
    static double firstWindowScale(int width, int height, int usableWidth, int usableHeight);

private:
    tessera::Rect m_frame;
    std::vector<tessera::TSEGLView*> m_subviews;
    std::vector<RootViewController*> m_subviewControllers;
    RootViewController* m_rootViewController = nullptr;
    bool m_visible = false;
};

#endif
