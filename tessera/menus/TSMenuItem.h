#ifndef TESSERA_MENU_NODES_TSMENUITEM_H
#define TESSERA_MENU_NODES_TSMENUITEM_H

#include "scene/TSNode.h"

namespace tessera {

/** A member function of a target called with the activated item as sender. */
typedef void (TSObject::*MenuHandlerSelector)(TSObject*);

/** The child tags of an item's images. */
constexpr int kNormalTag = 0x1;
constexpr int kSelectedTag = 0x2;
constexpr int kDisabledTag = 0x3;

/**
 * A button of a menu: a target and a callback, selected while a finger is
 * on it and activated when the finger lifts over it. The target is not
 * retained and must outlive the item.
 */
class TSMenuItem : public TSNodeRGBA {
public:
    ~TSMenuItem() override;

    /** Calls the callback on the target (when enabled and both are set). */
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void registerScriptTapHandler(int handler);
    virtual void unregisterScriptTapHandler();
    virtual bool isEnabled();
    virtual void setEnabled(bool enabled);
    virtual bool isSelected();

    /** The untransformed box in the parent's space. */
    Rect rect();

    int getScriptTapHandler() const { return m_scriptTapHandler; }

protected:
    TSMenuItem() = default;

    bool m_selected = false;
    bool m_enabled = false;
    TSObject* m_listener = nullptr;
    MenuHandlerSelector m_selector = nullptr;
    int m_scriptTapHandler = 0;
};

/** A menu item shown by one of three image nodes: normal, selected, disabled. */
class TSMenuItemSprite : public TSMenuItem {
public:
    /** An item without a disabled image, autoreleased. */
    static TSMenuItemSprite* create(TSNode* normalSprite, TSNode* selectedSprite, TSObject* target = nullptr,
                                    MenuHandlerSelector selector = nullptr);
    static TSMenuItemSprite* create(TSNode* normalSprite, TSNode* selectedSprite, TSNode* disabledSprite,
                                    TSObject* target, MenuHandlerSelector selector);

    /** The images become children of the item (tags 1, 2, 3); always true. */
    bool initWithNormalSprite(TSNode* normalSprite, TSNode* selectedSprite, TSNode* disabledSprite,
                              TSObject* target, MenuHandlerSelector selector);

    virtual TSNode* getNormalImage();
    /** Replaces the normal image; the item takes its content size. */
    virtual void setNormalImage(TSNode* image);
    virtual TSNode* getSelectedImage();
    virtual void setSelectedImage(TSNode* image);
    virtual TSNode* getDisabledImage();
    virtual void setDisabledImage(TSNode* image);
    /** Shows the image that fits the enabled state. */
    virtual void updateImagesVisibility();

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    TSMenuItemSprite() = default;

    TSNode* m_normalImage = nullptr;
    TSNode* m_selectedImage = nullptr;
    TSNode* m_disabledImage = nullptr;
};

} // namespace tessera

#endif
