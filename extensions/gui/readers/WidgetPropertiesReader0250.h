#ifndef TESSERA_GUI_READERS_WIDGETPROPERTIESREADER0250_H
#define TESSERA_GUI_READERS_WIDGETPROPERTIESREADER0250_H

#include "gui/UIWidget.h"
#include "gui/readers/WidgetPropertiesReader.h"

namespace tessera {
namespace extension {

/**
 * The reader of old UI files (before version 0.2.5.0, or without a
 * version). The old editor knew a fixed set of widget kinds: each is made
 * by its class's create and filled by the setter of its kind below, which
 * reads the options the old way (images as plain names, resolved against
 * the file's folder or, with "useMergedTexture", taken as sprite-frame
 * names).
 *
 * Every kind's setter applies the common keys first and the colour keys
 * last. A setter given a widget of another kind than its own reads the
 * common and colour keys only.
 */
class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    WidgetPropertiesReader0250() = default;

    /** As the current reader, except that an empty sprite-sheet name is asked for too. */
    ui::Widget* createWidget(const rapidjson::Value& document, const char* fullPath, const char* fileName,
                             const char* textureSuffix) override;
    /** A widget of an old kind, with its children; null for any other class name. */
    ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& entry) override;
    /** Old files have no widget readers and no custom widgets: these do nothing. */
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className, ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;

    /** Size, tag, action tag, touch, name, position, scale, rotation, visibility and z-order. */
    virtual void setPropsForWidgetFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** Opacity, colour, anchor point and flips. */
    virtual void setColorPropsForWidgetFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** "Button" and "TextButton". */
    virtual void setPropsForButtonFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForCheckBoxFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForImageViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** "Label" and "TextArea". */
    virtual void setPropsForLabelFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** The item size in the file is in pixels: it is divided by the content scale factor. */
    virtual void setPropsForLabelAtlasFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelBMFontFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLoadingBarFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForSliderFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForTextFieldFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** "Panel"; scroll views keep their own clipping. */
    virtual void setPropsForLayoutFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    /** "ScrollView" and "DragPanel": the layout's keys, the scroll keys, the colour keys once more. */
    virtual void setPropsForScrollViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);

private:
    WidgetPropertiesReader0250(const WidgetPropertiesReader0250&) = delete;
    WidgetPropertiesReader0250& operator=(const WidgetPropertiesReader0250&) = delete;

    /** An image named in the options the old way. */
    struct ImageName {
        /** Empty when nothing is named: the widget then keeps its image. */
        std::string name;
        ui::TextureResType type = ui::kTextureResLocal;

        const char* c_str() const { return name.empty() ? nullptr : name.c_str(); }
    };
    ImageName imageName(const rapidjson::Value& options, const char* key) const;
};

} // namespace extension
} // namespace tessera

#endif
