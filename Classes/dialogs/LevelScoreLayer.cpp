/*
 * Shows a scrolling table with the number, best score and stars of each level up to the highest in
 * the bank. The frame comes from a UI file whose widgets are found by name; each one that is
 * missing is logged and skipped, and a missing close button is replaced by a menu of the layer's
 * own. Either button leads to onClose(), which acts once and hands back to the opener. While in a
 * scene the layer is also a touch delegate, which stops taps from reaching what lies behind.
 */
#include "dialogs/LevelScoreLayer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Journal.h"
#include "board/VariableCell.h"
#include "dialogs/DialogKit.h"
#include "director/TSDirector.h"
#include "gui/UIImageView.h"
#include "gui/UILabelAtlas.h"
#include "gui/UILabelBMFont.h"
#include "gui/UILayout.h"
#include "gui/UIScrollView.h"
#include "gui/UITouchGroup.h"
#include "gui/UIWidgetFinder.h"
#include "gui/readers/GUIReader.h"
#include "input/TSTouchDispatcher.h"
#include "menus/TSMenu.h"
#include "menus/TSMenuItem.h"
#include "platform/TSCommon.h"
#include "scene/TSScene.h"
#include "services/PlatformBridge.h"
#include "state/GameTypes.h"
#include "state/LocalizedStrings.h"
#include "state/VariableBank.h"

using namespace tessera;
using namespace tessera::ui;
using tessera::extension::GUIReader;

namespace {

const char kName[] = "levelscore";
const char kSheet[] = "levelscorescreen";
const char kUIFile[] = "levelscorescreen.ExportJson";

// Offsets from a cell plate's centre.
constexpr float kStarY = -29.0f;
constexpr float kStarStep = 18.0f;
const TSPoint kNumberAt(0.0f, 13.0f);
const TSPoint kScoreAt(0.0f, -18.0f);
constexpr float kScoreScale = 0.7f;
constexpr float kOwnCloseSize = 40.0f;

/** The widget of that name in the tree, or null with a log line. */
Widget* findOrLog(Widget* root, const char* name)
{
    // A null root is logged like a missing widget, so init() can go on without a layout and needs
    // no check before each lookup.
    Widget* found = root ? WidgetFinder::findWidgetByName(root, name) : nullptr;
    if (!found)
        tsLog("level scores: the UI file %s has no widget %s", kUIFile, name);
    return found;
}

ImageView* frameImage(const char* frame, const TSPoint& at)
{
    ImageView* image = ImageView::create();
    image->loadTexture(frame, kTextureResPlist);
    image->setPosition(at);
    return image;
}

LabelAtlas* digits(int value, const char* image, int width, int height, const TSPoint& at, float scale)
{
    LabelAtlas* label = LabelAtlas::create();
    // The width and height are those of one character in the image, and "." is the character the
    // image starts with, so "0" is its third cell.
    label->setProperty(std::to_string(value), VariableCell::sharedVariableCell()->getPngName(image), width, height,
                       ".");
    label->setAnchorPoint(TSPoint(0.5f, 0.5f));
    label->setPosition(at);
    label->setScale(scale);
    return label;
}

} // namespace

LevelScoreLayer* LevelScoreLayer::create(DialogOpener* opener)
{
    return DialogKit::make<LevelScoreLayer>([opener](LevelScoreLayer* dialog) { dialog->m_opener.set(opener); });
}

LevelScoreLayer::~LevelScoreLayer()
{
    DialogKit::forgetSheet(kSheet);
}

float LevelScoreLayer::innerHeight(int levels)
{
    // Rounds up, so a partly filled row counts as a full one: kColumns levels make one row,
    // kColumns + 1 make two. No levels give no rows, and the minimum height applies.
    const int rows = levels > 0 ? (levels + kColumns - 1) / kColumns : 0;
    return std::max(kMinInnerHeight, kRowHeight * static_cast<float>(rows));
}

float LevelScoreLayer::numberScale(int level)
{
    // Shrinks longer numbers to fit the plate. With digits 50 wide, level 7 takes 45, level 42
    // takes 60 and level 100 again 60.
    if (level < 10)
        return 0.9f;
    return level < 100 ? 0.6f : 0.4f;
}

