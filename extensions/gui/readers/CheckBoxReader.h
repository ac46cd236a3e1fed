#ifndef TESSERA_GUI_READERS_CHECKBOXREADER_H
#define TESSERA_GUI_READERS_CHECKBOXREADER_H

#include <string>

#include "gui/readers/WidgetReader.h"

namespace tessera {

namespace ui {
class CheckBox;
}

namespace extension {

/**
 * Reads a check box's options: its five images.
 */
class CheckBoxReader : public WidgetReader {
public:
    static CheckBoxReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be a check box. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    /** The keys of a check box alone, between the common and the colour keys; local files resolved against `folder`. */
    static void setOwnKeys(ui::CheckBox* checkBox, const rapidjson::Value& options, const std::string& folder);

protected:
    CheckBoxReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
