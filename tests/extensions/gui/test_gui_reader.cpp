/*
 * Feeds UI files to the reader and compares the widget trees, printed messages and animations that
 * come out with what the JSON text says. The helpers at the top splice JSON text together, and the
 * small classes play an application's own widgets and parser. Where a test makes its own file, it
 * writes it in the temporary folder first, reads it with load and then looks the widgets up by
 * name. The last tests measure how the work grows with the size of the file, or check that sizes
 * past the range of a float stay finite once the tree is shown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AllocationMeter.h"
#include "ReaderTestSupport.h"
#include "TempFolder.h"
#include "gui/ObjectFactory.h"
#include "gui/Timeline.h"
#include "gui/TimelineNode.h"
#include "gui/UIButton.h"
#include "gui/UILabel.h"
#include "gui/UILayout.h"
#include "gui/UIListView.h"
#include "gui/UIPageView.h"
#include "gui/UIScrollView.h"
#include "gui/readers/GUIReader.h"
#include "gui/readers/LayoutReader.h"
#include "gui/readers/WidgetReader.h"
#include "labels/TSLabelTTF.h"
#include "scene/TSScene.h"
#include "textures/TSTexture2D.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

/** A UI file of the current version around one widget entry. */
std::string uiFile(const std::string& widgetTree, const std::string& topLevel = "")
{
    // The topLevel text goes in front of the widget tree, so it has to bring its own trailing
    // comma; left empty, the file is valid as it stands. A design size of 320 x 480 is written in
    // each case, so a test about the design size cannot use this helper.
    return "{\"version\": \"1.0.0.0\", \"designWidth\": 320, \"designHeight\": 480, " + topLevel +
           "\"widgetTree\": " + widgetTree + "}";
}

std::string entry(const std::string& className, const std::string& name, const std::string& more = "")
{
    // The text in more comes after the options object, not inside it, and has to start with a
    // comma: a list of children is passed as a comma, the key and the list.
    return "{\"classname\": \"" + className + "\", \"options\": {\"name\": \"" + name + "\"}" + more + "}";
}

// Counts the widgets down the first children, the root included, so a lone root gives 1 and a null
// root 0. It loops rather than recurses, so the count itself takes no more stack for a deep tree
// than for a flat one.
int depthOf(Widget* root)
{
    int depth = 0;
    for (Widget* widget = root; widget; ++depth) {
        TSArray* children = widget->getChildren();
        widget = children->count() > 0 ? static_cast<Widget*>(children->objectAtIndex(0)) : nullptr;
    }
    return depth;
}

/** A new widget of the application's class `T`, as the factory makes it: autoreleased, null when init fails. */
template <class T>
TSObject* createOwnWidget()
{
    // When init fails, nothing else holds the new object yet and it is deleted here. After
    // autorelease the reference belongs to the pool, so a caller that needs the widget after the
    // pool is cleared has to take a reference of its own.
    auto* widget = new T();
    if (!widget->init()) {
        delete widget;
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

/** A panel class of the application's own, registered by name but with no reader of its own. */
class FancyPanel : public Layout {
public:
    // The factory is given this function's address together with the class name; that pairing is
    // what lets a file name the class.
    static TSObject* createInstance() { return createOwnWidget<FancyPanel>(); }
};

/** A class of the application's own derived from a widget kind, with no reader of its own. */
template <class Kind>
class Own : public Kind {
public:
    // Inside the template, Own without arguments means this very instance of it, so Own<Button>
    // creates an Own<Button> and not a plain Button.
    static TSObject* createInstance() { return createOwnWidget<Own>(); }
};

/** Takes the custom properties the reader hands on. */
class CustomParser : public TSObject {
public:
    // Called by the reader through a member pointer for a widget of the registered class. Each
    // call overwrites the values of the one before and only the count adds up, so a test sees the
    // last widget in full and the number of calls.
    void parse(const std::string& className, TSObject* widget, const rapidjson::Value& custom)
    {
        m_className = className;
        m_widget = widget;
        // The default of -1 marks a call without stars, which the field's starting value of 0
        // keeps apart from no call at all.
        m_stars = JsonValueHelper::sharedHelper()->getIntValue(custom, "stars", -1);
        m_isObject = custom.IsObject();
        ++m_calls;
    }

    std::string m_className;
    // A bare pointer held without a reference: the tests only compare it with a widget they hold
    // themselves.
    TSObject* m_widget = nullptr;
    int m_stars = 0;
    bool m_isObject = false;
    int m_calls = 0;
};

/** A scroll view of the application's own that counts the size changes of every one made. */
class CountedScrollView : public ScrollView {
public:
    static TSObject* createInstance() { return createOwnWidget<CountedScrollView>(); }

    /** Size changes per view since the last clear. */
    static std::map<const Widget*, int> s_changes;

protected:
    void onSizeChanged() override
    {
        // A view not yet in the map starts at 0. The key is the view's address, which a later view
        // may get again once this one is gone, so the map has to be cleared between measurements.
        ++s_changes[this];
        ScrollView::onSizeChanged();
    }
};

std::map<const Widget*, int> CountedScrollView::s_changes;

/**
 * A file whose root (320 x 480) holds a panel 3e38 times as wide as itself,
 * wider than any float, and as high; `children` go in the panel.
 */
std::string underEndlessPanel(const std::string& children)
{
    // 3e38 itself still fits in a float, whose largest value is about 3.4e38, but 3e38 times the
    // root's 320 is 9.6e40 and does not. The panel's height is 1 times 480. The sheet is named at
    // the top level because the widgets put in the panel may use its frames, such as red.png.
    return uiFile(R"({"classname": "Layout", "options": {"name": "root", "width": 320, "height": 480},
        "children": [{"classname": "Layout", "options": {"name": "panel", "sizeType": 1,
        "sizePercentX": 3e38, "sizePercentY": 1}, "children": [)" +
                      children + "]}]}",
                  R"("textures": ["sheet"], )");
}

/**
 * The nodes of the tree under `node`, renderers included, whose place, size
 * or scale is not a finite number, each by the names of the widgets above it.
 */
void collectNonFinite(TSNode* node, const std::string& path, std::vector<std::string>& found)
{
    // isfinite is false for infinity and for NaN alike, so one test covers a product that
    // overflowed and a 0 times infinity.
    const auto finite = [](std::initializer_list<float> values) {
        return std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); });
    };
    const TSPoint& position = node->getPosition();
    // The qualified call goes past any override to the size the node base class gives; a widget's
    // own sizes are checked apart, below.
    const TSSize& content = node->TSNode::getContentSize();
    bool good =
        finite({position.x, position.y, content.width, content.height, node->getScaleX(), node->getScaleY()});
    std::string where = path;
    if (auto* widget = dynamic_cast<Widget*>(node)) {
        where += std::string("/") + widget->getName();
        const TSSize& size = widget->getSize();
        const TSSize& custom = widget->getCustomSize();
        const TSSize& layout = widget->getLayoutSize();
        const TSPoint& sizePercent = widget->getSizePercent();
        const TSPoint& positionPercent = widget->getPositionPercent();
        // A widget keeps more numbers than a node, and a bad one among them may not show in the
        // node's size yet. The old value of good stays in the condition so that a bad number found
        // above is not forgotten.
        good = good && finite({size.width, size.height, custom.width, custom.height, layout.width, layout.height,
                               sizePercent.x, sizePercent.y, positionPercent.x, positionPercent.y});
    } else {
        where += "/(node)";
    }
    if (!good)
        found.push_back(where + " at " + text(position) + " sized " + text(content));
    // Asked of the base class, the list holds the renderers as well as the child widgets. The loop
    // condition allows for a null list.
    TSArray* children = node->TSNode::getChildren();
    for (unsigned i = 0; children && i < children->count(); ++i)
        collectNonFinite(static_cast<TSNode*>(children->objectAtIndex(i)), where, found);
}

/** The first few nodes under `root` with a number that is not finite, and how many there are; empty when none. */
std::string nonFiniteUnder(TSNode* root)
{
    // Four nodes at most are listed, which keeps a failure readable when one bad number has spread
    // through a tree: with 30 found, the report is four lines and "30 in all". With none it is the
    // empty string, so the tests compare with "" and a failure prints the list.
    std::vector<std::string> found;
    collectNonFinite(root, "", found);
    std::string report;
    for (size_t i = 0; i < found.size() && i < 4; ++i)
        report += found[i] + "\n";
    return found.empty() ? report : report + std::to_string(found.size()) + " in all";
}

// The using-declaration makes the inherited function callable from a test, which then needs
// neither a reader object nor a widget.
class ImageReferenceProbe : public WidgetReader {
public:
    using WidgetReader::imageReference;
};

// Adds a temporary folder to the reader fixture. googletest makes a new fixture object for each
// test, so each test has a folder object of its own.
class UIFileTest : public ReaderTestFixture {
protected:
    /** Writes the file in the temporary folder, which is searched too. */
    void write(const std::string& name, const std::string& content)
    {
        // The folder is added to the search paths again at each write, and the base class puts
        // back the paths it saved in SetUp, so the additions do not reach the next test. The
        // folder's path ends in a slash, so names and subfolders are appended to it as they are.
        m_folder.write(name, content);
        TSFileUtils::sharedFileUtils()->addSearchPath(m_folder.path().c_str());
    }

    TempFolder m_folder;
};

} // namespace

