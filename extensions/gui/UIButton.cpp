/*
 * Draws a push button from three image renderers, one for each look, and a title label over them.
 * Images pass through loadLook, which records name and kind, loads and measures the image and has
 * fitLook scale it to the button. The onPressState methods then choose what shows by visibility
 * and work from the stored rest scales. Those records also let setScale9Enabled build the
 * renderers anew and let a clone be filled from its model. The renderers must exist before an
 * image is loaded or a look shown; the label can come later.
 */
#include "gui/UIButton.h"

#include "actions/TSActionInterval.h"
#include "gui/UIWidgetImage.h"
#include "labels/TSLabelTTF.h"

namespace tessera {
namespace ui {

namespace {

/** How much the pressed look grows. */
constexpr float kPressedZoom = 0.1f;
/** How long the press zoom takes, in seconds. */
constexpr float kZoomDuration = 0.05f;

/** Z order of the images and of the title; renderer nodes carry tag -1. */
constexpr int kImageZOrder = -2;
// One above the images but below zero, so the title draws over all looks while children at z order
// 0 or more draw over the title.
constexpr int kTitleZOrder = -1;
constexpr int kRendererTag = -1;

void setRendererScale(TSNode* renderer, const TSPoint& scale)
{
    renderer->setScaleX(scale.x);
    renderer->setScaleY(scale.y);
}

// The zoom starts from whatever scale the renderer has now. Callers stop its running actions
// first, as two scale actions on one node would both write its scale.
void zoomTo(TSNode* renderer, const TSPoint& scale)
{
    renderer->runAction(TSScaleTo::create(kZoomDuration, scale.x, scale.y));
}

} // namespace

Button::Button()
    : m_titleRenderer(nullptr), m_titleArrivalOrder(0), m_prevIgnoreSize(true), m_scale9Enabled(false),
      m_pressedActionEnabled(false), m_titleColor{255, 255, 255}
{
}

Button::~Button() = default;

Button* Button::create()
{
    Button* button = new Button();
    if (!button->init()) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

bool Button::init()
{
    if (!Widget::init())
        return false;
    setTouchEnabled(true);
    return true;
}

void Button::initRenderer()
{
    for (Look& look : m_looks) {
        look.m_renderer = createImageRenderer(false);
        TSNodeRGBA::addChild(look.m_renderer, kImageZOrder, kRendererTag);
    }
    // The title is made when first asked for; it takes its place among the
    // renderers as if made with them.
    m_titleArrivalOrder = m_looks[kLookCount - 1].m_renderer->getArrivalOrder();
}

// The title's getters come through here as well as its setters, so even reading the text or font
// makes the label. A new label has missed earlier changes, so it gets position, flips and colour
// from the button's members.
TSLabelTTF* Button::titleRenderer()
{
    if (!m_titleRenderer) {
        m_titleRenderer = TSLabelTTF::create();
        TSNodeRGBA::addChild(m_titleRenderer, kTitleZOrder, kRendererTag);
        m_titleRenderer->setArrivalOrder(m_titleArrivalOrder);
        placeTitle();
        m_titleRenderer->setFlipX(m_flippedX);
        m_titleRenderer->setFlipY(m_flippedY);
        m_titleRenderer->updateDisplayedColor(m_titleColor);
    }
    return m_titleRenderer;
}

// ---------------------------------------------------------------------------
// Images

void Button::loadTextures(const char* normal, const char* pressed, const char* disabled, TextureResType kind)
{
    loadTextureNormal(normal, kind);
    loadTexturePressed(pressed, kind);
    loadTextureDisabled(disabled, kind);
}

void Button::loadTextureNormal(const char* fileName, TextureResType kind)
{
    loadLook(kNormalLook, fileName, kind);
}

void Button::loadTexturePressed(const char* fileName, TextureResType kind)
{
    loadLook(kPressedLook, fileName, kind);
}

void Button::loadTextureDisabled(const char* fileName, TextureResType kind)
{
    loadLook(kDisabledLook, fileName, kind);
}

// The order matters: fitLook needs the size measured after the load, and the new image must then
// be given the button's anchor, flips and colour. A null or empty name returns before anything
// changes, so callers can pass the stored name of a look that was never loaded.
void Button::loadLook(LookIndex index, const char* fileName, TextureResType kind)
{
    if (!fileName || !*fileName)
        return;
    Look& look = m_looks[index];
    // setScale9Enabled passes this same look's m_fileName.c_str(), so the assignment below could
    // overwrite or free the characters fileName points to.
    const std::string name = fileName; // may be the look's own name
    look.m_fileName = name;
    look.m_kind = kind;
    loadImageRenderer(look.m_renderer, m_scale9Enabled, name.c_str(), kind, look.m_capInsets);
    look.m_textureSize = rendererSize(look.m_renderer);
    fitLook(index);
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(look.m_renderer);
    look.m_loaded = true;
}

// While the size is ignored the button takes that of the normal image: a 120 by 40 image makes
// m_size 120 by 40. The other two looks never change it. The scale is kept as the rest scale to
// which the press zoom is added.
void Button::fitLook(LookIndex index)
{
    Look& look = m_looks[index];
    if (m_ignoreSize && m_scale9Enabled)
        return;
    look.m_scale = fitRenderer(look.m_renderer, m_scale9Enabled, m_ignoreSize, m_size, look.m_textureSize);
    if (m_ignoreSize && index == kNormalLook)
        m_size = look.m_textureSize;
}

void Button::onSizeChanged()
{
    Widget::onSizeChanged();
    for (int index = 0; index < kLookCount; ++index)
        fitLook(static_cast<LookIndex>(index));
    placeTitle();
}

// Replaces all three renderers, then gives the new ones what the old ones held: image, cap insets
// and look.
void Button::setScale9Enabled(bool enabled)
{
    if (enabled == m_scale9Enabled)
        return;
    m_brightStyle = kBrightNone;
    m_scale9Enabled = enabled;
    for (Look& look : m_looks) {
        // Removal may free the old node, so m_renderer is replaced at once. The new renderers are
        // loaded before they join the tree below.
        TSNodeRGBA::removeChild(look.m_renderer, true);
        look.m_renderer = createImageRenderer(m_scale9Enabled);
    }
    for (int index = 0; index < kLookCount; ++index) {
        // A look never loaded keeps its empty renderer.
        loadLook(static_cast<LookIndex>(index), m_looks[index].m_fileName.c_str(), m_looks[index].m_kind);
    }
    for (Look& look : m_looks)
        TSNodeRGBA::addChild(look.m_renderer, kImageZOrder, kRendererTag);
    switchIgnoreSizeForScale9(this, m_scale9Enabled, m_prevIgnoreSize);
    for (int index = 0; index < kLookCount; ++index)
        setLookCapInsets(static_cast<LookIndex>(index), m_looks[index].m_capInsets);
    // The new renderers have not been through an onPressState method, so the bright state is given
    // again to settle which of them shows.
    setBright(m_bright);
}

// A refused call leaves m_prevIgnoreSize alone too, as setScale9Enabled hands that value to
// switchIgnoreSizeForScale9.
void Button::setIgnoreSize(bool ignore)
{
    if (m_scale9Enabled && ignore)
        return;
    Widget::setIgnoreSize(ignore);
    m_prevIgnoreSize = ignore;
}

void Button::setCapInsets(const Rect& capInsets)
{
    for (int index = 0; index < kLookCount; ++index)
        setLookCapInsets(static_cast<LookIndex>(index), capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    setLookCapInsets(kNormalLook, capInsets);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    setLookCapInsets(kPressedLook, capInsets);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    setLookCapInsets(kDisabledLook, capInsets);
}

// The insets are stored in plain mode as well, ready for when setScale9Enabled turns nine-slice
// on.
void Button::setLookCapInsets(LookIndex index, const Rect& capInsets)
{
    m_looks[index].m_capInsets = capInsets;
    setRendererCapInsets(m_looks[index].m_renderer, m_scale9Enabled, capInsets);
}

// This is the size measured at the last load, not m_size: a plain 120 by 40 image scaled to a 200
// by 80 button still gives 120 by 40.
const TSSize& Button::getContentSize()
{
    return m_looks[kNormalLook].m_textureSize;
}

TSNode* Button::getRendererNode()
{
    if (!m_bright)
        return m_looks[kDisabledLook].m_renderer;
    switch (m_brightStyle) {
    case kBrightNormal:
        return m_looks[kNormalLook].m_renderer;
    case kBrightHighlight:
        return m_looks[kPressedLook].m_renderer;
    default:
        return nullptr;
    }
}

std::string Button::getClassName()
{
    return "Button";
}

// ---------------------------------------------------------------------------
// Looks

void Button::onPressStateNormal()
{
    Look& normal = m_looks[kNormalLook];
    Look& pressed = m_looks[kPressedLook];
    normal.m_renderer->setVisible(true);
    pressed.m_renderer->setVisible(false);
    m_looks[kDisabledLook].m_renderer->setVisible(false);
    if (pressed.m_loaded) {
        if (m_pressedActionEnabled) {
            normal.m_renderer->stopAllActions();
            pressed.m_renderer->stopAllActions();
            // The press left the normal image at the grown scale, so the zoom runs from there back
            // to rest. The pressed image, now hidden, is set back at once, ready to grow again.
            zoomTo(normal.m_renderer, normal.m_scale);
            setRendererScale(pressed.m_renderer, pressed.m_scale);
        }
    } else {
        normal.m_renderer->stopAllActions();
        setRendererScale(normal.m_renderer, normal.m_scale);
    }
}

// The press adds a fixed 0.1 to each axis of the rest scale instead of multiplying it: 1.0 becomes
// 1.1 and 2.0 becomes 2.1. With a pressed image loaded this needs m_pressedActionEnabled; without
// one the normal image grows whatever the flag says.
void Button::onPressStatePressed()
{
    Look& normal = m_looks[kNormalLook];
    Look& pressed = m_looks[kPressedLook];
    m_looks[kDisabledLook].m_renderer->setVisible(false);
    if (pressed.m_loaded) {
        normal.m_renderer->setVisible(false);
        pressed.m_renderer->setVisible(true);
        if (m_pressedActionEnabled) {
            normal.m_renderer->stopAllActions();
            pressed.m_renderer->stopAllActions();
            const TSPoint zoomed(pressed.m_scale.x + kPressedZoom, pressed.m_scale.y + kPressedZoom);
            zoomTo(pressed.m_renderer, zoomed);
            // The hidden normal image takes the scale the pressed one is heading for, so that on
            // release it appears grown and can shrink from there.
            setRendererScale(normal.m_renderer, zoomed);
        }
    } else {
        // Without a pressed image the normal one grows at once.
        normal.m_renderer->setVisible(true);
        pressed.m_renderer->setVisible(true);
        normal.m_renderer->stopAllActions();
        setRendererScale(normal.m_renderer,
                         TSPoint(normal.m_scale.x + kPressedZoom, normal.m_scale.y + kPressedZoom));
    }
}

void Button::onPressStateDisabled()
{
    m_looks[kNormalLook].m_renderer->setVisible(false);
    m_looks[kPressedLook].m_renderer->setVisible(false);
    m_looks[kDisabledLook].m_renderer->setVisible(true);
    setRendererScale(m_looks[kNormalLook].m_renderer, m_looks[kNormalLook].m_scale);
    setRendererScale(m_looks[kPressedLook].m_renderer, m_looks[kPressedLook].m_scale);
}

// ---------------------------------------------------------------------------
// Anchor, title, flips and colour

void Button::setAnchorPoint(const TSPoint& anchorPoint)
{
    TSNodeRGBA::setAnchorPoint(anchorPoint);
    for (Look& look : m_looks)
        if (look.m_renderer)
            look.m_renderer->setAnchorPoint(anchorPoint);
    placeTitle();
}

// Positions count from the anchor, so the centre lies at the size times (0.5 - anchor). A 200 by
// 80 button puts its title at (100, 40) with anchor (0, 0) and at (0, 0) with anchor (0.5, 0.5).
// Without a label this does nothing; titleRenderer calls it once there is one.
void Button::placeTitle()
{
    if (m_titleRenderer)
        m_titleRenderer->setPosition(
            TSPoint(m_size.width * (0.5f - m_anchorPoint.x), m_size.height * (0.5f - m_anchorPoint.y)));
}

void Button::setTitleText(const std::string& text)
{
    titleRenderer()->setString(text.c_str());
}

const char* Button::getTitleText()
{
    return titleRenderer()->getString();
}

void Button::setTitleColor(const tsColorRGB8& color)
{
    m_titleColor = color;
    // A label made later takes the colour then.
    if (m_titleRenderer)
        m_titleRenderer->updateDisplayedColor(color);
}

void Button::setTitleFontSize(float size)
{
    titleRenderer()->setFontSize(size);
}

float Button::getTitleFontSize()
{
    return titleRenderer()->getFontSize();
}

void Button::setTitleFontName(const char* fontName)
{
    titleRenderer()->setFontName(fontName);
}

const char* Button::getTitleFontName()
{
    return titleRenderer()->getFontName();
}

// Only the flag changes here; the scales follow at the next change of press state.
void Button::setPressedActionEnabled(bool enabled)
{
    m_pressedActionEnabled = enabled;
}

void Button::updateFlippedX()
{
    if (m_titleRenderer)
        m_titleRenderer->setFlipX(m_flippedX);
    for (Look& look : m_looks)
        flipRendererX(look.m_renderer, m_scale9Enabled, m_flippedX);
}

void Button::updateFlippedY()
{
    if (m_titleRenderer)
        m_titleRenderer->setFlipY(m_flippedY);
    for (Look& look : m_looks)
        flipRendererY(look.m_renderer, m_scale9Enabled, m_flippedY);
}

void Button::updateTextureColor()
{
    for (Look& look : m_looks)
        updateColorToRenderer(look.m_renderer);
}

void Button::updateTextureOpacity()
{
    for (Look& look : m_looks)
        updateOpacityToRenderer(look.m_renderer);
}

void Button::updateTextureRGBA()
{
    for (Look& look : m_looks)
        updateRGBAToRenderer(look.m_renderer);
}

// ---------------------------------------------------------------------------
// Cloning

Widget* Button::createCloneInstance()
{
    return Button::create();
}

// The mode is set before the images are loaded, so that each goes straight into the right kind of
// renderer. A model that is no Button is ignored.
void Button::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<Button*>(widget);
    if (!model)
        return;
    // Goes first because setScale9Enabled reads it.
    m_prevIgnoreSize = model->m_prevIgnoreSize;
    setScale9Enabled(model->m_scale9Enabled);
    for (int index = 0; index < kLookCount; ++index) {
        const Look& look = model->m_looks[index];
        loadLook(static_cast<LookIndex>(index), look.m_fileName.c_str(), look.m_kind);
    }
    for (int index = 0; index < kLookCount; ++index)
        setLookCapInsets(static_cast<LookIndex>(index), model->m_looks[index].m_capInsets);
    // A model without a title label has the label's defaults: so has the copy.
    if (model->m_titleRenderer) {
        // The getters would make a label in a model that had none, which is why they are called
        // only after the test.
        setTitleText(model->getTitleText());
        setTitleFontName(model->getTitleFontName());
        setTitleFontSize(model->getTitleFontSize());
    }
    setTitleColor(model->m_titleColor);
    setPressedActionEnabled(model->m_pressedActionEnabled);
}

} // namespace ui
} // namespace tessera
