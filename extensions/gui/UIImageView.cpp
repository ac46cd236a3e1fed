/*
 * Draws one picture through a renderer that is either plain or nine-slice, and swaps that renderer
 * when the mode changes. Loading records the name and kind, puts the image into the current
 * renderer, measures it, fits it and then reapplies anchor, flips and colour. The stored name,
 * kind and cap insets are what a mode switch or a copy loads again from.
 */
#include "gui/UIImageView.h"

#include "gui/UIWidgetImage.h"

namespace tessera {
namespace ui {

ImageView::ImageView() : m_scale9Enabled(false), m_prevIgnoreSize(true), m_imageKind(kTextureResLocal) {}

ImageView::~ImageView() = default;

ImageView* ImageView::create()
{
    ImageView* view = new ImageView();
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

void ImageView::initRenderer()
{
    setRenderer(createImageRenderer(false));
}

void ImageView::loadTexture(const char* fileName, TextureResType kind)
{
    if (!fileName || !*fileName)
        return;
    const std::string name = fileName; // may be m_textureFile itself
    m_textureFile = name;
    m_imageKind = kind;
    loadImageRenderer(m_renderer, m_scale9Enabled, name.c_str(), kind, m_capInsets);
    // Measured before fitting, because adaptRenderer takes this size as the widget's own while the
    // size is ignored.
    m_imageTextureSize = rendererSize(m_renderer);
    adaptRenderer();
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(m_renderer);
}

void ImageView::adaptRenderer()
{
    // An ignored size gives a nine-slice image nothing to stretch to, so renderer and m_size stay
    // as they are.
    if (m_ignoreSize && m_scale9Enabled)
        return;
    fitRenderer(m_renderer, m_scale9Enabled, m_ignoreSize, m_size,
                m_ignoreSize ? m_imageTextureSize : rendererSize(m_renderer));
    if (m_ignoreSize)
        m_size = m_imageTextureSize;
}

void ImageView::setScale9Enabled(bool enabled)
{
    if (enabled == m_scale9Enabled)
        return;
    // The flag changes before the reload, since loadTexture tells the helpers by it which kind of
    // renderer they are handed.
    m_scale9Enabled = enabled;
    setRenderer(createImageRenderer(m_scale9Enabled));
    loadTexture(m_textureFile.c_str(), m_imageKind);
    switchIgnoreSizeForScale9(this, m_scale9Enabled, m_prevIgnoreSize);
    setCapInsets(m_capInsets);
}

void ImageView::setIgnoreSize(bool ignore)
{
    if (m_scale9Enabled && ignore)
        return;
    Widget::setIgnoreSize(ignore);
    m_prevIgnoreSize = ignore;
}

void ImageView::setCapInsets(const Rect& capInsets)
{
    m_capInsets = capInsets;
    setRendererCapInsets(m_renderer, m_scale9Enabled, capInsets);
}

const TSSize& ImageView::getContentSize()
{
    return m_imageTextureSize;
}

std::string ImageView::getClassName()
{
    return "ImageView";
}

void ImageView::updateFlippedX()
{
    flipRendererX(m_renderer, m_scale9Enabled, m_flippedX);
}

void ImageView::updateFlippedY()
{
    flipRendererY(m_renderer, m_scale9Enabled, m_flippedY);
}

Widget* ImageView::createCloneInstance()
{
    return ImageView::create();
}

void ImageView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ImageView*>(widget);
    if (!model)
        return;
    m_prevIgnoreSize = model->m_prevIgnoreSize;
    // The mode comes before the image, so that the model's picture is loaded into the matching
    // kind of renderer.
    setScale9Enabled(model->m_scale9Enabled);
    loadTexture(model->m_textureFile.c_str(), model->m_imageKind);
    setCapInsets(model->m_capInsets);
}

} // namespace ui
} // namespace tessera