TEST(UIFileVersion, TheVersionTextBecomesOneNumber)
{
    const struct {
        const char* version;
        int expected;
    } cases[] = {
        {"0.2.5.0", 250},    {"0.2.4.9", 249},
        {"1.0.0.0", 1000},   {"1.2.0.3", 1203},
        {"1.2.0.1", 1201},   {"0.3", 0},
        {"1.2.3", 0},        {"x.y.z.w", 0},
        {nullptr, 0},        {"", 0},
        {"10.2.3.4", 10234}, {" 1.-2.0.0", 800},
        {"1.2.3.4.5", 1234}, {"1234567", 1234567000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, GUIReader::sharedReader()->getVersionInteger(c.version)) << text(c.version);
}

TEST_F(UIFileTest, AFileThatCannotBeReadGivesNoWidget)
{
    write("empty.ExportJson", "");
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end; the file would then be empty, which is the case above. 24 is that zero byte, the
    // 22 characters of the object and the terminating zero.
    write("zero.ExportJson", std::string("\0{\"version\": \"1.0.0.0\"}", 24));
    write("old.ExportJson", "{\"version\": \"0.2.4.0\", \"widgetTree\": {\"classname\": \"Layout\"}}");
    write("unversioned.ExportJson", "{\"widgetTree\": {\"classname\": \"Layout\"}}");
    write("broken.ExportJson", "{\"version\": \"1.0.0.0\", \"widgetTree\": {");
    write("array.ExportJson", "[\"version\", \"1.0.0.0\"]");
    write("norootentry.ExportJson", "{\"version\": \"1.0.0.0\", \"widgetTree\": 3}");
    // The message tells how far the reading got. Text that could not be loaded names the file, and
    // broken JSON prints nothing. The array and the file whose widgetTree is 3 do parse, have no
    // design size to give, which is printed, and yield no root.
    const struct {
        const char* file;
        const char* printed;
    } cases[] = {
        {"missing.ExportJson", "read json file[missing.ExportJson] error!\n"},
        {"empty.ExportJson", "read json file[empty.ExportJson] error!\n"},
        {"zero.ExportJson", "read json file[zero.ExportJson] error!\n"},
        {nullptr, "read json file[] error!\n"},
        // Old files are read by the old reader, which knows no "Layout".
        {"old.ExportJson", "Read design size error!\n"},
        {"unversioned.ExportJson", "Read design size error!\n"},
        {"broken.ExportJson", ""},
        {"array.ExportJson", "Read design size error!\n"},
        {"norootentry.ExportJson", "Read design size error!\n"},
    };
    for (const auto& c : cases) {
        std::string printed;
        // load captures what the reader prints, so the null result and the exact text are checked
        // for the same call. The null file name goes through text() because a null C string must
        // not be streamed into the failure message.
        EXPECT_EQ(nullptr, load(c.file, &printed)) << text(c.file);
        EXPECT_EQ(c.printed, printed) << text(c.file);
    }
}

TEST_F(UIFileTest, ALabelsCostFollowsItsTextNotItsBox)
{
    // One "x" in a box of 8000 x 8000 points (16,000 pixels a side here):
    // the reader's setters are measured as they come and the text is
    // rendered once, as large as it paints, placed by its alignment (left,
    // top) in the box.
    write("big_label.ExportJson", R"({"version": "1.2.0.1", "designWidth": 320, "designHeight": 480,
        "widgetTree": {"classname": "Layout", "options": {"name": "root", "width": 320, "height": 480},
        "children": [{"classname": "Label", "options": {"name": "x", "ignoreSize": false, "width": 8000,
        "height": 8000, "text": "x", "fontSize": 20, "fontName": "DejaVu Sans", "areaWidth": 8000,
        "areaHeight": 8000, "hAlignment": 0, "vAlignment": 0}}]}})");
    TESSERA_REQUIRE_ALLOCATION_METER();
    // Made after the file is written, so that the numbers cover reading the file and making the
    // label, not preparing the JSON text.
    AllocationMeter meter;
    ui::Widget* root = load("big_label.ExportJson");
    ASSERT_NE(nullptr, root);
    auto* label = dynamic_cast<ui::Label*>(find(root, "x"));
    ASSERT_NE(nullptr, label);
    TSLabelTTF* renderer = label->getLabelRenderer();
    TSTexture2D* texture = renderer->getTexture();
    // Both numbers are taken before the checks, whose strings would allocate as well.
    const size_t peak = meter.peakBytes();
    const size_t allocated = meter.allocatedBytes();
    ASSERT_NE(nullptr, texture);
    EXPECT_TRUE(renderer->getContentSize().equals(TSSize(8000, 8000))) << text(renderer->getContentSize());
    // A texture of the whole box would have 16,000 x 16,000 pixels, 256 million; the one letter
    // has to stay below 64 x 64 = 4096.
    EXPECT_LT(texture->getPixelsWide() * texture->getPixelsHigh(), 64u * 64u);
    // Where the part sits in the box: at its left edge, at its top.
    const Rect& part = renderer->getTextureRect();
    const TSPoint& at = renderer->getOffsetPosition();
    EXPECT_LT(at.x, 4.0f);
    // y points up, so the top edge of the part is its offset plus its height. It has to lie within
    // one font size, 20 points, of the top of the box at 8000.
    EXPECT_GT(at.y + part.size.height, 8000.0f - 20.0f);
    // The bounds are 8 MiB and 32 MiB. At one byte a pixel, a texture of the whole box would alone
    // take about 244 MiB, so rendering it even once breaks both.
    EXPECT_LT(peak, size_t(8) << 20);
    EXPECT_LT(allocated, size_t(32) << 20);
}

