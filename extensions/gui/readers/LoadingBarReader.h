#ifndef TESSERA_GUI_READERS_LOADINGBARREADER_H
#define TESSERA_GUI_READERS_LOADINGBARREADER_H

#include <string>

#include "gui/readers/WidgetReader.h"

namespace tessera {

namespace ui {
class LoadingBar;
}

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
    /** The keys of a loading bar alone, between the common and the colour keys; local files resolved against `folder`. */
    static void setOwnKeys(ui::LoadingBar* bar, const rapidjson::Value& options, const std::string& folder);

protected:
    LoadingBarReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
