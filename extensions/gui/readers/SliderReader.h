#ifndef TESSERA_GUI_READERS_SLIDERREADER_H
#define TESSERA_GUI_READERS_SLIDERREADER_H

#include <string>

#include "gui/readers/WidgetReader.h"

namespace tessera {

namespace ui {
class Slider;
}

namespace extension {

/**
 * Reads a slider's options: nine-slice rendering, the bar and its length,
 * the ball's three images, the percent and the progress bar.
 */
class SliderReader : public WidgetReader {
public:
    static SliderReader* sharedReader();
    static TSObject* createInstance();

    /** The widget must be a slider. */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    /**
     * The keys of a slider alone, between the common and the colour keys;
     * local files resolved against `folder`, the nine-slice switch read
     * from `scale9Key`.
     */
    static void setOwnKeys(ui::Slider* slider, const rapidjson::Value& options, const std::string& folder,
                           const char* scale9Key);

protected:
    SliderReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
