#ifndef TESSERA_GUI_READERS_LAYOUTREADER_H
#define TESSERA_GUI_READERS_LAYOUTREADER_H

#include <string>

#include "gui/readers/WidgetReader.h"

namespace tessera {

namespace ui {
class Layout;
}

namespace extension {

/**
 * Reads a layout's options: its size (or the whole window), clipping, the
 * background colours and image, and how it arranges its children. The
 * readers of the scroll, list and page views start with it.
 */
class LayoutReader : public WidgetReader {
public:
    static LayoutReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be a layout. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    /**
     * The keys of a layout alone, between the common and the colour keys;
     * local files resolved against `folder`. With `clipsScrollViews` false
     * a scroll view (or list view) keeps its clipping.
     */
    static void setOwnKeys(ui::Layout* layout, const rapidjson::Value& options, const std::string& folder,
                           bool clipsScrollViews);
    /** The background colour keys (direction, type, colours, opacity), read alike in old UI files. */
    static void setBackGroundColorKeys(ui::Layout* layout, const rapidjson::Value& options);

protected:
    LayoutReader() = default;
    friend class WidgetReader;

private:
    /** A background colour of three integer keys, 0 each when absent. */
    static tsColorRGB8 colorOf(const rapidjson::Value& options, const char* red, const char* green,
                               const char* blue);
};

} // namespace extension
} // namespace tessera

#endif
