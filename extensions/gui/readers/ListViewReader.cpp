/*
 * Applies a list view's options on top of the scroll view's, which the base class reader handles
 * first. Direction and gravity change only for accepted values, while the gap between items is
 * always written.
 */
#include "gui/readers/ListViewReader.h"

#include "gui/UIListView.h"

namespace tessera {
namespace extension {

ListViewReader* ListViewReader::sharedReader()
{
    return sharedInstanceOf<ListViewReader>();
}

TSObject* ListViewReader::createInstance()
{
    return sharedReader();
}

void ListViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    setOwnKeys(static_cast<ui::ListView*>(widget), options);
}

void ListViewReader::setOwnKeys(ui::ListView* listView, const rapidjson::Value& options)
{
    // A missing key reads as -1. A number outside kScrollDirNone to kScrollDirBoth is never cast
    // to the enum, and the list keeps its direction.
    const int direction = truncatedInt(options, "direction", -1);
    if (direction >= ui::kScrollDirNone && direction <= ui::kScrollDirBoth)
        listView->setDirection(static_cast<ui::ScrollViewDir>(direction));
    ui::ListViewGravity gravity;
    if (enumValue(options, "gravity", ui::kListViewGravityLeft, ui::kListViewGravityCenterVertical, gravity))
        listView->setGravity(gravity);
    listView->setItemsMargin(json()->getFloatValue(options, "itemMargin", 0.0f));
}

} // namespace extension
} // namespace tessera
