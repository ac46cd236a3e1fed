#ifndef TESSERA_GAME_LEVELSCORELAYER_H
#define TESSERA_GAME_LEVELSCORELAYER_H

#include <string>

#include "dialogs/DialogOpener.h"
#include "dialogs/ScreenFit.h"
#include "gui/UIWidget.h"
#include "scene/TSLayer.h"

namespace tessera {
class TSMenu;
class TSObject;
class TSTouch;
class TSEvent;
namespace ui {
class ScrollView;
}
} // namespace tessera

/**
 * The table of every level reached: for each, its number, its best score and
 * its stars, three cells a row in a scrolling grid. The frame, the title and
 * the close button come from the UI file "levelscorescreen.ExportJson"; the
 * grid is filled here. The main menu adds it to the running scene (tag
 * kTagLevelScore) with its menus and water off; closing hands them back and
 * shows the menu's bubbles again.
 *
 * A UI file that does not read, or lacks one of its widgets, is logged and
 * the table shows what there is; without its close button the table brings
 * a close button of its own, so it can always be left.
 */
class LevelScoreLayer : public tessera::TSLayerColor, public ScreenFit {
public:
    /** The cells' grid: three columns, rows 90 points high, the inner width 260 and height at least 260. */
    static constexpr int kColumns = 3;
    static constexpr float kRowHeight = 90.0f;
    static constexpr float kInnerWidth = 260.0f;
    static constexpr float kMinInnerHeight = 260.0f;

    static LevelScoreLayer* create(DialogOpener* opener = nullptr);
    ~LevelScoreLayer() override;

    bool init() override;
    /** Takes every touch (at priority 1) while open, so nothing under it does. */
    void onEnter() override;
    void onExit() override;
    bool tsTouchBegan(tessera::TSTouch* touch, tessera::TSEvent* event) override;

    /**
     * The close button's listener: a touch ended on it closes the table,
     * clicking; the back key calls it with a null sender, which closes it
     * silently. Other touch events are ignored, and so is any close after
     * the first.
     */
    void onClose(tessera::TSObject* sender, tessera::ui::TouchEventType type);
    /** The close button of the table's own, when the UI file has none. */
    void onOwnClose(tessera::TSObject* sender);

    /** The scroll view of the cells; null when the UI file has none. */
    tessera::ui::ScrollView* getGrid() const { return m_grid; }
    /** The centre of the close button in design points; (0, 0) when there is none. */
    tessera::TSPoint getCloseButtonCentre() const;

    /** The inner height of the grid for `levels` cells. */
    static float innerHeight(int levels);
    /** The scale of the level number: smaller as the number grows longer. */
    static float numberScale(int level);

private:
    /** One cell of level `level` (1 on) in the scroll view whose inner height is `height`. */
    void addCell(tessera::ui::ScrollView* grid, int level, float height);
    /** Where the close button is, as the dialog_shown line gives it. */
    std::string buttonList() const;
    /** The table goes with the screen's size; its own close button hangs from the top edge. */
    void relayout(float rise) override;

    tessera::ui::Widget* m_root = nullptr;
    tessera::ui::ScrollView* m_grid = nullptr;
    tessera::ui::Widget* m_closeButton = nullptr;
    tessera::TSMenu* m_ownMenu = nullptr;
    bool m_closed = false;
    bool m_shown = false;
    OpenerHold m_opener;
};

#endif