TEST_F(UIFileTest, TheFolderOfTheFileReadLastResolvesItsImages)
{
    write("ui/screen.ExportJson", uiFile(entry("Layout", "inner")));
    write("top.ExportJson", uiFile(entry("Layout", "top")));
    // The reader is shared and keeps the folder of the file it read last: first the subfolder,
    // then, after a file at the top, the temporary folder itself. Left at the first value, it
    // would send the second file's images to the wrong folder.
    ASSERT_NE(nullptr, load("ui/screen.ExportJson"));
    EXPECT_EQ(m_folder.path() + "ui/", GUIReader::sharedReader()->getFilePath());
    ASSERT_NE(nullptr, load("top.ExportJson"));
    EXPECT_EQ(m_folder.path(), GUIReader::sharedReader()->getFilePath());

    const std::string folder = "ui/";
    // A local file gets the folder in front, a.png becoming ui/a.png, while the name of a frame in
    // a sheet is left as it is. A missing, empty or non-text path gives no name, yet the reference
    // stays usable; only type 2 makes it unusable. Of keys given twice the first counts, so b.png
    // goes with type 1. A type given as text reads as 0.
    const struct {
        const char* data;
        bool usable;
        const char* name;
        TextureResType type;
    } cases[] = {
        {R"({"resourceType": 0, "path": "a.png"})", true, "ui/a.png", kTextureResLocal},
        {R"({"path": "a.png"})", true, "ui/a.png", kTextureResLocal},
        {R"({"resourceType": 0, "path": ""})", true, nullptr, kTextureResLocal},
        {R"({"resourceType": 0})", true, nullptr, kTextureResLocal},
        {R"({"resourceType": 1, "path": "cross.png"})", true, "cross.png", kTextureResPlist},
        {R"({"resourceType": 1})", true, nullptr, kTextureResPlist},
        {R"({"resourceType": 1, "path": ""})", true, nullptr, kTextureResPlist},
        {R"({"path": "b.png", "resourceType": 1, "path": "c.png", "resourceType": 0})", true, "b.png",
         kTextureResPlist},
        {R"({"resourceType": 2, "path": "a.png"})", false, nullptr, kTextureResLocal},
        {R"({"resourceType": "1", "path": 5})", true, nullptr, kTextureResLocal},
        {R"("a.png")", true, nullptr, kTextureResLocal},
    };
    for (const auto& c : cases) {
        // The function looks the reference up by key in an options object, so each case is wrapped
        // in a small document of its own under that key.
        const Options options(std::string("{\"imageData\": ") + c.data + "}");
        const auto image = ImageReferenceProbe::imageReference(options, "imageData", folder);
        EXPECT_EQ(c.usable, image.usable) << c.data;
        EXPECT_EQ(text(c.name), text(image.c_str())) << c.data;
        EXPECT_EQ(c.type, image.type) << c.data;
    }
}

TEST_F(UIFileTest, ALayoutFileGivesEveryValueItHolds)
{
    Widget* root = load("layout.ExportJson");
    ASSERT_NE(nullptr, root);
    auto* panel = dynamic_cast<Layout*>(find(root, "panel"));
    auto* screen = dynamic_cast<Layout*>(find(root, "screen"));
    ASSERT_NE(nullptr, panel);
    ASSERT_NE(nullptr, screen);
    // The first panel carries a linear parameter and the second a relative one. Each is asked for
    // by its kind and checked before the table is built, since the table reads their members and a
    // failed cast gives null.
    auto* linear = dynamic_cast<LinearLayoutParameter*>(panel->getLayoutParameter(kLayoutParameterLinear));
    auto* relative = dynamic_cast<RelativeLayoutParameter*>(screen->getLayoutParameter(kLayoutParameterRelative));
    ASSERT_NE(nullptr, linear);
    ASSERT_NE(nullptr, relative);
    const Margin& m = linear->getMargin();
    const Margin& rm = relative->getMargin();
    TSTextureCache* textures = TSTextureCache::sharedTextureCache();

    // Values are compared as text, so one table holds sizes, colours, flags and numbers, and a
    // wrong row fails with its keys without hiding the rows after it. The expected side repeats
    // what layout.ExportJson holds: a change there needs the same change here. Enumerations appear
    // by their number.
    expectValues({
        {"ignoreSize", "false", text(panel->isIgnoreContentAdaptWithSize())},
        {"sizeType", "0", text(int(panel->getSizeType()))},
        {"positionType", "1", text(int(panel->getPositionType()))},
        {"sizePercentX, Y", "0.25 0.5", text(panel->getSizePercent())},
        {"positionPercentX, Y", "0.1 0.2", text(panel->getPositionPercent())},
        {"width, height", "200 120", text(panel->getSize())},
        {"tag", "7", text(panel->getTag())},
        {"actiontag", "42", text(panel->getActionTag())},
        {"touchAble", "true", text(panel->isTouchEnabled())},
        {"x, y", "30 40", text(panel->getPosition())},
        {"scaleX, scaleY", "1.5 0.75", text(TSPoint(panel->getScaleX(), panel->getScaleY()))},
        {"rotation", "12.5", text(panel->getRotation())},
        {"visible", "false", text(panel->isVisible())},
        {"ZOrder", "3", text(panel->getZOrder())},
        {"layoutParameter gravity", "5", text(int(linear->getGravity()))},
        {"layoutParameter margins", "1 2 3 4",
         text(TSPoint(m.left, m.top)) + " " + text(TSPoint(m.right, m.bottom))},
        {"opacity", "200", text(int(panel->getOpacity()))},
        {"colorR, G, B", "10 20 30", text(panel->getColor())},
        {"anchorPointX, Y", "0.25 0.75", text(panel->getAnchorPoint())},
        {"flipX, flipY", "true true", text(panel->isFlipX()) + " " + text(panel->isFlipY())},
        {"clipAble", "true", text(panel->isClippingEnabled())},
        {"backGroundScale9Enable", "true", text(panel->isBackGroundImageScale9Enabled())},
        {"bgColorR, G, B", "11 12 13", text(panel->getBackGroundColor())},
        {"bgStartColorR, G, B", "21 22 23", text(panel->getBackGroundStartColor())},
        {"bgEndColorR, G, B", "31 32 33", text(panel->getBackGroundEndColor())},
        {"vectorX, Y", "0.5 -0.5", text(panel->getBackGroundColorVector())},
        {"bgColorOpacity", "128", text(int(panel->getBackGroundColorOpacity()))},
        {"colorType", "2", text(int(panel->getBackGroundColorType()))},
        {"backGroundImageData (a file beside the UI file)", "8 8", text(panel->getBackGroundImageTextureSize())},
        {"capInsetsX, Y, Width, Height", "1 2 3 4", text(panel->getBackGroundImageCapInsets())},
        {"layoutType", "2", text(int(panel->getLayoutType()))},
        // The second panel: the whole window, a frame of the file's sheet, a relative parameter.
        {"adaptScreen", "320 480", text(screen->getSize())},
        {"backGroundImageData (a frame)", "16 16", text(screen->getBackGroundImageTextureSize())},
        {"relativeName, relativeToName", "screen panel",
         text(relative->getRelativeName()) + " " + text(relative->getRelativeToWidgetName())},
        {"align", "11", text(int(relative->getAlign()))},
        {"relative margins", "5 6 7 8", text(TSPoint(rm.left, rm.top)) + " " + text(TSPoint(rm.right, rm.bottom))},
    });
    // The image beside the file came from the file's own folder, the sheet too.
    EXPECT_NE(nullptr, textures->textureForKey((uiDataFolder() + "images/square.png").c_str()));
    EXPECT_NE(nullptr, TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("yellow.png"));
}

