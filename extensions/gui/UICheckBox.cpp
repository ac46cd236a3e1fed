/*
 * Draws a check box from sprites for the box, the cross and their pressed and disabled forms, and
 * turns its state over when a touch ends on it. Images pass through loadImage, which records name
 * and kind for cloning, then loads and fits the sprite. The onPressState methods choose the box
 * that shows, while setSelectedState governs the cross. A touch that ends with focus changes the
 * state first and then tells the event listener.
 */
#include "gui/UICheckBox.h"

#include "gui/UIWidgetImage.h"
#include "input/TSTouch.h"
#include "sprites/TSSprite.h"

namespace tessera {
namespace ui {

// Starts as selected so that setSelectedState(false) in init counts as a change and hides the
// cross; starting from false, that call would return early and leave the cross visible.
CheckBox::CheckBox() : m_images{}, m_selected(true)
{
    for (TextureResType& kind : m_imageKinds)
        kind = kTextureResLocal;
}

CheckBox::~CheckBox() = default;

CheckBox* CheckBox::create()
{
    CheckBox* box = new CheckBox();
    if (!box->init()) {
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

bool CheckBox::init()
{
    if (!Widget::init())
        return false;
    // Touches the cross sprite, so the images must have been made by the time Widget::init
    // returns.
    setSelectedState(false);
    setTouchEnabled(true);
    return true;
}

// The sprites start empty, so the state methods can show and hide them before any image is loaded.
void CheckBox::initRenderer()
{
    for (TSSprite*& image : m_images) {
        image = TSSprite::create();
        TSNodeRGBA::addChild(image, -1, -1);
    }
}

// ---------------------------------------------------------------------------
// Images

void CheckBox::loadTextures(const char* backGround, const char* backGroundSelected, const char* cross,
                            const char* backGroundDisabled, const char* frontCrossDisabled, TextureResType kind)
{
    loadTextureBackGround(backGround, kind);
    loadTextureBackGroundSelected(backGroundSelected, kind);
    loadTextureFrontCross(cross, kind);
    loadTextureBackGroundDisabled(backGroundDisabled, kind);
    loadTextureFrontCrossDisabled(frontCrossDisabled, kind);
}

void CheckBox::loadTextureBackGround(const char* fileName, TextureResType kind)
{
    loadImage(kImageBox, fileName, kind);
}

void CheckBox::loadTextureBackGroundSelected(const char* fileName, TextureResType kind)
{
    loadImage(kImageBoxPressed, fileName, kind);
}

void CheckBox::loadTextureFrontCross(const char* fileName, TextureResType kind)
{
    loadImage(kImageCross, fileName, kind);
}

void CheckBox::loadTextureBackGroundDisabled(const char* fileName, TextureResType kind)
{
    loadImage(kImageBoxDisabled, fileName, kind);
}

void CheckBox::loadTextureFrontCrossDisabled(const char* fileName, TextureResType kind)
{
    loadImage(kImageCrossDisabled, fileName, kind);
}

// A null or empty name leaves the image as it is. The name is copied first because storing it in
// m_imageFiles could overwrite the characters fileName points to. Fitting follows the load because
// it reads the sprite's new content size.
void CheckBox::loadImage(Image image, const char* fileName, TextureResType kind)
{
    if (!fileName || !*fileName)
        return;
    const std::string name = fileName; // may be this box's own stored name
    m_imageFiles[image] = name;
    m_imageKinds[image] = kind;
    TSSprite* sprite = m_images[image];
    loadImageRenderer(sprite, false, name.c_str(), kind, Rect());
    fitImage(image);
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(sprite);
}

// While the size is ignored, only the box sets it: a 40 by 40 box makes m_size 40 by 40, and a
// larger cross does not change that.
void CheckBox::fitImage(Image image)
{
    TSSprite* sprite = m_images[image];
    fitRenderer(sprite, false, m_ignoreSize, m_size, sprite->getContentSize());
    // The box is the check box's own size while that is ignored.
    if (m_ignoreSize && image == kImageBox)
        m_size = sprite->getContentSize();
}

void CheckBox::onSizeChanged()
{
    Widget::onSizeChanged();
    for (int image = 0; image < kImageCount; ++image)
        fitImage(static_cast<Image>(image));
}

const TSSize& CheckBox::getContentSize()
{
    return m_images[kImageBox]->getContentSize();
}

// Gives the normal box in every state, even while the pressed or disabled one is showing.
TSNode* CheckBox::getRendererNode()
{
    return m_images[kImageBox];
}

std::string CheckBox::getClassName()
{
    return "CheckBox";
}

void CheckBox::setAnchorPoint(const TSPoint& anchorPoint)
{
    Widget::setAnchorPoint(anchorPoint);
    for (TSSprite* image : m_images)
        image->setAnchorPoint(anchorPoint);
}

void CheckBox::updateFlippedX()
{
    for (TSSprite* image : m_images)
        image->setFlipX(m_flippedX);
}

void CheckBox::updateFlippedY()
{
    for (TSSprite* image : m_images)
        image->setFlipY(m_flippedY);
}

void CheckBox::updateTextureColor()
{
    for (TSSprite* image : m_images)
        updateColorToRenderer(image);
}

void CheckBox::updateTextureOpacity()
{
    for (TSSprite* image : m_images)
        updateOpacityToRenderer(image);
}

void CheckBox::updateTextureRGBA()
{
    for (TSSprite* image : m_images)
        updateRGBAToRenderer(image);
}

// ---------------------------------------------------------------------------
// State and looks

void CheckBox::setSelectedState(bool selected)
{
    // Sends no event, so code can set the state without the listener hearing of it; onTouchEnded
    // sends the event itself.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_images[kImageCross]->setVisible(m_selected);
}

// The cross is left alone here and in the pressed look, so a selected box keeps its cross while a
// finger is down.
void CheckBox::onPressStateNormal()
{
    m_images[kImageBox]->setVisible(true);
    m_images[kImageBoxPressed]->setVisible(false);
    m_images[kImageBoxDisabled]->setVisible(false);
    m_images[kImageCrossDisabled]->setVisible(false);
}

void CheckBox::onPressStatePressed()
{
    m_images[kImageBox]->setVisible(false);
    m_images[kImageBoxPressed]->setVisible(true);
    m_images[kImageBoxDisabled]->setVisible(false);
    m_images[kImageCrossDisabled]->setVisible(false);
}

void CheckBox::onPressStateDisabled()
{
    // The cross shows again only when the state next changes.
    m_images[kImageBox]->setVisible(false);
    m_images[kImageBoxPressed]->setVisible(false);
    m_images[kImageCross]->setVisible(false);
    m_images[kImageBoxDisabled]->setVisible(true);
    m_images[kImageCrossDisabled]->setVisible(m_selected);
}

// ---------------------------------------------------------------------------
// Touches and events

void CheckBox::onTouchEnded(TSTouch* touch, TSEvent* /*event*/)
{
    // The order is what listeners see: the touch listener is called while the old state still
    // holds, and the selection event goes out once the new one is set. Without focus neither is
    // called and the state stays, but the parent is still passed the touch.
    m_touchEnd = touch->getLocation();
    if (m_focused) {
        callTouchListener(kTouchEventEnded);
        if (m_selected) {
            setSelectedState(false);
            sendUnselectedEvent();
        } else {
            setSelectedState(true);
            sendSelectedEvent();
        }
    }
    setFocused(false);
    passTouchToParent(2, this, m_touchEnd);
}

void CheckBox::addEventListener(TSObject* target, SEL_CheckBoxEvent selector)
{
    m_eventListener.set(target, selector);
}

void CheckBox::sendSelectedEvent()
{
    m_eventListener.send(this, kCheckBoxEventSelected);
}

void CheckBox::sendUnselectedEvent()
{
    m_eventListener.send(this, kCheckBoxEventUnselected);
}

// ---------------------------------------------------------------------------
// Cloning

Widget* CheckBox::createCloneInstance()
{
    return CheckBox::create();
}

// Images never loaded in the model have empty names, which loadImage skips. A new clone is
// unselected with its cross hidden, so the early return in setSelectedState does no harm when the
// model is unselected too.
void CheckBox::copySpecialProperties(Widget* model)
{
    auto* box = dynamic_cast<CheckBox*>(model);
    if (!box)
        return;
    for (int image = 0; image < kImageCount; ++image)
        loadImage(static_cast<Image>(image), box->m_imageFiles[image].c_str(), box->m_imageKinds[image]);
    setSelectedState(box->m_selected);
}

} // namespace ui
} // namespace tessera
