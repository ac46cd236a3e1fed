/*
 * Turns a parsed UI file into a widget tree. createWidget hands over to readFile, which loads the
 * sprite sheets, records the design size and enters the tree through the virtual
 * widgetFromJsonDictionary. That method makes one widget by class name, has a widget reader apply
 * its options, then calls itself for the children and attaches them. The folder, the nesting depth
 * and the readers already looked up are kept in the object during the read. The per-kind setters
 * at the end lead into the same widget reader code and rely on the folder that readFile stored.
 */
#include "gui/readers/WidgetPropertiesReader.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <typeinfo>

#include "director/TSDirector.h"
#include "gui/JsonValueHelper.h"
#include "gui/ObjectFactory.h"
#include "gui/Timeline.h"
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
#include "gui/WidgetReaderProtocol.h"
#include "gui/readers/ButtonReader.h"
#include "gui/readers/CheckBoxReader.h"
#include "gui/readers/GUIReader.h"
#include "gui/readers/ImageViewReader.h"
#include "gui/readers/LabelAtlasReader.h"
#include "gui/readers/LabelBMFontReader.h"
#include "gui/readers/LabelReader.h"
#include "gui/readers/LayoutReader.h"
#include "gui/readers/ListViewReader.h"
#include "gui/readers/LoadingBarReader.h"
#include "gui/readers/ScrollViewReader.h"
#include "gui/readers/SliderReader.h"
#include "gui/readers/TextFieldReader.h"
#include "platform/TSCommon.h"
#include "sprites/TSSpriteFrameCache.h"

namespace tessera {
namespace extension {

namespace {

// Gives each kind a plain function the table below can point to. It is true for derived classes
// too, so the table's order matters.
template <class T>
bool isA(ui::Widget* widget)
{
    return dynamic_cast<T*>(widget) != nullptr;
}

/**
 * The reader of a widget whose class has none registered under its own name
 * (a custom class): the reader of the nearest known class it derives from.
 * More derived classes come first.
 */
const char* readerNameForClassOf(ui::Widget* widget)
{
    // The first match wins. A list view is also a scroll view, so with those two rows swapped a
    // class derived from ListView would get "ScrollViewReader".
    static const struct {
        bool (*is)(ui::Widget*);
        const char* reader;
    } s_readers[] = {
        {&isA<ui::LoadingBar>, "LoadingBarReader"},
        {&isA<ui::Slider>, "SliderReader"},
        {&isA<ui::TextField>, "TextFieldReader"},
        {&isA<ui::CheckBox>, "CheckBoxReader"},
        {&isA<ui::Button>, "ButtonReader"},
        {&isA<ui::ImageView>, "ImageViewReader"},
        {&isA<ui::Label>, "LabelReader"},
        {&isA<ui::LabelAtlas>, "LabelAtlasReader"},
        {&isA<ui::LabelBMFont>, "LabelBMFontReader"},
        {&isA<ui::ListView>, "ListViewReader"},
        {&isA<ui::PageView>, "PageViewReader"},
        {&isA<ui::ScrollView>, "ScrollViewReader"},
        {&isA<ui::Layout>, "LayoutReader"},
    };
    for (const auto& known : s_readers) {
        if (known.is(widget))
            return known.reader;
    }
    // A widget of none of these kinds still gets the base reader's name, so the result is not
    // null.
    return "WidgetReader";
}

/** The class name the widgets and readers are registered under, for the old names of UI files. */
std::string currentClassName(const std::string& className)
{
    // "TextButton" becomes "Button", to which readerFor adds "Reader" to ask for "ButtonReader".
    // Only that lookup uses the mapping; the widget itself is made under the name the file gives.
    if (className == "Panel")
        return "Layout";
    if (className == "TextArea")
        return "Label";
    if (className == "TextButton")
        return "Button";
    return className;
}

} // namespace

ui::Widget* WidgetPropertiesReader::readFile(const rapidjson::Value& document, const char* fullPath,
                                             const char* fileName, const char* textureSuffix,
                                             bool skipEmptySheetNames)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // Null pointers become empty strings, since a std::string must not be built from null. The
    // folder stays set after the read, for callers of the per-kind setters.
    m_filePath = fullPath ? fullPath : "";
    const std::string suffix = textureSuffix ? textureSuffix : "";

