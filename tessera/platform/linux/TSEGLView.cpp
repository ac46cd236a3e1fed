#include "platform/linux/TSEGLView.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <png.h>

#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "input/IMEDispatcher.h"
#include "platform/linux/TSMainLoop.h"
#include "platform/linux/tsDisplayConnection.h"
#include "shaders/tsGLStateCache.h"

namespace tessera {

namespace {

// How long a frame may take to be drawn before presenting goes on without it.
constexpr EGLTimeKHR kFrameFenceTimeoutNs = 5000000000ULL;

PFNEGLCREATESYNCKHRPROC s_createSync = nullptr;
PFNEGLDESTROYSYNCKHRPROC s_destroySync = nullptr;
PFNEGLCLIENTWAITSYNCKHRPROC s_clientWaitSync = nullptr;

bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + length, name))
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

TSGLWindowOptions& windowOptions()
{
    static TSGLWindowOptions options;
    return options;
}

/** Writes RGBA rows (the bottom row first, as GL reads them) as a PNG file. */
bool writePNG(const std::string& path, const std::vector<unsigned char>& pixels, int width, int height,
              std::string* error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error)
            *error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        if (error)
            *error = "cannot encode " + path;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int row = height - 1; row >= 0; --row)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + stride * static_cast<size_t>(row)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        if (error)
            *error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

const char* nonEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] ? value : nullptr;
}

/**
 * The video driver: offscreen when headless; else the one SDL_VIDEODRIVER
 * names, or the drivers of the displays the environment names (X11 for
 * DISPLAY, Wayland for WAYLAND_DISPLAY) and no other: SDL's own choice
 * would fall back to its offscreen driver when the display does not
 * answer, a window nobody sees.
 */
void setVideoHints(bool headless)
{
    if (headless) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else if (nonEmpty("SDL_VIDEODRIVER")) {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    } else {
        std::string drivers = nonEmpty("DISPLAY") ? "x11" : "";
        if (nonEmpty("WAYLAND_DISPLAY"))
            drivers += drivers.empty() ? "wayland" : ",wayland";
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    }
    // Contexts through EGL on X11 too, as on Wayland and offscreen.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
}

// A display server on a loaded machine may refuse a connection for a
// moment: a display is tried this many times, this far apart, before it
// counts as one that does not answer.
constexpr int kDisplayAttempts = 3;
constexpr std::chrono::milliseconds kDisplayRetry(250);
// How long an X display's handshake may take in all, its tries included:
// as long as any other call on the display before the first frame.
constexpr std::chrono::seconds kDisplayAnswerLimit =
    std::chrono::duration_cast<std::chrono::seconds>(TSMainLoop::kLaunchDisplayBound);

/** Whether SDL's video may start on the X display that DISPLAY names. */
bool mayUseX11()
{
    if (!nonEmpty("DISPLAY"))
        return false;
    const char* driver = nonEmpty("SDL_VIDEODRIVER");
    return !driver || std::strstr(driver, "x11");
}

/**
 * Why the X display did not answer its handshake in time, once it did not:
 * it is not waited on again (the first window's placement and the window
 * itself would wait twice).
 */
std::string& silentDisplay()
{
    static std::string reason;
    return reason;
}

/**
 * Starts SDL's video (with `subsystems`) on the driver setVideoHints
 * chooses. A display is tried kDisplayAttempts times, kDisplayRetry apart;
 * an X display must first answer a connection of its own
 * (tsAwaitDisplayAnswer) within kDisplayAnswerLimit of the first try, so
 * that SDL's connection is made only to one that answers, and while that
 * connection stands (until the window has opened: the server never finds
 * itself without a client of the program's and resets under it). SDL's
 * start is a DisplayCall, which the loop's watchdog ends when the display
 * stops answering that connection. A quit signal ends the wait at once.
 * False, with the reason in `error`, when the video does not start.
 */
