/*
 * Turns class names into objects through a map from name to creation function. The lookups end in
 * create: createGUI renames three old widget names first, while reader lookups use the name as
 * given. The typed variants cast the result and give null when it has another type.
 */
#include "gui/ObjectFactory.h"

#include "gui/UIWidget.h"
#include "gui/WidgetReaderProtocol.h"

namespace tessera {
namespace extension {

ObjectFactory::TInfo::TInfo() : m_create(nullptr) {}

// The factory keeps a copy of the record in its map, so this one can be a temporary.
ObjectFactory::TInfo::TInfo(const std::string& className, Instance create)
    : m_className(className), m_create(create)
{
    ObjectFactory::sharedFactory()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const TInfo& other) = default;

ObjectFactory::TInfo& ObjectFactory::TInfo::operator=(const TInfo& other) = default;

ObjectFactory::TInfo::~TInfo()
{
    m_className.clear();
    m_create = nullptr;
}

ObjectFactory::ObjectFactory() = default;

ObjectFactory::~ObjectFactory() = default;

ObjectFactory* ObjectFactory::sharedFactory()
{
    static ObjectFactory* s_sharedFactory = nullptr;
    if (!s_sharedFactory) {
        // Set before the list runs: a record registering itself finds it.
        s_sharedFactory = new ObjectFactory();
        s_sharedFactory->registerKnownClasses();
    }
    return s_sharedFactory;
}

void ObjectFactory::registerType(const TInfo& info)
{
    m_typeMap.emplace(info.m_className, info);
}

TSObject* ObjectFactory::create(const std::string& name)
{
    auto found = m_typeMap.find(name);
    if (found == m_typeMap.end() || !found->second.m_create)
        return nullptr;
    return found->second.m_create();
}

TSObject* ObjectFactory::createGUI(std::string name)
{
    if (name == "Panel")
        name = "Layout";
    else if (name == "TextArea")
        name = "Label";
    else if (name == "TextButton")
        name = "Button";
    return create(name);
}

// A null from createGUI passes through the cast as null, so an unknown name and a name of another
// type look alike to the caller.
ui::Widget* ObjectFactory::createWidget(const std::string& name)
{
    return dynamic_cast<ui::Widget*>(createGUI(name));
}

WidgetReaderProtocol* ObjectFactory::createWidgetReaderProtocol(const std::string& name)
{
    return dynamic_cast<WidgetReaderProtocol*>(create(name));
}

} // namespace extension
} // namespace tessera
