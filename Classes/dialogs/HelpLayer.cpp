/*
 * Shows the rules as pages turned by dragging and, for a first-time player, turns closing them
 * into the start of the first game. init() builds pages, dots and buttons from one page count,
 * which the later loops over the dots rely on. Each page turn comes in through onPageTurned(),
 * which moves the lit dot, switches the start button and journals the result. The close and start
 * buttons both end in onClose(), which settles the first-game gift, removes the layer and only
 * then calls the opener.
 */
#include "dialogs/HelpLayer.h"

#include <cmath>
#include <utility>

#include "base/Journal.h"
#include "board/VariableCell.h"
#include "dialogs/DialogKit.h"
#include "director/TSDirector.h"
#include "gui/UIImageView.h"
#include "gui/UILabelBMFont.h"
#include "gui/UILayout.h"
#include "gui/UITouchGroup.h"
#include "menus/TSMenu.h"
#include "menus/TSMenuItem.h"
#include "scene/TSScene.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrame.h"
#include "sprites/TSSpriteFrameCache.h"
#include "state/GameTypes.h"
#include "state/LocalizedStrings.h"
#include "state/VariableBank.h"

using namespace tessera;
using namespace tessera::ui;

namespace {

const char kName[] = "help";
const char kSheet[] = "helpscreen";
const char kDotOn[] = "dot_help2.png";
const char kDotOff[] = "dot_help1.png";
const char kStartFrame[] = "btn_start.png";

// From the top edge: the dots' tops, the start picture's top and its text's.
constexpr float kDotsBelowTop = 420.0f;
constexpr float kStartBelowTop = 250.0f;
constexpr float kStartTextBelowTop = 190.0f;
constexpr float kTextScale = 0.8f;
constexpr float kDotStep = 14.0f;

TSSize visibleSize()
{
    return TSDirector::sharedDirector()->getVisibleSize();
}

/** A rule text in the ink of the panels, hanging from (x, y). */
LabelBMFont* ruleText(const char* key, float x, float y)
{
    LabelBMFont* label = LabelBMFont::create();
    // The font's name is looked up among the localized strings like the text itself, so it can
    // differ by language.
    const std::string font =
        VariableCell::sharedVariableCell()->getFntName(getLocalizedString("FontNamePanel", ""));
    label->setFntFile(font.c_str());
    label->setText(getLocalizedString(key, ""));
    // Anchored at the top middle, so y is the top of the text and the distances given to
    // picturePage() are measured to there.
    label->setAnchorPoint(TSPoint(0.5f, 1.0f));
    label->setPosition(TSPoint(x, y));
    label->setScale(kTextScale);
    return label;
}

ImageView* frameImage(const char* frame, const TSPoint& anchor, const TSPoint& at)
{
    ImageView* image = ImageView::create();
    // The picture is taken by frame name from a loaded sheet, so init() must add the help sheet
    // before any page is built.
    image->loadTexture(frame, kTextureResPlist);
    image->setAnchorPoint(anchor);
    image->setPosition(at);
    return image;
}

void showFrame(TSNode* node, const char* frame)
{
    auto* sprite = dynamic_cast<TSSprite*>(node);
    TSSpriteFrame* shown = TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frame);
    // A null node, a node that is no sprite or an unknown frame leaves the picture as it was.
    if (sprite && shown)
        sprite->setDisplayFrame(shown);
}

} // namespace

HelpLayer* HelpLayer::create(DialogOpener* opener)
{
    return DialogKit::make<HelpLayer>([opener](HelpLayer* dialog) { dialog->m_opener.set(opener); });
}

HelpLayer::~HelpLayer()
{
    // Pairs with addSheet() in init(). The opener is not called from here.
    DialogKit::forgetSheet(kSheet);
}

Layout* HelpLayer::picturePage(const char* frame, std::initializer_list<std::pair<const char*, float>> rules) const
{
    const TSSize size = visibleSize();
    Layout* page = Layout::create();
    page->addChild(frameImage(frame, TSPoint(0.0f, 1.0f), TSPoint(0.0f, size.height)));
    // Distances from the top become heights from the bottom: on a screen 960 high, 170 gives y
    // 790. The texts go in after the picture, an order init() relies on for the first page.
    for (const auto& [key, belowTop] : rules)
        page->addChild(ruleText(key, size.width / 2, size.height - belowTop));
    return page;
}

