/*
 * Brings up SDL video, a hidden window and a GL context in that order, stopping at the first step
 * that fails and keeping SDL's message. The constructor does not throw, so a test must check ok(),
 * or use the macro at the end, before it reads pixels or swaps. The destructor undoes whichever
 * steps were completed.
 */
#ifndef TESSERA_TESTS_GLTESTCONTEXT_H
#define TESSERA_TESTS_GLTESTCONTEXT_H

// A headless OpenGL ES 2.0 context for tests that draw or query GL state:
// an SDL2 window on the offscreen video driver (unless another driver is
// chosen through SDL_VIDEODRIVER) with an ES 2.0 context made current.
// Pixels are read back with glReadPixels.

#include <SDL2/SDL.h>
#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace tessera_test {

class GLTestContext {
public:
    GLTestContext(int width = 64, int height = 64) : m_width(width), m_height(height)
    {
        // The final 0 keeps a value already in the environment. This has to come before SDL_Init,
        // which picks the video driver.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            // Copied into a string because SDL reuses its error buffer.
            m_error = SDL_GetError();
            return;
        }
        m_sdlStarted = true;
        // SDL applies these attributes when it creates the window and context, so they must be set
        // before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        m_window = SDL_CreateWindow("tessera-test", SDL_WINDOWPOS_UNDEFINED,
                                    SDL_WINDOWPOS_UNDEFINED, width, height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window) {
            m_error = SDL_GetError();
            return;
        }
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context) {
            m_error = SDL_GetError();
            return;
        }
        SDL_GL_MakeCurrent(m_window, m_context);
        glViewport(0, 0, width, height);
    }

    // Tears down in reverse order of creation. Each step is guarded because the constructor may
    // have returned early.
    ~GLTestContext()
    {
        if (m_context) {
            SDL_GL_DeleteContext(m_context);
        }
        if (m_window) {
            SDL_DestroyWindow(m_window);
        }
        if (m_sdlStarted) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    // A copy would delete the same window and context a second time.
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    // The context is made last, so having one means that the earlier steps succeeded too.
    bool ok() const { return m_context != nullptr; }
    const std::string& error() const { return m_error; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    /** RGBA bytes of the whole framebuffer, bottom row first. */
    std::vector<uint8_t> readPixels() const
    {
        // Widening the width first makes the whole product size_t; the default 64 x 64 gives 16384
        // bytes.
        std::vector<uint8_t> pixels(static_cast<size_t>(m_width) * m_height * 4);
        // Keeps rows tightly packed whatever was set before. With an alignment of 8, a row 3
        // pixels wide would grow from 12 to 16 bytes and overrun the buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    /** RGBA of one pixel (GL coordinates: origin bottom-left). */
    uint32_t pixel(int x, int y) const
    {
        uint8_t p[4] = {0, 0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        // Red goes into the highest byte and alpha into the lowest, so opaque red reads as
        // 0xFF0000FF on any byte order.
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }

    void swap() { SDL_GL_SwapWindow(m_window); }

private:
    int m_width;
    int m_height;
    bool m_sdlStarted = false;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    std::string m_error;
};

/** Fails the current test when no GL context could be made. */
#define TS_REQUIRE_GL(ctx)                                                                         \
    do {                                                                                           \
        if (!(ctx).ok()) {                                                                         \
            FAIL() << "no OpenGL ES 2.0 context: " << (ctx).error();                               \
        }                                                                                          \
    } while (0)

} // namespace tessera_test

#endif
