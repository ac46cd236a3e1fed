/*
 * Draws a slider from three children stacked by z order (bar, progress bar, ball) and turns touch
 * positions into a whole percent. An image load or a size change runs adaptBarRenderer, which sets
 * m_barLength, before adaptProgressBarRenderer, which reads it. Both then normally call
 * setPercent, which places the ball and cuts the progress bar to length. Touches reach setPercent
 * by way of setPercentAt, and the listener is told separately afterwards. Positions count from the
 * bar's middle, so the bar runs from -m_barLength / 2 to m_barLength / 2.
 */
#include "gui/UISlider.h"

#include "gui/TSScale9Sprite.h"
#include "gui/UIWidgetImage.h"
#include "input/TSTouch.h"
#include "sprites/TSSprite.h"

using tessera::extension::TSScale9Sprite;

namespace tessera {
namespace ui {

Slider::Slider()
    : m_barRenderer(nullptr), m_progressBarRenderer(nullptr), m_ballNormal(nullptr), m_ballPressed(nullptr),
      m_ballDisabled(nullptr), m_ball(nullptr), m_barLength(0.0f), m_percent(0), m_scale9Enabled(false),
      m_prevIgnoreSize(true), m_barKind(kTextureResLocal), m_progressBarKind(kTextureResLocal),
      m_ballNormalKind(kTextureResLocal), m_ballPressedKind(kTextureResLocal), m_ballDisabledKind(kTextureResLocal)
{
}

Slider::~Slider() = default;

Slider* Slider::create()
{
    Slider* slider = new Slider();
    if (!slider->init()) {
        // Not yet in the autorelease pool, so a slider that failed to start must be deleted by
        // hand.
        delete slider;
        return nullptr;
    }
    slider->autorelease();
    return slider;
}

bool Slider::init()
{
    if (!Widget::init())
        return false;
    setTouchEnabled(true);
    return true;
}

void Slider::initRenderer()
{
    m_barRenderer = createImageRenderer(false);
    m_progressBarRenderer = createImageRenderer(false);
    // Anchored at the middle of its left edge, so that a change of width moves only the right end.
    m_progressBarRenderer->setAnchorPoint(TSPoint(0.0f, 0.5f));
    TSNodeRGBA::addChild(m_barRenderer, -3, -1);
    TSNodeRGBA::addChild(m_progressBarRenderer, -2, -1);
    m_ballNormal = TSSprite::create();
    m_ballPressed = TSSprite::create();
    m_ballDisabled = TSSprite::create();
    m_ballPressed->setVisible(false);
    m_ballDisabled->setVisible(false);
    m_ball = TSNode::create();
    // The three images share one parent: setPercent moves them together, while showBall only
    // switches which one is visible.
    m_ball->addChild(m_ballNormal);
    m_ball->addChild(m_ballPressed);
    m_ball->addChild(m_ballDisabled);
    TSNodeRGBA::addChild(m_ball, -1, -1);
}

// ---------------------------------------------------------------------------
// Images

void Slider::loadBarTexture(const char* fileName, TextureResType kind)
{
    // An image that was not loaded has an empty name, which setScale9Enabled and
    // copySpecialProperties pass on without a check; it stops here and leaves the renderer alone.
    if (!fileName || !*fileName)
        return;
    const std::string name = fileName; // may be m_barFile itself
    m_barFile = name;
    m_barKind = kind;
    loadImageRenderer(m_barRenderer, m_scale9Enabled, name.c_str(), kind, Rect());
    updateRGBAToRenderer(m_barRenderer);
    // The bar goes first, since it settles m_barLength and, while the size is ignored, m_size; the
    // progress bar's fit reads both.
    adaptBarRenderer();
    adaptProgressBarRenderer();
}

void Slider::loadProgressBarTexture(const char* fileName, TextureResType kind)
{
    if (!fileName || !*fileName)
        return;
    const std::string name = fileName; // may be m_progressBarFile itself
    m_progressBarFile = name;
    m_progressBarKind = kind;
    loadImageRenderer(m_progressBarRenderer, m_scale9Enabled, name.c_str(), kind, Rect());
    updateRGBAToRenderer(m_progressBarRenderer);
    m_progressBarRenderer->setAnchorPoint(TSPoint(0.0f, 0.5f));
    // Kept because setPercent later crops the sprite, while the fit and the crop both start from
    // the uncropped size.
    m_progressBarTextureSize = rendererSize(m_progressBarRenderer);
    adaptProgressBarRenderer();
}

void Slider::loadBallTextures(const char* normal, const char* pressed, const char* disabled, TextureResType kind)
{
    loadBallTextureNormal(normal, kind);
    loadBallTexturePressed(pressed, kind);
    loadBallTextureDisabled(disabled, kind);
}

void Slider::loadBallTextureNormal(const char* fileName, TextureResType kind)
{
    loadBallImage(m_ballNormal, m_ballNormalFile, m_ballNormalKind, fileName, kind);
}

void Slider::loadBallTexturePressed(const char* fileName, TextureResType kind)
{
    loadBallImage(m_ballPressed, m_ballPressedFile, m_ballPressedKind, fileName, kind);
}

void Slider::loadBallTextureDisabled(const char* fileName, TextureResType kind)
{
    loadBallImage(m_ballDisabled, m_ballDisabledFile, m_ballDisabledKind, fileName, kind);
}

void Slider::loadBallImage(TSSprite* ball, std::string& file, TextureResType& kindField, const char* fileName,
                           TextureResType kind)
{
    if (!fileName || !*fileName)
        return;
    // file and kindField refer to the members of the ball image being loaded, so its name and kind
    // stay known for a later clone.
    file = fileName;
    kindField = kind;
    loadImageRenderer(ball, false, file.c_str(), kind, Rect());
    updateRGBAToRenderer(ball);
}

void Slider::adaptBarRenderer()
{
    if (m_ignoreSize) {
        m_barRenderer->setScale(1.0f);
        // While the size is ignored, the widget takes the size of the bar image instead of the
        // other way round.
        m_size = rendererSize(m_barRenderer);
        m_barLength = m_size.width;
    } else {
        m_barLength = m_size.width;
        if (m_scale9Enabled) {
            static_cast<TSScale9Sprite*>(m_barRenderer)->setPreferredSize(m_size);
        } else {
            const TSSize natural = rendererSize(m_barRenderer);
            // An image without area gives no ratio to scale by, so the bar stays at scale 1.
            // m_barLength is already set by then.
            if (natural.width <= 0.0f || natural.height <= 0.0f) {
                m_barRenderer->setScale(1.0f);
                return;
            }
            fitRenderer(m_barRenderer, false, false, m_size, natural);
        }
    }
    // The percent is the same but the bar's length may not be, so the ball and the progress bar's
    // end are worked out again.
    setPercent(m_percent);
}

void Slider::adaptProgressBarRenderer()
{
    if (!m_ignoreSize) {
        if (m_scale9Enabled) {
            static_cast<TSScale9Sprite*>(m_progressBarRenderer)->setPreferredSize(m_size);
            // In nine-slice mode the stretched size replaces the image's own, because setPercent
            // takes the height from here whenever it sets a new width.
            m_progressBarTextureSize = rendererSize(m_progressBarRenderer);
        } else if (m_progressBarTextureSize.width <= 0.0f || m_progressBarTextureSize.height <= 0.0f) {
            m_progressBarRenderer->setScale(1.0f);
            return;
        } else {
            fitRenderer(m_progressBarRenderer, false, false, m_size, m_progressBarTextureSize);
        }
    } else if (!m_scale9Enabled && m_progressBarTextureSize.width > 0.0f &&
               m_progressBarTextureSize.height > 0.0f) {
        // The progress bar takes the bar's size; without an image its scale stays.
        fitRenderer(m_progressBarRenderer, false, false, m_size, m_progressBarTextureSize);
    }
    // The bar's left end: for a bar 200 long this is x = -100, from where the progress bar grows
    // to the right.
    m_progressBarRenderer->setPosition(TSPoint(-m_barLength * 0.5f, 0.0f));
    setPercent(m_percent);
}

void Slider::setScale9Enabled(bool enabled)
{
    if (enabled == m_scale9Enabled)
        return;
    // The flag and both nodes must change before anything is loaded: each load can end in
    // setPercent, which casts m_progressBarRenderer to the type that m_scale9Enabled tells it.
    m_scale9Enabled = enabled;
    TSNodeRGBA::removeChild(m_barRenderer, true);
    TSNodeRGBA::removeChild(m_progressBarRenderer, true);
    m_barRenderer = createImageRenderer(m_scale9Enabled);
    m_progressBarRenderer = createImageRenderer(m_scale9Enabled);
    loadBarTexture(m_barFile.c_str(), m_barKind);
    loadProgressBarTexture(m_progressBarFile.c_str(), m_progressBarKind);
    TSNodeRGBA::addChild(m_barRenderer, -3, -1);
    TSNodeRGBA::addChild(m_progressBarRenderer, -2, -1);
    switchIgnoreSizeForScale9(this, m_scale9Enabled, m_prevIgnoreSize);
    // The new nodes have not been given the centre slices set earlier, so both are applied again
    // from the members, which keep them in either mode.
    setCapInsetsBarRenderer(m_barCapInsets);
    setCapInsetsProgressBarRenderer(m_progressBarCapInsets);
}

void Slider::setIgnoreSize(bool ignore)
{
    // In nine-slice mode a request for true returns before m_prevIgnoreSize is written, so the
    // remembered choice is left alone too.
    if (m_scale9Enabled && ignore)
        return;
    Widget::setIgnoreSize(ignore);
    m_prevIgnoreSize = ignore;
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets)
{
    m_barCapInsets = capInsets;
    setRendererCapInsets(m_barRenderer, m_scale9Enabled, capInsets);
}

void Slider::setCapInsetsProgressBarRenderer(const Rect& capInsets)
{
    m_progressBarCapInsets = capInsets;
    setRendererCapInsets(m_progressBarRenderer, m_scale9Enabled, capInsets);
}

void Slider::onSizeChanged()
{
    Widget::onSizeChanged();
    adaptBarRenderer();
    adaptProgressBarRenderer();
}

const TSSize& Slider::getContentSize()
{
    return m_barRenderer->getContentSize();
}

TSNode* Slider::getRendererNode()
{
    return m_barRenderer;
}

std::string Slider::getClassName()
{
    return "Slider";
}

// ---------------------------------------------------------------------------
// Percent

void Slider::setPercent(int percent)
{
    if (percent > 100)
        percent = 100;
    if (percent < 0)
        percent = 0;
    m_percent = percent;
    const float ratio = static_cast<float>(m_percent) / 100.0f;
    const float distance = m_barLength * ratio;
    // With a bar 200 long and 25 percent, distance is 50 and the ball stands at -100 + 50 = -50.
    m_ball->setPosition(TSPoint(-m_barLength * 0.5f + distance, 0.0f));
    if (m_scale9Enabled) {
        // A nine-slice bar is resized rather than cropped, so its width is the distance itself, in
        // the widget's own units.
        static_cast<TSScale9Sprite*>(m_progressBarRenderer)
            ->setPreferredSize(TSSize(distance, m_progressBarTextureSize.height));
        return;
    }
    auto* sprite = static_cast<TSSprite*>(m_progressBarRenderer);
    Rect rect = sprite->getTextureRect();
    // The crop is measured in the image's units, and the node's scale does the rest: an image 100
    // wide fitted to a bar 200 long is cut to 25 at 25 percent and shows as 50, which is where the
    // ball is.
    rect.size.width = m_progressBarTextureSize.width * ratio;
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

float Slider::percentFromBallPosition(float x) const
{
    // A bar without length has no place for the finger: it stays at 0.
    if (m_barLength <= 0.0f)
        return 0.0f;
    // The reverse of the ball's placing in setPercent: on a bar 200 long, x = -50 gives (-50 +
    // 100) / 200 * 100 = 25. Beyond the ends the result leaves 0..100, and setPercentAt clamps it.
    return (x + m_barLength * 0.5f) / m_barLength * 100.0f;
}

void Slider::setPercentAt(float x)
{
    float percent = percentFromBallPosition(x);
    // Clamped before the cut, so that no far-off finger overflows the whole number.
    if (percent > 100.0f)
        percent = 100.0f;
    // Negated so that a NaN, for which every ordered comparison is false, also ends up as 0 and
    // does not reach the cast.
    if (!(percent > 0.0f))
        percent = 0.0f;
    setPercent(static_cast<int>(percent));
}

// ---------------------------------------------------------------------------
// Touches and looks

bool Slider::onTouchBegan(TSTouch* touch, TSEvent* event)
{
    // Comes first because m_hit and m_touchStart, read below, are not set in this class.
    const bool taken = Widget::onTouchBegan(touch, event);
    if (m_hit) {
        // The test is m_hit and not the returned value, which is only handed back to the caller.
        setPercentAt(convertToNodeSpace(m_touchStart).x);
        sendPercentChangedEvent();
    }
    return taken;
}

void Slider::onTouchMoved(TSTouch* touch, TSEvent* /*event*/)
{
    m_touchMove = touch->getLocation();
    // In the widget's node space x = 0 is the bar's middle, as percentFromBallPosition expects.
    const TSPoint local = convertToNodeSpace(m_touchMove);
    m_ball->setPosition(TSPoint(local.x, 0.0f));
    setPercentAt(local.x);
    sendPercentChangedEvent();
}

void Slider::addEventListener(TSObject* target, SEL_SliderEvent selector)
{
    m_eventListener.set(target, selector);
}

void Slider::sendPercentChangedEvent()
{
    // Goes out for every touch step, even when the whole percent is the same as before.
    m_eventListener.send(this, kSliderEventPercentChanged);
}

void Slider::showBall(TSSprite* ball)
{
    m_ballNormal->setVisible(ball == m_ballNormal);
    m_ballPressed->setVisible(ball == m_ballPressed);
    m_ballDisabled->setVisible(ball == m_ballDisabled);
}

void Slider::onPressStateNormal()
{
    showBall(m_ballNormal);
}

void Slider::onPressStatePressed()
{
    showBall(m_ballPressed);
}

void Slider::onPressStateDisabled()
{
    showBall(m_ballDisabled);
}

void Slider::updateTextureColor()
{
    // The casts give all elements of the braced list one type, without which the loop could not
    // deduce it.
    for (TSNode* renderer : {m_barRenderer, m_progressBarRenderer, static_cast<TSNode*>(m_ballNormal),
                             static_cast<TSNode*>(m_ballPressed), static_cast<TSNode*>(m_ballDisabled)})
        updateColorToRenderer(renderer);
}

void Slider::updateTextureOpacity()
{
    for (TSNode* renderer : {m_barRenderer, m_progressBarRenderer, static_cast<TSNode*>(m_ballNormal),
                             static_cast<TSNode*>(m_ballPressed), static_cast<TSNode*>(m_ballDisabled)})
        updateOpacityToRenderer(renderer);
}

void Slider::updateTextureRGBA()
{
    updateTextureColor();
    updateTextureOpacity();
}

// ---------------------------------------------------------------------------
// Cloning

Widget* Slider::createCloneInstance()
{
    return Slider::create();
}

void Slider::copySpecialProperties(Widget* model)
{
    // A model of another widget type yields null, and this slider then keeps its own settings.
    auto* slider = dynamic_cast<Slider*>(model);
    if (!slider)
        return;
    // Must precede setScale9Enabled, which hands this value to switchIgnoreSizeForScale9.
    m_prevIgnoreSize = slider->m_prevIgnoreSize;
    setScale9Enabled(slider->m_scale9Enabled);
    loadBarTexture(slider->m_barFile.c_str(), slider->m_barKind);
    loadProgressBarTexture(slider->m_progressBarFile.c_str(), slider->m_progressBarKind);
    loadBallTextureNormal(slider->m_ballNormalFile.c_str(), slider->m_ballNormalKind);
    loadBallTexturePressed(slider->m_ballPressedFile.c_str(), slider->m_ballPressedKind);
    loadBallTextureDisabled(slider->m_ballDisabledFile.c_str(), slider->m_ballDisabledKind);
    // Set last, when the bar's length and the progress image that it is measured against are in
    // place.
    setPercent(slider->m_percent);
}

} // namespace ui
} // namespace tessera
