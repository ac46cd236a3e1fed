// UI files of the old editor (before version 0.2.5.0, or without a
// version): the same screen in both formats gives the same tree, and odd
// old files load what they can.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "ReaderTestSupport.h"
#include "TempFolder.h"
#include "core/TSArray.h"
#include "gui/Timeline.h"
#include "gui/TimelineNode.h"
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
#include "gui/readers/WidgetPropertiesReader0250.h"
#include "labels/TSLabelTTF.h"
#include "scene/TSScene.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

// Gives the text settings of a renderer as one line. Any other renderer, or null, gives a fixed
// phrase, so a wrong kind shows up as a difference in the compared text and not as a crash.
std::string textStyle(TSNode* renderer)
{
    auto* ttf = dynamic_cast<TSLabelTTF*>(renderer);
    if (!ttf)
        return "no text renderer";
    return text(ttf->getString()) + " font " + text(ttf->getFontName()) + " " + text(ttf->getFontSize()) +
           " area " + text(ttf->getDimensions()) + " align " + text(int(ttf->getHorizontalAlignment())) + " " +
           text(int(ttf->getVerticalAlignment()));
}

/** Everything a file sets on a widget of any kind, one line a group, images last. */
std::string describe(Widget* widget)
{
    // The C++ type and the reported class name are both written, so two widgets that report the
    // same name but are of different types still differ.
    std::string out =
        std::string(typeid(*widget).name()) + " " + widget->getClassName() + " \"" + widget->getName() + "\"\n";
    out += "position " + text(widget->getPosition()) + " size " + text(widget->getSize()) + " content " +
           text(widget->getContentSize()) + " anchor " + text(widget->getAnchorPoint()) + "\n";
    out += "scale " + text(widget->getScaleX()) + " " + text(widget->getScaleY()) + " rotation " +
           text(widget->getRotation()) + " z " + text(widget->getZOrder()) + " visible " +
           text(widget->isVisible()) + " ignore size " + text(widget->isIgnoreContentAdaptWithSize()) + "\n";
    out += "tag " + text(widget->getTag()) + " action tag " + text(widget->getActionTag()) + " touch " +
           text(widget->isTouchEnabled()) + " colour " + text(widget->getColor()) + " opacity " +
           text(int(widget->getOpacity())) + " flips " + text(widget->isFlipX()) + " " + text(widget->isFlipY()) +
           "\n";
    // At most one branch of this chain adds lines. A widget of a kind not listed here is compared
    // by the common lines above, the container groups below and its images.
    if (auto* button = dynamic_cast<Button*>(widget)) {
        out += "nine-slice " + text(button->isScale9Enabled()) + " insets " +
               text(button->getCapInsetsNormalRenderer()) + ", " + text(button->getCapInsetsPressedRenderer()) +
               ", " + text(button->getCapInsetsDisabledRenderer()) + "\n";
        out += "title " + text(button->getTitleText()) + " colour " + text(button->getTitleColor()) + " font " +
               text(button->getTitleFontName()) + " " + text(button->getTitleFontSize()) + "\n";
    } else if (auto* checkBox = dynamic_cast<CheckBox*>(widget)) {
        out += "selected " + text(checkBox->getSelectedState()) + "\n";
    } else if (auto* label = dynamic_cast<Label*>(widget)) {
        out += "text " + text(label->getStringValue()) + " font " + label->getFontName() + " " +
               text(label->getFontSize()) + " touch scale " + text(label->isTouchScaleChangeEnabled()) + "\n";
        // The renderer is described as well as the widget, so a setting the label stores but does
        // not pass on to its text is noticed.
        out += textStyle(label->getLabelRenderer()) + "\n";
    } else if (auto* atlas = dynamic_cast<LabelAtlas*>(widget)) {
        out += "text " + atlas->getStringValue() + "\n";
    } else if (auto* bmFont = dynamic_cast<LabelBMFont*>(widget)) {
        out += "text " + text(bmFont->getStringValue()) + "\n";
    } else if (auto* bar = dynamic_cast<LoadingBar*>(widget)) {
        out += "direction " + text(int(bar->getDirection())) + " percent " + text(bar->getPercent()) +
               " nine-slice " + text(bar->isScale9Enabled()) + " insets " + text(bar->getCapInsets()) + "\n";
    } else if (auto* image = dynamic_cast<ImageView*>(widget)) {
        out += "nine-slice " + text(image->isScale9Enabled()) + " insets " + text(image->getCapInsets()) + "\n";
    } else if (auto* slider = dynamic_cast<Slider*>(widget)) {
        out += "percent " + text(slider->getPercent()) + " nine-slice " + text(slider->isScale9Enabled()) + "\n";
    } else if (auto* field = dynamic_cast<TextField*>(widget)) {
        out += "text " + text(field->getStringValue()) + " place holder " + text(field->getPlaceHolder()) +
               " max length " + text(field->isMaxLengthEnabled()) + " " + text(field->getMaxLength()) +
               " password " + text(field->isPasswordEnabled()) + "\n";
        out += textStyle(field->getRendererNode()) + "\n";
    }
    // The two container checks stand outside the chain and apart from each other, so a widget that
    // is both a Layout and a ScrollView gets both groups.
    if (auto* layout = dynamic_cast<Layout*>(widget)) {
        out += "clipping " + text(layout->isClippingEnabled()) + " layout type " +
               text(int(layout->getLayoutType())) + "\n";
        out += "background type " + text(int(layout->getBackGroundColorType())) + " colour " +
               text(layout->getBackGroundColor()) + " gradient " + text(layout->getBackGroundStartColor()) +
               " to " + text(layout->getBackGroundEndColor()) + " vector " +
               text(layout->getBackGroundColorVector()) + " opacity " +
               text(int(layout->getBackGroundColorOpacity())) + "\n";
        out += "background image nine-slice " + text(layout->isBackGroundImageScale9Enabled()) + " insets " +
               text(layout->getBackGroundImageCapInsets()) + " size " +
               text(layout->getBackGroundImageTextureSize()) + "\n";
    }
    if (auto* scrollView = dynamic_cast<ScrollView*>(widget)) {
        out += "inner " + text(scrollView->getInnerContainerSize()) + " direction " +
               text(int(scrollView->getDirection())) + " bounce " + text(scrollView->isBounceEnabled()) + "\n";
    }
    return out + "images " + imagesUnder(widget);
}

