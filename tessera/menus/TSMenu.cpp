/*
 * Turns touches into item selection and activation through a two-state machine. A touch accepted
 * by tsTouchBegan takes the menu from waiting to tracking; moves then hand the selection from item
 * to item, and the end or cancel of the touch returns it to waiting. The handlers share m_state
 * and m_selectedItem, a plain pointer that holds no reference, so the paths that drop children
 * clear it first. Hit testing is done on began and moved events, while the end acts on the item
 * stored last.
 */
#include "menus/TSMenu.h"

#include <cstdarg>

#include "core/TSArray.h"
#include "director/TSDirector.h"
#include "input/TSTouch.h"
#include "input/TSTouchDispatcher.h"
#include "menus/TSMenuItem.h"

namespace tessera {

TSMenu::~TSMenu() = default;

TSMenu* TSMenu::create(TSMenuItem* item, ...)
{
    TSArray* items = TSArray::create();
    // The arguments must end with a null pointer, as the loop has no other way to stop. A null
    // first item gives an empty menu and leaves the rest unread.
    if (item) {
        items->addObject(item);
        va_list args;
        va_start(args, item);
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
    m_enabled = true;

    const TSSize size = TSDirector::sharedDirector()->getWinSize();
    setIgnoreAnchorPoint(true);
    setAnchorPoint(TSPoint(0.5f, 0.5f));
    setContentSize(size);
    setPosition(TSPoint(size.width / 2, size.height / 2));

    if (items) {
        int z = 0;
        for (TSObject* object : *items) {
            auto* item = static_cast<TSMenuItem*>(object);
            if (!item)
                break;
            addChild(item, z);
            ++z;
        }
    }

    m_selectedItem = nullptr;
    m_state = kMenuStateWaiting;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool TSMenu::isEnabled()
{
    return m_enabled;
}

void TSMenu::setEnabled(bool enabled)
{
    // Among the touch handlers tsTouchBegan alone reads this flag, so disabling the menu in
    // mid-touch leaves the touch in progress tracked to its end.
    m_enabled = enabled;
}

void TSMenu::removeChild(TSNode* child, bool cleanup)
{
    // Forgotten before the base class runs, since that call may free the child.
    if (child && child == m_selectedItem)
        m_selectedItem = nullptr;
    TSLayerRGBA::removeChild(child, cleanup);
}

void TSMenu::removeAllChildrenWithCleanup(bool cleanup)
{
    // The tracked item is not retained: forget it with the children.
    m_selectedItem = nullptr;
    TSLayerRGBA::removeAllChildrenWithCleanup(cleanup);
}

void TSMenu::onExit()
{
    // Leaving in mid-touch ends the tracking here. With the state left at tracking, tsTouchBegan
    // would refuse new touches until an end or cancel arrived.
    if (m_state == kMenuStateTrackingTouch) {
        if (m_selectedItem) {
            m_selectedItem->unselected();
            m_selectedItem = nullptr;
        }
        m_state = kMenuStateWaiting;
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
    if (!m_children)
        return nullptr;
    for (TSObject* object : *m_children) {
        if (!object)
            break;
        auto* item = dynamic_cast<TSMenuItem*>(object);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        const TSPoint local = item->convertToNodeSpace(location);
        Rect r = item->rect();
        // The touch is already in the item's own space, so the box keeps its size but starts at
        // (0, 0): a 40 by 20 item is hit at local (39, 5) and missed at (45, 5), wherever it
        // stands in its parent.
        r.origin = TSPoint(0, 0);
        if (r.containsPoint(local))
            return item;
    }
    return nullptr;
}

bool TSMenu::tsTouchBegan(TSTouch* touch, TSEvent* event)
{
    (void)event;
    if (m_state != kMenuStateWaiting || !m_visible || !m_enabled)
        return false;
    // A hidden ancestor hides the menu while m_visible stays true, so the whole chain of parents
    // is checked.
    for (TSNode* ancestor = m_parent; ancestor; ancestor = ancestor->getParent())
        if (!ancestor->isVisible())
            return false;

    m_selectedItem = itemForTouch(touch);
    if (!m_selectedItem)
        return false;
    m_state = kMenuStateTrackingTouch;
    m_selectedItem->selected();
    return true;
}

void TSMenu::tsTouchMoved(TSTouch* touch, TSEvent* event)
{
    (void)event;
    TSMenuItem* item = itemForTouch(touch);
    // Null equals null here, so a finger that stays off the items also changes nothing.
    if (item == m_selectedItem)
        return;
    if (m_selectedItem)
        m_selectedItem->unselected();
    m_selectedItem = item;
    if (m_selectedItem)
        m_selectedItem->selected();
}

void TSMenu::tsTouchEnded(TSTouch* touch, TSEvent* event)
{
    (void)touch;
    (void)event;
    // Reset before the callback, which may destroy the menu: after activate() only the local
    // pointer is used, no member.
    m_state = kMenuStateWaiting;
    if (m_selectedItem) {
        TSMenuItem* item = m_selectedItem;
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
    if (m_selectedItem)
        m_selectedItem->unselected();
    m_state = kMenuStateWaiting;
}

void TSMenu::setOpacityModifyRGB(bool value)
{
    (void)value;
}

bool TSMenu::isOpacityModifyRGB()
{
    return false;
}

} // namespace tessera
