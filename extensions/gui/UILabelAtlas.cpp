/*
 * Draws a string from an image of equal character cells, using a label node that is created empty
 * and filled in later. LabelAtlas checks the cell size, hands everything to the node in one call,
 * and keeps the values only once that call has succeeded. A copy passes the kept values through
 * the same checks.
 */
#include "gui/UILabelAtlas.h"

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

LabelAtlas::LabelAtlas() : m_itemWidth(0), m_itemHeight(0) {}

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
    setRenderer(UITSLabelAtlas::create());
}

void LabelAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap)
{
    // Checked while still signed: after the casts below, a width of -1 would pass as a huge
    // positive one.
    if (itemWidth <= 0 || itemHeight <= 0) {
        tsLog("LabelAtlas: a character cell of %d x %d is refused", itemWidth, itemHeight);
        return;
    }
    // Cells are counted from the start character's code as a signed byte.
    const unsigned int start =
        startCharMap.empty() ? 0u : static_cast<unsigned int>(static_cast<signed char>(startCharMap[0]));
    // A start character of "0" arrives here as 48. A byte of 200 is read as -56, which a 32-bit
    // unsigned int holds as 4294967240.
    if (!labelRenderer()->setProperty(stringValue, charMapFile, static_cast<unsigned int>(itemWidth),
                                      static_cast<unsigned int>(itemHeight), start)) {
        tsLog("LabelAtlas: the character map \"%s\" cannot be loaded", charMapFile.c_str());
        return;
    }
    // Stored only now, so a refused call leaves the fields describing what is still shown.
    m_stringValue = stringValue;
    m_charMapFile = charMapFile;
    m_itemWidth = itemWidth;
    m_itemHeight = itemHeight;
    m_startCharMap = startCharMap;
    updateAnchorPoint();
    adaptRenderer();
}

std::string LabelAtlas::getClassName()
{
    return "LabelAtlas";
}

Widget* LabelAtlas::createCloneInstance()
{
    return LabelAtlas::create();
}

void LabelAtlas::copySpecialProperties(Widget* widget)
{
    // A model that was never given its properties passes cells of 0 x 0, which are refused, and
    // the copy stays empty.
    if (auto* model = dynamic_cast<LabelAtlas*>(widget))
        setProperty(model->m_stringValue, model->m_charMapFile, model->m_itemWidth, model->m_itemHeight,
                    model->m_startCharMap);
}

} // namespace ui
} // namespace tessera
