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
    auto* label = static_cast<ui::Label*>(widget);
    label->setTouchScaleChangeEnabled(json()->getBooleanValue(options, "touchScaleEnable", false));
    label->setText(json()->getStringValue(options, "text", ""));
    if (has(options, "fontSize"))
        label->setFontSize(json()->getIntValue(options, "fontSize", 0));
    if (has(options, "fontName"))
        label->setFontName(json()->getStringValue(options, "fontName", ""));
    if (has(options, "areaWidth") && has(options, "areaHeight"))
        label->setTextAreaSize(TSSize(json()->getFloatValue(options, "areaWidth", 0.0f),
                                      json()->getFloatValue(options, "areaHeight", 0.0f)));
    TextHAlignment horizontal;
    if (has(options, "hAlignment") &&
        enumValue(options, "hAlignment", kTextHAlignmentLeft, kTextHAlignmentRight, horizontal))
        label->setTextHorizontalAlignment(horizontal);
    TextVAlignment vertical;
    if (has(options, "vAlignment") &&
        enumValue(options, "vAlignment", kTextVAlignmentTop, kTextVAlignmentBottom, vertical))
        label->setTextVerticalAlignment(vertical);
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace extension
} // namespace tessera
