/*
 * Draws a progress bar with one renderer node, either a plain sprite whose texture rectangle is
 * narrowed or a nine-slice sprite whose preferred width is reduced. Loading an image or resizing
 * the widget runs adaptBarRenderer, which works out m_totalLength; setPercent refuses values until
 * that length is positive. m_scale9Enabled decides which type m_barRenderer is cast to, so flag
 * and renderer have to change together, as they do in setScale9Enabled.
 */
#include "gui/UILoadingBar.h"

#include "gui/TSScale9Sprite.h"
#include "gui/UIWidgetImage.h"
#include "sprites/TSSprite.h"

using tessera::extension::TSScale9Sprite;

namespace tessera {
namespace ui {

LoadingBar::LoadingBar()
    : m_direction(kLoadingBarTypeLeft), m_percent(100), m_totalLength(0.0f), m_barRenderer(nullptr),
      m_barKind(kTextureResLocal), m_scale9Enabled(false), m_prevIgnoreSize(true)
{
}

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create()
{
    LoadingBar* bar = new LoadingBar();
    if (!bar->init()) {
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

void LoadingBar::initRenderer()
{
    m_barRenderer = createImageRenderer(false);
    m_barRenderer->setAnchorPoint(TSPoint(0.0f, 0.5f));
    TSNodeRGBA::addChild(m_barRenderer, -1, -1);
}

void LoadingBar::setDirection(LoadingBarType direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    anchorBarAtFillingEnd();
    placeBar();
}

// The anchor is the point that stays put when the bar gets shorter, so a bar filling from the
// right needs x = 1. Only a plain bar is flipped, because the cast to TSSprite would be wrong for
// the nine-slice renderer.
void LoadingBar::anchorBarAtFillingEnd()
{
    if (m_direction != kLoadingBarTypeLeft && m_direction != kLoadingBarTypeRight)
        return;
    const bool right = m_direction == kLoadingBarTypeRight;
    m_barRenderer->setAnchorPoint(TSPoint(right ? 1.0f : 0.0f, 0.5f));
    if (!m_scale9Enabled)
        static_cast<TSSprite*>(m_barRenderer)->setFlipX(right);
}

// Position 0 is the middle of the bar, so the filling end is half a length away: with
// m_totalLength 200, x is -100 when filling from the left and 100 from the right.
void LoadingBar::placeBar()
{
    if (m_direction == kLoadingBarTypeRight)
        m_barRenderer->setPosition(TSPoint(m_totalLength * 0.5f, 0.0f));
    else if (m_direction == kLoadingBarTypeLeft)
        m_barRenderer->setPosition(TSPoint(-m_totalLength * 0.5f, 0.0f));
}

void LoadingBar::loadTexture(const char* fileName, TextureResType kind)
{
    if (!fileName || !*fileName)
        return;
    const std::string name = fileName; // may be m_textureFile itself
    m_barKind = kind;
    m_textureFile = name;
    loadImageRenderer(m_barRenderer, m_scale9Enabled, name.c_str(), kind, m_capInsets);
    updateRGBAToRenderer(m_barRenderer);
    m_barTextureSize = rendererSize(m_barRenderer);
    anchorBarAtFillingEnd();
    adaptBarRenderer();
}

void LoadingBar::adaptBarRenderer()
{
    if (m_ignoreSize) {
        if (!m_scale9Enabled) {
            m_totalLength = m_barTextureSize.width;
            m_barRenderer->setScale(1.0f);
            m_size = m_barTextureSize;
        }
    } else {
        m_totalLength = m_size.width;
        if (m_scale9Enabled) {
            resizeScale9Bar();
        } else if (m_barTextureSize.width <= 0.0f || m_barTextureSize.height <= 0.0f) {
            // An image without area gives no ratio to scale by, so the scale is reset and the
            // position left as it was.
            m_barRenderer->setScale(1.0f);
            return;
        } else {
            fitRenderer(m_barRenderer, false, false, m_size, m_barTextureSize);
        }
    }
    placeBar();
}

void LoadingBar::setPercent(int percent)
{
    if (percent < 0 || percent > 100 || m_totalLength <= 0.0f)
        return;
    m_percent = percent;
    if (m_scale9Enabled) {
        resizeScale9Bar();
        return;
    }
    // The cut is measured in image widths, since the renderer's scale covers the difference to the
    // widget: a 100 wide image at 25 percent keeps a 25 wide rectangle, which covers 50 in a 200
    // wide widget.
    auto* sprite = static_cast<TSSprite*>(m_barRenderer);
    Rect rect = sprite->getTextureRect();
    rect.size.width = m_barTextureSize.width * (static_cast<float>(m_percent) / 100.0f);
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

void LoadingBar::resizeScale9Bar()
{
    static_cast<TSScale9Sprite*>(m_barRenderer)
        ->setPreferredSize(TSSize(static_cast<float>(m_percent) / 100.0f * m_totalLength, m_size.height));
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    if (enabled == m_scale9Enabled)
        return;
    // The flag goes first because loadTexture, setCapInsets and setPercent below read it to treat
    // m_barRenderer as the right type.
    m_scale9Enabled = enabled;
    TSNodeRGBA::removeChild(m_barRenderer, true);
    m_barRenderer = createImageRenderer(m_scale9Enabled);
    loadTexture(m_textureFile.c_str(), m_barKind);
    TSNodeRGBA::addChild(m_barRenderer, -1, -1);
    switchIgnoreSizeForScale9(this, m_scale9Enabled, m_prevIgnoreSize);
    setCapInsets(m_capInsets);
    // The new renderer shows the whole image after loadTexture, so the percent has to be applied
    // again.
    setPercent(m_percent);
}

void LoadingBar::setIgnoreSize(bool ignore)
{
    if (m_scale9Enabled && ignore)
        return;
    Widget::setIgnoreSize(ignore);
    m_prevIgnoreSize = ignore;
}

void LoadingBar::setCapInsets(const Rect& capInsets)
{
    m_capInsets = capInsets;
    setRendererCapInsets(m_barRenderer, m_scale9Enabled, capInsets);
}

void LoadingBar::onSizeChanged()
{
    Widget::onSizeChanged();
    adaptBarRenderer();
}

const TSSize& LoadingBar::getContentSize()
{
    return m_barTextureSize;
}

TSNode* LoadingBar::getRendererNode()
{
    return m_barRenderer;
}

std::string LoadingBar::getClassName()
{
    return "LoadingBar";
}

void LoadingBar::updateTextureColor()
{
    updateColorToRenderer(m_barRenderer);
}

void LoadingBar::updateTextureOpacity()
{
    updateOpacityToRenderer(m_barRenderer);
}

void LoadingBar::updateTextureRGBA()
{
    updateRGBAToRenderer(m_barRenderer);
}

Widget* LoadingBar::createCloneInstance()
{
    return LoadingBar::create();
}

void LoadingBar::copySpecialProperties(Widget* model)
{
    auto* bar = dynamic_cast<LoadingBar*>(model);
    if (!bar)
        return;
    // The order matters: setScale9Enabled uses m_prevIgnoreSize and creates the renderer that the
    // image is loaded into. setPercent needs a length, which loading can supply, and a later load
    // would undo its cut.
    m_prevIgnoreSize = bar->m_prevIgnoreSize;
    setScale9Enabled(bar->m_scale9Enabled);
    loadTexture(bar->m_textureFile.c_str(), bar->m_barKind);
    setCapInsets(bar->m_capInsets);
    setPercent(bar->m_percent);
    setDirection(bar->m_direction);
}

} // namespace ui
} // namespace tessera
