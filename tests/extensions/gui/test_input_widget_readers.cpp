/*
 * Loads exported JSON files for a check box, a loading bar, a slider and a text field, and
 * compares what the widgets hold with rows of a label, the expected text and the actual text.
 * Except for the check box, a second part creates a widget in code and hands its reader a few
 * options directly, to show what becomes of keys that are absent, switched off or out of range.
 * Where values are set on that widget before the read, they show whether the reader wrote
 * something or left it alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "ReaderTestSupport.h"
#include "gui/UICheckBox.h"
#include "gui/UILoadingBar.h"
#include "gui/UISlider.h"
#include "gui/UITextField.h"
#include "gui/readers/LoadingBarReader.h"
#include "gui/readers/SliderReader.h"
#include "gui/readers/TextFieldReader.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

class InputWidgetFileTest : public ReaderTestFixture {
protected:
    // Gives null both when no widget has the name and when it is of another type, since the cast
    // fails in either case. A function that returns a value cannot use ASSERT, so callers stop the
    // test themselves before they dereference the result.
    template <class T>
    T* widget(const char* file, const char* name)
    {
        auto* found = dynamic_cast<T*>(find(load(file), name));
        EXPECT_NE(nullptr, found) << file << ": " << name;
        return found;
    }
};

} // namespace

TEST_F(InputWidgetFileTest, ACheckBoxFileGivesEveryImageItNames)
{
    auto* check = widget<CheckBox>("checkbox.ExportJson", "check");
    ASSERT_NE(nullptr, check);
    expectValues({
        {"backGroundBoxData, backGroundBoxSelectedData, frontCrossData, backGroundBoxDisabledData, "
         "frontCrossDisabledData",
         "red.png, green.png, blue.png, images/square.png, yellow.png", imagesUnder(check)},
        {"no selected state in files", "false", text(check->getSelectedState())},
        {"no touchAble", "false", text(check->isTouchEnabled())},
        {"x, y", "40 50", text(check->getPosition())},
    });
}

TEST_F(InputWidgetFileTest, ALoadingBarFileGivesEveryValueItHolds)
{
    auto* bar = widget<LoadingBar>("loadingbar.ExportJson", "bar");
    ASSERT_NE(nullptr, bar);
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
    // Set before the read, so that the row for direction 3 starts from a known value and not from
    // whatever create() gives.
    plain->setDirection(kLoadingBarTypeRight);
    // These options hold capInsetsX but no scale9Enable, so the 5 must not reach the bar.
    LoadingBarReader::sharedReader()->setPropsFromJsonDictionary(
        plain, Options(R"({"capInsetsX": 5, "width": 30, "height": 8, "direction": 3})"));
    expectValues({
        {"cap insets", "0 0 0 0", text(plain->getCapInsets())},
        {"direction 3", "1", text(int(plain->getDirection()))},
    });
}

TEST_F(InputWidgetFileTest, ASliderFileGivesEveryValueItHolds)
{
    auto* slider = widget<Slider>("slider.ExportJson", "slider");
    ASSERT_NE(nullptr, slider);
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
    // Looks for the one name instead of comparing the whole list, because the slider's other parts
    // may have entries of their own.
    EXPECT_EQ(std::string::npos, imagesUnder(bare).find("red.png"));
}

TEST_F(InputWidgetFileTest, ATextFieldFileGivesEveryValueItHolds)
{
    auto* field = widget<TextField>("textfield.ExportJson", "field");
    ASSERT_NE(nullptr, field);
    // Font, mask, area and alignment are read from the inner renderer, the other values from the
    // field. The text comes back as "Annab", five characters for a maxLength of 5, and unmasked
    // although the password switch is on.
    auto* renderer = dynamic_cast<UITSTextField*>(field->getRendererNode());
    ASSERT_NE(nullptr, renderer);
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
    // All three start at values the read could change. The switch goes to false because the
    // options say so, the length stays 3 because the 10 counts only with the switch on, and the
    // password switch goes to false because its absent key reads as false.
    plain->setMaxLengthEnabled(true);
    plain->setMaxLength(3);
    plain->setPasswordEnabled(true);
    TextFieldReader::sharedReader()->setPropsFromJsonDictionary(
        plain, Options(R"({"maxLengthEnable": false, "maxLength": 10, "passwordStyleText": "#", "text": null})"));
    expectValues({
        {"maxLengthEnable false", "false 3",
         text(plain->isMaxLengthEnabled()) + " " + text(plain->getMaxLength())},
        {"no passwordEnable", "false", text(plain->isPasswordEnabled())},
        {"text null", "", text(plain->getStringValue())},
    });
}
