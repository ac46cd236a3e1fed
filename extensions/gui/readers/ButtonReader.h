#ifndef TESSERA_GUI_READERS_BUTTONREADER_H
#define TESSERA_GUI_READERS_BUTTONREADER_H

#include <string>

#include "gui/readers/WidgetReader.h"

namespace tessera {

namespace ui {
class Button;
}

namespace extension {

/**
 * Reads a button's options: nine-slice rendering, the normal, pressed and
 * disabled images, cap insets and size, the title's text, colour, size and
 * font.
 */
class ButtonReader : public WidgetReader {
public:
    static ButtonReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be a button. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    /** The keys of a button alone, between the common and the colour keys; local files resolved against `folder`. */
    static void setOwnKeys(ui::Button* button, const rapidjson::Value& options, const std::string& folder);
    /** The title's text (when given), colour, font size and font name, read alike in old UI files. */
    static void setTitleKeys(ui::Button* button, const rapidjson::Value& options);

protected:
    ButtonReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
