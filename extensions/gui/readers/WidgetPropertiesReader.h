#ifndef TESSERA_GUI_READERS_WIDGETPROPERTIESREADER_H
#define TESSERA_GUI_READERS_WIDGETPROPERTIESREADER_H

#include <functional>
#include <map>
#include <string>

#include <rapidjson/document.h>

#include "core/TSObject.h"

namespace tessera {

namespace ui {
class Widget;
}

namespace extension {

class WidgetReaderProtocol;

/** Builds the widget tree of one parsed UI file; made for one file and deleted after it. */
class WidgetPropertiesReader : public TSObject {
public:
    /**
     * The root widget of `document` (autoreleased) or null. `fullPath` is
     * the UI file's folder, `fileName` its name as the caller gave it.
     */
    virtual ui::Widget* createWidget(const rapidjson::Value& document, const char* fullPath, const char* fileName,
                                     const char* textureSuffix) = 0;
    /** One widget entry and its subtree; null when it makes no widget. */
    virtual ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& entry) = 0;
    virtual void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                        const rapidjson::Value& options) = 0;
    virtual void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className, ui::Widget* widget,
                                                              const rapidjson::Value& customOptions) = 0;

protected:
    std::string m_filePath;
};

/**
 * The reader of current UI files (version 0.2.5.0 on): loads the file's
 * sprite sheets, records its design size, and makes every widget by its
 * class name through the object factory, its options read by the widget
 * reader registered for the class.
 */
class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    WidgetPropertiesReader0300() = default;

    ui::Widget* createWidget(const rapidjson::Value& document, const char* fullPath, const char* fileName,
                             const char* textureSuffix) override;
    /** Children of page views become pages (layouts only), of list views items, of other widgets children. */
    ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& entry) override;
    /** The reader's setPropsFromJsonDictionary. */
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    /** Calls the parser registered with the UI-file reader for the class, if any. */
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className, ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;

private:
    WidgetPropertiesReader0300(const WidgetPropertiesReader0300&) = delete;
    WidgetPropertiesReader0300& operator=(const WidgetPropertiesReader0300&) = delete;

    /** Adds a child read from the file as its parent's kind takes it. */
    static void addChildWidget(ui::Widget* parent, ui::Widget* child);
    /** The reader registered for a class name (nullptr for none), asked of the factory once per file. */
    WidgetReaderProtocol* readerFor(const char* className);

    /** The level of the entry being read; entries below the deepest allowed level are left out. */
    int m_depth = 0;
    bool m_tooDeepReported = false;
    std::map<std::string, WidgetReaderProtocol*, std::less<>> m_readers;
};

} // namespace extension
} // namespace tessera

#endif
