#ifndef TESSERA_GUI_UIWIDGETFINDER_H
#define TESSERA_GUI_UIWIDGETFINDER_H

#include "gui/UIWidget.h"

namespace tessera {
namespace ui {

/** Searches over widget trees; null for a null root or when nothing matches. */
class WidgetFinder {
public:
    /** The first widget of that name, the root itself first, then depth first in child order. */
    static Widget* findWidgetByName(Widget* root, const char* name);
    /** The first direct child whose relative layout parameter carries that relative name. */
    static Widget* findWidgetByRelativeName(Widget* root, const char* name);
    /** The first widget with that action tag, in the same order as findWidgetByName. */
    static Widget* findWidgetByActionTag(Widget* root, int tag);
};

} // namespace ui
} // namespace tessera

#endif