TEST_F(UIFileTest, OptionsLeftOutTakeTheirDefaults)
{
    const Options onlyName(R"({"name": "only"})");
    for (bool container : {false, true}) {
        SCOPED_TRACE(container ? "layout" : "plain widget");
        Widget* widget = container ? Layout::create() : Widget::create();
        // The widget first gets values that are not the defaults. Afterwards a default in the
        // table proves that the reader wrote it, and an old value that it left the property alone:
        // the tag goes from 5 to 0, while the scale stays 2.
        widget->setScale(2.0f);
        widget->setRotation(30.0f);
        widget->setVisible(false);
        widget->setTouchEnabled(true);
        widget->setTag(5);
        widget->setFlipX(true);
        widget->setColor(tsColorRGB8{1, 2, 3});
        widget->setOpacity(9);
        (container ? LayoutReader::sharedReader() : WidgetReader::sharedReader())
            ->setPropsFromJsonDictionary(widget, onlyName);
        // A colour that the options do not name is set back to white, while the opacity keeps its
        // 9. The anchor is the one row that depends on the kind: a corner for a layout, the middle
        // for a plain widget.
        expectValues({
            {"name", "only", widget->getName()},
            {"width, height", "0 0", text(widget->getCustomSize())},
            {"x, y", "0 0", text(widget->getPosition())},
            {"percents", "0 0 0 0", text(widget->getSizePercent()) + " " + text(widget->getPositionPercent())},
            {"tag, actiontag, ZOrder", "0 0 0",
             text(widget->getTag()) + " " + text(widget->getActionTag()) + " " + text(widget->getZOrder())},
            {"touchAble", "false", text(widget->isTouchEnabled())},
            {"scale, rotation, visible untouched", "2 2 30 false",
             text(TSPoint(widget->getScaleX(), widget->getScaleY())) + " " + text(widget->getRotation()) + " " +
                 text(widget->isVisible())},
            {"opacity untouched", "9", text(int(widget->getOpacity()))},
            {"colour", "255 255 255", text(widget->getColor())},
            {"flips", "false false", text(widget->isFlipX()) + " " + text(widget->isFlipY())},
            {"anchor", container ? "0 0" : "0.5 0.5", text(widget->getAnchorPoint())},
        });
    }

    // A layout without colour keys: no colour, black colours, absolute placing.
    Layout* panel = Layout::create();
    // Solid colour, vertical placing and insets of 1 are again starting values that differ from
    // the defaults expected below.
    panel->setBackGroundColorType(kLayoutBackGroundColorSolid);
    panel->setLayoutType(kLayoutLinearVertical);
    panel->setBackGroundImageCapInsets(Rect(1, 1, 1, 1));
    // The options give an inset but do not turn the nine-slice on, so the insets set above have to
    // stay 1 1 1 1. The temporary Options lives to the end of the full statement, and its parsed
    // document with it, so the reader can use it throughout the call.
    LayoutReader::sharedReader()->setPropsFromJsonDictionary(panel, Options(R"({"capInsetsX": 9})"));
    expectValues({
        {"colorType", "0", text(int(panel->getBackGroundColorType()))},
        {"bgColor, start, end", "0 0 0 0 0 0 0 0 0",
         text(panel->getBackGroundColor()) + " " + text(panel->getBackGroundStartColor()) + " " +
             text(panel->getBackGroundEndColor())},
        {"vector", "0 0", text(panel->getBackGroundColorVector())},
        {"bgColorOpacity", "0", text(int(panel->getBackGroundColorOpacity()))},
        {"layoutType", "0", text(int(panel->getLayoutType()))},
        {"cap insets without nine-slice", "1 1 1 1", text(panel->getBackGroundImageCapInsets())},
        {"no background image", "true", text(panel->getBackGroundImageTextureSize().equals(TSSize(0, 0)))},
    });
}

TEST_F(UIFileTest, OddValuesReadAsTheirDefaultsOrLeaveTheWidgetAlone)
{
    typedef std::function<std::string(Widget*)> Get;
    // Both helpers give "none" when the widget has no parameter of that kind, so a row can tell a
    // parameter made with zeros from one that was not made.
    auto linear = [](Widget* w) -> std::string {
        auto* p = dynamic_cast<LinearLayoutParameter*>(w->getLayoutParameter(kLayoutParameterLinear));
        return p ? text(int(p->getGravity())) + " " + text(p->getMargin().left) : "none";
    };
    auto relative = [](Widget* w) -> std::string {
        auto* p = dynamic_cast<RelativeLayoutParameter*>(w->getLayoutParameter(kLayoutParameterRelative));
        return p ? "[" + text(p->getRelativeName()) + "][" + text(p->getRelativeToWidgetName()) + "] " +
                       text(int(p->getAlign()))
                 : "none";
    };
    // A colour key left out gives 255, one that is there without a number gives 0. Numbers too
    // large for a byte wrap: 266 - 256 = 10, -1 is 255, an opacity of 300 is 44. A number that
    // does not fit the property, as 2.5 or 1e12 for an integer and 1e39 for a float, reads as 0.
    // Out-of-range types differ: sizeType, positionType, colorType and layoutType leave the
    // widget's value, while gravity 99 and align 22 become 0.
    const struct {
        bool container;
        const char* options;
        const char* expected;
        Get get;
    } cases[] = {
        {false, R"({"scaleX": null})", "0", [](Widget* w) { return text(w->getScaleX()); }},
        {false, R"({"colorR": 10, "colorB": 30})", "10 255 30", [](Widget* w) { return text(w->getColor()); }},
        {false, R"({"colorG": null})", "255 0 255", [](Widget* w) { return text(w->getColor()); }},
        {false, R"({"colorR": 266, "colorG": -1, "colorB": "red"})", "10 255 0",
         [](Widget* w) { return text(w->getColor()); }},
        {false, R"({"opacity": 300})", "44", [](Widget* w) { return text(int(w->getOpacity())); }},
        {true, R"({"anchorPointX": 0.3})", "0.3 0", [](Widget* w) { return text(w->getAnchorPoint()); }},
        {false, R"({"anchorPointY": null})", "0.5 0", [](Widget* w) { return text(w->getAnchorPoint()); }},
        {false, R"({"name": 5})", "default", [](Widget* w) { return text(w->getName()); }},
        {false, R"({"name": null})", "default", [](Widget* w) { return text(w->getName()); }},
        {false, R"({"width": "wide", "height": 20})", "0 20", [](Widget* w) { return text(w->getCustomSize()); }},
        {false, R"({"tag": 2.5, "ZOrder": 1e12})", "0 0",
         [](Widget* w) { return text(w->getTag()) + " " + text(w->getZOrder()); }},
        {false, R"({"x": 1e39, "y": -4})", "0 -4", [](Widget* w) { return text(w->getPosition()); }},
        {false, R"({"sizeType": 2, "positionType": -1})", "1 1",
         [](Widget* w) { return text(int(w->getSizeType())) + " " + text(int(w->getPositionType())); }},
        {false, R"({"visible": "no"})", "false", [](Widget* w) { return text(w->isVisible()); }},
        {false, R"({"layoutParameter": {"type": 1}})", "0 0", linear},
        {false, R"({"layoutParameter": {"type": 1, "gravity": 99}})", "0 0", linear},
        {false, R"({"layoutParameter": {"type": 0, "marginLeft": 5}})", "none", linear},
        {false, R"({"layoutParameter": "linear"})", "none", linear},
        {false, R"({"layoutParameter": {"type": 2}})", "[][] 0", relative},
        {false, R"({"layoutParameter": {"type": 2, "relativeName": 1, "align": 22}})", "[][] 0", relative},
        {true, R"({"colorType": 7, "layoutType": 4})", "1 1",
         [](Widget* w) {
             auto* l = static_cast<Layout*>(w);
             return text(int(l->getBackGroundColorType())) + " " + text(int(l->getLayoutType()));
         }},
        {true, R"({"colorType": 1})", "1 0",
         [](Widget* w) {
             auto* l = static_cast<Layout*>(w);
             return text(int(l->getBackGroundColorType())) + " " + text(int(l->getBackGroundColorOpacity()));
         }},
        {true, R"({"adaptScreen": true, "width": 10, "height": 10, "x": 5})", "320 480 5",
         [](Widget* w) { return text(w->getSize()) + " " + text(w->getPosition().x); }},
    };
    for (const auto& c : cases) {
        Widget* widget = c.container ? Layout::create() : Widget::create();
        // Size and position type are both 1 after this, and so are the colour type and layout type
        // set below. In the rows with a type out of range, an expected 1 therefore means that the
        // reader refused the value and kept this one.
        widget->setSizeType(kSizePercent);
        widget->setPositionType(kPositionPercent);
        widget->setVisible(true);
        if (auto* layout = dynamic_cast<Layout*>(widget)) {
            layout->setBackGroundColorType(kLayoutBackGroundColorSolid);
            layout->setLayoutType(kLayoutLinearVertical);
        }
        (c.container ? LayoutReader::sharedReader() : WidgetReader::sharedReader())
            ->setPropsFromJsonDictionary(widget, Options(c.options));
        EXPECT_EQ(c.expected, c.get(widget)) << c.options;
    }
}

