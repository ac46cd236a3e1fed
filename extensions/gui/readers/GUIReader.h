#ifndef TESSERA_GUI_READERS_GUIREADER_H
#define TESSERA_GUI_READERS_GUIREADER_H

#include <map>
#include <string>

#include <rapidjson/document.h>

#include "core/TSGeometry.h"
#include "core/TSObject.h"

namespace tessera {

class TSDictionary;

namespace ui {
class Widget;
}

namespace extension {

/**
 * What reads a custom widget's own properties: called on its object with
 * the class name the UI file gives, the widget, and the document parsed
 * from the widget's "customProperty" text.
 */
typedef void (TSObject::*SEL_ParseEvent)(const std::string& className, TSObject* widget,
                                         const rapidjson::Value& customOptions);

/**
 * Turns a studio UI file into a tree of widgets: it finds the file through
 * the search paths, reads and parses it, and lets the properties reader of
 * the file's version build the tree (in current files widgets and their
 * readers are made by class name through the object factory; old files
 * know a fixed set of widget kinds). While a tree is built it gives
 * the widget readers the folder of the file, against which every local
 * image name is resolved. One tree is built at a time; main thread only.
 */
class GUIReader : public TSObject {
public:
    /** Files of this version on are current files; older ones need the old-file reader. */
    static constexpr int kUIFileVersion0300 = 250;
    /** Widgets nested deeper than this are left out with their subtrees (the root is level 1). */
    static constexpr int kMaxWidgetDepth = 128;

    static GUIReader* sharedReader();

    /**
     * The root widget of the UI file `fileName`, autoreleased; null when the
     * file cannot be read, is not a UI file this reader knows, or has no
     * root widget. `textureSuffix` is appended to each sprite-sheet name the
     * file lists ("" when the file lists whole file names).
     */
    ui::Widget* widgetFromJsonFile(const char* fileName, const char* textureSuffix);

    /** "a.b.c.d" as a*1000 + b*100 + c*10 + d; 0 for a text shorter than 7 characters or null. */
    int getVersionInteger(const char* version);

    /** Records the size the file was designed for (as the text "{w,h}"), replacing an earlier record. */
    void storeFileDesignSize(const char* fileName, const TSSize& size);

    /** The folder of the UI file read last, ending in "/"; empty when its path has none. */
    const std::string& getFilePath() const { return m_filePath; }

    /**
     * Has `callback` called on `object` (not retained) for every widget of
     * the custom class `className` a UI file holds, with the widget's
     * "customProperty" document.
     */
    void registerCustomParser(const std::string& className, TSObject* object, SEL_ParseEvent callback);
    std::map<std::string, TSObject*> getParseObjectMap() { return m_parseObjects; }
    std::map<std::string, SEL_ParseEvent> getParseCallBackMap() { return m_parseCallbacks; }

private:
    GUIReader();
    ~GUIReader() override;
    GUIReader(const GUIReader&) = delete;
    GUIReader& operator=(const GUIReader&) = delete;

    std::string m_filePath;
    TSDictionary* m_fileDesignSizes;
    std::map<std::string, SEL_ParseEvent> m_parseCallbacks;
    std::map<std::string, TSObject*> m_parseObjects;
};

} // namespace extension
} // namespace tessera

#endif
