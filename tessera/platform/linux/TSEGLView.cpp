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
    if (view.m_pWindow && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        // SDL was shut down behind the view's back (SDL_Quit): its window
        // and context are gone with it.
        view.m_pWindow = nullptr;
        view.m_pContext = nullptr;
        view.m_bEnded = true;
    }
    if (view.m_bEnded && !view.m_pWindow)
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
    if (m_pWindow)
        return true;

    const TSGLWindowOptions& options = windowOptions();
    if (options.width <= 0 || options.height <= 0) {
        std::fprintf(stderr, "Tessera: cannot open the GL window: invalid frame size %dx%d\n", options.width,
                     options.height);
        return false;
    }

    m_bHeadless = options.headless || !hasDisplay();
    if (m_bHeadless)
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
    if (m_bHeadless)
        flags |= SDL_WINDOW_HIDDEN;
    m_pWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 options.width, options.height, flags);
    if (!m_pWindow) {
        std::fprintf(stderr, "Tessera: cannot open the GL window (%s video driver): %s\n",
                     m_bHeadless ? "offscreen" : "default", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }

    m_pContext = SDL_GL_CreateContext(m_pWindow);
    if (!m_pContext) {
        std::fprintf(stderr, "Tessera: cannot create the OpenGL ES 2.0 context: %s\n", SDL_GetError());
        SDL_DestroyWindow(m_pWindow);
        m_pWindow = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    // The frame timer paces the frames; presenting must not wait for vsync.
    SDL_GL_SetSwapInterval(0);

    int pixelsW = 0;
    int pixelsH = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &pixelsW, &pixelsH);
    if (pixelsW <= 0 || pixelsH <= 0) {
        pixelsW = options.width;
        pixelsH = options.height;
    }

    // A new context knows none of the state the cache remembers.
    if (m_bHadContext)
        tsGLInvalidateStateCache();
    m_bHadContext = true;

    // A fresh view over the new window: frame = design = window pixels.
    resetTouches();
    m_obViewPortRect = Rect();
    m_fScaleX = m_fScaleY = 1.0f;
    m_eResolutionPolicy = kResolutionUnKnown;
    setFrameSize(static_cast<float>(pixelsW), static_cast<float>(pixelsH));

    m_bEnded = false;
    m_bIMEOpen = false;
    SDL_StopTextInput();
    return true;
}

void TSEGLView::closeWindow()
{
    if (!m_pWindow)
        return;
    if (m_bIMEOpen)
        SDL_StopTextInput();
    m_bIMEOpen = false;
    SDL_GL_MakeCurrent(m_pWindow, nullptr);
    SDL_GL_DeleteContext(m_pContext);
    m_pContext = nullptr;
    SDL_DestroyWindow(m_pWindow);
    m_pWindow = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void TSEGLView::end()
{
    TSMainLoop::sharedMainLoop()->destroy();
    closeWindow();
    m_bEnded = true;
}

bool TSEGLView::makeCurrent()
{
    if (!m_pWindow || !m_pContext)
        return false;
    return SDL_GL_MakeCurrent(m_pWindow, m_pContext) == 0;
}

bool TSEGLView::isOpenGLReady()
{
    return m_pWindow != nullptr && m_pContext != nullptr;
}

void TSEGLView::swapBuffers()
{
    if (m_pWindow)
        SDL_GL_SwapWindow(m_pWindow);
}

void TSEGLView::setIMEKeyboardState(bool open)
{
    if (!m_pWindow || open == m_bIMEOpen)
        return;
    m_bIMEOpen = open;
    if (open)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

bool TSEGLView::setContentScaleFactor(float contentScaleFactor)
{
    if (m_eResolutionPolicy != kResolutionUnKnown)
        fatalAssert("m_eResolutionPolicy == kResolutionUnKnown", "setContentScaleFactor");
    m_fScaleX = m_fScaleY = contentScaleFactor;
    // The SDL window has no layout of its own to redo.
    return true;
}

float TSEGLView::getPixelRatioX() const
{
    if (!m_pWindow)
        return 1.0f;
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(m_pWindow, &windowW, &windowH);
    return windowW > 0 ? m_obScreenSize.width / static_cast<float>(windowW) : 1.0f;
}

float TSEGLView::getPixelRatioY() const
{
    if (!m_pWindow)
        return 1.0f;
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(m_pWindow, &windowW, &windowH);
    return windowH > 0 ? m_obScreenSize.height / static_cast<float>(windowH) : 1.0f;
}

} // namespace tessera
