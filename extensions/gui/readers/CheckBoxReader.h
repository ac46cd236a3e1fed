#ifndef TESSERA_GUI_READERS_CHECKBOXREADER_H
#define TESSERA_GUI_READERS_CHECKBOXREADER_H

#include "gui/readers/WidgetReader.h"

namespace tessera {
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

protected:
    CheckBoxReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
