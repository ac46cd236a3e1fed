#include "platform/linux/TSEGLView.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/TSMainLoop.h"
#include "shaders/tsGLStateCache.h"

namespace tessera {

namespace {

TSGLWindowOptions& windowOptions()
{
    static TSGLWindowOptions options;
    return options;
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
        std::fprintf(stderr, "Tessera: cannot open the GL window: invalid frame size %dx%d\n", options.width,
                     options.height);
        return false;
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
        std::fprintf(stderr, "Tessera: cannot open the GL window: video initialisation failed: %s\n",
                     SDL_GetError());
        return false;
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

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (m_headless)
        flags |= SDL_WINDOW_HIDDEN;
    m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.width, options.height, flags);
    if (!m_window) {
        std::fprintf(stderr, "Tessera: cannot open the GL window (%s video driver): %s\n",
                     m_headless ? "offscreen" : "default", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }

    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        std::fprintf(stderr, "Tessera: cannot create the OpenGL ES 2.0 context: %s\n", SDL_GetError());
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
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
    SDL_StopTextInput();
    return true;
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
    if (m_window)
        SDL_GL_SwapWindow(m_window);
}

void TSEGLView::setIMEKeyboardState(bool open)
{
    if (!m_window || open == m_imeOpen)
        return;
    m_imeOpen = open;
    if (open)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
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
