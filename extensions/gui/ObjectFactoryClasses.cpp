// Every class that UI files and component descriptions name, with the
// function that makes it. They are registered here, in one list, rather
// than by static objects spread over the classes' own files: the library is
// static, and the linker leaves out a file that nothing else refers to,
// registration and all.

#include <utility>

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
#include "gui/readers/ButtonReader.h"
#include "gui/readers/CheckBoxReader.h"
#include "gui/readers/ImageViewReader.h"
#include "gui/readers/LabelAtlasReader.h"
#include "gui/readers/LabelBMFontReader.h"
#include "gui/readers/LabelReader.h"
#include "gui/readers/LayoutReader.h"
#include "gui/readers/ListViewReader.h"
#include "gui/readers/LoadingBarReader.h"
#include "gui/readers/PageViewReader.h"
#include "gui/readers/ScrollViewReader.h"
#include "gui/readers/SliderReader.h"
#include "gui/readers/TextFieldReader.h"
#include "gui/readers/WidgetReader.h"

// The scene components live in tessera_Studio, which is built over this
// library. Their creation functions are declared weak here: null when the
// program does not link the studio library, and the component's name is
// then not registered. tessera_Studio's link options ask for every one of
// them (extensions/Studio/CMakeLists.txt), so a program that links it gets
// them all, even when none of its own code names a component class.
extern "C" {
tessera::TSObject* tsCreateComAttribute() __attribute__((weak));
tessera::TSObject* tsCreateComAudio() __attribute__((weak));
tessera::TSObject* tsCreateComController() __attribute__((weak));
tessera::TSObject* tsCreateComRender() __attribute__((weak));
}

namespace tessera {
namespace extension {

namespace {

/** The creation function of a widget or component class: its create. */
template <class T>
TSObject* createObject()
{
    return T::create();
}

} // namespace

void ObjectFactory::add(const char* className, Instance create)
{
    TInfo info;
    info.m_className = className;
    info.m_create = create;
    registerType(info);
}

void ObjectFactory::registerKnownClasses()
{
    // Widgets.
    add("Layout", &createObject<ui::Layout>);
    add("Button", &createObject<ui::Button>);
    add("CheckBox", &createObject<ui::CheckBox>);
    add("ImageView", &createObject<ui::ImageView>);
    add("Label", &createObject<ui::Label>);
    add("LabelAtlas", &createObject<ui::LabelAtlas>);
    add("LabelBMFont", &createObject<ui::LabelBMFont>);
    add("ListView", &createObject<ui::ListView>);
    add("LoadingBar", &createObject<ui::LoadingBar>);
    add("PageView", &createObject<ui::PageView>);
    add("ScrollView", &createObject<ui::ScrollView>);
    add("Slider", &createObject<ui::Slider>);
    add("TextField", &createObject<ui::TextField>);

    // Widget readers: each hands out its one instance.
    add("WidgetReader", &WidgetReader::createInstance);
    add("LayoutReader", &LayoutReader::createInstance);
    add("ButtonReader", &ButtonReader::createInstance);
    add("CheckBoxReader", &CheckBoxReader::createInstance);
    add("ImageViewReader", &ImageViewReader::createInstance);
    add("LabelReader", &LabelReader::createInstance);
    add("LabelAtlasReader", &LabelAtlasReader::createInstance);
    add("LabelBMFontReader", &LabelBMFontReader::createInstance);
    add("ListViewReader", &ListViewReader::createInstance);
    add("LoadingBarReader", &LoadingBarReader::createInstance);
    add("PageViewReader", &PageViewReader::createInstance);
    add("ScrollViewReader", &ScrollViewReader::createInstance);
    add("SliderReader", &SliderReader::createInstance);
    add("TextFieldReader", &TextFieldReader::createInstance);

    // Scene components, when the studio library is linked.
    const std::pair<const char*, Instance> components[] = {
        {"TSComAttribute", tsCreateComAttribute},
        {"TSComAudio", tsCreateComAudio},
        {"TSComController", tsCreateComController},
        {"TSComRender", tsCreateComRender},
    };
    for (const auto& component : components) {
        if (component.second)
            add(component.first, component.second);
    }
}

} // namespace extension
} // namespace tessera
