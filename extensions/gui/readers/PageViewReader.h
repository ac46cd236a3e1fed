#ifndef TESSERA_GUI_READERS_PAGEVIEWREADER_H
#define TESSERA_GUI_READERS_PAGEVIEWREADER_H

#include "gui/readers/LayoutReader.h"

namespace tessera {
namespace extension {

/**
 * Reads a page view's options: the layout's only (a page view keeps its own
 * arrangement).
 */
class PageViewReader : public LayoutReader {
public:
    static PageViewReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be a page view. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

protected:
    PageViewReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
