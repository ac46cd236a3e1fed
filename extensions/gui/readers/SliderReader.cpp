/*
 * Applies a slider's options: the common keys, the slider's own, then the colours. The middle step
 * is static and takes the image folder and the name of the nine-slice key as arguments, which lets
 * the 0300 file reader run the same code with its own folder and key.
 */
#include "gui/readers/SliderReader.h"

#include "gui/UISlider.h"

namespace tessera {
namespace extension {

SliderReader* SliderReader::sharedReader()
{
    return sharedInstanceOf<SliderReader>();
}

TSObject* SliderReader::createInstance()
{
    return sharedReader();
}

void SliderReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    setOwnKeys(static_cast<ui::Slider*>(widget), options, fileFolder(), "scale9Enable");
    setColorPropsFromJsonDictionary(widget, options);
}

void SliderReader::setOwnKeys(ui::Slider* slider, const rapidjson::Value& options, const std::string& folder,
                              const char* scale9Key)
{
    const bool sliced = json()->getBooleanValue(options, scale9Key, false);
    slider->setScale9Enabled(sliced);
    const float length = json()->getFloatValue(options, "length", 0.0f);
    // "barFileName" only decides whether a bar is read at all; the image comes from
    // "barFileNameData".
    if (has(options, "barFileName")) {
        const ImageReference bar = imageReference(options, "barFileNameData", folder);
        if (bar.usable) {
            slider->loadBarTexture(bar.c_str(), bar.type);
            // The length becomes the width, with the height taken after the image is loaded:
            // length 200 and height 14 give 200 by 14.
            if (sliced)
                slider->setSize(TSSize(length, slider->getContentSize().height));
        }
    }
    loadImage(slider, &ui::Slider::loadBallTextureNormal, options, "ballNormalData", folder);
    loadImage(slider, &ui::Slider::loadBallTexturePressed, options, "ballPressedData", folder);
    loadImage(slider, &ui::Slider::loadBallTextureDisabled, options, "ballDisabledData", folder);
    slider->setPercent(json()->getIntValue(options, "percent", 0));
    loadImage(slider, &ui::Slider::loadProgressBarTexture, options, "progressBarData", folder);
}

} // namespace extension
} // namespace tessera