// The index must be below the child count, and the child must be a widget: the cast is not
// checked.
Widget* childAt(Widget* widget, unsigned index)
{
    return static_cast<Widget*>(widget->getChildren()->objectAtIndex(index));
}

/**
 * Walks both trees side by side, expecting the same description of each
 * widget and the same children; gives the class names met.
 */
std::set<std::string> expectEqualTrees(Widget* expected, Widget* actual)
{
    // Returned so that the caller can tell which classes were really compared; two equal trees
    // alone would not show that a class is missing from both.
    std::set<std::string> classes;
    // A list of pairs still to visit takes the place of recursion. The last pair added is taken
    // first, so children are visited from last to first, which does not matter as every pair is
    // compared.
    std::vector<std::pair<Widget*, Widget*>> pending{{expected, actual}};
    while (!pending.empty()) {
        // A copy, not a reference: pop_back() destroys the element, and the emplace_back() below
        // may move the storage.
        const auto pair = pending.back();
        pending.pop_back();
        const std::string description = describe(pair.first);
        // A difference is recorded and the walk goes on, so one run reports every widget that
        // differs among the pairs visited.
        EXPECT_EQ(description, describe(pair.second));
        classes.insert(pair.first->getClassName());
        const unsigned count = pair.first->getChildren()->count();
        EXPECT_EQ(count, pair.second->getChildren()->count()) << description;
        // Stops at the shorter list. With 3 children expected and 2 found, the count check fails,
        // pairs 0 and 1 are still compared and index 2 is never asked of the shorter list.
        for (unsigned i = 0; i < count && i < pair.second->getChildren()->count(); ++i)
            pending.emplace_back(childAt(pair.first, i), childAt(pair.second, i));
    }
    return classes;
}

