/*
 * Builds widget trees from the parsed JSON of old UI files. Reading enters through createWidget,
 * and widgetFromJsonDictionary turns one entry into a widget: it looks the class name up in
 * s_oldKinds, creates the widget, runs the setter stored beside the name, then recurses into the
 * children. The setters take their values through json() and hand images over by way of imageName,
 * which puts m_filePath in front of file names, so that folder has to be in place before a setter
 * runs. Keys that are read the same way in newer files are left to static helpers of the other
 * reader classes.
 */
#include "gui/readers/WidgetPropertiesReader0250.h"

#include <cmath>
#include <cstring>

#include "director/TSDirector.h"
#include "gui/JsonValueHelper.h"
#include "gui/UIButton.h"
#include "gui/UICheckBox.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "gui/UILabelAtlas.h"
#include "gui/UILabelBMFont.h"
#include "gui/UILayout.h"
#include "gui/UILoadingBar.h"
#include "gui/UIScrollView.h"
#include "gui/UISlider.h"
#include "gui/UITextField.h"
#include "gui/readers/ButtonReader.h"
#include "gui/readers/LabelReader.h"
#include "gui/readers/LayoutReader.h"
#include "gui/readers/ScrollViewReader.h"
#include "gui/readers/TextFieldReader.h"
#include "gui/readers/WidgetReader.h"

