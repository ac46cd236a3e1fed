/*
 * Keeps one renderer node as the widget's child and passes anchor point, colour and opacity on to
 * it. A derived widget hands the node over through setRenderer; later size changes arrive at
 * onSizeChanged, where adaptRenderer settles whether the widget or the node gives the size. Until
 * then m_renderer is null, which the anchor, size and fitting methods allow for.
 */
#include "gui/UISingleRendererWidget.h"

#include "gui/UIWidgetImage.h"

namespace tessera {
namespace ui {

SingleRendererWidget::SingleRendererWidget() : m_renderer(nullptr) {}

SingleRendererWidget::~SingleRendererWidget() = default;

void SingleRendererWidget::setRenderer(TSNode* renderer)
{
    if (m_renderer)
        TSNodeRGBA::removeChild(m_renderer, true);
    m_renderer = renderer;
    TSNodeRGBA::addChild(m_renderer, -1, -1);
}

void SingleRendererWidget::setAnchorPoint(const TSPoint& anchorPoint)
{
    TSNodeRGBA::setAnchorPoint(anchorPoint);
    if (m_renderer)
        m_renderer->setAnchorPoint(anchorPoint);
}

const TSSize& SingleRendererWidget::getContentSize()
{
    return m_renderer ? m_renderer->getContentSize() : m_size;
}

TSNode* SingleRendererWidget::getRendererNode()
{
    return m_renderer;
}

void SingleRendererWidget::onSizeChanged()
{
    Widget::onSizeChanged();
    adaptRenderer();
}

void SingleRendererWidget::adaptRenderer()
{
    if (!m_renderer)
        return;
    fitRenderer(m_renderer, false, m_ignoreSize, m_size, m_renderer->getContentSize());
    // Written straight to m_size, so taking the node's size does not set off another
    // onSizeChanged.
    if (m_ignoreSize)
        m_size = m_renderer->getContentSize();
}

void SingleRendererWidget::updateTextureColor()
{
    updateColorToRenderer(m_renderer);
}

void SingleRendererWidget::updateTextureOpacity()
{
    updateOpacityToRenderer(m_renderer);
}

void SingleRendererWidget::updateTextureRGBA()
{
    updateRGBAToRenderer(m_renderer);
}

} // namespace ui
} // namespace tessera