bool HelpLayer::init()
{
    if (!TSLayerColor::initWithColor(tsColorRGBA8{0, 0, 0, 100}))
        return false;
    DialogKit::addSheet(kSheet);
    // The layer itself takes no touches; the page view and the menu handle them.
    setTouchEnabled(false);
    const TSSize size = visibleSize();
    const float w = size.width;
    const float h = size.height;
    const TSPoint boardAt(0.0f, h);

    TSSprite* board = DialogKit::frameSprite("bg_help.png");
    board->setAnchorPoint(TSPoint(0.0f, 1.0f));
    board->setPosition(boardAt);
    addChild(board, 0);

    TouchGroup* group = TouchGroup::create();
    m_pageView = PageView::create();
    m_pageView->setTouchEnabled(true);
    m_pageView->setSize(size);
    m_pageView->setAnchorPoint(TSPoint(0.0f, 1.0f));
    m_pageView->setPosition(boardAt);
    m_pageView->addEventListener(this, static_cast<SEL_PageViewEvent>(&HelpLayer::onPageTurned));

    Layout* first = picturePage("bg_help1.png", {{"HelpRule1", 170.0f}});
    // picturePage() adds the picture first, so the last child of this page is its only rule text.
    if (auto* rule = dynamic_cast<Widget*>(first->getChildren()->lastObject()))
        rule->setSize(TSSize(260.0f, 200.0f));
    m_pageView->addPage(first);
    m_pageView->addPage(picturePage("bg_help2.png", {{"HelpRule2", 180.0f}}));
    m_pageView->addPage(picturePage("bg_help3.png", {{"HelpRule3", 210.0f}}));
    m_pageView->addPage(
        picturePage("bg_help4.png", {{"HelpRule4", 155.0f}, {"HelpRule5", 290.0f}, {"HelpRule6", 395.0f}}));
    m_pageCount = kPageCount;
    // The flag is read here and again in onClose(), which clears it, so the extra page and the
    // gift go to the same player.
    if (VariableBank::sharedVariableBank()->getIsFirstTimeGame()) {
        Layout* start = Layout::create();
        start->setSize(size);
        start->setAnchorPoint(TSPoint(0.0f, 0.0f));
        start->addChild(frameImage(kStartFrame, TSPoint(0.5f, 1.0f), TSPoint(w / 2, h - kStartBelowTop)));
        start->addChild(ruleText("HelpRule7", w / 2, h - kStartTextBelowTop));
        m_pageView->addPage(start);
        // Must match the number of pages added: the dots, litDots() and onPageTurned() all count
        // up to it.
        m_pageCount = kFirstGamePageCount;
    }
    group->addWidget(m_pageView);
    addChild(group, 0);

    // The dots, centred on the screen's middle, the first lit.
    const float dotsY = h - kDotsBelowTop;
    float xs[kFirstGamePageCount];
    // An odd count puts the middle dot on the centre, an even one leaves the centre between two
    // dots, half a step (7) to each side. For a width of 640 five dots stand at 292, 306, 320, 334
    // and 348, four at 299, 313, 327 and 341. Truncating keeps the positions whole on odd widths.
    if (m_pageCount == kFirstGamePageCount) {
        const float c = std::trunc(w / 2);
        for (int i = 0; i < kFirstGamePageCount; ++i)
            xs[i] = c + kDotStep * static_cast<float>(i - 2);
    } else {
        const float a = std::trunc(w / 2 - 7.0f);
        const float b = std::trunc(w / 2 + 7.0f);
        xs[0] = a - kDotStep;
        xs[1] = a;
        xs[2] = b;
        xs[3] = b + kDotStep;
    }
    for (int i = 0; i < m_pageCount; ++i) {
        TSSprite* dot = DialogKit::frameSprite(i == 0 ? kDotOn : kDotOff);
        dot->setAnchorPoint(TSPoint(0.5f, 1.0f));
        dot->setPosition(TSPoint(xs[i], dotsY));
        // The tag is the page index plus one; onPageTurned() and litDots() find the dots by it.
        addChild(dot, 0, i + 1);
    }

    TSMenuItemSprite* contact = DialogKit::button("btn_contact.png", "btn_contact.png", this,
                                                  static_cast<MenuHandlerSelector>(&HelpLayer::onContact));
    contact->setAnchorPoint(TSPoint(0.0f, 1.0f));
    contact->setPosition(TSPoint(contact->getContentSize().width / 2 - 10.0f, h - 55.0f));
    TSMenuItemSprite* close = DialogKit::button("btn_hclose.png", "btn_hclose.png", this,
                                                static_cast<MenuHandlerSelector>(&HelpLayer::onClose));
    close->setAnchorPoint(TSPoint(0.0f, 1.0f));
    // With a top left anchor this sets the button flush in the top right corner: a width of 50 on
    // a screen of 640 gives x 590.
    close->setPosition(TSPoint(w - close->getContentSize().width, h));
    // The start picture of the last page is what the player sees; this
    // invisible button over it takes the tap while that page is shown.
    m_startButton =
        TSMenuItemSprite::create(nullptr, nullptr, this, static_cast<MenuHandlerSelector>(&HelpLayer::onClose));
    // Created without pictures, the button has no size of its own, so it borrows that of the start
    // picture.
    if (TSSpriteFrame* frame = TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(kStartFrame))
        m_startButton->setContentSize(frame->getOriginalSize());
    m_startButton->setAnchorPoint(TSPoint(0.5f, 1.0f));
    // Same anchor and position as the start picture on the fifth page; move one and the other must
    // follow.
    m_startButton->setPosition(TSPoint(w / 2, h - kStartBelowTop));
    m_startButton->setVisible(false);

    m_menu = TSMenu::create(contact, close, m_startButton, nullptr);
    m_menu->setPosition(PointZero);
    addChild(m_menu, 1);
    return true;
}

