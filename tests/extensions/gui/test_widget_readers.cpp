/*
 * Reads exported widget files and checks that each value in them arrives in the widget that is
 * built. A test loads a file, picks a widget by name and class, and compares rows made of a label,
 * the expected text and the value read back. Several tests then hand a fresh widget and a few
 * inline options straight to one reader, to fix what happens to keys that are absent or odd: some
 * settings are kept, others are reset. Values are often set before such a read, so that kept and
 * reset can be told apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "ReaderTestSupport.h"
#include "gui/ObjectFactory.h"
#include "gui/UIButton.h"
#include "gui/UICheckBox.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "gui/UILabelAtlas.h"
#include "gui/UILabelBMFont.h"
#include "gui/UIListView.h"
#include "gui/UILoadingBar.h"
#include "gui/UIPageView.h"
#include "gui/UIScrollView.h"
#include "gui/UISlider.h"
#include "gui/UITextField.h"
#include "gui/readers/ButtonReader.h"
#include "gui/readers/LabelAtlasReader.h"
#include "gui/readers/LabelBMFontReader.h"
#include "gui/readers/LoadingBarReader.h"
#include "gui/readers/ScrollViewReader.h"
#include "gui/readers/SliderReader.h"
#include "gui/readers/TextFieldReader.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

class WidgetFileTest : public ReaderTestFixture {
protected:
    // Loads the file anew on each call and looks the widget up by name. Null means that the name
    // was not found or that the widget is of another class than T.
    template <class T>
    T* widget(const char* file, const char* name)
    {
        auto* found = dynamic_cast<T*>(find(load(file), name));
        // An ASSERT cannot be used in a function that returns a value, so this only records the
        // failure. Each caller must check for null itself before it uses the result.
        EXPECT_NE(nullptr, found) << file << ": " << name;
        return found;
    }
};

} // namespace

TEST_F(WidgetFileTest, ACheckBoxFileGivesEveryImageItNames)
{
    auto* check = widget<CheckBox>("checkbox.ExportJson", "check");
    ASSERT_NE(nullptr, check);
    // Each row is a label, usually the keys of the file, then the expected text, then the value
    // read back. The five images are compared as one ordered text, so two that were swapped fail
    // as well.
    expectValues({
        {"backGroundBoxData, backGroundBoxSelectedData, frontCrossData, backGroundBoxDisabledData, "
         "frontCrossDisabledData",
         "red.png, green.png, blue.png, images/square.png, yellow.png", imagesUnder(check)},
        {"no selected state in files", "false", text(check->getSelectedState())},
        {"no touchAble", "false", text(check->isTouchEnabled())},
        {"x, y", "40 50", text(check->getPosition())},
    });
}

TEST_F(WidgetFileTest, ALoadingBarFileGivesEveryValueItHolds)
{
    auto* bar = widget<LoadingBar>("loadingbar.ExportJson", "bar");
    ASSERT_NE(nullptr, bar);
    // The insets are checked twice, on the renderer and on the bar, so a value that is stored but
    // not passed on to the picture is noticed.
    expectValues({
        {"textureData (a file), capInsets", "nine-slice 24 12 insets 1 2 3 4", imageOf(bar->getRendererNode())},
        {"scale9Enable", "true", text(bar->isScale9Enabled())},
        {"capInsetsX, Y, Width, Height", "1 2 3 4", text(bar->getCapInsets())},
        {"width, height", "100 20", text(bar->getSize())},
        {"direction", "1", text(int(bar->getDirection()))},
        {"percent", "40", text(bar->getPercent())},
    });

    // Without nine-slice the cap insets and the size stay; no direction is made of 3.
    LoadingBar* plain = LoadingBar::create();
    // Right is the 1 expected below. Setting it first shows that the unknown direction 3 leaves
    // the old value alone.
    plain->setDirection(kLoadingBarTypeRight);
    // The options have an inset but no "scale9Enable", so the 5 must not arrive and the insets
    // stay at 0.
    LoadingBarReader::sharedReader()->setPropsFromJsonDictionary(
        plain, Options(R"({"capInsetsX": 5, "width": 30, "height": 8, "direction": 3})"));
    expectValues({
        {"cap insets", "0 0 0 0", text(plain->getCapInsets())},
        {"direction 3", "1", text(int(plain->getDirection()))},
    });
}

TEST_F(WidgetFileTest, ASliderFileGivesEveryValueItHolds)
{
    auto* slider = widget<Slider>("slider.ExportJson", "slider");
    ASSERT_NE(nullptr, slider);
    // The file sets only the length of 200. The 14 is not taken from it but is the height the
    // slider already has.
    expectValues({
        {"barFileNameData (a file), progressBarData, ballNormalData, ballPressedData, ballDisabledData",
         "red.png, green.png, blue.png, nine-slice 24 12 insets 0 0 0 0, nine-slice 16 16 insets 0 0 0 0",
         imagesUnder(slider)},
        {"scale9Enable", "true", text(slider->isScale9Enabled())},
        {"length, with the height the slider has", "200 14", text(slider->getSize())},
        {"percent", "30", text(slider->getPercent())},
        {"touchAble", "true", text(slider->isTouchEnabled())},
    });

    // A bar image without "barFileName" is not loaded.
    Slider* bare = Slider::create();
    SliderReader::sharedReader()->setPropsFromJsonDictionary(
        bare, Options(R"({"barFileNameData": {"resourceType": 1, "path": "red.png"}})"));
    // Searches the names of all images under the slider, so the bar image would be found whichever
    // renderer had taken it.
    EXPECT_EQ(std::string::npos, imagesUnder(bare).find("red.png"));
}

TEST_F(WidgetFileTest, ATextFieldFileGivesEveryValueItHolds)
{
    auto* field = widget<TextField>("textfield.ExportJson", "field");
    ASSERT_NE(nullptr, field);
    // Font, text box, alignment and mask are read from the inner renderer, which shows that they
    // got through the field and were not just stored in it.
    auto* renderer = dynamic_cast<UITSTextField*>(field->getRendererNode());
    ASSERT_NE(nullptr, renderer);
    // The text depends on the length limit: with a maxLength of 5 only "Annab" is left. The two
    // sizes are separate things: 100 by 30 is the box the text is laid out in, 120 by 40 the size
    // of the widget.
    expectValues({
        {"placeHolder", "Your name", text(field->getPlaceHolder())},
        {"text, cut to maxLength", "Annab", text(field->getStringValue())},
        {"fontSize", "22", text(renderer->getFontSize())},
        {"fontName", "Helvetica", text(renderer->getFontName())},
        {"maxLengthEnable, maxLength", "true 5",
         text(field->isMaxLengthEnabled()) + " " + text(field->getMaxLength())},
        {"passwordEnable, passwordStyleText", "true *",
         text(field->isPasswordEnabled()) + " " + text(renderer->getPasswordStyleText())},
        {"areaWidth, areaHeight", "100 30", text(renderer->getDimensions())},
        {"hAlignment, vAlignment", "1 2",
         text(int(renderer->getHorizontalAlignment())) + " " + text(int(renderer->getVerticalAlignment()))},
        {"width, height", "120 40", text(field->getCustomSize())},
    });

    // The switches are always set; the length and mask only with them.
    TextField* plain = TextField::create();
    // All three are set against the options below. The read must turn both switches off, one by
    // its value and one because its key is absent, while the length stays 3 and does not become
    // 10.
    plain->setMaxLengthEnabled(true);
    plain->setMaxLength(3);
    plain->setPasswordEnabled(true);
    // A null text has to be read as an empty one and must not break the read.
    TextFieldReader::sharedReader()->setPropsFromJsonDictionary(
        plain, Options(R"({"maxLengthEnable": false, "maxLength": 10, "passwordStyleText": "#", "text": null})"));
    expectValues({
        {"maxLengthEnable false", "false 3",
         text(plain->isMaxLengthEnabled()) + " " + text(plain->getMaxLength())},
        {"no passwordEnable", "false", text(plain->isPasswordEnabled())},
        {"text null", "", text(plain->getStringValue())},
    });
}

TEST_F(WidgetFileTest, AButtonFileGivesEveryValueItHolds)
{
    auto* button = widget<Button>("button.ExportJson", "button");
    ASSERT_NE(nullptr, button);
    // One set of insets, 4 5 6 7, serves all three states, whether the image comes from a frame or
    // from a file. The size is the one given for nine-slice, 60 by 30.
    expectValues({
        {"scale9Enable", "true", text(button->isScale9Enabled())},
        {"normalData (a frame)", "nine-slice 16 16 insets 4 5 6 7", imageOf(button->getNormalRenderer())},
        {"pressedData (a frame)", "nine-slice 16 16 insets 4 5 6 7", imageOf(button->getPressedRenderer())},
        {"disabledData (a file)", "nine-slice 8 8 insets 4 5 6 7", imageOf(button->getDisabledRenderer())},
        {"capInsetsX, Y, Width, Height", "4 5 6 7", text(button->getCapInsetsNormalRenderer())},
        {"scale9Width, scale9Height", "60 30", text(button->getSize())},
        {"text", "Close", text(button->getTitleText())},
        {"textColorR, G, B", "10 20 30", text(button->getTitleColor())},
        {"fontSize", "20", text(button->getTitleFontSize())},
        {"fontName", "Helvetica", text(button->getTitleFontName())},
        {"touchAble", "true", text(button->isTouchEnabled())},
        {"x, y", "100 200", text(button->getPosition())},
    });

    // Left out: no nine-slice size from one key, white title, the title kept.
    Button* plain = Button::create();
    // Both are set beforehand, and they fare differently: the title survives a read without
    // "text", but the colour is overwritten with white when its keys are absent.
    plain->setTitleText("Keep");
    plain->setTitleColor(tsColorRGB8{1, 2, 3});
    // The nine-slice size counts only as a pair. With "scale9Width" alone the 90 is ignored and
    // the button keeps the 40 by 20 of "width" and "height".
    ButtonReader::sharedReader()->setPropsFromJsonDictionary(
        plain, Options(R"({"width": 40, "height": 20, "scale9Enable": true, "scale9Width": 90})"));
    expectValues({
        {"scale9Width alone", "40 20", text(plain->getSize())},
        {"no text colour", "255 255 255", text(plain->getTitleColor())},
        {"no text", "Keep", text(plain->getTitleText())},
        {"no touchAble", "false", text(plain->isTouchEnabled())},
    });
}

TEST_F(WidgetFileTest, AnImageViewFileGivesEveryValueItHolds)
{
    auto* image = widget<ImageView>("imageview.ExportJson", "image");
    ASSERT_NE(nullptr, image);
    expectValues({
        {"fileNameData (a file)", "nine-slice 24 12 insets 2 3 4 5", imageOf(image->getRendererNode())},
        {"scale9Enable", "true", text(image->isScale9Enabled())},
        {"scale9Width, scale9Height", "48 20", text(image->getSize())},
        {"capInsetsX, Y, Width, Height", "2 3 4 5", text(image->getCapInsets())},
    });
    // A second widget of the same file, without nine-slice. Its image is therefore reported by
    // name, where the first one is reported as a nine-slice with size and insets.
    auto* framed = widget<ImageView>("imageview.ExportJson", "frame");
    ASSERT_NE(nullptr, framed);
    EXPECT_EQ("blue.png", imageOf(framed->getRendererNode()));
    EXPECT_FALSE(framed->isScale9Enabled());
}

TEST_F(WidgetFileTest, LabelFilesGiveEveryValueTheyHold)
{
    auto* label = widget<Label>("label.ExportJson", "label");
    ASSERT_NE(nullptr, label);
    // Alignment and text box are read from here, because what counts is what the text is laid out
    // with.
    TSLabelTTF* renderer = label->getLabelRenderer();
    expectValues({
        {"touchScaleEnable", "true", text(label->isTouchScaleChangeEnabled())},
        {"text", "Stage 12", text(label->getStringValue())},
        {"fontSize", "18", text(label->getFontSize())},
        {"fontName", "Helvetica", label->getFontName()},
        // The label fits its renderer at once: a label that ignores its size
        // (as one read from a file does) lays its text out without a box.
        {"areaWidth, areaHeight", "0 0", text(renderer->getDimensions())},
        {"hAlignment", "2", text(int(renderer->getHorizontalAlignment()))},
        {"vAlignment", "1", text(int(renderer->getVerticalAlignment()))},
    });
    auto* area = widget<Label>("label.ExportJson", "area"); // the old name of a label
    ASSERT_NE(nullptr, area);
    EXPECT_EQ("old name", text(area->getStringValue()));

    // The size follows from the text: "3.14" has four characters, and 32 / 4 makes each cell 8
    // wide in a single row 12 high.
    auto* digits = widget<LabelAtlas>("labelatlas.ExportJson", "digits");
    ASSERT_NE(nullptr, digits);
    expectValues({
        {"stringValue", "3.14", digits->getStringValue()},
        {"charMapFileData, itemWidth, itemHeight, startCharMap: the size of 4 cells", "32 12",
         text(digits->getContentSize())},
    });

    // hasFont() tells whether the font file was really loaded. The text alone would not show it,
    // as the last case of this test proves.
    auto* title = widget<LabelBMFont>("labelbmfont.ExportJson", "title");
    ASSERT_NE(nullptr, title);
    expectValues({
        {"fileNameData (a file)", "true", text(title->hasFont())},
        {"text", "ABBA", text(title->getStringValue())},
    });

    // A character map needs all five keys and a file; a font only a file.
    const char* const atlasCases[] = {
        R"({"stringValue": "12", "charMapFile": "", "itemWidth": 8, "itemHeight": 12,
             "charMapFileData": {"path": "images/digits.png"}})",
        R"({"stringValue": "12", "charMapFile": "", "itemWidth": 8, "itemHeight": 12, "startCharMap": ".",
             "charMapFileData": {"resourceType": 1, "path": "images/digits.png"}})",
        R"({"stringValue": null, "charMapFile": "", "itemWidth": 8, "itemHeight": 12, "startCharMap": ".",
             "charMapFileData": {"path": ""}})",
    };
    // Each case breaks one condition: the first leaves out "startCharMap", the second has its file
    // marked with resourceType 1, and the third has a null text and no file to load.
    for (const char* options : atlasCases) {
        LabelAtlas* atlas = LabelAtlas::create();
        LabelAtlasReader::sharedReader()->setPropsFromJsonDictionary(atlas, Options(options));
        // The text is the witness. "12" must not arrive in the first two cases, because the text
        // is set together with the map or not at all.
        EXPECT_EQ("", atlas->getStringValue()) << options;
    }
    // Unlike the character map, a bitmap font label takes its text even when no font was loaded,
    // so "AB" arrives while hasFont() stays false.
    LabelBMFont* font = LabelBMFont::create();
    LabelBMFontReader::sharedReader()->setPropsFromJsonDictionary(
        font, Options(R"({"fileNameData": {"resourceType": 1, "path": "blocks.fnt"}, "text": "AB"})"));
    EXPECT_FALSE(font->hasFont());
    EXPECT_EQ("AB", text(font->getStringValue()));
}

TEST_F(WidgetFileTest, ScrollingContainerFilesGiveEveryValueTheyHold)
{
    auto* scroll = widget<ScrollView>("scrollview.ExportJson", "scroll");
    ASSERT_NE(nullptr, scroll);
    // The last row searches from the inner container and not from the view, so a child that was
    // attached to the view itself reads as "lost".
    expectValues({
        {"innerWidth, innerHeight", "100 300", text(scroll->getInnerContainerSize())},
        {"direction", "1", text(int(scroll->getDirection()))},
        {"bounceEnable", "true", text(scroll->isBounceEnabled())},
        {"clipAble (the layout's keys)", "true", text(scroll->isClippingEnabled())},
        {"backGroundImageData", "16 16", text(scroll->getBackGroundImageTextureSize())},
        {"children go inside", "inside", text(find(scroll->getInnerContainer(), "inside") ? "inside" : "lost")},
    });

    auto* list = widget<ListView>("listview.ExportJson", "list");
    ASSERT_NE(nullptr, list);
    // Items are counted through the list's own getItems(), which shows that children from the file
    // were added as items and not merely as child widgets.
    expectValues({
        {"direction", "2", text(int(list->getDirection()))},
        {"gravity", "5", text(int(list->getGravity()))},
        {"itemMargin", "6", text(list->getItemsMargin())},
        {"children become items", "2", text(int(list->getItems()->count()))},
        {"bounceEnable", "true", text(list->isBounceEnabled())},
    });

    auto* pages = widget<PageView>("pageview.ExportJson", "pages");
    ASSERT_NE(nullptr, pages);
    // Only children that are layouts can be pages, so the count of 3 leaves out the others in the
    // file.
    expectValues({
        {"layout children become pages, others are left out", "3", text(int(pages->getPages()->count()))},
        {"clipAble", "true", text(pages->isClippingEnabled())},
    });

    // Left out or odd: no direction, gravity or gap; a direction of 2.7. A
    // list view never scrolls in no direction, so one left out keeps its own.
    const struct {
        const char* options;
        // Direction, bounce, gravity and item margin, in this order.
        const char* expected;
    } cases[] = {
        {R"({"innerWidth": 10})", "1 false 0 0"},
        {R"({"direction": 2.7, "bounceEnable": true, "gravity": 3, "itemMargin": 4})", "2 true 3 4"},
        {R"({"direction": 1e20, "gravity": 17})", "1 false 2 0"},
    };
    // In the second case 2.7 is cut to 2, not rounded to 3. In the third, 1e20 does not fit an int
    // and the direction stays at the list's own 1, while a gravity of 17 ends as 2, unlike the 0
    // of an absent key.
    for (const auto& c : cases) {
        ListView* view = ListView::create();
        // Switched on first, so that the "false" in the first and third case shows the read
        // turning it off when the key is absent.
        view->setBounceEnabled(true);
        // Fetched by its name through the factory, which covers the lookup by name as well as the
        // read.
        ObjectFactory::sharedFactory()
            ->createWidgetReaderProtocol("ListViewReader")
            ->setPropsFromJsonDictionary(view, Options(c.options));
        EXPECT_EQ(c.expected, text(int(view->getDirection())) + " " + text(view->isBounceEnabled()) + " " +
                                  text(int(view->getGravity())) + " " + text(view->getItemsMargin()))
            << c.options;
    }
    // A scroll view without a direction scrolls in none, not the way a new one starts.
    ScrollView* still = ScrollView::create();
    // The same absent key leaves a list view at direction 1 in the cases above but sets a plain
    // scroll view to none, so the two must not be made to share one default.
    ScrollViewReader::sharedReader()->setPropsFromJsonDictionary(still, Options("{}"));
    EXPECT_EQ(kScrollDirNone, still->getDirection());
}