    // The sheets go in before the tree is read, so that widgets naming a sprite frame find it in
    // the cache.
    const rapidjson::Value& sheets = json->getSubValue(document, "textures");
    const int sheetCount = JsonValueHelper::sizeOf(sheets);
    for (int i = 0; i < sheetCount; ++i) {
        const char* sheet = JsonValueHelper::stringOf(json->getValueAt(sheets, i));
        // The parts are joined as they are, so the folder has to end with its own separator:
        // "ui/", "main.plist" and an empty suffix give "ui/main.plist".
        if (sheet && (*sheet || !skipEmptySheetNames))
            TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(
                (m_filePath + sheet + suffix).c_str());
    }

    const float designWidth = json->getFloatValue(document, "designWidth", 0.0f);
    const float designHeight = json->getFloatValue(document, "designHeight", 0.0f);
    // One bad side spoils the pair. A file with 960 by 0 has the window size recorded, while a
    // root without a size still gets 960 by 0 from the raw numbers below.
    if (designWidth <= 0.0f || designHeight <= 0.0f) {
        std::printf("Read design size error!\n");
        GUIReader::sharedReader()->storeFileDesignSize(fileName, TSDirector::sharedDirector()->getWinSize());
    } else {
        GUIReader::sharedReader()->storeFileDesignSize(fileName, TSSize(designWidth, designHeight));
    }

    // Each read starts counting from zero and may log the depth message once.
    m_depth = 0;
    m_tooDeepReported = false;
    ui::Widget* root = widgetFromJsonDictionary(json->getSubValue(document, "widgetTree"));
    // Without a root the animations are not handed over, but the sheets and the design size have
    // already been stored by then.
    if (!root)
        return nullptr;
    // A root without a size of its own takes the design size; a size below
    // zero means nothing and is not given.
    if (root->getContentSize().equals(TSSize(0.0f, 0.0f)))
        root->setSize(TSSize(designWidth > 0.0f ? designWidth : 0.0f, designHeight > 0.0f ? designHeight : 0.0f));
    // The file's animations, bound to the tree just built, are kept by the
    // timeline under the file's name (none when the part is missing).
    ActionManager::sharedManager()->initWithDictionary(fileName, json->getSubValue(document, "animation"), root);
    return root;
}

WidgetPropertiesReader::EntryLevel::EntryLevel(WidgetPropertiesReader& reader) : m_depth(reader.m_depth)
{
    // The entry counts itself before the test, so the root is level 1. With a limit of 3, levels 1
    // to 3 are read and level 4 is left out.
    ++m_depth;
    if (m_depth <= GUIReader::kMaxWidgetDepth)
        return;
    m_tooDeep = true;
    if (!reader.m_tooDeepReported)
        tsLog("UI file: widgets nested deeper than %d levels are left out", GUIReader::kMaxWidgetDepth);
    reader.m_tooDeepReported = true;
}

// Runs on every way out of widgetFromJsonDictionary, early returns included, so siblings are read
// at equal depth. An entry that was too deep raised the counter as well and must lower it here.
WidgetPropertiesReader::EntryLevel::~EntryLevel()
{
    --m_depth;
}

ui::Widget* WidgetPropertiesReader0300::createWidget(const rapidjson::Value& document, const char* fullPath,
                                                     const char* fileName, const char* textureSuffix)
{
    return readFile(document, fullPath, fileName, textureSuffix, true);
}

ui::Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& entry)
{
    // The object needs a name: it then lives until the method returns and covers the recursion
    // into the children. A temporary would give the level back at once.
    const EntryLevel level(*this);
    if (level.tooDeep())
        return nullptr;

    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const char* className = json->getStringValue(entry, "classname", nullptr);
    // An entry without a class name, or one the factory makes nothing for, drops its whole
    // subtree, because children are read only further down.
    if (!className)
        return nullptr;
    ui::Widget* widget = ObjectFactory::sharedFactory()->createWidget(className);
    if (!widget)
        return nullptr;

    const rapidjson::Value& options = json->getSubValue(entry, "options");
    ObjectFactory* factory = ObjectFactory::sharedFactory();
    // The lookup goes by the name in the file, not by the widget's type. A custom class "Foo" with
    // a registered "FooReader" therefore takes this branch, and its "customProperty" is not parsed
    // here.
    if (WidgetReaderProtocol* reader = readerFor(className)) {
        setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
    } else {
        // A class the application registered: read as the class it derives
        // from, then its own properties by its parser.
        setPropsForAllWidgetFromJsonDictionary(factory->createWidgetReaderProtocol(readerNameForClassOf(widget)),
                                               widget, options);
        // "customProperty" is JSON held as text inside the JSON, so it gets a document of its own.
        // When it is missing or does not parse, the class's parser is still called, with a null
        // value it has to accept. The document ends with this block, so a parser must copy
        // whatever it wants to keep.
        rapidjson::Document custom;
        const char* text = json->getStringValue(options, "customProperty", nullptr);
        if (text && JsonValueHelper::parse(custom, text, std::strlen(text)))
            setPropsForAllCustomWidgetFromJsonDictionary(className, widget, custom);
        else
            setPropsForAllCustomWidgetFromJsonDictionary(className, widget, rapidjson::Value());
    }

    // The list is found once, not once for each child.
    const rapidjson::Value& children = json->getSubValue(entry, "children");
    // Anything but an array counts as no children.
    const int count = children.IsArray() ? static_cast<int>(children.Size()) : 0;
    for (int i = 0; i < count; ++i) {
        // Children are attached in file order, after the parent's options were applied and after
        // their own subtrees are complete. One that yields no widget is skipped and the rest go
        // on.
        if (ui::Widget* child = widgetFromJsonDictionary(json->getValueAt(children, i)))
            addChildWidget(widget, child);
    }
    return widget;
}

