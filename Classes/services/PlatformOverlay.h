#ifndef TESSERA_STARS_COMMON_PLATFORMOVERLAY_H
#define TESSERA_STARS_COMMON_PLATFORMOVERLAY_H

#include <functional>
#include <string>
#include <vector>

#include "core/TSGeometry.h"

namespace tessera {
class TSEGLView;
class TSObject;
} // namespace tessera

class AlertPanel;

/**
 * A view of the platform over the GL view (an ad banner), with its frame in
 * screen points, the origin at the top left and y pointing down, as the
 * platform lays its views out.
 */
class PlatformView {
public:
    explicit PlatformView(const tessera::Rect& frame) : m_frame(frame) {}
    virtual ~PlatformView() = default;
    PlatformView(const PlatformView&) = delete;
    PlatformView& operator=(const PlatformView&) = delete;

    const tessera::Rect& getFrame() const { return m_frame; }
    virtual void setFrame(const tessera::Rect& frame) { m_frame = frame; }
    tessera::TSPoint getCenter() const;

private:
    tessera::Rect m_frame;
};

/**
 * What the platform shows over the game on this platform: the ad banners as
 * grey bands, one modal screen at a time (an interstitial ad's placeholder,
 * the leaderboard with the best score) over them, and the alert on top of
 * all (AlertView's, drawn as an AlertPanel). With a display the bands and
 * the modal screen are painted into each frame just before the frame is
 * presented, saving and restoring every bit of GL state they change, so the
 * engine's GL state (and its cache of it) is as the scene left it; without
 * one they are not painted, and a modal screen is closed by the user at
 * once: on the next frame. The alert is drawn into every frame of the
 * attached view, headless too (as a screenshot shows it), by the engine's
 * own nodes after the scene and the platform's paint; headless, nobody
 * taps it: the script or --alert-frames answers it, and the game has its
 * touches as ever.
 *
 * An alert that cannot be drawn (shown before the game set its screen up)
 * is journaled as such: "alert<TAB>not_drawn<TAB>id=<id><TAB>reason=...".
 *
 * With a display, while an alert is up it takes every touch (a tap on one
 * of its buttons answers it); else, while a modal screen is up, that
 * screen takes every touch and a tap closes it. Main thread only.
 */
class PlatformOverlay {
public:
    enum ModalKind { kModalPlaceholder, kModalLeaderboard };

    struct Modal {
        const void* owner = nullptr;
        ModalKind kind = kModalPlaceholder;
        /** Shown on the leaderboard when set. */
        bool hasNumber = false;
        long long number = 0;
        /** The user closed it ("tap" or "auto"); the modal is already off the screen. */
        std::function<void(const char* how)> closedByUser;
    };

    static PlatformOverlay* sharedOverlay();

    /** The main screen in points (the screen the program runs with). */
    static tessera::Rect screenBounds();

    /**
     * Draws over `view`'s frames and shows the alerts in it from now on;
     * null detaches. `seen`: the view has a display, where the user sees
     * the platform's views (painted only then) and taps the alerts.
     */
    void attach(tessera::TSEGLView* view, bool seen);
    /** As attach(view, seen) with `seen` true when the view is not headless. */
    void attach(tessera::TSEGLView* view);
    /** Whether a view with a display is attached: the bands and modal screens are painted, alerts tapped. */
    bool isPainting() const { return m_paintsViews; }

    /** A grey band in that frame (nothing for a frame without area); replaces the owner's band. */
    void setBand(const void* owner, const tessera::Rect& frame);
    void removeBand(const void* owner);

    /** Puts a modal screen on top; false (nothing shown) while another one is up. */
    bool presentModal(Modal modal);
    /** Takes the owner's modal screen down without telling it; false when it is not up. */
    bool dismissModal(const void* owner);
    bool hasModal() const { return !m_modals.empty(); }
    const Modal* topModal() const { return m_modals.empty() ? nullptr : &m_modals.back(); }
    /** The user closes the modal on top (`how`: "tap" or "auto"); false when there is none. */
    bool closeTopModal(const char* how);

    /**
     * Paints the bands and the modal screen into the default framebuffer of
     * that many pixels; the GL state is left as it was.
     */
    void paint(const tessera::TSSize& pixels) const;
    /** Draws the alert on top, when one is up, through the engine after the scene. */
    void drawAlert() const;
    /** The alert on top as drawn; null while none is up or no view is attached. */
    AlertPanel* getAlertPanel() const { return m_alertPanel; }
    /** Lays the alert on top out again on the screen as it is now (the window changed size). */
    void layOutAlert();
    /** Forgets every band and modal screen (tests). */
    void reset();

private:
    struct Band {
        const void* owner;
        tessera::Rect frame;
    };

    void paintRect(const tessera::Rect& frame, float grey, const tessera::TSSize& pixels) const;
    void paintNumber(long long number, const tessera::Rect& box, const tessera::TSSize& pixels) const;
    void takeTouches();
    /** The alert panel follows the alerts showing: the one on top drawn, none when none is up. */
    void alertsChanged();
    void dropAlertPanel();

    tessera::TSEGLView* m_view = nullptr;
    bool m_paintsViews = false;
    /** The alert on top as drawn (retained). */
    AlertPanel* m_alertPanel = nullptr;
    std::vector<Band> m_bands;
    std::vector<Modal> m_modals;
    tessera::TSObject* m_touchGuard = nullptr;
};

#endif
