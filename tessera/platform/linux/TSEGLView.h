#ifndef TESSERA_PLATFORM_LINUX_TSEGLVIEW_H
#define TESSERA_PLATFORM_LINUX_TSEGLVIEW_H

#include <functional>
#include <string>
#include <utility>

#include "platform/TSEGLViewProtocol.h"

struct SDL_Window;

namespace tessera {

/** Settings of the GL window, read when the window opens. */
struct TSGLWindowOptions {
    /** Frame size in pixels. */
    int width = 640;
    int height = 960;
    std::string title = "Tessera";
    /**
     * Render without a visible window (SDL's offscreen video driver). The
     * view is headless also when there is no display (neither DISPLAY nor
     * WAYLAND_DISPLAY is set).
     */
    bool headless = false;
    /**
     * Draw only the frames that a screenshot takes (headless runs whose
     * pixels nobody sees): the other frames run their logic and their nodes'
     * visits in full, but their draws into the window are discarded (see
     * tsGLSetScreenDrawsDiscarded), which spares the software rasteriser.
     */
    bool drawOnlyScreenshots = false;
    /** Where the window's top-left corner goes, in display pixels; otherwise centred on the display. */
    bool positioned = false;
    int x = 0;
    int y = 0;
};

/** The buffers of the GL context's framebuffer, as granted (bits per channel and samples). */
struct TSGLSurfaceFormat {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
    int depth = 0;
    int stencil = 0;
    int sampleBuffers = 0;
    int samples = 0;
};

/**
 * The GL view of this platform: an SDL2 window with an OpenGL ES 2.0 context
 * made through EGL (RGB565 asked, depth 24, stencil 8, double-buffered, no
 * vsync: the frame timer paces the frames). A window on a display can be
 * resized by the user, a headless one by the program (see updateFrameSize).
 * There is one instance; the window opens when the instance is made, and
 * again on the next `sharedOpenGLView` after `end` closed it.
 */
class TSEGLView : public TSEGLViewProtocol {
public:
    /** The single view; its window opens on first use (see isOpenGLReady). */
    static TSEGLView* sharedOpenGLView();

    /** Options for the next window opened (the current window is not changed). */
    static void setWindowOptions(const TSGLWindowOptions& options);
    static const TSGLWindowOptions& getWindowOptions();

    /** Stops the frame timer and closes the window and its GL context. */
    void end() override;
    /** The window and its GL context exist. */
    bool isOpenGLReady() override;
    /**
     * Presents the frame. At most two frames wait for the GL driver: before
     * it returns, the frame before last has been drawn (through an EGL fence
     * where the driver offers EGL_KHR_fence_sync). Without that a software
     * rasteriser queues every frame that is not paced by the clock, and its
     * memory grows with each. Nothing is presented once the display's
     * connection has ended (tsDisplayEnded, asked first); presenting is a
     * TSMainLoop::DisplayCall, outside the frame gate, as are SDL's video
     * start, the window's opening and its GL context in openWindow.
     */
    void swapBuffers() override;
    /**
     * Starts (true) or stops (false) SDL text input, between the keyboard's
     * will- and did-show (or hide) notifications to the IME dispatcher's
     * delegates (SDL is not asked once the display's connection has ended).
     * Nothing happens without a window or when the state does not change.
     */
    void setIMEKeyboardState(bool open) override;
    /** Only before any design resolution is set; a later call stops the program. */
    virtual bool setContentScaleFactor(float contentScaleFactor);
    /** Remembered, so that a new frame size is laid out by the same design size and policy. */
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy) override;
    /**
     * Takes the window's drawable size as the frame size when it changed (the
     * user resized the window): the design size and policy last set are laid
     * out on the new frame, so that drawing and touches follow. Where that
     * would cut off part of the design area the scenes were laid out on (the
     * fixed-width policy on a wider frame, say), that area is shown whole
     * (show-all) instead. A headless window's surface takes the new size
     * too (SDL's offscreen driver keeps the first one), so that every frame
     * and screenshot covers the whole window. Then the frame-size listener
     * runs. True when the frame changed.
     */
    bool updateFrameSize();
    /**
     * Runs after updateFrameSize gave the view a new frame: where the
     * program lays its design out on it again. Empty (the default): nothing.
     */
    void setFrameSizeListener(std::function<void()> listener) { m_frameSizeListener = std::move(listener); }

