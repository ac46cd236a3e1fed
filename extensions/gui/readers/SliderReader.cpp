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
    auto* slider = static_cast<ui::Slider*>(widget);
    const std::string folder = fileFolder();
    const bool sliced = json()->getBooleanValue(options, "scale9Enable", false);
    slider->setScale9Enabled(sliced);
    const float length = json()->getFloatValue(options, "length", 0.0f);
    if (has(options, "barFileName")) {
        const ImageReference bar = imageReference(options, "barFileNameData", folder);
        if (bar.usable) {
            slider->loadBarTexture(bar.c_str(), bar.type);
            if (sliced)
                slider->setSize(TSSize(length, slider->getContentSize().height));
        }
    }
    const ImageReference normal = imageReference(options, "ballNormalData", folder);
    if (normal.usable)
        slider->loadBallTextureNormal(normal.c_str(), normal.type);
    const ImageReference pressed = imageReference(options, "ballPressedData", folder);
    if (pressed.usable)
        slider->loadBallTexturePressed(pressed.c_str(), pressed.type);
    const ImageReference disabled = imageReference(options, "ballDisabledData", folder);
    if (disabled.usable)
        slider->loadBallTextureDisabled(disabled.c_str(), disabled.type);
    slider->setPercent(json()->getIntValue(options, "percent", 0));
    const ImageReference progress = imageReference(options, "progressBarData", folder);
    if (progress.usable)
        slider->loadProgressBarTexture(progress.c_str(), progress.type);
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace extension
} // namespace tessera
