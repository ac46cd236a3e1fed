/*
 * Shows text through a TrueType label node that serves as the widget's renderer. The text, font
 * and alignment setters write to that node and then run adaptRenderer, which settles the size one
 * way or the other: the widget takes the size of the text, or the text is laid out in the widget's
 * size and scaled to it. The same step refreshes m_normalScale, from which the press handlers
 * work.
 */
#include "gui/UILabel.h"

#include "gui/UIWidgetImage.h"
#include "labels/TSLabelTTF.h"

namespace tessera {
namespace ui {

Label::Label()
    : m_touchScaleChangeEnabled(false), m_normalScale(1.0f, 1.0f), m_fontName("Thonburi"), m_fontSize(10),
      m_onSelectedScaleOffset(0.5f)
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
    setRenderer(TSLabelTTF::create());
}

TSLabelTTF* Label::getLabelRenderer() const
{
    // The unchecked cast relies on initRenderer having installed a TSLabelTTF, so nothing here may
    // be used before init.
    return static_cast<TSLabelTTF*>(m_renderer);
}

void Label::setText(const std::string& text)
{
    getLabelRenderer()->setString(text.c_str());
    adaptRenderer();
}

const char* Label::getStringValue()
{
    return getLabelRenderer()->getString();
}

void Label::setFontSize(int size)
{
    m_fontSize = size;
    getLabelRenderer()->setFontSize(static_cast<float>(size));
    adaptRenderer();
}

void Label::setFontName(const std::string& name)
{
    m_fontName = name;
    getLabelRenderer()->setFontName(name.c_str());
    adaptRenderer();
}

void Label::setTextAreaSize(const TSSize& size)
{
    getLabelRenderer()->setDimensions(size);
    adaptRenderer();
}

void Label::setTextHorizontalAlignment(TextHAlignment alignment)
{
    getLabelRenderer()->setHorizontalAlignment(alignment);
    adaptRenderer();
}

void Label::setTextVerticalAlignment(TextVAlignment alignment)
{
    getLabelRenderer()->setVerticalAlignment(alignment);
    adaptRenderer();
}

void Label::setTouchScaleChangeEnabled(bool enabled)
{
    m_touchScaleChangeEnabled = enabled;
}

void Label::adaptRenderer()
{
    if (m_ignoreSize) {
        // The box is lifted first, so that the content size read below is that of the text alone
        // and not of an earlier box.
        getLabelRenderer()->setDimensions(TSSize());
        getLabelRenderer()->setScale(1.0f);
        m_size = getLabelRenderer()->getContentSize();
        m_normalScale = TSPoint(1.0f, 1.0f);
        return;
    }
    getLabelRenderer()->setDimensions(m_size);
    m_normalScale = fitRenderer(m_renderer, false, false, m_size, getLabelRenderer()->getContentSize());
}

void Label::onPressStateNormal()
{
    if (!m_touchScaleChangeEnabled)
        return;
    getLabelRenderer()->setScaleX(m_normalScale.x);
    getLabelRenderer()->setScaleY(m_normalScale.y);
}

void Label::onPressStatePressed()
{
    if (!m_touchScaleChangeEnabled)
        return;
    // The offset is added, not multiplied: a normal scale of 1 becomes 1.5 and one of 2 becomes
    // 2.5. Starting from m_normalScale and not from the current scale keeps repeated presses from
    // adding up.
    getLabelRenderer()->setScaleX(m_normalScale.x + m_onSelectedScaleOffset);
    getLabelRenderer()->setScaleY(m_normalScale.y + m_onSelectedScaleOffset);
}

void Label::onPressStateDisabled() {}

std::string Label::getClassName()
{
    return "Label";
}

void Label::updateFlippedX()
{
    flipRendererX(m_renderer, false, m_flippedX);
}

void Label::updateFlippedY()
{
    flipRendererY(m_renderer, false, m_flippedY);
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
    setFontSize(model->m_fontSize);
    // Text, alignments and dimensions are read from the model's node, as the widget has no fields
    // for them.
    setText(model->getStringValue());
    setTouchScaleChangeEnabled(model->m_touchScaleChangeEnabled);
    setTextHorizontalAlignment(model->getLabelRenderer()->getHorizontalAlignment());
    setTextVerticalAlignment(model->getLabelRenderer()->getVerticalAlignment());
    setTextAreaSize(model->getLabelRenderer()->getDimensions());
}

} // namespace ui
} // namespace tessera
