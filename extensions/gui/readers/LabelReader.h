#ifndef TESSERA_GUI_READERS_LABELREADER_H
#define TESSERA_GUI_READERS_LABELREADER_H

#include "gui/readers/WidgetReader.h"

namespace tessera {

namespace ui {
class Label;
}

namespace extension {

/**
 * Reads a text label's options: touch scaling, the text, its font and size,
 * the text area and the alignments.
 */
class LabelReader : public WidgetReader {
public:
    static LabelReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be a text label. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    /** The keys of a text label alone, between the common and the colour keys. */
    static void setOwnKeys(ui::Label* label, const rapidjson::Value& options);
    /** Font size and name, text area and alignments, read alike in old UI files. */
    static void setTextStyleKeys(ui::Label* label, const rapidjson::Value& options);

protected:
    LabelReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
