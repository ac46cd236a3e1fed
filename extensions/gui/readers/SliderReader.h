#ifndef TESSERA_GUI_READERS_SLIDERREADER_H
#define TESSERA_GUI_READERS_SLIDERREADER_H

#include "gui/readers/WidgetReader.h"

namespace tessera {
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

protected:
    SliderReader() = default;
    friend class WidgetReader;
};

} // namespace extension
} // namespace tessera

#endif
