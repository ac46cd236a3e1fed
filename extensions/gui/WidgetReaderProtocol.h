#ifndef TESSERA_GUI_WIDGETREADERPROTOCOL_H
#define TESSERA_GUI_WIDGETREADERPROTOCOL_H

#include <rapidjson/document.h>

namespace tessera {

namespace ui {
class Widget;
}

namespace extension {

/** What reads a widget kind's options from a UI file onto a widget. */
class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() = default;
    virtual void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) = 0;
};

} // namespace extension
} // namespace tessera

#endif
