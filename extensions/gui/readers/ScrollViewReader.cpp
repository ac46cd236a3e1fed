/*
 * Applies a scroll view's options in three steps: the layout's keys through the base class, then
 * the scroll keys, then the colour keys. The scroll step is static and works on the view it is
 * given, so the setters of the 0300 file reader share it.
 */
#include "gui/readers/ScrollViewReader.h"

#include "gui/UIScrollView.h"

namespace tessera {
namespace extension {

ScrollViewReader* ScrollViewReader::sharedReader()
{
    return sharedInstanceOf<ScrollViewReader>();
}

TSObject* ScrollViewReader::createInstance()
{
    return sharedReader();
}

void ScrollViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    setScrollKeys(static_cast<ui::ScrollView*>(widget), options);
    setColorPropsFromJsonDictionary(widget, options);
}

void ScrollViewReader::setScrollKeys(ui::ScrollView* scrollView, const rapidjson::Value& options, bool bounceKey)
{
    scrollView->setInnerContainerSize(TSSize(json()->getFloatValue(options, "innerWidth", 0.0f),
                                             json()->getFloatValue(options, "innerHeight", 0.0f)));
    const int direction = truncatedInt(options, "direction", -1);
    // A number outside the range from none to both leaves the direction as it was, so the cast
    // below stays within the enum's bounds.
    if (direction >= ui::kScrollDirNone && direction <= ui::kScrollDirBoth)
        scrollView->setDirection(static_cast<ui::ScrollViewDir>(direction));
    if (bounceKey)
        scrollView->setBounceEnabled(json()->getBooleanValue(options, "bounceEnable", false));
}

} // namespace extension
} // namespace tessera
