#ifndef TESSERA_GUI_READERS_WIDGETPROPERTIESREADER_H
#define TESSERA_GUI_READERS_WIDGETPROPERTIESREADER_H

#include <functional>
#include <map>
#include <string>
#include <vector>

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
    WidgetPropertiesReader() = default;

    /**
     * What the readers of every format do with a file: load its sprite
     * sheets (empty names too unless `skipEmptySheetNames`), record its
     * design size, read the tree from "widgetTree" (through
     * widgetFromJsonDictionary), give a root without a size the design size
     * and hand the file's animations to the timeline.
     */
    ui::Widget* readFile(const rapidjson::Value& document, const char* fullPath, const char* fileName,
                         const char* textureSuffix, bool skipEmptySheetNames);

    /**
     * The level of the entry being read, for as long as its subtree is read.
     * Entries below the deepest level allowed are left out (the first one
     * logged), so that no file runs the walk out of stack.
     */
    class EntryLevel {
    public:
        explicit EntryLevel(WidgetPropertiesReader& reader);
        ~EntryLevel();
        bool tooDeep() const { return m_tooDeep; }

    private:
        EntryLevel(const EntryLevel&) = delete;
        EntryLevel& operator=(const EntryLevel&) = delete;

        int& m_depth;
        bool m_tooDeep = false;
    };

    /**
     * A per-kind setter of `reader`: its common keys, then `read` with the
     * widget when it is a `Kind`, then its colour keys.
     */
    template <class Kind, class Reader, class Read>
    static void readAs(Reader& reader, ui::Widget* widget, const rapidjson::Value& options, Read read)
    {
        reader.setPropsForWidgetFromJsonDictionary(widget, options);
        if (auto* kind = dynamic_cast<Kind*>(widget))
            read(kind);
        reader.setColorPropsForWidgetFromJsonDictionary(widget, options);
    }

    std::string m_filePath;

private:
    int m_depth = 0;
    bool m_tooDeepReported = false;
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

    /*
     * The options of one widget kind, for a caller that reads them itself.
     * Each setter reads the keys of that kind's widget reader with the same
     * code: the common keys first (by the first setter below) and the colour
     * keys last (by the second), with local files resolved against the
     * folder of the file this reader read (createWidget). A setter given a
     * widget of another kind reads the common and colour keys only.
     */

    /** The common keys but "width" and "height": the widget keeps its size. */
    virtual void setPropsForWidgetFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** Opacity, colour, anchor point and flips. */
    virtual void setColorPropsForWidgetFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForButtonFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForCheckBoxFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForImageViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelAtlasFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelBMFontFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLoadingBarFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** The nine-slice switch is "barTextureScale9Enable". */
    virtual void setPropsForSliderFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** Without the text area and the alignments. */
    virtual void setPropsForTextFieldFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** A scroll view (or list view) keeps its clipping. */
    virtual void setPropsForLayoutFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** The layout's keys alone. */
    virtual void setPropsForPageViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** The layout's keys, the scroll keys, the colour keys once more. */
    virtual void setPropsForScrollViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** The layout's keys, the inner size and the list's keys; bouncing is not read. */
    virtual void setPropsForListViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);

private:
    WidgetPropertiesReader0300(const WidgetPropertiesReader0300&) = delete;
    WidgetPropertiesReader0300& operator=(const WidgetPropertiesReader0300&) = delete;

    /** Adds a child read from the file as its parent's kind takes it. */
    static void addChildWidget(ui::Widget* parent, ui::Widget* child);
    /** The reader registered for a class name (nullptr for none), asked of the factory once per file. */
    WidgetReaderProtocol* readerFor(const char* className);

    struct KnownReader {
        std::string className;
        WidgetReaderProtocol* reader;
    };
    /** The readers found so far; only classes the factory makes get here, so the list stays short. */
    std::vector<KnownReader> m_readers;
};

} // namespace extension
} // namespace tessera

#endif
