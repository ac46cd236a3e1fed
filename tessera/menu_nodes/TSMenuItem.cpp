/*
 * Implements a tappable item and its variant that displays one of up to three images. The base
 * class holds the enabled and selected flags and passes a tap on to a target method, a script
 * handler or both. The sprite class keeps its images as tagged children and switches their
 * visibility whenever the flags or the images change. A menu drives it through selected,
 * unselected and activate.
 */
#include "menu_nodes/TSMenuItem.h"

#include "script_support/TSScriptSupport.h"

namespace tessera {

namespace {

// Puts `image` in the place of the item's image held in `slot`: the new one
// becomes a child with `tag`, anchored at its lower left corner, the old one
// is removed. False, with nothing done, when it is the same image.
bool replaceImage(TSNode* item, TSNode*& slot, TSNode* image, int tag)
{
    // Stopping here for the same image keeps it from being added as a child twice and then removed
    // as the old one.
    if (image == slot)
        return false;
    if (image) {
        item->addChild(image, 0, tag);
        image->setAnchorPoint(TSPoint(0, 0));
    }
    // A null image ends up here too: the old one is removed and the slot becomes null.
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
    // The handler is registered with the script engine, so it has to be removed there when the
    // item goes away.
    unregisterScriptTapHandler();
}

void TSMenuItem::activate()
{
    if (!m_bEnabled)
        return;
    // The target is called first and the item is still used afterwards, so it must survive the
    // callback; TSMenu::tsTouchEnded retains it for that time. Without a target or a selector this
    // step is skipped.
    if (m_pListener && m_pfnSelector)
        (m_pListener->*m_pfnSelector)(this);
    if (m_eScriptType != kScriptTypeNone)
        if (ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine())
            engine->executeMenuItemEvent(this);
}

void TSMenuItem::selected()
{
    m_bSelected = true;
}

void TSMenuItem::unselected()
{
    m_bSelected = false;
}

void TSMenuItem::registerScriptTapHandler(int handler)
{
    // Removing the previous handler first means the item holds one at a time. 0 stands for no
    // handler, so registering 0 just clears it.
    unregisterScriptTapHandler();
    m_nScriptTapHandler = handler;
}

void TSMenuItem::unregisterScriptTapHandler()
{
    if (m_nScriptTapHandler) {
        if (ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(m_nScriptTapHandler);
        m_nScriptTapHandler = 0;
    }
}

bool TSMenuItem::isEnabled()
{
    return m_bEnabled;
}

void TSMenuItem::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
}

bool TSMenuItem::isSelected()
{
    return m_bSelected;
}

Rect TSMenuItem::rect()
{
    // Position refers to the anchor point, so the lower left corner lies back by size times
    // anchor. At (100, 50) with size 40 by 20 and anchor (0.5, 0.5), the origin is (80, 40).
    return Rect(m_obPosition.x - m_obContentSize.width * m_obAnchorPoint.x,
                m_obPosition.y - m_obContentSize.height * m_obAnchorPoint.y, m_obContentSize.width,
                m_obContentSize.height);
}

// ---------------------------------------------------------------------------
// TSMenuItemSprite

TSMenuItemSprite* TSMenuItemSprite::create(TSNode* normalSprite, TSNode* selectedSprite, TSObject* target,
                                           MenuHandlerSelector selector)
{
    // Without a disabled image, the normal one stays visible while the item is disabled.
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
    m_pListener = target;
    m_pfnSelector = selector;
    m_bSelected = false;
    // Set before the images, because their setters call updateImagesVisibility, which reads this
    // flag.
    m_bEnabled = true;

    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    // The setter returns early when the image is unchanged, so the size is set here regardless of
    // that.
    if (m_pNormalImage)
        setContentSize(m_pNormalImage->getContentSize());

    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

TSNode* TSMenuItemSprite::getNormalImage()
{
    return m_pNormalImage;
}

void TSMenuItemSprite::setNormalImage(TSNode* image)
{
    if (!replaceImage(this, m_pNormalImage, image, kNormalTag))
        return;
    // Without a normal image the item keeps its size.
    if (m_pNormalImage)
        setContentSize(m_pNormalImage->getContentSize());
    // A newly added image has to be brought in line with the current state, or it could show
    // together with another one.
    updateImagesVisibility();
}

TSNode* TSMenuItemSprite::getSelectedImage()
{
    return m_pSelectedImage;
}

void TSMenuItemSprite::setSelectedImage(TSNode* image)
{
    if (replaceImage(this, m_pSelectedImage, image, kSelectedTag))
        updateImagesVisibility();
}

TSNode* TSMenuItemSprite::getDisabledImage()
{
    return m_pDisabledImage;
}

void TSMenuItemSprite::setDisabledImage(TSNode* image)
{
    if (replaceImage(this, m_pDisabledImage, image, kDisabledTag))
        updateImagesVisibility();
}

void TSMenuItemSprite::selected()
{
    TSMenuItem::selected();
    // The flag is set even without a normal image; only the switching of images is skipped.
    if (!m_pNormalImage)
        return;
    if (m_pDisabledImage)
        m_pDisabledImage->setVisible(false);
    // With no selected image the normal one stays up, so the item does not vanish while pressed.
    if (m_pSelectedImage) {
        m_pNormalImage->setVisible(false);
        m_pSelectedImage->setVisible(true);
    } else {
        m_pNormalImage->setVisible(true);
    }
}

void TSMenuItemSprite::unselected()
{
    TSMenuItem::unselected();
    if (!m_pNormalImage)
        return;
    // Restores the normal look, undoing what selected() changed.
    m_pNormalImage->setVisible(true);
    if (m_pSelectedImage)
        m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage)
        m_pDisabledImage->setVisible(false);
}

void TSMenuItemSprite::setEnabled(bool enabled)
{
    // An unchanged value does nothing, so enabling an item that is already enabled does not reset
    // the highlight of a pressed one.
    if (m_bEnabled != enabled) {
        TSMenuItem::setEnabled(enabled);
        updateImagesVisibility();
    }
}

void TSMenuItemSprite::updateImagesVisibility()
{
    // The disabled image appears only if the item is disabled and has one; otherwise the normal
    // image is shown. The selected image is hidden in either case, so changing an image during a
    // press drops the pressed look until selected() runs again.
    const bool showDisabled = !m_bEnabled && m_pDisabledImage;
    if (m_pNormalImage)
        m_pNormalImage->setVisible(!showDisabled);
    if (m_pSelectedImage)
        m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage)
        m_pDisabledImage->setVisible(showDisabled);
}

} // namespace tessera
