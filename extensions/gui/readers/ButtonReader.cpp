/*
 * Applies a button's JSON options in three passes: the common keys, the button's own keys, then
 * the colour keys. The middle pass sets the nine-slice mode, images, insets and size, and ends
 * with the title. Both own-key functions are static and take all they need as arguments, so they
 * also work without the other passes.
 */
#include "gui/readers/ButtonReader.h"

#include "gui/UIButton.h"

namespace tessera {
namespace extension {

ButtonReader* ButtonReader::sharedReader()
{
    return sharedInstanceOf<ButtonReader>();
}

// Hands out the shared reader, not a new object for each call.
TSObject* ButtonReader::createInstance()
{
    return sharedReader();
}

void ButtonReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    setOwnKeys(static_cast<ui::Button*>(widget), options, fileFolder());
    setColorPropsFromJsonDictionary(widget, options);
}

void ButtonReader::setOwnKeys(ui::Button* button, const rapidjson::Value& options, const std::string& folder)
{
    // The mode is set first, so the images, insets and size that follow reach a button already in
    // its final mode.
    const bool sliced = json()->getBooleanValue(options, "scale9Enable", false);
    button->setScale9Enabled(sliced);
    loadImage(button, &ui::Button::loadTextureNormal, options, "normalData", folder);
    loadImage(button, &ui::Button::loadTexturePressed, options, "pressedData", folder);
    loadImage(button, &ui::Button::loadTextureDisabled, options, "disabledData", folder);
    if (sliced) {
        button->setCapInsets(capInsets(options));
        // Both keys are needed; with just one, no size is set here.
        if (has(options, "scale9Width") && has(options, "scale9Height"))
            button->setSize(TSSize(json()->getFloatValue(options, "scale9Width", 0.0f),
                                   json()->getFloatValue(options, "scale9Height", 0.0f)));
    }
    setTitleKeys(button, options);
}

void ButtonReader::setTitleKeys(ui::Button* button, const rapidjson::Value& options)
{
    if (const char* title = json()->getStringValue(options, "text", nullptr))
        button->setTitleText(title);
    // Unlike the text, the colour is set even when its keys are absent: each missing channel
    // counts as 255, so no keys at all give white.
    button->setTitleColor(tsColorRGB8{lowByte(json()->getIntValue(options, "textColorR", 255)),
                                      lowByte(json()->getIntValue(options, "textColorG", 255)),
                                      lowByte(json()->getIntValue(options, "textColorB", 255))});
    // Checking for the key keeps the current font size when it is absent, instead of passing on
    // the default 0.
    if (has(options, "fontSize"))
        button->setTitleFontSize(static_cast<float>(json()->getIntValue(options, "fontSize", 0)));
    if (has(options, "fontName"))
        button->setTitleFontName(json()->getStringValue(options, "fontName", ""));
}

} // namespace extension
} // namespace tessera