bool startVideo(bool headless, Uint32 subsystems, std::string* error)
{
    setVideoHints(headless);
    if (headless) {
        if (SDL_InitSubSystem(subsystems) == 0)
            return true;
        *error = std::string("video initialisation failed: ") + SDL_GetError();
        return false;
    }
    const std::string unreachable = TSEGLView::describeUnreachableDisplay();
    const bool x11 = mayUseX11();
    if (x11 && !silentDisplay().empty()) {
        *error = unreachable + ": " + silentDisplay();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kDisplayAnswerLimit;
    const std::string stopped = unreachable + ": a quit signal ended the wait for it";
    for (int attempt = 1;; ++attempt) {
        const DisplayAnswer answer = x11 ? tsAwaitDisplayAnswer(deadline) : DisplayAnswer::kAnswered;
        if (answer == DisplayAnswer::kSilent) {
            silentDisplay() = "it did not answer within " + std::to_string(kDisplayAnswerLimit.count()) + " s";
            *error = unreachable + ": " + silentDisplay();
            return false;
        }
        if (answer == DisplayAnswer::kStopped) {
            *error = stopped;
            return false;
        }
        {
            const TSMainLoop::DisplayCall call("starting SDL's video");
            if (SDL_InitSubSystem(subsystems) == 0)
                return true;
        }
        if (attempt == kDisplayAttempts) {
            *error = unreachable + " after " + std::to_string(attempt) + " attempts: " + SDL_GetError();
            return false;
        }
        if (TSMainLoop::waitUnlessQuit(-1, std::chrono::steady_clock::now() + kDisplayRetry) ==
            TSMainLoop::kWaitQuit) {
            *error = stopped;
            return false;
        }
    }
}

/** The flags of the view's window: GL, high density, and hidden when headless, else resizable by the user. */
Uint32 windowFlags(bool headless)
{
    return SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
}

bool hasDisplay()
{
    return nonEmpty("DISPLAY") || nonEmpty("WAYLAND_DISPLAY");
}

[[noreturn]] void fatalAssert(const char* expression, const char* function)
{
    std::fprintf(stderr, "Assertion failed: %s (tessera/platform/linux/TSEGLView, %s)\n", expression, function);
    std::fflush(stderr);
    std::abort();
}

} // namespace

TSEGLView* TSEGLView::sharedOpenGLView()
{
    static TSEGLView view;
    if (view.m_window && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        // SDL was shut down behind the view's back (SDL_Quit): its window
        // and context are gone with it.
        view.m_window = nullptr;
        view.m_context = nullptr;
        view.m_frameFences[0] = view.m_frameFences[1] = nullptr;
        view.m_hasFenceSync = false;
        view.m_ended = true;
    }
    if (view.m_ended && !view.m_window)
        view.openWindow();
    return &view;
}

void TSEGLView::setWindowOptions(const TSGLWindowOptions& options)
{
    windowOptions() = options;
}

const TSGLWindowOptions& TSEGLView::getWindowOptions()
{
    return windowOptions();
}

TSEGLView::TSEGLView()
{
    openWindow();
}

TSEGLView::~TSEGLView()
{
    closeWindow();
}

bool TSEGLView::openWindow()
{
    if (m_window)
        return true;

    const TSGLWindowOptions& options = windowOptions();
    if (options.width <= 0 || options.height <= 0) {
        return failOpen("cannot open the GL window: invalid frame size " + std::to_string(options.width) + "x" +
                        std::to_string(options.height));
    }

    m_headless = options.headless || !hasDisplay();
    m_drawOnlyScreenshots = options.drawOnlyScreenshots;
    std::string error;
    if (!startVideo(m_headless, SDL_INIT_VIDEO | SDL_INIT_EVENTS, &error))
        return failOpen("cannot open the GL window: " + error);

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

    const int x = options.positioned ? options.x : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    const int y = options.positioned ? options.y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    std::string reason;
    {
        const TSMainLoop::DisplayCall call("opening the window");
        m_window =
            SDL_CreateWindow(options.title.c_str(), x, y, options.width, options.height, windowFlags(m_headless));
        // SDL's connection stands: the display's handshake needs none held
        // for it, but for the launch, which asks it whether the display
        // answers until the first frame is shown.
        if (!TSMainLoop::sharedMainLoop()->isLaunching())
            tsLetGoOfDisplayAnswer();
        if (!m_window) {
            reason = std::string("cannot open the GL window (") + (m_headless ? "offscreen" : "default") +
                     " video driver): " + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        }
    }
    if (!m_window)
        return failOpen(reason);
    if (!m_headless)
        tsWatchDisplayConnection(m_window);

    int pixelsW = 0;
    int pixelsH = 0;
    {
        const TSMainLoop::DisplayCall call("making the GL context");
        m_context = SDL_GL_CreateContext(m_window);
        if (m_context) {
            // The frame timer paces the frames; presenting must not wait for vsync.
            SDL_GL_SetSwapInterval(0);
            setUpFrameFences();
            SDL_GL_GetDrawableSize(m_window, &pixelsW, &pixelsH);
            SDL_StopTextInput();
            // The GL driver asks the display about the window's buffer at
            // the first draw into it: a clear of nothing has it ask here,
            // within the launch's bound, not in the first frame's draw.
            if (!m_headless)
                glClear(0);
        } else {
            reason = std::string("cannot create the OpenGL ES 2.0 context: ") + SDL_GetError();
            tsWatchDisplayConnection(nullptr);
            SDL_DestroyWindow(m_window);
            m_window = nullptr;
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        }
    }
    if (!m_context)
        return failOpen(reason);
    if (pixelsW <= 0 || pixelsH <= 0) {
        pixelsW = options.width;
        pixelsH = options.height;
    }

    // A new context knows none of the state the cache remembers, whichever
    // view made the context before it.
    tsGLInvalidateStateCache();

    // A fresh view over the new window: frame = design = window pixels.
    resetTouches();
    m_viewPortRect = Rect();
    m_scaleX = m_scaleY = 1.0f;
    m_eResolutionPolicy = kResolutionUnKnown;
    m_requestedDesignSize = m_laidOutSize = TSSize();
    m_requestedPolicy = kResolutionUnKnown;
    setFrameSize(static_cast<float>(pixelsW), static_cast<float>(pixelsH));

    m_ended = false;
    m_imeOpen = false;
    m_openError.clear();
    chooseNextFrameDrawn();
    return true;
}