TEST_F(UIFileTest, TheRootTakesTheDesignSizeWhenItHasNone)
{
    // One side that is missing, zero, negative or not a number is enough for the message, and the
    // other side is still used: 480 stays beside a height of 0, and -5 ends as 0 beside 320. The
    // root takes the design size only where it has no size itself, so 100 x 50 stays.
    const struct {
        const char* design;
        const char* rootSize;
        const char* expected;
        bool complains;
    } cases[] = {
        {R"("designWidth": 480, "designHeight": 320)", "", "480 320", false},
        {R"("designWidth": 480, "designHeight": 320)", R"(, "width": 100, "height": 50)", "100 50", false},
        {R"("designWidth": 480, "designHeight": 0)", "", "480 0", true},
        {R"("designWidth": -5, "designHeight": 320)", "", "0 320", true},
        {R"("designWidth": "480")", "", "0 0", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "design" + std::to_string(n++) + ".ExportJson";
        // Written out here, since uiFile would put its own design size in front of the one under
        // test.
        write(name, std::string("{\"version\": \"1.0.0.0\", ") + c.design +
                        ", \"widgetTree\": {\"classname\": \"Panel\", \"options\": {\"name\": \"r\"" + c.rootSize +
                        "}}}");
        std::string printed;
        Widget* root = load(name.c_str(), &printed);
        // The message does not stop the reading: a root comes back in each row.
        ASSERT_NE(nullptr, root) << c.design;
        EXPECT_EQ(c.expected, text(root->getSize())) << c.design;
        EXPECT_EQ(c.complains ? "Read design size error!\n" : "", printed) << c.design;
    }
}

TEST_F(UIFileTest, TheTreeKeepsWhatCanBeReadAndSkipsTheRest)
{
    // Of the eleven children four are kept. An unknown class, a class that is no widget, an entry
    // without a class name or with a number for one, and entries that are no objects are dropped.
    // A children member that is no list leaves the panel childless, and options that are no object
    // leave the widget with the name "default". Siblings after a bad entry are still read, down to
    // the grandchild.
    const std::string children =
        ", \"children\": [" + entry("Layout", "first") + ", " + entry("NoSuchWidget", "unknown") + ", " +
        entry("WidgetReader", "a reader, not a widget") + ", {\"options\": {\"name\": \"no class\"}}, " +
        "{\"classname\": 7}, 12, null, \"Layout\", " +
        entry("Panel", "listless", ", \"children\": {\"classname\": \"Layout\"}") + ", " +
        "{\"classname\": \"Layout\", \"options\": \"not an object\"}, " +
        entry("Layout", "last", ", \"children\": [" + entry("Layout", "grandchild") + "]") + "]";
    write("tree.ExportJson", uiFile(entry("Panel", "root", children)));
    Widget* root = load("tree.ExportJson");
    ASSERT_NE(nullptr, root);
    std::vector<std::string> names;
    for (unsigned i = 0; i < root->getChildren()->count(); ++i)
        names.push_back(static_cast<Widget*>(root->getChildren()->objectAtIndex(i))->getName());
    // Comparing the whole list checks the order and the absence of the others together.
    EXPECT_EQ((std::vector<std::string>{"first", "listless", "default", "last"}), names);
    EXPECT_EQ(0u, find(root, "listless")->getChildrenCount());
    EXPECT_NE(nullptr, find(root, "grandchild"));
    EXPECT_NE(nullptr, dynamic_cast<Layout*>(root));

    // A root that makes no widget makes no tree.
    write("noroot.ExportJson", uiFile(entry("NoSuchWidget", "root", children)));
    // The children are the same as before and some of them can be read, but without a root there
    // is nothing to hang them on, so the result is null.
    EXPECT_EQ(nullptr, load("noroot.ExportJson"));
}

TEST_F(UIFileTest, WidgetsNestedTooDeepAreLeftOut)
{
    // 10,000 panels, each the only child of the one before.
    std::string tree;
    for (int i = 0; i < 10000; ++i)
        tree += "{\"classname\": \"Panel\", \"options\": {\"width\": 4, \"height\": 4}, \"children\": [";
    // This ends the empty list of the innermost panel. Each "}]" after it ends a panel and the
    // list that holds it; the root stands in no list, so one bracket too many is left at the end
    // and is cut off below.
    tree += "]";
    for (int i = 0; i < 10000; ++i)
        tree += "}]";
    tree.resize(tree.size() - 1);
    write("deep.ExportJson", uiFile(tree));
    Widget* root = load("deep.ExportJson");
    ASSERT_NE(nullptr, root);
    // The limit counts the root as level 1, as depthOf does. Panels below that level are dropped
    // without making the file fail as a whole.
    EXPECT_EQ(GUIReader::kMaxWidgetDepth, depthOf(root));

    // The tree that was read draws and goes away whole.
    TSScene* scene = TSScene::create();
    // Drawing and destroying walk down the tree as well, so the depth the reader allows has to be
    // one that they can stand too.
    scene->addChild(root);
    m_director->runWithScene(scene);
    frame();
    frame();
}

TEST_F(UIFileTest, ACustomClassIsReadAsTheClassItDerivesFromThenByItsParser)
{
    // Constructing this object is all that registers the class. It is static, so that happens on
    // the first run only and the object stays in being when the test returns.
    static ObjectFactory::TInfo s_fancy("FancyPanel", &FancyPanel::createInstance);
    CustomParser parser;
    GUIReader::sharedReader()->registerCustomParser("FancyPanel", &parser,
                                                    static_cast<SEL_ParseEvent>(&CustomParser::parse));
    // customProperty is JSON written as text inside the JSON, so its quotes are escaped and it has
    // to be parsed a second time. The text of the second panel is not valid JSON.
    write("custom.ExportJson", uiFile(entry("Layout", "root",
                                            R"(, "children": [
                            {"classname": "FancyPanel", "options": {"name": "fancy", "clipAble": true,
                             "customProperty": "{\"stars\": 3}"}},
                            {"classname": "FancyPanel", "options": {"name": "plain", "customProperty": "{oops"}}])")));
    Widget* root = load("custom.ExportJson");
    ASSERT_NE(nullptr, root);
    auto* fancy = dynamic_cast<FancyPanel*>(find(root, "fancy"));
    ASSERT_NE(nullptr, fancy);
    EXPECT_TRUE(fancy->isClippingEnabled()); // read by the layout reader
    // One call for each of the two panels, in the order of the children, so the values kept are
    // those of "plain".
    EXPECT_EQ(2, parser.m_calls);
    // The last call: text that is no JSON reaches the parser as no object.
    EXPECT_EQ("FancyPanel", parser.m_className);
    EXPECT_EQ(find(root, "plain"), parser.m_widget);
    EXPECT_FALSE(parser.m_isObject);

    // The count starts again for a file whose root itself is of the custom class. That root is
    // handed on once, and its stars arrive as the number 3.
    parser.m_calls = 0;
    write("custom1.ExportJson",
          uiFile(R"({"classname": "FancyPanel", "options": {"customProperty": "{\"stars\": 3}"}})"));
    Widget* single = load("custom1.ExportJson");
    EXPECT_EQ(1, parser.m_calls);
    EXPECT_EQ(single, parser.m_widget);
    EXPECT_EQ(3, parser.m_stars);
    // The parser is a local variable while the reader is shared and outlives the test, so the
    // registration is taken back here; otherwise the next FancyPanel read would call an object
    // that is gone.
    GUIReader::sharedReader()->registerCustomParser("FancyPanel", nullptr, nullptr);
}

TEST_F(UIFileTest, CustomClassesOfTheOtherKindsAreReadAndFilledAsTheirKind)
{
    // The file gives only the registered names. The reader has to find out which kind a class
    // derives from, since the kind decides both which options are read and how children are put
    // in.
    static ObjectFactory::TInfo s_list("OwnList", &Own<ListView>::createInstance);
    static ObjectFactory::TInfo s_pages("OwnPages", &Own<PageView>::createInstance);
    static ObjectFactory::TInfo s_button("OwnButton", &Own<Button>::createInstance);
    static ObjectFactory::TInfo s_label("OwnLabel", &Own<Label>::createInstance);
    write("own.ExportJson", uiFile(entry("Layout", "root", R"(, "children": [
        {"classname": "OwnList", "options": {"name": "list", "itemMargin": 6},
         "children": [{"classname": "Button", "options": {}}, {"classname": "Label", "options": {}}]},
        {"classname": "OwnPages", "options": {"name": "pages", "clipAble": true},
         "children": [{"classname": "Layout", "options": {}}, {"classname": "Button", "options": {}}]},
        {"classname": "OwnButton", "options": {"name": "button", "text": "Go"}},
        {"classname": "OwnLabel", "options": {"name": "label", "text": "Hi"}}])")));
    Widget* root = load("own.ExportJson");
    ASSERT_NE(nullptr, root);
    auto* list = dynamic_cast<ListView*>(find(root, "list"));
    auto* pages = dynamic_cast<PageView*>(find(root, "pages"));
    auto* button = dynamic_cast<Button*>(find(root, "button"));
    auto* label = dynamic_cast<Label*>(find(root, "label"));
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, pages);
    ASSERT_NE(nullptr, button);
    ASSERT_NE(nullptr, label);
    // The children matter as much as the options. The list has to take the button and the label as
    // items, which makes 2, while the page view takes only layouts as pages, which makes 1 of the
    // 2 given. Filled as plain panels, neither would have these entries to count.
    expectValues({
        {"list: itemMargin", "6", text(list->getItemsMargin())},
        {"list: children become items", "2", text(int(list->getItems()->count()))},
        {"pages: clipAble", "true", text(pages->isClippingEnabled())},
        {"pages: the layout child becomes a page, the button is left out", "1",
         text(int(pages->getPages()->count()))},
        {"button: text", "Go", text(button->getTitleText())},
        {"label: text", "Hi", text(label->getStringValue())},
    });
}

TEST_F(UIFileTest, AFileReadTwiceGivesTwoTrees)
{
    Widget* first = load("layout.ExportJson");
    Widget* second = load("layout.ExportJson");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_NE(find(first, "panel"), find(second, "panel"));
    // 7 is the tag in the file. If both reads gave out the same panel, the 99 would show up in the
    // second tree as well.
    find(first, "panel")->setTag(99);
    EXPECT_EQ(7, find(second, "panel")->getTag());
}

TEST_F(UIFileTest, TheFilesAnimationsAreKeptBoundToTheTreeJustRead)
{
    // The ActionTag 7 of the animation's node is matched with the actiontag 7 in a widget's
    // options; the two keys are spelled differently. The text ends in a comma because uiFile puts
    // it before the widget tree.
    const std::string animation =
        R"("animation": {"actionlist": [{"name": "slide", "unittime": 0.1, "actionnodelist": [)"
        R"({"ActionTag": 7, "actionframelist": [{"frameid": 0, "positionx": 10}, {"frameid": 10, "positionx": 30}]}]}]}, )";
    const std::string moving = R"({"classname": "Layout", "options": {"name": "moving", "actiontag": 7}})";
    write("animated.ExportJson", uiFile(entry("Panel", "root", ", \"children\": [" + moving + "]"), animation));
    Widget* root = load("animated.ExportJson");
    ASSERT_NE(nullptr, root);
    // The animations are kept under the file name that was given to load, so the same text has to
    // be used to ask for them.
    TSArray* objects = ActionManager::sharedManager()->getActionObjects("animated.ExportJson");
    ASSERT_NE(nullptr, objects);
    ASSERT_EQ(1u, objects->count());
    auto* slide = static_cast<ActionObject*>(objects->objectAtIndex(0));
    EXPECT_EQ(std::string("slide"), slide->getName());
    ASSERT_EQ(1u, slide->getActionNodes()->count());
    // The node has to hold the widget of this very tree and not just its tag, or the animation
    // would have nothing to move.
    EXPECT_EQ(find(root, "moving"),
              static_cast<ActionNode*>(slide->getActionNodes()->objectAtIndex(0))->getObject());

    // A file without the part keeps no animation.
    write("still.ExportJson", uiFile(entry("Panel", "root")));
    ASSERT_NE(nullptr, load("still.ExportJson"));
    // A file without animations still gives a list, an empty one, rather than null.
    objects = ActionManager::sharedManager()->getActionObjects("still.ExportJson");
    ASSERT_NE(nullptr, objects);
    EXPECT_EQ(0u, objects->count());
}

TEST_F(UIFileTest, ArraysAreLookedUpOncePerFileHoweverManyMembersComeBeforeThem)
{
    // Every object that holds an array holds n members before it, and every
    // array n elements: the sheets, the animations, their nodes, a node's
    // frames and a frame's easing parameters. Looked up once each, the names
    // compared grow as the file (twice the file, twice the work); looked up
    // again for each element, as its square.
    const auto before = [](int n) {
        // Gives n members that the reader has no use for, "f0": 0, "f1": 0 and so on, each with
        // its comma. A lookup by name has to pass them all before it comes to the array behind
        // them.
        std::string members;
        for (int i = 0; i < n; ++i)
            members += "\"f" + std::to_string(i) + "\": 0, ";
        return members;
    };
    const auto repeated = [](int n, const std::string& element) {
        std::string elements;
        for (int i = 0; i < n; ++i)
            elements += (i ? ", " : "") + element;
        return elements;
    };
    const auto file = [&](int n) {
        // Built from the inside out: frame, node, action, file. Only the first element of a list
        // is the full one and n - 1 short ones follow, so each list has n elements while the text
        // grows about as n. With full elements throughout, it would grow as n to the fourth.
        const std::string frame =
            "{" + before(n) + "\"frameid\": 0, \"tweenParameter\": [" + repeated(n, "0.5") + "]}";
        const std::string node = "{" + before(n) + "\"ActionTag\": 7, \"actionframelist\": [" + frame + ", " +
                                 repeated(n - 1, "{\"frameid\": 1}") + "]}";
        const std::string action = "{" + before(n) + "\"name\": \"a\", \"actionnodelist\": [" + node + ", " +
                                   repeated(n - 1, "{\"ActionTag\": 8}") + "]}";
        return uiFile(entry("Panel", "root"), before(n) + "\"textures\": [" + repeated(n, "0") +
                                                  "], \"animation\": {" + before(n) + "\"actionlist\": [" +
                                                  action + ", " + repeated(n - 1, "{\"name\": \"b\"}") + "]}, ");
    };
    const auto namesCompared = [&](int n) {
        write("wide.ExportJson", file(n));
        // The counter is not reset between files, so the count before the load is subtracted at
        // the end.
        const uint64_t start = JsonValueHelper::namesCompared();
        EXPECT_NE(nullptr, load("wide.ExportJson"));
        TSArray* actions = ActionManager::sharedManager()->getActionObjects("wide.ExportJson");
        // Makes sure that all n animations were really read; a reader that gave up early would
        // compare few names and pass.
        EXPECT_EQ(static_cast<unsigned>(n), actions ? actions->count() : 0u);
        return JsonValueHelper::namesCompared() - start;
    };
    const uint64_t small = namesCompared(400);
    const uint64_t large = namesCompared(800);
    RecordProperty("namesCompared400", std::to_string(small));
    RecordProperty("namesCompared800", std::to_string(large));
    // Twice the elements should give about twice the comparisons, and a lookup for each element
    // about four times as many; 2.5 lies between the two. Counting names instead of seconds keeps
    // the result independent of the speed of the machine.
    EXPECT_LT(static_cast<double>(large), 2.5 * static_cast<double>(small)) << small << " then " << large;
}

TEST_F(UIFileTest, NestedScrollAndListViewsShowInTimeThatGrowsAsTheirNumber)
{
    // Scroll and list views by turns, each the only child of the one above
    // and as large as it: read, shown and drawn twice, the best of three.
    const auto nested = [](int levels) {
        // Even levels are scroll views and odd ones list views. Only level 0 has a size in points,
        // 200 x 200; the others take 1 times the size of their parent, so the size of the deepest
        // view depends on the whole chain above it.
        std::string tree;
        for (int level = 0; level < levels; ++level)
            tree += std::string("{\"classname\": \"") + (level % 2 ? "ListView" : "ScrollView") +
                    "\", \"options\": {\"name\": \"v" + std::to_string(level) +
                    "\", \"width\": 200, \"height\": 200, \"sizeType\": " + (level ? "1" : "0") +
                    ", \"sizePercentX\": 1, \"sizePercentY\": 1, \"clipAble\": true}, \"children\": [";
        tree += "]";
        for (int level = 0; level < levels; ++level)
            tree += "}]";
        tree.resize(tree.size() - 1);
        return uiFile(tree);
    };
    // An empty scene runs first, so that the first round has a scene to replace just as the later
    // ones do.
    m_director->runWithScene(TSScene::create());
    frame();
    const auto show = [&](const char* file) {
        double best = 0;
        for (int round = 0; round < 3; ++round) {
            const auto start = std::chrono::steady_clock::now();
            Widget* root = load(file);
            TSScene* scene = TSScene::create();
            scene->addChild(root);
            m_director->replaceScene(scene);
            frame();
            frame();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // v11 is the deepest view of the first file and halfway down the second. Its width has
            // to equal the root's, or the sizes were not passed down and the time measured means
            // nothing.
            EXPECT_EQ(root->getSize().width, find(root, "v11")->getSize().width);
            // The shortest round is kept, since other work on the machine can only make a round
            // longer.
            best = round == 0 ? seconds : std::min(best, seconds);
        }
        return best;
    };
    write("twelve.ExportJson", nested(12));
    write("twentyfour.ExportJson", nested(24));
    const double twelve = show("twelve.ExportJson");
    const double twentyFour = show("twentyfour.ExportJson");
    RecordProperty("ratio_24_to_12", std::to_string(twentyFour / twelve));
    // Time that grows as the number of levels gives a ratio of about 2. If each view laid out its
    // child twice, the time would double with each level, 2 to the 12th or 4096 times for twelve
    // more. A bound of 5 leaves room for noise.
    EXPECT_LT(twentyFour, 5 * twelve) << twelve << " s for 12 levels, " << twentyFour << " s for 24";
}

TEST_F(UIFileTest, ViewsNestedInAPanelWiderThanAnyFloatLayOutEachViewAFewTimes)
{
    // Scroll views each the only child of the one above, at 0 % of its width
    // and all of its height, under the endless panel: put in the running
    // scene, then the root resized, with the views' size changes counted.
    static ObjectFactory::TInfo s_counted("CountedScrollView", &CountedScrollView::createInstance);
    // The width of 0 % is the hard case. Were the panel's width to become infinite, 0 times it
    // would be NaN, which equals nothing, not even itself, so a test for a changed size would find
    // a change each time and lay out again.
    const auto nested = [](int levels) {
        std::string tree;
        for (int level = 0; level < levels; ++level)
            tree += R"({"classname": "CountedScrollView", "options": {"name": "v)" + std::to_string(level) +
                    R"(", "sizeType": 1, "sizePercentX": 0, "sizePercentY": 1, "clipAble": true}, "children": [)";
        tree += "]";
        for (int level = 0; level < levels; ++level)
            tree += "}]";
        tree.resize(tree.size() - 1);
        return underEndlessPanel(tree);
    };
    struct Passes {
        int total, most;
    };
    // Reads the counts and clears them, so each call covers only what happened since the last. The
    // total adds up all views and most is the busiest one alone, as a sum can look modest while a
    // single view is laid out far too often.
    const auto passes = [] {
        Passes counted{0, 0};
        for (const auto& entry : CountedScrollView::s_changes) {
            counted.total += entry.second;
            counted.most = std::max(counted.most, entry.second);
        }
        CountedScrollView::s_changes.clear();
        return counted;
    };
    m_director->runWithScene(TSScene::create());
    frame();
    // The results go out through references because googletest's ASSERT macros can be used only in
    // a function that returns nothing.
    const auto measure = [&](int levels, Passes& shown, Passes& resized) {
        const std::string file = "nested" + std::to_string(levels) + ".ExportJson";
        write(file, nested(levels));
        Widget* root = load(file.c_str());
        ASSERT_NE(nullptr, root);
        ASSERT_NE(nullptr, find(root, ("v" + std::to_string(levels - 1)).c_str()));
        // Size changes made while the file was read are dropped here, so that the first result
        // holds only what putting the tree in the running scene causes.
        CountedScrollView::s_changes.clear();
        TSScene* scene = m_director->getRunningScene();
        scene->addChild(root);
        shown = passes();
        // From 320 x 480 to 480 x 320: both sides change, so the whole chain of percentages has to
        // be worked out again.
        root->setSize(TSSize(480, 320));
        resized = passes();
        EXPECT_EQ("", nonFiniteUnder(root)) << levels << " levels";
        // Taken out again, so that the second measurement does not have the first tree in its
        // scene.
        scene->removeChild(root);
    };
    Passes eight, eightResized, sixteen, sixteenResized;
    measure(8, eight, eightResized);
    measure(16, sixteen, sixteenResized);
    RecordProperty("passes_8", eight.total);
    RecordProperty("passes_16", sixteen.total);
    // The bound for a single view is fixed at 4 and does not rise with the depth: passes that
    // multiply from level to level would show first in the deepest views.
    EXPECT_LE(sixteen.most, 4) << "the busiest of 16 views changed size " << sixteen.most << " times when shown";
    EXPECT_LE(sixteenResized.most, 4) << "and " << sixteenResized.most << " times at the new size";
    // Twice the levels, about twice the work.
    EXPECT_LE(sixteen.total, 5 * eight.total / 2)
        << eight.total << " passes for 8 levels, " << sixteen.total << " for 16";
    // The bound is 2.5 times the count for 8 levels. The 5 comes first because whole numbers are
    // divided: for 9 passes 5 * 9 / 2 is 22, while 5 / 2 * 9 would be 18.
    EXPECT_LE(sixteenResized.total, 5 * eightResized.total / 2)
        << eightResized.total << " passes for 8 levels, " << sixteenResized.total << " for 16";
}

