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
 * grey bands and, on top, one modal screen at a time (an interstitial ad's
 * placeholder, the leaderboard with the best score). With a display it
 * paints them into each frame just before the frame is presented, saving
 * and restoring every bit of GL state it changes, so the engine's GL state
 * (and its cache of it) is as the scene left it. Without a display nothing
 * is painted and a modal screen is closed by the user at once: on the next
 * frame. While a modal screen is up it takes every touch; a tap closes it.
 * Main thread only.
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

    /** Paints over `view`'s frames when it has a display (not headless); null detaches. */
    void attach(tessera::TSEGLView* view);
    bool isPainting() const { return m_view != nullptr; }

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

    tessera::TSEGLView* m_view = nullptr;
    std::vector<Band> m_bands;
    std::vector<Modal> m_modals;
    tessera::TSObject* m_touchGuard = nullptr;
};

#endif
