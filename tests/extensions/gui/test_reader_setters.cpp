/*
 * Checks that the setters of WidgetPropertiesReader0300 leave a widget holding the same values as
 * reading the whole UI file does. For each kind, one widget comes from loading a file, and another
 * is made empty and filled by the setter from the same entry's raw options. Both are flattened
 * into maps of text by one shared function and compared label by label, with a table naming the
 * values that are expected to differ. The reader that owns the setters has to read a file of its
 * own first, because image paths resolve against that file's folder. A second test hands setters a
 * widget of the wrong kind, then no widget.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "ReaderTestSupport.h"
#include "TempFolder.h"
#include "gui/ObjectFactory.h"
#include "gui/UIButton.h"
#include "gui/UICheckBox.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "gui/UILabelAtlas.h"
#include "gui/UILabelBMFont.h"
#include "gui/UILayout.h"
#include "gui/UIListView.h"
#include "gui/UILoadingBar.h"
#include "gui/UIPageView.h"
#include "gui/UIScrollView.h"
#include "gui/UISlider.h"
#include "gui/UITextField.h"
#include "gui/readers/WidgetPropertiesReader.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

using Setter = void (WidgetPropertiesReader0300::*)(Widget*, const rapidjson::Value&);
using Description = std::map<std::string, std::string>;

/** What a widget holds, by the keys that set it: the common and colour keys, then those of its kind. */
Description describe(Widget* widget)
{
    // The labels are also the lookup keys for the differences in the test table, so both spellings
    // must match to the letter. A difference under an unknown label is never looked up, and the
    // value from the file reader is expected instead. Holding every value as text lets one map
    // serve all kinds of widget.
    Description d{
        {"name", widget->getName()},
        {"tag, actiontag", text(widget->getTag()) + " " + text(widget->getActionTag())},
        {"touchAble", text(widget->isTouchEnabled())},
        {"x, y", text(widget->getPosition())},
        {"scaleX, scaleY, rotation",
         text(TSPoint(widget->getScaleX(), widget->getScaleY())) + " " + text(widget->getRotation())},
        {"visible, ZOrder", text(widget->isVisible()) + " " + text(widget->getZOrder())},
        {"width, height", text(widget->getCustomSize())},
        {"size and position types, percents",
         text(int(widget->getSizeType())) + " " + text(widget->getSizePercent()) + " " +
             text(int(widget->getPositionType())) + " " + text(widget->getPositionPercent())},
        {"layoutParameter", text(widget->getLayoutParameter(kLayoutParameterRelative) != nullptr)},
        {"opacity, colour", text(int(widget->getOpacity())) + " " + text(widget->getColor())},
        {"anchor, flips",
         text(widget->getAnchorPoint()) + " " + text(widget->isFlipX()) + " " + text(widget->isFlipY())},
        {"images", imagesUnder(widget)},
    };
    // These casts are separate tests and not an else chain, so a widget whose class derives from
    // several of the kinds collects the entries of each. The list view's expected differences
    // count on this: clipAble is written by the layout block and bounceEnable by the scroll view
    // block.
    if (auto* button = dynamic_cast<Button*>(widget)) {
        d["scale9Enable"] = text(button->isScale9Enabled());
        d["capInsets"] = text(button->getCapInsetsNormalRenderer());
        d["title"] = text(button->getTitleText()) + " " + text(button->getTitleColor()) + " " +
                     text(button->getTitleFontSize()) + " " + text(button->getTitleFontName());
    }
    if (auto* image = dynamic_cast<ImageView*>(widget))
        d["scale9Enable, capInsets"] = text(image->isScale9Enabled()) + " " + text(image->getCapInsets());
    if (auto* label = dynamic_cast<Label*>(widget)) {
        d["text, font"] = text(label->getStringValue()) + " " + text(label->getFontSize()) + " " +
                          text(label->getFontName()) + " " + text(label->isTouchScaleChangeEnabled());
        d["areaWidth, areaHeight"] = text(label->getLabelRenderer()->getDimensions());
    }
    // The content size goes in beside the string, so two widgets with equal strings but different
    // resulting sizes still compare as different.
    if (auto* atlas = dynamic_cast<LabelAtlas*>(widget))
        d["stringValue"] = atlas->getStringValue() + " " + text(atlas->getContentSize());
    if (auto* font = dynamic_cast<LabelBMFont*>(widget))
        d["text, fileNameData"] = text(font->getStringValue()) + " " + text(font->getContentSize());
    if (auto* bar = dynamic_cast<LoadingBar*>(widget))
        d["scale9Enable, direction, percent"] = text(bar->isScale9Enabled()) + " " +
                                                text(int(bar->getDirection())) + " " + text(bar->getPercent()) +
                                                " " + text(bar->getCapInsets());
    if (auto* slider = dynamic_cast<Slider*>(widget))
        d["scale9Enable, percent"] = text(slider->isScale9Enabled()) + " " + text(slider->getPercent());
    if (auto* field = dynamic_cast<TextField*>(widget)) {
        // The cast is unchecked and relies on a text field's renderer being a UITSTextField. Font,
        // password character, text area and alignments are taken from this node, while the
        // switches and the maximum length come from the field itself.
        auto* renderer = static_cast<UITSTextField*>(field->getRendererNode());
        d["text, placeHolder, font"] = text(field->getStringValue()) + " " + text(field->getPlaceHolder()) + " " +
                                       text(renderer->getFontSize()) + " " + text(renderer->getFontName());
        d["maxLength, password"] = text(field->isMaxLengthEnabled()) + " " + text(field->getMaxLength()) + " " +
                                   text(field->isPasswordEnabled()) + " " + text(renderer->getPasswordStyleText());
        d["areaWidth, areaHeight, alignments"] = text(renderer->getDimensions()) + " " +
                                                 text(int(renderer->getHorizontalAlignment())) + " " +
                                                 text(int(renderer->getVerticalAlignment()));
    }
    if (auto* layout = dynamic_cast<Layout*>(widget)) {
        d["clipAble"] = text(layout->isClippingEnabled());
        d["background"] = text(int(layout->getBackGroundColorType())) + " " +
                          text(int(layout->getBackGroundColorOpacity())) + " " +
                          text(layout->getBackGroundColorVector()) + " " + imageOf(layout->getBackGroundImage()) +
                          " " + text(layout->getBackGroundImageCapInsets());
        d["layoutType"] = text(int(layout->getLayoutType()));
    }
    if (auto* scroll = dynamic_cast<ScrollView*>(widget)) {
        d["innerWidth, innerHeight, direction"] =
            text(scroll->getInnerContainerSize()) + " " + text(int(scroll->getDirection()));
        d["bounceEnable"] = text(scroll->isBounceEnabled());
    }
    if (auto* list = dynamic_cast<ListView*>(widget))
        d["gravity, itemMargin"] = text(int(list->getGravity())) + " " + text(list->getItemsMargin());
    return d;
}

