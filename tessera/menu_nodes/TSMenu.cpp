/*
 * Turns a single touch into the selection and activation of a menu item. An accepted touch moves
 * the menu from waiting to tracking; while it moves, the item under it is highlighted, and its end
 * activates that item. m_eState and m_pSelectedItem carry this between the touch callbacks, and
 * the removal and exit paths clear the item so that it does not outlast its place in the menu.
 */
#include "menu_nodes/TSMenu.h"

#include <cstdarg>

#include "base/TSArray.h"
#include "base/TSDirector.h"
#include "menu_nodes/TSMenuItem.h"
#include "touch_dispatcher/TSTouch.h"
#include "touch_dispatcher/TSTouchDispatcher.h"

namespace tessera {

TSMenu::~TSMenu() = default;

TSMenu* TSMenu::create(TSMenuItem* item, ...)
{
    TSArray* items = TSArray::create();
    if (item) {
        items->addObject(item);
        va_list args;
        va_start(args, item);
        // The argument list must end with a null pointer, the only thing that stops this loop. A
        // null first item gives an empty menu.
        while (TSMenuItem* next = va_arg(args, TSMenuItem*))
            items->addObject(next);
        va_end(args);
    }
    return createWithArray(items);
}

TSMenu* TSMenu::createWithArray(TSArray* items)
{
    auto* menu = new TSMenu();
    if (!menu->initWithArray(items)) {
        // The menu has not been handed to the autorelease pool yet, so a failed one is deleted
        // directly.
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool TSMenu::init()
{
    return initWithArray(nullptr);
}

bool TSMenu::initWithArray(TSArray* items)
{
    if (!TSLayer::init())
        return false;

    setTouchPriority(kMenuHandlerPriority);
    setTouchMode(kTouchesOneByOne);
    setTouchEnabled(true);
    m_bEnabled = true;

    const TSSize size = TSDirector::sharedDirector()->getWinSize();
    setIgnoreAnchorPoint(true);
    setAnchorPoint(TSPoint(0.5f, 0.5f));
    setContentSize(size);
    setPosition(TSPoint(size.width / 2, size.height / 2));

    if (items) {
        int z = 0;
        for (TSObject* object : *items) {
            // The cast is unchecked: the array must hold menu items only. They get z-orders 0, 1,
            // 2 in array order, and a null entry ends the list.
            auto* item = static_cast<TSMenuItem*>(object);
            if (!item)
                break;
            addChild(item, z);
            ++z;
        }
    }

    m_pSelectedItem = nullptr;
    m_eState = kMenuStateWaiting;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool TSMenu::isEnabled()
{
    return m_bEnabled;
}

void TSMenu::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
}

void TSMenu::removeChild(TSNode* child, bool cleanup)
{
    if (child && child == m_pSelectedItem)
        m_pSelectedItem = nullptr;
    TSLayerRGBA::removeChild(child, cleanup);
}

void TSMenu::removeAllChildrenWithCleanup(bool cleanup)
{
    // The tracked item is not retained: forget it with the children.
    m_pSelectedItem = nullptr;
    TSLayerRGBA::removeAllChildrenWithCleanup(cleanup);
}

void TSMenu::onExit()
{
    // Leaving in mid-touch ends the tracking here: the item loses its highlight, and the waiting
    // state lets a later touch be accepted.
    if (m_eState == kMenuStateTrackingTouch) {
        if (m_pSelectedItem) {
            m_pSelectedItem->unselected();
            m_pSelectedItem = nullptr;
        }
        m_eState = kMenuStateWaiting;
    }
    TSLayerRGBA::onExit();
}

void TSMenu::registerWithTouchDispatcher()
{
    TSDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

TSMenuItem* TSMenu::itemForTouch(TSTouch* touch)
{
    const TSPoint location = touch->getLocation();
    if (!m_pChildren)
        return nullptr;
    for (TSObject* object : *m_pChildren) {
        if (!object)
            break;
        // Children that are not menu items are skipped, as are hidden or disabled items. Where
        // items overlap, the first match in child order wins.
        auto* item = dynamic_cast<TSMenuItem*>(object);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        const TSPoint local = item->convertToNodeSpace(location);
        Rect r = item->rect();
        // The touch is now in the item's own space, so only the size of the rectangle counts: an
        // 80 by 30 item is tested from (0, 0), wherever it stands in the menu.
        r.origin = TSPoint(0, 0);
        if (r.containsPoint(local))
            return item;
    }
    return nullptr;
}

bool TSMenu::tsTouchBegan(TSTouch* touch, TSEvent* event)
{
    (void)event;
    // The state test keeps a second touch from taking over while one is being tracked.
    if (m_eState != kMenuStateWaiting || !m_bVisible || !m_bEnabled)
        return false;
    // The menu's own flag says nothing about its parents, so a hidden ancestor also makes it
    // refuse the touch.
    for (TSNode* ancestor = m_pParent; ancestor; ancestor = ancestor->getParent())
        if (!ancestor->isVisible())
            return false;

    m_pSelectedItem = itemForTouch(touch);
    if (!m_pSelectedItem)
        return false;
    m_eState = kMenuStateTrackingTouch;
    m_pSelectedItem->selected();
    return true;
}

void TSMenu::tsTouchMoved(TSTouch* touch, TSEvent* event)
{
    (void)event;
    TSMenuItem* item = itemForTouch(touch);
    if (item == m_pSelectedItem)
        return;
    // Sliding off the items leaves a null selection but keeps tracking, so sliding back highlights
    // an item again, while lifting the finger outside activates nothing.
    if (m_pSelectedItem)
        m_pSelectedItem->unselected();
    m_pSelectedItem = item;
    if (m_pSelectedItem)
        m_pSelectedItem->selected();
}

void TSMenu::tsTouchEnded(TSTouch* touch, TSEvent* event)
{
    (void)touch;
    (void)event;
    // Reset before the callback runs: if it takes the menu off the stage, onExit finds no touch
    // being tracked. After activate only the retained item is used, not the menu.
    m_eState = kMenuStateWaiting;
    if (m_pSelectedItem) {
        TSMenuItem* item = m_pSelectedItem;
        // The callback may remove the item or the menu: keep the item alive through it.
        item->retain();
        item->unselected();
        item->activate();
        item->release();
    }
}

void TSMenu::tsTouchCancelled(TSTouch* touch, TSEvent* event)
{
    (void)touch;
    (void)event;
    if (m_pSelectedItem)
        m_pSelectedItem->unselected();
    m_eState = kMenuStateWaiting;
}

// The menu stores no such setting: the value is dropped and isOpacityModifyRGB answers false
// regardless.
void TSMenu::setOpacityModifyRGB(bool value)
{
    (void)value;
}

bool TSMenu::isOpacityModifyRGB()
{
    return false;
}

} // namespace tessera
