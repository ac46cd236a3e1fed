#include "gui/UILabelBMFont.h"

#include "labels/TSLabelBMFont.h"
#include "platform/TSCommon.h"

namespace tessera {
namespace ui {

LabelBMFont::LabelBMFont() : m_fntFileHasInit(false) {}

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
    setRenderer(TSLabelBMFont::create());
}

TSLabelBMFont* LabelBMFont::labelRenderer() const
{
    return static_cast<TSLabelBMFont*>(m_renderer);
}

void LabelBMFont::setFntFile(const char* fileName)
{
    if (!fileName || !*fileName)
        return;
    m_fntFileName = std::string(fileName);
    initRenderer(); // a fresh empty label in place of the old one
    // A font that does not load leaves the fresh empty label: nothing is
    // drawn, and text given later is only kept.
    m_fntFileHasInit =
        labelRenderer()->initWithString("", m_fntFileName.c_str(), kLabelAutomaticWidth, kTextHAlignmentLeft);
    if (!m_fntFileHasInit)
        tsLog("LabelBMFont: the font \"%s\" cannot be loaded", m_fntFileName.c_str());
    updateAnchorPoint();
    updateRGBAToRenderer(m_renderer);
    adaptRenderer();
    setText(m_stringValue.c_str());
}

void LabelBMFont::setText(const char* value)
{
    if (!value)
        return;
    m_stringValue = value;
    if (!m_fntFileHasInit)
        return;
    labelRenderer()->setString(m_stringValue.c_str());
    adaptRenderer();
}

std::string LabelBMFont::getClassName()
{
    return "LabelBMFont";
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
