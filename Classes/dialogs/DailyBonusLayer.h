#ifndef TESSERA_GAME_DAILYBONUSLAYER_H
#define TESSERA_GAME_DAILYBONUSLAYER_H

#include "dialogs/ScreenFit.h"
#include "scene/TSLayer.h"

namespace tessera {
class TSMenu;
class TSMenuItemSprite;
class TSObject;
class TSScene;
} // namespace tessera

/** The state of a day button. */
enum DayState {
    kDayPassed = 0,
    kDayToday = 1,
    kDayToCome = 2,
};

/**
 * The daily bonus, in a scene of its own pushed over the main menu when the
 * daily-date reply names a day not yet counted. It counts the run of
 * consecutive days (a day after the saved one goes on, any other starts
 * again at 1), shows the seven days with their rewards and pays today's
 * once; closing pops its scene. Today's reward taken, the amount won rises
 * from its button and stays a moment before the dialog leaves, journalled as
 *
 *     game<TAB>daily_bonus<TAB>day=N<TAB>amount=+COINS<TAB>coins=TOTAL
 */
class DailyBonusLayer : public tessera::TSLayerColor, public ScreenFit {
public:
    static tessera::TSScene* scene();
    static DailyBonusLayer* create();
    ~DailyBonusLayer() override;
    bool init() override;
    void onEnter() override;

    /** The state of day 1 to 7 for the current run. */
    int dayState(int day) const;
    /** The coins day 1 to 7 pays. */
    static int reward(int day);

    void onDay(int day);
    void onClose(tessera::TSObject* sender);
    /** Closes the dialog, silently, as its close button would (the menu under its scene does not hear it). */
    void keyBackClicked() override;

private:
    void onDay1(tessera::TSObject*) { onDay(1); }
    void onDay2(tessera::TSObject*) { onDay(2); }
    void onDay3(tessera::TSObject*) { onDay(3); }
    void onDay4(tessera::TSObject*) { onDay(4); }
    void onDay5(tessera::TSObject*) { onDay(5); }
    void onDay6(tessera::TSObject*) { onDay(6); }
    void onDay7(tessera::TSObject*) { onDay(7); }
    /** Shows "+coins" with a spinning coin rising from day's button, and journals it. */
    void showAmount(int day);
    /** Stops the taps at once and flies the dialog off after `delay` seconds. */
    void closeAnimated(float delay);
    void onCloseFinished();
    /** Around the middle, but the backdrop hangs from the top edge. */
    void relayout(float rise) override;

    tessera::TSNode* m_background = nullptr;
    tessera::TSMenu* m_menu = nullptr;
    /** Days 1 to 7's buttons, held by the menu: where a layout, at a start or a resize, put them. */
    tessera::TSMenuItemSprite* m_dayButtons[7] = {};
    bool m_shown = false;
    bool m_closing = false;
};

#endif