TEST_F(UIFileTest, EveryWidgetKindInAPanelWiderThanAnyFloatKeepsFiniteSizesAndPlaces)
{
    // The test images and fonts beside the file.
    std::error_code ec;
    // The folders gui and labels have to lie side by side in the copy, because the bitmap font is
    // named as ../labels/blocks.fnt, seen from the folder of the UI file.
    std::filesystem::copy(uiDataFolder(), m_folder / "gui", std::filesystem::copy_options::recursive, ec);
    std::filesystem::copy(std::string(TESSERA_TEST_DATA_DIR) + "/labels", m_folder / "labels",
                          std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    // Gives a reference of type 0, a path beside the UI file; the next helper gives type 1, the
    // name of a frame in the sheet.
    const auto file = [](const char* path) {
        return std::string(R"({"resourceType": 0, "path": ")") + path + "\"}";
    };
    const auto sheet = [](const char* name) {
        return std::string(R"({"resourceType": 1, "path": ")") + name + "\"}";
    };
    // A widget `percent` as wide as the one above and as high, placed at
    // twice its width and half its height, with more options and children.
    const auto sized = [](const char* kind, const char* name, const char* percent, const std::string& more = "",
                          const std::string& children = "") {
        // The percentage is passed as text, so 3e38 stands in the file just as it is written here.
        // Unlike in entry, more goes inside the options, again with a leading comma, and children
        // come without their brackets. ignoreSize is false so that the percentages, not the
        // content, decide the size.
        return std::string(R"({"classname": ")") + kind + R"(", "options": {"name": ")" + name +
               R"(", "ignoreSize": false, "sizeType": 1, "sizePercentX": )" + percent +
               R"(, "sizePercentY": 1, "positionType": 1, "positionPercentX": 2, "positionPercentY": 0.5)" + more +
               "}, \"children\": [" + children + "]}";
    };
    // Each margin still fits in a float, but two of them make 6e38, which does not. A layout that
    // adds left and right, or the margins of several widgets, therefore meets the overflow.
    const std::string endlessMargins = R"(, "marginLeft": 3e38, "marginTop": 3e38, "marginRight": 3e38, )"
                                       R"("marginDown": 3e38)";
    const auto linear = [&](const char* gravity) {
        return std::string(R"(, "layoutParameter": {"type": 1, "gravity": )") + gravity + endlessMargins + "}";
    };
    // The names make a chain of r0 to r3: b is placed by a, c by b and d by c, so a place that is
    // not finite would be handed on to the next.
    const auto relative = [&](const char* name, const char* to, const char* align) {
        return std::string(R"(, "layoutParameter": {"type": 2, "relativeName": ")") + name +
               R"(", "relativeToName": ")" + to + R"(", "align": )" + align + endlessMargins + "}";
    };
    // Both lists get these: an item as wide as the list, one 3e38 times as wide and one half as
    // wide. With an itemMargin of 3e38 the gaps alone, two between three items, add up past a
    // float as well.
    const std::string items = sized("Layout", "item0", "1") + ", " + sized("Button", "item1", "3e38") + ", " +
                              sized("Layout", "item2", "0.5");
    // The widths run from 0 to 3e38 times that of the parent. Button, image view, loading bar and
    // slider appear with and without nine slices, since an image with insets and a scaled one are
    // fitted to a size in different ways. The three layouts, the lists, the pages and the scroll
    // views bring children, so that the rules that place children meet the same numbers.
    const std::vector<std::string> widgets = {
        sized("Button", "button9", "1",
              R"(, "scale9Enable": true, "normalData": )" + sheet("red.png") + R"(, "pressedData": )" +
                  sheet("green.png") +
                  R"(, "capInsetsX": 4, "capInsetsY": 4, "capInsetsWidth": 0.5, )"
                  R"("capInsetsHeight": 0.5, "text": "Go", "fontSize": 20)"),
        sized("Button", "button", "3e38", R"(, "normalData": )" + file("images/square.png") + R"(, "text": "OK")"),
        sized("CheckBox", "check", "0.5",
              R"(, "backGroundBoxData": )" + file("images/square.png") + R"(, "frontCrossData": )" +
                  file("images/bar.png")),
        sized("ImageView", "image9", "1",
              R"(, "scale9Enable": true, "fileNameData": )" + file("images/square.png") +
                  R"(, "capInsetsX": 1, "capInsetsY": 1, "capInsetsWidth": 0.5, "capInsetsHeight": 0.5)"),
        sized("ImageView", "image", "3e38", R"(, "fileNameData": )" + file("images/square.png")),
        sized("Label", "label", "1",
              R"(, "text": "Hello", "fontSize": 14, "areaWidth": 3e38, "areaHeight": 3e38)"),
        sized("LabelAtlas", "digits", "1",
              R"(, "stringValue": "3.14", "charMapFileData": )" + file("images/digits.png") +
                  R"(, "itemWidth": 8, "itemHeight": 12, "startCharMap": ".")"),
        sized("LabelBMFont", "title", "1",
              R"(, "fileNameData": )" + file("../labels/blocks.fnt") + R"(, "text": "ABBA")"),
        sized("LoadingBar", "bar9", "1",
              R"(, "scale9Enable": true, "textureData": )" + file("images/bar.png") +
                  R"(, "percent": 40, "capInsetsWidth": 0.5, "capInsetsHeight": 0.5)"),
        sized("LoadingBar", "bar", "3e38",
              R"(, "textureData": )" + file("images/bar.png") + R"(, "percent": 100)"),
        sized("Slider", "slider9", "1",
              R"(, "scale9Enable": true, "barFileNameData": )" + file("images/bar.png") +
                  R"(, "ballNormalData": )" + sheet("red.png") + R"(, "progressBarData": )" + sheet("yellow.png") +
                  R"(, "percent": 30)"),
        sized("Slider", "slider", "3e38",
              R"(, "barFileNameData": )" + file("images/bar.png") + R"(, "ballNormalData": )" + sheet("red.png") +
                  R"(, "progressBarData": )" + sheet("yellow.png") + R"(, "percent": 100)"),
        sized("TextField", "field", "1",
              R"(, "placeHolder": "name", "text": "abc", "fontSize": 14, "touchSizeWidth": 3e38, )"
              R"("touchSizeHeight": 3e38)"),
        sized("Layout", "column", "1",
              R"(, "layoutType": 1, "clipAble": true, "backGroundScale9Enable": true, "backGroundImageData": )" +
                  file("images/square.png") + R"(, "colorType": 1)",
              sized("Button", "c0", "1", linear("6")) + ", " + sized("Layout", "c1", "3e38", linear("3")) + ", " +
                  sized("Layout", "c2", "0.5", linear("0"))),
        sized("Layout", "row", "3e38", R"(, "layoutType": 2, "colorType": 2)",
              sized("Layout", "w0", "1", linear("5")) + ", " + sized("Layout", "w1", "3e38", linear("4"))),
        sized("Layout", "relative", "1", R"(, "layoutType": 3)",
              sized("Layout", "r0", "1", relative("a", "", "5") + R"(, "anchorPointX": 3e38)") + ", " +
                  sized("Layout", "r1", "3e38", relative("b", "a", "13")) + ", " +
                  sized("Layout", "r2", "0.5", relative("c", "b", "21")) + ", " +
                  sized("Layout", "r3", "1", relative("d", "c", "11"))),
        sized("ListView", "list", "1", R"(, "direction": 1, "itemMargin": 3e38, "gravity": 2)", items),
        sized("ListView", "row list", "3e38", R"(, "direction": 2, "itemMargin": 3e38)", items),
        sized("PageView", "pages", "1", "",
              sized("Layout", "p0", "1") + ", " + sized("Layout", "p1", "1") + ", " + sized("Layout", "p2", "0")),
        sized("ScrollView", "scroll", "1",
              R"(, "direction": 3, "innerWidth": 3e38, "innerHeight": 3e38, "bounceEnable": true)",
              sized("Button", "s0", "3e38", R"(, "text": "In")")),
        sized("ScrollView", "zero", "0", "", sized("Layout", "z0", "0.5")),
    };
    std::string children;
    for (const std::string& widget : widgets)
        children += (children.empty() ? "" : ", ") + widget;
    // Written in the gui folder of the copy, where the images, the sheet and the way to the labels
    // folder are found from the file's own place.
    write("gui/endless.ExportJson", underEndlessPanel(children));
    m_director->runWithScene(TSScene::create());
    frame();
    Widget* root = load("gui/endless.ExportJson");
    ASSERT_NE(nullptr, root);
    // A widget that was not read cannot have a bad number, so the check below would pass without
    // it. The names are those of the first and the last entry, the font label, the page view and a
    // nested child.
    for (const char* name : {"button9", "title", "pages", "zero", "z0"})
        ASSERT_NE(nullptr, find(root, name)) << name;
    TSScene* scene = TSScene::create();
    scene->addChild(root);
    m_director->replaceScene(scene);
    frame();
    frame();
    EXPECT_EQ("", nonFiniteUnder(root)) << "shown";
    // Past the largest float a size stays the largest; 0 % of it is nothing.
    EXPECT_EQ(FLT_MAX, find(root, "panel")->getSize().width);
    // 0 times an infinite width would be NaN, and so would half of that. Exact zeros here and for
    // the child show that the panel's width was a finite number when these views were sized.
    EXPECT_EQ(0.0f, find(root, "zero")->getSize().width);
    EXPECT_EQ(0.0f, find(root, "z0")->getSize().width);

    // The percentages are worked out anew from a tree whose sizes are already at the limit, which
    // the first showing does not try.
    root->setSize(TSSize(480, 320));
    frame();
    EXPECT_EQ("", nonFiniteUnder(root)) << "at a second size";
}
