/*
 * Applies a loading bar's options between the common and the colour keys. The image is loaded
 * first, then come slicing, the direction and the percent.
 */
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
    setOwnKeys(static_cast<ui::LoadingBar*>(widget), options, fileFolder());
    setColorPropsFromJsonDictionary(widget, options);
}

void LoadingBarReader::setOwnKeys(ui::LoadingBar* bar, const rapidjson::Value& options, const std::string& folder)
{
    loadImage(bar, &ui::LoadingBar::loadTexture, options, "textureData", folder);
    const bool sliced = json()->getBooleanValue(options, "scale9Enable", false);
    bar->setScale9Enabled(sliced);
    // Only a sliced bar takes its cap insets and size in this step. The size comes from the plain
    // width and height keys, and a missing one counts as 0: a width of 200 alone gives 200 by 0.
    if (sliced) {
        bar->setCapInsets(capInsets(options));
        bar->setSize(
            TSSize(json()->getFloatValue(options, "width", 0.0f), json()->getFloatValue(options, "height", 0.0f)));
    }
    ui::LoadingBarType direction;
    if (enumValue(options, "direction", ui::kLoadingBarTypeLeft, ui::kLoadingBarTypeRight, direction))
        bar->setDirection(direction);
    // Always written, so a file without the key sets the bar to 0.
    bar->setPercent(json()->getIntValue(options, "percent", 0));
}

} // namespace extension
} // namespace tessera
