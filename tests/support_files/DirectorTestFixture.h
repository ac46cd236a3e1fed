#ifndef TESSERA_TESTS_DIRECTORTESTFIXTURE_H
#define TESSERA_TESTS_DIRECTORTESTFIXTURE_H

// The headless GL fixture with the engine running: an application object,
// the GL view laid out as a 320 x 480 point design on its 640 x 960 pixel
// frame (2 pixels per point), and the director bound to it. Frames are drawn
// by calling the director's main loop (or by running the frame timer);
// TearDown ends the director, which purges it and closes the view.

#include "GLTestFixture.h"
#include "TSApplication.h"
#include "base/TSDirector.h"

namespace tessera_test {

class FixtureApplication : public tessera::TSApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class DirectorTestFixture : public GLTestFixture {
protected:
    static constexpr float kDesignWidth = 320.0f;
    static constexpr float kDesignHeight = 480.0f;

    void SetUp() override
    {
        GLTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_app = new FixtureApplication();
        m_view->setDesignResolutionSize(kDesignWidth, kDesignHeight, tessera::kResolutionShowAll);
        m_director = tessera::TSDirector::sharedDirector();
        m_director->setOpenGLView(m_view);
    }

    void TearDown() override
    {
        tessera::TSEGLViewProtocol::resetTouches();
        if (m_director) {
            m_director->end();
            m_director->mainLoop();
            m_director = nullptr;
        }
        delete m_app;
        m_app = nullptr;
    }

    /** One tick of the frame timer. */
    void frame() { m_director->mainLoop(); }

    FixtureApplication* m_app = nullptr;
    tessera::TSDirector* m_director = nullptr;
};

} // namespace tessera_test

#endif
