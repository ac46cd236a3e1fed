#ifndef TESSERA_TESTS_TOUCHTESTHELPERS_H
#define TESSERA_TESTS_TOUCHTESTHELPERS_H

// Driving touches through the engine the way the platform does: a running
// scene with touch layers on it, and single touches handed to the GL view's
// entry points.

#include <SDL2/SDL.h>

#include "TSEGLView.h"
#include "base/TSDirector.h"
#include "layers_scenes_transitions_nodes/TSLayer.h"
#include "layers_scenes_transitions_nodes/TSScene.h"
#include "platform/TSEGLViewProtocol.h"
#include "touch_dispatcher/TSTouchDelegateProtocol.h"

namespace tessera_test {

/** A new empty scene run by the director, its first frame drawn. */
inline tessera::TSScene* runNewScene(tessera::TSDirector* director)
{
    tessera::TSScene* scene = tessera::TSScene::create();
    director->runWithScene(scene);
    director->mainLoop();
    return scene;
}

/** A new layer of type L, taking touches one by one, added to `parent` (which owns it). */
template <class L>
L* addOneByOneTouchLayer(tessera::TSNode* parent)
{
    auto* layer = new L();
    layer->init();
    layer->setTouchMode(tessera::kTouchesOneByOne);
    layer->setTouchEnabled(true);
    parent->addChild(layer);
    layer->release();
    return layer;
}

/** One platform touch `id` at (x, y) in frame pixels, y down, in one event of `phase`. */
inline void sendTouch(tessera::TSEGLViewProtocol* view, tessera::TouchPhase phase, int id, float x, float y)
{
    int ids[1] = {id};
    float xs[1] = {x};
    float ys[1] = {y};
    switch (phase) {
    case tessera::kTouchPhaseBegan:
        view->handleTouchesBegin(1, ids, xs, ys);
        break;
    case tessera::kTouchPhaseMoved:
        view->handleTouchesMove(1, ids, xs, ys);
        break;
    case tessera::kTouchPhaseEnded:
        view->handleTouchesEnd(1, ids, xs, ys);
        break;
    case tessera::kTouchPhaseCancelled:
        view->handleTouchesCancel(1, ids, xs, ys);
        break;
    }
}

/**
 * A left-button press and release at frame pixel (x, y), y down, queued for
 * the view's window (the main loop's next event pump delivers them). False
 * when the view has no window or SDL refuses an event.
 */
inline bool pushMouseClick(tessera::TSEGLView* view, float x, float y)
{
    SDL_Window* window = view->getSDLWindow();
    if (!window)
        return false;
    const float ratio = view->getPixelRatioX();
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = SDL_GetWindowID(window);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    event.button.x = static_cast<int>(x / ratio);
    event.button.y = static_cast<int>(y / ratio);
    if (SDL_PushEvent(&event) != 1)
        return false;
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    return SDL_PushEvent(&event) == 1;
}

} // namespace tessera_test

#endif
