/*
 * Applies a text label's options between the common and the colour keys. Text and touch scaling
 * are always written, while font size and name are written only when given.
 */
#include "gui/readers/LabelReader.h"

#include "gui/UILabel.h"

namespace tessera {
namespace extension {

LabelReader* LabelReader::sharedReader()
{
    return sharedInstanceOf<LabelReader>();
}

TSObject* LabelReader::createInstance()
{
    return sharedReader();
}

void LabelReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    setOwnKeys(static_cast<ui::Label*>(widget), options);
    setColorPropsFromJsonDictionary(widget, options);
}

void LabelReader::setOwnKeys(ui::Label* label, const rapidjson::Value& options)
{
    // A missing key still overwrites the label's value, with false here and with an empty text
    // below.
    label->setTouchScaleChangeEnabled(json()->getBooleanValue(options, "touchScaleEnable", false));
    label->setText(json()->getStringValue(options, "text", ""));
    setTextStyleKeys(label, options);
}

void LabelReader::setTextStyleKeys(ui::Label* label, const rapidjson::Value& options)
{
    // Tested for presence first, so that a file without the key keeps the label's own font size
    // instead of setting 0.
    if (has(options, "fontSize"))
        label->setFontSize(json()->getIntValue(options, "fontSize", 0));
    if (has(options, "fontName"))
        label->setFontName(json()->getStringValue(options, "fontName", ""));
    setTextAreaKeys(label, options);
}

} // namespace extension
} // namespace tessera
