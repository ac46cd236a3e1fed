#ifndef TESSERA_GUI_READERS_TEXTFIELDREADER_H
#define TESSERA_GUI_READERS_TEXTFIELDREADER_H

#include "gui/readers/WidgetReader.h"

namespace tessera {

namespace ui {
class TextField;
}

namespace extension {

/**
 * Reads a text field's options: placeholder, text, font, touch area,
 * maximum length, password mode, text area and alignments.
 */
class TextFieldReader : public WidgetReader {
public:
    static TextFieldReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be a text field. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    /**
     * The keys of a text field alone, between the common and the colour
     * keys; the text area and alignments only with `textAreaKeys`.
     */
    static void setOwnKeys(ui::TextField* field, const rapidjson::Value& options, bool textAreaKeys);
    /** Font, touch size, length limit and password keys, read alike in old UI files. */
    static void setInputKeys(ui::TextField* field, const rapidjson::Value& options);

protected:
    TextFieldReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
