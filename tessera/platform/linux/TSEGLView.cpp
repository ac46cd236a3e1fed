#include "platform/linux/TSEGLView.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "input/IMEDispatcher.h"
#include "platform/linux/TSMainLoop.h"
#include "shaders/tsGLStateCache.h"

namespace tessera {

namespace {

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

bool hasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && x11[0]) || (wayland && wayland[0]);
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
    if (m_headless)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER); // back to SDL_VIDEODRIVER or SDL's own choice
    // Contexts through EGL on X11 too, as on Wayland and offscreen.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");

    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return failOpen(std::string("cannot open the GL window: video initialisation failed: ") + SDL_GetError());
    }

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

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (m_headless)
        flags |= SDL_WINDOW_HIDDEN;
    m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.width, options.height, flags);
    if (!m_window) {
        const std::string reason = std::string("cannot open the GL window (") +
                                   (m_headless ? "offscreen" : "default") + " video driver): " + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return failOpen(reason);
    }

    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        const std::string reason = std::string("cannot create the OpenGL ES 2.0 context: ") + SDL_GetError();
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return failOpen(reason);
    }
    // The frame timer paces the frames; presenting must not wait for vsync.
    SDL_GL_SetSwapInterval(0);

    int pixelsW = 0;
    int pixelsH = 0;
    SDL_GL_GetDrawableSize(m_window, &pixelsW, &pixelsH);
    if (pixelsW <= 0 || pixelsH <= 0) {
        pixelsW = options.width;
        pixelsH = options.height;
    }

    // A new context knows none of the state the cache remembers.
    if (m_hadContext)
        tsGLInvalidateStateCache();
    m_hadContext = true;

    // A fresh view over the new window: frame = design = window pixels.
    resetTouches();
    m_viewPortRect = Rect();
    m_scaleX = m_scaleY = 1.0f;
    m_eResolutionPolicy = kResolutionUnKnown;
    setFrameSize(static_cast<float>(pixelsW), static_cast<float>(pixelsH));

    m_ended = false;
    m_imeOpen = false;
    m_openError.clear();
    SDL_StopTextInput();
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
    if (m_imeOpen)
        SDL_StopTextInput();
    m_imeOpen = false;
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
    if (m_overlayPainter)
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
    SDL_GL_SwapWindow(m_window);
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
}

void TSEGLView::cancelScreenshot(const std::string& reason)
{
    if (m_screenshotPath.empty())
        return;
    const std::string path = std::move(m_screenshotPath);
    ScreenshotHandler done = std::move(m_screenshotDone);
    m_screenshotPath.clear();
    m_screenshotDone = nullptr;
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
    if (open) {
        dispatcher->dispatchKeyboardWillShow(info);
        SDL_StartTextInput();
        dispatcher->dispatchKeyboardDidShow(info);
    } else {
        dispatcher->dispatchKeyboardWillHide(info);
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
