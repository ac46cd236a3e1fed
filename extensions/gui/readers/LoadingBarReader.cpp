#include "gui/readers/LoadingBarReader.h"

#include "gui/UILoadingBar.h"

namespace tessera {
namespace extension {

LoadingBarReader* LoadingBarReader::sharedReader()
{
    return sharedInstanceOf<LoadingBarReader>();
}

TSObject* LoadingBarReader::createInstance()
{
    return sharedReader();
}

void LoadingBarReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    auto* bar = static_cast<ui::LoadingBar*>(widget);
    loadImage(bar, &ui::LoadingBar::loadTexture, options, "textureData", fileFolder());
    const bool sliced = json()->getBooleanValue(options, "scale9Enable", false);
    bar->setScale9Enabled(sliced);
    if (sliced) {
        bar->setCapInsets(capInsets(options));
        bar->setSize(
            TSSize(json()->getFloatValue(options, "width", 0.0f), json()->getFloatValue(options, "height", 0.0f)));
    }
    ui::LoadingBarType direction;
    if (enumValue(options, "direction", ui::kLoadingBarTypeLeft, ui::kLoadingBarTypeRight, direction))
        bar->setDirection(direction);
    bar->setPercent(json()->getIntValue(options, "percent", 0));
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace extension
} // namespace tessera
