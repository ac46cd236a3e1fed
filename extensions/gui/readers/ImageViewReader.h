#ifndef TESSERA_GUI_READERS_IMAGEVIEWREADER_H
#define TESSERA_GUI_READERS_IMAGEVIEWREADER_H

#include <string>

#include "gui/readers/WidgetReader.h"

namespace tessera {

namespace ui {
class ImageView;
}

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
    /** The keys of a image view alone, between the common and the colour keys; local files resolved against `folder`. */
    static void setOwnKeys(ui::ImageView* imageView, const rapidjson::Value& options, const std::string& folder);

protected:
    ImageViewReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
