#ifndef TESSERA_MENU_NODES_TSMENU_H
#define TESSERA_MENU_NODES_TSMENU_H

#include "scene/TSLayer.h"

namespace tessera {

class TSArray;
class TSMenuItem;

/** What a menu is doing with the touches it is offered. */
enum MenuState {
    kMenuStateWaiting = 0,
    kMenuStateTrackingTouch = 1,
};

/**
 * A full-screen layer of menu items that tracks one touch at a time: the
 * item under the finger is selected while the finger stays on it and
 * activated when the finger lifts over it. It takes touches at
 * kMenuHandlerPriority and swallows those that land on an item.
 */
class TSMenu : public TSLayerRGBA {
public:
    TSMenu() = default;
    ~TSMenu() override;

    /** A menu of the items up to the first null argument; autoreleased. */
    static TSMenu* create(TSMenuItem* item, ...);
    /** A menu of the array's items, in order; autoreleased. */
    static TSMenu* createWithArray(TSArray* items);

    bool init() override;
    /** Each item (up to a null entry) is added with its array index as z order. */
    bool initWithArray(TSArray* items);

    virtual bool isEnabled();
    virtual void setEnabled(bool enabled);

    void removeChild(TSNode* child, bool cleanup) override;
    using TSLayerRGBA::removeChild;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onExit() override;
    void registerWithTouchDispatcher() override;

    bool tsTouchBegan(TSTouch* touch, TSEvent* event) override;
    void tsTouchMoved(TSTouch* touch, TSEvent* event) override;
    void tsTouchEnded(TSTouch* touch, TSEvent* event) override;
    void tsTouchCancelled(TSTouch* touch, TSEvent* event) override;

    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override;

    MenuState getState() const { return m_state; }
    TSMenuItem* getSelectedItem() const { return m_selectedItem; }

protected:
    /** The enabled, visible item under the touch (the first in child order), or null. */
    TSMenuItem* itemForTouch(TSTouch* touch);

    bool m_enabled = false;
    MenuState m_state = kMenuStateWaiting;
    TSMenuItem* m_selectedItem = nullptr;
};

} // namespace tessera

#endif
