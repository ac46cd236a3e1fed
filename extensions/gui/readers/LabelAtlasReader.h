#ifndef TESSERA_GUI_READERS_LABELATLASREADER_H
#define TESSERA_GUI_READERS_LABELATLASREADER_H

#include <string>

#include "gui/readers/WidgetReader.h"

namespace tessera {

namespace ui {
class LabelAtlas;
}

namespace extension {

/**
 * Reads a character-map label's options: the text, the character map (a
 * file beside the UI file), the cell size and the first character, all five
 * or none.
 */
class LabelAtlasReader : public WidgetReader {
public:
    static LabelAtlasReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be a character-map label. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    /** The keys of a character-map label alone, between the common and the colour keys; local files resolved against `folder`. */
    static void setOwnKeys(ui::LabelAtlas* label, const rapidjson::Value& options, const std::string& folder);

protected:
    LabelAtlasReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
