/*
 * Implements the buttons that a menu drives: a base item with a target, a callback and an optional
 * script handler, and a variant that shows its state through child image nodes. The menu calls
 * selected() and unselected() as a finger comes and goes, then activate() when it lifts. In the
 * sprite variant the image setters go through replaceImage and then updateImagesVisibility, so
 * that the visible child agrees with m_enabled. The image slots take no reference of their own, so
 * slot and child are swapped together.
 */
#include "menus/TSMenuItem.h"

#include "scene/TSScriptSupport.h"

namespace tessera {

namespace {

// Puts `image` in the place of the item's image held in `slot`: the new one
// becomes a child with `tag`, anchored at its lower left corner, the old one
// is removed. False, with nothing done, when it is the same image.
bool replaceImage(TSNode* item, TSNode*& slot, TSNode* image, int tag)
{
    // Two nulls count as the same image, so clearing an empty slot ends here.
    if (image == slot)
        return false;
    if (image) {
        item->addChild(image, 0, tag);
        image->setAnchorPoint(TSPoint(0, 0));
    }
    // The slot refers to the item's own member, so it must still name the old image here and takes
    // the new one afterwards. A null `image` just empties it.
    if (slot)
        item->removeChild(slot, true);
    slot = image;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// TSMenuItem

TSMenuItem::~TSMenuItem()
{
    // A virtual call in a destructor runs this class's version, so an override in a subclass is
    // not reached.
    unregisterScriptTapHandler();
}

void TSMenuItem::activate()
{
    if (!m_enabled)
        return;
    // The callback may drop the item from its menu, yet members are read after it. The caller has
    // to hold a reference across the call, as TSMenu::tsTouchEnded does.
    if (m_listener && m_selector)
        (m_listener->*m_selector)(this);
    if (m_scriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine())
            engine->executeMenuItemEvent(this);
}

void TSMenuItem::selected()
{
    m_selected = true;
}

void TSMenuItem::unselected()
{
    m_selected = false;
}

void TSMenuItem::registerScriptTapHandler(int handler)
{
    // The old handler is given back to the engine before its number is overwritten, or nothing
    // would remember it.
    unregisterScriptTapHandler();
    m_scriptTapHandler = handler;
}

void TSMenuItem::unregisterScriptTapHandler()
{
    // 0 stands for no handler, so a second call does nothing. The number is cleared even when
    // there is no engine to tell.
    if (m_scriptTapHandler) {
        if (ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(m_scriptTapHandler);
        m_scriptTapHandler = 0;
    }
}

bool TSMenuItem::isEnabled()
{
    return m_enabled;
}

void TSMenuItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

bool TSMenuItem::isSelected()
{
    return m_selected;
}

Rect TSMenuItem::rect()
{
    // The position marks the anchor point, so the corner lies back by the anchored share of the
    // size: position (100, 50), size 40 by 20 and anchor (0.5, 0.5) give the corner (80, 40).
    return Rect(m_position.x - m_contentSize.width * m_anchorPoint.x,
                m_position.y - m_contentSize.height * m_anchorPoint.y, m_contentSize.width, m_contentSize.height);
}

// ---------------------------------------------------------------------------
// TSMenuItemSprite

TSMenuItemSprite* TSMenuItemSprite::create(TSNode* normalSprite, TSNode* selectedSprite, TSObject* target,
                                           MenuHandlerSelector selector)
{
    return create(normalSprite, selectedSprite, nullptr, target, selector);
}

TSMenuItemSprite* TSMenuItemSprite::create(TSNode* normalSprite, TSNode* selectedSprite, TSNode* disabledSprite,
                                           TSObject* target, MenuHandlerSelector selector)
{
    auto* item = new TSMenuItemSprite();
    item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, target, selector);
    item->autorelease();
    return item;
}

bool TSMenuItemSprite::initWithNormalSprite(TSNode* normalSprite, TSNode* selectedSprite, TSNode* disabledSprite,
                                            TSObject* target, MenuHandlerSelector selector)
{
    setAnchorPoint(TSPoint(0.5f, 0.5f));
    m_listener = target;
    m_selector = selector;
    m_selected = false;
    // Set before the images, because their setters choose the visible one by m_enabled.
    m_enabled = true;

    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    // Also covers an image that was already in place, for which setNormalImage returns before it
    // sets the size.
    if (m_normalImage)
        setContentSize(m_normalImage->getContentSize());

    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

TSNode* TSMenuItemSprite::getNormalImage()
{
    return m_normalImage;
}

void TSMenuItemSprite::setNormalImage(TSNode* image)
{
    if (!replaceImage(this, m_normalImage, image, kNormalTag))
        return;
    // Without a normal image the item keeps its size.
    if (m_normalImage)
        setContentSize(m_normalImage->getContentSize());
    updateImagesVisibility();
}

TSNode* TSMenuItemSprite::getSelectedImage()
{
    return m_selectedImage;
}

void TSMenuItemSprite::setSelectedImage(TSNode* image)
{
    if (replaceImage(this, m_selectedImage, image, kSelectedTag))
        updateImagesVisibility();
}

TSNode* TSMenuItemSprite::getDisabledImage()
{
    return m_disabledImage;
}

void TSMenuItemSprite::setDisabledImage(TSNode* image)
{
    if (replaceImage(this, m_disabledImage, image, kDisabledTag))
        updateImagesVisibility();
}

void TSMenuItemSprite::selected()
{
    TSMenuItem::selected();
    // Without a normal image the selected flag still changes, but the other images stay as they
    // are.
    if (!m_normalImage)
        return;
    if (m_disabledImage)
        m_disabledImage->setVisible(false);
    if (m_selectedImage) {
        m_normalImage->setVisible(false);
        m_selectedImage->setVisible(true);
    } else {
        m_normalImage->setVisible(true);
    }
}

void TSMenuItemSprite::unselected()
{
    TSMenuItem::unselected();
    if (!m_normalImage)
        return;
    m_normalImage->setVisible(true);
    if (m_selectedImage)
        m_selectedImage->setVisible(false);
    if (m_disabledImage)
        m_disabledImage->setVisible(false);
}

void TSMenuItemSprite::setEnabled(bool enabled)
{
    // Setting the same state again must not reach updateImagesVisibility, which hides the selected
    // image and would undo the look of an item under the finger.
    if (m_enabled != enabled) {
        TSMenuItem::setEnabled(enabled);
        updateImagesVisibility();
    }
}

void TSMenuItemSprite::updateImagesVisibility()
{
    // A disabled item without a disabled image keeps showing its normal one instead of vanishing.
    const bool showDisabled = !m_enabled && m_disabledImage;
    if (m_normalImage)
        m_normalImage->setVisible(!showDisabled);
    if (m_selectedImage)
        m_selectedImage->setVisible(false);
    if (m_disabledImage)
        m_disabledImage->setVisible(showDisabled);
}

} // namespace tessera