// Reads in binary mode, so the bytes arrive without line-end conversion. A path that cannot be
// opened gives an empty string and raises no error here.
std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/** The options of the entry named `name` in the widget tree under `entry`; null when there is none. */
const rapidjson::Value* optionsOf(const rapidjson::Value& entry, const std::string& name)
{
    // Every entry visited must have "options", since rapidjson asserts when operator[] meets a
    // missing key; "name" and "children" are optional and are tested first. An entry is checked
    // before its children and the children in file order, so the first match wins when names
    // repeat. The result points into the parsed document, which must outlive it.
    const rapidjson::Value& options = entry["options"];
    if (options.HasMember("name") && name == options["name"].GetString())
        return &options;
    if (entry.HasMember("children")) {
        for (const rapidjson::Value& child : entry["children"].GetArray()) {
            if (const rapidjson::Value* found = optionsOf(child, name))
                return found;
        }
    }
    return nullptr;
}

// Adds nothing to the fixture and only gives these tests a suite name of their own.
class ReaderSetters : public ReaderTestFixture {};

} // namespace

TEST_F(ReaderSetters, EachKindsSetterGivesWhatItsWidgetReaderGivesBarTheKeysItLeaves)
{
    // The setters resolve images against the folder of the file their
    // reader read, wherever the UI-file reader last looked: it reads an
    // empty file elsewhere before them.
    TempFolder elsewhere;
    const std::string elsewhereFile =
        elsewhere.write("elsewhere.ExportJson", R"({"version": "1.0", "designWidth": 10, "designHeight": 10,
            "widgetTree": {"classname": "Layout", "options": {"name": "empty"}}})");
    WidgetPropertiesReader0300 setters;
    const Options readerFile(R"({"designWidth": 320, "designHeight": 480,
        "widgetTree": {"classname": "Layout", "options": {"name": "unused"}}})");
    // The widget built here is only checked for null. The call matters because it makes this
    // reader read a file in the data folder, which the setters below depend on for their images.
    ASSERT_NE(nullptr, setters.createWidget(readerFile, uiDataFolder().c_str(), "setters.ExportJson", ""));

    using R = WidgetPropertiesReader0300;
    // An empty map means that every described value must equal the one from the file reader.
    // Otherwise the text given replaces that value: the slider's "false 30" stands for no slicing
    // at 30 percent, joined just as describe() joins them.
    const struct {
        const char* file;
        const char* name;
        Setter setter;
        // The keys a setter leaves, with what the widget then holds.
        Description differences;
    } kinds[] = {
        {"screen_current.ExportJson", "button", &R::setPropsForButtonFromJsonDictionary, {}},
        {"screen_current.ExportJson", "checkBox", &R::setPropsForCheckBoxFromJsonDictionary, {}},
        {"imageview.ExportJson", "image", &R::setPropsForImageViewFromJsonDictionary, {}},
        // Without a size the label's text area, which follows it, is empty.
        {"screen_current.ExportJson",
         "label",
         &R::setPropsForLabelFromJsonDictionary,
         {{"width, height", "0 0"}, {"areaWidth, areaHeight", "0 0"}}},
        {"screen_current.ExportJson", "digits", &R::setPropsForLabelAtlasFromJsonDictionary, {}},
        {"screen_current.ExportJson", "title", &R::setPropsForLabelBMFontFromJsonDictionary, {}},
        {"loadingbar.ExportJson", "bar", &R::setPropsForLoadingBarFromJsonDictionary, {}},
        // The nine-slice switch is another key, which the file lacks: no
        // slicing, and no size from the length.
        {"slider.ExportJson",
         "slider",
         &R::setPropsForSliderFromJsonDictionary,
         {{"scale9Enable, percent", "false 30"},
          {"width, height", "0 0"},
          {"images", "images/bar.png, yellow.png, red.png, green.png, blue.png"}}},
        {"textfield.ExportJson",
         "field",
         &R::setPropsForTextFieldFromJsonDictionary,
         {{"width, height", "0 0"}, {"areaWidth, areaHeight, alignments", "0 0 0 0"}}},
        {"layout.ExportJson", "panel", &R::setPropsForLayoutFromJsonDictionary, {}},
        {"pageview.ExportJson", "pages", &R::setPropsForPageViewFromJsonDictionary, {}},
        {"scrollview.ExportJson", "scroll", &R::setPropsForScrollViewFromJsonDictionary, {}},
        // A list view keeps its clipping and its bouncing.
        {"listview.ExportJson",
         "list",
         &R::setPropsForListViewFromJsonDictionary,
         {{"clipAble", "true"}, {"bounceEnable", "false"}}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(std::string(kind.file) + ": " + kind.name);
        Widget* read = find(load(kind.file), kind.name);
        ASSERT_NE(nullptr, read);
        // Taken as plain text before the next load, so the comparison does not depend on what
        // happens to the loaded tree afterwards.
        const Description byReader = describe(read);

        // Repeated for each kind, because the load above has just pointed the UI-file reader at
        // the data folder again. If it stayed there, a setter that wrongly used that reader's
        // folder would still find its images and the test would not notice.
        load(elsewhereFile.c_str());
        // This document owns the options that the setter reads, so it has to live until the setter
        // has run.
        const Options file(readWhole(uiDataFolder() + kind.file));
        const rapidjson::Value* options =
            optionsOf(static_cast<const rapidjson::Value&>(file)["widgetTree"], kind.name);
        ASSERT_NE(nullptr, options);
        // The new widget has the class of the one read, so describe() writes the same labels for
        // both.
        Widget* set = ObjectFactory::sharedFactory()->createWidget(read->getClassName().c_str());
        ASSERT_NE(nullptr, set);
        (setters.*kind.setter)(set, *options);

        const Description bySetter = describe(set);
        for (const auto& [keys, value] : byReader) {
            // A label listed as a difference expects the table's text, and any other expects the
            // reader's. For the label widget, "width, height" must be "0 0" while "name" must
            // match the file. A label absent from the set widget makes at() throw.
            const auto differs = kind.differences.find(keys);
            EXPECT_EQ(differs == kind.differences.end() ? value : differs->second, bySetter.at(keys))
                << "keys: " << keys;
        }
    }
}

