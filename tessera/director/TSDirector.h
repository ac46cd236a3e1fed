#ifndef TESSERA_BASE_TSDIRECTOR_H
#define TESSERA_BASE_TSDIRECTOR_H

#include <cstdint>

#include "core/TSGeometry.h"
#include "core/TSObject.h"
#include "core/TSTypeInfo.h"
#include "platform/TSCommon.h"

namespace tessera {

/** Draw calls of the current frame: every draw adds 1; the statistics read and reset it. */
extern unsigned int tsDrawCallCounter;

class Accelerometer;
class TSActionManager;
class TSArray;
class TSEGLView;
class TSEGLViewProtocol;
class TSKeypadDispatcher;
class TSLabelAtlas;
class TSNode;
class TSScene;
class TSScheduler;
class TSTouchDispatcher;

/** How the director sets up the projection matrix. */
enum DirectorProjection {
    /** Orthographic: one unit is one point, no depth. */
    kProjection2D = 0,
    /** Perspective with a 60-degree field of view; one unit is one point at z = 0. */
    kProjection3D = 1,
    /** The matrices are left to the embedding code. */
    kProjectionCustom = 2,
    kProjectionDefault = kProjection3D,
};

/**
 * The one object that runs the engine. It owns the scheduler, the action
 * manager (stepped first in every frame, at the system priority), the touch
 * and keypad dispatchers and the accelerometer facade; it keeps the stack of
 * scenes and the running scene, and draws one frame per tick of the
 * platform's frame timer: delta time, scheduler, scene switch, the running
 * scene's tree, statistics, presentation. Reached through sharedDirector.
 */
class TSDirector : public TSObject, public TypeInfo {
    // A new design resolution sets the window size in points.
    friend class TSEGLViewProtocol;

public:
    /** The director, created (and initialised) on first use. */
    static TSDirector* sharedDirector();

    ~TSDirector() override;
    TSDirector(const TSDirector&) = delete;
    TSDirector& operator=(const TSDirector&) = delete;

    /** Creates the owned services and the first autorelease pool; always true. */
    virtual bool init();
    uint32_t getClassTypeInfo() override;

    /** Seconds between frames; restarts the frame timer while animating. */
    virtual void setAnimationInterval(double interval) = 0;
    /** Stops drawing; the frame timer keeps ticking. */
    virtual void stopAnimation() = 0;
    /** Starts (or restarts) the frame timer at the animation interval. */
    virtual void startAnimation() = 0;
    /** One tick of the frame timer. */
    virtual void mainLoop() = 0;

    virtual TSScheduler* getScheduler();
    /** Retains the new scheduler and releases the old one. */
    virtual void setScheduler(TSScheduler* scheduler);
    virtual TSActionManager* getActionManager();
    /** Retains the new action manager and releases the old one. */
    virtual void setActionManager(TSActionManager* actionManager);
    virtual TSTouchDispatcher* getTouchDispatcher();
    virtual void setTouchDispatcher(TSTouchDispatcher* touchDispatcher);
    virtual TSKeypadDispatcher* getKeypadDispatcher();
    virtual void setKeypadDispatcher(TSKeypadDispatcher* keypadDispatcher);
    virtual Accelerometer* getAccelerometer();
    /** Deletes the previous facade. */
    virtual void setAccelerometer(Accelerometer* accelerometer);
    /** Seconds since the previous frame. */
    virtual float getDeltaTime();

    // Scenes.
    TSScene* getRunningScene() { return m_runningScene; }
    /** Puts the scene on the stack and starts the animation; it runs from the next frame. */
    void runWithScene(TSScene* scene);
    /** Shows the scene over the current one, which keeps its state while it stays on the stack. */
    void pushScene(TSScene* scene);
    /** Replaces the top scene (a scene must have been run); the old one is cleaned up unless still on the stack. */
    void replaceScene(TSScene* scene);
    /** Drops the top scene; popping the last one ends the director. */
    void popScene();
    /** Ends the director at the next tick. */
    void end();
    /** Keeps drawing (4 frames a second) but stops the scheduler. */
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    /**
     * Whether the last scene operation replaced or popped a scene. The switch
     * itself cleans up the outgoing scene only when it has left the stack.
     */
    bool isSendCleanupToScene() const { return m_sendCleanupToScene; }
    /** The number of scenes on the stack. */
    unsigned int getSceneCount() const;