bool LevelScoreLayer::init()
{
    if (!TSLayerColor::initWithColor(tsColorRGBA8{0, 0, 0, 100}))
        return false;
    DialogKit::addSheet(kSheet);

    TouchGroup* group = TouchGroup::create();
    addChild(group, 0);

    Widget* root = GUIReader::sharedReader()->widgetFromJsonFile(
        kUIFile, VariableCell::sharedVariableCell()->getPrefixPlist());
    // The cast also fails on null, so a file that cannot be read and one whose root is no layout
    // end the same way: a table with only its own close button.
    if (!dynamic_cast<Layout*>(root)) {
        tsLog("level scores: the UI file %s gives no layout", kUIFile);
        root = nullptr;
    }
    if (root)
        group->addWidget(root);
    m_root = root;

    // The cast skips both a missing title and a widget of another type.
    if (auto* title = dynamic_cast<LabelBMFont*>(findOrLog(root, "lbfTitles"))) {
        const std::string font =
            VariableCell::sharedVariableCell()->getFntName(getLocalizedString("FontNameTitleGreen", ""));
        title->setFntFile(font.c_str());
        title->setText(getLocalizedString("ScoreHistory", ""));
    }

    m_closeButton = findOrLog(root, "btnClose");
    if (m_closeButton) {
        // Exactly one of m_closeButton and m_ownMenu is set from here on; buttonList() and
        // getCloseButtonCentre() tell the two cases apart by that.
        m_closeButton->setTouchEnabled(true);
        m_closeButton->addTouchEventListener(this, static_cast<SEL_TouchEvent>(&LevelScoreLayer::onClose));
    } else {
        // The table can always be left: a close button of its own at the top right.
        TSMenuItemSprite* close =
            DialogKit::button("btn_close.png", "btn_close.png", this,
                              static_cast<MenuHandlerSelector>(&LevelScoreLayer::onOwnClose));
        // Without its picture too, it is still a place to tap.
        if (close->getContentSize().width <= 0.0f || close->getContentSize().height <= 0.0f)
            close->setContentSize(TSSize(kOwnCloseSize, kOwnCloseSize));
        const TSSize visible = TSDirector::sharedDirector()->getVisibleSize();
        const TSSize size = close->getContentSize();
        close->setPosition(
            TSPoint(visible.width - size.width / 2 - 5.0f, visible.height - size.height / 2 - 5.0f));
        m_ownMenu = TSMenu::create(close, nullptr);
        m_ownMenu->setPosition(PointZero);
        addChild(m_ownMenu, 1);
    }

    const int levels = VariableBank::sharedVariableBank()->getMaxLevel();
    m_grid = dynamic_cast<ScrollView*>(findOrLog(root, "svContainer"));
    if (m_grid) {
        // The cells are placed down from the top of the inner container, so they need the same
        // height as it is given here.
        const float height = innerHeight(levels);
        m_grid->setInnerContainerSize(TSSize(kInnerWidth, height));
        for (int level = 1; level <= levels; ++level)
            addCell(m_grid, level, height);
    }

    PlatformBridge::sendAnalyticsScreen("LevelScoreView");
    return true;
}

void LevelScoreLayer::addCell(ScrollView* grid, int level, float height)
{
    // Levels count from 1, cells from 0: level 1 is the first cell of the top row, level kColumns
    // + 1 the first of the next.
    const int index = level - 1;
    const int column = index % kColumns;
    const int row = index / kColumns;
    // The centre of the row measured from the top, as y grows upwards: the first row lies half a
    // row height below the container's top edge.
    const float y = std::trunc(height - kRowHeight * (static_cast<float>(row) + 0.5f));
    ImageView* plate = frameImage("bg_score_stage.png", TSPoint(46.0f + 84.0f * static_cast<float>(column), y));
    grid->addChild(plate);

    plate->addChild(digits(level, "number3", 50, 55, kNumberAt, numberScale(level)));
    // Three unlit stars go down first at -18, 0 and 18, and the lit ones are added later over the
    // same places. Two earned stars cover -18 and 0 and leave the right one unlit.
    for (int star = 0; star < 3; ++star)
        plate->addChild(
            frameImage("ico_score_star_off.png", TSPoint(kStarStep * static_cast<float>(star - 1), kStarY)));
    VariableBank* bank = VariableBank::sharedVariableBank();
    plate->addChild(digits(bank->getLevelScore(level), "number1", 15, 18, kScoreAt, kScoreScale));
    // Capped at the three places there are; zero or less lights none.
    const int earned = std::min(3, bank->getLevelStar(level));
    for (int star = 0; star < earned; ++star)
        plate->addChild(
            frameImage("ico_score_star_on.png", TSPoint(kStarStep * static_cast<float>(star - 1), kStarY)));
}

