#ifndef TESSERA_GUI_READERS_LISTVIEWREADER_H
#define TESSERA_GUI_READERS_LISTVIEWREADER_H

#include "gui/readers/ScrollViewReader.h"

namespace tessera {

namespace ui {
class ListView;
}

namespace extension {

/**
 * Reads a list view's options: the scroll view's, then the direction, the
 * items' gravity and the gap between items.
 */
class ListViewReader : public ScrollViewReader {
public:
    static ListViewReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be a list view. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    /** The keys of a list view alone, after the scroll view's: direction, gravity, gap between items. */
    static void setOwnKeys(ui::ListView* listView, const rapidjson::Value& options);

protected:
    ListViewReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