bool TSEGLView::failOpen(const std::string& reason)
{
    m_openError = reason;
    std::fprintf(stderr, "Tessera: %s\n", reason.c_str());
    return false;
}

void TSEGLView::closeWindow()
{
    if (!m_window)
        return;
    tsWatchDisplayConnection(nullptr);
    if (m_imeOpen)
        SDL_StopTextInput();
    m_imeOpen = false;
    dropFrameFences();
    tsGLSetScreenDrawsDiscarded(false);
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(m_context);
    m_context = nullptr;
    SDL_DestroyWindow(m_window);
    m_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void TSEGLView::end()
{
    TSMainLoop::sharedMainLoop()->destroy();
    closeWindow();
    m_ended = true;
}

bool TSEGLView::makeCurrent()
{
    if (!m_window || !m_context)
        return false;
    return SDL_GL_MakeCurrent(m_window, m_context) == 0;
}

bool TSEGLView::isOpenGLReady()
{
    return m_window != nullptr && m_context != nullptr;
}

void TSEGLView::swapBuffers()
{
    if (!m_window)
        return;
    // A discarded frame holds nothing to paint over or to take.
    if (m_overlayPainter && !tsGLScreenDrawsDiscarded())
        m_overlayPainter();
    if (!m_screenshotPath.empty()) {
        const std::string path = std::move(m_screenshotPath);
        ScreenshotHandler done = std::move(m_screenshotDone);
        m_screenshotPath.clear();
        m_screenshotDone = nullptr;
        std::string error;
        saveFrameToPNG(path, &error);
        if (done)
            done(path, error);
    }
    // A display whose connection ended is not asked for anything again: the
    // end is asked of the connection itself, for the GL driver presents
    // through it and may spin on one that ended. Presenting may block on
    // the display: it lies between whole frames, outside the frame gate.
    if (!tsDisplayEnded()) {
        const TSMainLoop::DisplayCall call("presenting a frame");
        SDL_GL_SwapWindow(m_window);
        // The GL driver may ask the display about the window's new buffer
        // at the first draw into it (Mesa's software driver asks for the
        // window's size): a clear of nothing has it ask here, so that a
        // frozen display holds the main thread between frames, not in the
        // next frame's first draw. Not for a frame whose draws are discarded.
        if (!m_headless && isNextFrameDrawn())
            glClear(0);
    }
    paceFrames();
    chooseNextFrameDrawn();
}

void TSEGLView::chooseNextFrameDrawn()
{
    tsGLSetScreenDrawsDiscarded(!isNextFrameDrawn());
}

void TSEGLView::setUpFrameFences()
{
    m_hasFenceSync = false;
    m_eglDisplay = eglGetCurrentDisplay();
    if (m_eglDisplay == EGL_NO_DISPLAY ||
        !hasExtension(eglQueryString(static_cast<EGLDisplay>(m_eglDisplay), EGL_EXTENSIONS), "EGL_KHR_fence_sync"))
        return;
    if (!s_createSync) {
        s_createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        s_destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        s_clientWaitSync =
            reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
    }
    m_hasFenceSync = s_createSync && s_destroySync && s_clientWaitSync;
}

void TSEGLView::paceFrames()
{
    if (!m_hasFenceSync)
        return;
    auto display = static_cast<EGLDisplay>(m_eglDisplay);
    // The frame before last must be drawn before this one is queued behind it.
    if (m_frameFences[0]) {
        s_clientWaitSync(display, static_cast<EGLSyncKHR>(m_frameFences[0]), EGL_SYNC_FLUSH_COMMANDS_BIT_KHR,
                         kFrameFenceTimeoutNs);
        s_destroySync(display, static_cast<EGLSyncKHR>(m_frameFences[0]));
    }
    m_frameFences[0] = m_frameFences[1];
    EGLSyncKHR fence = s_createSync(display, EGL_SYNC_FENCE_KHR, nullptr);
    m_frameFences[1] = fence == EGL_NO_SYNC_KHR ? nullptr : fence;
}

void TSEGLView::dropFrameFences()
{
    for (void*& fence : m_frameFences) {
        if (fence && m_hasFenceSync)
            s_destroySync(static_cast<EGLDisplay>(m_eglDisplay), static_cast<EGLSyncKHR>(fence));
        fence = nullptr;
    }
    m_hasFenceSync = false;
}

TSGLSurfaceFormat TSEGLView::getSurfaceFormat() const
{
    TSGLSurfaceFormat format;
    if (!m_window || !m_context)
        return format;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &format.red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &format.green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &format.blue);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &format.alpha);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &format.depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &format.stencil);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &format.sampleBuffers);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &format.samples);
    return format;
}

