#ifndef TESSERA_GUI_READERS_LOADINGBARREADER_H
#define TESSERA_GUI_READERS_LOADINGBARREADER_H

#include "gui/readers/WidgetReader.h"

namespace tessera {
namespace extension {

/**
 * Reads a loading bar's options: its image, nine-slice rendering with cap
 * insets and size, the side it fills from and its percent.
 */
class LoadingBarReader : public WidgetReader {
public:
    static LoadingBarReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be a loading bar. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

protected:
    LoadingBarReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
