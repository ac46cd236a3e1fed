#include "gui/UILabelAtlas.h"

#include "gui/UIWidgetImage.h"
#include "platform/TSCommon.h"

namespace tessera {
namespace ui {

UITSLabelAtlas* UITSLabelAtlas::create()
{
    auto* label = new UITSLabelAtlas();
    label->autorelease();
    return label;
}

bool UITSLabelAtlas::setProperty(const std::string& string, const std::string& charMapFile, unsigned int itemWidth,
                                 unsigned int itemHeight, unsigned int startCharMap)
{
    return initWithString(string.c_str(), charMapFile.c_str(), itemWidth, itemHeight, startCharMap);
}

void UITSLabelAtlas::updateDisplayedOpacity(unsigned char opacity)
{
    TSAtlasNode::setOpacity(opacity);
}

LabelAtlas::LabelAtlas() : m_labelRenderer(nullptr), m_itemWidth(0), m_itemHeight(0) {}

LabelAtlas::~LabelAtlas() = default;

LabelAtlas* LabelAtlas::create()
{
    LabelAtlas* label = new LabelAtlas();
    if (!label->init()) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

void LabelAtlas::initRenderer()
{
    m_labelRenderer = UITSLabelAtlas::create();
    TSNodeRGBA::addChild(m_labelRenderer, -1, -1);
}

void LabelAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap)
{
    if (itemWidth <= 0 || itemHeight <= 0) {
        tsLog("LabelAtlas: a character cell of %d x %d is refused", itemWidth, itemHeight);
        return;
    }
    // Cells are counted from the start character's code as a signed byte.
    const unsigned int start =
        startCharMap.empty() ? 0u : static_cast<unsigned int>(static_cast<signed char>(startCharMap[0]));
    if (!m_labelRenderer->setProperty(stringValue, charMapFile, static_cast<unsigned int>(itemWidth),
                                      static_cast<unsigned int>(itemHeight), start)) {
        tsLog("LabelAtlas: the character map \"%s\" cannot be loaded", charMapFile.c_str());
        return;
    }
    m_stringValue = stringValue;
    m_charMapFile = charMapFile;
    m_itemWidth = itemWidth;
    m_itemHeight = itemHeight;
    m_startCharMap = startCharMap;
    updateAnchorPoint();
    adaptLabelRenderer();
}

void LabelAtlas::adaptLabelRenderer()
{
    fitRenderer(m_labelRenderer, false, m_ignoreSize, m_size, m_labelRenderer->getContentSize());
    if (m_ignoreSize)
        m_size = m_labelRenderer->getContentSize();
}

void LabelAtlas::onSizeChanged()
{
    Widget::onSizeChanged();
    adaptLabelRenderer();
}

void LabelAtlas::setAnchorPoint(const TSPoint& anchorPoint)
{
    TSNodeRGBA::setAnchorPoint(anchorPoint);
    if (m_labelRenderer)
        m_labelRenderer->setAnchorPoint(anchorPoint);
}

const TSSize& LabelAtlas::getContentSize()
{
    return m_labelRenderer->getContentSize();
}

TSNode* LabelAtlas::getRendererNode()
{
    return m_labelRenderer;
}

std::string LabelAtlas::getClassName()
{
    return "LabelAtlas";
}

void LabelAtlas::updateTextureColor()
{
    updateColorToRenderer(m_labelRenderer);
}

void LabelAtlas::updateTextureOpacity()
{
    updateOpacityToRenderer(m_labelRenderer);
}

void LabelAtlas::updateTextureRGBA()
{
    updateRGBAToRenderer(m_labelRenderer);
}

Widget* LabelAtlas::createCloneInstance()
{
    return LabelAtlas::create();
}

void LabelAtlas::copySpecialProperties(Widget* widget)
{
    if (auto* model = dynamic_cast<LabelAtlas*>(widget))
        setProperty(model->m_stringValue, model->m_charMapFile, model->m_itemWidth, model->m_itemHeight,
                    model->m_startCharMap);
}

} // namespace ui
} // namespace tessera