namespace tessera {
namespace extension {

namespace {

JsonValueHelper* json()
{
    return JsonValueHelper::sharedHelper();
}

bool has(const rapidjson::Value& options, const char* key)
{
    return json()->hasMember(options, key);
}

template <class Kind>
ui::Widget* make()
{
    return Kind::create();
}

/** The widget kinds of the old editor: the class each name makes and the setter that reads its options. */
const struct OldKind {
    // Compared with strcmp, so a file must spell the name exactly, case included.
    const char* className;
    ui::Widget* (*create)();
    // The setters are virtual, so a call through this pointer still reaches an override in a
    // derived reader. Two names may share one setter, as "Label" and "TextArea" do.
    void (WidgetPropertiesReader0250::*setProps)(ui::Widget*, const rapidjson::Value&);
} s_oldKinds[] = {
    {"Button", &make<ui::Button>, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {"CheckBox", &make<ui::CheckBox>, &WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary},
    {"Label", &make<ui::Label>, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {"LabelAtlas", &make<ui::LabelAtlas>, &WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary},
    {"LoadingBar", &make<ui::LoadingBar>, &WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary},
    {"ScrollView", &make<ui::ScrollView>, &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
    {"TextArea", &make<ui::Label>, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {"TextButton", &make<ui::Button>, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {"TextField", &make<ui::TextField>, &WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary},
    {"ImageView", &make<ui::ImageView>, &WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary},
    {"Panel", &make<ui::Layout>, &WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary},
    {"Slider", &make<ui::Slider>, &WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary},
    {"LabelBMFont", &make<ui::LabelBMFont>, &WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary},
    {"DragPanel", &make<ui::ScrollView>, &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
};

/** A nine-slice widget's size, when the options give both "scale9Width" and "scale9Height". */
void setScale9Size(ui::Widget* widget, const rapidjson::Value& options)
{
    // One side alone is ignored, so the widget then keeps the size it already has, not one with a
    // zero side.
    if (has(options, "scale9Width") && has(options, "scale9Height"))
        widget->setSize(TSSize(json()->getFloatValue(options, "scale9Width", 0.0f),
                               json()->getFloatValue(options, "scale9Height", 0.0f)));
}

/**
 * A character cell's side, given in pixels, in points: truncated toward
 * zero; false when it makes no int (the cell is then not set).
 */
bool cellSideInPoints(int pixels, float scale, int& points)
{
    // Truncation drops the fraction on both sides of zero: 33 pixels at scale 2 give 16.5 and so
    // 16, and -33 give -16.
    const float side = std::trunc(static_cast<float>(pixels) / scale);
    // The test is phrased as "not inside the range" so that NaN, which fails both comparisons, is
    // refused too, as is the infinity from a zero scale. The upper bound is exclusive because
    // 2147483648 is exact as a float but one more than the largest int.
    if (!(side >= -2147483648.0f && side < 2147483648.0f))
        return false;
    points = static_cast<int>(side);
    return true;
}

} // namespace

ui::Widget* WidgetPropertiesReader0250::createWidget(const rapidjson::Value& document, const char* fullPath,
                                                     const char* fileName, const char* textureSuffix)
{
    // The work is done by the inherited readFile; the last argument is the one thing this reader
    // chooses for itself here.
    return readFile(document, fullPath, fileName, textureSuffix, false);
}

ui::Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& entry)
{
    // Lives until the function returns and so spans the recursion into the children below. It has
    // to be declared before anything else, so that an entry nested too deeply is turned away
    // before a widget is made for it.
    const EntryLevel level(*this);
    if (level.tooDeep())
        return nullptr;

    // A missing class name, or one that is not a string, comes back as null and must not reach
    // strcmp.
    const char* className = json()->getStringValue(entry, "classname", nullptr);
    if (!className)
        return nullptr;
    const OldKind* kind = nullptr;
    for (const OldKind& known : s_oldKinds) {
        if (std::strcmp(known.className, className) == 0) {
            kind = &known;
            break;
        }
    }
    // An unknown kind drops the whole subtree, since its children have not been looked at yet.
    if (!kind)
        return nullptr;
    // The widget's own options are applied before any child is added.
    ui::Widget* widget = kind->create();
    if (!widget)
        return nullptr;
    (this->*kind->setProps)(widget, json()->getSubValue(entry, "options"));

    // The list is found once, not once for each child.
    const rapidjson::Value& children = json()->getSubValue(entry, "children");
    // Anything but an array counts as no children, so a leaf entry needs no "children" key.
    const int count = children.IsArray() ? static_cast<int>(children.Size()) : 0;
    for (int i = 0; i < count; ++i) {
        // A child that can't be read gives null and is left out; its siblings are still added, in
        // file order.
        if (ui::Widget* child = widgetFromJsonDictionary(json()->getValueAt(children, i)))
            widget->addChild(child);
    }
    return widget;
}

void WidgetPropertiesReader0250::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol*, ui::Widget*,
                                                                        const rapidjson::Value&)
{
}

void WidgetPropertiesReader0250::setPropsForAllCustomWidgetFromJsonDictionary(const std::string&, ui::Widget*,
                                                                              const rapidjson::Value&)
{
}

WidgetPropertiesReader0250::ImageName WidgetPropertiesReader0250::imageName(const rapidjson::Value& options,
                                                                            const char* key) const
{
    // Null stands for both a missing key and a value that is not a string.
    const char* name = json()->getStringValue(options, key, nullptr);
    ImageName image;
    // The flag belongs to the whole options object, not to one image, so all images of a widget
    // get the same type. With m_filePath "ui/" and the name "a.png", the result is the file
    // "ui/a.png" without the flag and the frame "a.png" with it.
    if (json()->getBooleanValue(options, "useMergedTexture", false)) {
        // Set even when no name follows: callers with several images pass on the type of the first
        // one, which must be right although that image may be unnamed.
        image.type = ui::kTextureResPlist;
        // A std::string must not be assigned a null pointer.
        if (name)
            image.name = name;
    } else if (name && *name) {
        // An empty name is kept out of here because the folder alone would otherwise look like a
        // file name. The image stays unnamed and its c_str() is null.
        image.name = m_filePath + name;
    }
    return image;
}

void WidgetPropertiesReader0250::setPropsForWidgetFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    // A null widget is ignored. The false skips the placement keys, while "width" and "height" are
    // still read because sizeKeys defaults to true.
    if (widget)
        WidgetReader::setCommonKeys(widget, options, false);
}

void WidgetPropertiesReader0250::setColorPropsForWidgetFromJsonDictionary(ui::Widget* widget,
                                                                          const rapidjson::Value& options)
{
    if (widget)
        WidgetReader::sharedReader()->setColorPropsFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    readAs<ui::Button>(*this, widget, options, [&](ui::Button* button) {
        // A missing key reads as false, and the mode is then set explicitly in either case.
        const bool sliced = json()->getBooleanValue(options, "scale9Enable", false);
        button->setScale9Enabled(sliced);
        // Kept in named locals because c_str() points into them and has to stay valid during
        // loadTextures.
        const ImageName normal = imageName(options, "normal");
        const ImageName pressed = imageName(options, "pressed");
        const ImageName disabled = imageName(options, "disabled");
        // One type serves all three images, since imageName derives it from the shared
        // "useMergedTexture" flag.
        button->loadTextures(normal.c_str(), pressed.c_str(), disabled.c_str(), normal.type);
        if (sliced) {
            button->setCapInsets(WidgetReader::capInsets(options));
            // Replaces the size that the common keys took from "width" and "height".
            setScale9Size(button, options);
        }
        ButtonReader::setTitleKeys(button, options);
    });
}

void WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary(ui::Widget* widget,
                                                                       const rapidjson::Value& options)
{
    readAs<ui::CheckBox>(*this, widget, options, [&](ui::CheckBox* checkBox) {
        const ImageName box = imageName(options, "backGroundBox");
        const ImageName selected = imageName(options, "backGroundBoxSelected");
        const ImageName cross = imageName(options, "frontCross");
        const ImageName boxDisabled = imageName(options, "backGroundBoxDisabled");
        const ImageName crossDisabled = imageName(options, "frontCrossDisabled");
        // As for the button, the type of the first image speaks for all five.
        checkBox->loadTextures(box.c_str(), selected.c_str(), cross.c_str(), boxDisabled.c_str(),
                               crossDisabled.c_str(), box.type);
    });
}

void WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary(ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    readAs<ui::ImageView>(*this, widget, options, [&](ui::ImageView* imageView) {
        const bool sliced = json()->getBooleanValue(options, "scale9Enable", false);
        imageView->setScale9Enabled(sliced);
        const ImageName image = imageName(options, "fileName");
        imageView->loadTexture(image.c_str(), image.type);
        // Cap insets and the nine-slice size are read in nine-slice mode only; a plain image keeps
        // the size from the common keys.
        if (sliced) {
            setScale9Size(imageView, options);
            imageView->setCapInsets(WidgetReader::capInsets(options));
        }
    });
}

void WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary(ui::Widget* widget,
                                                                    const rapidjson::Value& options)
{
    readAs<ui::Label>(*this, widget, options, [&](ui::Label* label) {
        label->setTouchScaleChangeEnabled(json()->getBooleanValue(options, "touchScaleEnable", false));
        // Without a string the label keeps its text, whereas an empty string does clear it.
        if (const char* text = json()->getStringValue(options, "text", nullptr))
            label->setText(text);
        LabelReader::setTextStyleKeys(label, options);
    });
}

void WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    readAs<ui::LabelAtlas>(*this, widget, options, [&](ui::LabelAtlas* label) {
        const char* charMapFile = json()->getStringValue(options, "charMapFile", nullptr);
        // The atlas is set up from all five keys or not at all. The map file must be a non-empty
        // string, but the others need only be present: a "stringValue" of another type reads as
        // "". The return leaves just the lambda.
        if (!has(options, "stringValue") || !charMapFile || !*charMapFile || !has(options, "itemWidth") ||
            !has(options, "itemHeight") || !has(options, "startCharMap"))
            return;
        const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
        int itemWidth = 0;
        int itemHeight = 0;
        // Both sides must convert before setProperty is called, so no half-valid cell gets
        // through. A cell of 48 by 64 pixels at scale 2 becomes 24 by 32.
        if (cellSideInPoints(json()->getIntValue(options, "itemWidth", 0), scale, itemWidth) &&
            cellSideInPoints(json()->getIntValue(options, "itemHeight", 0), scale, itemHeight))
            label->setProperty(json()->getStringValue(options, "stringValue", ""), m_filePath + charMapFile,
                               itemWidth, itemHeight, json()->getStringValue(options, "startCharMap", ""));
    });
}

void WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary(ui::Widget* widget,
                                                                          const rapidjson::Value& options)
{
    readAs<ui::LabelBMFont>(*this, widget, options, [&](ui::LabelBMFont* label) {
        // A name that is not a string names no file.
        if (const char* fontFile = json()->getStringValue(options, "fileName", nullptr))
            label->setFntFile((m_filePath + fontFile).c_str());
        label->setText(json()->getStringValue(options, "text", nullptr));
    });
}

void WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    readAs<ui::LoadingBar>(*this, widget, options, [&](ui::LoadingBar* bar) {
        const ImageName texture = imageName(options, "texture");
        bar->loadTexture(texture.c_str(), texture.type);
        // Left unset on purpose: enumValue writes it only when it returns true, and it must not be
        // used otherwise. A missing key reads as 0 and passes through the same range test.
        ui::LoadingBarType direction;
        if (WidgetReader::enumValue(options, "direction", ui::kLoadingBarTypeLeft, ui::kLoadingBarTypeRight,
                                    direction))
            bar->setDirection(direction);
        bar->setPercent(json()->getIntValue(options, "percent", 0));
    });
}

void WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    readAs<ui::Slider>(*this, widget, options, [&](ui::Slider* slider) {
        const bool sliced = json()->getBooleanValue(options, "barTextureScale9Enable", false);
        slider->setScale9Enabled(sliced);
        // Used only when the bar is sliced and "barFileName" is present.
        const float length = json()->getFloatValue(options, "length", 0.0f);
        if (has(options, "barFileName")) {
            const ImageName bar = imageName(options, "barFileName");
            slider->loadBarTexture(bar.c_str(), bar.type);
            // The bar has to be loaded first, because the height is taken from the slider's
            // content size while the file gives just the length. A length of 200 with a content
            // height of 20 makes a size of 200 by 20.
            if (sliced)
                slider->setSize(TSSize(length, slider->getContentSize().height));
        }
        const ImageName normal = imageName(options, "ballNormal");
        const ImageName pressed = imageName(options, "ballPressed");
        const ImageName disabled = imageName(options, "ballDisabled");
        slider->loadBallTextures(normal.c_str(), pressed.c_str(), disabled.c_str(), normal.type);
        slider->setPercent(json()->getIntValue(options, "percent", 0));
        // Unlike the bar, the progress image is passed on even when its key is missing, with a
        // null name.
        const ImageName progress = imageName(options, "progressBarFileName");
        slider->loadProgressBarTexture(progress.c_str(), progress.type);
    });
}

void WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary(ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    readAs<ui::TextField>(*this, widget, options, [&](ui::TextField* field) {
        // A placeholder that is present but not a string becomes empty, while such a "text" below
        // leaves the field's text alone.
        if (has(options, "placeHolder"))
            field->setPlaceHolder(json()->getStringValue(options, "placeHolder", ""));
        if (const char* text = json()->getStringValue(options, "text", nullptr))
            field->setText(text);
        TextFieldReader::setInputKeys(field, options);
    });
}

void WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    readAs<ui::Layout>(*this, widget, options, [&](ui::Layout* layout) {
        // Scroll views come through here too, by way of setPropsForScrollViewFromJsonDictionary,
        // and "clipAble" must not change their clipping.
        if (!dynamic_cast<ui::ScrollView*>(layout))
            layout->setClippingEnabled(json()->getBooleanValue(options, "clipAble", false));
        const bool sliced = json()->getBooleanValue(options, "backGroundScale9Enable", false);
        layout->setBackGroundImageScale9Enabled(sliced);
        LayoutReader::setBackGroundColorKeys(layout, options);
        const ImageName image = imageName(options, "backGroundImage");
        layout->setBackGroundImage(image.c_str(), image.type);
        // The insets mean something only for a sliced background, so they are not read otherwise.
        if (sliced)
            layout->setBackGroundImageCapInsets(WidgetReader::capInsets(options));
    });
}

void WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    // Brings the common, layout and colour keys. This is a virtual call, so an override of the
    // layout setter affects scroll views as well.
    setPropsForLayoutFromJsonDictionary(widget, options);
    // The cast gives null for a null widget and for one of another kind, and the scroll keys are
    // then skipped.
    if (auto* scrollView = dynamic_cast<ui::ScrollView*>(widget))
        ScrollViewReader::setScrollKeys(scrollView, options);
    // The layout setter has already applied these; repeating them keeps the colour keys last,
    // after the scroll keys.
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

} // namespace extension
} // namespace tessera
