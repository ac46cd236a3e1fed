#ifndef TESSERA_GUI_READERS_LABELBMFONTREADER_H
#define TESSERA_GUI_READERS_LABELBMFONTREADER_H

#include <string>

#include "gui/readers/WidgetReader.h"

namespace tessera {

namespace ui {
class LabelBMFont;
}

namespace extension {

/**
 * Reads a bitmap-font label's options: the font file beside the UI file and
 * the text.
 */
class LabelBMFontReader : public WidgetReader {
public:
    static LabelBMFontReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be a bitmap-font label. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    /** The keys of a bitmap-font label alone, between the common and the colour keys; local files resolved against `folder`. */
    static void setOwnKeys(ui::LabelBMFont* label, const rapidjson::Value& options, const std::string& folder);

protected:
    LabelBMFontReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
