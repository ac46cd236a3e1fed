#include "gui/UILabelBMFont.h"

#include "gui/UIWidgetImage.h"
#include "labels/TSLabelBMFont.h"
#include "platform/TSCommon.h"

namespace tessera {
namespace ui {

LabelBMFont::LabelBMFont() : m_labelRenderer(nullptr), m_fntFileHasInit(false) {}

LabelBMFont::~LabelBMFont() = default;

LabelBMFont* LabelBMFont::create()
{
    LabelBMFont* label = new LabelBMFont();
    if (!label->init()) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

void LabelBMFont::initRenderer()
{
    m_labelRenderer = TSLabelBMFont::create();
    TSNodeRGBA::addChild(m_labelRenderer, -1, -1);
}

void LabelBMFont::setFntFile(const char* fileName)
{
    if (!fileName || !*fileName)
        return;
    m_fntFileName = fileName;
    if (m_labelRenderer)
        TSNodeRGBA::removeChild(m_labelRenderer, true);
    initRenderer();
    // A font that does not load leaves the fresh empty label: nothing is
    // drawn, and text given later is only kept.
    m_fntFileHasInit = m_labelRenderer->initWithString("", fileName, kLabelAutomaticWidth, kTextHAlignmentLeft);
    if (!m_fntFileHasInit)
        tsLog("LabelBMFont: the font \"%s\" cannot be loaded", fileName);
    updateAnchorPoint();
    updateRGBAToRenderer(m_labelRenderer);
    adaptLabelRenderer();
    setText(m_stringValue.c_str());
}

void LabelBMFont::setText(const char* value)
{
    if (!value)
        return;
    m_stringValue = value;
    if (!m_fntFileHasInit)
        return;
    m_labelRenderer->setString(m_stringValue.c_str());
    adaptLabelRenderer();
}

void LabelBMFont::adaptLabelRenderer()
{
    fitRenderer(m_labelRenderer, false, m_ignoreSize, m_size, m_labelRenderer->getContentSize());
    if (m_ignoreSize)
        m_size = m_labelRenderer->getContentSize();
}

void LabelBMFont::onSizeChanged()
{
    Widget::onSizeChanged();
    adaptLabelRenderer();
}

void LabelBMFont::setAnchorPoint(const TSPoint& anchorPoint)
{
    TSNodeRGBA::setAnchorPoint(anchorPoint);
    if (m_labelRenderer)
        m_labelRenderer->setAnchorPoint(anchorPoint);
}

const TSSize& LabelBMFont::getContentSize()
{
    return m_labelRenderer->getContentSize();
}

TSNode* LabelBMFont::getRendererNode()
{
    return m_labelRenderer;
}

std::string LabelBMFont::getClassName()
{
    return "LabelBMFont";
}

void LabelBMFont::updateTextureColor()
{
    updateColorToRenderer(m_labelRenderer);
}

void LabelBMFont::updateTextureOpacity()
{
    updateOpacityToRenderer(m_labelRenderer);
}

void LabelBMFont::updateTextureRGBA()
{
    updateRGBAToRenderer(m_labelRenderer);
}

Widget* LabelBMFont::createCloneInstance()
{
    return LabelBMFont::create();
}

void LabelBMFont::copySpecialProperties(Widget* widget)
{
    if (auto* model = dynamic_cast<LabelBMFont*>(widget)) {
        setFntFile(model->m_fntFileName.c_str());
        setText(model->m_stringValue.c_str());
    }
}

} // namespace ui
} // namespace tessera
