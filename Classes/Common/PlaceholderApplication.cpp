/*
 * Starts the engine and then runs in one of two modes, chosen by playsTestBoard(). With a test
 * board the game's stored state, folders and sprite sheets are set up and the play scene starts;
 * otherwise a single layer shows a marker and counts touches through the application object. The
 * background and foreground handlers ask the same question again, so the options must not change
 * between launch and exit, or the wrong state would be saved.
 */
#include "PlaceholderApplication.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "GamePlayLayer.h"
#include "Journal.h"
#include "ShellOptions.h"
#include "VariableBank.h"
#include "VariableCell.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "director/TSDirector.h"
#include "files/TSFileUtils.h"
#include "input/TSTouch.h"
#include "platform/linux/TSEGLView.h"
#include "scene/TSLayer.h"
#include "scene/TSScene.h"
#include "sprites/TSSpriteFrameCache.h"

using namespace tessera;

namespace {

// Side of the square marker, in the layer's own units.
constexpr float kMarkerSize = 16.0f;

/** The one screen: a background, and a marker where the last touch began. */
class PlaceholderLayer : public TSLayer {
public:
    explicit PlaceholderLayer(PlaceholderApplication* application) : m_application(application) {}

    bool init() override
    {
        if (!TSLayer::init())
            return false;
        TSLayerColor* background = TSLayerColor::create();
        background->setColor(tsColorRGB8{24, 32, 72});
        background->setOpacity(255);
        // The background goes below at order -1 and the marker above at 1, whatever else is added
        // at 0.
        addChild(background, -1);

        m_marker = TSLayerColor::create();
        m_marker->setColor(tsColorRGB8{255, 255, 255});
        m_marker->setOpacity(255);
        m_marker->setContentSize(TSSize(kMarkerSize, kMarkerSize));
        m_marker->setVisible(false);
        addChild(m_marker, 1);

        setTouchMode(kTouchesOneByOne);
        setTouchEnabled(true);
        setKeypadEnabled(true);
        return true;
    }

    bool tsTouchBegan(TSTouch* touch, TSEvent*) override
    {
        const TSPoint point = touch->getLocation();
        // Half the size is taken off on both axes to centre the marker: a touch at (100, 200) puts
        // it at (92, 192).
        m_marker->setPosition(TSPoint(point.x - kMarkerSize / 2, point.y - kMarkerSize / 2));
        m_marker->setVisible(true);
        m_application->countTouch();
        return true;
    }

    void keyBackClicked() override { Journal::sharedJournal()->write("game", "key_back"); }

private:
    // Not retained; the application must outlive the layer, since each touch that begins is
    // counted on it.
    PlaceholderApplication* m_application;
    // Null until init() has run; the marker is a child of this layer and is then moved and shown,
    // not made anew.
    TSLayerColor* m_marker = nullptr;
};

/**
 * What the game's start-up sets up before its first scene: the resource
 * suffix, the language, the saved state, the resource folders and the
 * sprite sheets; the launch is counted and saved.
 */
void setUpGame(const TSSize& frame)
{
    VariableCell* board = VariableCell::sharedVariableCell();
    // A frame 320 pixels wide gets no suffix and one of 640 gets "-hd". The limit must match the
    // content scale chosen at launch, or art of one size would be drawn at the scale of the other.
    board->setResPrefix(frame.width > 320.0f ? "-hd" : "");
    board->setCurrentLanguage(TSApplication::sharedApplication()->getCurrentLanguage());
    VariableBank* bank = VariableBank::sharedVariableBank();
    bank->resetInfoFromFile();

    TSFileUtils* files = TSFileUtils::sharedFileUtils();
    files->purgeCachedEntries();
    std::vector<std::string> paths = files->getSearchPaths();
    // Each folder is put in front of the ones before it, so the list ends up reversed: "particle"
    // comes first, "screen" last of the six, and the earlier paths follow.
    for (const char* folder : {"screen", "paker", "sound", "animation", "fonts", "particle"})
        paths.insert(paths.begin(), folder);
    files->setSearchPaths(paths);
    // Every language other than Chinese takes the English sheet.
    const bool chinese = board->getCurrentLanguage() == kLanguageChinese;
    for (const char* sheet : {"gamescreen", "fishanimation", "red", "blue", "pink", "yellow", "green", "lightani",
                              chinese ? "gamecn" : "gameen"})
        TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(board->getPlistName(sheet));

    // Raised only after resetInfoFromFile() above, so that reading the file cannot undo it. Saving
    // at once keeps the count even if the process ends early.
    bank->setLaunchTimes(bank->getLaunchTimes() + 1);
    bank->saveInfoToFile();
}

bool playsTestBoard()
{
    return !ShellOptions::current().boardColours.empty();
}

} // namespace

