#ifndef TESSERA_GUI_READERS_WIDGETREADER_H
#define TESSERA_GUI_READERS_WIDGETREADER_H

#include <string>

#include "core/TSObject.h"
#include "gui/JsonValueHelper.h"
#include "gui/UIWidget.h"
#include "gui/WidgetReaderProtocol.h"
#include "labels/tsLabelTypes.h"

namespace tessera {
namespace extension {

/**
 * Reads the options every widget of a UI file has onto a widget: size,
 * position, tag, name, visibility and the layout parameter (the common
 * keys), then colour, opacity, anchor point and flips (the colour keys).
 * The reader of each widget kind derives from it: common keys first, its
 * own keys, colour keys last.
 *
 * Each reader class has one instance (sharedReader), which the object
 * factory hands out under the class's name (createInstance). Readers keep
 * nothing between calls; values of the wrong type read as their defaults,
 * and a number that names no enumerator leaves the widget's setting alone.
 */
class WidgetReader : public TSObject, public WidgetReaderProtocol {
public:
    static WidgetReader* sharedReader();
    /** The object factory's creation function: the shared instance, not retained again. */
    static TSObject* createInstance();

    /**
     * The common keys, then the colour keys: all a widget of a class
     * without a reader of its own has.
     */
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    /** The colour keys. */
    virtual void setColorPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);

    /**
     * The common keys. Old UI files place widgets by size and position
     * alone: with `placementKeys` false the size and position types, the
     * percents and the layout parameter are not read. With `sizeKeys` false
     * "width" and "height" are not read: the widget keeps its size.
     */
    static void setCommonKeys(ui::Widget* widget, const rapidjson::Value& options, bool placementKeys,
                              bool sizeKeys = true);

protected:
    WidgetReader() = default;
    /** The reader of old UI files reads their options with the same helpers. */
    friend class WidgetPropertiesReader0250;

    /** The common keys, which every reader applies first. */
    void setCommonPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
    {
        setCommonKeys(widget, options, true);
    }

    /**
     * An image named in the options by an object {"resourceType", "path"}:
     * type 0 is a file beside the UI file, type 1 a sprite-frame name.
     */
    struct ImageReference {
        /** False for a resource type that names nothing this toolkit loads. */
        bool usable = false;
        /** Empty when there is no file or frame named: loading it changes nothing. */
        std::string name;
        /** A frame's name where it stands in the document, in place of `name`; the document outlives the use. */
        const char* frame = nullptr;
        ui::TextureResType type = ui::kTextureResLocal;

        /** The name for a widget's loading operation; null when there is none. */
        const char* c_str() const
        {
            if (frame)
                return *frame ? frame : nullptr;
            return name.empty() ? nullptr : name.c_str();
        }
    };

    /** The image reference under `key`, a local file resolved against `folder`. */
    static ImageReference imageReference(const rapidjson::Value& options, const char* key,
                                         const std::string& folder);
    /** Hands the image reference under `key` to the widget's loading operation, unless its type names nothing. */
    template <class Kind>
    static void loadImage(Kind* widget, void (Kind::*load)(const char*, ui::TextureResType),
                          const rapidjson::Value& options, const char* key, const std::string& folder)
    {
        const ImageReference image = imageReference(options, key, folder);
        if (image.usable)
            (widget->*load)(image.c_str(), image.type);
    }
    /** The folder of the UI file being read, ending in "/" (or empty); the UI-file reader's own string. */
    static const std::string& fileFolder();
    /** The cap insets every nine-slice widget reads. */
    static Rect capInsets(const rapidjson::Value& options);
    /** `key` as an integer, when it is one of [first, last]. */
    template <class Enum>
    static bool enumValue(const rapidjson::Value& options, const char* key, Enum first, Enum last, Enum& value)
    {
        const int number = JsonValueHelper::sharedHelper()->getIntValue(options, key, 0);
        if (number < static_cast<int>(first) || number > static_cast<int>(last))
            return false;
        value = static_cast<Enum>(number);
        return true;
    }
    /** The text area ("areaWidth" and "areaHeight", both or none) and alignments of a label or text field. */
    template <class TextWidget>
    static void setTextAreaKeys(TextWidget* widget, const rapidjson::Value& options)
    {
        if (has(options, "areaWidth") && has(options, "areaHeight"))
            widget->setTextAreaSize(TSSize(json()->getFloatValue(options, "areaWidth", 0.0f),
                                           json()->getFloatValue(options, "areaHeight", 0.0f)));
        TextHAlignment horizontal;
        if (has(options, "hAlignment") &&
            enumValue(options, "hAlignment", kTextHAlignmentLeft, kTextHAlignmentRight, horizontal))
            widget->setTextHorizontalAlignment(horizontal);
        TextVAlignment vertical;
        if (has(options, "vAlignment") &&
            enumValue(options, "vAlignment", kTextVAlignmentTop, kTextVAlignmentBottom, vertical))
            widget->setTextVerticalAlignment(vertical);
    }
    /** A float member truncated toward zero, when it fits an int; `fallback` otherwise. */
    static int truncatedInt(const rapidjson::Value& options, const char* key, int fallback);
    /** The low 8 bits of an integer option, as colours and opacities are kept. */
    static unsigned char lowByte(int value)
    {
        return static_cast<unsigned char>(static_cast<unsigned>(value) & 0xffu);
    }
    /** Whether `key` is a member of the options. */
    static bool has(const rapidjson::Value& options, const char* key);
    static JsonValueHelper* json() { return JsonValueHelper::sharedHelper(); }

    /** The one instance of a reader class, made on first use and kept for good. */
    template <class Reader>
    static Reader* sharedInstanceOf()
    {
        static Reader* s_instance = new Reader();
        return s_instance;
    }

private:
    WidgetReader(const WidgetReader&) = delete;
    WidgetReader& operator=(const WidgetReader&) = delete;

    static void readLayoutParameter(ui::Widget* widget, const rapidjson::Value& parameter);
};

} // namespace extension
} // namespace tessera

#endif