class OldUIFileTest : public ReaderTestFixture {
protected:
    /** Writes an old UI file (no version unless `version` is given) in the temporary folder, which is searched. */
    void writeOld(const std::string& name, const std::string& tree, const std::string& version = "",
                  const std::string& more = "")
    {
        // An empty version leaves the key out altogether instead of writing an empty string, so
        // the file is one without a version.
        const std::string versionKey = version.empty() ? "" : "\"version\": \"" + version + "\", ";
        // `more` is pasted in just before "widgetTree", so when it is not empty it has to end with
        // a comma. The texts are joined as they are, with no escaping, and `tree` must be a
        // complete JSON value.
        m_folder.write(name, "{" + versionKey + "\"designWidth\": 320, \"designHeight\": 480, " + more +
                                 "\"widgetTree\": " + tree + "}");
        tessera::TSFileUtils::sharedFileUtils()->addSearchPath(m_folder.path().c_str());
    }

    TempFolder m_folder;
};

} // namespace

TEST_F(OldUIFileTest, TheSameScreenInBothFormatsGivesEqualTrees)
{
    Widget* current = load("screen_current.ExportJson");
    Widget* old = load("screen_old.ExportJson");
    ASSERT_NE(nullptr, current);
    ASSERT_NE(nullptr, old);
    const std::set<std::string> classes = expectEqualTrees(current, old);
    // The whole set is compared, so a class dropped from the two screens fails here instead of
    // quietly no longer being tested. The names are those of the tree in the current format.
    EXPECT_EQ((std::set<std::string>{"Button", "CheckBox", "ImageView", "Label", "LabelAtlas", "LabelBMFont",
                                     "Layout", "LoadingBar", "ScrollView", "Slider", "TextField"}),
              classes);

    // The values were read, not left at their defaults alike.
    auto* button = dynamic_cast<Button*>(find(old, "button"));
    auto* textButton = dynamic_cast<Button*>(find(old, "textButton"));
    auto* slider = dynamic_cast<Slider*>(find(old, "slider"));
    auto* drag = dynamic_cast<ScrollView*>(find(old, "drag"));
    // Covers a name that is missing as well as a widget of the wrong class, before the values
    // below use the pointers.
    ASSERT_TRUE(button && textButton && slider && drag);
    expectValues({
        {"text, fontSize", "Close 20", text(button->getTitleText()) + " " + text(button->getTitleFontSize())},
        {"normal, pressed, disabled merged", "nine-slice 16 16 insets 4 5 6 7",
         imageOf(button->getNormalRenderer())},
        {"TextButton without colour keys", "OK 255 255 255",
         text(textButton->getTitleText()) + " " + text(textButton->getTitleColor())},
        {"plain names beside the file", "images/square.png images/bar.png",
         imageOf(textButton->getNormalRenderer()) + " " + imageOf(textButton->getPressedRenderer())},
        {"merged fileName", "yellow.png", imagesUnder(find(old, "inScroll"))},
        {"barTextureScale9Enable, length", "200", text(slider->getContentSize().width)},
        {"DragPanel > Panel", "page",
         text(drag->getChildren()->count() == 1 && dynamic_cast<Layout*>(childAt(drag, 0))
                  ? childAt(drag, 0)->getName()
                  : "(no layout)")},
        {"Panel root", "320 480", text(old->getSize())},
    });
}

// Each version is tried on two files, one for each reader, so the choice is seen from both sides:
// the file of the reader that was picked loads as expected and the other does not.
TEST_F(OldUIFileTest, TheVersionPicksTheReader)
{
    // Only the old reader knows "DragPanel"; only the current one "ListView".
    const std::string drag = R"({"classname": "DragPanel", "options": {"name": "old"}})";
    const std::string list = R"({"classname": "ListView", "options": {"name": "current"}})";
    const struct {
        const char* version;
        bool old;
    } cases[] = {
        {"", true},        {"0.2.4.9", true},  {"0.2.4.0", true},  {"1.2.3", true},
        {"x.y.z.w", true}, {"0.2.5.0", false}, {"1.2.0.1", false},
    };
    for (const auto& c : cases) {
        // The same two file names are written again for each version, so every load has to read
        // the file afresh.
        writeOld("drag.ExportJson", drag, c.version);
        writeOld("list.ExportJson", list, c.version);
        Widget* fromDrag = load("drag.ExportJson");
        Widget* fromList = load("list.ExportJson");
        // The two checks differ: "DragPanel" must not become a scroll view under the current
        // reader, though the check allows some other result, while "ListView" must give no widget
        // at all under the old one.
        EXPECT_EQ(c.old, fromDrag != nullptr && dynamic_cast<ScrollView*>(fromDrag)) << c.version;
        EXPECT_EQ(!c.old, fromList != nullptr) << c.version;
    }
}

