/*
 * Applies a text field's options, common keys first and colour keys last. The field's own keys are
 * read in static steps: setOwnKeys writes placeholder and text, hands font, touch size, length
 * limit and password to setInputKeys, and adds the text area keys on request.
 */
#include "gui/readers/TextFieldReader.h"

#include "gui/UITextField.h"

namespace tessera {
namespace extension {

TextFieldReader* TextFieldReader::sharedReader()
{
    return sharedInstanceOf<TextFieldReader>();
}

TSObject* TextFieldReader::createInstance()
{
    return sharedReader();
}

void TextFieldReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    setOwnKeys(static_cast<ui::TextField*>(widget), options, true);
    setColorPropsFromJsonDictionary(widget, options);
}

void TextFieldReader::setOwnKeys(ui::TextField* field, const rapidjson::Value& options, bool textAreaKeys)
{
    // A missing placeholder leaves the field's own in place, whereas a missing "text" empties the
    // field.
    if (has(options, "placeHolder"))
        field->setPlaceHolder(json()->getStringValue(options, "placeHolder", ""));
    field->setText(json()->getStringValue(options, "text", ""));
    setInputKeys(field, options);
    if (textAreaKeys)
        setTextAreaKeys(field, options);
}

void TextFieldReader::setInputKeys(ui::TextField* field, const rapidjson::Value& options)
{
    if (has(options, "fontSize"))
        field->setFontSize(json()->getIntValue(options, "fontSize", 0));
    if (has(options, "fontName"))
        field->setFontName(json()->getStringValue(options, "fontName", ""));
    // Both sides must be given; a width alone changes nothing.
    if (has(options, "touchSizeWidth") && has(options, "touchSizeHeight"))
        field->setTouchSize(TSSize(json()->getFloatValue(options, "touchSizeWidth", 0.0f),
                                   json()->getFloatValue(options, "touchSizeHeight", 0.0f)));
    // The switch is written even when its key is missing, which turns the limit off. "maxLength"
    // counts only with the switch on, and is then 0 if missing. The password keys follow the same
    // pattern.
    const bool maxLength = json()->getBooleanValue(options, "maxLengthEnable", false);
    field->setMaxLengthEnabled(maxLength);
    if (maxLength)
        field->setMaxLength(json()->getIntValue(options, "maxLength", 0));
    const bool password = json()->getBooleanValue(options, "passwordEnable", false);
    field->setPasswordEnabled(password);
    if (password)
        field->setPasswordStyleText(json()->getStringValue(options, "passwordStyleText", ""));
}

} // namespace extension
} // namespace tessera
