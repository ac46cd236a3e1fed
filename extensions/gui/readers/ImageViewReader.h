#ifndef TESSERA_GUI_READERS_IMAGEVIEWREADER_H
#define TESSERA_GUI_READERS_IMAGEVIEWREADER_H

#include "gui/readers/WidgetReader.h"

namespace tessera {
namespace extension {

/**
 * Reads an image view's options: its image, nine-slice rendering with its
 * size and cap insets.
 */
class ImageViewReader : public WidgetReader {
public:
    static ImageViewReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be an image view. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

protected:
    ImageViewReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
