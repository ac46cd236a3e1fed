#ifndef TESSERA_STARS_COMMON_PLACEHOLDERAPPLICATION_H
#define TESSERA_STARS_COMMON_PLACEHOLDERAPPLICATION_H

#include "platform/linux/TSApplication.h"

/**
 * The engine application object that stands in for the game's own until
 * the game's start-up exists. It sets the engine up as the game does (the
 * director on the GL view, content scale by frame width, the 320 x 480
 * design resolution, 1/60 s frames, the random seed) and shows one screen:
 * a plain background and a marker where the last touch began. Going to the
 * background stops the animation and saves the number of touches to
 * "placeholder.plist" in the writable folder; coming back restarts the
 * animation. It writes what it does to the journal (service "game").
 *
 * Given a fixed board (--board), it sets the game up instead and starts a
 * new game at level 1 straight in the play scene; going to the background
 * then saves the state store.
 */
class PlaceholderApplication : public tessera::TSApplication {
public:
    static constexpr const char* kSaveFile = "placeholder.plist";

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    /** Touches that began on the screen since launch. */
    int getTouchCount() const { return m_touches; }
    void countTouch() { ++m_touches; }

private:
    int m_touches = 0;
};

#endif