bool PlaceholderApplication::applicationDidFinishLaunching()
{
    // Kept in a variable so that the journal names the very seed given to srand, with which the
    // run can be repeated.
    const unsigned int seed = ShellOptions::current().randomSeed();
    std::srand(seed);

    TSDirector* director = TSDirector::sharedDirector();
    TSEGLView* view = TSEGLView::sharedOpenGLView();
    director->setOpenGLView(view);

    // Up to 320 pixels wide the plain art, wider the "-hd" art.
    const TSSize frame = view->getFrameSize();
    director->setContentScaleFactor(frame.width > 320.0f ? 2.0f : 1.0f);
    // A 320 x 480 frame gives exactly 1.5 and a 640 x 1136 one 1.775, so both fix the width. A 768
    // x 1024 frame gives 1.33 and is shown whole.
    const bool tall = frame.height / frame.width >= 1.5f;
    view->setDesignResolutionSize(320, 480, tall ? kResolutionFixedWidth : kResolutionShowAll);
    director->setAnimationInterval(1.0 / 60);

    if (playsTestBoard()) {
        // The set-up must come before the play scene, which starts on the state, folders and
        // sheets it loads. This branch returns without making the placeholder scene.
        setUpGame(frame);
        // A fixed board: a new game at level 1, straight in the play scene.
        if (!GamePlayLayer::startTestBoardGame())
            return false;
        Journal::sharedJournal()->write("game", "launch",
                                        {{"seed", seed}, {"board", ShellOptions::current().board}});
        return true;
    }

    TSScene* scene = TSScene::create();
    auto* layer = new PlaceholderLayer(this);
    if (!layer->init()) {
        layer->release();
        return false;
    }
    scene->addChild(layer);
    // The scene holds the layer now, so the reference from new is given up; the failure branch
    // above gives it up as well.
    layer->release();
    director->runWithScene(scene);

    const TSSize design = view->getDesignResolutionSize();
    // The "random" field draws one number from the seeded sequence, so removing it would shift
    // every number drawn later.
    Journal::sharedJournal()->write("game", "launch",
                                    {{"seed", seed},
                                     {"random", std::rand()},
                                     {"content_scale", director->getContentScaleFactor()},
                                     {"design_width", design.width},
                                     {"design_height", design.height},
                                     {"policy", tall ? "fixed_width" : "show_all"}});
    return true;
}

void PlaceholderApplication::applicationDidEnterBackground()
{
    // The animation stops in both modes, before anything is saved.
    TSDirector::sharedDirector()->stopAnimation();
    if (playsTestBoard()) {
        VariableBank::sharedVariableBank()->saveInfoToFile();
        Journal::sharedJournal()->write("game", "save", {{"file", VariableBank::kVariableFileName}});
        return;
    }

    TSDictionary* state = TSDictionary::create();
    // The count is stored as text.
    state->setObject(TSString::create(std::to_string(m_touches)), "touches");
    const std::string path = TSFileUtils::sharedFileUtils()->getWritablePath() + kSaveFile;
    const bool saved = TSFileUtils::sharedFileUtils()->writeToFile(state, path);
    Journal::sharedJournal()->write("game", "save", {{"file", kSaveFile}, {"touches", m_touches}, {"ok", saved}});
}

void PlaceholderApplication::applicationWillEnterForeground()
{
    TSDirector::sharedDirector()->startAnimation();
    // Only the test board reads its state back; the placeholder's touch count is still in memory
    // and its file is not read here.
    if (playsTestBoard())
        VariableBank::sharedVariableBank()->resetInfoFromFile();
    Journal::sharedJournal()->write("game", "restore");
}