TEST_F(OldUIFileTest, OddOptionsLoadWhatTheyCan)
{
    // One child for each kind of odd value, all in one list, so the test also shows that a bad
    // entry does not keep its later siblings from loading. The last entry is an ordinary slider
    // for that reason.
    const std::string children =
        std::string("[") +
        // Unchecked numbers for enumerations leave the widget's own.
        R"({"classname": "LoadingBar", "options": {"name": "bar", "direction": 7, "percent": "many"}},)"
        R"({"classname": "Label", "options": {"name": "label", "hAlignment": -3, "vAlignment": 99, "text": 5}},)"
        R"({"classname": "Panel", "options": {"name": "panel", "colorType": 1000000, "clipAble": true}},)"
        // A truncated direction; a scroll view keeps its clipping.
        R"({"classname": "ScrollView", "options": {"name": "scroll", "direction": 1.9, "clipAble": false}},)"
        R"({"classname": "DragPanel", "options": {"name": "huge", "direction": 1e30}},)"
        // Character maps: a key missing, or a cell too big for the scale.
        R"({"classname": "LabelAtlas", "options": {"name": "noStart", "stringValue": "12",)"
        R"( "charMapFile": "images/digits.png", "itemWidth": 8, "itemHeight": 12}},)"
        R"({"classname": "LabelAtlas", "options": {"name": "nullText", "stringValue": null,)"
        R"( "charMapFile": "images/digits.png", "itemWidth": 8, "itemHeight": 12, "startCharMap": null}},)"
        // Names that are not strings, or empty, load nothing.
        R"({"classname": "LabelBMFont", "options": {"name": "noFont", "fileName": null, "text": null}},)"
        R"({"classname": "LabelBMFont", "options": {"name": "emptyFont", "fileName": "", "text": "A"}},)"
        R"({"classname": "Button", "options": {"name": "button", "normal": 3, "pressed": "", "text": [1]}},)"
        R"({"classname": "ImageView", "options": {"name": "image", "fileName": null, "useMergedTexture": true}},)"
        R"({"classname": "Slider", "options": {"name": "slider", "barFileName": null, "barTextureScale9Enable": true}},)"
        R"({"classname": "TextField", "options": {"name": "field", "placeHolder": null, "text": null}},)"
        R"({"classname": "CheckBox", "options": "not an object"},)"
        // Entries that make no widget, and a child list that is not one.
        R"({"classname": "ListView"}, {"classname": "Layout"}, {"options": {}}, 7, null, "Panel",)"
        R"({"classname": "Panel", "options": {"name": "listless"}, "children": {"classname": "Panel"}},)"
        R"({"classname": "Slider", "options": {"name": "last"}}])";
    writeOld("odd.ExportJson",
             R"({"classname": "Panel", "options": {"name": "root"}, "children": )" + children + "}");
    Widget* root = load("odd.ExportJson");
    ASSERT_NE(nullptr, root);
    // The names show which entries became widgets, and in what order. The six entries from
    // "ListView" to the bare string "Panel" leave no trace. "default" is the check box whose
    // options are not an object: it is made, but no name is read for it.
    std::vector<std::string> names;
    for (unsigned i = 0; i < root->getChildren()->count(); ++i)
        names.push_back(childAt(root, i)->getName());
    EXPECT_EQ((std::vector<std::string>{"bar", "label", "panel", "scroll", "huge", "noStart", "nullText", "noFont",
                                        "emptyFont", "button", "image", "slider", "field", "default", "listless",
                                        "last"}),
              names);

    // Untouched widgets supply the expected values where an option should be ignored, so the test
    // does not repeat the classes' defaults as numbers.
    LoadingBar* freshBar = LoadingBar::create();
    ScrollView* freshScroll = ScrollView::create();
    Label* freshLabel = Label::create();
    auto* bar = static_cast<LoadingBar*>(find(root, "bar"));
    auto* label = static_cast<Label*>(find(root, "label"));
    auto* scroll = static_cast<ScrollView*>(find(root, "scroll"));
    auto* noStart = static_cast<LabelAtlas*>(find(root, "noStart"));
    auto* nullText = static_cast<LabelAtlas*>(find(root, "nullText"));
    auto* emptyFont = static_cast<LabelBMFont*>(find(root, "emptyFont"));
    // Ignored and adjusted values are told apart here: direction 1.9 is cut to 1 and used, while 7
    // and 1e30 leave the direction of a fresh widget. "listless" ends with no children because its
    // child list is an object, not an array.
    expectValues({
        {"direction 7", text(int(freshBar->getDirection())), text(int(bar->getDirection()))},
        {"percent not a number, no texture", text(freshBar->getPercent()), text(bar->getPercent())},
        {"alignments out of range", textStyle(freshLabel->getLabelRenderer()),
         textStyle(label->getLabelRenderer())},
        {"colorType out of range", "0",
         text(int(static_cast<Layout*>(find(root, "panel"))->getBackGroundColorType()))},
        {"clipAble on a panel", "true", text(find(root, "panel")->isClippingEnabled())},
        {"direction 1.9", "1", text(int(scroll->getDirection()))},
        {"clipAble on a scroll view", text(freshScroll->isClippingEnabled()), text(scroll->isClippingEnabled())},
        {"direction 1e30", text(int(freshScroll->getDirection())),
         text(int(static_cast<ScrollView*>(find(root, "huge"))->getDirection()))},
        {"no startCharMap", "", noStart->getStringValue()},
        {"null stringValue and startCharMap", "", nullText->getStringValue()},
        {"empty font name, text kept", "A", text(emptyFont->getStringValue())},
        {"listless children", "0", text(int(find(root, "listless")->getChildrenCount()))},
    });

    // The tree that was read draws and goes away whole.
    TSScene* scene = TSScene::create();
    // The root goes straight into the scene without a touch group, as the tree only has to be
    // drawn here.
    scene->addChild(root);
    m_director->runWithScene(scene);
    frame();
}

