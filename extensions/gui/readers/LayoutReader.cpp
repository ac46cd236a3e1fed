/*
 * Applies a layout's options between the common and the colour keys. The layout's own step sets
 * size and clipping, then the background colours, then the background image, and last the
 * arrangement of the children. Most keys are written even when missing, with 0 or false, but the
 * two enum settings change only when enumValue accepts the file's value.
 */
#include "gui/readers/LayoutReader.h"

#include "director/TSDirector.h"
#include "gui/UILayout.h"
#include "gui/UIScrollView.h"

namespace tessera {
namespace extension {

LayoutReader* LayoutReader::sharedReader()
{
    return sharedInstanceOf<LayoutReader>();
}

TSObject* LayoutReader::createInstance()
{
    return sharedReader();
}

void LayoutReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    // Passing true lets clipAble decide for scroll views as well.
    setOwnKeys(static_cast<ui::Layout*>(widget), options, fileFolder(), true);
    setColorPropsFromJsonDictionary(widget, options);
}

void LayoutReader::setOwnKeys(ui::Layout* layout, const rapidjson::Value& options, const std::string& folder,
                              bool clipsScrollViews)
{
    JsonValueHelper* helper = json();

    // With adaptScreen set, the window size is used and the file's width and height are ignored.
    // Otherwise a missing width or height counts as 0.
    if (helper->getBooleanValue(options, "adaptScreen", false))
        layout->setSize(TSDirector::sharedDirector()->getWinSize());
    else
        layout->setSize(
            TSSize(helper->getFloatValue(options, "width", 0.0f), helper->getFloatValue(options, "height", 0.0f)));
    // The cast finds scroll views and the classes derived from them. When clipsScrollViews is
    // false they are skipped, because a missing clipAble would otherwise turn their clipping off.
    if (clipsScrollViews || !dynamic_cast<ui::ScrollView*>(layout))
        layout->setClippingEnabled(helper->getBooleanValue(options, "clipAble", false));
    const bool sliced = helper->getBooleanValue(options, "backGroundScale9Enable", false);
    layout->setBackGroundImageScale9Enabled(sliced);

    setBackGroundColorKeys(layout, options);

    loadImage(layout, &ui::Layout::setBackGroundImage, options, "backGroundImageData", folder);
    if (sliced)
        layout->setBackGroundImageCapInsets(capInsets(options));
    // Has no initial value, so it may be read only after enumValue has returned true.
    ui::LayoutType layoutType;
    if (enumValue(options, "layoutType", ui::kLayoutAbsolute, ui::kLayoutRelative, layoutType))
        layout->setLayoutType(layoutType);
}

void LayoutReader::setBackGroundColorKeys(ui::Layout* layout, const rapidjson::Value& options)
{
    JsonValueHelper* helper = json();
    layout->setBackGroundColorVector(
        TSPoint(helper->getFloatValue(options, "vectorX", 0.0f), helper->getFloatValue(options, "vectorY", 0.0f)));
    ui::LayoutBackGroundColorType colorType;
    if (enumValue(options, "colorType", ui::kLayoutBackGroundColorNone, ui::kLayoutBackGroundColorGradient,
                  colorType))
        layout->setBackGroundColorType(colorType);
    // The start and end pair and the single colour go to two overloads of the same setter, and
    // both are set whatever colorType says.
    layout->setBackGroundColor(colorOf(options, "bgStartColorR", "bgStartColorG", "bgStartColorB"),
                               colorOf(options, "bgEndColorR", "bgEndColorG", "bgEndColorB"));
    layout->setBackGroundColor(colorOf(options, "bgColorR", "bgColorG", "bgColorB"));
    layout->setBackGroundColorOpacity(lowByte(helper->getIntValue(options, "bgColorOpacity", 0)));
}

tsColorRGB8 LayoutReader::colorOf(const rapidjson::Value& options, const char* red, const char* green,
                                  const char* blue)
{
    return tsColorRGB8{lowByte(json()->getIntValue(options, red, 0)),
                       lowByte(json()->getIntValue(options, green, 0)),
                       lowByte(json()->getIntValue(options, blue, 0))};
}

} // namespace extension
} // namespace tessera
