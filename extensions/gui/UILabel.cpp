#include "gui/UILabel.h"

#include <cmath>
#include <cstring>

#include "gui/UIWidgetImage.h"
#include "labels/TSLabelTTF.h"

namespace tessera {
namespace ui {

Label::Label()
    : m_touchScaleChangeEnabled(false), m_normalScale(1.0f, 1.0f), m_fontName("Thonburi"), m_fontSize(10),
      m_onSelectedScaleOffset(0.5f), m_labelRenderer(nullptr)
{
}

Label::~Label() = default;

Label* Label::create()
{
    Label* label = new Label();
    if (!label->init()) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

void Label::initRenderer()
{
    m_labelRenderer = TSLabelTTF::create();
    TSNodeRGBA::addChild(m_labelRenderer, -1, -1);
}

void Label::setText(const std::string& text)
{
    m_labelRenderer->setString(text.c_str());
    adaptLabelRenderer();
}

const char* Label::getStringValue()
{
    return m_labelRenderer->getString();
}

size_t Label::getStringLength()
{
    return std::strlen(m_labelRenderer->getString());
}

void Label::setFontSize(int size)
{
    m_fontSize = size;
    m_labelRenderer->setFontSize(static_cast<float>(size));
    adaptLabelRenderer();
}

void Label::setFontName(const std::string& name)
{
    m_fontName = name;
    m_labelRenderer->setFontName(name.c_str());
    adaptLabelRenderer();
}

void Label::setTextAreaSize(const TSSize& size)
{
    m_labelRenderer->setDimensions(size);
    adaptLabelRenderer();
}

void Label::setTextHorizontalAlignment(TextHAlignment alignment)
{
    m_labelRenderer->setHorizontalAlignment(alignment);
    adaptLabelRenderer();
}

void Label::setTextVerticalAlignment(TextVAlignment alignment)
{
    m_labelRenderer->setVerticalAlignment(alignment);
    adaptLabelRenderer();
}

void Label::setTouchScaleChangeEnabled(bool enabled)
{
    m_touchScaleChangeEnabled = enabled;
}

void Label::adaptLabelRenderer()
{
    if (m_ignoreSize) {
        m_labelRenderer->setDimensions(TSSize());
        m_labelRenderer->setScale(1.0f);
        m_size = m_labelRenderer->getContentSize();
        m_normalScale = TSPoint(1.0f, 1.0f);
        return;
    }
    m_labelRenderer->setDimensions(m_size);
    m_normalScale = fitRenderer(m_labelRenderer, false, false, m_size, m_labelRenderer->getContentSize());
}

void Label::onSizeChanged()
{
    Widget::onSizeChanged();
    adaptLabelRenderer();
}

void Label::onPressStateNormal()
{
    if (!m_touchScaleChangeEnabled)
        return;
    m_labelRenderer->setScaleX(m_normalScale.x);
    m_labelRenderer->setScaleY(m_normalScale.y);
}

void Label::onPressStatePressed()
{
    if (!m_touchScaleChangeEnabled)
        return;
    m_labelRenderer->setScaleX(m_normalScale.x + m_onSelectedScaleOffset);
    m_labelRenderer->setScaleY(m_normalScale.y + m_onSelectedScaleOffset);
}

void Label::onPressStateDisabled() {}

void Label::setAnchorPoint(const TSPoint& anchorPoint)
{
    TSNodeRGBA::setAnchorPoint(anchorPoint);
    if (m_labelRenderer)
        m_labelRenderer->setAnchorPoint(anchorPoint);
}

const TSSize& Label::getContentSize()
{
    return m_labelRenderer->getContentSize();
}

TSNode* Label::getRendererNode()
{
    return m_labelRenderer;
}

std::string Label::getClassName()
{
    return "Label";
}

void Label::updateFlippedX()
{
    flipRendererX(m_labelRenderer, false, m_flippedX);
}

void Label::updateFlippedY()
{
    flipRendererY(m_labelRenderer, false, m_flippedY);
}

void Label::updateTextureColor()
{
    updateColorToRenderer(m_labelRenderer);
}

void Label::updateTextureOpacity()
{
    updateOpacityToRenderer(m_labelRenderer);
}

void Label::updateTextureRGBA()
{
    updateRGBAToRenderer(m_labelRenderer);
}

Widget* Label::createCloneInstance()
{
    return Label::create();
}

void Label::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<Label*>(widget);
    if (!model)
        return;
    setFontName(model->m_fontName);
    setFontSize(static_cast<int>(std::trunc(model->m_labelRenderer->getFontSize())));
    setText(model->getStringValue());
    setTouchScaleChangeEnabled(model->m_touchScaleChangeEnabled);
    setTextHorizontalAlignment(model->m_labelRenderer->getHorizontalAlignment());
    setTextVerticalAlignment(model->m_labelRenderer->getVerticalAlignment());
    setTextAreaSize(model->m_labelRenderer->getDimensions());
}

} // namespace ui
} // namespace tessera