// Far more levels are written than the reader accepts. The file must still load, with the tree cut
// off at the limit, instead of being refused or using up the stack.
TEST_F(OldUIFileTest, PanelsNestedTooDeepAreLeftOut)
{
    std::string tree;
    for (int i = 0; i < 10000; ++i)
        tree += R"({"classname": "Panel", "options": {"width": 4, "height": 4}, "children": [)";
    // Closes the innermost, empty child list. Each "}]" added after it closes one panel and the
    // list around it, which is one bracket too many for the root. With two levels the brackets
    // read {[{[]}]}] and the resize below drops the last one.
    tree += "]";
    for (int i = 0; i < 10000; ++i)
        tree += "}]";
    tree.resize(tree.size() - 1);
    writeOld("deep.ExportJson", tree);
    Widget* root = load("deep.ExportJson");
    ASSERT_NE(nullptr, root);
    // Counts widgets and not steps, so a root without children gives 1 and the limit includes the
    // root. Following the first child is enough, because no panel in the file has more than one.
    int depth = 0;
    for (Widget* widget = root; widget; ++depth)
        widget = widget->getChildren()->count() > 0 ? childAt(widget, 0) : nullptr;
    EXPECT_EQ(GUIReader::kMaxWidgetDepth, depth);
}

TEST_F(OldUIFileTest, TheFilesAnimationsAreKeptBoundToTheOldTree)
{
    // The tag 3 joins the two parts of the file: "actiontag" in the button's options and
    // "ActionTag" in the animation's node. The empty version sends the file to the old reader, and
    // the last argument ends with the comma writeOld() needs.
    writeOld("animated.ExportJson",
             R"({"classname": "Panel", "children": [{"classname": "TextButton", "options": {"actiontag": 3}}]})",
             "",
             R"("animation": {"actionlist": [{"name": "fade", "actionnodelist": [{"ActionTag": 3,)"
             R"( "actionframelist": [{"frameid": 0, "opacity": 0}]}]}]}, )");
    Widget* root = load("animated.ExportJson");
    ASSERT_NE(nullptr, root);
    // The animations are looked up by the same file name that was given to load().
    TSArray* objects = ActionManager::sharedManager()->getActionObjects("animated.ExportJson");
    ASSERT_TRUE(objects && objects->count() == 1);
    TSArray* nodes = static_cast<ActionObject*>(objects->objectAtIndex(0))->getActionNodes();
    ASSERT_EQ(1u, nodes->count());
    // Compares pointers: the node must hold the very widget of the tree that was returned, not
    // merely one with the same tag.
    EXPECT_EQ(childAt(root, 0), static_cast<ActionNode*>(nodes->objectAtIndex(0))->getObject());
}