WidgetReaderProtocol* WidgetPropertiesReader0300::readerFor(const char* className)
{
    const size_t length = std::strlen(className);
    // The lengths are compared first, so memcmp stays inside both strings, and a hit needs no
    // temporary std::string.
    for (const KnownReader& known : m_readers) {
        if (known.className.size() == length && std::memcmp(known.className.data(), className, length) == 0)
            return known.reader;
    }
    WidgetReaderProtocol* reader =
        ObjectFactory::sharedFactory()->createWidgetReaderProtocol(currentClassName(className) + "Reader");
    // A null answer is stored too, which spares a second factory call for a custom class without a
    // reader. Entries go by the name in the file, so "Panel" and "Layout" take one each.
    m_readers.push_back(KnownReader{className, reader});
    return reader;
}

void WidgetPropertiesReader0300::addChildWidget(ui::Widget* parent, ui::Widget* child)
{
    // Most parents are plain panels, told without a type search.
    if (typeid(*parent) == typeid(ui::Layout)) {
        parent->addChild(child);
        return;
    }
    // The typeid test above matches the exact class only, so views derived from Layout still get
    // here and are handled by kind.
    if (auto* pages = dynamic_cast<ui::PageView*>(parent)) {
        // Only a layout can be a page; anything else is left out (and goes
        // with the autorelease pool).
        if (auto* page = dynamic_cast<ui::Layout*>(child))
            pages->addPage(page);
        return;
    }
    // A list view is a scroll view too, so it must be picked out before the plain addChild below,
    // which would not make the child a list item.
    if (auto* list = dynamic_cast<ui::ListView*>(parent)) {
        list->pushBackCustomItem(child);
        return;
    }
    // A scroll view puts what it is given into its inner container.
    parent->addChild(child);
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader,
                                                                        ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    // The reader is null when the factory has none under the fallback name either; the options are
    // then passed over and the widget stays as it was made.
    if (reader && widget) {
        // The reader asks the options for dozens of keys, most of them missing.
        const JsonValueHelper::MemberIndex index(options);
        reader->setPropsFromJsonDictionary(widget, options);
    }
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromJsonDictionary(
    const std::string& className, ui::Widget* widget, const rapidjson::Value& customOptions)
{
    GUIReader* guiReader = GUIReader::sharedReader();
    // A parser is registered in two halves, a target object and a member function, each in its own
    // map under the class name. Both maps are local copies, so a parser that registers further
    // classes during the call does not disturb the iterators.
    const std::map<std::string, TSObject*> objects = guiReader->getParseObjectMap();
    const std::map<std::string, SEL_ParseEvent> callbacks = guiReader->getParseCallBackMap();
    const auto object = objects.find(className);
    const auto callback = callbacks.find(className);
    // Both halves must be present and not null; otherwise the custom options are ignored without a
    // message.
    if (object != objects.end() && object->second && callback != callbacks.end() && callback->second)
        (object->second->*callback->second)(className, widget, customOptions);
}

void WidgetPropertiesReader0300::setPropsForWidgetFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    // Null is ignored here and in the colour setter, and a dynamic_cast of null gives null, so the
    // per-kind setters accept a null widget.
    if (widget)
        WidgetReader::setCommonKeys(widget, options, true, false);
}