    /**
     * The usable area of the display a window opens on (without panels and
     * docks), in display pixels; does not need the window. False without a
     * display or when it cannot be read, and when the display cannot be
     * reached (as openWindow would find it), `unreachable` then telling why.
     */
    static bool getDisplayUsableArea(int* x, int* y, int* width, int* height, std::string* unreachable = nullptr);
    /** "the display (DISPLAY=:0) cannot be reached", naming the displays the environment names. */
    static std::string describeUnreachableDisplay();

    /**
     * Opens the window and its GL context when they are not open. On failure
     * writes the reason to stderr and returns false. A window that is not
     * headless opens on the driver that SDL_VIDEODRIVER names, else on the
     * display the environment names (X11 for DISPLAY, Wayland for
     * WAYLAND_DISPLAY), never on a driver that shows nothing; a display
     * that does not answer is tried three times, a quarter of a second
     * apart, and is then a failure. An X display must answer within five
     * seconds in all (one that takes the connection and never answers, a
     * stopped server, is a failure then, and is not waited on again), and a
     * quit signal (TSMainLoop::installSignalHandlers) ends the wait at once.
     */
    bool openWindow();
    /** Makes the view's GL context current on the calling thread; false without a context. */
    bool makeCurrent();
    /** Why the window or its context could not be made the last time ("" after a success). */
    const std::string& getOpenError() const { return m_openError; }
    bool isHeadless() const { return m_headless; }
    bool isIMEKeyboardOpen() const { return m_imeOpen; }
    SDL_Window* getSDLWindow() const { return m_window; }
    /** The framebuffer's formats as the context granted them (zeros without a context). */
    TSGLSurfaceFormat getSurfaceFormat() const;

    /** Told the outcome of a screenshot: an empty error on success. */
    using ScreenshotHandler = std::function<void(const std::string& path, const std::string& error)>;
    /**
     * At the next swapBuffers, before the frame is presented, the frame as
     * drawn is written to `path` as an RGBA PNG; `done` (may be empty) hears
     * the outcome. A pending request is replaced.
     */
    void requestScreenshot(const std::string& path, ScreenshotHandler done);
    bool hasPendingScreenshot() const { return !m_screenshotPath.empty(); }
    /** Drops the pending request, telling its handler `reason` as the error. */
    void cancelScreenshot(const std::string& reason);
    /**
     * Writes what the framebuffer holds now (the frame being drawn) to `path`
     * as an RGBA PNG. On failure returns false with the reason in `error`.
     */
    bool saveFrameToPNG(const std::string& path, std::string* error);

    /**
     * Runs in every swapBuffers before a pending screenshot is taken and the
     * frame is presented: what the platform shows over the GL view. It must
     * leave the GL state as it found it. Empty (the default): nothing.
     */
    void setOverlayPainter(std::function<void()> painter) { m_overlayPainter = std::move(painter); }

    /** Frame pixels per window coordinate unit (above 1 on high-density screens). */
    float getPixelRatioX() const;
    float getPixelRatioY() const;

    ~TSEGLView() override;
    TSEGLView(const TSEGLView&) = delete;
    TSEGLView& operator=(const TSEGLView&) = delete;

private:
    TSEGLView();
    void closeWindow();
    bool failOpen(const std::string& reason);
    void setUpFrameFences();
    void paceFrames();
    void dropFrameFences();
    /** Discards the next frame's draws when it is not to be seen. */
    void chooseNextFrameDrawn();
    /** Whether the next frame's draws reach the screen: always, or only for a screenshot asked for. */
    bool isNextFrameDrawn() const { return !m_drawOnlyScreenshots || !m_screenshotPath.empty(); }
    /** A headless window whose surface is not `width` x `height` pixels is made again at that size. */
    void fitOffscreenSurface(int width, int height);

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_headless = false;
    bool m_drawOnlyScreenshots = false;
    bool m_imeOpen = false;
    bool m_ended = false;
    std::string m_openError;
    TSSize m_requestedDesignSize;
    ResolutionPolicy m_requestedPolicy = kResolutionUnKnown;
    TSSize m_laidOutSize; // the design size the last setDesignResolutionSize gave
    // The EGL display and fences of the last two frames presented, oldest first.
    void* m_eglDisplay = nullptr;
    void* m_frameFences[2] = {nullptr, nullptr};
    bool m_hasFenceSync = false;
    std::string m_screenshotPath;
    ScreenshotHandler m_screenshotDone;
    std::function<void()> m_overlayPainter;
    std::function<void()> m_frameSizeListener;
};

} // namespace tessera

#endif