void HelpLayer::relayout(float rise)
{
    // Only the layer as a whole is resized and raised; its children are not placed again.
    setContentSize(TSDirector::sharedDirector()->getVisibleSize());
    ScreenFit::raise(this, rise);
}

void HelpLayer::onEnter()
{
    TSLayer::onEnter();
    // Entering a scene again must not journal the help as shown a second time.
    if (m_shown)
        return;
    m_shown = true;
    DialogKit::journalShown(kName, m_menu);
    journalPage();
}

std::string HelpLayer::litDots() const
{
    // Reads the pictures really on display instead of the page index, so the journal records what
    // the dots show. The second of four pages gives "0100"; a missing dot or frame counts as "0".
    TSSpriteFrame* lit = TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(kDotOn);
    std::string dots;
    for (int tag = 1; tag <= m_pageCount; ++tag) {
        auto* dot = dynamic_cast<TSSprite*>(const_cast<HelpLayer*>(this)->getChildByTag(tag));
        dots += dot && lit && dot->isFrameDisplayed(lit) ? '1' : '0';
    }
    return dots;
}

void HelpLayer::journalPage() const
{
    // The page view counts from 0, the journal from 1.
    Journal::sharedJournal()->write("game", "help_page",
                                    {{"page", m_pageView->getCurPageIndex() + 1},
                                     {"dots", litDots()},
                                     {"start", m_startButton->isVisible() ? "shown" : "hidden"}});
}

void HelpLayer::onPageTurned(TSObject*, PageViewEventType type)
{
    if (type != kPageViewEventTurning || m_closed)
        return;
    // Hidden first and shown again below only on the fifth page, so turning back from it also
    // takes the button away.
    m_startButton->setVisible(false);
    const int page = m_pageView->getCurPageIndex();
    // Every dot is set, not just the two that change, so the result does not depend on which page
    // was shown before. Page index 2 lights the dot with tag 3.
    for (int tag = 1; tag <= m_pageCount; ++tag)
        showFrame(getChildByTag(tag), tag == page + 1 ? kDotOn : kDotOff);
    if (m_pageCount == kFirstGamePageCount && page == kFirstGamePageCount - 1)
        m_startButton->setVisible(true);
    // Written last, since it reads the dots and the start button as they now stand.
    journalPage();
}

void HelpLayer::onContact(TSObject*)
{
    // Sending mail does not close the help, so this button can be used again until it is closed.
    if (m_closed)
        return;
    PlatformBridge::playEffect("button_click");
    PlatformBridge::sendFeedbackMail();
}

void HelpLayer::onClose(TSObject* sender)
{
    // One close: a second tap (or the back key) before the help is gone does nothing.
    if (m_closed)
        return;
    m_closed = true;
    if (sender)
        PlatformBridge::playEffect("button_click");
    m_menu->setTouchEnabled(false);
    DialogKit::journalClosed(kName);

    // Handed back here, while the scene runs, and never from the
    // destructor, which also runs as the program ends.
    DialogOpener* opener = m_opener.get();
    VariableBank* bank = VariableBank::sharedVariableBank();
    // Kept in a local because the flag is cleared just below, while the choice between restart and
    // resume comes at the end.
    const bool firstGame = bank->getIsFirstTimeGame();
    if (firstGame) {
        bank->setIsFirstTimeGame(false);
        // Paid and saved before the opener starts the game, and also when there is no opener to
        // call. With the flag now cleared, a later help pays nothing.
        bank->receiveCoins(kFirstGameCoins, "first_game");
        bank->saveInfoToFile();
    }
    // Removal may drop the last reference. This extra one lasts until the autorelease pool is
    // drained, so the rest of the method, the menu that called it and the opener can still use the
    // object.
    retain();
    autorelease();
    removeFromParentAndCleanup(true);
    if (!opener)
        return;
    if (firstGame)
        opener->dialogRestart();
    else
        opener->dialogResume(this);
}