void WidgetPropertiesReader0300::setColorPropsForWidgetFromJsonDictionary(ui::Widget* widget,
                                                                          const rapidjson::Value& options)
{
    if (widget)
        WidgetReader::sharedReader()->setColorPropsFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForButtonFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    // Passing *this makes readAs call the virtual common and colour setters, so a subclass
    // overriding either one changes the per-kind setters as well. The lambda may capture by
    // reference because readAs runs it before returning.
    readAs<ui::Button>(*this, widget, options,
                       [&](ui::Button* button) { ButtonReader::setOwnKeys(button, options, m_filePath); });
}

void WidgetPropertiesReader0300::setPropsForCheckBoxFromJsonDictionary(ui::Widget* widget,
                                                                       const rapidjson::Value& options)
{
    readAs<ui::CheckBox>(*this, widget, options, [&](ui::CheckBox* checkBox) {
        CheckBoxReader::setOwnKeys(checkBox, options, m_filePath);
    });
}

void WidgetPropertiesReader0300::setPropsForImageViewFromJsonDictionary(ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    readAs<ui::ImageView>(*this, widget, options, [&](ui::ImageView* imageView) {
        ImageViewReader::setOwnKeys(imageView, options, m_filePath);
    });
}

void WidgetPropertiesReader0300::setPropsForLabelFromJsonDictionary(ui::Widget* widget,
                                                                    const rapidjson::Value& options)
{
    readAs<ui::Label>(*this, widget, options, [&](ui::Label* label) { LabelReader::setOwnKeys(label, options); });
}

void WidgetPropertiesReader0300::setPropsForLabelAtlasFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    readAs<ui::LabelAtlas>(*this, widget, options, [&](ui::LabelAtlas* label) {
        LabelAtlasReader::setOwnKeys(label, options, m_filePath);
    });
}

void WidgetPropertiesReader0300::setPropsForLabelBMFontFromJsonDictionary(ui::Widget* widget,
                                                                          const rapidjson::Value& options)
{
    readAs<ui::LabelBMFont>(*this, widget, options, [&](ui::LabelBMFont* label) {
        LabelBMFontReader::setOwnKeys(label, options, m_filePath);
    });
}

void WidgetPropertiesReader0300::setPropsForLoadingBarFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    readAs<ui::LoadingBar>(*this, widget, options,
                           [&](ui::LoadingBar* bar) { LoadingBarReader::setOwnKeys(bar, options, m_filePath); });
}

void WidgetPropertiesReader0300::setPropsForSliderFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    // The folder stored by readFile takes the place of the one SliderReader finds for itself, and
    // the key replaces its "scale9Enable".
    readAs<ui::Slider>(*this, widget, options, [&](ui::Slider* slider) {
        SliderReader::setOwnKeys(slider, options, m_filePath, "barTextureScale9Enable");
    });
}

void WidgetPropertiesReader0300::setPropsForTextFieldFromJsonDictionary(ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    // The font, touch size, length limit and password keys are still read, since the flag governs
    // the text area step alone.
    readAs<ui::TextField>(*this, widget, options,
                          [&](ui::TextField* field) { TextFieldReader::setOwnKeys(field, options, false); });
}

void WidgetPropertiesReader0300::setPropsForLayoutFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    readAs<ui::Layout>(*this, widget, options,
                       [&](ui::Layout* layout) { LayoutReader::setOwnKeys(layout, options, m_filePath, false); });
}

void WidgetPropertiesReader0300::setPropsForPageViewFromJsonDictionary(ui::Widget* widget,
                                                                       const rapidjson::Value& options)
{
    // The common and colour keys come along, because the layout setter goes through readAs.
    setPropsForLayoutFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForScrollViewFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    setPropsForLayoutFromJsonDictionary(widget, options);
    // The bounce key is read here by default, so a file without "bounceEnable" turns bouncing off.
    if (auto* scrollView = dynamic_cast<ui::ScrollView*>(widget))
        ScrollViewReader::setScrollKeys(scrollView, options);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForListViewFromJsonDictionary(ui::Widget* widget,
                                                                       const rapidjson::Value& options)
{
    setPropsForLayoutFromJsonDictionary(widget, options);
    if (auto* listView = dynamic_cast<ui::ListView*>(widget)) {
        // With false the bounce switch is left alone and the list keeps its setting. The list's
        // own keys come second, so they win wherever both steps set the same property.
        ScrollViewReader::setScrollKeys(listView, options, false);
        ListViewReader::setOwnKeys(listView, options);
    }
}

} // namespace extension
} // namespace tessera
