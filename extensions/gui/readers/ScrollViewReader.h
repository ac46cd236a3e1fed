#ifndef TESSERA_GUI_READERS_SCROLLVIEWREADER_H
#define TESSERA_GUI_READERS_SCROLLVIEWREADER_H

#include "gui/readers/LayoutReader.h"

namespace tessera {

namespace ui {
class ScrollView;
}

namespace extension {

/**
 * Reads a scroll view's options: the layout's, then the inner container's
 * size, the scrolling direction and bouncing.
 */
class ScrollViewReader : public LayoutReader {
public:
    static ScrollViewReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be a scroll view or a list view. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    /** Inner container size, direction and (with `bounceKey`) bounce, read alike in old UI files. */
    static void setScrollKeys(ui::ScrollView* scrollView, const rapidjson::Value& options, bool bounceKey = true);

protected:
    ScrollViewReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