    /** One frame: delta time, scheduler, scene switch, tree, statistics, swap. */
    void drawScene();

    // Timing and statistics.
    double getAnimationInterval() const { return m_animationInterval; }
    bool isDisplayStats() const { return m_displayStats; }
    void setDisplayStats(bool displayStats) { m_displayStats = displayStats; }
    float getSecondsPerFrame() const { return m_secondsPerFrame; }
    unsigned int getTotalFrames() const { return m_totalFrames; }
    /**
     * Builds the statistics labels from the digit image stored in the
     * program: draw calls, seconds per frame and frames per second, a
     * column in the bottom-left corner of the visible area.
     */
    void createStatsLabel();
    /** The statistics labels (null until a GL view is set). */
    TSLabelAtlas* getFPSLabel() { return m_fpsLabel; }
    TSLabelAtlas* getSPFLabel() { return m_spfLabel; }
    TSLabelAtlas* getDrawsLabel() { return m_drawsLabel; }

    // Window, view and coordinates.
    TSEGLView* getOpenGLView() { return m_openGLView; }
    /**
     * Binds the view: GPU facts, window size from its design resolution,
     * statistics labels, GL defaults, touch delegate. The previous view is
     * not the director's and is left alone.
     */
    void setOpenGLView(TSEGLView* openGLView);
    /** The window size in points ((0, 0) until a GL view is set). */
    TSSize getWinSize();
    /** The window size in pixels. */
    TSSize getWinSizeInPixels();
    /** The visible part of the design area, in points; (0, 0) without a view. */
    TSSize getVisibleSize();
    TSPoint getVisibleOrigin();
    /** Pixels per point. */
    float getContentScaleFactor();
    void setContentScaleFactor(float scaleFactor);
    void setViewport();
    DirectorProjection getProjection() const { return m_projection; }
    void setProjection(DirectorProjection projection);
    /** Premultiplied blending, no depth test, the projection, black clear colour. */
    void setGLDefaultValues();
    /** A point of the view (points, origin top-left) in GL coordinates; needs a GL view. */
    TSPoint convertToGL(const TSPoint& point);

protected:
    TSDirector();

    /** Reads the engine settings from the configuration. */
    void setDefaultValues();
    void purgeDirector();
    void setNextScene();
    void showStats();
    void calculateDeltaTime();

    TSScheduler* m_scheduler;
    TSActionManager* m_actionManager;
    TSTouchDispatcher* m_touchDispatcher;
    TSKeypadDispatcher* m_keypadDispatcher;
    Accelerometer* m_accelerometer;
    float m_deltaTime;
    bool m_purgeDirectorInNextLoop;
    TSEGLView* m_openGLView;
    double m_animationInterval;
    double m_oldAnimationInterval;
    bool m_displayStats;
    float m_accumDt;
    float m_frameRate;
    TSLabelAtlas* m_fpsLabel;
    TSLabelAtlas* m_spfLabel;
    TSLabelAtlas* m_drawsLabel;
    bool m_paused;
    unsigned int m_totalFrames;
    unsigned int m_frames;
    float m_secondsPerFrame;
    TSScene* m_runningScene;
    TSScene* m_nextScene;
    bool m_sendCleanupToScene;
    TSArray* m_scenesStack;
    tsTimeValue* m_lastUpdate;
    DirectorProjection m_projection;
    TSSize m_winSizeInPoints;
    float m_contentScaleFactor;
    char* m_fpsText;
};

/**
 * The director driven by the platform's frame timer: the timer calls
 * mainLoop once per tick at the animation interval.
 */
class TSDisplayLinkDirector : public TSDirector {
public:
    TSDisplayLinkDirector() : m_invalid(false) {}

    void mainLoop() override;
    void setAnimationInterval(double interval) override;
    void startAnimation() override;
    void stopAnimation() override;

    bool isAnimationStopped() const { return m_invalid; }

protected:
    bool m_invalid;
};

} // namespace tessera

#endif