void LevelScoreLayer::relayout(float rise)
{
    // The table's file lays it out on the whole screen, as at its making.
    const TSSize visible = TSDirector::sharedDirector()->getVisibleSize();
    setContentSize(visible);
    // Only the root is resized; the cells keep the places they got in init().
    if (m_root)
        m_root->setSize(visible);
    ScreenFit::raise(m_ownMenu, rise);
}

void LevelScoreLayer::onEnter()
{
    TSLayerColor::onEnter();
    // Done on each entry and undone in onExit(), unlike the journal entry below, which is written
    // once. The last argument makes the layer swallow the touches it claims.
    TSDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, 1, true);
    if (m_shown)
        return;
    m_shown = true;
    // Written here with buttonList(), since the close button may be a widget of the UI file and
    // not part of a menu.
    Journal::sharedJournal()->write("game", "dialog_shown", {{"name", kName}, {"buttons", buttonList()}});
}

void LevelScoreLayer::onExit()
{
    TSDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
    TSLayerColor::onExit();
}

bool LevelScoreLayer::tsTouchBegan(TSTouch*, TSEvent*)
{
    // Claims each touch that gets this far, so none passes through the table to the screen behind
    // it.
    return true;
}

TSPoint LevelScoreLayer::getCloseButtonCentre() const
{
    if (m_closeButton) {
        // The middle of the area the button's touches hit, whatever its anchor point.
        const TSSize size = m_closeButton->getSize();
        const TSPoint anchor = m_closeButton->getAnchorPoint();
        // The point is counted from the anchor, so the offset leads from there to the middle. For
        // a button of 40 by 40, a centred anchor gives (0, 0) and a bottom left one (20, 20).
        return m_closeButton->convertToWorldSpace(
            TSPoint(size.width * (0.5f - anchor.x), size.height * (0.5f - anchor.y)));
    }
    // The menu holds the close button alone. Its position is in the menu's space, so the menu does
    // the conversion.
    if (m_ownMenu && m_ownMenu->getChildren() && m_ownMenu->getChildren()->count() > 0)
        return m_ownMenu->convertToWorldSpace(
            static_cast<TSNode*>(m_ownMenu->getChildren()->objectAtIndex(0))->getPosition());
    return PointZero;
}

std::string LevelScoreLayer::buttonList() const
{
    if (m_ownMenu)
        return DialogKit::buttonList(m_ownMenu);
    if (!m_closeButton)
        return "";
    const TSPoint centre = getCloseButtonCentre();
    // Name and rounded centre, in a form such as "btnClose@600,900".
    return std::string(m_closeButton->getName()) + "@" + std::to_string(std::lround(centre.x)) + "," +
           std::to_string(std::lround(centre.y));
}

void LevelScoreLayer::onClose(TSObject* sender, TouchEventType type)
{
    // The listener also hears a touch begin and move; only its end over the button closes the
    // table. The latch makes any later call do nothing.
    if (type != kTouchEventEnded || m_closed)
        return;
    m_closed = true;
    if (sender)
        PlatformBridge::playEffect("button_click");
    DialogKit::journalClosed(kName);
    // Handed back while the scene runs: the menus take taps again.
    DialogOpener* opener = m_opener.get();
    // Kept until the frame ends: the touch group that calls this still runs.
    retain();
    autorelease();
    // Removed before the opener is called, which therefore resumes with the table already out of
    // the scene.
    removeFromParentAndCleanup(true);
    if (opener)
        opener->dialogResume(this);
}

void LevelScoreLayer::onOwnClose(TSObject* sender)
{
    // Passed on as a finished touch, so both kinds of close button share one path and one latch.
    onClose(sender, kTouchEventEnded);
}