void TSEGLView::requestScreenshot(const std::string& path, ScreenshotHandler done)
{
    m_screenshotPath = path;
    m_screenshotDone = std::move(done);
    chooseNextFrameDrawn();
}

void TSEGLView::cancelScreenshot(const std::string& reason)
{
    if (m_screenshotPath.empty())
        return;
    const std::string path = std::move(m_screenshotPath);
    ScreenshotHandler done = std::move(m_screenshotDone);
    m_screenshotPath.clear();
    m_screenshotDone = nullptr;
    chooseNextFrameDrawn();
    if (done)
        done(path, reason);
}

bool TSEGLView::saveFrameToPNG(const std::string& path, std::string* error)
{
    if (!isOpenGLReady()) {
        if (error)
            *error = "no GL window";
        return false;
    }
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    if (width <= 0 || height <= 0) {
        width = static_cast<int>(m_screenSize.width);
        height = static_cast<int>(m_screenSize.height);
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return writePNG(path, pixels, width, height, error);
}

void TSEGLView::setIMEKeyboardState(bool open)
{
    if (!m_window || open == m_imeOpen)
        return;
    m_imeOpen = open;
    // There is no on-screen keyboard: the notifications tell of one of
    // height 0 along the bottom of the visible area, without animation.
    const TSPoint origin = getVisibleOrigin();
    TSIMEKeyboardNotificationInfo info;
    info.begin = info.end = Rect(origin.x, origin.y, getVisibleSize().width, 0.0f);
    info.duration = 0.0f;
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    // SDL's text input talks to the display: not to one whose connection ended.
    const bool reachable = !tsDisplayEnded();
    if (open) {
        dispatcher->dispatchKeyboardWillShow(info);
        if (reachable)
            SDL_StartTextInput();
        dispatcher->dispatchKeyboardDidShow(info);
    } else {
        dispatcher->dispatchKeyboardWillHide(info);
        if (reachable)
            SDL_StopTextInput();
        dispatcher->dispatchKeyboardDidHide(info);
    }
}

bool TSEGLView::setContentScaleFactor(float contentScaleFactor)
{
    if (m_eResolutionPolicy != kResolutionUnKnown)
        fatalAssert("m_eResolutionPolicy == kResolutionUnKnown", "setContentScaleFactor");
    m_scaleX = m_scaleY = contentScaleFactor;
    // The SDL window has no layout of its own to redo.
    return true;
}

void TSEGLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    if (width == 0.0f || height == 0.0f)
        return;
    m_requestedDesignSize = TSSize(width, height);
    m_requestedPolicy = policy;
    TSEGLViewProtocol::setDesignResolutionSize(width, height, policy);
    m_laidOutSize = m_designResolutionSize;
}

