#ifndef TESSERA_STARS_COMMON_ROOTVIEWCONTROLLER_H
#define TESSERA_STARS_COMMON_ROOTVIEWCONTROLLER_H

namespace tessera {
class TSEGLView;
}

/** The screen orientations, numbered as the platform numbers them. */
enum InterfaceOrientation {
    kInterfaceOrientationPortrait = 1,
    kInterfaceOrientationPortraitUpsideDown = 2,
    kInterfaceOrientationLandscapeRight = 3,
    kInterfaceOrientationLandscapeLeft = 4,
};

/**
 * The platform view controller that owns the GL view. It answers the
 * orientation questions and carries the platform-side entry points that the
 * platform bridge messages (Game Center, ads, analytics, the mail result);
 * the other services reach it as the root view controller of the key window.
 */
class RootViewController {
public:
    /** Made without an interface file and without a bundle. */
    RootViewController() = default;
    RootViewController(const RootViewController&) = delete;
    RootViewController& operator=(const RootViewController&) = delete;

    /** Lays out under the status bar too. */
    void setWantsFullScreenLayout(bool wants) { m_wantsFullScreenLayout = wants; }
    bool wantsFullScreenLayout() const { return m_wantsFullScreenLayout; }

    /** The controller's view: the GL view (not owned). */
    void setView(tessera::TSEGLView* view) { m_view = view; }
    tessera::TSEGLView* getView() const { return m_view; }

    /** Asked by systems below 6.0: the two portrait orientations only. */
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;
    /** Asked from 6.0 on. */
    bool shouldAutorotate() const { return true; }
    /** Asked from 6.0 on: the bits (1 << orientation) of portrait, landscape right and landscape left, 26. */
    unsigned int supportedInterfaceOrientations() const;
    bool prefersStatusBarHidden() const { return true; }

    /** Does nothing. */
    void rateUsIos7() {}
    /** The controller's own start-up: Game Center's availability test and sign-in. */
    void initCustom();
    /** True on a phone, false on a tablet. */
    bool isIphone() const;

private:
    tessera::TSEGLView* m_view = nullptr;
    bool m_wantsFullScreenLayout = false;
};

#endif