TEST_F(ReaderSetters, ASetterGivenAnotherKindOfWidgetReadsOnlyWhatEveryWidgetHas)
{
    WidgetPropertiesReader0300 setters;
    // This is a bare options object with no widget tree around it, as the setters take it. It
    // mixes common keys with some for buttons and some for scrolling widgets, so both setters used
    // below meet keys of their own kind that an image view must not take.
    const Options options(R"({"name": "odd", "x": 7, "y": 8, "width": 40, "height": 30, "colorR": 9,
        "scale9Enable": true, "normalData": {"resourceType": 1, "path": "red.png"}, "text": "Close",
        "innerWidth": 500, "bounceEnable": true})");
    ImageView* image = ImageView::create();
    // Size and images are noted before any setter runs, so the checks below compare with the image
    // view's own starting state and not with fixed values.
    const TSSize size = image->getCustomSize();
    const std::string images = imagesUnder(image);
    setters.setPropsForButtonFromJsonDictionary(image, options);
    setters.setPropsForListViewFromJsonDictionary(image, options);
    // Position and name follow the options, but the size of 40 by 30 is not applied. Only colorR
    // is given, so the colour is expected as "9 255 255", with green and blue at full.
    expectValues({
        {"name", "odd", image->getName()},
        {"x, y", "7 8", text(image->getPosition())},
        {"colorR", "9 255 255", text(image->getColor())},
        {"width, height (kept)", text(size), text(image->getCustomSize())},
        {"scale9Enable (a button's)", "false", text(image->isScale9Enabled())},
        {"normalData (a button's)", images, imagesUnder(image)},
    });

    // Without a widget nothing happens.
    setters.setPropsForSliderFromJsonDictionary(nullptr, options);
    // Neither call leaves a value to check; the test passes here if both return normally.
    setters.setPropsForScrollViewFromJsonDictionary(nullptr, options);
}