bool TSEGLView::updateFrameSize()
{
    if (!m_window)
        return false;
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    if (width <= 0 || height <= 0)
        SDL_GetWindowSize(m_window, &width, &height);
    if (width <= 0 || height <= 0 ||
        (static_cast<float>(width) == m_screenSize.width && static_cast<float>(height) == m_screenSize.height))
        return false;
    if (m_headless)
        fitOffscreenSurface(width, height);
    if (m_eResolutionPolicy == kResolutionUnKnown) {
        setFrameSize(static_cast<float>(width), static_cast<float>(height));
    } else {
        m_screenSize = TSSize(static_cast<float>(width), static_cast<float>(height));
        TSEGLViewProtocol::setDesignResolutionSize(m_requestedDesignSize.width, m_requestedDesignSize.height,
                                                   m_requestedPolicy);
        // What the scenes were laid out on stays in view: when the policy would
        // cut some of it off on this frame, the laid-out design is shown whole.
        if (m_designResolutionSize.width < m_laidOutSize.width ||
            m_designResolutionSize.height < m_laidOutSize.height)
            TSEGLViewProtocol::setDesignResolutionSize(m_laidOutSize.width, m_laidOutSize.height,
                                                       kResolutionShowAll);
    }
    if (m_frameSizeListener)
        m_frameSizeListener();
    return true;
}

void TSEGLView::fitOffscreenSurface(int width, int height)
{
    if (SDL_GL_GetCurrentContext() != m_context)
        return;
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLint surfaceWidth = 0;
    EGLint surfaceHeight = 0;
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE ||
        !eglQuerySurface(display, surface, EGL_WIDTH, &surfaceWidth) ||
        !eglQuerySurface(display, surface, EGL_HEIGHT, &surfaceHeight) ||
        (surfaceWidth == width && surfaceHeight == height))
        return;
    // A window of the new size takes the context over, with everything made
    // in it; the old window goes only then, so that SDL keeps its GL library.
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    SDL_Window* window = SDL_CreateWindow(SDL_GetWindowTitle(m_window), x, y, width, height, windowFlags(true));
    if (!window || SDL_GL_MakeCurrent(window, m_context) != 0) {
        std::fprintf(stderr, "Tessera: the offscreen surface stays %dx%d: %s\n", surfaceWidth, surfaceHeight,
                     SDL_GetError());
        if (window) {
            SDL_GL_MakeCurrent(m_window, m_context);
            SDL_DestroyWindow(window);
        }
        return;
    }
    SDL_DestroyWindow(m_window);
    m_window = window;
}

bool TSEGLView::getDisplayUsableArea(int* x, int* y, int* width, int* height, std::string* unreachable)
{
    if (!hasDisplay())
        return false;
    const bool wasInit = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    std::string error;
    if (!wasInit && !startVideo(false, SDL_INIT_VIDEO, &error)) {
        if (unreachable)
            *unreachable = error;
        return false;
    }
    SDL_Rect area;
    bool read = false;
    {
        const TSMainLoop::DisplayCall call("reading the display's bounds");
        read = SDL_GetDisplayUsableBounds(0, &area) == 0 && area.w > 0 && area.h > 0;
        if (!wasInit)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (!read)
        return false;
    *x = area.x;
    *y = area.y;
    *width = area.w;
    *height = area.h;
    return true;
}

std::string TSEGLView::describeUnreachableDisplay()
{
    std::string names;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = nonEmpty(name))
            names += (names.empty() ? "" : ", ") + std::string(name) + "=" + value;
    return "the display (" + names + ") cannot be reached";
}

float TSEGLView::getPixelRatioX() const
{
    if (!m_window)
        return 1.0f;
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(m_window, &windowW, &windowH);
    return windowW > 0 ? m_screenSize.width / static_cast<float>(windowW) : 1.0f;
}

float TSEGLView::getPixelRatioY() const
{
    if (!m_window)
        return 1.0f;
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(m_window, &windowW, &windowH);
    return windowH > 0 ? m_screenSize.height / static_cast<float>(windowH) : 1.0f;
}

} // namespace tessera
