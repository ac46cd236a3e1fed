/*
 * Checks how the object factory turns class names into objects: plain creation, the typed variants
 * for widgets and for readers, and the old names that stand for current classes. Before each test
 * the fixture registers a widget class, a reader and two entries that make nothing. The factory is
 * one shared object and the fixture removes nothing from it, so later tests register the same
 * names again, which works because the first registration of a name stays. Widgets made by the
 * tests live in the autorelease pool until TearDown clears it.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "core/TSAutoreleasePool.h"
#include "gui/ObjectFactory.h"
#include "gui/UIWidget.h"
#include "gui/WidgetReaderProtocol.h"

using namespace tessera;
using tessera::extension::ObjectFactory;
using tessera::extension::WidgetReaderProtocol;

namespace {

/** A widget class of the tests, made by name. */
class TestPanel : public ui::Widget {
public:
    // The pool holds the only reference made here, so the caller gets a widget that is valid until
    // the pool is cleared, unless it is retained.
    static TSObject* make()
    {
        auto* widget = new TestPanel();
        widget->init();
        widget->autorelease();
        return widget;
    }
};

/** A second widget class, registered under a name already taken. */
class LatePanel : public TestPanel {
public:
    static TSObject* make()
    {
        auto* widget = new LatePanel();
        widget->init();
        widget->autorelease();
        return widget;
    }
};

/** A reader: one shared instance, not a widget. */
class TestReader : public TSObject, public WidgetReaderProtocol {
public:
    static TSObject* shared()
    {
        // Kept out of the autorelease pool: the instance is static, lasts across tests and must
        // not be freed by a clear.
        static TestReader s_reader;
        return &s_reader;
    }
    void setPropsFromJsonDictionary(ui::Widget*, const rapidjson::Value&) override {}
};

// Stands for a creator that is registered but fails, unlike "TestEmpty" below, which is given no
// creator at all.
TSObject* failingCreate()
{
    return nullptr;
}

class Factory : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_factory->registerType(ObjectFactory::TInfo("TestPanel", &TestPanel::make));
        m_factory->registerType(ObjectFactory::TInfo("TestReader", &TestReader::shared));
        m_factory->registerType(ObjectFactory::TInfo("TestFailing", &failingCreate));
        ObjectFactory::TInfo empty;
        empty.m_className = "TestEmpty";
        m_factory->registerType(empty);
    }
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear(); }

    ObjectFactory* m_factory = ObjectFactory::sharedFactory();
};

} // namespace

TEST_F(Factory, MakesRegisteredClassesAndNothingElse)
{
    EXPECT_NE(nullptr, dynamic_cast<TestPanel*>(m_factory->createGUI("TestPanel")));
    // Both widgets are still held by the pool when compared, so the second cannot have reused the
    // first one's address.
    EXPECT_NE(m_factory->createGUI("TestPanel"), m_factory->createGUI("TestPanel"));
    for (const char* name : {"Widget", "Unknown", "", "TestFailing", "TestEmpty", "testpanel"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, m_factory->createGUI(name));
        EXPECT_EQ(nullptr, m_factory->createWidgetReaderProtocol(name));
    }
}

TEST_F(Factory, TheFirstRegistrationOfANameStays)
{
    ObjectFactory::TInfo late("TestPanel", &LatePanel::make); // registers itself
    m_factory->registerType(late);
    TSObject* made = m_factory->createGUI("TestPanel");
    // Compares exact types, because LatePanel derives from TestPanel and a dynamic_cast would
    // accept either.
    EXPECT_EQ(typeid(TestPanel), typeid(*made));
}

TEST_F(Factory, ReadersAndWidgetsAreToldApart)
{
    TSObject* reader = m_factory->createGUI("TestReader");
    EXPECT_EQ(TestReader::shared(), reader);
    EXPECT_EQ(nullptr, m_factory->createWidget("TestReader")); // never taken for a widget
    // The protocol is a second base beside TSObject, so getting from one to the other takes a
    // dynamic_cast, which may change the address.
    EXPECT_EQ(dynamic_cast<WidgetReaderProtocol*>(reader), m_factory->createWidgetReaderProtocol("TestReader"));
    EXPECT_EQ(m_factory->createWidgetReaderProtocol("TestReader"),
              m_factory->createWidgetReaderProtocol("TestReader"));

    EXPECT_NE(nullptr, dynamic_cast<TestPanel*>(m_factory->createWidget("TestPanel")));
    EXPECT_EQ(nullptr, m_factory->createWidgetReaderProtocol("TestPanel"));
}

TEST_F(Factory, OldNamesOfUIFilesMakeTheCurrentClasses)
{
    // Stand-ins for the classes not built in; a class the list registers wins over them.
    m_factory->registerType(ObjectFactory::TInfo("Label", &TestPanel::make));
    m_factory->registerType(ObjectFactory::TInfo("Button", &TestPanel::make));
    m_factory->registerType(ObjectFactory::TInfo("Layout", &TestPanel::make));
    const char* names[][2] = {{"Panel", "Layout"}, {"TextArea", "Label"}, {"TextButton", "Button"}};
    for (const auto& pair : names) {
        SCOPED_TRACE(pair[0]);
        TSObject* old = m_factory->createGUI(pair[0]);
        TSObject* current = m_factory->createGUI(pair[1]);
        // Must come before the typeid comparison, which throws when given a dereferenced null
        // pointer.
        ASSERT_NE(nullptr, old);
        ASSERT_NE(nullptr, current);
        EXPECT_EQ(typeid(*current), typeid(*old));
    }
    // The mapping is for the UI-file reader's names only: readers are looked up as given.
    EXPECT_EQ(nullptr, m_factory->createWidgetReaderProtocol("Panel"));
}