// Calls the setters directly, without a file, since they take any widget and have to cope with one
// that is not of their own kind.
TEST_F(OldUIFileTest, ASetterGivenAnotherKindReadsOnlyTheCommonAndColourKeys)
{
    // "text" and "percent" belong to a label and a slider, so a layout has no use for them; the
    // name, the position and the colour can be set on it.
    Options options(R"({"name": "other", "x": 5, "colorR": 9, "text": "not a label's", "percent": 50})");
    WidgetPropertiesReader0250 reader;
    Layout* layout = Layout::create();
    reader.setPropsForLabelFromJsonDictionary(layout, options);
    reader.setPropsForSliderFromJsonDictionary(layout, options);
    // A null widget must be accepted without being used; the test passes this line only if the
    // call returns.
    reader.setPropsForButtonFromJsonDictionary(nullptr, options);
    EXPECT_STREQ("other", layout->getName());
    EXPECT_EQ(5.0f, layout->getPosition().x);
    EXPECT_EQ(9, layout->getColor().r);
}

TEST_F(OldUIFileTest, CharacterCellsAreGivenInPixels)
{
    // Kept so that it can be put back after each load, as the director is shared with the rest of
    // the test.
    const float scale = m_director->getContentScaleFactor();
    // Copies the picture into the temporary folder, so the relative name in the atlas file is
    // found beside that file. Binary mode and the stream buffer iterator pass each byte on
    // unchanged, including those that look like spaces or line ends.
    std::ifstream image(uiDataFolder() + "images/digits.png", std::ios::binary);
    m_folder.write("images/digits.png", std::string(std::istreambuf_iterator<char>(image), {}));
    // The expected text is the string, then the width and height in points. "3.14" has four
    // characters, so cells of 8 x 12 give 32 x 12. At scale 2, 17 x 25 pixels come to 8.5 x 12.5
    // and are cut to 8 x 12. At scale 0.5, 2147483647 pixels would be 4294967294 points, more than
    // an int holds, so the text stays empty and the size 0 x 0.
    const struct {
        float scale;
        const char* cell;
        const char* expected;
    } cases[] = {
        {1.0f, R"("itemWidth": 8, "itemHeight": 12)", "3.14 32 12"},
        {2.0f, R"("itemWidth": 16, "itemHeight": 24)", "3.14 32 12"},
        {2.0f, R"("itemWidth": 17, "itemHeight": 25)", "3.14 32 12"},
        // A cell too big for an int in points is not set.
        {0.5f, R"("itemWidth": 2147483647, "itemHeight": 12)", " 0 0"},
    };
    for (const auto& c : cases) {
        // Has to be set before the load, because the cell size is turned into points while the
        // file is read.
        m_director->setContentScaleFactor(c.scale);
        writeOld("atlas.ExportJson",
                 std::string(R"({"classname": "LabelAtlas", "options": {"stringValue": "3.14",)") +
                     R"( "charMapFile": "images/digits.png", "startCharMap": ".", )" + c.cell + "}}");
        auto* atlas = dynamic_cast<LabelAtlas*>(load("atlas.ExportJson"));
        // Restored before the assertion, which leaves the test at once when it fails and would
        // otherwise skip this step.
        m_director->setContentScaleFactor(scale);
        ASSERT_NE(nullptr, atlas);
        EXPECT_EQ(c.expected, atlas->getStringValue() + " " + text(atlas->getContentSize())) << c.cell;
    }
}
